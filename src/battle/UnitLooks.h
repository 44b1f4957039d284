#pragma once
// How a hero's built-in figure is tinted, shared by the battle field (the figure on the field) and the
// game's pictures (the hero's head on its god-skill button and portraits), so both show the same hero.
// Header only: it needs the engine's figure description and the data enumerations, nothing of the battle.
#include <cstdint>

#include "data/Enums.h"
#include "engine/media/AnimationView.h"

namespace unitlooks {

inline engine::Color HueColour(std::uint32_t h) {
    static const engine::Color kPalette[] = {
        engine::Color::FromRGBA(0x3A8AD2FF), engine::Color::FromRGBA(0x5BB5E8FF), engine::Color::FromRGBA(0x9A6AD8FF),
        engine::Color::FromRGBA(0x3FA56AFF), engine::Color::FromRGBA(0xE0A630FF), engine::Color::FromRGBA(0xE8F0FAFF),
    };
    return kPalette[h % (sizeof(kPalette) / sizeof(kPalette[0]))];
}

// The hero's figure: armour colour from its id, weapon from its fighting kind.
inline engine::FigureAppearance HeroLook(int heroId, enBattleUnitType type) {
    engine::FigureAppearance look;
    const auto id = static_cast<std::uint32_t>(heroId);
    look.primary = HueColour(id * 2654435761u >> 7);
    look.accent = engine::Color::FromRGBA(0xF5C85CFF);
    look.weapon = type == enBattleUnitType::Long ? (id % 2 ? engine::WeaponKind::Staff : engine::WeaponKind::Bow)
                                                 : (id % 3 == 0 ? engine::WeaponKind::Axe : engine::WeaponKind::Sword);
    return look;
}

}  // namespace unitlooks
