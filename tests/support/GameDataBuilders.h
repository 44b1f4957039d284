/*
 * Copies plain spec structs into game records and inserts them into the static tables of GameDatas
 * under the spec's id. Items, heroes and equipment share gameItemDatas, so their ids must differ
 * from one another, while enemies have enemyDatas and ids of their own. The tables are
 * process-wide: what one test adds stays until something clears it.
 */
#pragma once
// Builders for the GameDatas records the tests and benchmarks fill their small tables with. Every
// field of a spec starts at the value a fresh record holds, so a caller names only what its table
// needs; the scrambled hero growth values are left unset unless given.
#include <memory>
#include <optional>
#include <string>

#include "data/GameDatas.h"

namespace fktest {

// `type` only sets the tag, and AddItem builds a plain ItemData whatever it says. Use AddHero or
// AddEquipment where code expects the HeroData or EquipmentData record behind the tag.
struct ItemSpec {
    int id = 0;
    enItemType type = enItemType::Item;
    std::string name;
    enItemQuality quality = enItemQuality::N;
    float value = 0;
    bool upgrade = false;
};

// Adds an item kind to GameDatas::gameItemDatas.
inline void AddItem(const ItemSpec& spec) {
    auto item = std::make_unique<ItemData>();
    item->itemId = spec.id;
    item->itemType = spec.type;
    item->itemName = spec.name;
    item->itemQuality = spec.quality;
    item->itemValue = spec.value;
    item->isUpgrade = spec.upgrade;
    // Ownership moves into the table here, so every field has to be set before this line.
    GameDatas::gameItemDatas.insert(spec.id, std::move(item));
}

struct HeroSpec {
    int id = 0;
    std::string name;
    enItemQuality quality = enItemQuality::N;
    int wuShenJiId = 0;
    int attack = 0;
    int maxBlood = 0;
    // Optional so that "not given" differs from 0: an empty value skips the setter, while 0 is
    // stored as a real growth of 0.
    std::optional<float> attackGrow;
    std::optional<float> bloodGrow;
    float criticalProb = 0;
    float criticalDamage = 0;
    float attackSpeed = 0;
    float moveSpeed = 0;
    enBattleUnitType unitType = enBattleUnitType::Melee;
    float attackDistance = 0;
};

// Adds a hero kind to GameDatas::gameItemDatas.
inline void AddHero(const HeroSpec& spec) {
    auto hero = std::make_unique<HeroData>();
    hero->itemId = spec.id;
    // Fixed here and not part of the spec, because code that walks the shared table, such as
    // FillLateGamePlayer, tells the kinds apart by this tag.
    hero->itemType = enItemType::Hero;
    hero->itemName = spec.name;
    hero->itemQuality = spec.quality;
    hero->wuShenJiId = spec.wuShenJiId;
    // Attack and blood go through their setters even at the default 0, unlike the growth values
    // below.
    hero->set_attack(spec.attack);
    hero->set_maxBlood(spec.maxBlood);
    if (spec.attackGrow) hero->set_attackGrow(*spec.attackGrow);
    if (spec.bloodGrow) hero->set_bloodGrow(*spec.bloodGrow);
    hero->criticalProb = spec.criticalProb;
    hero->criticalDamage = spec.criticalDamage;
    hero->attackSpeed = spec.attackSpeed;
    hero->moveSpeed = spec.moveSpeed;
    hero->battleUnitItemType = spec.unitType;
    hero->attackDistance = spec.attackDistance;
    GameDatas::gameItemDatas.insert(spec.id, std::move(hero));
}

struct EquipmentSpec {
    int id = 0;
    std::string name;
    enItemQuality quality = enItemQuality::N;
    enEquipmentPosition position = enEquipmentPosition::Weapon;
    // The four term numbers reach the record exactly as given, so the caller picks minimum and
    // maximum values that fit together.
    int defaultTermNum = 0;
    int maxTermNum = 0;
    int minTermQuality = 0;
    int maxTermQuality = 0;
};

// Adds an equipment kind to GameDatas::gameItemDatas.
inline void AddEquipment(const EquipmentSpec& spec) {
    auto e = std::make_unique<EquipmentData>();
    e->itemId = spec.id;
    e->itemType = enItemType::Equipment;
    e->itemName = spec.name;
    e->itemQuality = spec.quality;
    e->position = spec.position;
    e->defaultTermNum = spec.defaultTermNum;
    e->maxTermNum = spec.maxTermNum;
    e->minTermQuality = spec.minTermQuality;
    e->maxTermQuality = spec.maxTermQuality;
    GameDatas::gameItemDatas.insert(spec.id, std::move(e));
}

struct EnemySpec {
    int id = 0;
    enEnemyType type = enEnemyType::Ordinary;
    std::string name;
    enBattleUnitType unitType = enBattleUnitType::Melee;
    int attack = 0;
    int maxBlood = 0;
    // Plain floats, unlike the hero's growth values: leaving them out writes 0 into the record.
    float attackGrow = 0;
    float bloodGrow = 0;
    float criticalProb = 0;
    float criticalDamage = 0;
    float attackSpeed = 0;
    float moveSpeed = 0;
    float attackDistance = 0;
};

// Adds an enemy kind to GameDatas::enemyDatas.
inline void AddEnemy(const EnemySpec& spec) {
    EnemyData e;
    e.enemyId = spec.id;
    e.enemyType = spec.type;
    e.enemyName = spec.name;
    e.battleUnitType = spec.unitType;
    // The spec's `attack` and `maxBlood` fill the record's initial values, to which the growth
    // fields are separate.
    e.initAttack = spec.attack;
    e.initMaxBlood = spec.maxBlood;
    e.attackGrow = spec.attackGrow;
    e.bloodGrow = spec.bloodGrow;
    e.criticalProb = spec.criticalProb;
    e.criticalDamage = spec.criticalDamage;
    e.attackSpeed = spec.attackSpeed;
    e.moveSpeed = spec.moveSpeed;
    e.attackDistance = spec.attackDistance;
    GameDatas::enemyDatas.insert(spec.id, e);
}

}  // namespace fktest
