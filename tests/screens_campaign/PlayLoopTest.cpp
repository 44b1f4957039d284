// The first playable loop from the campaign screen: level 1, the formation, the battle with time
// scaled up, the result screen and back to the campaign, which then offers the next level.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "battle/BattlePanel.h"
#include "battle/hud/BattleHud.h"
#include "data/GameDatas.h"
#include "engine/Time.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "screens/battle/BattleScreen.h"

namespace campaigntest {
namespace {

using PlayLoop = ScreenTest;

TEST_F(PlayLoop, LevelOneFromTheCampaignThroughTheBattleBackToTheCampaign) {
    auto heroes = AddHeroes(1);
    heroes[0]->set_heroLevel(40);
    heroes[0]->set_heroStar(10);
    PlayerDatas::SavePlayerHeroDatas();

    AncientBattlePanel* campaign = OpenCampaign();
    ASSERT_NE(campaign, nullptr);
    engine::Node* levelOne = campaign->Groups().at(0)->preLevelItems[0]->GetNode().Find("Badge");
    ASSERT_TRUE(Tap(levelOne));
    ASSERT_TRUE(Tap(Detail()->beginBattleButton));
    Frames(2);
    ASSERT_EQ(Top(), ArrayingHeroPanel::kScreenName);
    auto* formation = Stack().Find<ArrayingHeroPanel>();
    // The cover takes the start button's tap until a hero stands in the formation.
    ASSERT_TRUE(TapPath("BottomBar/BattleBeginButton", *formation));
    Frames(2);
    ASSERT_EQ(Top(), ArrayingHeroPanel::kScreenName);
    ASSERT_TRUE(Tap(&formation->CellOf(*heroes[0])->GetNode()));
    ASSERT_EQ(heroes[0]->arrayingPositionId, 0);
    ASSERT_TRUE(TapPath("BottomBar/BattleBeginButton", *formation));
    Frames(2);
    ASSERT_EQ(Top(), BattleScreen::kScreenName);
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"AncientBattlePanel", "BattleScreen"}));
    auto* battle = Stack().Find<BattleScreen>();
    BattlePanel* field = battle->Field();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->battleType, enBattleType::GameLevel);
    EXPECT_EQ(field->battlePara, 1);
    ASSERT_EQ(field->teammateBattleUnitItemList.size(), 1u);

    // Fight at eight times the speed until the result screen is up.
    engine::Time::SetTimeScale(8.0f);
    ASSERT_TRUE(app->RunUntil([field] { return field->IsOver(); }, 60 * 60 * 4));
    Frames(120);
    GameOverPanel* result = battle->Hud()->Result();
    ASSERT_TRUE(result->GetNode().ActiveInHierarchy());
    const bool won = result->IsVictory();
    // The result panel (and, after a first win, the new-record panel) leads back to the campaign.
    for (int i = 0; i < 4 && Top() != AncientBattlePanel::kScreenName; ++i) {
        engine::Node* target = result->resultPanelGo->ActiveInHierarchy() ? result->resultPanelGo : result->newRecordPanelGo;
        ASSERT_TRUE(Tap(target));
        Frames(10);
    }
    EXPECT_EQ(Top(), AncientBattlePanel::kScreenName);
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"AncientBattlePanel"}));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_TRUE(campaign->IsShowing());
    EXPECT_EQ(campaign->back, 0);
    ASSERT_TRUE(won) << "a level-40 hero should win the first level";
    ASSERT_NE(PlayerDatas::playerLevelDatas.find(1), nullptr);
    EXPECT_EQ(campaign->leveData->levelId, 2);
    EXPECT_TRUE(campaign->Groups().at(0)->imageHidden[0]->ActiveSelf());
    EXPECT_TRUE(campaign->Groups().at(0)->preLevelItems[0]->crossTime->GetNode().ActiveSelf());
}

}  // namespace
}  // namespace campaigntest
