#pragma once
// The level detail of the campaign screen, drawn over its right side (the row stays usable on the left:
// tapping another node shows that level here). Chapter and level captions, the enemy power, the rewards
// for three, two and one stars, the challenge condition and the start button, which a disabled cover
// takes over while the level is closed (the cover catches the taps, so the start action never runs for
// a closed level).
//
// Filled and opened by AncientBattlePanel::ShowDetailPanel; its buttons call the campaign screen's
// handlers. Esc closes it.
//
// Layout "ui/LevelDetailPanel": "Window/CloseButton", "Window/LevelChapterText", "Window/LevelText",
// "Window/BattleValue/Text", "Window/Rewards/Row3/Grid" (three stars), ".../Row2/Grid", ".../Row1/Grid",
// "Window/ConditionTip", "Window/BeginBattleButton" with "Text", and the cover
// "Window/DisableBeginBattleImage".
#include <array>
#include <vector>

#include "engine/Screen.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

class AncientBattlePanel;
class LevelData;
class PreGameItem;

class LevelDetailPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "LevelDetailPanel";
    static constexpr const char* kLayout = "ui/LevelDetailPanel";
    static constexpr engine::Color kOpenColor{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr engine::Color kClosedColor{0.5f, 0.5f, 0.5f, 1.0f};
    static constexpr engine::Color kConditionMetColor{0.35f, 0.92f, 0.42f, 1.0f};
    static constexpr engine::Color kConditionShortColor{1.0f, 0.32f, 0.28f, 1.0f};

    engine::Text* levelChapterText = nullptr;
    engine::Text* levelText = nullptr;
    engine::Text* chapterBattleValue = nullptr;
    // reWardGrid[1], [2], [3]: the rewards for one, two and three stars ([0] unused).
    std::array<engine::Node*, 4> reWardGrid{};
    engine::Text* beginBattleConditionTip = nullptr;
    engine::Text* beginBattleButtonText = nullptr;
    engine::Node* disableBeginBattleImage = nullptr;
    engine::Node* beginBattleButton = nullptr;

    // The campaign screen this detail belongs to (found on the stack; null without one).
    AncientBattlePanel* Owner() const;

    // Fills the reward grid of one star count with the level's drops of that group (cells are kept
    // and reused; extra ones are hidden).
    void FillRewards(int stars, const LevelData& level);
    // The cells shown in a reward grid.
    std::vector<PreGameItem*> RewardCells(int stars) const;
    // The start button is usable (no cover over it).
    bool IsBeginEnabled() const;
    void SetOpen(bool open);

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;
    bool OnBack() override;

private:
    std::array<std::vector<PreGameItem*>, 4> cells_;
};
