// The task list and its claim panel as a player uses them, on a new save with the real task table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "player/PlayerRecords.h"
#include "screens/progress/RoadOfGuidancePanel.h"
#include "shell/SelectPanel.h"
#include "support/ScreenScene.h"

namespace {

// Checks the task list and the claim panel it opens, with the real task table and a new save.
// Tests usually write task statuses into the player's record first and open the list afterwards,
// so that its rows are built from them. Row order and content are read through Rows(), while taps
// go to nodes named after the task id. A successful claim through the panel leaves the status at
// Claim, shows a prompt naming the reward and moves the row to the bottom. Trial tasks differ: a
// claimed one gives way to another task of its group.
constexpr const char* kList = "RoadOfGuidancePanel";

class TaskListTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<fktest::ScreenScene>("fk_tasks_");
        list = scene->Stack().Get<RoadOfGuidancePanel>();
        ASSERT_NE(list, nullptr);
    }
    // The list is not opened in SetUp, so a test can prepare statuses before the rows are built.
    void Open() {
        list->ShowPanle();
        scene->Frames(1);
    }
    // Writes the record directly, without meeting the task's condition or telling the panel. Call
    // it before Open, or refresh the list afterwards. Reach means ready to claim, Claim means
    // already claimed.
    void SetStatus(int taskId, enTaskStatus s) { PlayerDatas::playerTaskData->taskStatuss[taskId] = s; }
    // Ids come in the order of the rows, first row first, which is what the sorting test compares.
    std::vector<int> ShownIds() {
        std::vector<int> ids;
        for (PreTaskItem* row : list->Rows()) ids.push_back(row->taskData->taskId);
        return ids;
    }
    // The first tasks of a kind in table order.
    std::vector<int> TasksOf(enTaskType type, std::size_t n) {
        std::vector<int> ids;
        for (const auto& [id, t] : GameDatas::taskDatas) {
            if (t.taskType == type && ids.size() < n) ids.push_back(id);
        }
        return ids;
    }
    std::string PromptText() { return scene->App().FindPath("PromptPanel/Holder/Text")->GetComponent<engine::Text>()->GetText(); }

    std::unique_ptr<fktest::ScreenScene> scene;
    RoadOfGuidancePanel* list = nullptr;
};

TEST(TaskRewardText, CountsAndNamesWithOnlyTheFinalCommaDropped) {
    fktest::ScreenScene scene("fk_tasktext_");
    OrderedMap<int, int> two;
    two.insert(GameDatas::goldItemId, 2);
    // Any item other than gold will do. Taking the first one from the table avoids fixing an id
    // here.
    int other = 0;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        if (id != GameDatas::goldItemId) {
            other = id;
            break;
        }
    }
    two.insert(other, 5);
    // Entries appear in the order they were inserted, each as count, "个" and name, with commas
    // only between them.
    EXPECT_EQ(RewardListText(two), "2个" + GameDatas::FindItemData(GameDatas::goldItemId)->itemName + ",5个" +
                                       GameDatas::FindItemData(other)->itemName);
    // An empty list has no final comma to drop and must give an empty text.
    EXPECT_EQ(RewardListText({}), "");
}

TEST_F(TaskListTest, ClaimableRowsComeFirstThenOpenThenDoneEachInTableOrder) {
    const std::vector<int> daily = TasksOf(enTaskType::EveryDay, 4);
    ASSERT_EQ(daily.size(), 4u);
    // Task 0 is done, 1 stays open, and 2 and 3 are claimable, so the expected order is 2, 3, 1
    // and finally 0. Placing the done task first in the table shows that status outweighs table
    // order.
    SetStatus(daily[0], enTaskStatus::Claim);
    SetStatus(daily[2], enTaskStatus::Reach);
    SetStatus(daily[3], enTaskStatus::Reach);
    Open();
    // Narrows the list to daily tasks, so rows of other kinds cannot come between the ones
    // compared below.
    ASSERT_TRUE(scene->App().TapPath("RoadOfGuidancePanel/Tabs/DailyTaskButton"));
    std::vector<int> ids = ShownIds();
    ASSERT_GE(ids.size(), 4u);
    EXPECT_EQ(ids[0], daily[2]);
    EXPECT_EQ(ids[1], daily[3]);
    EXPECT_EQ(ids[2], daily[1]);
    // Checked from the end, because the table may hold more than four daily tasks and the other
    // open ones stand between.
    EXPECT_EQ(ids.back(), daily[0]);
    // The done row says so and cannot be pressed.
    PreTaskItem* done = list->Rows().back();
    EXPECT_EQ(done->claimRewardsButtonText->GetText(), "已完成");
    EXPECT_TRUE(done->IsClaimTaskRewardTip->ActiveSelf());
    EXPECT_TRUE(done->disableClaimRewardsButton->ActiveSelf());
    EXPECT_EQ(list->Rows().front()->claimRewardsButtonText->GetText(), "领取奖励");
}

TEST_F(TaskListTest, OpeningAlwaysShowsEveryKindOnTheAllTab) {
    Open();
    ASSERT_TRUE(scene->App().TapPath("RoadOfGuidancePanel/Tabs/ChallengeTaskButton"));
    EXPECT_TRUE(list->isShow4->ActiveSelf());
    EXPECT_FALSE(list->isShow1->ActiveSelf());
    for (PreTaskItem* row : list->Rows()) EXPECT_EQ(row->taskData->taskType, enTaskType::Independent);
    // Only the number is kept, to be compared after the list has been closed and reopened.
    const std::size_t challenge = list->Rows().size();
    list->Close();
    scene->Frames(1);
    Open();
    // -1 stands for all kinds, so the tab chosen before closing must not survive a reopening.
    EXPECT_EQ(list->taskType, -1);
    EXPECT_TRUE(list->isShow1->ActiveSelf());
    EXPECT_FALSE(list->isShow4->ActiveSelf());
    // More rows than the challenge tab had proves that the filter itself was lifted, not just the
    // tab marker reset.
    EXPECT_GT(list->Rows().size(), challenge);
}

TEST_F(TaskListTest, APlainClaimGrantsTheOrdinaryRewardAndSaysWhat) {
    const int task = TasksOf(enTaskType::EveryDay, 1).at(0);
    SetStatus(task, enTaskStatus::Reach);
    // Read ahead of the claim so that the grid and the prompt can be compared with the table's own
    // reward list.
    const auto rewards = GameDatas::taskDatas.find(task)->GetTaskRewards(enTaskRewardType::OrdinaryReward);
    // With no rewards the grid check below would compare zero with zero and prove nothing.
    ASSERT_FALSE(rewards.empty());
    Open();
    ASSERT_TRUE(scene->App().TapPath("RoadOfGuidancePanel/List/Content/Task" + std::to_string(task) + "/ClaimRewardsButton"));
    auto* claim = scene->Stack().Find<ClaimTaskRewardPanle>();
    ASSERT_TRUE(claim != nullptr && claim->IsShowing());
    EXPECT_EQ(claim->regularRewardsScrollViewGrid->ChildCount(), rewards.size());
    ASSERT_TRUE(scene->App().TapPath("ClaimTaskRewardPanle/Window/NotWatchVideoButton"));
    EXPECT_FALSE(claim->IsShowing());
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(task), enTaskStatus::Claim);
    EXPECT_EQ(PromptText(), "领取成功，恭喜你获得" + RewardListText(rewards) + "!");
    // The test does not refresh the list here, so the claim itself must have reordered the rows.
    EXPECT_EQ(list->Rows().back()->taskData->taskId, task);  // moved to the bottom as done
}

TEST_F(TaskListTest, AVideoClaimClosedEarlyKeepsThePanelAndGrantsNothing) {
    InterfaceManager& bridge = scene->Bridge();
    const int task = TasksOf(enTaskType::EveryDay, 1).at(0);
    SetStatus(task, enTaskStatus::Reach);
    Open();
    ASSERT_TRUE(scene->App().TapPath("RoadOfGuidancePanel/List/Content/Task" + std::to_string(task) + "/ClaimRewardsButton"));
    ASSERT_TRUE(scene->App().TapPath("ClaimTaskRewardPanle/Window/WatchVideoButton"));
    // 120 frames are about two seconds, which leaves the video unfinished when it is closed.
    scene->Frames(60 * 2);
    bridge.sponsorVideoPanel->OnCloseButtonClick();
    scene->Frames(2);
    // The status must stay at Reach, otherwise the player could not try again for the reward.
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(task), enTaskStatus::Reach);
    EXPECT_TRUE(scene->Stack().Find<ClaimTaskRewardPanle>()->IsShowing());
    EXPECT_EQ(scene->Stack().Find<SelectPanel>()->promptText->GetText(), GameDatas::NoUserRewardString);

    // Watched to the end the next time: the video reward.
    ASSERT_TRUE(scene->App().TapPath("SelectPanel/Window/Buttons/Button0"));
    // The video has a reward list of its own, so the prompt is compared with this one and not with
    // the ordinary reward.
    const auto video = GameDatas::taskDatas.find(task)->GetTaskRewards(enTaskRewardType::AdReward);
    ASSERT_TRUE(scene->App().TapPath("ClaimTaskRewardPanle/Window/WatchVideoButton"));
    // The limit of 960 frames ends the wait even if the video panel never closes.
    for (int i = 0; i < 60 * 16 && bridge.sponsorVideoPanel->IsShowing(); ++i) scene->Frames(1);
    scene->Frames(2);
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(task), enTaskStatus::Claim);
    EXPECT_EQ(PromptText(), "领取成功，恭喜你获得" + RewardListText(video) + "!");
}

TEST_F(TaskListTest, ClaimingTheLastTaskOfATrialGroupShowsTheNextTaskOfTheGroup) {
    // The first trial task on show, reached and claimed: its successor takes its place.
    Open();
    ASSERT_TRUE(scene->App().TapPath("RoadOfGuidancePanel/Tabs/ExerciseTaskButton"));
    ASSERT_FALSE(list->Rows().empty());
    // Keeps the task's data instead of the row, since it is compared again after the list has been
    // refreshed.
    const TaskData* first = list->Rows().front()->taskData;
    SetStatus(first->taskId, enTaskStatus::Reach);
    // The claim bypasses the claim panel, so the list must be refreshed by hand. An empty result
    // would mean that the claim was refused.
    ASSERT_TRUE(GameCore::ClaimTaskReward(first->taskId, enTaskRewardType::OrdinaryReward).has_value());
    list->ReFreshPanel();
    bool sameGroupShown = false;
    for (PreTaskItem* row : list->Rows()) {
        // A claimed trial task leaves the list altogether, unlike a claimed daily task, which
        // stays at the bottom as done.
        EXPECT_NE(row->taskData->taskId, first->taskId);
        if (row->taskData->taskGroupId == first->taskGroupId) sameGroupShown = true;
    }
    EXPECT_TRUE(sameGroupShown);
}

TEST_F(TaskListTest, AnOpenLevelTaskLeadsToTheCampaignOrSaysItIsComing) {
    Open();
    PreTaskItem* levelRow = nullptr;
    // Keeps only the first matching row; later matches are passed over because levelRow is already
    // set.
    for (PreTaskItem* row : list->Rows()) {
        if (!levelRow && row->taskData->conditionType == enTaskConditionType::PassLevelCount) levelRow = row;
    }
    ASSERT_NE(levelRow, nullptr);
    // The row may lie below the visible part of the list: its button is pressed as a tap would.
    levelRow->GetNode().Find("ClaimRewardsButton")->GetComponent<engine::Button>()->Click();
    scene->Frames(1);
    // Both outcomes are accepted, depending on whether the campaign screen is registered: either
    // it opens with 1 as its back argument, or a prompt says it is coming.
    if (engine::ScreenRegistry::Find("AncientBattlePanel") != nullptr) {
        EXPECT_EQ(scene->Stack().Top()->ScreenName(), std::string("AncientBattlePanel"));
        EXPECT_EQ(scene->Stack().Top()->Args().back, 1);
    } else {
        EXPECT_EQ(PromptText(), "即将开放");
    }
}

TEST_F(TaskListTest, Screenshot) {
    const char* dir = std::getenv("FK_SCREENSHOT_DIR");
    if (dir == nullptr) GTEST_SKIP() << "set FK_SCREENSHOT_DIR to save the screenshots";
    const std::vector<int> daily = TasksOf(enTaskType::EveryDay, 3);
    // One task done, one claimable and one left open, so the pictures show each row state.
    SetStatus(daily[0], enTaskStatus::Claim);
    SetStatus(daily[1], enTaskStatus::Reach);
    Open();
    ASSERT_TRUE(scene->App().SaveScreenshot(std::string(dir) + "/tasks-16x9.png"));
    scene->App().SetScreenSize(1440, 1080);
    scene->Frames(2);
    ASSERT_TRUE(scene->App().SaveScreenshot(std::string(dir) + "/tasks-4x3.png"));
    scene->App().SetScreenSize(2520, 1080);
    scene->Frames(2);
    // Opens the claim panel from the task set to Reach above, whose button offers a reward.
    ASSERT_TRUE(scene->App().TapPath("RoadOfGuidancePanel/List/Content/Task" + std::to_string(daily[1]) + "/ClaimRewardsButton"));
    ASSERT_TRUE(scene->App().SaveScreenshot(std::string(dir) + "/claim-21x9.png"));
}

}  // namespace
