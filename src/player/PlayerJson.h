// JSON text of the player records, as the saves hold it.
//
// One compact object per record. Members are the record's fields and properties under their own
// names: a scrambled number appears twice, as its text field ("heroLevel_": "<digits>") and as its
// plain property ("heroLevel": 12); date-times as "yyyy-MM-ddTHH:mm:ss"; maps as objects keyed by
// the decimal int key or the enumeration member name; enumeration values as numbers.
//
// Readers take the members in any order, apply them in document order (so a property after its
// text field sets the same value again) and ignore unknown members. A map member fills the map the
// record already holds (a new shop record's four shops stay when a save names only some of them). A text that is not such an
// object, a member of the wrong kind, an unknown enumeration value, a bad date-time or a scrambled
// text that does not decode to a number throws jsonlite::JsonFormatError naming the member.
#pragma once

#include <string>
#include <string_view>

#include "player/JsonLite.h"
#include "player/PlayerRecords.h"

namespace playerjson {

std::string ToJson(const PlayerItemData& item);  // an ordinary item stack
std::string ToJson(const PlayerHeroData& hero);
std::string ToJson(const PlayerEquipmentData& equipment);
std::string ToJson(const PlayerLevelData& level);
std::string ToJson(const PlayerTalentData& talent);
std::string ToJson(const PlayerTaskData& tasks);
std::string ToJson(const PlayerShopData& shop);
std::string ToJson(const PlayerCallHeroData& callHero);
std::string ToJson(const PlayerStatisticsData& statistics);
std::string ToJson(const PlayerDungeonsData& dungeons);
std::string ToJson(const PlayerTowerData& tower);
std::string ToJson(const PlayerSetData& settings);
std::string ToJson(const UserDatas& user);

void FromJson(std::string_view json, PlayerItemData& item);
void FromJson(std::string_view json, PlayerHeroData& hero);
void FromJson(std::string_view json, PlayerEquipmentData& equipment);
void FromJson(std::string_view json, PlayerLevelData& level);
void FromJson(std::string_view json, PlayerTalentData& talent);
void FromJson(std::string_view json, PlayerTaskData& tasks);
void FromJson(std::string_view json, PlayerShopData& shop);
void FromJson(std::string_view json, PlayerCallHeroData& callHero);
void FromJson(std::string_view json, PlayerStatisticsData& statistics);
void FromJson(std::string_view json, PlayerDungeonsData& dungeons);
void FromJson(std::string_view json, PlayerTowerData& tower);
void FromJson(std::string_view json, PlayerSetData& settings);
void FromJson(std::string_view json, UserDatas& user);

// True when the text is a scrambled number's text that decodes to a number of the given kind
// (the empty text, the never-set value, counts as valid).
bool IsValidScrambledInt(std::string_view scrambled);
bool IsValidScrambledFloat(std::string_view scrambled);

}  // namespace playerjson
