// Loading the game's tables and the scrambling that every saved number goes through.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "data/Scrambled.h"

namespace {

// Every table read once into memory, so the benchmark measures parsing, not the disk.
TextReader CachedReader(const std::string& root) {
    // Held by shared_ptr so that copies of the returned reader all use the same map.
    auto cache = std::make_shared<std::map<std::string, std::optional<std::string>>>();
    TextReader files = GameDatas::FileTextReader(root);
    return [cache, files](const std::string& path) {
        auto it = cache->find(path);
        // A path is read on its first request only. An empty optional is stored like any other
        // answer, so a missing file is not looked up again either.
        if (it == cache->end()) it = cache->emplace(path, files(path)).first;
        return it->second;
    };
}

void LoadFrom(benchmark::State& state, const std::string& root) {
    GameDatas::SetTextReader(CachedReader(root));
    // This first load is not timed. It fills the cache and turns a failure into a skipped
    // benchmark before the loop starts.
    if (auto error = GameDatas::TryLoadGameDatas()) {
        state.SkipWithError(error->what());
        return;
    }
    for (auto _ : state) {
        GameDatas::LoadGameDatas();
        benchmark::DoNotOptimize(GameDatas::levelDatas.size());
    }
    state.counters["levels"] = static_cast<double>(GameDatas::levelDatas.size());
    state.counters["items"] = static_cast<double>(GameDatas::gameItemDatas.size());
    // Tables and reader are static, so both are cleared before another benchmark runs.
    GameDatas::ClearGameDatas();
    GameDatas::SetTextReader(nullptr);
}

void BM_LoadGameDatas_FullContent(benchmark::State& state) { LoadFrom(state, FK_ASSETS_DIR); }
BENCHMARK(BM_LoadGameDatas_FullContent)->Unit(benchmark::kMillisecond);

// The same through the default reader, files read on every load.
void BM_LoadGameDatas_FullContentFromFiles(benchmark::State& state) {
    // No cache here: the difference from the cached benchmark is the cost of reading the files.
    GameDatas::SetTextReader(GameDatas::FileTextReader(FK_ASSETS_DIR));
    if (auto error = GameDatas::TryLoadGameDatas()) {
        state.SkipWithError(error->what());
        return;
    }
    for (auto _ : state) GameDatas::LoadGameDatas();
    GameDatas::ClearGameDatas();
    GameDatas::SetTextReader(nullptr);
}
BENCHMARK(BM_LoadGameDatas_FullContentFromFiles)->Unit(benchmark::kMillisecond);

void BM_LoadGameDatas_Fixture(benchmark::State& state) { LoadFrom(state, FK_BENCH_FIXTURE_DIR); }
BENCHMARK(BM_LoadGameDatas_Fixture)->Unit(benchmark::kMicrosecond);

void BM_ScrambledIntSetGet(benchmark::State& state) {
    Scrambled<int> n;
    int i = 0;
    for (auto _ : state) {
        // A new value each round, so the scrambling is done afresh each time.
        n.set(++i);
        benchmark::DoNotOptimize(n.get());
    }
}
BENCHMARK(BM_ScrambledIntSetGet);

void BM_MD5Code(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(CommonFunctions::MD5Code(text));
    // Reports bytes per second, which lets the 32 and 4096 byte texts be compared.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MD5Code)->Arg(32)->Arg(4096);

}  // namespace
