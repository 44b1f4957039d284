// The whole start-up against servers on loopback, the game headless and its frames driven here.
#include <gtest/gtest.h>

#include <algorithm>

#include "NetClientFixture.h"
#include "engine/Node.h"
#include "data/GameDatas.h"
#include "net/WebController.h"
#include "platform/native/DesktopNative.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/InterfaceManager.h"
#include "shell/PanelAccess.h"
#include "shell/PrivacyPolicyPanel.h"
#include "shell/StartUp.h"

namespace {

using nc::FakeServer;
using nc::Game;
using nc::RealServer;

const std::string kTimeXml = "<?xml version=\"1.0\"?><root><t>1700000000</t></root>";

// Answers the privacy question when it is up (a first launch).
void Consent(Game& game) {
    game.Frame();
    if (auto* panel = FindPanel<PrivacyPolicyPanel>(); panel != nullptr && panel->IsShowing()) panel->OnButtonClick(1);
}

bool Running(Game& game) { return game.Manager().Stage() == StartUpStage::Running; }

bool HasLine(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// A scripted server that answers every start-up request.
void AnswerStartUp(FakeServer& fake) {
    fake.Set("/probe/china", {200, "ok"});
    fake.Set("/probe/world", {200, "ok"});
    fake.Set("/timeservice/now.xml", {200, kTimeXml});
    fake.Set("/GetServerTime.aspx", {200, WriteServerTimeResponse(1600000000)});
    fake.Set("/ServerConfig.txt", {200, DefaultServerConfigText()});
}

TEST(StartUpEndToEnd, RunsToTheEndAndReadsThePlayerState) {
    RealServer server;
    Game game(server.Base());
    Consent(game);
    EXPECT_TRUE(game.WaitPanelShowing());
    ASSERT_TRUE(game.RunUntil([&] { return Running(game); })) << StartUpStageName(game.Manager().Stage());
    EXPECT_FALSE(game.WaitPanelShowing());
    EXPECT_FALSE(game.SelectShowing());

    // The time came from the (stand-in) public service in UTC, shifted to China Standard Time.
    EXPECT_EQ(WebController::serverDateTime, WebController::GetTime(nc::kServerUnixNow) + std::chrono::hours(8));
    EXPECT_TRUE(GameCore::HasServerTime());
    EXPECT_EQ(GameCore::GetCurrentDateTime().ToUnixSeconds(), nc::kServerUnixNow + 8 * 3600);
    // The configuration arrived and switches the check off, so the kit was never asked.
    ASSERT_TRUE(GameDatas::serverConfigData.antiAddictionChannelVersionDatas.has_value());
    EXPECT_EQ(platform::NativeActivity::Instance().AntiAddictionChecks(), 0);
    // The player state was read from slot 2 and uploaded.
    ASSERT_TRUE(PlayerDatas::userDatas.has_value());
    EXPECT_EQ(PlayerDatas::saveKeys->GetSaveId(), GameManager::kStartUpSaveSlot);
    ASSERT_TRUE(game.Settle());
    const auto ranking = server.Ranking(PlayerDatas::userDatas->userId);
    ASSERT_TRUE(ranking.has_value());
    EXPECT_EQ(ranking->selfRank, 1);
    EXPECT_EQ(ranking->selfSumZhanLi, MakeUploadPlayerDataRequest()->sumZhanLi);
    EXPECT_TRUE(HasLine(game.infoLines, "网络可用，开始获取服务器时间"));
    EXPECT_TRUE(HasLine(game.infoLines, "从公共链接获得服务器时间："));
    // The ad network and analytics started after the check passed.
    EXPECT_TRUE(InterfaceManager::interfaceManagerInsta->IsAdSdkInitialised());

    // The game clock runs on from the server time with the native monotonic clock (60 frames a second).
    const auto before = GameCore::GetCurrentDateTime();
    for (int i = 0; i < 600; ++i) game.Frame();
    EXPECT_EQ(GameCore::GetCurrentDateTime().ToUnixSeconds() - before.ToUnixSeconds(), 10);
    EXPECT_EQ(WebController::GetCurrentDateTime() - WebController::serverDateTime,
              std::chrono::seconds(GameCore::GetCurrentDateTime().ToUnixSeconds() - nc::kServerUnixNow - 8 * 3600));
}

TEST(StartUpEndToEnd, AWaitWhileTheNetworkIsKnownToBeUpGoesOnWithTheTime) {
    FakeServer fake;
    AnswerStartUp(fake);
    Game game(fake.Base());
    game.Frame();  // start-up stays at the consent question; the link is driven directly
    WebController::isNetworkEnable = true;
    std::vector<int> codes;
    WebController::WaitNetworkEnab([&](int code) { codes.push_back(code); });
    ASSERT_TRUE(game.Settle());
    EXPECT_EQ(codes, std::vector<int>{0});
    EXPECT_EQ(fake.Hits("/probe/china") + fake.Hits("/probe/world"), 0);
    EXPECT_EQ(fake.Hits("/timeservice/now.xml"), 1);
    EXPECT_EQ(fake.Hits("/ServerConfig.txt"), 1);
}

TEST(StartUpEndToEnd, TheRetryButtonIsTappedThroughTheSelectPanel) {
    FakeServer fake;
    AnswerStartUp(fake);
    fake.Set("/probe/china", {500, "down"});
    fake.Set("/probe/world", {500, "down"});
    Game game(fake.Base());
    Consent(game);
    ASSERT_TRUE(game.RunUntil([&] { return game.SelectShowing(); }, 600));
    ASSERT_TRUE(game.Settle());
    fake.Set("/probe/world", {200, "ok"});
    ASSERT_TRUE(game.App().TapPath("SelectPanel/Window/Buttons/Button0"));
    ASSERT_TRUE(game.RunUntil([&] { return Running(game); }));
}

TEST(StartUpEndToEnd, RefusedProbesAskForARetryAndTheRetryProbesAgain) {
    RealServer server;
    const std::string closed = "http://127.0.0.1:" + std::to_string(nc::ClosedPort()) + "/";
    Game game(server.Base(), [&](platform::Settings& s) {
        s.Set(platform::Settings::kProbeUrlChina, closed + "a");
        s.Set(platform::Settings::kProbeUrlWorld, closed + "b");
    });
    Consent(game);
    ASSERT_TRUE(game.RunUntil([&] { return game.SelectShowing(); }, 600));
    // Fast failures repeat for one second of engine time (60 frames) before code 1.
    EXPECT_GE(game.App().GetClock().Frame().unscaledTime, 1.0);
    EXPECT_EQ(game.Manager().Stage(), StartUpStage::NetworkError);
    EXPECT_FALSE(game.WaitPanelShowing());
    EXPECT_EQ(game.SelectText(), GameManager::kStartUpFailedText);
    EXPECT_EQ(game.SelectButton(0), "重  试");
    // The background does not close the question.
    game.TapSelectBackground();
    EXPECT_TRUE(game.SelectShowing());
    // Both probes report; the second report shows the same question again.
    ASSERT_TRUE(game.Settle());
    EXPECT_FALSE(WebController::isNetworkEnable);
    // Each refused address is logged once for the wait, with the reason (not once per repeat).
    for (const std::string& address : {closed + "a", closed + "b"}) {
        const auto lines = std::count_if(game.errorLines.begin(), game.errorLines.end(), [&](const std::string& l) {
            return l.find("网络探测失败: " + address + " (") != std::string::npos;
        });
        EXPECT_EQ(lines, 1) << address;
    }

    // The network comes back: the retry shows the wait panel and probes anew.
    WebController::probeUrls = {server.Base() + "probe/china", server.Base() + "probe/world"};
    game.PressSelect(0);
    EXPECT_TRUE(game.WaitPanelShowing());
    EXPECT_EQ(game.Manager().Stage(), StartUpStage::Probing);
    ASSERT_TRUE(game.RunUntil([&] { return Running(game); }));
    EXPECT_TRUE(WebController::isNetworkEnable);
    EXPECT_FALSE(game.WaitPanelShowing());
}

TEST(StartUpEndToEnd, WithoutAnyTimeTheRetryFetchesOnlyTheTime) {
    FakeServer fake;
    AnswerStartUp(fake);
    fake.Set("/timeservice/now.xml", {503, "down"});
    fake.Set("/GetServerTime.aspx", {200, "t=soon"});
    Game game(fake.Base());
    Consent(game);
    ASSERT_TRUE(game.RunUntil([&] { return game.SelectShowing(); }));
    EXPECT_EQ(game.Manager().Stage(), StartUpStage::TimeError);
    EXPECT_EQ(game.SelectText(), GameManager::kStartUpFailedText);
    EXPECT_EQ(game.SelectButton(0), "重  试");
    EXPECT_FALSE(game.WaitPanelShowing());
    EXPECT_FALSE(WebController::HasServerTime());
    ASSERT_TRUE(game.Settle());
    const int probes = fake.Hits("/probe/china") + fake.Hits("/probe/world");
    EXPECT_EQ(fake.Hits("/ServerConfig.txt"), 0);

    // The game server's clock answers now: only the time is fetched again.
    fake.Set("/GetServerTime.aspx", {200, WriteServerTimeResponse(1600000000)});
    game.PressSelect(0);
    EXPECT_TRUE(game.WaitPanelShowing());
    EXPECT_EQ(game.Manager().Stage(), StartUpStage::FetchingTime);
    ASSERT_TRUE(game.RunUntil([&] { return Running(game); }));
    EXPECT_EQ(fake.Hits("/probe/china") + fake.Hits("/probe/world"), probes);
    EXPECT_EQ(fake.Hits("/timeservice/now.xml"), 2);
    // The game server's time is taken as it is: no hour shift.
    EXPECT_EQ(WebController::serverDateTime, WebController::GetTime(1600000000));
    EXPECT_TRUE(HasLine(game.infoLines, "从自己的链接获得服务器时间："));
}

TEST(StartUpEndToEnd, ThePublicTimeServiceKeepsTheGameServerClockUnasked) {
    FakeServer fake;
    AnswerStartUp(fake);
    Game game(fake.Base());
    Consent(game);
    ASSERT_TRUE(game.RunUntil([&] { return Running(game); }));
    EXPECT_EQ(fake.Hits("/GetServerTime.aspx"), 0);
    EXPECT_EQ(WebController::serverDateTime, WebController::GetTime(1700000000) + std::chrono::hours(8));
}

TEST(StartUpEndToEnd, AnUnreachableConfigurationStillStartsAfterTheCheck) {
    FakeServer fake;
    AnswerStartUp(fake);
    fake.Set("/ServerConfig.txt", {404, "missing"});
    Game game(fake.Base());
    Consent(game);
    ASSERT_TRUE(game.RunUntil([&] { return Running(game); }));
    EXPECT_FALSE(GameDatas::serverConfigData.antiAddictionChannelVersionDatas.has_value());
    // Without a configuration the check runs (and the stand-in kit lets the player in).
    EXPECT_EQ(platform::NativeActivity::Instance().AntiAddictionChecks(), 1);
    EXPECT_EQ(platform::NativeActivity::Instance().LastCheckedIdentifier(),
              game.Manager().GetStore()->GetString(InterfaceManager::userIdentifierKey));
}

TEST(StartUpEndToEnd, APlayerStateIsReadOnlyAfterTheCheckPassed) {
    FakeServer fake;
    AnswerStartUp(fake);
    fake.Set("/ServerConfig.txt", {404, "missing"});
    Game game(fake.Base(), [](platform::Settings& s) { s.Set(platform::NativeOptions::kAntiAddictionCodesKey, "1100"); });
    Consent(game);
    ASSERT_TRUE(game.RunUntil([&] { return InterfaceManager::interfaceManagerInsta->nativeDialogPanel->IsShowing(); }));
    EXPECT_EQ(game.Manager().Stage(), StartUpStage::AntiAddiction);
    EXPECT_FALSE(PlayerDatas::userDatas.has_value());
    // "重新认证" (tapped like a player would): the kit is asked again and now lets the player in.
    ASSERT_TRUE(game.App().TapPath("InterfaceManager/NativeDialogPanel/Window/RightButton"));
    ASSERT_TRUE(game.RunUntil([&] { return Running(game); }));
    EXPECT_TRUE(PlayerDatas::userDatas.has_value());
    EXPECT_EQ(platform::NativeActivity::Instance().AntiAddictionChecks(), 2);
}

}  // namespace

namespace {

// A probe that succeeds after the other one reported "no network" lets start-up go on while the retry
// question is still up; its button must then not start the network stage a second time.
TEST(StartUpSequence, ARetryAfterStartUpWentOnChangesNothing) {
    auto root = engine::Node::Create("Canvas");
    int waits = 0;
    int checks = 0;
    std::function<void(int)> handler;
    std::function<void()> retry;
    StartUpHooks hooks;
    hooks.waitNetworkEnable = [&](std::function<void(int)> h) {
        ++waits;
        handler = std::move(h);
    };
    hooks.showOneButtonQuestion = [&](const std::string&, const std::string&, std::function<void()> onButton) {
        retry = std::move(onButton);
    };
    hooks.doAntiAddiction = [&](std::function<void()>, bool) { ++checks; };
    GameManager* manager = root->CreateChild("GameManager")->AddComponent<GameManager>(std::move(hooks));
    manager->Update(engine::FrameTime{});
    ASSERT_EQ(waits, 1);
    handler(1);  // one probe gave up
    handler(0);  // the other one got through late: time and configuration follow
    EXPECT_EQ(manager->Stage(), StartUpStage::AntiAddiction);
    ASSERT_TRUE(retry);
    retry();  // the question was still up
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(manager->Stage(), StartUpStage::AntiAddiction);
}

}  // namespace
