#pragma once
// One native dialog in progress: the receiver object "IOSDialogPopUp" (two-button dialog) or
// "IOSRateUsPopUp" (rating prompt) that the native layer answers. At most one exists; a new dialog
// or rating prompt discards the previous one without calling its completion.
#include <functional>
#include <string>

#include "shell/AndroidAdController.h"

namespace engine {
class Node;
}

class DialogController : public NativeMessageReceiver {
public:
    using OnPopupComplete = std::function<void(int buttonIndex)>;
    static constexpr const char* kDialogObjectName = "IOSDialogPopUp";
    static constexpr const char* kRateObjectName = "IOSRateUsPopUp";

    static DialogController* currentDialogController;

    // Shows the two-button dialog; the completion gets the pressed button's index (0 = left).
    static void ShowDialog(engine::Node& root, const std::string& title, const std::string& message,
                           const std::string& leftButton, const std::string& rightButton, OnPopupComplete completion);
    // The rating prompt: makes its receiver, but nothing is shown on this platform.
    static void ShowPingLun(engine::Node& root, const std::string& appId, OnPopupComplete completion);
    // The write-review page of the app in its store.
    static std::string ReviewPageUrl(const std::string& appId);
    // Opens an address in the system browser (the platform's by default; tests record instead).
    static std::function<bool(const std::string&)> openUrl;

    std::string appleId;
    OnPopupComplete onPopupComplete;

    void OnDialogPopUpCallBack(const std::string& text);
    void OnRatePopUpCallBack(const std::string& text);

    void OnNativeMessage(const std::string& method, const std::string& text) override;
    void OnDetach() override;
    const char* TypeName() const override { return "DialogController"; }

private:
    static DialogController* MakeReceiver(engine::Node& root, const char* name);
    void DestroyReceiver();
};
