#pragma once
// A late-game player for screenshots and benchmarks: 200 heroes of every kind at high levels and
// stars with war-skills, 600 pieces of equipment (the first heroes wearing six each), and stacks of
// every prop the hero screens list. Call after the tables are loaded and a save is open.
#include <memory>

#include "data/GameDatas.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"

namespace herotest {

inline void FillLateGameSave(int heroCount = 200, int pieceCount = 600) {
    PlayerDatas::set_playerLevel(100);
    std::vector<int> heroKinds;
    std::vector<int> pieceKinds;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        if (item->itemType == enItemType::Hero) heroKinds.push_back(id);
        if (item->itemType == enItemType::Equipment) pieceKinds.push_back(id);
    }
    std::vector<int> skills;
    for (const auto& [id, skill] : GameDatas::skillDatas) {
        if (skill.skillType == enSkillType::ZhanJi) skills.push_back(id);
    }
    auto& heroes = PlayerDatas::playerHeroDataList;
    for (int i = 0; i < heroCount && !heroKinds.empty(); ++i) {
        auto hero = std::make_shared<PlayerHeroData>(heroKinds[static_cast<std::size_t>(i) % heroKinds.size()],
                                                     PlayerDatas::GetNewBagPosnr());
        hero->set_heroLevel(40 + i % 60);
        hero->set_heroStar(i % 26);
        hero->isNew = i % 7 == 0;
        hero->arrayingPositionId = i < 5 ? i : -1;
        for (int s = 0; s < hero->GetMaxZhanJiCount() && !skills.empty(); ++s) {
            hero->zhanJiList.insert(s, skills[static_cast<std::size_t>(i * 5 + s) % skills.size()]);
        }
        heroes.push_back(hero);
    }
    PlayerDatas::SavePlayerHeroDatas();
    // Pieces: six per hero for the first heroes, one of each position, the rest in the storeroom.
    std::vector<std::vector<int>> byPosition(6);
    for (int id : pieceKinds) {
        const auto* data = dynamic_cast<const EquipmentData*>(GameDatas::FindItemData(id));
        if (data != nullptr) byPosition[static_cast<std::size_t>(EnumValue(data->position))].push_back(id);
    }
    for (int i = 0; i < pieceCount; ++i) {
        const auto& kinds = byPosition[static_cast<std::size_t>(i % 6)];
        if (kinds.empty()) continue;
        auto piece = std::dynamic_pointer_cast<PlayerEquipmentData>(
            GameCore::AddPlayerItem(kinds[static_cast<std::size_t>(i / 6) % kinds.size()], 1));
        if (!piece) continue;
        piece->set_equipmentLevel(1 + i % 50);
        const int owner = i / 6;
        if (owner < static_cast<int>(heroes.size()) && owner < 60) piece->playerHeroBagPosnr = heroes[static_cast<std::size_t>(owner)]->bagPosnr;
    }
    PlayerDatas::SavePlayerEquipmentDatas();
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        switch (item->itemType) {
            case enItemType::ExpPotion:
            case enItemType::UpgradeHeroStar:
            case enItemType::WashingSkill:
            case enItemType::HeroGainSkills:
            case enItemType::UpgradeEquipmentLevel:
            case enItemType::UpgradeEquipmentStar:
            case enItemType::HeroFragments:
            case enItemType::EquipmentEssence: GameCore::AddPlayerItem(id, 5000); break;
            default: break;
        }
    }
    GameCore::AddPlayerItem(GameDatas::goldItemId, 50000000);
}

}  // namespace herotest
