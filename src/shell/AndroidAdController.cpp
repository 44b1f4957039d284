/*
 * Connects the game to the native ad and login calls in both directions. Requests go out through
 * platform::NativeActivity; answers come back as named messages that DeliverNativeMessage routes
 * to a receiver component, whose OnNativeMessage picks the handler by method name. InitSDK has to
 * come first, because it stores the ad ids that a successful answer later feeds to InitAd. A
 * reward video parks three handlers in the controller, and the outcome that arrives uses one and
 * clears all three.
 */
#include "shell/AndroidAdController.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "platform/native/DesktopNative.h"

namespace {
AndroidAdController* gCurrent = nullptr;
}

bool DeliverNativeMessage(engine::Node& root, const platform::NativeMessage& message) {
    // The root's own name is compared first, since the search covers nodes below it. A missing
    // node and a node without a receiver component end the same way, with a null receiver.
    engine::Node* node = root.Name() == message.receiver ? &root : root.FindDescendant(message.receiver);
    NativeMessageReceiver* receiver = node != nullptr ? node->GetComponent<NativeMessageReceiver>() : nullptr;
    if (receiver == nullptr) {
        engine::LogError("原生消息的接收对象不存在：" + message.receiver + "." + message.method);
        return false;
    }
    receiver->OnNativeMessage(message.method, message.text);
    return true;
}

AndroidAdController* AndroidAdController::GetInstance(engine::Node& root) {
    if (gCurrent != nullptr) return gCurrent;
    engine::Node* node = root.CreateChild(kObjectName);
    gCurrent = node->AddComponent<AndroidAdController>();
    return gCurrent;
}

AndroidAdController* AndroidAdController::Current() { return gCurrent; }

void AndroidAdController::OnDetach() {
    // The test for this keeps a controller that is detached late from clearing a pointer that
    // already belongs to another one.
    if (gCurrent == this) gCurrent = nullptr;
}

void AndroidAdController::InitSDK(const std::string& id, const std::map<enAdType, std::string>& adIds) {
    engine::Log("----------------------InitSDK");
    appId = id;
    adIdList = adIds;
    platform::NativeActivity::Instance().InitSDK(appId);
}

void AndroidAdController::InitAd(enAdType type, const std::string& adId) {
    engine::Log("----------------------InitAd");
    platform::NativeActivity::Instance().InitAd(static_cast<int>(type), adId);
}

void AndroidAdController::ShowRewardVideoAd(AdCallBack reward, AdCallBack noReward, AdCallBack noAd) {
    // Handlers are stored before the native call, so an answer that comes back during the call
    // already finds them. A second request replaces handlers still waiting, and those are never
    // called.
    doUserReward = std::move(reward);
    doNoUserReward = std::move(noReward);
    doNoRewardVedioAd = std::move(noAd);
    platform::NativeActivity::Instance().ShowRewardVideoAd();
}

std::int64_t AndroidAdController::GetStartUpDateTime() { return platform::NativeActivity::Instance().GetStartUpTime(); }

void AndroidAdController::ShowInteractionAd() { platform::NativeActivity::Instance().ShowInteractionAd(); }
void AndroidAdController::ShowFullScreenAd() { platform::NativeActivity::Instance().ShowFullScreenVideoAd(); }
void AndroidAdController::StopBanner() { platform::NativeActivity::Instance().StopBanner(); }
void AndroidAdController::AntiAddictionUIKitlogout() { platform::NativeActivity::Instance().AntiAddictionUIKitlogout(); }

engine::Routine AndroidAdController::InitAdsLater() {
    co_await engine::WaitSecondsUnscaled(kInitAdDelaySeconds);
    // Read after the wait, so ids set by an InitSDK during that second are used. The copy keeps
    // the loop valid if adIdList is replaced while InitAd runs.
    const auto ads = adIdList;
    for (const auto& [type, id] : ads) InitAd(type, id);
}

void AndroidAdController::InitSDKSuccess(const std::string&) {
    if (Owner() == nullptr || !Owner()->StartRoutine(InitAdsLater())) {
        // Not in an active scene (tests without a frame loop): initialise the ad units at once.
        for (const auto& [type, id] : adIdList) InitAd(type, id);
    }
}

void AndroidAdController::InitSDKFail(const std::string&) {}

// Each outcome is used once: a late or repeated callback finds no handler.
void AndroidAdController::DoRewardVerify(const std::string&) {
    // The handler is moved out and the members are cleared before it runs. It may therefore call
    // ShowRewardVideoAd itself, and the new handlers are not wiped afterwards.
    auto handler = std::move(doUserReward);
    doUserReward = doNoUserReward = doNoRewardVedioAd = nullptr;
    if (handler) handler();
}

void AndroidAdController::DoNotRewardVerify(const std::string&) {
    auto handler = std::move(doNoUserReward);
    doUserReward = doNoUserReward = doNoRewardVedioAd = nullptr;
    if (handler) handler();
}

void AndroidAdController::DoNoRewardVideoAd(const std::string&) {
    auto handler = std::move(doNoRewardVedioAd);
    doUserReward = doNoUserReward = doNoRewardVedioAd = nullptr;
    if (handler) handler();
}

void AndroidAdController::OnNativeMessage(const std::string& method, const std::string& text) {
    if (method == "InitSDKSuccess") {
        InitSDKSuccess(text);
    } else if (method == "InitSDKFail") {
        InitSDKFail(text);
    } else if (method == "DoRewardVerify") {
        DoRewardVerify(text);
    } else if (method == "DoNotRewardVerify") {
        DoNotRewardVerify(text);
    } else if (method == "DoNoRewardVideoAd") {
        DoNoRewardVideoAd(text);
    } else {
        engine::LogError("CSJAdController 不认识的方法：" + method);
    }
}
