#pragma once
// The game's side of the native ad layer and the receiver of the native layer's messages.
//
// The native layer addresses its callbacks to scene objects by name ("CSJAdController",
// "IOSDialogPopUp", "IOSRateUsPopUp"): DeliverNativeMessage finds the node of that name in the scene
// and hands the method and its text to the NativeMessageReceiver on it.
#include <functional>
#include <map>
#include <string>

#include "data/Enums.h"
#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {
class Node;
}
namespace platform {
struct NativeMessage;
}

// A scene object the native layer sends messages to.
class NativeMessageReceiver : public engine::Component {
public:
    virtual void OnNativeMessage(const std::string& method, const std::string& text) = 0;
};

// Finds the receiver named in the message below `root` and delivers it; false (logged) when there is
// none or it does not know the method.
bool DeliverNativeMessage(engine::Node& root, const platform::NativeMessage& message);

class AndroidAdController : public NativeMessageReceiver {
public:
    using AdCallBack = std::function<void()>;
    static constexpr const char* kObjectName = "CSJAdController";
    static constexpr float kInitAdDelaySeconds = 1.0f;

    // The controller, made on first use as the object "CSJAdController" under `root`.
    static AndroidAdController* GetInstance(engine::Node& root);
    static AndroidAdController* Current();

    std::string appId;
    std::map<enAdType, std::string> adIdList;
    AdCallBack doUserReward, doNoUserReward, doNoRewardVedioAd;

    void InitSDK(const std::string& appId, const std::map<enAdType, std::string>& adIds);
    void InitAd(enAdType type, const std::string& adId);
    void ShowRewardVideoAd(AdCallBack reward, AdCallBack noReward, AdCallBack noAd);
    static std::int64_t GetStartUpDateTime();  // native milliseconds
    void ShowInteractionAd();
    void ShowFullScreenAd();
    void StopBanner();
    void AntiAddictionUIKitlogout();

    // Callbacks of the native layer.
    void InitSDKSuccess(const std::string& text);
    void InitSDKFail(const std::string& text);
    void DoRewardVerify(const std::string& text);
    void DoNotRewardVerify(const std::string& text);
    void DoNoRewardVideoAd(const std::string& text);

    void OnNativeMessage(const std::string& method, const std::string& text) override;
    void OnDetach() override;
    const char* TypeName() const override { return "AndroidAdController"; }

private:
    engine::Routine InitAdsLater();
};
