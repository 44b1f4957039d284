// The start-up read of a whole save slot (ReadPlayerDatas) from a real store.
//
// Input: the values of the save's keys, separated by the byte 0xFF, in the order of SaveKeys (slot 2)
// followed by the settings key and the user-identifier key. A value that is empty leaves its key out;
// one starting with "i" is the integer written after it; anything else is stored as text (a leading
// "t" is dropped, so a text may start with "i" as well).
// Holds: the read either succeeds or throws PlayerDataError with the store exactly as it was; after a
// successful read, saving every part and reading again gives the same saved bytes (the saved state
// survives its own round trip).
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "SameValues.h"
#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "player/PlayerDatas.h"

namespace {

constexpr int kSlot = 2;

std::vector<std::string> KeysInInputOrder() {
    const SaveKeys k(kSlot);
    return {k.userDatasKey,          k.guideKey,
            k.playerLevelKey,        k.playerExpKey,
            k.playerNicknameKey,     k.currentBagPosnrKey,
            k.playerHeroDatasKey,    k.playerEquipmentDatasKey,
            k.playerOrdinaryItemDatasKey, k.playerLevelDatasKey,
            k.playerShopDataKey,     k.playerCallHeroDataKey,
            k.playerTaskDataKey,     k.playerStatisticsDataKey,
            k.playerDungonsDatasKey, k.playerTalentDatasKey,
            k.playerTowerDatasKey,   k.assignmentHeroDungeonsIdDatasKey,
            k.newPlayerDataKey,      PlayerDatas::playerSetSaveKey,
            PlayerDatas::userIdentifierKey};
}

struct Harness {
    fkfuzz::ProcessTempDir dir{"fk-fuzz-save-", fkfuzz::FastTempBase()};
    std::unique_ptr<platform::KeyValueStore> store;
    std::vector<std::string> keys = KeysInInputOrder();

    Harness() {
        platform::Log::SetStderrEnabled(false);
        if (const auto error = GameDatas::TryLoadGameDatas()) {
            std::fprintf(stderr, "the game tables do not load: %s\n", error->what());
            std::abort();
        }
        store = std::make_unique<platform::KeyValueStore>(dir.Path() / "save.db");
        PlayerClock::SetSource([] { return *DateTime::FromParts(2026, 3, 1, 9, 30, 0); });
        PlayerDatas::deviceIdentifier = [] { return std::string("fuzz-device"); };
        PlayerDatas::localClock = [] { return PlayerDatas::LocalTime{*DateTime::FromParts(2026, 3, 1, 9, 30, 0), 5}; };
    }
};

using Dump = std::vector<std::pair<std::string, std::string>>;

Dump DumpStore(const platform::KeyValueStore& store) {
    Dump dump;
    for (const auto& key : store.Keys()) {
        if (store.GetString(key, "\x01") == "\x01" && store.GetString(key, "\x02") == "\x02") {
            dump.emplace_back(key, "\x01integer " + std::to_string(store.GetInt(key)));
        } else {
            dump.emplace_back(key, store.GetString(key));
        }
    }
    return dump;
}

void SaveEveryPart() {
    PlayerDatas::SaveUserDatas();
    PlayerDatas::SaveGuide();
    PlayerDatas::SavePlayerLevel();
    PlayerDatas::SavePlayeExp();
    PlayerDatas::SavePlayerNickname();
    PlayerDatas::SavePlayerHeroDatas();
    PlayerDatas::SavePlayerEquipmentDatas();
    PlayerDatas::SavePlayerOrdinaryItemDatas();
    PlayerDatas::SavePlayerLevelDatas();
    PlayerDatas::SavePlayerShopData();
    PlayerDatas::SavePlayerCallHeroData();
    PlayerDatas::SavePlayerTaskData();
    PlayerDatas::SavePlayerStatisticsData();
    PlayerDatas::SavePlayerDungeonsDatas();
    PlayerDatas::SavePlayerTalentDatas();
    PlayerDatas::SavePlayerTowerDatas();
    PlayerDatas::SaveAssignmentHeroDungeonsIdDatas();
    PlayerDatas::SavePlayerSetData();
}

// The game's start-up before the slot: the settings (read only) and the platform identifier (made and
// saved when missing).
void ReadSettingsAndIdentifier() {
    PlayerDatas::ResetPlayerDatas();
    CommonFunctions::SetRandomSeed(7);
    PlayerDatas::ReadPlayerSetData();
    PlayerDatas::EnsureUserIdentifierKey();
}

void ReadAll() {
    ReadSettingsAndIdentifier();
    PlayerDatas::ReadPlayerDatas(kSlot);
}

std::string Describe(const Dump& a, const Dump& b) {
    std::string out;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string left = i < a.size() ? a[i].first + "=" + a[i].second : "(none)";
        const std::string right = i < b.size() ? b[i].first + "=" + b[i].second : "(none)";
        if (left != right) out += "\n    " + left.substr(0, 300) + "\n    " + right.substr(0, 300);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    platform::KeyValueStore& store = *harness.store;
    PlayerDatas::SetStore(nullptr);
    for (const auto& key : store.Keys()) store.DeleteKey(key);
    const std::string_view input = fkfuzz::AsText(data, size);
    std::size_t start = 0;
    for (std::size_t part = 0; part < harness.keys.size() && start <= input.size(); ++part) {
        std::size_t end = input.find('\xff', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view value = input.substr(start, end - start);
        start = end + 1;
        if (value.empty()) continue;
        std::int64_t number = 0;
        if (value[0] == 'i' &&
            std::from_chars(value.data() + 1, value.data() + value.size(), number).ptr == value.data() + value.size()) {
            store.SetInt(harness.keys[part], number);
        } else {
            store.SetString(harness.keys[part], std::string(value[0] == 't' ? value.substr(1) : value));
        }
    }
    store.Save();
    Dump before = DumpStore(store);

    PlayerDatas::SetStore(&store);
    try {
        ReadSettingsAndIdentifier();
        before = DumpStore(store);
        PlayerDatas::ReadPlayerDatas(kSlot);
    } catch (const PlayerDataError& error) {
        const Dump after = DumpStore(store);
        FK_FUZZ_CHECK(after == before, std::string("a refused read changed the store (") + error.what() + ")" +
                                           Describe(before, after));
        PlayerDatas::SetStore(nullptr);
        return 0;
    }
    SaveEveryPart();
    const Dump saved = DumpStore(store);
    try {
        ReadAll();
    } catch (const PlayerDataError& error) {
        FK_FUZZ_CHECK(false, std::string("the save written after a good read does not read: ") + error.what());
    }
    SaveEveryPart();
    const Dump again = DumpStore(store);
    // The same values (a never-set scrambled text may have become its value's text) ...
    bool same = again.size() == saved.size();
    for (std::size_t i = 0; same && i < saved.size(); ++i) {
        same = saved[i].first == again[i].first && fkfuzz::SameSavedValue(saved[i].second, again[i].second);
    }
    FK_FUZZ_CHECK(same, "saving what was read changed the save" + Describe(saved, again));
    // ... and from there the very same bytes.
    ReadAll();
    SaveEveryPart();
    const Dump third = DumpStore(store);
    FK_FUZZ_CHECK(third == again, "the saved bytes keep changing" + Describe(again, third));
    PlayerDatas::SetStore(nullptr);
    return 0;
}
