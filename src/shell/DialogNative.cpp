/*
 * Forwards the two-button dialog to the native activity; the rating call has an empty body, so
 * callers need no platform check of their own.
 */
#include "shell/DialogNative.h"

#include "platform/native/DesktopNative.h"

void DialogNative::ShowDialog(const std::string& title, const std::string& message, const std::string& leftButton,
                              const std::string& rightButton) {
    platform::NativeActivity::Instance().ShowDialog(title, message, leftButton, rightButton);
}

void DialogNative::ShowRateUsPopUP(const std::string&, const std::string&, const std::string&, const std::string&,
                                   const std::string&) {}
