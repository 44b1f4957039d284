// Cost of making one change durable: the key-value store's Save() against rewriting a whole
// preferences file and syncing it, as a preference store on a phone does.
//
// Files go to a fresh folder below $FK_BENCH_DIR (default: the current folder), which should be
// on a real disk: on tmpfs, fsync costs nothing and both figures mean little.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/KeyValueStore.h"

namespace {

class BenchDir {
public:
  BenchDir() {
    const char* base = std::getenv("FK_BENCH_DIR");
    std::string pattern = std::string(base != nullptr ? base : ".") + "/fk-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& Path() const { return path_; }

private:
  std::filesystem::path path_;
};

std::string Value(std::size_t size, int seed) {
  std::string text(size, 'a');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
  return text;
}

void ReportLatencies(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p90_us"] = micros[micros.size() * 9 / 10];
}

void BM_StoreSave10KB(benchmark::State& state) {
  BenchDir dir;
  platform::KeyValueStore store(dir / "store.db");
  // A realistic save: 50 keys present, the changed one is 10 KB.
  for (int i = 0; i < 50; ++i) store.SetString("key" + std::to_string(i), Value(1200, i));
  store.Save();
  std::vector<double> micros;
  int round = 0;
  for (auto _ : state) {
    const std::string value = Value(10 * 1024, ++round);
    const auto start = std::chrono::steady_clock::now();
    store.SetString("playerHeroDatasKey", value);
    store.Save();
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  ReportLatencies(state, micros);
}
BENCHMARK(BM_StoreSave10KB)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_StoreScopeOfThreeSaves(benchmark::State& state) {
  BenchDir dir;
  platform::KeyValueStore store(dir / "store.db");
  std::vector<double> micros;
  int round = 0;
  for (auto _ : state) {
    ++round;
    const auto start = std::chrono::steady_clock::now();
    {
      platform::KeyValueStore::CommitScope scope(store);
      store.SetString("items", Value(2048, round));
      store.Save();
      store.SetString("heroes", Value(10 * 1024, round));
      store.Save();
      store.SetInt("bag", round);
      store.Save();
    }
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  ReportLatencies(state, micros);
}
BENCHMARK(BM_StoreScopeOfThreeSaves)->Unit(benchmark::kMicrosecond)->Iterations(300);

// Baseline: the whole preferences file (50 keys, about 60 KB of JSON) rewritten and synced on
// every change: temporary file, fsync, rename over the old one, fsync of the folder.
void BM_PreferencesFileRewrite60KB(benchmark::State& state) {
  BenchDir dir;
  nlohmann::json prefs = nlohmann::json::object();
  for (int i = 0; i < 50; ++i) prefs["key" + std::to_string(i)] = Value(1200, i);
  const auto file = dir / "prefs.json";
  const auto temporary = dir / "prefs.json.tmp";
  std::vector<double> micros;
  int round = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    prefs["key7"] = Value(1200, ++round);
    const auto start = std::chrono::steady_clock::now();
    const std::string text = prefs.dump();
    bytes = text.size();
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || fsync(fd) != 0) {
      state.SkipWithError("write failed");
      break;
    }
    close(fd);
    std::filesystem::rename(temporary, file);
    const int dirFd = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    fsync(dirFd);
    close(dirFd);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  ReportLatencies(state, micros);
}
BENCHMARK(BM_PreferencesFileRewrite60KB)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_StoreGet10KB(benchmark::State& state) {
  BenchDir dir;
  platform::KeyValueStore store(dir / "store.db");
  store.SetString("heroes", Value(10 * 1024, 1));
  store.Save();
  for (auto _ : state) benchmark::DoNotOptimize(store.GetString("heroes"));
}
BENCHMARK(BM_StoreGet10KB);

}  // namespace

namespace {

// Opening a late-game store (about 2 MB) includes the integrity check.
void BM_StoreOpen2MB(benchmark::State& state) {
  BenchDir dir;
  const auto file = dir / "store.db";
  {
    platform::KeyValueStore store(file);
    for (int i = 0; i < 200; ++i) store.SetString("key" + std::to_string(i), Value(10 * 1024, i));
    store.Save();
  }
  for (auto _ : state) {
    platform::KeyValueStore store(file);
    benchmark::DoNotOptimize(store.HasKey("key1"));
  }
}
BENCHMARK(BM_StoreOpen2MB)->Unit(benchmark::kMicrosecond);

}  // namespace
