// The JSON readers and writers of every player record (the values of the save's keys).
//
// Input: the first byte picks the record kind, the rest is the JSON text.
// Holds: a reader either fills the record or throws JsonFormatError; what it read writes a text that
// reads back to the same values (every plain member equal; a scrambled field's text may turn from
// the never-set empty text into its value's text, as the plain property after it sets it again), and
// from there the text stays the same on every further pass.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "SameValues.h"
#include "player/JsonLite.h"
#include "player/PlayerJson.h"

namespace {


template <class Record>
void RoundTrip(std::string_view json, const char* kind) {
    Record first;
    try {
        playerjson::FromJson(json, first);
    } catch (const jsonlite::JsonFormatError&) {
        return;  // refused: the save reader reports the part as damaged
    }
    const std::string written = playerjson::ToJson(first);
    Record second;
    try {
        playerjson::FromJson(written, second);
    } catch (const jsonlite::JsonFormatError& error) {
        FK_FUZZ_CHECK(false, std::string(kind) + ": the reader refuses what the writer wrote (" + error.what() +
                                 "): " + written);
    }
    const std::string rewritten = playerjson::ToJson(second);
    FK_FUZZ_CHECK(fkfuzz::SameValues(jsonlite::Parse(written), jsonlite::Parse(rewritten)),
                  std::string(kind) + ": written " + written + " read back as " + rewritten);
    Record third;
    playerjson::FromJson(rewritten, third);
    FK_FUZZ_CHECK(playerjson::ToJson(third) == rewritten, std::string(kind) + ": the text keeps changing: " + rewritten);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view json = fkfuzz::AsText(data + 1, size - 1);
    switch (data[0] % 15) {
        case 0: RoundTrip<PlayerItemData>(json, "item"); break;
        case 1: RoundTrip<PlayerHeroData>(json, "hero"); break;
        case 2: RoundTrip<PlayerEquipmentData>(json, "equipment"); break;
        case 3: RoundTrip<PlayerLevelData>(json, "level"); break;
        case 4: RoundTrip<PlayerTalentData>(json, "talent"); break;
        case 5: RoundTrip<PlayerTaskData>(json, "tasks"); break;
        case 6: RoundTrip<PlayerShopData>(json, "shop"); break;
        case 7: RoundTrip<PlayerCallHeroData>(json, "call hero"); break;
        case 8: RoundTrip<PlayerStatisticsData>(json, "statistics"); break;
        case 9: RoundTrip<PlayerDungeonsData>(json, "dungeons"); break;
        case 10: RoundTrip<PlayerTowerData>(json, "tower"); break;
        case 11: RoundTrip<PlayerSetData>(json, "settings"); break;
        case 12: RoundTrip<UserDatas>(json, "user"); break;
        case 13: playerjson::IsValidScrambledInt(json); break;
        default: playerjson::IsValidScrambledFloat(json); break;
    }
    return 0;
}
