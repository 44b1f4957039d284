// The platform bridge over the desktop native layer: the sponsor video and its three outcomes, the
// 5-second rule, the anti-addiction codes, the analytics file and the native dialogs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "NetClientFixture.h"
#include "engine/App.h"
#include "engine/Time.h"
#include "platform/Native.h"
#include "platform/native/DesktopNative.h"
#include "player/PlayerDatas.h"
#include "shell/AndroidAdController.h"
#include "shell/DialogController.h"
#include "shell/InterfaceManager.h"
#include "engine/widgets/Text.h"

namespace {

using platform::NativeActivity;
using platform::SponsorVideo;
using Outcome = platform::SponsorVideo::Outcome;

TEST(SponsorVideoTest, OutcomesFollowTheCountdown) {
    // A closeAt of 0 or more calls Close at that time; -1 calls Tick at tickAt instead. Both are
    // counted from the start of the video.
    const struct {
        const char* name;
        std::int64_t closeAt;  // -1: not closed, only ticked at `tickAt`
        std::int64_t tickAt;
        Outcome outcome;
    } cases[] = {
        {"watched to the end", -1, 15000, Outcome::Watched},
        {"still playing", -1, 14999, Outcome::None},
        {"closed early", 3000, 0, Outcome::ClosedEarly},
        {"closed a moment before the end", 14999, 0, Outcome::ClosedEarly},
        {"closed once the time ran out", 15000, 0, Outcome::Watched},
    };
    for (const auto& c : cases) {
        SponsorVideo video;
        // Starting at 1000 rather than 0 shows that the times are relative. The video ends at
        // 16000, so the 14999 case asks at 15999 and is still playing.
        video.Start(1000, 15000);
        const Outcome got = c.closeAt >= 0 ? video.Close(1000 + c.closeAt) : video.Tick(1000 + c.tickAt);
        EXPECT_EQ(got, c.outcome) << c.name;
        // Reaching either outcome also ends playback.
        EXPECT_EQ(video.IsPlaying(), c.outcome == Outcome::None) << c.name;
    }
    SponsorVideo video;
    video.Start(0, 15000);
    EXPECT_EQ(video.RemainingSeconds(0), 15);
    EXPECT_EQ(video.RemainingSeconds(1), 15);  // rounded up: the last second shows 1, not 0
    EXPECT_EQ(video.RemainingSeconds(14001), 1);
    // Past the end the countdown stays at 0 instead of going negative.
    EXPECT_EQ(video.RemainingSeconds(20000), 0);
    EXPECT_EQ(video.Tick(15000), Outcome::Watched);
    EXPECT_EQ(video.Tick(16000), Outcome::None);  // one outcome per video
    EXPECT_EQ(video.Close(16000), Outcome::None);
}

TEST(AntiAddictionScriptTest, ReadsCodesAndSkipsBadOnes) {
    std::vector<std::string> bad;
    // Spaces around a code are trimmed and the empty entry between two commas is skipped silently;
    // only x is reported as bad.
    EXPECT_EQ(platform::ParseAntiAddictionScript(" 1000, 1001 ,x,,500", &bad), (std::vector<int>{1000, 1001, 500}));
    EXPECT_EQ(bad, std::vector<std::string>{"x"});
    EXPECT_TRUE(platform::ParseAntiAddictionScript("").empty());
}

TEST(AnalyticsFileTest, WritesOneEscapedLinePerEventAfterInit) {
    nc::TempFolder folder;
    platform::AnalyticsFile analytics;
    analytics.SetFile(folder.path() / "analytics.log");
    // A fixed clock, so the whole file can be compared as text. 1700000000 is
    // 2023-11-14T22:13:20Z.
    analytics.SetClock([] { return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)); });
    // The refused event must not be written later either: the expected text starts with the init
    // line.
    EXPECT_FALSE(analytics.Event("early"));  // the service is not set up yet
    analytics.Init("app-1", "TapTap", "");
    analytics.Start();
    // Tabs separate the fields and a line break ends an event, so both have to be escaped inside a
    // value, and the backslash with them.
    EXPECT_TRUE(analytics.Event("rewardedAd", {{"note", "a\tb\nc\\d"}}));
    // The file is read while the analytics object is still alive, so each event must have reached
    // the file without waiting for it to be closed.
    std::ifstream in(folder.path() / "analytics.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "2023-11-14T22:13:20Z\tinit\tappId=app-1\tchannel=TapTap\tcustom=\n"
              "2023-11-14T22:13:20Z\tstart\n"
              "2023-11-14T22:13:20Z\trewardedAd\tnote=a\\tb\\nc\\\\d\n");
}

// A headless scene with only the interface manager, a store and a driven clock.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier test left in the statics before this test installs its own store
        // and clocks.
        nc::ResetGameStatics();
        store.emplace(folder.path() / "store.db");
        // Passes a pointer to the fixture's store, which has to stay in place while the scene can
        // use it.
        PlayerDatas::SetStore(&*store);
        // The local clock of the user identifier moves one second per identifier made.
        PlayerDatas::localClock = [this] {
            // The counter gives the first identifier the time 1700000000 and the second
            // 1700000001, so two identifiers made in one test never share a clock reading.
            return PlayerDatas::LocalTime{DateTime::FromUnixSeconds(1700000000 + identifiersMade++), 0};
        };
        // Turns engine seconds into whole milliseconds, rounded to nearest. Time then passes for
        // the native layer only when frames run.
        platform::SetStartUpTimeSource([] { return static_cast<std::int64_t>(engine::Time::unscaledTime() * 1000.0 + 0.5); });
        engine::AppConfig config;
        config.headless = true;
        config.width = 1280;
        config.height = 720;
        app = std::make_unique<engine::App>(config);
        ASSERT_TRUE(app->Ok());
    }
    void TearDown() override {
        // The scene is destroyed before the statics it relies on are cleared.
        app.reset();
        nc::ResetGameStatics();
    }

    // Builds the manager under test with a script of anti-addiction codes, used one per check. An
    // empty script makes the check pass. Call it once per SetUp.
    InterfaceManager& Make(const std::string& codes = "") {
        platform::NativeOptions options;
        options.analyticsFile = folder.path() / "analytics.log";
        options.antiAddictionCodes = platform::ParseAntiAddictionScript(codes);
        options.sponsorVideoMs = 15000;
        // The native activity is a shared instance, so it is configured before the manager is
        // created and can use it.
        NativeActivity::Instance().Configure(options);
        platform::Settings settings;
        settings.Set(platform::Settings::kChannel, "TapTap");
        settings.Set(platform::Settings::kAnalyticsAppId, "analytics-7");
        InterfaceManager* manager = InterfaceManager::Create(app->Root(), &settings);
        // Replaces the wall clock with deviceMs, which a test can move without running frames. The
        // five-second rule is measured on this clock.
        manager->deviceClock = [this] { return std::chrono::system_clock::time_point(deviceMs); };
        // Counts requests to quit instead of ending the test process.
        manager->quitApplication = [this] { ++quits; };
        return *manager;
    }

    // Frames with the device clock moving along with the engine clock.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            app->RunFrame();
            // The integer division gives 16 ms a frame, so 60 frames move the device clock by 960
            // ms, slightly less than a second.
            deviceMs += std::chrono::milliseconds(1000 / 60);
        }
    }
    bool FramesUntil(const std::function<bool()>& pred, int max = 2000) {
        // The condition is checked before each frame, so one that already holds runs none, and the
        // result is checked again after the loop.
        for (int i = 0; i < max && !pred(); ++i) Frames(1);
        return pred();
    }

    std::string Read(const std::string& name) {
        // A file that doesn't exist reads as an empty string.
        std::ifstream in(folder.path() / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Declared first and so destroyed last, after the store whose file lies in it.
    nc::TempFolder folder;
    std::optional<platform::KeyValueStore> store;
    std::unique_ptr<engine::App> app;
    std::chrono::milliseconds deviceMs{1000000};
    int quits = 0;
    int identifiersMade = 0;
};

// Handlers that record which outcome ran.
struct Outcomes {
    // Names in the order the handlers ran, so a comparison with a one-element list also proves
    // that nothing else ran. The handlers keep a pointer to this object, which must outlive them.
    std::vector<std::string> ran;
    InterfaceManager::AdCallBack reward() { return [this] { ran.push_back("reward"); }; }
    InterfaceManager::AdCallBack noReward() { return [this] { ran.push_back("noReward"); }; }
    InterfaceManager::AdCallBack noAd() { return [this] { ran.push_back("noAd"); }; }
};

TEST_F(BridgeTest, BeforeTheAdNetworkIsReadyThereIsNoVideo) {
    InterfaceManager& manager = Make();
    Outcomes outcomes;
    // InitAdSdk has not been called, so no ad can be loaded and the request ends in the third
    // handler.
    manager.ShowRewardVideoAd(outcomes.reward(), outcomes.noReward(), outcomes.noAd());
    Frames(2);
    EXPECT_EQ(outcomes.ran, std::vector<std::string>{"noAd"});
    EXPECT_FALSE(manager.sponsorVideoPanel->IsShowing());
}

TEST_F(BridgeTest, TheSponsorVideoRewardsOnlyAWatchToTheEnd) {
    InterfaceManager& manager = Make();
    manager.InitAdSdk();
    // The ad units are set up one second after the network reported ready.
    ASSERT_TRUE(FramesUntil([] { return NativeActivity::Instance().IsRewardedAdLoaded(); }, 120));
    // The loop above stops at the first frame with a loaded ad, so this shows that the delay was
    // not cut short.
    EXPECT_GE(app->GetClock().Frame().unscaledTime, 1.0);

    // Watched to the end: the reward.
    Outcomes watched;
    manager.ShowRewardVideoAd(watched.reward(), watched.noReward(), watched.noAd());
    Frames(1);
    ASSERT_TRUE(manager.sponsorVideoPanel->IsShowing());
    // One frame has already passed, but the countdown rounds up and still shows the full 15.
    EXPECT_EQ(manager.sponsorVideoPanel->countdownText->GetText(), "剩余 15 秒");
    // The limit of 960 frames is 16 seconds at 60 frames a second, one more than the video needs.
    // By then the device clock has also moved well past the five-second limit, so the reward is
    // not refused.
    ASSERT_TRUE(FramesUntil([&] { return !watched.ran.empty(); }, 60 * 16));
    EXPECT_EQ(watched.ran, std::vector<std::string>{"reward"});
    Frames(1);
    EXPECT_FALSE(manager.sponsorVideoPanel->IsShowing());

    // Closed early: no reward.
    Outcomes closed;
    manager.ShowRewardVideoAd(closed.reward(), closed.noReward(), closed.noAd());
    // 180 frames are about three of the fifteen seconds, so the close comes early.
    Frames(60 * 3);
    manager.sponsorVideoPanel->OnCloseButtonClick();
    EXPECT_FALSE(manager.sponsorVideoPanel->IsShowing());
    // The panel hides at once, but the handler is given two frames to run.
    Frames(2);
    EXPECT_EQ(closed.ran, std::vector<std::string>{"noReward"});
}

TEST_F(BridgeTest, AVerifiedRewardWithinFiveSecondsOfTheRequestIsRefused) {
    InterfaceManager& manager = Make();
    const struct {
        const char* name;
        int elapsedMs;
        const char* outcome;
    } cases[] = {
        {"4.9 s", 4900, "noReward"},
        {"5.0 s", 5000, "reward"},
        {"a minute", 60000, "reward"},
    };
    for (const auto& c : cases) {
        Outcomes outcomes;
        // No frame runs in this test, so the no-ad answer seen in the first bridge test does not
        // arrive before DoUserReward is called by hand.
        manager.ShowRewardVideoAd(outcomes.reward(), outcomes.noReward(), outcomes.noAd());
        // Moves only the device clock. At 4900 ms the reward is refused and at exactly 5000 ms it
        // is granted, so the limit itself counts as long enough.
        deviceMs += std::chrono::milliseconds(c.elapsedMs);
        manager.DoUserReward();
        EXPECT_EQ(outcomes.ran, std::vector<std::string>{c.outcome}) << c.name;
        manager.DoUserReward();  // a repeated callback finds no handler
        EXPECT_EQ(outcomes.ran.size(), 1u) << c.name;
    }
}

TEST_F(BridgeTest, AntiAddictionCodes) {
    const struct {
        const char* name;
        const char* codes;
        const char* dialog;  // nullptr: no dialog
        bool passes;
    } cases[] = {
        {"500 lets the player in", "500", nullptr, true},
        {"1000 not verified", "1000", InterfaceManager::kNotVerifiedText, false},
        {"9002 not verified", "9002", InterfaceManager::kNotVerifiedText, false},
        {"1100 age limit", "1100", InterfaceManager::kAgeLimitText, false},
        {"1200 network error", "1200", InterfaceManager::kNetworkErrorText, false},
        {"an unknown code changes nothing", "42", nullptr, false},
    };
    // Each case needs a fresh scene and a fresh script, so the fixture is taken down and set up
    // again inside the loop. The framework's own SetUp and TearDown still enclose the whole test.
    // The folder and the counters, quits among them, carry over from case to case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        InterfaceManager& manager = Make(c.codes);
        int passed = 0;
        // The false means the check is really made; true skips it, as a later test shows.
        manager.DoAntiAddiction([&] { ++passed; }, false);
        Frames(2);
        EXPECT_EQ(passed, c.passes ? 1 : 0);
        // The unknown code 42 shows no dialog and does not let the player in either, so both
        // results are checked separately.
        EXPECT_EQ(manager.nativeDialogPanel->IsShowing(), c.dialog != nullptr);
        if (c.dialog != nullptr) {
            EXPECT_EQ(manager.nativeDialogPanel->messageText->GetText(), c.dialog);
            EXPECT_EQ(manager.nativeDialogPanel->titleText->GetText(), "温馨提醒");
            EXPECT_EQ(manager.nativeDialogPanel->leftText->GetText(), "退出游戏");
            EXPECT_EQ(manager.nativeDialogPanel->rightText->GetText(), "重新认证");
            // "重新认证" asks the kit again (the script is used up: it passes now).
            manager.nativeDialogPanel->OnButtonClick(1);
            Frames(2);
            EXPECT_EQ(passed, 1);
            // One check from DoAntiAddiction and one from the button.
            EXPECT_EQ(NativeActivity::Instance().AntiAddictionChecks(), 2);
        }
        // Since quits is never reset between cases, this covers the cases before it as well.
        EXPECT_EQ(quits, 0);
    }
}

TEST_F(BridgeTest, QuitButtonOfTheAntiAddictionDialogEndsTheGame) {
    InterfaceManager& manager = Make("1100");
    int passed = 0;
    manager.DoAntiAddiction([&] { ++passed; }, false);
    Frames(2);
    ASSERT_TRUE(manager.nativeDialogPanel->IsShowing());
    // Index 0 is the left button, which quits; index 1 is the right one, which checks again.
    manager.nativeDialogPanel->OnButtonClick(0);
    Frames(2);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(passed, 0);
    // Quitting must not start another check.
    EXPECT_EQ(NativeActivity::Instance().AntiAddictionChecks(), 1);
}

TEST_F(BridgeTest, TheIdentifierIsMadeOnceAndASwitchOfAccountReplacesIt) {
    // The first check uses up 500. The second call meets 1001 and then, on its automatic repeat,
    // the last 500. That makes three checks and two passes.
    InterfaceManager& manager = Make("500,1001,500");
    int passed = 0;
    manager.DoAntiAddiction([&] { ++passed; }, false);
    Frames(2);
    const std::string first = store->GetString(InterfaceManager::userIdentifierKey);
    ASSERT_EQ(first.size(), 32u);
    // The identifier is 32 uppercase hexadecimal digits.
    EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // The native layer has to be given the same identifier that was stored.
    EXPECT_EQ(NativeActivity::Instance().LastCheckedIdentifier(), first);
    EXPECT_EQ(passed, 1);

    // 1001: a new identifier is made and the check starts again.
    deviceMs += std::chrono::milliseconds(1234);
    manager.DoAntiAddiction([&] { ++passed; }, false);
    // Four frames instead of two, because this call goes through two checks.
    Frames(4);
    const std::string second = store->GetString(InterfaceManager::userIdentifierKey);
    EXPECT_EQ(second.size(), 32u);
    EXPECT_NE(second, first);
    // The repeated check must already use the new identifier, not the one it replaced.
    EXPECT_EQ(NativeActivity::Instance().LastCheckedIdentifier(), second);
    EXPECT_EQ(NativeActivity::Instance().AntiAddictionChecks(), 3);
    EXPECT_EQ(passed, 2);
}

TEST_F(BridgeTest, ASkippedCheckStartsAnalyticsAndAdsOnce) {
    InterfaceManager& manager = Make("1000");
    int passed = 0;
    manager.DoAntiAddiction([&] { ++passed; }, true);
    // No frame has run yet, so a skipped check calls the handler directly. The code 1000 in the
    // script would have blocked the player, but it is never asked for.
    EXPECT_EQ(passed, 1);
    EXPECT_EQ(NativeActivity::Instance().AntiAddictionChecks(), 0);
    manager.InitAdSdk();  // a second start-up of the services does nothing
    const std::string lines = Read("analytics.log");
    EXPECT_NE(lines.find("\tinit\tappId=analytics-7\tchannel=TapTap\tcustom=\n"), std::string::npos) << lines;
    // The first and the last match are the same, and the line above proves there is one, so init
    // was written exactly once.
    EXPECT_EQ(lines.find("\tinit\t"), lines.rfind("\tinit\t"));
    EXPECT_NE(lines.find("\tstart\n"), std::string::npos);
    manager.ReportRewardedAd();
    EXPECT_NE(Read("analytics.log").find("\trewardedAd\tchannel=TapTap\n"), std::string::npos);
}

TEST_F(BridgeTest, OnlyTheLastOfTwoDialogsCompletes) {
    InterfaceManager& manager = Make();
    std::vector<std::string> completed;
    manager.ShowDialog("一", "first", "左", "右", [&](int i) { completed.push_back("first " + std::to_string(i)); });
    // Opening a second dialog replaces the first, whose handler must then never run.
    manager.ShowDialog("二", "second", "左", "右", [&](int i) { completed.push_back("second " + std::to_string(i)); });
    EXPECT_EQ(manager.nativeDialogPanel->titleText->GetText(), "二");
    manager.nativeDialogPanel->OnButtonClick(1);
    Frames(2);
    EXPECT_EQ(completed, std::vector<std::string>{"second 1"});
    // After the answer neither the static pointer nor the scene object may remain, or the next
    // dialog would find a stale one.
    EXPECT_EQ(DialogController::currentDialogController, nullptr);
    EXPECT_EQ(app->Root().FindDescendant(DialogController::kDialogObjectName), nullptr);
}

TEST_F(BridgeTest, TheRatingPromptShowsNothingAndItsLateAnswerOpensTheReviewPage) {
    InterfaceManager& manager = Make();
    // Set before the prompt, because the review address is built from it.
    manager.iOSAppId = "123456";
    std::vector<std::string> opened;
    DialogController::openUrl = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    // Starts at -1 because 0 is the answer expected below, so a handler that never ran can be told
    // apart.
    int completed = -1;
    manager.ShowPingLun([&](int i) { completed = i; });
    Frames(2);
    EXPECT_FALSE(manager.nativeDialogPanel->IsShowing());
    // Nothing is visible, but the controller stays alive to receive the late answer.
    ASSERT_NE(DialogController::currentDialogController, nullptr);
    // Plays the native side: the message names the target object, the method and its text
    // argument. The answer 2 opens the review page and completes the prompt with 0.
    DeliverNativeMessage(app->Root(), {"IOSRateUsPopUp", "OnRatePopUpCallBack", "2"});
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(opened, std::vector<std::string>{DialogController::ReviewPageUrl("123456")});
    EXPECT_EQ(DialogController::currentDialogController, nullptr);
}

TEST(ChannelTest, InternationalBuildsAndTheDesktopChannel) {
    // The two App Store channels differ: AppStoreIo is international and AppStore is not.
    for (const auto& [channel, international] :
         std::vector<std::pair<enChannelId, bool>>{{enChannelId::GooglePlay, true}, {enChannelId::AppStoreIo, true},
                                                   {enChannelId::AppStore, false}, {enChannelId::TapTap, false},
                                                   {enChannelId::Steam, false}}) {
        EXPECT_EQ(InterfaceManager::IsInternationalChannel(channel), international) << EnumName(channel);
    }
    EXPECT_EQ(InterfaceManager::ChannelFromSetting("QQ"), enChannelId::QQ);
    // The setting "desktop" is not the name of the channel it gives; it maps to Steam, while "QQ"
    // maps to the channel of the same name.
    EXPECT_EQ(InterfaceManager::ChannelFromSetting("desktop"), enChannelId::Steam);
}

}  // namespace
