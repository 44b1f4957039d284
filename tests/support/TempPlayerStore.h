#pragma once
// A player save in a fresh temporary folder, bound to PlayerDatas while open, with the game's random
// source seeded so every run draws the same numbers.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "data/CommonFunctions.h"
#include "platform/KeyValueStore.h"
#include "player/PlayerDatas.h"
#include "support/TempDir.h"

namespace fktest {

class TempPlayerStore {
public:
    // Makes the folder (named after `prefix`) and seeds the random source when `seed` is given; the
    // save itself is opened by Open().
    explicit TempPlayerStore(const std::string& prefix, std::optional<std::uint64_t> seed = std::nullopt,
                             std::string fileName = "save.db")
        : dir_(prefix), fileName_(std::move(fileName)) {
        if (seed) CommonFunctions::SetRandomSeed(*seed);
    }
    ~TempPlayerStore() { Close(); }
    TempPlayerStore(const TempPlayerStore&) = delete;
    TempPlayerStore& operator=(const TempPlayerStore&) = delete;

    // Opens the save file (closing any open one first) and binds it to PlayerDatas.
    void Open() {
        Close();
        store_ = std::make_unique<platform::KeyValueStore>(File());
        PlayerDatas::SetStore(store_.get());
    }
    // Unbinds the save from PlayerDatas and closes it; the file stays.
    void Close() {
        PlayerDatas::SetStore(nullptr);
        store_.reset();
    }

    // The open save (like a pointer to it: a const holder still gives the save itself).
    platform::KeyValueStore& store() const { return *store_; }
    platform::KeyValueStore* operator->() const { return store_.get(); }
    const std::filesystem::path& Dir() const { return dir_.Path(); }
    std::filesystem::path File() const { return dir_.Path() / fileName_; }
    std::filesystem::path operator/(const std::string& name) const { return dir_.Path() / name; }

private:
    TempDir dir_;
    std::string fileName_;
    std::unique_ptr<platform::KeyValueStore> store_;
};

}  // namespace fktest
