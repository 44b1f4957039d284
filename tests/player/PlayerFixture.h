// Small fixture tables and a temporary store for the player-state tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "platform/KeyValueStore.h"
#include "player/DateTime.h"
#include "player/PlayerDatas.h"
#include "support/GameDataBuilders.h"
#include "support/TempPlayerStore.h"

namespace fixture {

// Item ids of the fixture tables.
constexpr int kGold = 1;
constexpr int kHero = 1001;        // melee hero
constexpr int kLongHero = 1002;    // ranged hero
constexpr int kFragment = 2001;    // fragments of kHero
constexpr int kExpPotion = 3001;   // 100 experience
constexpr int kStarStone = 3002;   // hero star stone
// The table holds this one stone for equipment stars, of quality N, and the prompt test counts it
// against an N weapon.
constexpr int kEquipStarStoneN = 3003;
constexpr int kGainSkill = 3004;
constexpr int kEntryStone = 3005;
constexpr int kEquipLevelStone = 3006;
constexpr int kWeaponN = 4001;
constexpr int kWeaponR = 4002;
constexpr int kHelmetN = 4003;
constexpr int kEssence = 5001;

// What value means depends on the type: fragments carry the id of their hero, a potion its
// experience. A float holds ids of this size, such as 1001, exactly.
inline void AddItem(int id, enItemType type, enItemQuality quality = enItemQuality::N, float value = 0) {
    fktest::AddItem({.id = id, .type = type, .quality = quality, .value = value});
}

// Both fixture heroes get the same numbers and differ in id and unit type. The expected values in
// RecordsTest.cpp are worked out from these figures, so a change here means recomputing them
// there.
inline void AddHero(int id, enBattleUnitType type) {
    fktest::AddHero({.id = id, .quality = enItemQuality::SR, .wuShenJiId = 601, .attack = 120, .maxBlood = 1500,
                     .attackGrow = 12.3f, .bloodGrow = 85.7f, .criticalProb = 0.15f, .criticalDamage = 1.8f,
                     .attackSpeed = 1.1f, .moveSpeed = 120.0f, .unitType = type, .attackDistance = 2.5f});
}

// maxTerms limits the entry positions a piece can unlock: for an N weapon the unlock prompt goes
// quiet once 3 are open.
inline void AddEquipment(int id, enEquipmentPosition position, enItemQuality quality, int maxTerms) {
    fktest::AddEquipment({.id = id, .quality = quality, .position = position, .defaultTermNum = 1,
                          .maxTermNum = maxTerms});
}

inline void AddSkill(int id, enSkillType type, enItemQuality quality) {
    SkillData s;
    s.id = id;
    s.skillType = type;
    s.skillQuality = quality;
    GameDatas::skillDatas.insert(id, s);
}

inline void AddEntry(int id, enEquipmentEntryType type) {
    EquipmentEntryData e;
    e.entryId = id;
    e.quality = 1;
    e.entryType = type;
    GameDatas::equipmentEntryDatas.insert(id, e);
}

// The tables are static and shared by the tests of one binary, so they are emptied before the rows
// go in. A test may overwrite rows, because the next SetUp builds them again.
inline void FillTables() {
    GameDatas::ClearGameDatas();
    AddItem(kGold, enItemType::Gold);
    AddHero(kHero, enBattleUnitType::Melee);
    AddHero(kLongHero, enBattleUnitType::Long);
    AddItem(kFragment, enItemType::HeroFragments, enItemQuality::SR, static_cast<float>(kHero));
    AddItem(kExpPotion, enItemType::ExpPotion, enItemQuality::N, 100.0f);
    AddItem(kStarStone, enItemType::UpgradeHeroStar);
    AddItem(kEquipStarStoneN, enItemType::UpgradeEquipmentStar, enItemQuality::N);
    AddItem(kGainSkill, enItemType::HeroGainSkills);
    AddItem(kEntryStone, enItemType::NewEquipmentEntryPosition);
    AddItem(kEquipLevelStone, enItemType::UpgradeEquipmentLevel);
    AddEquipment(kWeaponN, enEquipmentPosition::Weapon, enItemQuality::N, 3);
    AddEquipment(kWeaponR, enEquipmentPosition::Weapon, enItemQuality::R, 4);
    AddEquipment(kHelmetN, enEquipmentPosition::Helmet, enItemQuality::N, 3);
    AddItem(kEssence, enItemType::EquipmentEssence);
    GameDatas::goldItemId = kGold;
    GameDatas::equipmentEssenceId = kEssence;

    // 503 is the one ZhanJi skill of quality R and there is none of SR, which lets a test force a
    // known result or a failed draw through the rates.
    AddSkill(501, enSkillType::ZhanJi, enItemQuality::N);
    AddSkill(502, enSkillType::ZhanJi, enItemQuality::N);
    AddSkill(503, enSkillType::ZhanJi, enItemQuality::R);
    AddSkill(601, enSkillType::WuShenJi, enItemQuality::N);
    // Each quality needs a row first, since at() is used afterwards to change it, here and in the
    // tests. The two rates set below add up to 1.
    for (const auto& m : EnumMembers<enItemQuality>()) GameDatas::zhanJiRates.insert(m.value, 0.0);
    GameDatas::zhanJiRates.at(enItemQuality::N) = 0.5;
    GameDatas::zhanJiRates.at(enItemQuality::R) = 0.5;

    AddEntry(1, enEquipmentEntryType::Attack);
    AddEntry(2, enEquipmentEntryType::Blood);
    AddEntry(3, enEquipmentEntryType::CriticalProb);
    AddEntry(4, enEquipmentEntryType::AttackSpeed);

    // Each kind of consumption costs 100 gold; the quality step is then raised to 500 so that the
    // two prices can be told apart.
    for (const auto& m : EnumMembers<enGoldConsumeType>()) GameDatas::goldConsumeTypeDatas.insert(m.value, 100);
    GameDatas::goldConsumeTypeDatas.at(enGoldConsumeType::EquipmentQuliaty) = 500;
    GameDatas::dismantleEquipmentDatas.insert(enItemQuality::N, 5);
    GameDatas::dismantleEquipmentDatas.insert(enItemQuality::R, 10);
    GameDatas::consumeEquipmentEssenceDatas.insert(enItemQuality::N, 10);
    GameDatas::consumeEquipmentEssenceDatas.insert(enItemQuality::R, 20);

    TalentData melee;
    melee.talentId = 1;
    melee.talentType = enTalentType::MeleeDamage;
    melee.talentGainType = enTalentGainType::Attack;
    melee.maxLevel = 2;
    // Gains are keyed by talent level and start at 1, so a talent at level 0 has no row here.
    melee.talentGainValues.insert(1, 0.05f);
    melee.talentGainValues.insert(2, 0.1f);
    GameDatas::talentDatas.insert(1, melee);
    TalentData ranged = melee;
    ranged.talentId = 2;
    ranged.talentType = enTalentType::LongDamage;
    GameDatas::talentDatas.insert(2, ranged);

    // The first-start test expects tower 2, the gold tower with price 0. Tower 1 stands before it
    // with a price, so simply taking the first row would fail that test.
    GameDatas::towerDatas.insert(1, TowerData{1, enTowerUnlockType::Gold, 500});
    GameDatas::towerDatas.insert(2, TowerData{2, enTowerUnlockType::Gold, 0});
    GameDatas::towerDatas.insert(3, TowerData{3, enTowerUnlockType::Ad, 0});

    auto dungeon = [](int id, enDungeonsType type) {
        DungeonsData d;
        d.id = id;
        d.dungeonsType = type;
        GameDatas::dungenonsDatas.insert(id, std::move(d));
    };
    dungeon(1, enDungeonsType::GoldDungeons);
    dungeon(2, enDungeonsType::EquipmentDungeons);
    // Repeats the type of dungeon 1, so three rows must give two entries in a state that keeps one
    // per type.
    dungeon(3, enDungeonsType::GoldDungeons);

    ShopGoodsData goods;
    goods.goodsId = 0;
    goods.itemId = kStarStone;
    GameDatas::shopGoodsDatas.insert(0, goods);
}

// The clock the tests drive.
struct TestClock {
    // Returns a reference to one static value, so a test moves time by assigning to the result.
    static DateTime& now() {
        static DateTime t = *DateTime::FromParts(2026, 3, 1, 8, 0, 0);
        return t;
    }
};

// Every key and value of a store, for before/after comparisons.
inline std::map<std::string, std::string> Snapshot(const platform::KeyValueStore& store) {
    std::map<std::string, std::string> out;
    for (const auto& key : store.Keys()) {
        // The fallback text carries the integer reading, so a key for which GetString falls back
        // still shows its value: an integer 5 appears as "<int:5>".
        out[key] = store.GetString(key, "<int:" + std::to_string(store.GetInt(key, -999999)) + ">");
    }
    return out;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        FillTables();
        CommonFunctions::SetRandomSeed(12345);
        // The clock is static and some tests move it, so it goes back to 08:00 before each test.
        TestClock::now() = *DateTime::FromParts(2026, 3, 1, 8, 0, 0);
        // The source reads TestClock at each call, so later changes of the clock take effect at
        // once.
        PlayerClock::SetSource([] { return TestClock::now(); });
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::onStartTimer = nullptr;
        PlayerDatas::onUploadPlayerData = nullptr;
        PlayerDatas::deviceIdentifier = [] { return std::string("device-1"); };
        // Local time is 16:00 while the player clock says 08:00, so a user identifier built from
        // the wrong clock would not match.
        PlayerDatas::localClock = [] {
            return PlayerDatas::LocalTime{*DateTime::FromParts(2026, 3, 1, 16, 0, 0), 250};
        };
        OpenStore();
    }

    // The player state, hooks, clock source and tables are static and would otherwise carry over
    // into the next test.
    void TearDown() override {
        save_.Close();
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::deviceIdentifier = nullptr;
        PlayerDatas::localClock = nullptr;
        PlayerClock::SetSource(nullptr);
        GameDatas::ClearGameDatas();
    }

    void OpenStore() { save_.Open(); }
    // Closing and reopening in mid-test makes the next read come from the file and not from an
    // open store.
    void CloseStore() { save_.Close(); }

    platform::KeyValueStore& store() { return save_.store(); }
    std::filesystem::path StorePath() const { return save_.File(); }

    fktest::TempPlayerStore save_{"fk_player_"};
};

}  // namespace fixture
