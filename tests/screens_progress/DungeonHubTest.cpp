// The dungeon hub as a player uses it: attempts and countdowns per kind, the last attempt used and won
// back by waiting, an extra attempt for a video, the tips, the way back and into the formation screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/widgets/Text.h"
#include "player/PlayerRecords.h"
#include "screens/campaign/GodDomainConqueredPanel.h"
#include "shell/SelectPanel.h"
#include "support/ScreenScene.h"

namespace {

// Drives the dungeon hub through a test scene and compares what its cards show with the player's
// dungeon records and the game tables. The fixture pushes the hub with argument 2. The tests then
// tap nodes by path or start battles through GameCore, let frames run, and read texts and covers
// back from the node tree. A frame is stepped between a change of the attempts and reading a card,
// so the panel can redraw first. The countdown formatter is checked on its own, without a scene.
constexpr const char* kHub = "GodDomainConqueredPanel";

class DungeonHubTest : public ::testing::Test {
protected:
    // The fatal assertion keeps a test body from running with a null hub, and the frame lets the
    // panel fill its cards before the first read.
    void SetUp() override {
        scene = std::make_unique<fktest::ScreenScene>("fk_dungeonhub_");
        scene->Stack().Push(kHub, engine::ScreenArgs(2));
        hub = scene->Stack().Find<GodDomainConqueredPanel>();
        ASSERT_NE(hub, nullptr);
        scene->Frames(1);
    }
    std::string Text(const std::string& path) {
        engine::Node* n = scene->App().FindPath(std::string(kHub) + "/" + path);
        auto* t = n ? n->GetComponent<engine::Text>() : nullptr;
        return t ? t->GetText() : "<none>";
    }
    bool Shown(const std::string& path) { return scene->Shown(std::string(kHub) + "/" + path); }
    // Returns a reference to the live record, so each call sees the current count. The kind must
    // exist in the table, since the lookup result is dereferenced unchecked.
    PlayerDungeonsData& Dungeon(enDungeonsType t) { return *PlayerDatas::playerDungonsDatas.find(t); }
    int Most(enDungeonsType t) { return *GameDatas::DungeonsMaxCount.find(t); }

    std::unique_ptr<fktest::ScreenScene> scene;
    // Found in the scene's stack and not owned here, so it must not be deleted or used once the
    // scene is gone.
    GodDomainConqueredPanel* hub = nullptr;
};

TEST(DungeonCountdown, WholeHoursMinutesAndSecondsTwoDigitsEach) {
    // 3725 is 1 × 3600 + 2 × 60 + 5. Fractions are cut off, not rounded (59.9 gives 59), negative
    // input counts as zero, and hours grow past two digits instead of wrapping into days, as
    // 360000 seconds show.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{3725, "01:02:05"}, {0, "00:00:00"}, {59.9, "00:00:59"}, {86399, "23:59:59"},
                 {360000, "100:00:00"}, {-5, "00:00:00"}};
    for (const auto& c : cases) EXPECT_EQ(GodDomainConqueredPanel::ConvertSecondsToHMS(c.seconds), c.text) << c.seconds;
}

TEST_F(DungeonHubTest, AFullKindSaysSoAndItsVideoButtonIsCovered) {
    // Read from the table so that a changed maximum does not break the test. With a maximum of 3
    // the button would end in "3/3".
    const int m = Most(enDungeonsType::GoldDungeons);
    ASSERT_EQ(Dungeon(enDungeonsType::GoldDungeons).enableCount, m);  // a new player starts full
    EXPECT_EQ(Text("Cards/GoldCard/TextTip"), " 可用次数已满！");
    EXPECT_EQ(Text("Cards/GoldCard/StartButton/Text"), "开始挑战" + std::to_string(m) + "/" + std::to_string(m));
    EXPECT_TRUE(Shown("Cards/GoldCard/AdCover"));
    EXPECT_FALSE(Shown("Cards/GoldCard/StartCover"));
    EXPECT_EQ(Text("Cards/GoldCard/Title"), "金币副本");
}

TEST_F(DungeonHubTest, TheLastAttemptUsedCountsDownAndWaitingGivesItBack) {
    const auto type = enDungeonsType::EquipmentDungeons;
    const int m = Most(type);
    // Fight until no attempt is left, as the formation's battle button does.
    for (int i = 0; i < m; ++i) ASSERT_NE(GameCore::DoStartDungeonsBattle(type, false), -1);
    // A return of -1 means the battle was refused. The loop needs one success per attempt, and
    // this extra call proves that the count stops at zero.
    EXPECT_EQ(GameCore::DoStartDungeonsBattle(type, false), -1);
    scene->Frames(1);
    EXPECT_EQ(Text("Cards/EquipmentCard/StartButton/Text"), "开始挑战0/" + std::to_string(m));
    EXPECT_TRUE(Shown("Cards/EquipmentCard/StartCover"));
    EXPECT_FALSE(Shown("Cards/EquipmentCard/AdCover"));
    // The table holds the interval in hours, so 0.5 would become 1800 seconds.
    const int interval = static_cast<int>(GameDatas::EnableDungeonsSpaceTimes.at(type) * 3600.0f);
    EXPECT_EQ(Text("Cards/EquipmentCard/TextTip"), GodDomainConqueredPanel::ConvertSecondsToHMS(interval) + "后次数+1");

    // Ten seconds later the countdown has moved on.
    scene->PassSeconds(10);
    scene->Frames(1);
    EXPECT_EQ(Text("Cards/EquipmentCard/TextTip"), GodDomainConqueredPanel::ConvertSecondsToHMS(interval - 10) + "后次数+1");

    // Once the interval has passed the game's timer gives one attempt back.
    scene->PassSeconds(interval - 10);
    // The timer check is run by hand after the clock has moved, and the frame that follows lets
    // the card pick up the new count. One interval must return a single attempt, not refill the
    // kind.
    GameCore::CheckTimerOnce();
    scene->Frames(1);
    EXPECT_EQ(Dungeon(type).enableCount, 1);
    EXPECT_EQ(Text("Cards/EquipmentCard/StartButton/Text"), "开始挑战1/" + std::to_string(m));
    EXPECT_FALSE(Shown("Cards/EquipmentCard/StartCover"));
}

TEST_F(DungeonHubTest, AVideoWatchedToTheEndAddsOneAttemptAndClosedEarlyAddsNone) {
    InterfaceManager& bridge = scene->Bridge();
    const auto type = enDungeonsType::GoldDungeons;
    // One attempt is spent first because a full kind has its video button covered.
    ASSERT_NE(GameCore::DoStartDungeonsBattle(type, false), -1);
    const int before = Dungeon(type).enableCount;
    scene->Frames(1);
    ASSERT_TRUE(scene->App().TapPath("GodDomainConqueredPanel/Cards/GoldCard/AdButton"));
    ASSERT_TRUE(bridge.sponsorVideoPanel->IsShowing());
    // Lets the video run for at most 960 frames, 16 seconds at 60 frames a second, and stops as
    // soon as its panel hides. A video that never ends therefore fails the checks below instead of
    // hanging the test.
    for (int i = 0; i < 60 * 16 && bridge.sponsorVideoPanel->IsShowing(); ++i) scene->Frames(1);
    scene->Frames(2);
    EXPECT_EQ(Dungeon(type).enableCount, before + 1);
    EXPECT_EQ(scene->App().FindPath("PromptPanel/Holder/Text")->GetComponent<engine::Text>()->GetText(), "可挑战次数+1");

    // The next one closed after three seconds: the notice, no attempt.
    ASSERT_NE(GameCore::DoStartDungeonsBattle(type, false), -1);
    const int now = Dungeon(type).enableCount;
    scene->Frames(1);
    ASSERT_TRUE(scene->App().TapPath("GodDomainConqueredPanel/Cards/GoldCard/AdButton"));
    scene->Frames(60 * 3);
    bridge.sponsorVideoPanel->OnCloseButtonClick();
    scene->Frames(2);
    EXPECT_EQ(Dungeon(type).enableCount, now);
    auto* select = scene->Stack().Find<SelectPanel>();
    ASSERT_TRUE(select->IsShowing());
    EXPECT_EQ(select->promptText->GetText(), GameDatas::NoUserRewardString);
}

TEST_F(DungeonHubTest, AFullKindsCoveredVideoButtonCannotBeTapped) {
    const int before = Dungeon(enDungeonsType::TalentDungeons).enableCount;
    // The tap's own result is left unasserted; what counts is that neither the attempts nor the
    // video panel change.
    scene->App().TapPath("GodDomainConqueredPanel/Cards/TalentCard/AdButton");
    scene->Frames(2);
    EXPECT_EQ(Dungeon(enDungeonsType::TalentDungeons).enableCount, before);
    // The video panel may not exist at all at this point, so the lookup comes first, and both an
    // absent and a hidden panel pass.
    EXPECT_FALSE(scene->App().FindPath("SponsorVideoPanel") != nullptr && scene->Shown("SponsorVideoPanel"));
}

TEST_F(DungeonHubTest, EachTipButtonExplainsItsOwnDungeon) {
    const struct {
        const char* card;
        const char* title;
        const char* text;
    } cases[] = {
        {"ResourceCard", "资源副本", "挑战副本成功后随机获得各种资源"},
        {"EquipmentCard", "装备副本", "每杀死一只boss都有一定概率获得装备"},
        {"GoldCard", "金币副本", "每杀死1只小怪都必然获得金币"},
        {"TalentCard", "天赋副本", "挑战副本成功后必然获得一定数量的天赋点"},
        {"HeroCard", "战神副本", "随机挑战一个战神boss，挑战副本成功后有一定概率获得对应战神碎片"},
    };
    // One SelectPanel serves all the cards, so it is looked up once. Each round closes it again,
    // so the next card's check for a showing panel cannot pass on the previous tip.
    auto* select = scene->Stack().Find<SelectPanel>();
    for (const auto& c : cases) {
        ASSERT_TRUE(scene->App().TapPath(std::string("GodDomainConqueredPanel/Cards/") + c.card + "/TipButton")) << c.card;
        ASSERT_TRUE(select->IsShowing()) << c.card;
        EXPECT_EQ(select->titleText->GetText(), c.title);
        EXPECT_EQ(select->promptText->GetText(), c.text);
        ASSERT_TRUE(scene->App().TapPath("SelectPanel/Window/Buttons/Button0"));
        EXPECT_FALSE(select->IsShowing());
    }
}

TEST_F(DungeonHubTest, BackLeadsWhereItWasOpenedFrom) {
    // From the hub (2): back to the hub.
    ASSERT_TRUE(scene->App().TapPath("GodDomainConqueredPanel/TopBar/BackButton"));
    EXPECT_EQ(scene->Stack().OpenNames(), std::vector<std::string>{"StartGamePanel"});
    // Removes the start screen that the back button opened, so the second half begins without it
    // and the final list holds SelectPanel alone.
    scene->Stack().Pop();
    // From a strategy tip with no hero (0): only closes, the screen beneath stays.
    scene->Stack().Push("SelectPanel");
    scene->Stack().Push(kHub, engine::ScreenArgs(0));
    scene->Frames(1);
    // Uses the pointer taken in SetUp although the hub was closed and pushed again, so it relies
    // on the stack reusing the same panel object.
    hub->OnBackButtonCick();
    scene->Frames(1);
    EXPECT_EQ(scene->Stack().OpenNames(), std::vector<std::string>{"SelectPanel"});
}

TEST_F(DungeonHubTest, ScreenshotsAtThreeShapes) {
    const char* dir = std::getenv("FK_SCREENSHOT_DIR");
    if (dir == nullptr) GTEST_SKIP() << "set FK_SCREENSHOT_DIR to save the screenshots";
    // Uses up one kind and takes a single attempt from another, so the pictures show empty, partly
    // used and full cards side by side.
    for (int i = 0; i < Most(enDungeonsType::EquipmentDungeons); ++i) GameCore::DoStartDungeonsBattle(enDungeonsType::EquipmentDungeons, false);
    GameCore::DoStartDungeonsBattle(enDungeonsType::GoldDungeons, false);
    const struct {
        int w, h;
        const char* name;
    } shapes[] = {{1920, 1080, "16x9"}, {2520, 1080, "21x9"}, {1440, 1080, "4x3"}};
    for (const auto& s : shapes) {
        scene->App().SetScreenSize(s.w, s.h);
        // Frames run after the size change so that the layout has settled before the picture is
        // taken.
        scene->Frames(2);
        ASSERT_TRUE(scene->App().SaveScreenshot(std::string(dir) + "/dungeon-hub-" + s.name + ".png"));
    }
}

}  // namespace
