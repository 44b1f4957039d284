// The data-table loader: one table of a small complete set replaced by the input.
//
// Input: the first line names the table's resource ("GameDatas/HeroDatas"), the rest is that table's
// text. A first line that names no table picks one by its first byte (by the place of the table in the
// order the loader reads them) so that mutated names still land somewhere. Every other table comes from the test suite's minimal set, so a load gets as
// far as the replaced table and past it into the cross-reference checks.
// Holds: the loader either loads or throws GameDataError naming a table it read, with every table
// it fills left empty; a load that succeeds gives a set that loads again to the same tables.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "data/GameDatas.h"

namespace {

struct Fixture {
    std::map<std::string, std::string> texts;  // resource path -> text of the minimal set
    std::vector<std::string> order;            // paths in the order the loader asks for them
};

const Fixture& MinimalSet() {
    static const Fixture fixture = [] {
        Fixture f;
        const TextReader files = GameDatas::FileTextReader(FK_SOURCE_DIR "/tests/data/fixtures/minimal");
        GameDatas::SetTextReader([&](const std::string& path) {
            std::optional<std::string> text = files(path);
            if (text && !f.texts.count(path)) {
                f.texts[path] = *text;
                f.order.push_back(path);
            }
            return text;
        });
        if (const auto error = GameDatas::TryLoadGameDatas()) {
            std::fprintf(stderr, "the minimal table set does not load: %s\n", error->what());
            std::abort();
        }
        return f;
    }();
    return fixture;
}

// A fingerprint of the loaded tables: their sizes and keys.
std::string Fingerprint() {
    std::string out;
    const auto keys = [&](const char* name, const auto& map) {
        out += name;
        out += ':';
        for (const auto& entry : map) out += std::to_string(static_cast<long long>(entry.first)) + ',';
        out += ';';
    };
    keys("items", GameDatas::gameItemDatas);
    keys("levels", GameDatas::levelDatas);
    keys("skills", GameDatas::skillDatas);
    keys("entries", GameDatas::equipmentEntryDatas);
    keys("goods", GameDatas::shopGoodsDatas);
    keys("enemies", GameDatas::enemyDatas);
    keys("calls", GameDatas::heroCallProbDatas);
    keys("tasks", GameDatas::taskDatas);
    keys("dungeons", GameDatas::dungenonsDatas);
    keys("talents", GameDatas::talentDatas);
    keys("playerLevels", GameDatas::playerLevelExpDatas);
    keys("towers", GameDatas::towerDatas);
    out += "strategies:" + std::to_string(GameDatas::strategyDataList.size());
    out += ";words:" + std::to_string(GameDatas::pingBiCiList.size());
    return out;
}

bool TablesEmpty() {
    return GameDatas::gameItemDatas.empty() && GameDatas::levelDatas.empty() && GameDatas::skillDatas.empty() &&
           GameDatas::equipmentEntryDatas.empty() && GameDatas::shopGoodsDatas.empty() &&
           GameDatas::enemyDatas.empty() && GameDatas::heroCallProbDatas.empty() && GameDatas::taskDatas.empty() &&
           GameDatas::dungenonsDatas.empty() && GameDatas::talentDatas.empty() &&
           GameDatas::playerLevelExpDatas.empty() && GameDatas::towerDatas.empty() &&
           GameDatas::strategyDataList.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Fixture& fixture = MinimalSet();
    if (size < 1) return 0;
    const std::string_view input = fkfuzz::AsText(data, size);
    const std::size_t lineEnd = input.find('\n');
    const std::string firstLine(input.substr(0, lineEnd));
    const bool named = fixture.texts.count(firstLine) != 0;
    const std::string& replaced = named ? firstLine : fixture.order[data[0] % fixture.order.size()];
    const std::string text(lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1));
    std::vector<std::string> asked;
    GameDatas::SetTextReader([&](const std::string& path) -> std::optional<std::string> {
        asked.push_back(path);
        if (path == replaced) return text;
        const auto it = fixture.texts.find(path);
        if (it == fixture.texts.end()) return std::nullopt;
        return it->second;
    });
    const std::optional<GameDataError> error = GameDatas::TryLoadGameDatas();
    if (error) {
        const bool known = std::find(asked.begin(), asked.end(), error->table()) != asked.end();
        FK_FUZZ_CHECK(known, "the error names no table that was read: " + std::string(error->what()));
        FK_FUZZ_CHECK(TablesEmpty(), "a failed load left tables filled: " + std::string(error->what()));
        return 0;
    }
    const std::string first = Fingerprint();
    const std::optional<GameDataError> again = GameDatas::TryLoadGameDatas();
    FK_FUZZ_CHECK(!again, "a set that loaded once fails the second time");
    FK_FUZZ_CHECK(Fingerprint() == first, "loading the same set twice gave other tables");
    return 0;
}
