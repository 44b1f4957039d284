// Reading the whole state of a late-game player, and saving its hero list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "platform/KeyValueStore.h"
#include "player/PlayerDatas.h"

namespace {

// A large save in a temporary folder, with PlayerDatas pointed at it for as long as the object
// lives. PlayerDatas, its store and the clock are static, so only one of these may exist at a
// time; each benchmark makes its own and the destructor puts the shared state back.
struct LateGameSave {
    std::filesystem::path dir;
    std::unique_ptr<platform::KeyValueStore> store;

    LateGameSave() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fk_player_bench_XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, which is why the pattern is a writable
        // string.
        dir = mkdtemp(pattern.data());
        store = std::make_unique<platform::KeyValueStore>(dir / "save.db");
        // PlayerDatas gets a bare pointer while this object keeps ownership. It has to be set
        // before the first read below.
        PlayerDatas::SetStore(store.get());
        CommonFunctions::SetRandomSeed(1);
        // A fixed clock and a fixed random seed make every run start from the same day and the
        // same data.
        PlayerClock::SetSource([] { return *DateTime::FromParts(2026, 3, 1, 8, 0, 0); });
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::ReadPlayerDatas(2);  // a first start

        for (int i = 0; i < 200; ++i) {
            // Ids repeat after 60, so 200 heroes cover 1000 to 1059: the first 20 ids occur four
            // times and the other 40 three times.
            auto hero = std::make_shared<PlayerHeroData>(1000 + i % 60, PlayerDatas::GetNewBagPosnr());
            hero->set_heroLevel(40 + i % 60);
            hero->set_currentExp(i * 7);
            hero->set_heroStar(i % 26);
            // Heroes 0 to 5 take positions 0 to 5; -1 marks the rest as not placed.
            hero->arrayingPositionId = i < 6 ? i : -1;
            hero->isNew = false;
            // Five consecutive ids that wrap at 540, so they never repeat within one hero. Hero 38
            // gets 539, 500, 501, 502 and 503.
            for (int s = 1; s <= 5; ++s) hero->zhanJiList.insert(s, 500 + (i + s) % 40);
            PlayerDatas::playerHeroDataList.push_back(hero);
        }
        for (int i = 0; i < 600; ++i) {
            auto piece = std::make_shared<PlayerEquipmentData>(4000 + i % 36);
            piece->set_equipmentLevel(1 + i % 100);
            piece->set_equipmentStar(i % 51);
            piece->set_initAttackBonusRate(0.05f + static_cast<float>(i % 17) * 0.01f);
            piece->set_initBloodBonusRate(0.07f + static_cast<float>(i % 13) * 0.01f);
            // The first 400 pieces use each number from 0 to 199 twice, for example pieces 5 and
            // 205 both get 5. The last 200 get -1.
            piece->playerHeroBagPosnr = i < 400 ? i % 200 : -1;
            piece->unlockEntryPositionCount = 4;
            for (int e = 0; e < 4; ++e) {
                // The first value runs from 1 to 50 and wraps: piece 48 gets 49, 50, 1 and 2, with
                // rates from 0.01 to 0.04.
                piece->entryDatas.insert(e, PlayerEquipmentEntryData(1 + (i + e) % 50, 0.01f * static_cast<float>(e + 1)));
            }
            PlayerDatas::playerEquipmentDataList.push_back(piece);
        }
        for (int i = 0; i < 80; ++i) {
            PlayerDatas::playerOrdinaryItemDatas.insert(3000 + i, std::make_shared<PlayerItemData>(3000 + i, 10 + i));
        }
        for (int i = 1; i <= 1000; ++i) {
            // The second value cycles through 1, 2 and 3, and the last runs from 30.5 to 119.5
            // before it repeats.
            PlayerDatas::playerLevelDatas.insert(i, PlayerLevelData(i, 1 + i % 3, 30.5f + static_cast<float>(i % 90)));
        }
        for (int i = 0; i < 60; ++i) {
            PlayerDatas::playerTaskData->taskStatuss.insert(i, static_cast<enTaskStatus>(i % 3));
        }
        for (int i = 0; i < 40; ++i) {
            PlayerTalentData talent(i);
            talent.set_talentLevel(1 + i % 5);
            PlayerDatas::playerTalentDatas.insert(i, talent);
        }
        for (const auto& member : EnumMembers<enDungeonsType>()) {
            PlayerDatas::playerDungonsDatas.insert_or_assign(member.value, PlayerDungeonsData(member.value));
        }
        // Lives until the constructor ends, so the nine saves below go out as one commit, before
        // any benchmark loop starts.
        platform::KeyValueStore::CommitScope scope(*store);
        PlayerDatas::SavePlayerHeroDatas();
        PlayerDatas::SavePlayerEquipmentDatas();
        PlayerDatas::SavePlayerOrdinaryItemDatas();
        PlayerDatas::SavePlayerLevelDatas();
        PlayerDatas::SavePlayerTaskData();
        PlayerDatas::SavePlayerTalentDatas();
        PlayerDatas::SavePlayerDungeonsDatas();
        PlayerDatas::SavePlayerShopData();
        PlayerDatas::SavePlayerStatisticsData();
    }

    ~LateGameSave() {
        // The order matters: PlayerDatas lets go of the store before it is closed, and the store
        // is closed before its folder is deleted.
        PlayerDatas::SetStore(nullptr);
        store.reset();
        PlayerDatas::ResetPlayerDatas();
        PlayerClock::SetSource(nullptr);
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(dir, ignored);
    }
};

void BM_ReadLateGamePlayer(benchmark::State& state) {
    LateGameSave save;
    for (auto _ : state) {
        PlayerDatas::ReadPlayerDatas(2);
        benchmark::DoNotOptimize(PlayerDatas::playerHeroDataList.data());
    }
    // Taken after the last read, so the counters describe what came back from the store.
    state.counters["heroes"] = static_cast<double>(PlayerDatas::playerHeroDataList.size());
    state.counters["equipment"] = static_cast<double>(PlayerDatas::playerEquipmentDataList.size());
    state.counters["levels"] = static_cast<double>(PlayerDatas::playerLevelDatas.size());
}
BENCHMARK(BM_ReadLateGamePlayer)->Unit(benchmark::kMillisecond);

// One durable save of the 200-hero list (the store's flush included).
void BM_SaveHeroList(benchmark::State& state) {
    LateGameSave save;
    PlayerDatas::ReadPlayerDatas(2);
    for (auto _ : state) PlayerDatas::SavePlayerHeroDatas();
    // The text is built once more here, outside the timing, just to report its size.
    state.counters["bytes"] = static_cast<double>(PlayerDatas::PlayerHeroDatasText().size());
}
BENCHMARK(BM_SaveHeroList)->Unit(benchmark::kMillisecond);

// The same save inside a rule's commit scope: the text and the write without the flush.
void BM_SaveHeroListInsideScope(benchmark::State& state) {
    LateGameSave save;
    PlayerDatas::ReadPlayerDatas(2);
    // Declared after save, so it is destroyed first and closes while the store still exists. That
    // closing also falls after the loop and is not timed.
    platform::KeyValueStore::CommitScope scope(*save.store);
    for (auto _ : state) PlayerDatas::SavePlayerHeroDatas();
}
BENCHMARK(BM_SaveHeroListInsideScope)->Unit(benchmark::kMillisecond);

}  // namespace
