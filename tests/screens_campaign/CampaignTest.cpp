// The campaign screen as a player meets it: which chapter it opens on, the pass marks, best times and
// stars of the nodes, the level detail with its rewards and condition, the start button that stays
// blocked until the level is open, and the chapter buttons.
#include <gtest/gtest.h>

#include <string>

#include "ScreenFixture.h"
#include "data/GameDatas.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/PreGameItem.h"

namespace campaigntest {
namespace {

using Campaign = ScreenTest;

// Counts the pass marks that are switched on in the groups in use. Inactive groups are skipped, so
// whatever state their marks are in does not count.
int MarksShown(const AncientBattlePanel& panel) {
    int shown = 0;
    for (const LevelItemGroups* group : panel.Groups()) {
        if (!group->GetNode().ActiveSelf()) continue;
        for (const engine::Node* mark : group->imageHidden) shown += mark->ActiveSelf() ? 1 : 0;
    }
    return shown;
}

// Finds the node of a level among the groups shown, or returns null if the current chapter does
// not hold it. Most callers use the result unchecked, so the panel must be on the right chapter
// first: level 21 needs chapter 2.
PreLevelItem* NodeOf(const AncientBattlePanel& panel, int levelId) {
    for (const LevelItemGroups* group : panel.Groups()) {
        if (!group->GetNode().ActiveSelf()) continue;
        for (PreLevelItem* item : group->preLevelItems) {
            if (item->level != nullptr && item->level->levelId == levelId) return item;
        }
    }
    return nullptr;
}

TEST_F(Campaign, ANewPlayerOpensOnChapterOneWhereOnlyLevelOneIsOpen) {
    AncientBattlePanel* panel = OpenCampaign();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Top(), "AncientBattlePanel");
    EXPECT_EQ(panel->levelChapter, 1);
    ASSERT_NE(panel->leveData, nullptr);
    EXPECT_EQ(panel->leveData->levelId, 1);
    EXPECT_FLOAT_EQ(panel->passLevelWidth, 0.0f);
    EXPECT_EQ(TextOf(panel->chapterText ? &panel->chapterText->GetNode() : nullptr), "第 一 章");
    EXPECT_EQ(MarksShown(*panel), 0);
    EXPECT_FALSE(panel->previousChapterButton->ActiveSelf());
    EXPECT_TRUE(panel->nextChapterButton->ActiveSelf());
    // Four groups of five, the row as wide as they are.
    ASSERT_EQ(panel->Groups().size(), 4u);
    // Four groups of 1920 with three gaps of 100 between them give 7980.
    EXPECT_FLOAT_EQ(panel->gridWidth, 1920.0f * 4 + 100.0f * 3);

    // Level 1: the detail opens with its start button usable.
    ASSERT_TRUE(Tap(NodeOf(*panel, 1)->GetNode().Find("Badge")));
    LevelDetailPanel* detail = Detail();
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->IsShowing());
    EXPECT_TRUE(panel->isShowDetail);
    EXPECT_TRUE(detail->IsBeginEnabled());
    // The first level asks for 0 stars, so 0 of 0 already meets the condition.
    EXPECT_EQ(detail->beginBattleConditionTip->GetText(), "挑战条件：0 / 0星");
    EXPECT_EQ(detail->beginBattleButtonText->color, LevelDetailPanel::kOpenColor);

    // Level 2 (not passed before): the cover takes the tap and nothing opens.
    ASSERT_TRUE(Tap(NodeOf(*panel, 2)->GetNode().Find("Badge")));
    // A closed level can still be chosen and its detail shown; only the start button is blocked.
    EXPECT_EQ(panel->chooseLevelData->levelId, 2);
    EXPECT_FALSE(detail->IsBeginEnabled());
    EXPECT_EQ(detail->beginBattleButtonText->color, LevelDetailPanel::kClosedColor);
    // The list of open screens is compared as a whole, so any screen opened by the tap would show,
    // not just the formation.
    const auto before = OpenNames();
    ASSERT_TRUE(Tap(detail->beginBattleButton));
    Frames(2);
    EXPECT_EQ(OpenNames(), before);
    EXPECT_FALSE(Stack().IsOpen(ArrayingHeroPanel::kScreenName));
}

// One opening of the campaign: the number of levels passed from level 1 on, and what the panel
// must then show. A chapter has 20 levels, so 23 passed levels lead to level 24 in chapter 2 with
// 3 marks. The offset is the row position for that next level.
struct OpeningCase {
    int passed;
    int chapter;
    int nextLevel;
    float offset;
    int marks;
};

class CampaignOpening : public ScreenTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(CampaignOpening, OpensOnTheChapterOfTheNextLevelWithItsMarksAndOffset) {
    const OpeningCase c = GetParam();
    // The levels must be passed before the screen opens, because the chapter, the next level and
    // the offset are read here as they stand after opening.
    PassLevels(c.passed);
    AncientBattlePanel* panel = OpenCampaign();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->levelChapter, c.chapter);
    ASSERT_NE(panel->leveData, nullptr);
    EXPECT_EQ(panel->leveData->levelId, c.nextLevel);
    EXPECT_FLOAT_EQ(panel->passLevelWidth, c.offset);
    EXPECT_EQ(MarksShown(*panel), c.marks);
    // Each button disappears at its own end of the 50 chapters.
    EXPECT_EQ(panel->previousChapterButton->ActiveSelf(), c.chapter > 1);
    EXPECT_EQ(panel->nextChapterButton->ActiveSelf(), c.chapter < 50);
}

// In the formulas p is the number of levels passed within the chapter; 384 is a fifth of a group's
// width of 1920, and 100 is the gap added for each full group of five. With p = 0 the row stays at
// 0 and the 450 is not added.
INSTANTIATE_TEST_SUITE_P(
    Passed, CampaignOpening,
    ::testing::Values(OpeningCase{0, 1, 1, 0.0f, 0},
                      // p = 3: -384 * 3 - 100 * 0 + 450
                      OpeningCase{23, 2, 24, -702.0f, 3},
                      // exactly a chapter: the next chapter from its start, nothing marked there yet
                      OpeningCase{20, 2, 21, 0.0f, 0},
                      // p = 17: -384 * 17 - 100 * 3 + 450
                      OpeningCase{37, 2, 38, -6378.0f, 17},
                      // all passed: the last level itself
                      OpeningCase{1000, 50, 1000, 0.0f, 20}));

TEST_F(Campaign, EarlierChaptersShowEveryMarkAndLaterOnesNone) {
    // Opens on chapter 2, so one step back reaches a finished chapter, and two steps forward from
    // there reach one not yet begun.
    PassLevels(20);
    AncientBattlePanel* panel = OpenCampaign();
    ASSERT_TRUE(Tap(panel->previousChapterButton));
    EXPECT_EQ(panel->levelChapter, 1);
    EXPECT_EQ(MarksShown(*panel), 20);
    EXPECT_EQ(TextOf(&panel->chapterText->GetNode()), "第 一 章");
    ASSERT_TRUE(Tap(panel->nextChapterButton));
    ASSERT_TRUE(Tap(panel->nextChapterButton));
    EXPECT_EQ(panel->levelChapter, 3);
    EXPECT_EQ(MarksShown(*panel), 0);
    // A chapter without passed levels starts at the beginning of its row.
    EXPECT_FLOAT_EQ(panel->passLevelWidth, 0.0f);
    EXPECT_EQ(TextOf(&panel->chapterText->GetNode()), "第 三 章");
}

TEST_F(Campaign, ChapterButtonsStopAtTheFirstAndLastChapter) {
    AncientBattlePanel* panel = OpenCampaign();
    // Taken as a base, so that sounds played while the screen opened are not counted.
    const int clicks = Sounds(enSoundType::Cj001);
    for (int i = 0; i < 49; ++i) {
        ASSERT_TRUE(Tap(panel->nextChapterButton)) << "chapter " << panel->levelChapter;
        Frames(6);  // the click sound's repeat guard
    }
    EXPECT_EQ(panel->levelChapter, 50);
    EXPECT_EQ(TextOf(&panel->chapterText->GetNode()), "第 五十 章");
    EXPECT_FALSE(panel->nextChapterButton->ActiveSelf());
    EXPECT_FALSE(Tap(panel->nextChapterButton));  // hidden: nothing to tap
    EXPECT_EQ(panel->levelChapter, 50);
    // Chapter 50 begins after 49 * 20 = 980 levels, so 981 is its first node.
    EXPECT_EQ(NodeOf(*panel, 981)->preLevelItemName->GetText(), GameDatas::levelDatas.find(981)->levelName);
    EXPECT_EQ(Sounds(enSoundType::Cj001) - clicks, 49);
    // Calls the handler directly, since the hidden button cannot be tapped: the handler has to
    // keep the limit by itself.
    panel->OnNextChapterButtonClick();
    EXPECT_EQ(panel->levelChapter, 50);
    // Setting the chapter directly saves 48 taps; the handler steps from whatever this field
    // holds.
    panel->levelChapter = 2;
    panel->OnPreviousChapterButtonClick();
    EXPECT_EQ(panel->levelChapter, 1);
    panel->OnPreviousChapterButtonClick();
    EXPECT_EQ(panel->levelChapter, 1);
}

TEST_F(Campaign, ChapterNumeralsReadAsChineseNumbers) {
    // The cases cover the irregular spots: 10 has no leading one, full tens have no trailing
    // digit, and 11 to 19 begin with the ten itself.
    const std::pair<int, const char*> cases[] = {{1, "一"},    {9, "九"},      {10, "十"},    {11, "十一"},
                                                 {19, "十九"}, {20, "二十"},   {21, "二十一"}, {35, "三十五"},
                                                 {40, "四十"}, {49, "四十九"}, {50, "五十"}};
    for (const auto& [chapter, numeral] : cases) EXPECT_EQ(AncientBattlePanel::ChapterNumeral(chapter), numeral) << chapter;
}

TEST_F(Campaign, APassedNodeShowsItsBestTimeRoundedHalfToEvenAndItsStars) {
    PassLevels(3, 3, 60.0f);
    // Replaces the records of the first two levels with one and two stars and their own times;
    // level 3 keeps three stars and 60 seconds.
    PlayerDatas::playerLevelDatas.insert_or_assign(1, PlayerLevelData(1, 1, 57.25f));
    PlayerDatas::playerLevelDatas.insert_or_assign(2, PlayerLevelData(2, 2, 57.3f));
    AncientBattlePanel* panel = OpenCampaign();
    PreLevelItem* one = NodeOf(*panel, 1);
    PreLevelItem* two = NodeOf(*panel, 2);
    PreLevelItem* three = NodeOf(*panel, 3);
    PreLevelItem* four = NodeOf(*panel, 4);
    // 57.25 is exact in binary and thus a true tie, which goes to the even digit 2. Rounding
    // halves up would show 57.3.
    EXPECT_EQ(one->crossTime->GetText(), "57.2 S");
    EXPECT_EQ(two->crossTime->GetText(), "57.3 S");
    EXPECT_EQ(three->crossTime->GetText(), "60.0 S");
    struct Shown {
        PreLevelItem* item;
        bool s1, s2, s3;
    };
    // Stars light up from the first one on, so a result of two stars shows the first and the
    // second. Level 4 has no record and shows none.
    for (const Shown& s : {Shown{one, true, false, false}, Shown{two, true, true, false}, Shown{three, true, true, true},
                           Shown{four, false, false, false}}) {
        EXPECT_EQ(s.item->OneStar->GetNode().ActiveSelf(), s.s1) << s.item->level->levelId;
        EXPECT_EQ(s.item->TwoStar->GetNode().ActiveSelf(), s.s2) << s.item->level->levelId;
        EXPECT_EQ(s.item->ThreeStar->GetNode().ActiveSelf(), s.s3) << s.item->level->levelId;
    }
    EXPECT_TRUE(one->preCrossLevelItemImage->ActiveSelf());
    EXPECT_FALSE(four->preCrossLevelItemImage->ActiveSelf());
    EXPECT_FALSE(four->crossTime->GetNode().ActiveSelf());
    EXPECT_EQ(AncientBattlePanel::CrossTimeText(57.35f), "57.3 S");  // 57.35f lies just below the half
    EXPECT_EQ(AncientBattlePanel::CrossTimeText(-3.0f), "0.0 S");     // a damaged save shows no nonsense
}

TEST_F(Campaign, TooFewStarsKeepALevelClosedAfterThePreviousOneWasPassed) {
    // Level 21 asks for 19 stars; twenty levels passed without stars.
    PassLevels(20, 0);
    // The chapter follows from the levels passed and not from the stars, so the screen opens on
    // chapter 2 although its first level is still closed.
    AncientBattlePanel* panel = OpenCampaign();
    ASSERT_EQ(panel->levelChapter, 2);
    ASSERT_TRUE(Tap(NodeOf(*panel, 21)->GetNode().Find("Badge")));
    LevelDetailPanel* detail = Detail();
    EXPECT_FALSE(detail->IsBeginEnabled());
    EXPECT_EQ(detail->beginBattleConditionTip->GetText(), "挑战条件：0 / 19星");
    EXPECT_EQ(detail->beginBattleConditionTip->color, LevelDetailPanel::kConditionShortColor);
    EXPECT_EQ(detail->levelChapterText->GetText(), "第 二 章");
    // The detail numbers a level by its place in the chapter, so level 21 reads as 1.
    EXPECT_EQ(detail->levelText->GetText(), "1 关卡");

    // With one star on each the condition is met and the level opens.
    PassLevels(20, 1);
    // The panel stayed open while the progress changed, so this second tap must work out the stars
    // and the condition anew.
    ASSERT_TRUE(Tap(NodeOf(*panel, 21)->GetNode().Find("Badge")));
    EXPECT_TRUE(detail->IsBeginEnabled());
    EXPECT_EQ(detail->beginBattleConditionTip->GetText(), "挑战条件：20 / 19星");
    EXPECT_EQ(detail->beginBattleConditionTip->color, LevelDetailPanel::kConditionMetColor);
}

TEST_F(Campaign, TheDetailShowsTheEnemyPowerAndTheRewardsOfEachStarCount) {
    // Leaves level 20, the last of its chapter, as the next one to play.
    PassLevels(19);
    AncientBattlePanel* panel = OpenCampaign();
    PreLevelItem* twentieth = NodeOf(*panel, 20);
    ASSERT_TRUE(Tap(twentieth->GetNode().Find("Badge")));
    LevelDetailPanel* detail = Detail();
    // The last place reads 20 and not 0, which a plain remainder of 20 by 20 would give.
    EXPECT_EQ(detail->levelText->GetText(), "20 关卡");
    EXPECT_EQ(detail->chapterBattleValue->GetText(), std::to_string(GameCore::GetGameLevelZhanLi(20)));
    EXPECT_FLOAT_EQ(panel->passLevelWidth, AncientBattlePanel::kLastLevelOffset);
    EXPECT_EQ(panel->preLevelItem, twentieth);
    EXPECT_TRUE(twentieth->selectBgImage->ActiveSelf());
    const LevelData& level = *GameDatas::levelDatas.find(20);
    for (int stars = 1; stars <= 3; ++stars) {
        // A star count may have no drops at all; the lookup then gives null and the detail must
        // show no cells for it.
        const auto* drops = level.levelDropDatas.find(stars);
        const auto cells = detail->RewardCells(stars);
        ASSERT_EQ(cells.size(), drops != nullptr ? drops->size() : 0u) << stars;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // The cells follow the order of the drop list, so both are compared index by index.
            EXPECT_EQ(cells[i]->playerItemData->itemId, (*drops)[i].droppedItemId);
            EXPECT_EQ(cells[i]->playerItemData->itemCount(), (*drops)[i].droppedItemNum());
        }
    }
    // The row widens while the detail is open and shrinks back when it closes (silently).
    EXPECT_FLOAT_EQ(panel->grid->SizeDelta().x, panel->gridWidth + AncientBattlePanel::kDetailExtraWidth);
    const int clicks = Sounds(enSoundType::Cj001);
    // Lets the repeat guard of the click sound run out, so that a click played on closing would be
    // counted and not swallowed.
    Frames(10);
    ASSERT_TRUE(TapPath("Window/CloseButton", *detail));
    Frames(2);
    EXPECT_EQ(Sounds(enSoundType::Cj001), clicks);
    EXPECT_FALSE(detail->IsOpen());
    EXPECT_FALSE(panel->isShowDetail);
    EXPECT_FALSE(twentieth->selectBgImage->ActiveSelf());
    EXPECT_FLOAT_EQ(panel->grid->SizeDelta().x, panel->gridWidth);
    EXPECT_EQ(Top(), "AncientBattlePanel");
}

TEST_F(Campaign, TheOffsetOfATappedNodeFollowsItsPlaceInTheChapter) {
    // With p as the place in the chapter counted from 0, the offset is 450 - 384 * p - 100 for
    // each full group before it. Level 6 has p = 5, so 450 - 1920 - 100 = -1570. Level 21 starts
    // again at 450. The last node is an exception: the formula would give -7146 for level 40, but
    // its offset is -7230.
    const std::pair<int, float> cases[] = {{1, 450.0f},  {5, -1086.0f}, {6, -1570.0f},
                                           {21, 450.0f}, {39, -6762.0f}, {40, -7230.0f}};
    for (const auto& [id, offset] : cases) EXPECT_FLOAT_EQ(AncientBattlePanel::OffsetForLevel(id), offset) << id;
}

TEST_F(Campaign, StartingAnOpenLevelLeadsToTheFormationForItAndBackComesHere) {
    // Four passed levels make level 5 the next one, so its start button is usable.
    PassLevels(4);
    AncientBattlePanel* panel = OpenCampaign();
    ASSERT_TRUE(Tap(NodeOf(*panel, 5)->GetNode().Find("Badge")));
    ASSERT_TRUE(Detail()->IsBeginEnabled());
    ASSERT_TRUE(Tap(Detail()->beginBattleButton));
    Frames(2);
    EXPECT_EQ(Top(), "ArrayingHeroPanel");
    EXPECT_FALSE(Detail()->IsOpen());
    auto* formation = Stack().Find<ArrayingHeroPanel>();
    ASSERT_NE(formation, nullptr);
    EXPECT_EQ(formation->comeInPanel, 0);
    ASSERT_NE(formation->chooseLevelData, nullptr);
    // The formation must receive the level picked on the campaign, as that is the one to be
    // fought.
    EXPECT_EQ(formation->chooseLevelData->levelId, 5);
    EXPECT_FALSE(panel->IsShowing());

    ASSERT_TRUE(TapPath("TopBar/BackButton", *formation));
    Frames(2);
    EXPECT_EQ(Top(), "AncientBattlePanel");
    EXPECT_FALSE(Stack().IsOpen(ArrayingHeroPanel::kScreenName));
    // The same panel shows again: it was only covered by the formation, not closed.
    EXPECT_TRUE(panel->IsShowing());
}

TEST_F(Campaign, BackLeadsToTheHubAndEscClosesTheDetailFirst) {
    AncientBattlePanel* panel = OpenCampaign();
    ASSERT_TRUE(Tap(NodeOf(*panel, 1)->GetNode().Find("Badge")));
    ASSERT_TRUE(Detail()->IsOpen());
    // The first Esc goes to the detail on top and must leave the campaign beneath it open.
    app->PressKey(SDLK_ESCAPE);
    Frames(2);
    EXPECT_FALSE(Detail()->IsOpen());
    EXPECT_TRUE(panel->IsShowing());
    ASSERT_TRUE(TapPath("TopBar/BackButton", *panel));
    Frames(2);
    EXPECT_FALSE(panel->IsOpen());
    // The hub may not be registered in this test program. Leaving the campaign then ends with no
    // screen open at all.
    if (engine::ScreenRegistry::Find(AncientBattlePanel::kHubScreen) != nullptr) {
        EXPECT_EQ(Top(), AncientBattlePanel::kHubScreen);
    } else {
        EXPECT_TRUE(OpenNames().empty());
    }
}

TEST_F(Campaign, TheTowerSkinsOpenOverTheCampaignWhichKeepsItsChapter) {
    AncientBattlePanel* panel = OpenCampaign();
    ASSERT_TRUE(Tap(panel->nextChapterButton));
    // Level 23 is still closed for a new player, but its detail opens, so there is one for the
    // tower skins to close.
    ASSERT_TRUE(Tap(NodeOf(*panel, 23)->GetNode().Find("Badge")));
    Frames(10);
    const int clicks = Sounds(enSoundType::Cj001);
    ASSERT_TRUE(TapPath("TopBar/TowerSkinButton", *panel));
    Frames(2);
    EXPECT_EQ(Sounds(enSoundType::Cj001), clicks + 1);
    EXPECT_FALSE(Detail()->IsOpen());
    // If the tower skin screen is not registered, the button answers with a prompt and there is
    // nothing to come back from, so the test ends here.
    if (engine::ScreenRegistry::Find(AncientBattlePanel::kTowerSkinScreen) == nullptr) {
        EXPECT_EQ(PromptText(), AncientBattlePanel::kNotYetOpen);
        return;
    }
    EXPECT_EQ(Top(), AncientBattlePanel::kTowerSkinScreen);
    app->PressKey(SDLK_ESCAPE);
    Frames(2);
    EXPECT_EQ(Top(), AncientBattlePanel::kScreenName);
    // A new player's campaign opens on chapter 1, so still being on 2 shows that the panel was not
    // set up again on return.
    EXPECT_EQ(panel->levelChapter, 2);
}

TEST_F(Campaign, OpenedFromTheTaskScreenBackLeadsThere) {
    if (engine::ScreenRegistry::Find(AncientBattlePanel::kTaskScreen) == nullptr) GTEST_SKIP() << "no task screen here";
    Stack().Push(AncientBattlePanel::kTaskScreen, engine::ScreenArgs(0));
    // The argument ends up in the panel's back field, and with 1 the back button leads to the task
    // screen and not to the hub.
    AncientBattlePanel* panel = OpenCampaign(1);
    EXPECT_EQ(panel->back, 1);
    ASSERT_TRUE(TapPath("TopBar/BackButton", *panel));
    Frames(2);
    EXPECT_EQ(Top(), AncientBattlePanel::kTaskScreen);
    EXPECT_FALSE(panel->IsOpen());
}

TEST_F(Campaign, TheRowScrollsByWheelAndDrag) {
    AncientBattlePanel* panel = OpenCampaign();
    engine::Node& content = *panel->grid;
    const float start = content.AnchoredPosition().x;
    app->Wheel(PointOf(panel->levelRow->GetNode()), -3.0f);
    Frames(2);
    const float wheeled = content.AnchoredPosition().x;
    // Only some movement is asked of the wheel, not its direction or distance.
    EXPECT_NE(wheeled, start);
    const engine::Vec2 centre = PointOf(panel->levelRow->GetNode());
    // The centre is worked out again because the row has moved since the wheel turn; the drag then
    // pulls it 600 to the left.
    Drag(centre, centre + engine::Vec2{-600.0f, 0.0f});
    Frames(30);
    // Half the dragged distance is enough to pass, so the test does not depend on exactly where
    // the row settles.
    EXPECT_LT(content.AnchoredPosition().x, wheeled - 300.0f);
}

}  // namespace
}  // namespace campaigntest
