// The summon screens driven as a player: from a brand-new save through consent to the hub and one
// summon, the animation skipped and ending by itself, ten results, the video-unlocked single summon,
// the probability list, and summons that are not available.
#include <gtest/gtest.h>

#include "HubFixture.h"
#include "data/GameDatas.h"
#include "engine/Node.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "platform/native/DesktopNative.h"
#include "player/PlayerDatas.h"
#include "screens/summon/CallHeroHelpPanel.h"
#include "screens/summon/CallHeroPanel.h"
#include "screens/summon/PreCallHeroAnimation.h"
#include "shell/InterfaceManager.h"

namespace {

using hubtest::Game;
using hubtest::Server;

constexpr int kFirstTutorialHero = 125;

struct SummonTest : ::testing::Test {
    Server server;
    fktest::TempDir save{"fk_hub_save_"};
    std::unique_ptr<Game> game;

    void SetUp() override {
        game = std::make_unique<Game>(save.Path(), server.Base());
        ASSERT_TRUE(game->StartToHub());
    }
    void OpenSummon() {
        ASSERT_TRUE(game->Tap("StartGamePanel/Nav/CallHeroButton"));
        ASSERT_EQ(game->Top(), "CallHeroPanel");
    }
    engine::Color TipColour(const char* path) {
        return game->App().Root().Find(path)->GetComponent<engine::Text>()->color;
    }
};

TEST_F(SummonTest, ABrandNewPlayerSummonsTheTutorialHeroAndSkipsTheAnimation) {
    EXPECT_TRUE(game->NodeShown("StartGamePanel/Nav/CallHeroButton/Tip"));
    EXPECT_TRUE(PlayerDatas::playerHeroDataList.empty());
    OpenSummon();
    EXPECT_EQ(game->TextAt("CallHeroPanel/One/Tip"), "当前可召唤！");
    EXPECT_EQ(TipColour("CallHeroPanel/One/Tip"), (engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(game->TextAt("CallHeroPanel/One/FreeButton/Text"), "立免次数3/3");
    // A new player waits 24 hours for the first ten-summon; the text follows the clock every frame.
    EXPECT_EQ(game->TextAt("CallHeroPanel/Ten/Tip"), "24:00:00 后可召唤");
    EXPECT_EQ(TipColour("CallHeroPanel/Ten/Tip"), (engine::Color{1, 0, 0, 1}));

    ASSERT_TRUE(game->Tap("CallHeroPanel/One/CallButton"));
    // The result is up at once, under the animation.
    EXPECT_EQ(game->Screens().OpenNames(),
              (std::vector<std::string>{"StartGamePanel", "CallHeroPanel", "CallOneHeroSucessPanle", "PreCallHeroAnimation"}));
    ASSERT_EQ(PlayerDatas::playerHeroDataList.size(), 1u);
    EXPECT_EQ(PlayerDatas::playerHeroDataList[0]->itemId, kFirstTutorialHero);
    // A tap on the animation takes it away at once.
    game->Frames(30);
    ASSERT_TRUE(game->Tap("PreCallHeroAnimation/Bk"));
    EXPECT_EQ(game->Top(), "CallOneHeroSucessPanle");
    EXPECT_EQ(game->TextAt("CallOneHeroSucessPanle/Window/NameText"), GameDatas::FindItemData(kFirstTutorialHero)->itemName);
    EXPECT_TRUE(game->NodeShown("CallOneHeroSucessPanle/Window/HeroAnimation"));
    EXPECT_FALSE(game->NodeShown("CallOneHeroSucessPanle/Window/ItemImage"));
    EXPECT_FALSE(game->NodeShown("CallOneHeroSucessPanle/Window/HeroFragmentImage"));

    ASSERT_TRUE(game->Tap("CallOneHeroSucessPanle/Window/BackButton"));
    EXPECT_EQ(game->Top(), "CallHeroPanel");
    EXPECT_EQ(game->TextAt("CallHeroPanel/One/Tip"), "01:00:00 后可召唤");
    game->Frames(60);
    EXPECT_EQ(game->TextAt("CallHeroPanel/One/Tip"), "00:59:59 后可召唤");

    // Unavailable now: only the failure prompt, no animation, nothing drawn.
    ASSERT_TRUE(game->Tap("CallHeroPanel/One/CallButton"));
    EXPECT_EQ(game->PromptText(), CallHeroPanel::kCallFailedText);
    EXPECT_EQ(game->Top(), "CallHeroPanel");
    ASSERT_TRUE(game->Tap("CallHeroPanel/Ten/CallButton"));
    EXPECT_EQ(game->PromptText(), CallHeroPanel::kCallFailedText);
    EXPECT_EQ(game->Top(), "CallHeroPanel");
    EXPECT_EQ(PlayerDatas::playerHeroDataList.size(), 1u);

    // Back at the hub nothing more can be summoned: the dot is gone.
    ASSERT_TRUE(game->Tap("CallHeroPanel/BackButton"));
    EXPECT_EQ(game->Top(), "StartGamePanel");
    EXPECT_FALSE(game->NodeShown("StartGamePanel/Nav/CallHeroButton/Tip"));
}

TEST_F(SummonTest, TheAnimationEndsByItselfAfterFourPointEightSeconds) {
    OpenSummon();
    ASSERT_TRUE(game->Tap("CallHeroPanel/One/CallButton"));
    ASSERT_EQ(game->Top(), "PreCallHeroAnimation");
    auto* animation = game->Screens().Find<PreCallHeroAnimation>();
    // 4.7 s in it is still there (taps were two frames), at 4.8 s it is gone.
    ASSERT_TRUE(game->RunUntil([&] { return animation->Age() >= 4.7f; }, 400));
    EXPECT_TRUE(animation->IsOpen());
    game->Frames(7);
    EXPECT_FALSE(animation->IsOpen());
    EXPECT_GE(animation->Age(), PreCallHeroAnimation::kLifeSeconds);
    EXPECT_EQ(game->Top(), "CallOneHeroSucessPanle");
}

TEST_F(SummonTest, TenResultsInDrawOrderWithAFadingHint) {
    PlayerDatas::playerCallHeroData->isCallTenEnable = true;
    OpenSummon();
    EXPECT_EQ(game->TextAt("CallHeroPanel/Ten/Tip"), "当前可召唤");
    ASSERT_TRUE(game->Tap("CallHeroPanel/Ten/CallButton"));
    ASSERT_TRUE(game->Tap("PreCallHeroAnimation/Bk"));
    ASSERT_EQ(game->Top(), "CallTenHeroSucessPanle");
    // The tutorial is still running: ten times hero 125, the first as the hero, then as fragments.
    ASSERT_EQ(PlayerDatas::playerHeroDataList.size(), 1u);
    engine::Node* grid = game->App().Root().Find("CallTenHeroSucessPanle/Window/Grid");
    int cards = 0;
    for (const auto& child : grid->Children()) cards += child->ActiveSelf() ? 1 : 0;
    EXPECT_EQ(cards, 10);
    EXPECT_FALSE(game->NodeShown("CallTenHeroSucessPanle/Window/Grid/Card0/HeroFragmentImage"));
    EXPECT_TRUE(game->NodeShown("CallTenHeroSucessPanle/Window/Grid/Card1/HeroFragmentImage"));
    // The fragment icon explains the ten fragments.
    ASSERT_TRUE(game->Tap("CallTenHeroSucessPanle/Window/Grid/Card1/HeroFragmentImage"));
    EXPECT_TRUE(game->SelectShowing());
    EXPECT_EQ(game->SelectText(), "重复战神，已自动分解为碎片x10。");
    // The background closes it (Esc counts as a tap on it).
    game->App().PressKey(SDLK_ESCAPE);
    game->Frames(2);
    EXPECT_FALSE(game->SelectShowing());
    // The hint has faded out about a second after the results came up.
    auto* hint = game->App().Root().Find("CallTenHeroSucessPanle/Window/TextTip")->GetComponent<engine::Text>();
    game->Frames(70);
    EXPECT_EQ(hint->color.a, 0.0f);
    ASSERT_TRUE(game->Tap("CallTenHeroSucessPanle/Window/BackButton"));
    EXPECT_EQ(game->Top(), "CallHeroPanel");
    EXPECT_EQ(game->TextAt("CallHeroPanel/Ten/Tip"), "23:59:59 后可召唤");
}

TEST_F(SummonTest, TheFreeSingleSummonComesFromAVideoWatchedToTheEnd) {
    ASSERT_TRUE(game->RunUntil([] { return platform::NativeActivity::Instance().IsRewardedAdLoaded(); }, 300));
    OpenSummon();
    // While the single summon is available the video is not offered.
    ASSERT_TRUE(game->Tap("CallHeroPanel/One/FreeButton"));
    EXPECT_EQ(game->PromptText(), CallHeroPanel::kHaveCallOneText);
    ASSERT_TRUE(game->Tap("CallHeroPanel/One/CallButton"));
    ASSERT_TRUE(game->Tap("PreCallHeroAnimation/Bk"));
    ASSERT_TRUE(game->Tap("CallOneHeroSucessPanle/Window/BackButton"));

    // Closed early: no reward, the standard text.
    SponsorVideoPanel* video = InterfaceManager::interfaceManagerInsta->sponsorVideoPanel;
    ASSERT_TRUE(game->Tap("CallHeroPanel/One/FreeButton"));
    ASSERT_TRUE(game->RunUntil([&] { return video->IsShowing(); }, 30));
    game->Frames(60);
    // The overlay lies over the summon screen: a tap on its close button reaches it.
    ASSERT_TRUE(game->Tap("InterfaceManager/SponsorVideoPanel/CloseButton"));
    ASSERT_TRUE(game->RunUntil([&] { return !game->PromptText().empty(); }, 30));
    EXPECT_EQ(game->PromptText(), std::string(GameDatas::NoUserRewardString));
    EXPECT_FALSE(PlayerDatas::playerCallHeroData->isCallOneEnable);
    EXPECT_EQ(PlayerDatas::playerCallHeroData->adEnableCallOneHeroCount, 3);

    // Watched to the end: the single summon is available again, one allowance used.
    ASSERT_TRUE(game->Tap("CallHeroPanel/One/FreeButton"));
    ASSERT_TRUE(game->RunUntil([&] { return video->IsShowing(); }, 30));
    ASSERT_TRUE(game->RunUntil([] { return PlayerDatas::playerCallHeroData->isCallOneEnable; }, 60 * 8));
    EXPECT_EQ(PlayerDatas::playerCallHeroData->adEnableCallOneHeroCount, 2);
    game->Frames(2);
    EXPECT_EQ(game->TextAt("CallHeroPanel/One/Tip"), "当前可召唤！");
    EXPECT_EQ(game->TextAt("CallHeroPanel/One/FreeButton/Text"), "立免次数2/3");

    // With the allowance used up the video is not offered.
    PlayerDatas::playerCallHeroData->isCallOneEnable = false;
    PlayerDatas::playerCallHeroData->adEnableCallOneHeroCount = 0;
    ASSERT_TRUE(game->Tap("CallHeroPanel/One/FreeButton"));
    EXPECT_EQ(game->PromptText(), CallHeroPanel::kNoAdCountText);
    game->Frames(5);
    EXPECT_FALSE(video->IsShowing());
}

TEST_F(SummonTest, TheProbabilityListShowsEveryHeroOfThePool) {
    OpenSummon();
    ASSERT_TRUE(game->Tap("CallHeroPanel/HelpButton"));
    ASSERT_EQ(game->Top(), "CallHeroHelpPanel");
    std::vector<int> heroes;
    for (const auto& [id, data] : GameDatas::heroCallProbDatas) {
        if (GameDatas::FindItemData(id) != nullptr && GameDatas::FindItemData(id)->itemType == enItemType::Hero) heroes.push_back(id);
    }
    ASSERT_FALSE(heroes.empty());
    engine::Node* content = game->App().Root().Find("CallHeroHelpPanel/Window/List/Viewport/Content");
    std::vector<std::string> shown;
    for (const auto& child : content->Children()) {
        if (child->ActiveSelf()) shown.push_back(child->Name());
    }
    ASSERT_EQ(shown.size(), heroes.size());
    for (std::size_t i = 0; i < heroes.size(); ++i) EXPECT_EQ(shown[i], "Hero" + std::to_string(heroes[i]));
    const std::string first = "CallHeroHelpPanel/Window/List/Viewport/Content/Hero" + std::to_string(heroes[0]);
    EXPECT_EQ(game->TextAt(first + "/RateText"), CallHeroHelpPanel::RateText(GameDatas::heroCallProbDatas.find(heroes[0])->prob));
    // The list scrolls by drag and by wheel.
    const float before = content->AnchoredPosition().y;
    ASSERT_TRUE(game->App().DragPath("CallHeroHelpPanel/Window/List", {0, -300}));
    game->Frames(30);
    EXPECT_GT(content->AnchoredPosition().y, before);

    ASSERT_TRUE(game->Tap("CallHeroHelpPanel/Window/CloseButton"));
    EXPECT_EQ(game->Top(), "CallHeroPanel");
    int left = 0;
    for (const auto& child : content->Children()) left += child->ActiveSelf() ? 1 : 0;
    EXPECT_EQ(left, 0);
}

TEST(SummonTexts, Durations) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{3725, "01:02:05"}, {0.9, "00:00:00"}, {59.99, "00:00:59"}, {86399, "23:59:59"}, {360000, "100:00:00"},
                 {-5, "00:00:00"}};
    for (const auto& c : cases) EXPECT_EQ(CallHeroPanel::ConvertSecondsToHMS(c.seconds), c.text) << c.seconds;
}

TEST(SummonTexts, Rates) {
    const struct {
        double prob;
        const char* text;
    } cases[] = {{0.0125, "1.25%"}, {0.5, "50%"}, {0.001, "0.1%"}, {0.12345, "12.34%"}, {0.12355, "12.36%"},
                 {0.000049, "0%"}, {1.0, "100%"}, {0.0, "0%"}};
    for (const auto& c : cases) EXPECT_EQ(CallHeroHelpPanel::RateText(c.prob), c.text) << c.prob;
}

}  // namespace
