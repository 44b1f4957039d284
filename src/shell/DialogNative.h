#pragma once
// The calls into the native layer's dialogs. The two-button dialog answers through the receiver
// "IOSDialogPopUp" (DialogController); the rating prompt is not offered on this platform.
#include <string>

class DialogNative {
public:
    static void ShowDialog(const std::string& title, const std::string& message, const std::string& leftButton,
                           const std::string& rightButton);
    // Does nothing: no native rating prompt here, so no rating callback ever arrives.
    static void ShowRateUsPopUP(const std::string& title, const std::string& message, const std::string& rate,
                                const std::string& remind, const std::string& declined);
};
