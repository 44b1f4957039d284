// The main hub's per-frame refresh (gold and the eight red dots) over a late-game save: 200 heroes,
// 600 pieces of equipment, 1 000 levels passed, the game's own data tables.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "platform/KeyValueStore.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/hub/HubRedDots.h"
#include "screens/hub/StartGamePanel.h"

namespace {

// Times the hub screen's refresh and its hero dot scan on a generated late-game save, once with
// work waiting and once with nothing to do. Each benchmark builds its own LateGame before its
// timed loop, so loading the tables, filling the player and creating the screen stay out of the
// figures. The fixture fills the static state of PlayerDatas and GameCore, which the hub and the
// scan then read, so only one fixture may be alive at a time. The loops call the refresh or the
// scan directly and run no app frames.
std::vector<int> IdsOfType(bool (*pick)(const ItemData&)) {
    std::vector<int> ids;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        // An entry may hold a null pointer, so it is tested before pick dereferences it.
        if (item && pick(*item)) ids.push_back(id);
    }
    return ids;
}

// wornByAll: every piece is worn and no prop is held (nothing to do anywhere: each check runs to the
// end for every hero); otherwise a third of the pieces lie in the bag and props are held.
struct LateGame {
    std::filesystem::path dir;
    std::unique_ptr<platform::KeyValueStore> store;
    std::unique_ptr<engine::App> app;
    // Not owned: the screen is created under the app's root, so the pointer is dead once app is
    // reset.
    StartGamePanel* hub = nullptr;

    explicit LateGame(bool nothingToDo) {
        // A named, mutable string is needed because mkdtemp writes the unique suffix over the X
        // characters in place.
        std::string pattern = (std::filesystem::temp_directory_path() / "fk_hub_bench_XXXXXX").string();
        dir = mkdtemp(pattern.data());
        store = std::make_unique<platform::KeyValueStore>(dir / "save.db");
        PlayerDatas::SetStore(store.get());
        // A fixed seed repeats the same random draws from run to run, which keeps timings
        // comparable.
        CommonFunctions::SetRandomSeed(1);
        GameDatas::SetAssetsRoot(FK_ASSETS_DIR);
        if (const auto error = GameDatas::TryLoadGameDatas()) std::abort();
        GameCore::Init();
        GameCore::SetTimerRoutineStarter([](std::function<void()>) {});  // no timer routine here
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::ReadPlayerDatas(2);

        const auto heroes = IdsOfType([](const ItemData& i) { return i.itemType == enItemType::Hero; });
        const auto pieces = IdsOfType([](const ItemData& i) { return i.itemType == enItemType::Equipment; });
        PlayerDatas::set_playerLevel(60);
        for (int i = 0; i < 200; ++i) {
            // Ids repeat when the table has fewer than 200 heroes. The table must hold at least
            // one, since the modulo divides by its size.
            auto hero = std::make_shared<PlayerHeroData>(heroes[static_cast<std::size_t>(i) % heroes.size()],
                                                         PlayerDatas::GetNewBagPosnr());
            hero->set_heroLevel(60);
            hero->set_heroStar(i % 25);
            // The first five heroes take positions 0 to 4 and the rest get -1.
            hero->arrayingPositionId = i < 5 ? i : -1;
            hero->isNew = false;
            PlayerDatas::playerHeroDataList.push_back(hero);
        }
        for (int i = 0; i < 600; ++i) {
            auto piece = std::make_shared<PlayerEquipmentData>(pieces[static_cast<std::size_t>(i) % pieces.size()]);
            // Levels cycle through 1 to 100 and stars through 0 to 50, so piece 599 gets level 100
            // and star 38.
            piece->set_equipmentLevel(1 + i % 100);
            piece->set_equipmentStar(i % 51);
            const bool worn = nothingToDo || i < 400;
            // Heroes must exist by now, as the piece stores its wearer's bagPosnr. Hero 0 wears
            // pieces 0 and 200, plus piece 400 when nothingToDo is set; otherwise pieces 400 to
            // 599 get -1.
            piece->playerHeroBagPosnr = worn ? PlayerDatas::playerHeroDataList[static_cast<std::size_t>(i) % 200]->bagPosnr : -1;
            PlayerDatas::playerEquipmentDataList.push_back(piece);
        }
        for (int i = 1; i <= 1000; ++i) PlayerDatas::playerLevelDatas.insert(i, PlayerLevelData(i, 3, 60.0f));
        if (!nothingToDo) {
            for (const auto& [id, item] : GameDatas::gameItemDatas) {
                if (item && item->itemType != enItemType::Hero && item->itemType != enItemType::Equipment &&
                    item->itemType != enItemType::HeroFragments) {
                    GameCore::AddPlayerItem(id, 50);
                }
            }
        } else {
            PlayerDatas::playerOrdinaryItemDatas.clear();
            // Bound by reference so that the zero lands in the stored dungeon and not in a copy.
            for (auto& [type, dungeon] : PlayerDatas::playerDungonsDatas) dungeon.enableCount = 0;
            PlayerDatas::playerCallHeroData->isCallOneEnable = false;
            PlayerDatas::playerCallHeroData->isCallTenEnable = false;
        }

        engine::AppConfig config;
        config.headless = true;
        config.width = 1920;
        config.height = 1080;
        config.fixedStep = 1.0f / 60.0f;
        app = std::make_unique<engine::App>(config);
        hub = engine::CreateScreen<StartGamePanel>(app->Root());
        if (hub == nullptr) std::abort();
    }
    // The app goes first, while the store and player data its screen may use still exist.
    // PlayerDatas then lets go of the store before it is destroyed, and the folder is removed
    // last, after the database in it is closed.
    ~LateGame() {
        app.reset();
        PlayerDatas::SetStore(nullptr);
        store.reset();
        PlayerDatas::ResetPlayerDatas();
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

void BM_HubRefresh(benchmark::State& state) {
    LateGame game(state.range(0) != 0);
    for (auto _ : state) {
        game.hub->RefreshOnce();
        benchmark::ClobberMemory();
    }
    // Read after the loop, so this extra scan is not timed; it shows whether the chosen save
    // lights the hero dot.
    state.counters["heroDot"] = hub::ShowRedPointOnStartGamePanel() ? 1 : 0;
}
BENCHMARK(BM_HubRefresh)->Arg(0)->Arg(1)->ArgName("nothingToDo")->Unit(benchmark::kMicrosecond);

// The hub coming back (the full hero pass once).
void BM_HubRefreshOnShow(benchmark::State& state) {
    LateGame game(state.range(0) != 0);
    for (auto _ : state) {
        // True is passed on every iteration, so the average is not diluted by ordinary refreshes.
        game.hub->RefreshOnce(true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HubRefreshOnShow)->Arg(0)->Arg(1)->ArgName("nothingToDo")->Unit(benchmark::kMicrosecond);

void BM_HeroRedDotFullScan(benchmark::State& state) {
    LateGame game(state.range(0) != 0);
    // DoNotOptimize keeps the otherwise unused result, and with it the scan, from being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(hub::ShowRedPointOnStartGamePanel());
}
BENCHMARK(BM_HeroRedDotFullScan)->Arg(0)->Arg(1)->ArgName("nothingToDo")->Unit(benchmark::kMicrosecond);

}  // namespace
