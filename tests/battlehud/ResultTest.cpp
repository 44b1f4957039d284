// The result screen: victory and defeat, stars, drops, time, commander level, the record panel and
// leaving back to where the battle came from. Also the screenshots a person looks at.
#include "HudFixture.h"
#include "battle/BattleUnitBase.h"
#include "battle/PreBattleUnitItem.h"
#include "engine/Time.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"

namespace hud {
namespace {

// Only the direct children's own flags are counted. A star switched on under a hidden parent still
// counts, so the checks of the panel roots are needed beside this one.
int ActiveStars(engine::Node* root) {
    int n = 0;
    for (const auto& c : root->Children()) n += c->ActiveSelf() ? 1 : 0;
    return n;
}

// Runs the field without drawing for a number of battle seconds.
void RunSeconds(BattlePanel* panel, int seconds) {
    // The steps go straight to the panel and no app frame runs, so the callers that end the battle
    // by hand run Frames(1) before they look at the result screen.
    for (int i = 0; i < seconds * BattlePanel::kStepsPerSecond; ++i) panel->Step();
}

TEST_F(HudTest, AWonCampaignBattleShowsStarsDropsAndLevelUpThenLeavesToTheCampaign) {
    DrawArt();
    PlaceHero(kHeroA, 0);
    PlaceHero(kHeroB, 1);
    Start(enBattleType::GameLevel, kQuickLevel);
    ASSERT_TRUE(RunToGameOver(60 * 60));
    GameOverPanel* result = battleHud->Result();
    ASSERT_TRUE(result->GetNode().ActiveInHierarchy());
    EXPECT_TRUE(result->IsVictory());
    EXPECT_EQ(result->battleResultData.battleStar, 3);
    EXPECT_EQ(result->resultImage->PicturePath(), "BattlePanel/Victory");
    EXPECT_TRUE(result->victoryResultRootGo->ActiveSelf());
    EXPECT_FALSE(result->lostResultRootGo->ActiveSelf());
    EXPECT_EQ(ActiveStars(result->starImageRoot), 3);
    // Groups 0..3 of the first win: gold and gems.
    ASSERT_EQ(result->DropCells().size(), 2u);
    EXPECT_EQ(result->DropCells()[0]->Find("CountText")->GetComponent<engine::Text>()->GetText(), "x1000");
    EXPECT_EQ(result->DropCells()[1]->Find("ItemNameText")->GetComponent<engine::Text>()->GetText(), "钻石");
    // Two cells of 170 with one gap of 24 need only 364, so the grid falls back to its minimum
    // width. The test with ten drops covers the other side of that rule.
    EXPECT_FLOAT_EQ(result->rewardsGrid->Size().x, GameOverPanel::kMinGridWidth);
    EXPECT_EQ(result->battleTimeNumText->GetText(), std::to_string(panel->battleTime));
    // 3 new stars x 10 experience: level 1 -> 2 with 10 of 50 left over.
    EXPECT_EQ(result->commanderLevelText->GetText(), "LV2（10/50）");
    EXPECT_EQ(result->commanderExperienceText->GetText(), "+30");
    ASSERT_FALSE(prompts->lines.empty());
    EXPECT_EQ(prompts->lines.back().first, "指挥官等级由LV1升级为LV2");
    EXPECT_FALSE(prompts->lines.back().second);

    // The level-up moment: time scale 1 for 1.5 s of real time, then frozen again.
    EXPECT_TRUE(result->InLevelUpMoment());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    // At 60 frames a second, 80 frames are about 1.33 s, still inside the 1.5 s moment. The next
    // 15 make 95 frames, about 1.58 s, just past it. Both counts have to move if the length of the
    // moment changes.
    Frames(80);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    Frames(15);
    EXPECT_FALSE(result->InLevelUpMoment());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
    Screenshot("victory");

    // Not a record (the best time is this battle's, but a won level the first time still counts):
    // the record panel shows, then a tap leaves.
    ASSERT_TRUE(Tap("GameOverPanel/ResultPanel"));
    // Whether the record panel opens depends on the stored best time, so the second tap is made
    // only if it did. The checks below have to hold on either way out.
    if (result->newRecordPanelGo->ActiveSelf()) {
        ASSERT_TRUE(Tap("GameOverPanel/NewRecordPanel"));
    }
    // Leaving has to undo the battle in one go: units, both unit lists, skill buttons, drop cells
    // and stars are gone, and the time scale and game speed are back at 1. Anything left over
    // would show up in the next battle on the same panels.
    EXPECT_FALSE(result->GetNode().ActiveSelf());
    EXPECT_EQ(panel->UnitLayer()->ChildCount(), 0u);
    EXPECT_TRUE(panel->teammateBattleUnitItemList.empty());
    EXPECT_TRUE(panel->enemyBattleUnitItemList.empty());
    EXPECT_TRUE(battleHud->SkillButtons().empty());
    EXPECT_TRUE(result->DropCells().empty());
    EXPECT_EQ(ActiveStars(result->starImageRoot), 0);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(panel->gameSpeed, 1.0f);
    EXPECT_EQ(music.back(), enSoundType::Yy001);
    EXPECT_EQ(returns, (std::vector<std::pair<enBattleType, int>>{{enBattleType::GameLevel, kQuickLevel}}));
    EXPECT_FALSE(panel->GetNode().ActiveSelf());
}

// "点击任意位置继续": a tap on a drop cell, on the title or on an empty corner goes on as well.
TEST_F(HudTest, ATapAnywhereOnTheResultScreenGoesOn) {
    enum Where { kDropCell, kTitle, kCorner };
    for (Where where : {kDropCell, kTitle, kCorner}) {
        PlaceHero(kHeroA, 0);
        PlayerDatas::playerLevelDatas.clear();  // a first win each time: drops for every star
        Start(enBattleType::GameLevel, kQuickLevel);
        ASSERT_TRUE(RunToGameOver(60 * 60));
        Frames(2);
        // A best time other than this battle's: the tap leaves at once (no record panel).
        if (auto* record = PlayerDatas::playerLevelDatas.find(kQuickLevel)) record->minTime = 999.0f;
        GameOverPanel* result = battleHud->Result();
        ASSERT_TRUE(result->GetNode().ActiveInHierarchy());
        ASSERT_FALSE(result->DropCells().empty());
        // The list is emptied right before the tap, so the size of 1 below counts the exit of this
        // round and not one from an earlier round.
        returns.clear();
        if (where == kDropCell) {
            ASSERT_TRUE(app->Tap(*result->DropCells()[0]));
        } else if (where == kTitle) {
            ASSERT_TRUE(Tap("GameOverPanel/ResultPanel/ResultImage"));
        } else {
            // This tap goes to raw screen coordinates and its result is not asserted, so only the
            // two checks after it prove that the corner was live.
            app->TapScreen({4, 4});
        }
        EXPECT_FALSE(result->GetNode().ActiveSelf()) << "tap " << where;
        EXPECT_EQ(returns.size(), 1u) << "tap " << where;
    }
}

TEST_F(HudTest, LeavingDuringTheLevelUpMomentKeepsTheNextScreenRunning) {
    PlaceHero(kHeroA, 0);
    Start(enBattleType::GameLevel, kQuickLevel);
    ASSERT_TRUE(RunToGameOver(60 * 60));
    ASSERT_TRUE(battleHud->Result()->InLevelUpMoment());
    // The exit comes while the level-up moment is still running, and 120 frames then outlast its
    // 1.5 s. If the end of the moment still froze time after the exit, the scale would drop to 0
    // and the next screen would stand still.
    battleHud->Result()->ExitGameOverPanel();
    Frames(120);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(HudTest, ALostCampaignBattleShowsDefeatWithoutStarsOrDrops) {
    DrawArt();
    PlaceHero(kHeroA, 0);
    Start(enBattleType::GameLevel, kLostLevel);
    // The limit is 200 seconds of frames instead of the 60 used for the quick level, because a
    // lost battle may take much longer to end.
    ASSERT_TRUE(RunToGameOver(60 * 200));
    GameOverPanel* result = battleHud->Result();
    EXPECT_FALSE(result->IsVictory());
    EXPECT_EQ(result->resultImage->PicturePath(), "BattlePanel/Defeat");
    EXPECT_TRUE(result->lostResultRootGo->ActiveSelf());
    EXPECT_EQ(ActiveStars(result->starImageRoot), 0);
    EXPECT_FALSE(result->rewardsGrid->ActiveSelf());
    EXPECT_EQ(result->commanderExperienceText->GetText(), "+0");
    // With no experience gained there is no level-up moment, so time is frozen as soon as the
    // result shows. The won battle freezes only after its 1.5 s.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_EQ(battleHud->SkillButtons().at(0)->ShowsDead(), true);
    Frames(5);
    Screenshot("defeat");
    ASSERT_TRUE(Tap("GameOverPanel/ResultPanel"));
    // A defeat skips the record panel, so the single tap above has already closed the result
    // screen.
    EXPECT_FALSE(result->newRecordPanelGo->ActiveSelf());
    EXPECT_FALSE(result->GetNode().ActiveSelf());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(HudTest, WinningInTheStoredBestTimeShowsTheRecordDigits) {
    PlaceHero(kHeroA, 0);
    Start(enBattleType::GameLevel, kEmptyLevel);
    RunSeconds(panel, 57);
    panel->DoGameOver();  // every hero alive: 3 stars, best time 57 stored by the rules
    Frames(1);
    GameOverPanel* result = battleHud->Result();
    ASSERT_EQ(panel->battleTime, 57);
    ASSERT_EQ(result->battleResultData.battleStar, 3);
    // The stored best time is already this battle's own 57 when the tap comes, so the record panel
    // has to open on an equal time and not only on a smaller one.
    ASSERT_TRUE(Tap("GameOverPanel/ResultPanel"));
    ASSERT_TRUE(result->newRecordPanelGo->ActiveSelf());
    EXPECT_FALSE(result->resultPanelGo->ActiveSelf());
    // The time is shown as three digits with leading zeros: 57 gives 0 for the hundreds, 5 for the
    // tens and 7 for the ones.
    EXPECT_EQ(result->RecordNumOneImage->PicturePath(), "BattlePanel/GameOverPanel/0");
    EXPECT_EQ(result->RecordNumTwoImage->PicturePath(), "BattlePanel/GameOverPanel/5");
    EXPECT_EQ(result->RecordNumThreeImage->PicturePath(), "BattlePanel/GameOverPanel/7");
    Screenshot("record");
    // The first tap only swaps the result panel for the record panel. The way back is reported
    // once, after the second tap.
    EXPECT_TRUE(returns.empty());
    ASSERT_TRUE(Tap("GameOverPanel/NewRecordPanel"));
    EXPECT_EQ(returns.size(), 1u);
    EXPECT_FALSE(result->GetNode().ActiveSelf());
}

TEST_F(HudTest, SlowerThanTheBestTimeLeavesAtOnce) {
    PlaceHero(kHeroA, 0);
    // The stored record is three stars in 40 seconds. A battle of 57 seconds does not beat it, so
    // one tap leaves without the record panel.
    PlayerDatas::playerLevelDatas.insert_or_assign(kEmptyLevel, PlayerLevelData(kEmptyLevel, 3, 40.0f));
    Start(enBattleType::GameLevel, kEmptyLevel);
    RunSeconds(panel, 57);
    panel->DoGameOver();
    Frames(1);
    ASSERT_TRUE(Tap("GameOverPanel/ResultPanel"));
    EXPECT_FALSE(battleHud->Result()->newRecordPanelGo->ActiveSelf());
    EXPECT_EQ(returns.size(), 1u);
}

TEST_F(HudTest, AGoldDungeonIsWonByAnyKillAndLeavesToTheDungeonHub) {
    // The second round reuses the panels the first one left and shows the other outcome: 12 kills
    // give a counter of 84 and a victory, 0 kills give 0 and a defeat.
    for (const int kills : {12, 0}) {
        SCOPED_TRACE(kills);
        returns.clear();
        PlaceHero(kHeroA, 0);
        Start(enBattleType::Dungeons, kGoldDungeon);
        EXPECT_TRUE(Find("BattleHud/GoldCounter")->ActiveSelf());
        // The kill count is set by hand instead of being fought for. The frames after it let the
        // HUD refresh its counter before the text is read.
        panel->killedEnemySumCount = kills;
        Frames(2);
        EXPECT_EQ(TextAt("BattleHud/GoldCounter/Text"), "金币:" + std::to_string(7 * kills));
        panel->DoGameOver();  // the tower fell
        Frames(1);
        GameOverPanel* result = battleHud->Result();
        EXPECT_EQ(result->IsVictory(), kills > 0);
        EXPECT_EQ(result->resultImage->PicturePath(), kills > 0 ? "BattlePanel/Victory" : "BattlePanel/Defeat");
        ASSERT_TRUE(Tap("GameOverPanel/ResultPanel"));
        EXPECT_FALSE(Find("BattleHud/GoldCounter")->ActiveSelf());
        EXPECT_EQ(returns, (std::vector<std::pair<enBattleType, int>>{{enBattleType::Dungeons, kGoldDungeon}}));
    }
}

TEST_F(HudTest, ManyDropsWidenTheGridAndStartFromTheLeft) {
    for (int id = 10; id < 20; ++id) {
        auto item = std::make_unique<ItemData>();
        item->itemId = id;
        item->itemType = enItemType::Item;
        item->itemName = "材料" + std::to_string(id);
        GameDatas::gameItemDatas.insert(id, std::move(item));
    }
    PlaceHero(kHeroA, 0);
    Start(enBattleType::GameLevel, kEmptyLevel);
    panel->DoGameOver();
    // The drops are replaced after the battle has ended, and ShowCurrentPanel is then called by
    // hand to build the cells again from the new list. The ids 10 to 19 were put into the item
    // table first, so each drop has an item behind it.
    panel->battleResultData.dropItemDatas.clear();
    for (int id = 10; id < 20; ++id) panel->battleResultData.dropItemDatas[id] = id;
    battleHud->Result()->ShowCurrentPanel();
    GameOverPanel* result = battleHud->Result();
    ASSERT_EQ(result->DropCells().size(), 10u);
    // 10 cells of 170 with 24 between: 1916 wide.
    EXPECT_FLOAT_EQ(result->rewardsGrid->Size().x, 10 * 170.0f + 9 * 24.0f);
}

TEST_F(HudTest, ScreenshotsOfTheFightAndThePauseMenu) {
    DrawArt();
    PlayerDatas::set_playerLevel(2);
    PlaceHero(kHeroA, 0);
    PlaceHero(kHeroB, 1);
    LevelData level;
    level.levelId = 5;
    level.levelChapter = 1;
    level.starOrderList = {0.3f, 0.6f, 1.0f};
    auto w = std::make_unique<OrdinaryEnemyData>(enBattleType::GameLevel);
    w->enemyId = kWeakEnemy;
    w->enemyLevel = 1;
    w->delayTime = 0.0f;
    w->createSpaceTime = 1.5f;
    // Four enemies arrive six times, 1.5 s apart, so 24 come in all and the last group arrives at
    // 7.5 s. That keeps the fight going while the loop below waits for numbers.
    w->createEnemyCount = 4;
    w->createCount = 6;
    level.enemyDataList.push_back(std::move(w));
    GameDatas::levelDatas.insert_or_assign(5, std::move(level));
    Start(enBattleType::GameLevel, 5);
    // A frame some seconds in with numbers in the air.
    for (int i = 0; i < 60 * 12; ++i) {
        Frames(1);
        // The first three seconds are skipped. After them the loop stops at the first frame with
        // two numbers up, or gives up after 12 seconds, and the check below then fails.
        if (i > 60 * 3 && battleHud->Numbers().size() >= 2) break;
    }
    ASSERT_FALSE(panel->IsOver());
    EXPECT_GE(battleHud->Numbers().size(), 2u);
    Screenshot("fight");
    ASSERT_TRUE(Tap("BattleHud/PauseButton"));
    Screenshot("pause");
}

}  // namespace
}  // namespace hud
