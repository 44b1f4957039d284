// Cost of the game rules: one rule with its durable save, and one run of the timer routine that
// the shell calls at the end of every frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "support/GameDataBuilders.h"

namespace {

// Item ids shared by the tables and the calls below. AddPlayerItem receives just an id and a
// count, so the ranges must stay apart: 1 to 3, 1000 to 1059 for heroes, 3000 for the weapon and
// 4000 to 4039 for plain items.
constexpr int kGold = 1;
constexpr int kPotion = 2;
constexpr int kEssence = 3;
constexpr int kFirstHero = 1000;
constexpr int kHeroKinds = 60;
constexpr int kWeapon = 3000;

// The rules' monotonic clock, in milliseconds. Nothing advances it, so no time passes for the
// rules during a benchmark.
std::int64_t g_milliseconds = 1000;

// Adds a table row with just an id, a type and a value; the other fields keep their defaults.
void Item(int id, enItemType type, float value = 0) {
    fktest::AddItem({.id = id, .type = type, .value = value});
}

// Tables and a save the size of a player some weeks in: 60 heroes, 200 pieces of equipment,
// 40 item stacks, 60 tasks, every dungeon and shop.
class Player {
public:
    // Builds the whole state in dependency order: tables and clock, GameCore, the store, an empty
    // player read from it, and then the grants, which need all of these.
    Player() {
        const char* base = std::getenv("FK_BENCH_DIR");
        std::string patternText = std::string(base ? base : "/tmp") + "/fk_rules_bench_XXXXXX";
        char* pattern = patternText.data();
        if (!mkdtemp(pattern)) std::abort();
        dir_ = pattern;
        platform::Log::SetStderrEnabled(false);
        // Seeded before anything is granted, so the random draws repeat from one Player to the
        // next.
        CommonFunctions::SetRandomSeed(7);
        FillTables();
        GameCore::SetMonotonicMillisecondsSource([] { return g_milliseconds; });
        // Ties the server time to the same reading the clock source returns, so the two agree from
        // the start.
        GameCore::SetServerTime(*DateTime::FromParts(2026, 3, 1, 8, 0, 0), g_milliseconds);
        GameCore::Init();
        // With no start callback, the timer routine runs just where this code calls it.
        PlayerDatas::onStartTimer = nullptr;
        PlayerDatas::deviceIdentifier = [] { return std::string("bench-device"); };
        store_ = std::make_unique<platform::KeyValueStore>(dir_ / "save.db");
        PlayerDatas::SetStore(store_.get());
        // PlayerDatas is static, so whatever an earlier Player left is dropped before the new
        // store is read.
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::ReadPlayerDatas(2);
        PlayerDatas::currentGuide = enGuide::End;
        PlayerDatas::set_playerLevel(1000);
        for (int i = 0; i < kHeroKinds; ++i) {
            // AddPlayerItem returns a general item pointer, and the cast gives null if the id is
            // not a hero's. The first five heroes take positions 0 to 4.
            auto hero = std::dynamic_pointer_cast<PlayerHeroData>(GameCore::AddPlayerItem(kFirstHero + i, 1));
            if (i < 5) GameCore::SetArrayingPositionId(hero, i);
        }
        for (int i = 0; i < 200; ++i) GameCore::AddPlayerItem(kWeapon, 1);
        for (int i = 0; i < 40; ++i) GameCore::AddPlayerItem(4000 + i, 3);
        // A billion still fits a 32-bit int and leaves the level-up loop a large stock of gold and
        // potions to draw on.
        GameCore::AddPlayerItem(kGold, 1000000000);
        GameCore::AddPlayerItem(kPotion, 1000000000);
        GameCore::CheckTimerOnce();  // the first run refreshes every shop
    }
    ~Player() {
        // Player state goes first, then the store is detached, closed, and its folder deleted.
        // Closing it before detaching would leave PlayerDatas with a dangling pointer.
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::SetStore(nullptr);
        store_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

private:
    static void FillTables() {
        // The tables outlive a Player, so they are emptied before being filled again for the next
        // one.
        GameDatas::ClearGameDatas();
        Item(kGold, enItemType::Gold);
        Item(kPotion, enItemType::ExpPotion, 1.0f);
        Item(kEssence, enItemType::EquipmentEssence);
        GameDatas::goldItemId = kGold;
        GameDatas::equipmentEssenceId = kEssence;
        for (const auto& m : EnumMembers<enItemQuality>()) GameDatas::dismantleEquipmentDatas.insert(m.value, 5);
        for (int i = 0; i < kHeroKinds; ++i) {
            // Attack runs from 100 to 159 and blood from 1000 to 1059, so no two kinds of hero
            // have the same base values.
            fktest::AddHero({.id = kFirstHero + i, .attack = 100 + i, .maxBlood = 1000 + i, .attackGrow = 10.0f,
                             .bloodGrow = 80.0f, .criticalProb = 0.1f, .criticalDamage = 1.5f, .attackSpeed = 1.0f,
                             .moveSpeed = 100.0f, .attackDistance = 2.0f});
        }
        // Every new piece opens with three entries and can hold five, drawn from the qualities 1
        // to 7 filled in below.
        fktest::AddEquipment({.id = kWeapon, .defaultTermNum = 3, .maxTermNum = 5, .minTermQuality = 1,
                              .maxTermQuality = 7});
        for (int i = 0; i < 40; ++i) Item(4000 + i, enItemType::Item);
        for (int i = 0; i < 8; ++i) {
            EquipmentEntryData e;
            e.entryId = i + 1;
            // Eight entries over seven qualities: entries 1 to 7 get qualities 1 to 7, and entry 8
            // gets quality 1 again.
            e.quality = 1 + i % 7;
            e.randomProb = 1.0f;
            e.entryType = static_cast<enEquipmentEntryType>(i);
            e.minValue = 0.01f;
            e.maxValue = 0.05f;
            GameDatas::equipmentEntryDatas.insert(e.entryId, e);
        }
        for (const auto& m : EnumMembers<enEquipmentPosition>()) {
            EquipmentAttributeBonusData bonus;
            bonus.equipmentPosition = m.value;
            bonus.minAttackBonusRate = 0.05f;
            bonus.maxAttackBonusRate = 0.1f;
            GameDatas::equipmentAttributeBonusDatas.insert(m.value, bonus);
        }
        for (const auto& m : EnumMembers<enGoldConsumeType>()) GameDatas::goldConsumeTypeDatas.insert(m.value, 100);
        for (int i = 0; i < 60; ++i) {
            TaskData t;
            t.taskId = i + 1;
            // Types, conditions and groups cycle at 3, 10 and 5, which spreads the 60 tasks over
            // different combinations; each group gets 12 tasks.
            t.taskType = static_cast<enTaskType>(i % 3);
            t.conditionType = static_cast<enTaskConditionType>(i % 10);
            t.set_conditionValue(1000000 + i);
            t.taskGroupId = i % 5;
            GameDatas::taskDatas.insert(i + 1, std::move(t));
        }
        for (int i = 0; i < 40; ++i) {
            ShopGoodsData g;
            g.goodsId = i;
            g.itemId = 4000 + i;
            // The 40 goods are dealt out in turn, ten to each of four shop types, and each sells
            // one of the plain items from 4000 up.
            g.shopType = static_cast<enShopType>(i % 4);
            g.prop = 0.3f;
            g.set_sellCount(1);
            g.buyConsumeCount = 10;
            GameDatas::shopGoodsDatas.insert(i, g);
        }
        for (const auto& m : EnumMembers<enDungeonsType>()) {
            DungeonsData d;
            // Table ids are the enum value plus one, so the kind with value 0 is stored under id
            // 1.
            const int id = static_cast<int>(m.value) + 1;
            d.id = id;
            d.dungeonsType = m.value;
            GameDatas::dungenonsDatas.insert(id, std::move(d));
        }
        TowerData tower;
        tower.towerId = 1;
        GameDatas::towerDatas.insert(1, tower);
    }

    std::filesystem::path dir_;
    std::unique_ptr<platform::KeyValueStore> store_;
};

// One hero-level rule: potion and gold consumed, hero saved, battle-value tasks, statistics -
// one durable commit of four keys.
void BM_UpgradeHeroLevel(benchmark::State& state) {
    Player player;
    // Both come from the constructor's grants and are held across the loop, so every iteration
    // works on the same hero and its changes carry over to the next.
    const auto hero = PlayerDatas::playerHeroDataList.at(0);
    const auto potion = *PlayerDatas::playerOrdinaryItemDatas.find(kPotion);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GameCore::UpgradeHeroLevel(hero, potion));
    }
}
// Five repetitions, with just the summary figures printed. The function runs anew for each one, so
// every repetition has a freshly built Player, made outside the timing.
BENCHMARK(BM_UpgradeHeroLevel)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A new piece of equipment with its three opening entries, then dismantled again: two durable
// commits. Every entry opened re-checks the battle value; the equipment list (200 pieces) is
// written once per rule.
void BM_GrantAndDismantlePiece(benchmark::State& state) {
    Player player;
    for (auto _ : state) {
        // The piece granted here is the one dismantled on the next line, so the list does not keep
        // growing and iterations stay comparable.
        auto piece = std::dynamic_pointer_cast<PlayerEquipmentData>(GameCore::AddPlayerItem(kWeapon, 1));
        GameCore::DoDismantleEquipment(piece);
    }
}
BENCHMARK(BM_GrantAndDismantlePiece)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One run of the timer routine with nothing due, as on almost every frame.
void BM_CheckTimerNothingDue(benchmark::State& state) {
    // The constructor has already run the timer once and the clock stands still at 1000, so the
    // calls below find nothing newly due.
    Player player;
    for (auto _ : state) {
        GameCore::CheckTimerOnce();
    }
}
BENCHMARK(BM_CheckTimerNothingDue)->Unit(benchmark::kNanosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
