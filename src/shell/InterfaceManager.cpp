/*
 * Connects the game to the platform's native layer for sponsor videos, system dialogs, the
 * anti-addiction check, analytics and rewarded ads. The manager is a single scene component that
 * builds the two overlay panels under its own node and registers itself with NativeActivity for
 * messages and dialog requests. Its per-frame update pumps the native layer and then lets the
 * video overlay copy the playback state. Passing the anti-addiction check starts the ad and
 * analytics SDKs before the caller's continuation runs. Ad results come back through three stored
 * callbacks, of which one at most is run for each ad shown. Configure has to run before the check,
 * because the ids it copies are used from there on.
 */
#include "shell/InterfaceManager.h"

#include "data/CommonFunctions.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "platform/KeyValueStore.h"
#include "platform/Native.h"
#include "platform/Settings.h"
#include "platform/native/DesktopNative.h"
#include "player/PlayerDatas.h"
#include "shell/AndroidAdController.h"
#include "shell/DialogController.h"

InterfaceManager* InterfaceManager::interfaceManagerInsta = nullptr;

namespace {

// Gives nullptr both for a missing node and for a node without the component, so Bind needs only
// one null test per widget.
engine::Text* TextAt(engine::Node& root, const std::string& path) {
    engine::Node* node = root.Find(path);
    return node != nullptr ? node->GetComponent<engine::Text>() : nullptr;
}

engine::Button* ButtonAt(engine::Node& root, const std::string& path) {
    engine::Node* node = root.Find(path);
    return node != nullptr ? node->GetComponent<engine::Button>() : nullptr;
}

// A native overlay covers everything: itself and its holder are moved on top of their siblings.
void BringToFront(engine::Node& node) {
    // Both moves are needed: the first orders the overlay among the manager's children, the second
    // lifts the manager's node above its own siblings.
    node.SetAsLastSibling();
    if (engine::Node* holder = node.Parent()) holder->SetAsLastSibling();
}

}  // namespace

// ---- sponsor video overlay ----

SponsorVideoPanel* SponsorVideoPanel::Create(engine::Node& parent) {
    engine::Node* node = engine::LayoutLoader::Instantiate(kLayout, &parent);
    if (node == nullptr) return nullptr;
    auto* panel = node->AddComponent<SponsorVideoPanel>();
    // A panel whose layout lacks a required widget is destroyed at once and reported as nullptr,
    // so callers have to test the pointer before using it.
    if (!panel->Bind()) {
        engine::LogError(std::string("赞助商视频的布局不完整: ") + kLayout);
        node->DestroyImmediate();
        return nullptr;
    }
    // Starts hidden; Refresh activates the node once a video is playing.
    node->SetActive(false);
    return panel;
}

bool SponsorVideoPanel::Bind() {
    engine::Node& root = GetNode();
    countdownText = TextAt(root, "CountdownText");
    engine::Node* progress = root.Find("Screen/Progress");
    // The progress image is optional and may stay null, which Refresh checks for. The countdown
    // text and the close button are required.
    progressImage = progress != nullptr ? progress->GetComponent<engine::Image>() : nullptr;
    engine::Button* close = ButtonAt(root, "CloseButton");
    if (countdownText == nullptr || close == nullptr) return false;
    close->onClick.AddListener([this] { OnCloseButtonClick(); });
    root.SetCloseHandler([this] { OnCloseButtonClick(); });
    return true;
}

std::string SponsorVideoPanel::CountdownText(int secondsLeft) {
    // Negative values are clamped, so -3 shows as 0 seconds left.
    return "剩余 " + std::to_string(secondsLeft < 0 ? 0 : secondsLeft) + " 秒";
}

bool SponsorVideoPanel::IsShowing() const { return Owner() != nullptr && Owner()->ActiveSelf(); }

// Polled every frame: visibility follows the native video's playing state, so nothing else has to
// open or close this overlay.
void SponsorVideoPanel::Refresh() {
    const auto& native = platform::NativeActivity::Instance();
    const platform::SponsorVideo& video = native.Video();
    if (!video.IsPlaying()) {
        if (IsShowing()) GetNode().SetActive(false);
        return;
    }
    // Raised to the front only on the change from hidden to shown, so the sibling order isn't
    // rewritten on every frame of playback.
    if (!IsShowing()) {
        GetNode().SetActive(true);
        BringToFront(GetNode());
    }
    const std::int64_t now = native.GetStartUpTime();
    countdownText->SetText(CountdownText(video.RemainingSeconds(now)));
    // The duration test prevents a division by zero. With a duration of 30000 and 7500 remaining,
    // the fill is 1 - 0.25 = 0.75.
    if (progressImage != nullptr && video.DurationMs() > 0) {
        const double watched = 1.0 - static_cast<double>(video.RemainingMs(now)) / static_cast<double>(video.DurationMs());
        progressImage->SetFillAmount(static_cast<float>(watched));
    }
}

void SponsorVideoPanel::OnCloseButtonClick() {
    platform::NativeActivity::Instance().CloseSponsorVideo();
    // Refreshing here lets the overlay reflect the close request now instead of at the next
    // Update.
    Refresh();
}

// ---- native dialog modal ----

NativeDialogPanel* NativeDialogPanel::Create(engine::Node& parent) {
    engine::Node* node = engine::LayoutLoader::Instantiate(kLayout, &parent);
    if (node == nullptr) return nullptr;
    auto* panel = node->AddComponent<NativeDialogPanel>();
    if (!panel->Bind()) {
        engine::LogError(std::string("原生对话框的布局不完整: ") + kLayout);
        node->DestroyImmediate();
        return nullptr;
    }
    node->SetActive(false);
    return panel;
}

bool NativeDialogPanel::Bind() {
    engine::Node& root = GetNode();
    titleText = TextAt(root, "Window/TitleText");
    messageText = TextAt(root, "Window/MessageText");
    leftText = TextAt(root, "Window/LeftButton/Text");
    rightText = TextAt(root, "Window/RightButton/Text");
    engine::Button* left = ButtonAt(root, "Window/LeftButton");
    engine::Button* right = ButtonAt(root, "Window/RightButton");
    // Unlike the video overlay, every widget here is required, so ShowPanel can write the texts
    // without null checks.
    if (!titleText || !messageText || !leftText || !rightText || !left || !right) return false;
    left->onClick.AddListener([this] { OnButtonClick(0); });
    right->onClick.AddListener([this] { OnButtonClick(1); });
    // The default action answers like the right button, index 1.
    root.SetDefaultAction([this] { OnButtonClick(1); });
    return true;
}

// One panel serves every request: a later call overwrites the texts of the one on screen.
void NativeDialogPanel::ShowPanel(const std::string& title, const std::string& message, const std::string& left,
                                  const std::string& right) {
    titleText->SetText(title);
    messageText->SetText(message);
    leftText->SetText(left);
    rightText->SetText(right);
    GetNode().SetActive(true);
    BringToFront(GetNode());
}

void NativeDialogPanel::OnButtonClick(int index) {
    // Hidden before answering: if the answer leads straight to another dialog, ShowPanel activates
    // this same node, and hiding it afterwards would close the new dialog.
    GetNode().SetActive(false);
    platform::NativeActivity::Instance().AnswerDialog(index);
}

bool NativeDialogPanel::IsShowing() const { return Owner() != nullptr && Owner()->ActiveSelf(); }

// ---- the manager ----

InterfaceManager* InterfaceManager::Create(engine::Node& root, const platform::Settings* settings) {
    // A repeated call returns the existing manager and ignores the settings passed to it.
    if (interfaceManagerInsta != nullptr) return interfaceManagerInsta;
    engine::Node* node = root.CreateChild("InterfaceManager");
    node->Stretch();
    auto* manager = node->AddComponent<InterfaceManager>();
    manager->Configure(settings != nullptr ? *settings : platform::Settings());
    // The sponsor video and the system dialogs lie over every screen.
    if (engine::ScreenStack* stack = engine::ScreenStack::Current()) stack->KeepOnTop(*node);
    return manager;
}

enChannelId InterfaceManager::ChannelFromSetting(const std::string& text) {
    if (const auto channel = EnumFromName<enChannelId>(text)) return *channel;
    // Text that matches no enumerator name falls back to Steam.
    return enChannelId::Steam;
}

void InterfaceManager::Configure(const platform::Settings& settings) {
    adAppId = settings.AdAppId();
    rewardedVideoAdUnitId = settings.RewardedVideoAdUnitId();
    analyticsAppId = settings.AnalyticsAppId();
    clientID = settings.ClientId();
    iOSAppId = settings.IosAppId();
    channelId = ChannelFromSetting(settings.Channel());
}

void InterfaceManager::OnAttach() {
    if (interfaceManagerInsta != nullptr && interfaceManagerInsta != this) {
        // The flag keeps Update from pumping the native layer a second time while this instance
        // waits for destruction. The first instance keeps its registrations.
        duplicate_ = true;
        engine::Log("InterfaceManager 已存在，新的实例销毁自身");
        GetNode().Destroy();
        return;
    }
    interfaceManagerInsta = this;
    engine::Node& node = GetNode();
    sponsorVideoPanel = SponsorVideoPanel::Create(node);
    nativeDialogPanel = NativeDialogPanel::Create(node);
    auto& native = platform::NativeActivity::Instance();
    // The sink and the presenter capture this, so OnDetach must remove them before the manager
    // goes away.
    native.SetMessageSink([this](const platform::NativeMessage& message) {
        if (engine::Node* root = SceneRoot()) DeliverNativeMessage(*root, message);
    });
    native.SetDialogPresenter([this](const platform::NativeDialogRequest& request) {
        if (nativeDialogPanel != nullptr) {
            nativeDialogPanel->ShowPanel(request.title, request.message, request.leftButton, request.rightButton);
        } else {
            engine::LogError("原生对话框无法显示：" + request.title);
        }
    });
}

void InterfaceManager::OnDetach() {
    // A duplicate leaving the tree must not clear the pointer or the handlers that belong to the
    // registered instance.
    if (interfaceManagerInsta != this) return;
    interfaceManagerInsta = nullptr;
    auto& native = platform::NativeActivity::Instance();
    native.SetMessageSink(nullptr);
    native.SetDialogPresenter(nullptr);
}

engine::Node* InterfaceManager::SceneRoot() const { return Owner() != nullptr ? Owner()->Root() : nullptr; }

void InterfaceManager::Update(const engine::FrameTime&) {
    if (duplicate_) return;
    // Pumped first, so the overlay refresh below sees the state the native layer has just reached.
    platform::NativeActivity::Instance().Pump();
    if (sponsorVideoPanel != nullptr) sponsorVideoPanel->Refresh();
}

std::chrono::system_clock::time_point InterfaceManager::DeviceNow() const {
    // A clock set in deviceClock replaces the system clock, which also governs the rewarded-ad
    // time check.
    return deviceClock ? deviceClock() : std::chrono::system_clock::now();
}

// ---- anti-addiction ----

void InterfaceManager::DoAntiAddiction(std::function<void()> success, bool skip) {
    // Kept as a member because the retry button and an account switch start the check again with
    // the same continuation.
    doAntiAddictionSuccess = std::move(success);
    if (skip) {
        // Skipping goes through the normal pass path, so the ad and analytics SDKs are still
        // initialised.
        AntiAddictionCallBack(platform::AntiAddictionCode::kPass, "");
        return;
    }
    auto& native = platform::NativeActivity::Instance();
    native.TapLoginInit(clientID);
    // The callback captures nothing and looks the manager up when it runs, so a result that
    // arrives after detaching is dropped.
    native.AntiAddictionInit(clientID, true, false,
                             [](int code, const std::string& message) {
                                 if (interfaceManagerInsta != nullptr) interfaceManagerInsta->AntiAddictionCallBack(code, message);
                             });
    std::string identifier;
    if (PlayerDatas::Store() != nullptr) {
        identifier = PlayerDatas::EnsureUserIdentifierKey();
    } else {
        engine::LogError("没有存档，无法生成用户标识");
    }
    native.AntiAddictionStartup(identifier);
}

void InterfaceManager::AntiAddictionCallBack(int code, const std::string& /*message*/) {
    namespace code_ = platform::AntiAddictionCode;
    switch (code) {
        case code_::kPass: {
            InitAdSdk();
            // Runs a local copy, since the continuation could start another check and replace the
            // member while it is executing. The member stays set, so a second pass code would call
            // it again; GameManager::DoGameStart returns early once Running.
            const auto success = doAntiAddictionSuccess;
            if (success) success();
            return;
        }
        case code_::kNotVerified:
        case code_::kNotVerifiedToo: ShowAntiAddictionDialog(kNotVerifiedText); return;
        case code_::kSwitchAccount:
            if (platform::KeyValueStore* store = PlayerDatas::Store()) {
                // The stored identifier must be deleted before the restart below, because
                // DoAntiAddiction asks for it again through EnsureUserIdentifierKey.
                store->DeleteKey(userIdentifierKey);
                store->Save();
            }
            DoAntiAddiction(doAntiAddictionSuccess, false);
            return;
        case code_::kAgeLimit: ShowAntiAddictionDialog(kAgeLimitText); return;
        case code_::kNetworkError: ShowAntiAddictionDialog(kNetworkErrorText); return;
        default: engine::Log("防沉迷返回未处理的代码：" + std::to_string(code)); return;
    }
}

void InterfaceManager::ShowAntiAddictionDialog(const std::string& message) {
    // Index 0, the left button, quits; any other index repeats the check with the stored
    // continuation.
    ShowDialog(kDialogTitle, message, kQuitButton, kRetryButton, [this](int index) {
        if (index == 0) {
            if (quitApplication) {
                quitApplication();
            } else {
                platform::RequestQuit();
            }
            return;
        }
        DoAntiAddiction(doAntiAddictionSuccess, false);
    });
}

// ---- analytics and ads ----

void InterfaceManager::InitAdSdk() {
    if (adSdkInitialised_) return;  // once per launch
    adSdkInitialised_ = true;
    auto& analytics = platform::NativeActivity::Instance().Analytics();
    analytics.Init(analyticsAppId, std::string(EnumName(channelId)), "");
    analytics.Start();
    std::map<enAdType, std::string> adIds{{enAdType::Rewarded, rewardedVideoAdUnitId}};
    if (engine::Node* root = SceneRoot()) AndroidAdController::GetInstance(*root)->InitSDK(adAppId, adIds);
}

void InterfaceManager::ReportRewardedAd() {
    platform::NativeActivity::Instance().Analytics().Event("rewardedAd", {{"channel", std::string(EnumName(channelId))}});
}

void InterfaceManager::ShowRewardVideoAd(AdCallBack reward, AdCallBack noReward, AdCallBack noAd) {
    doUserReward = std::move(reward);
    doNoUserReward = std::move(noReward);
    doNoRewardVedioAd = std::move(noAd);
    // Taken before the ad is requested, so the measured time includes any loading as well as the
    // viewing.
    showRewardStartDateTime = DeviceNow();
    engine::Node* root = SceneRoot();
    if (root == nullptr) {
        // Without a scene root there is nowhere to host the ad controller, so the request ends as
        // "no ad".
        DoNoRewardVedioAd();
        return;
    }
    AndroidAdController::GetInstance(*root)->ShowRewardVideoAd([this] { DoUserReward(); }, [this] { DoNoUserReward(); },
                                                               [this] { DoNoRewardVedioAd(); });
}

void InterfaceManager::DoUserReward() {
    const double seconds = std::chrono::duration<double>(DeviceNow() - showRewardStartDateTime).count();
    // A reward reported too early is turned into the no-reward result. With the 5 seconds named in
    // the log, 4.2 is refused and exactly 5 is accepted.
    if (seconds < kMinRewardSeconds) {
        engine::Log("广告观看时间不足 5 秒，不给奖励");
        DoNoUserReward();
        return;
    }
    // The handler is moved out and all three callbacks are cleared before it runs. Later reports
    // for the same ad then find nothing to call, and a handler that shows another ad keeps the
    // callbacks it has just stored.
    auto handler = std::move(doUserReward);
    doUserReward = doNoUserReward = doNoRewardVedioAd = nullptr;
    if (handler) handler();
}

// Reached from the ad controller and from DoUserReward when the viewing was too short.
void InterfaceManager::DoNoUserReward() {
    auto handler = std::move(doNoUserReward);
    doUserReward = doNoUserReward = doNoRewardVedioAd = nullptr;
    if (handler) handler();
}

void InterfaceManager::DoNoRewardVedioAd() {
    auto handler = std::move(doNoRewardVedioAd);
    doUserReward = doNoUserReward = doNoRewardVedioAd = nullptr;
    if (handler) handler();
}

// ---- dialogs and the rest ----

void InterfaceManager::ShowDialog(const std::string& title, const std::string& message, const std::string& left,
                                  const std::string& right, std::function<void(int)> completion) {
    engine::Node* root = SceneRoot();
    // With no scene root the dialog isn't shown and completion isn't called.
    if (root == nullptr) return;
    DialogController::ShowDialog(*root, title, message, left, right, std::move(completion));
}

void InterfaceManager::ShowPingLun(std::function<void(int)> completion) {
    if (engine::Node* root = SceneRoot()) DialogController::ShowPingLun(*root, iOSAppId, std::move(completion));
}

// Integer division drops the remainder: 12999 gives 12.
std::int64_t InterfaceManager::GetStartUpDateTime() { return AndroidAdController::GetStartUpDateTime() / 1000; }

std::string InterfaceManager::MD5Code(const std::string& text) { return CommonFunctions::MD5Code(text); }
