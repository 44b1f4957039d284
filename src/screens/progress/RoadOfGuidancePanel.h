#pragma once
// The task list: the player's tasks of three kinds (challenge, daily, trial) with their rewards and
// state, claimable ones first. A row leads to the screen where its task advances, opens the claim panel
// when the task is reached, or shows that it is done. The claim panel grants the ordinary reward, or the
// video reward after a rewarded video.
//
// Layouts: "ui/RoadOfGuidancePanel" ("TopBar/BackButton", the tabs "Tabs/<All|Daily|Exercise|Challenge>
// TaskButton" each with a "Selected" marker, "List/Content" with the row template "PreTaskItem"),
// "ui/PreTaskItem" (one row) and "ui/ClaimTaskRewardPanle".
#include <functional>
#include <string>
#include <vector>

#include "data/Enums.h"
#include "data/OrderedMap.h"
#include "engine/Component.h"
#include "engine/Screen.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

class TaskData;

// Fills a reward row with one small item cell per entry, in order, and makes the row exactly as wide
// as its cells.
void FillRewardRow(engine::Node& row, const OrderedMap<int, int>& rewards);

// The prize line of a claim: "n个name," per item with the final comma dropped; empty when nothing was
// granted.
std::string RewardListText(const OrderedMap<int, int>& granted);

// One task row.
class PreTaskItem : public engine::Component {
public:
    engine::Image* taskTypeTip = nullptr;
    engine::Text* taskNameTip = nullptr;
    engine::Text* taskRemark = nullptr;
    engine::Node* regularRewardsScrollViewGrid = nullptr;
    engine::Node* videoRewardsScrollViewGrid = nullptr;
    engine::Image* claimRewardsButton = nullptr;
    engine::Text* claimRewardsButtonText = nullptr;
    engine::Node* IsClaimTaskRewardTip = nullptr;
    engine::Node* disableClaimRewardsButton = nullptr;
    const TaskData* taskData = nullptr;
    // What a tap on the row's button does (set by the list).
    std::function<void(const TaskData&)> onClaim;

    // Binds the row's parts; false (logged) when the row's layout lacks one.
    bool Bind();
    void SetTaskData(const TaskData& task);
    void OnClaimRewardsButtonClick();

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PreTaskItem>(); }
    const char* TypeName() const override { return "PreTaskItem"; }

private:
    bool bound_ = false;
};

class RoadOfGuidancePanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "RoadOfGuidancePanel";
    static constexpr const char* kLayout = "ui/RoadOfGuidancePanel";
    static constexpr float kRowHeight = 210.0f;
    static constexpr float kRowSpacing = 16.0f;

    std::vector<const TaskData*> showTaskData;
    engine::Node* grid = nullptr;
    engine::Node* preTaskItemGo = nullptr;
    engine::Node* isShow1 = nullptr;
    engine::Node* isShow2 = nullptr;
    engine::Node* isShow3 = nullptr;
    engine::Node* isShow4 = nullptr;
    int taskType = -1;

    void ShowPanle();
    void OnAllTaskButtonClick() { SelectTab(-1); }
    void OnDailyTaskButtonClick() { SelectTab(static_cast<int>(enTaskType::EveryDay)); }
    void OnExerciseTaskButtonClick() { SelectTab(static_cast<int>(enTaskType::Successive)); }
    void OnChallengeTaskButtonClick() { SelectTab(static_cast<int>(enTaskType::Independent)); }
    void ReFreshPanel();
    void OnBackButtonCick();

    // The rows on show, top first.
    std::vector<PreTaskItem*> Rows() const;

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    void OnResume() override { ReFreshPanel(); }
    bool OnBack() override {
        OnBackButtonCick();
        return true;
    }

private:
    void SelectTab(int type);
    void OpenTaskScreen(const TaskData& task);
};

class ClaimTaskRewardPanle : public engine::Screen {
public:
    static constexpr const char* kScreenName = "ClaimTaskRewardPanle";
    static constexpr const char* kLayout = "ui/ClaimTaskRewardPanle";
    static constexpr const char* kClaimedText = "领取成功，恭喜你获得";

    engine::Node* regularRewardsScrollViewGrid = nullptr;
    engine::Node* videoRewardsScrollViewGrid = nullptr;
    const TaskData* taskData = nullptr;

    void ShowPanle(const TaskData& task);
    void OnNotWatchVideoClaimRewardsClick() { Claim(enTaskRewardType::OrdinaryReward); }
    void OnWatchVideoClaimRewardsClick();
    void OnExistButtonClick() { Close(); }

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;

private:
    void Claim(enTaskRewardType type);
};
