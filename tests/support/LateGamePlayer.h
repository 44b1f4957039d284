#pragma once
// A late-game player built in memory over the tables already loaded (the game's real content or a
// test's own): 200 heroes across every hero of the table, 600 pieces of equipment (400 worn), every
// campaign level passed, tasks in every state, talents learned, every dungeon kind, a full bag of props.
// For benchmarks and screen tests that need "a save like a player's after months". Nothing is written
// to a store; save the parts a test needs itself.
#include <memory>
#include <vector>

#include "data/GameDatas.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"

namespace fktest {

inline void FillLateGamePlayer() {
    std::vector<int> heroes;
    std::vector<int> pieces;
    std::vector<int> props;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        if (item->itemType == enItemType::Hero) {
            heroes.push_back(id);
        } else if (item->itemType == enItemType::Equipment) {
            pieces.push_back(id);
        } else {
            props.push_back(id);
        }
    }
    PlayerDatas::playerHeroDataList.clear();
    for (int i = 0; i < 200 && !heroes.empty(); ++i) {
        auto hero = std::make_shared<PlayerHeroData>(heroes[static_cast<std::size_t>(i) % heroes.size()],
                                                     PlayerDatas::GetNewBagPosnr());
        hero->set_heroLevel(40 + i % 60);
        hero->set_currentExp(i * 7);
        hero->set_heroStar(i % 26);
        hero->arrayingPositionId = i < 5 ? i : -1;
        hero->isNew = i % 9 == 0;
        PlayerDatas::playerHeroDataList.push_back(hero);
    }
    PlayerDatas::playerEquipmentDataList.clear();
    for (int i = 0; i < 600 && !pieces.empty(); ++i) {
        auto piece = std::make_shared<PlayerEquipmentData>(pieces[static_cast<std::size_t>(i) % pieces.size()]);
        piece->set_equipmentLevel(1 + i % 100);
        piece->set_equipmentStar(i % 51);
        piece->playerHeroBagPosnr = i < 400 && !PlayerDatas::playerHeroDataList.empty()
                                        ? PlayerDatas::playerHeroDataList[static_cast<std::size_t>(i) % 200]->bagPosnr
                                        : -1;
        PlayerDatas::playerEquipmentDataList.push_back(piece);
    }
    for (std::size_t i = 0; i < props.size(); ++i) {
        PlayerDatas::playerOrdinaryItemDatas.insert_or_assign(
            props[i], std::make_shared<PlayerItemData>(props[i], 50 + static_cast<int>(i) * 7));
    }
    for (const auto& [id, level] : GameDatas::levelDatas) {
        PlayerDatas::playerLevelDatas.insert_or_assign(id, PlayerLevelData(id, 1 + id % 3, 30.5f + static_cast<float>(id % 90)));
    }
    int n = 0;
    for (const auto& [id, task] : GameDatas::taskDatas) {
        PlayerDatas::playerTaskData->taskStatuss.insert_or_assign(id, static_cast<enTaskStatus>(n++ % 3));
    }
    for (const auto& [id, talent] : GameDatas::talentDatas) {
        PlayerTalentData learned(id);
        learned.set_talentLevel(1 + id % std::max(1, talent.maxLevel));
        PlayerDatas::playerTalentDatas.insert_or_assign(id, learned);
    }
    PlayerDatas::set_playerLevel(90);
}

}  // namespace fktest
