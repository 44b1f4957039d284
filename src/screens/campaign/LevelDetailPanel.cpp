/*
 * Shows one campaign level in a modal window and leaves the decisions to the AncientBattlePanel on
 * the same stack. Taps on start and close are passed to that owner, which also fills the public
 * widgets. Reward cells are pooled per star count, and the cover over the start button is the only
 * record of whether the level is open.
 */
#include "screens/campaign/LevelDetailPanel.h"

#include <string>

#include "data/GameDatas.h"
#include "engine/Node.h"
#include "engine/widgets/Text.h"
#include "screens/campaign/AncientBattlePanel.h"
#include "shell/PreGameItem.h"

FK_REGISTER_SCREEN(LevelDetailPanel)

void LevelDetailPanel::OnBind(engine::Binder& binder) {
    levelChapterText = binder.Get<engine::Text>("Window/LevelChapterText");
    levelText = binder.Get<engine::Text>("Window/LevelText");
    chapterBattleValue = binder.Get<engine::Text>("Window/BattleValue/Text");
    for (int stars = 1; stars <= 3; ++stars) {
        // Row number, star count and array index are the same, so index 0 stays null.
        reWardGrid[stars] = binder.Child("Window/Rewards/Row" + std::to_string(stars) + "/Grid");
    }
    beginBattleConditionTip = binder.Get<engine::Text>("Window/ConditionTip");
    beginBattleButtonText = binder.Get<engine::Text>("Window/BeginBattleButton/Text");
    disableBeginBattleImage = binder.Child("Window/DisableBeginBattleImage");
    beginBattleButton = binder.Child("Window/BeginBattleButton");
    binder.OnClick("Window/BeginBattleButton", [this] {
        if (AncientBattlePanel* owner = Owner()) owner->OnBeginBattleButtonClick();
    });
    // Closing the detail makes no sound.
    binder.OnClick("Window/CloseButton", [this] { OnBack(); }, engine::kSilentClick);
}

// Looked up on each call, so no pointer to a campaign screen is kept after it has gone.
AncientBattlePanel* LevelDetailPanel::Owner() const {
    return Stack() != nullptr ? Stack()->Find<AncientBattlePanel>() : nullptr;
}

bool LevelDetailPanel::OnBack() {
    if (AncientBattlePanel* owner = Owner()) owner->OnCloseLevelDetailPanleClick();
    else Close();
    return true;
}

// With four pooled cells and two drops, cells 0 and 1 are filled and 2 and 3 hidden. A star count
// without drops hides them all.
void LevelDetailPanel::FillRewards(int stars, const LevelData& level) {
    if (stars < 1 || stars > 3 || reWardGrid[stars] == nullptr) return;
    std::vector<PreGameItem*>& cells = cells_[stars];
    const std::vector<LevelDropData>* drops = level.levelDropDatas.find(stars);
    const std::size_t count = drops != nullptr ? drops->size() : 0;
    while (cells.size() < count) {
        PreGameItem* cell = PreGameItem::Create(*reWardGrid[stars]);
        // The loop below runs over the cells, so a failed creation only leaves some drops undrawn.
        if (cell == nullptr) break;
        cells.push_back(cell);
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool shown = i < count;
        cells[i]->GetNode().SetActive(shown);
        if (shown) cells[i]->SetDatas((*drops)[i].droppedItemId, (*drops)[i].droppedItemNum());
    }
}

std::vector<PreGameItem*> LevelDetailPanel::RewardCells(int stars) const {
    std::vector<PreGameItem*> shown;
    if (stars < 1 || stars > 3) return shown;
    for (PreGameItem* cell : cells_[stars]) {
        if (cell->GetNode().ActiveSelf()) shown.push_back(cell);
    }
    return shown;
}

// Reads back what SetOpen last set; before binding the answer is false.
bool LevelDetailPanel::IsBeginEnabled() const {
    return disableBeginBattleImage != nullptr && !disableBeginBattleImage->ActiveSelf();
}

void LevelDetailPanel::SetOpen(bool open) {
    disableBeginBattleImage->SetActive(!open);
    beginBattleButtonText->color = open ? kOpenColor : kClosedColor;
}
