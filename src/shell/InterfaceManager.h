#pragma once
// InterfaceManager: the one entry point through which the game reaches the platform - the real-name
// anti-addiction check, analytics and the ad network, rewarded videos, native dialogs and the
// monotonic clock. One instance, registered in interfaceManagerInsta; a second one destroys itself.
//
// It also hosts the desktop's two native overlays: the sponsor video (the rewarded video: a
// countdown the player watches to the end or closes early) and the in-game modal that shows native
// two-button dialogs. Once per frame it delivers the native layer's queued callbacks.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "data/Enums.h"
#include "engine/Component.h"

namespace engine {
class Button;
class Image;
class Node;
class Text;
}  // namespace engine
namespace platform {
class Settings;
}

// In-app purchase is not offered: every purchase, restore and price request does nothing or gives
// nothing.
class IAPController {
public:
    void Purchase(const std::string& /*productId*/, std::function<void(bool purchased)> done) {
        if (done) done(false);
    }
    void Restore(std::function<void(bool restored)> done) {
        if (done) done(false);
    }
    std::string GetPrice(const std::string& /*productId*/) const { return {}; }
};

// The sponsor-video overlay: shown while the native layer plays a sponsor video.
// Layout "ui/SponsorVideoPanel": "CountdownText", "CloseButton", "Screen/Progress".
class SponsorVideoPanel : public engine::Component {
public:
    static constexpr const char* kLayout = "ui/SponsorVideoPanel";
    static SponsorVideoPanel* Create(engine::Node& parent);

    // Follows the native layer: shows the overlay and its countdown while a video plays.
    void Refresh();
    void OnCloseButtonClick();
    bool IsShowing() const;
    static std::string CountdownText(int secondsLeft);

    engine::Text* countdownText = nullptr;
    engine::Image* progressImage = nullptr;

    const char* TypeName() const override { return "SponsorVideoPanel"; }

private:
    bool Bind();
};

// The in-game modal for native two-button dialogs.
// Layout "ui/NativeDialogPanel": "Window/TitleText", "Window/MessageText", "Window/LeftButton",
// "Window/RightButton" (each with a "Text").
class NativeDialogPanel : public engine::Component {
public:
    static constexpr const char* kLayout = "ui/NativeDialogPanel";
    static NativeDialogPanel* Create(engine::Node& parent);

    void ShowPanel(const std::string& title, const std::string& message, const std::string& left,
                   const std::string& right);
    // A button: hides the modal and answers the native layer (0 = left).
    void OnButtonClick(int index);
    bool IsShowing() const;

    engine::Text* titleText = nullptr;
    engine::Text* messageText = nullptr;
    engine::Text* leftText = nullptr;
    engine::Text* rightText = nullptr;

    const char* TypeName() const override { return "NativeDialogPanel"; }

private:
    bool Bind();
};

class InterfaceManager : public engine::Component {
public:
    using AdCallBack = std::function<void()>;
    using DeviceClock = std::function<std::chrono::system_clock::time_point()>;

    static InterfaceManager* interfaceManagerInsta;
    static constexpr const char* userIdentifierKey = "userIdentifierKey";
    static constexpr double kMinRewardSeconds = 5.0;

    static constexpr const char* kDialogTitle = "温馨提醒";
    static constexpr const char* kQuitButton = "退出游戏";
    static constexpr const char* kRetryButton = "重新认证";
    static constexpr const char* kNotVerifiedText =
        "苦逼的程序员：你这样我很难做的… 你不完成防沉迷实名认证我是不能让你玩儿游戏的，不然我会被抓的，呜呜呜……\r\n\r\n请完成防沉迷实名认证。";
    static constexpr const char* kAgeLimitText = "由于实名认证年龄限制，你当前无法进行游戏。";
    static constexpr const char* kNetworkErrorText = "网络异常，请检查手机网络。";

    // The manager on a new node "InterfaceManager" under `root` (the settings give the ids and the
    // channel; null: the built-in defaults). Returns the existing one when there is one already.
    static InterfaceManager* Create(engine::Node& root, const platform::Settings* settings);

    // ---- settings ----
    std::string adAppId;
    std::string rewardedVideoAdUnitId;
    std::string analyticsAppId;
    std::string clientID;
    std::string iOSAppId;
    enChannelId channelId = enChannelId::Steam;
    void Configure(const platform::Settings& settings);
    // The build's channel setting as a channel: a member name ("TapTap"); any other text (such as
    // "desktop") is the desktop store's channel, Steam.
    static enChannelId ChannelFromSetting(const std::string& text);

    // ---- state ----
    AdCallBack doUserReward, doNoUserReward, doNoRewardVedioAd;
    std::chrono::system_clock::time_point showRewardStartDateTime{};
    std::function<void()> doAntiAddictionSuccess;
    IAPController iapController;

    // ---- operations ----
    void DoAntiAddiction(std::function<void()> success, bool skip);
    void AntiAddictionCallBack(int code, const std::string& message);
    void InitAdSdk();
    void ShowRewardVideoAd(AdCallBack reward, AdCallBack noReward, AdCallBack noAd);
    void DoUserReward();
    void DoNoUserReward();
    void DoNoRewardVedioAd();
    bool IsInternationalVersion() const { return IsInternationalChannel(channelId); }
    static bool IsInternationalChannel(enChannelId channel) {
        return channel == enChannelId::GooglePlay || channel == enChannelId::AppStoreIo;
    }
    void ShowDialog(const std::string& title, const std::string& message, const std::string& left,
                    const std::string& right, std::function<void(int)> completion);
    // The store's rating prompt (nothing is shown on this platform).
    void ShowPingLun(std::function<void(int)> completion = nullptr);
    // Counts a rewarded ad in the analytics file.
    void ReportRewardedAd();
    static std::int64_t GetStartUpDateTime();  // native monotonic clock, whole seconds
    static std::string MD5Code(const std::string& text);

    // The device clock of the rewarded-video check (tests drive it); empty: the system clock.
    DeviceClock deviceClock;
    // Ends the game (the platform's quit request by default).
    std::function<void()> quitApplication;
    bool IsAdSdkInitialised() const { return adSdkInitialised_; }

    SponsorVideoPanel* sponsorVideoPanel = nullptr;
    NativeDialogPanel* nativeDialogPanel = nullptr;

    void OnAttach() override;
    void OnDetach() override;
    void Update(const engine::FrameTime& time) override;
    const char* TypeName() const override { return "InterfaceManager"; }

private:
    std::chrono::system_clock::time_point DeviceNow() const;
    void ShowAntiAddictionDialog(const std::string& message);
    engine::Node* SceneRoot() const;

    bool adSdkInitialised_ = false;
    bool duplicate_ = false;
};
