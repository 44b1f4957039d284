/*
 * Runs one native dialog from request to answer. A show call makes a receiver node, stores the
 * completion on it and, for the two-button dialog, asks DialogNative to show it; the reply enters
 * at OnNativeMessage as text. Both reply handlers save what they need in locals, destroy the
 * receiver and then call the completion, so a completion may open the next dialog.
 * currentDialogController is shared by these steps and names the receiver in use.
 */
#include "shell/DialogController.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "engine/Log.h"
#include "engine/Node.h"
#include "platform/Native.h"
#include "shell/DialogNative.h"

DialogController* DialogController::currentDialogController = nullptr;
std::function<bool(const std::string&)> DialogController::openUrl;

namespace {

std::optional<std::int16_t> ParseButtonIndex(const std::string& text) {
    std::int16_t value = 0;
    // The whole text has to be a number that fits 16 bits: "2" gives 2, while "2 ", "+2", "40000"
    // and an empty text give nullopt. "-1" parses, so callers decide which indexes count.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

DialogController* DialogController::MakeReceiver(engine::Node& root, const char* name) {
    if (currentDialogController != nullptr) currentDialogController->DestroyReceiver();
    engine::Node* node = root.CreateChild(name);
    currentDialogController = node->AddComponent<DialogController>();
    return currentDialogController;
}

void DialogController::DestroyReceiver() {
    if (currentDialogController == this) currentDialogController = nullptr;
    onPopupComplete = nullptr;
    // Destroys the node this component sits on, so it comes last and callers must not touch
    // members afterwards.
    if (Owner() != nullptr && !Owner()->IsDestroyed()) Owner()->DestroyImmediate();
}

void DialogController::OnDetach() {
    if (currentDialogController == this) currentDialogController = nullptr;
}

void DialogController::ShowDialog(engine::Node& root, const std::string& title, const std::string& message,
                                  const std::string& leftButton, const std::string& rightButton,
                                  OnPopupComplete completion) {
    DialogController* receiver = MakeReceiver(root, kDialogObjectName);
    // The completion is in place before the native dialog is requested, so even an immediate
    // answer finds it.
    receiver->onPopupComplete = std::move(completion);
    DialogNative::ShowDialog(title, message, leftButton, rightButton);
}

void DialogController::ShowPingLun(engine::Node& root, const std::string& appId, OnPopupComplete completion) {
    DialogController* receiver = MakeReceiver(root, kRateObjectName);
    receiver->appleId = appId;
    receiver->onPopupComplete = std::move(completion);
}

std::string DialogController::ReviewPageUrl(const std::string& appId) {
    return "https://apps.apple.com/app/id" + appId + "?action=write-review";
}

void DialogController::OnDialogPopUpCallBack(const std::string& text) {
    engine::Log("buttonIndex=" + text);
    const auto index = ParseButtonIndex(text);
    auto completion = std::move(onPopupComplete);
    DestroyReceiver();
    if (!index) {
        engine::LogError("对话框返回的按钮序号无效：" + text);
        return;
    }
    if (completion) completion(*index);
}

void DialogController::OnRatePopUpCallBack(const std::string& text) {
    const auto index = ParseButtonIndex(text);
    auto completion = std::move(onPopupComplete);
    const std::string appId = appleId;
    DestroyReceiver();
    if (!index) {
        engine::LogError("评分框返回的按钮序号无效：" + text);
        return;
    }
    // 0 and 2 open the review page, and a failure to open it is just logged. 3 skips the page;
    // these three report 0 to the completion. Other numbers, such as 1, end the prompt without
    // calling it.
    if (*index == 0 || *index == 2) {
        const std::string address = ReviewPageUrl(appId);
        if (openUrl ? !openUrl(address) : !platform::OpenUrl(address)) engine::LogError("无法打开评价页面");
        if (completion) completion(0);
    } else if (*index == 3) {
        if (completion) completion(0);
    }
}

void DialogController::OnNativeMessage(const std::string& method, const std::string& text) {
    if (method == "OnDialogPopUpCallBack") {
        OnDialogPopUpCallBack(text);
    } else if (method == "OnRatePopUpCallBack") {
        OnRatePopUpCallBack(text);
    } else {
        engine::LogError("对话框不认识的方法：" + method);
    }
}
