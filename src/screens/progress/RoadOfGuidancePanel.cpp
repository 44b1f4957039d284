/*
 * Runs a task list and the popup that pays out its rewards. Each refresh collects the tasks
 * GameCore offers for the current tab, sorts them by status and rebuilds the rows from a hidden
 * template. A tap on a row goes through its onClaim callback to the list, which reads the status
 * afresh and opens the claim popup or the screen where the task advances. The popup asks GameCore
 * for the reward, reports the outcome, closes and has the list refresh. Rows and popup keep bare
 * pointers to TaskData, so the tasks must outlive them.
 */
#include "screens/progress/RoadOfGuidancePanel.h"

#include <algorithm>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "shell/InterfaceManager.h"
#include "shell/PanelAccess.h"
#include "shell/PreGameItem.h"
#include "shell/PromptPanel.h"
#include "shell/SelectPanel.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(RoadOfGuidancePanel)
FK_REGISTER_SCREEN(ClaimTaskRewardPanle)

namespace {

constexpr float kRewardCellScale = 0.7f;
// Screens are looked up by these names in ScreenRegistry at the moment of use. If a name matches
// no registered screen, OpenTaskScreen shows a prompt and the back button falls back to Close().
constexpr const char* kHubScreen = "StartGamePanel";
constexpr const char* kHeroListScreen = "PlayerHeroPanel";
constexpr const char* kSummonScreen = "CallHeroPanel";
constexpr const char* kCampaignScreen = "AncientBattlePanel";
// Handed over as the screen argument when a task leads to the summon or campaign screen; the hero
// list gets 0 instead.
constexpr int kBackToTasks = 1;

void Notice(std::string_view text) {
    // With no SelectPanel to be found the call does nothing, so callers need no check of their
    // own.
    if (SelectPanel* select = FindPanel<SelectPanel>()) select->ShowPanel(std::string(text), "确  定", nullptr, true);
}

}  // namespace

void FillRewardRow(engine::Node& row, const OrderedMap<int, int>& rewards) {
    // Old cells go first, so the same row can be refilled on a later refresh or popup opening
    // without cells piling up.
    row.DestroyAllChildren(true);
    auto* grid = row.GetComponent<engine::GridLayout>();
    int n = 0;
    for (const auto& [itemId, count] : rewards) {
        engine::Node* holder = row.CreateChild("Reward" + std::to_string(itemId));
        if (PreGameItem* cell = PreGameItem::Create(*holder)) {
            cell->GetNode().SetLocalScale({kRewardCellScale, kRewardCellScale});
            cell->SetDatas(itemId, count);
        }
        // Counted even if no cell could be created, because the holder node is already a child of
        // the row and takes a place in the grid.
        ++n;
    }
    if (grid != nullptr) {
        // At least one column is kept even for an empty row. Gaps lie between cells, so there is
        // one fewer of them: 3 cells of width 100 with spacing 10 give 3 * 100 + 2 * 10 = 320.
        // Without the n > 0 test an empty row would come out one spacing below zero.
        grid->columns = std::max(1, n);
        const float width = n > 0 ? grid->cellSize.x * static_cast<float>(n) + grid->spacing.x * static_cast<float>(n - 1) : 0.0f;
        row.SetSize({width, row.Size().y});
        grid->Apply();
    }
}

std::string RewardListText(const OrderedMap<int, int>& granted) {
    std::string text;
    for (const auto& [itemId, count] : granted) {
        // An item missing from the table is listed by its id, so 3 pieces of an unknown item 7
        // read "3个7".
        const ItemData* item = GameDatas::FindItemData(itemId);
        text += std::to_string(count) + "个" + (item != nullptr ? item->itemName : std::to_string(itemId)) + ",";
    }
    // Only the final comma goes; with nothing granted there is none to drop.
    if (!text.empty() && text.back() == ',') text.pop_back();
    return text;
}

// ---------------------------------------------------------------------------------------------------
// Row

bool PreTaskItem::Bind() {
    // Both the list's template check and SetTaskData call this, so the guard keeps the click
    // handler from being registered again on a row that is already bound.
    if (bound_) return true;
    if (Owner() == nullptr) return false;
    engine::Binder b(GetNode(), "ui/PreTaskItem");
    taskTypeTip = b.Get<engine::Image>("TaskTypeTip");
    taskNameTip = b.Get<engine::Text>("TaskNameTip");
    taskRemark = b.Get<engine::Text>("TaskRemark");
    regularRewardsScrollViewGrid = b.Child("RegularRewards");
    videoRewardsScrollViewGrid = b.Child("VideoRewards");
    claimRewardsButton = b.Get<engine::Image>("ClaimRewardsButton");
    claimRewardsButtonText = b.Get<engine::Text>("ClaimRewardsButton/Text");
    IsClaimTaskRewardTip = b.Child("DoneMark");
    disableClaimRewardsButton = b.Child("DisableCover");
    b.OnClick("ClaimRewardsButton", [this] { OnClaimRewardsButtonClick(); });
    // A failed bind leaves bound_ false, and SetTaskData then returns before touching any widget
    // pointer.
    if (!b.Ok()) {
        engine::LogError(b.Error());
        return false;
    }
    bound_ = true;
    return true;
}

void PreTaskItem::SetTaskData(const TaskData& task) {
    if (!Bind()) return;
    taskData = &task;
    switch (task.taskType) {
        case enTaskType::Successive: taskTypeTip->SetPicture("RoadOfGuidImages/试炼"); break;
        case enTaskType::EveryDay: taskTypeTip->SetPicture("RoadOfGuidImages/日常"); break;
        default: taskTypeTip->SetPicture("RoadOfGuidImages/挑战"); break;
    }
    taskNameTip->SetText(task.taskName);
    taskRemark->SetText(task.taskDesc);
    // Without player task data the task counts as not reached, the same fallback the list uses for
    // sorting and for taps.
    const enTaskStatus status =
        PlayerDatas::playerTaskData ? PlayerDatas::playerTaskData->GetTaskStatus(task.taskId) : enTaskStatus::NotReach;
    const bool done = status == enTaskStatus::Claim;
    // NotReach offers to go to the task, Reach offers the reward, and whatever is left is shown as
    // finished. The captions have to agree with the status test in the list's onClaim, or a button
    // would promise something its tap does not do.
    if (status == enTaskStatus::NotReach) {
        claimRewardsButton->SetPicture("RoadOfGuidImages/btn_qianwang");
        claimRewardsButtonText->SetText("前往");
    } else if (status == enTaskStatus::Reach) {
        claimRewardsButton->SetPicture("RoadOfGuidImages/btn_lingqujiangliv");
        claimRewardsButtonText->SetText("领取奖励");
    } else {
        claimRewardsButton->SetPicture("RoadOfGuidImages/btn_wancheng");
        claimRewardsButtonText->SetText("已完成");
    }
    IsClaimTaskRewardTip->SetActive(done);
    disableClaimRewardsButton->SetActive(done);
    FillRewardRow(*regularRewardsScrollViewGrid, task.GetTaskRewards(enTaskRewardType::OrdinaryReward));
    FillRewardRow(*videoRewardsScrollViewGrid, task.GetTaskRewards(enTaskRewardType::AdReward));
}

void PreTaskItem::OnClaimRewardsButtonClick() {
    if (taskData != nullptr && onClaim) onClaim(*taskData);
}

// ---------------------------------------------------------------------------------------------------
// List

void RoadOfGuidancePanel::OnBind(engine::Binder& b) {
    b.OnClick("TopBar/BackButton", [this] { OnBackButtonCick(); });
    b.OnClick("Tabs/AllTaskButton", [this] { OnAllTaskButtonClick(); });
    b.OnClick("Tabs/DailyTaskButton", [this] { OnDailyTaskButtonClick(); });
    b.OnClick("Tabs/ExerciseTaskButton", [this] { OnExerciseTaskButtonClick(); });
    b.OnClick("Tabs/ChallengeTaskButton", [this] { OnChallengeTaskButtonClick(); });
    isShow1 = b.Child("Tabs/AllTaskButton/Selected");
    isShow2 = b.Child("Tabs/DailyTaskButton/Selected");
    isShow3 = b.Child("Tabs/ExerciseTaskButton/Selected");
    isShow4 = b.Child("Tabs/ChallengeTaskButton/Selected");
    grid = b.Child("List/Content");
    preTaskItemGo = b.Child("List/Content/PreTaskItem");
    if (preTaskItemGo != nullptr) {
        auto* row = preTaskItemGo->GetComponent<PreTaskItem>();
        // The component is added if the layout node lacks it, then bound once, so an incomplete
        // row layout is reported when the screen binds and not when the first task is shown.
        if (row == nullptr) row = preTaskItemGo->AddComponent<PreTaskItem>();
        // The template must hold every part a row needs.
        if (!row->Bind()) b.Report("the row template \"List/Content/PreTaskItem\" is incomplete");
        preTaskItemGo->SetActive(false);
    }
}

void RoadOfGuidancePanel::ShowPanle() { OpenSelf(); }

void RoadOfGuidancePanel::OnEnter(const engine::ScreenArgs&) {
    // Always opens on the all tab.
    taskType = -1;
    isShow1->SetActive(true);
    isShow2->SetActive(false);
    isShow3->SetActive(false);
    isShow4->SetActive(false);
    ReFreshPanel();
}

// type is -1 for all tasks, otherwise the numeric value of an enTaskType. It has to be stored
// before ReFreshPanel runs, which reads taskType as its filter.
void RoadOfGuidancePanel::SelectTab(int type) {
    taskType = type;
    isShow1->SetActive(type == -1);
    isShow2->SetActive(type == static_cast<int>(enTaskType::EveryDay));
    isShow3->SetActive(type == static_cast<int>(enTaskType::Successive));
    isShow4->SetActive(type == static_cast<int>(enTaskType::Independent));
    ReFreshPanel();
}

void RoadOfGuidancePanel::ReFreshPanel() {
    showTaskData.clear();
    const auto lists = GameCore::GetShowTaskIdList();
    for (const auto& [type, tasks] : lists) {
        if (taskType != -1 && static_cast<int>(type) != taskType) continue;
        showTaskData.insert(showTaskData.end(), tasks.begin(), tasks.end());
    }
    // Null entries must be gone before sorting, since rank and the row loop below dereference
    // every pointer.
    std::erase(showTaskData, nullptr);
    auto rank = [](const TaskData* t) {
        const enTaskStatus s =
            PlayerDatas::playerTaskData ? PlayerDatas::playerTaskData->GetTaskStatus(t->taskId) : enTaskStatus::NotReach;
        return s == enTaskStatus::Reach ? 0 : s == enTaskStatus::NotReach ? 1 : 2;
    };
    // A stable sort keeps GameCore's order among tasks of equal rank. For example, finished A,
    // open B, reached C, reached D becomes C, D, B, A.
    std::stable_sort(showTaskData.begin(), showTaskData.end(),
                     [&](const TaskData* a, const TaskData* b) { return rank(a) < rank(b); });

    // Walks backwards so that removing a child does not shift the indices still to be visited. The
    // template is spared because the new rows are cloned from it.
    for (std::size_t i = grid->ChildCount(); i-- > 0;) {
        engine::Node* c = grid->Child(i);
        if (c != preTaskItemGo) c->DestroyImmediate();
    }
    for (const TaskData* task : showTaskData) {
        engine::Node* node = preTaskItemGo->Instantiate(grid);
        node->SetName("Task" + std::to_string(task->taskId));
        node->SetActive(true);
        auto* row = node->GetComponent<PreTaskItem>();
        if (row == nullptr) row = node->AddComponent<PreTaskItem>();
        // The status is read again at the tap instead of being captured here, so the tap follows
        // the player data even if it changed after the row was drawn. A task that is neither
        // reached nor open does nothing.
        row->onClaim = [this](const TaskData& t) {
            const enTaskStatus s =
                PlayerDatas::playerTaskData ? PlayerDatas::playerTaskData->GetTaskStatus(t.taskId) : enTaskStatus::NotReach;
            if (s == enTaskStatus::Reach) {
                if (auto* claim = Stack() != nullptr ? Stack()->Get<ClaimTaskRewardPanle>() : FindPanel<ClaimTaskRewardPanle>()) {
                    claim->ShowPanle(t);
                }
            } else if (s == enTaskStatus::NotReach) {
                OpenTaskScreen(t);
            }
        };
        row->SetTaskData(*task);
    }
    // The content node is made as tall as its single column of rows; the hidden template is not
    // part of the count.
    const float height = CommonFunctions::SetGridHeight(static_cast<int>(showTaskData.size()), 1, kRowHeight, kRowSpacing);
    grid->SetSize({grid->Size().x, height});
}

// The returned pointers are good only until the next ReFreshPanel, which destroys the rows and
// builds new ones.
std::vector<PreTaskItem*> RoadOfGuidancePanel::Rows() const {
    std::vector<PreTaskItem*> rows;
    if (grid == nullptr) return rows;
    for (const auto& c : grid->Children()) {
        if (c.get() == preTaskItemGo || c->IsDestroyed() || !c->ActiveSelf()) continue;
        if (auto* row = c->GetComponent<PreTaskItem>()) rows.push_back(row);
    }
    return rows;
}

void RoadOfGuidancePanel::OpenTaskScreen(const TaskData& task) {
    const char* target = nullptr;
    // The default case leaves this at 0, so the hero list is opened without the back-to-tasks
    // argument.
    int back = 0;
    switch (task.conditionType) {
        case enTaskConditionType::ViewAdCount:
        case enTaskConditionType::CellHeroCount:
            target = kSummonScreen;
            back = kBackToTasks;
            break;
        case enTaskConditionType::PassLevelCount:
        case enTaskConditionType::PlayerLevel:
        case enTaskConditionType::PassLevelId:
            target = kCampaignScreen;
            back = kBackToTasks;
            break;
        default:
            target = kHeroListScreen;
            break;
    }
    // The target is checked before the push; an unregistered screen gives the player a prompt and
    // leaves the list open.
    if (Stack() == nullptr || engine::ScreenRegistry::Find(target) == nullptr) {
        PromptPanel::Show("即将开放", false);
        return;
    }
    Stack()->Push(target, engine::ScreenArgs(back));
}

void RoadOfGuidancePanel::OnBackButtonCick() {
    if (Stack() != nullptr && engine::ScreenRegistry::Find(kHubScreen) != nullptr) {
        Stack()->BackTo(kHubScreen);
    } else {
        Close();
    }
}

// ---------------------------------------------------------------------------------------------------
// Claim panel

void ClaimTaskRewardPanle::OnBind(engine::Binder& b) {
    regularRewardsScrollViewGrid = b.Child("Window/RegularRewards");
    videoRewardsScrollViewGrid = b.Child("Window/VideoRewards");
    b.OnClick("Window/NotWatchVideoButton", [this] { OnNotWatchVideoClaimRewardsClick(); });
    b.OnClick("Window/WatchVideoButton", [this] { OnWatchVideoClaimRewardsClick(); });
    b.OnClick("Window/ExistButton", [this] { OnExistButtonClick(); });
}

void ClaimTaskRewardPanle::ShowPanle(const TaskData& task) {
    // Kept for Claim, which runs later from a button or from the end of a video and needs the
    // task's id.
    taskData = &task;
    FillRewardRow(*regularRewardsScrollViewGrid, task.GetTaskRewards(enTaskRewardType::OrdinaryReward));
    FillRewardRow(*videoRewardsScrollViewGrid, task.GetTaskRewards(enTaskRewardType::AdReward));
    // Centred in the window.
    for (engine::Node* row : {regularRewardsScrollViewGrid, videoRewardsScrollViewGrid}) {
        row->SetAnchoredPosition({0.0f, row->AnchoredPosition().y});
    }
    OpenSelf();
}

void ClaimTaskRewardPanle::Claim(enTaskRewardType type) {
    if (taskData == nullptr) return;
    // An empty result means nothing was granted and is kept apart from a granted list. Both
    // outcomes close the popup and refresh the list, so a row drawn from an outdated status is
    // corrected as well.
    const auto granted = GameCore::ClaimTaskReward(taskData->taskId, type);
    if (!granted) {
        // Already claimed, or not reached (a second tap after a claim): nothing was given.
        PromptPanel::Show("该任务的奖励无法领取", true);
        Close();
        if (auto* list = FindPanel<RoadOfGuidancePanel>()) list->ReFreshPanel();
        return;
    }
    PromptPanel::Show(std::string(kClaimedText) + RewardListText(*granted) + "!", false);
    Close();
    if (auto* list = FindPanel<RoadOfGuidancePanel>()) list->ReFreshPanel();
}

void ClaimTaskRewardPanle::OnWatchVideoClaimRewardsClick() {
    InterfaceManager* platform = InterfaceManager::interfaceManagerInsta;
    if (platform == nullptr) {
        Notice(GameDatas::NoRewardVedioAd);
        return;
    }
    // The ad reward is claimed from the first callback alone; the other two show a notice and
    // leave the task as it is. The callback captures this, so the panel has to stay alive until
    // the video ends.
    platform->ShowRewardVideoAd([this] { Claim(enTaskRewardType::AdReward); },
                                [] { Notice(GameDatas::NoUserRewardString); },
                                [] { Notice(GameDatas::NoRewardVedioAd); });
}
