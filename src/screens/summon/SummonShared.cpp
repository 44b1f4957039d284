/*
 * Holds what both summon result screens need to present a drawn item: its quality colour, the hero
 * behind it, that hero's figure and the message about fragments. The functions keep no state and
 * read the game tables on each call.
 */
#include "screens/summon/SummonShared.h"

#include <cmath>

#include "data/GameDatas.h"
#include "engine/media/AnimationView.h"
#include "rules/GameCore.h"
#include "shell/PanelAccess.h"
#include "shell/SelectPanel.h"

namespace summon {

engine::Color QualityColour(enItemQuality quality) {
    const GameColor* colour = GameDatas::qualityColors.find(quality);
    if (colour == nullptr) return engine::Color::White();
    // The table stores channels from 0 to 255, the engine takes 0 to 1.
    return engine::Color{colour->r / 255.0f, colour->g / 255.0f, colour->b / 255.0f, colour->a / 255.0f};
}

const HeroData* HeroOfItem(const ItemData& item) {
    if (item.itemType == enItemType::Hero) return GameDatas::FindHeroData(item.itemId);
    if (item.itemType == enItemType::HeroFragments) return GameDatas::FindHeroData(GameCore::GetHeroIdBySuiPianId(item.itemId));
    return nullptr;
}

void ShowHeroFigure(engine::AnimationView& view, int heroId) {
    if (view.SetData(kHeroAnimations + std::to_string(heroId))) return;
    // No animation data for this hero: the built-in figure, coloured by the hero's id.
    const auto id = static_cast<std::uint32_t>(heroId) * 2654435761u;
    engine::FigureAppearance look;
    const float hue = static_cast<float>((id >> 8) % 360);
    const float c = 0.75f;
    // The second channel of a hue wheel: hue 90 gives x = 0.375 and the colour (0.375, 0.75,
    // 0.15).
    const float x = c * (1.0f - std::abs(std::fmod(hue / 60.0f, 2.0f) - 1.0f));
    engine::Color rgb{0.2f, 0.2f, 0.2f, 1.0f};
    if (hue < 60) rgb = {c, x, 0.15f, 1};
    else if (hue < 120) rgb = {x, c, 0.15f, 1};
    else if (hue < 180) rgb = {0.15f, c, x, 1};
    else if (hue < 240) rgb = {0.15f, x, c, 1};
    else if (hue < 300) rgb = {x, 0.15f, c, 1};
    else rgb = {c, 0.15f, x, 1};
    look.primary = rgb;
    look.accent = engine::Color{0.96f, 0.78f, 0.36f, 1.0f};
    look.weapon = id % 3 == 0 ? engine::WeaponKind::Axe : (id % 3 == 1 ? engine::WeaponKind::Sword : engine::WeaponKind::Staff);
    view.SetAppearance(look);
}

void ShowFragmentExplanation() {
    // Without a select panel the tap has no effect.
    if (SelectPanel* panel = FindPanel<SelectPanel>()) {
        panel->ShowPanel("重复战神，已自动分解为碎片x" + std::to_string(GameDatas::HeroDecomposeSuiPianCount) + "。", "确  定",
                         nullptr, true);
    }
}

}  // namespace summon
