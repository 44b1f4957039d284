/*
 * Turns player records into JSON text and back, with a ToJson and FromJson pair for each record
 * type. Writers build the text through small helpers on a jsonlite Writer; many numbers are stored
 * twice, first as the field's scrambled text (name ending in an underscore), later as the plain
 * value. Readers parse the whole text, then walk its members and match them by name: unknown names
 * are skipped, and absent ones leave the record's field as it was. Fields change during that walk,
 * so an exception can leave the target partly filled; a caller that must keep its old state reads
 * into a scratch record.
 */
#include "player/PlayerJson.h"

#include <charconv>

#include "data/CommonFunctions.h"
#include "data/NumberText.h"

namespace playerjson {

using jsonlite::JsonFormatError;
using jsonlite::Value;
using jsonlite::Writer;

namespace {

// ---- writing ---------------------------------------------------------------------------------

template <class T, auto D>
void WriteText(Writer& w, std::string_view name, const Scrambled<T, D>& field) {
    // Stores the scrambled text exactly as the field holds it, so ReadText can put the same
    // characters back with set_text. T and D are deduced from the field, which lets one helper
    // serve the int and the float fields.
    w.Key(name);
    w.String(field.text());
}

// The key has to go out before its value, as in the other helpers of this group. The 64-bit
// parameter accepts the records' int fields without narrowing.
void WriteInt(Writer& w, std::string_view name, std::int64_t v) {
    w.Key(name);
    w.Int(v);
}
void WriteFloat(Writer& w, std::string_view name, float v) {
    w.Key(name);
    w.Float(v);
}
void WriteBool(Writer& w, std::string_view name, bool v) {
    w.Key(name);
    w.Bool(v);
}
void WriteString(Writer& w, std::string_view name, std::string_view v) {
    w.Key(name);
    w.String(v);
}
// Dates travel as ISO text. ReadDate parses them with DateTime::ParseIso, so a change of format
// has to be made on both sides.
void WriteDate(Writer& w, std::string_view name, DateTime v) {
    w.Key(name);
    w.String(v.ToIsoString());
}
// An enum used as a value is stored as its number, so renumbering its members changes the meaning
// of existing saves. ReadEnumValue is the reverse; enum map keys go through EnumKey instead.
template <class E>
void WriteEnum(Writer& w, std::string_view name, E v) {
    w.Key(name);
    w.Int(static_cast<int>(v));
}

// JSON object keys are strings, so the map key 12 becomes "12"; ReadIntKey turns it back.
std::string IntKey(int key) { return std::to_string(key); }
// A named key survives a renumbering of the enum but not a renaming. When EnumName has no name the
// decimal number is used, so an unnamed value 7 gives "7"; ReadEnumKey tries the same two forms in
// the same order.
template <class E>
std::string EnumKey(E key) {
    const std::string_view name = EnumName(key);
    return name.empty() ? std::to_string(static_cast<int>(key)) : std::string(name);
}

// ---- reading ---------------------------------------------------------------------------------

Value ParseObject(std::string_view json, std::string_view record) {
    // Text that parses but is not an object, such as [1], is rejected here with the record's name
    // in the message. The document is returned by value and callers keep it in a local, because
    // the names and values they loop over refer into it.
    Value doc = jsonlite::Parse(json);
    if (!doc.IsObject()) throw JsonFormatError(std::string(record) + ": not a JSON object");
    return doc;
}

// Tests the shape required before DeCrypt is called: digits only, in a length divisible by three.
// "123456" passes, "1234" fails because 4 % 3 is 1, and "12a" fails on the letter. Empty text
// would pass as well, but both callers deal with it earlier.
bool IsDigits(std::string_view s) {
    if (s.size() % 3 != 0) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The check runs before set_text, so a rejected text never reaches the field. The parameter what
// is the member's name and starts the error message.
template <class T, auto D>
void ReadText(const Value& v, Scrambled<T, D>& field, std::string_view what) {
    const std::string& text = v.AsString(what);
    // The field's number type picks the check: float fields must decode to a float, the others to
    // an int.
    const bool valid = std::is_same_v<T, float> ? IsValidScrambledFloat(text) : IsValidScrambledInt(text);
    if (!valid) throw JsonFormatError(std::string(what) + ": scrambled text does not hold a number");
    field.set_text(text);
}

// Only numbers that EnumFromValue recognises get through, so a record never receives an enum value
// without a member. If 99 is unknown, a task status of 99 fails with "taskStatuss: 99 is not a
// known value".
template <class E>
E ReadEnumValue(const Value& v, std::string_view what) {
    const int number = v.AsInt(what);
    const auto e = EnumFromValue<E>(number);
    if (!e) throw JsonFormatError(std::string(what) + ": " + std::to_string(number) + " is not a known value");
    return *e;
}

// Reverse of IntKey. The message names the enclosing member and quotes the key, since the key
// alone would not tell which map is damaged.
int ReadIntKey(const std::string& key, std::string_view what) {
    int out = 0;
    auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), out);
    // from_chars stops at the first character it cannot use, so the end pointer has to be compared
    // too: "12a" yields 12 but stops before the "a" and is refused. Numbers too large for int come
    // back through ec.
    if (ec != std::errc() || ptr != key.data() + key.size() || key.empty()) {
        throw JsonFormatError(std::string(what) + ": key \"" + key + "\" is not a whole number");
    }
    return out;
}

// Accepts both forms that EnumKey writes, the name first and then the number.
template <class E>
E ReadEnumKey(const std::string& key, std::string_view what) {
    if (const auto e = EnumFromName<E>(key)) return *e;
    int number = 0;
    auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), number);
    // The whole key must be a number and that number must also be a known value; a key failing
    // either test falls through to the throw below.
    if (ec == std::errc() && ptr == key.data() + key.size() && !key.empty()) {
        if (const auto e = EnumFromValue<E>(number)) return *e;
    }
    throw JsonFormatError(std::string(what) + ": key \"" + key + "\" is not a known member");
}

// Text that ParseIso cannot read raises an error instead of falling back to a default date, so a
// damaged time stamp does not pass as a real one.
DateTime ReadDate(const Value& v, std::string_view what) {
    const auto d = DateTime::ParseIso(v.AsString(what));
    if (!d) throw JsonFormatError(std::string(what) + ": not a date-time");
    return *d;
}

// Member handlers return true when they took the member.
bool ReadItemMember(const std::string& name, const Value& v, PlayerItemData& item) {
    // Handles the members that heroes and equipment share with plain item stacks; their readers
    // call it first and go on to the next member when it returns true. A known name with a bad
    // value throws, so false means only that the name belongs to someone else.
    if (name == "itemId") {
        item.itemId = v.AsInt(name);
    } else if (name == "itemCount_") {
        ReadText(v, item.itemCount_, name);
    } else if (name == "itemCount") {
        item.set_itemCount(v.AsInt(name));
    } else {
        return false;
    }
    return true;
}

// Reads one value of the entryDatas map into an entry supplied by the caller. Names it does not
// know are ignored, as in the top-level readers.
void ReadEntry(const Value& obj, PlayerEquipmentEntryData& entry, std::string_view record) {
    // The result is not used; the call is there for its type check, ahead of the loop over
    // members.
    obj.AsObject(record);
    for (const auto& [name, v] : obj.members) {
        if (name == "entryId") {
            entry.entryId = v.AsInt(name);
        } else if (name == "entryValue_") {
            ReadText(v, entry.entryValue_, name);
        } else if (name == "entryValue") {
            entry.set_entryValue(v.AsFloat(name));
        }
    }
}

// Counterpart of the object that the shop's ToJson writes for each goods entry. The record
// argument is the name of the enclosing map, used when the value is not an object.
void ReadGoods(const Value& obj, PlayerShopGoodsData& goods, std::string_view record) {
    obj.AsObject(record);
    for (const auto& [name, v] : obj.members) {
        if (name == "goodsId") {
            goods.goodsId = v.AsInt(name);
        } else if (name == "isSold") {
            goods.isSold = v.AsBool(name);
        } else if (name == "viewAdCount_") {
            ReadText(v, goods.viewAdCount_, name);
        } else if (name == "viewAdCount") {
            goods.set_viewAdCount(v.AsInt(name));
        }
    }
}

}  // namespace

// Sits outside the unnamed namespace, unlike the other helpers, so code beyond this one can test a
// scrambled text. The order matters: empty text is accepted at once, the shape is checked next,
// and only then is the text decrypted and parsed.
bool IsValidScrambledInt(std::string_view scrambled) {
    if (scrambled.empty()) return true;
    if (!IsDigits(scrambled)) return false;
    return numbertext::ParseInt(CommonFunctions::DeCrypt(scrambled)).has_value();
}

// Same steps as the int check, but the decrypted text has to parse as a float.
bool IsValidScrambledFloat(std::string_view scrambled) {
    if (scrambled.empty()) return true;
    if (!IsDigits(scrambled)) return false;
    return numbertext::ParseFloat(CommonFunctions::DeCrypt(scrambled)).has_value();
}

// ---- item stacks, heroes, equipment ----------------------------------------------------------

std::string ToJson(const PlayerItemData& item) {
    // The scrambled count goes out before the plain one, an order the other writers with doubled
    // fields follow too.
    Writer w;
    w.BeginObject();
    WriteInt(w, "itemId", item.itemId);
    WriteText(w, "itemCount_", item.itemCount_);
    WriteInt(w, "itemCount", item.itemCount());
    w.EndObject();
    return w.Take();
}

void FromJson(std::string_view json, PlayerItemData& item) {
    const Value obj = ParseObject(json, "PlayerItemData");
    // The returned flag is dropped on purpose: a plain stack has no further members, so a name not
    // taken here is simply skipped.
    for (const auto& [name, v] : obj.members) ReadItemMember(name, v, item);
}

// The item members are repeated here under the same names the item writer uses, because
// ReadItemMember picks them up when a hero is read.
std::string ToJson(const PlayerHeroData& hero) {
    Writer w;
    w.BeginObject();
    WriteInt(w, "bagPosnr", hero.bagPosnr);
    WriteText(w, "heroLevel_", hero.heroLevel_);
    WriteText(w, "currentExp_", hero.currentExp_);
    WriteText(w, "heroStar_", hero.heroStar_);
    WriteInt(w, "arrayingPositionId", hero.arrayingPositionId);
    WriteBool(w, "isNew", hero.isNew);
    w.Key("zhanJiList");
    w.BeginObject();
    // Each slot number becomes a key and the skill id its value, so slot 2 holding skill 105 is
    // written as "2":105.
    for (const auto& [slot, skillId] : hero.zhanJiList) WriteInt(w, IntKey(slot), skillId);
    w.EndObject();
    WriteInt(w, "itemId", hero.itemId);
    WriteText(w, "itemCount_", hero.itemCount_);
    // Plain copies of the scrambled fields above. The reader applies members in turn, so when both
    // forms are present the later one decides: heroLevel_ followed by heroLevel 5 ends with
    // set_heroLevel(5).
    WriteInt(w, "heroLevel", hero.heroLevel());
    WriteInt(w, "currentExp", hero.currentExp());
    WriteInt(w, "heroStar", hero.heroStar());
    WriteInt(w, "itemCount", hero.itemCount());
    w.EndObject();
    return w.Take();
}

// zhanJiList is filled without being cleared first, so reading into a used hero keeps slots that
// the text does not mention. Start from a fresh record to get exactly what was saved.
void FromJson(std::string_view json, PlayerHeroData& hero) {
    constexpr std::string_view record = "PlayerHeroData";
    const Value obj = ParseObject(json, record);
    for (const auto& [name, v] : obj.members) {
        // Shared item members are tried first; continue keeps a member that was taken from running
        // through the hero names below.
        if (ReadItemMember(name, v, hero)) continue;
        const std::string_view what = name;
        if (name == "bagPosnr") {
            hero.bagPosnr = v.AsInt(what);
        } else if (name == "heroLevel_") {
            ReadText(v, hero.heroLevel_, what);
        } else if (name == "currentExp_") {
            ReadText(v, hero.currentExp_, what);
        } else if (name == "heroStar_") {
            ReadText(v, hero.heroStar_, what);
        } else if (name == "arrayingPositionId") {
            hero.arrayingPositionId = v.AsInt(what);
        } else if (name == "isNew") {
            hero.isNew = v.AsBool(what);
        } else if (name == "zhanJiList") {
            v.AsObject(what);
            for (const auto& [key, skill] : v.members) {
                // Two keys that parse to the same number, such as "1" and "01", share one slot,
                // and the later one replaces the earlier.
                hero.zhanJiList.insert_or_assign(ReadIntKey(key, what), skill.AsInt(what));
            }
        } else if (name == "heroLevel") {
            hero.set_heroLevel(v.AsInt(what));
        } else if (name == "currentExp") {
            hero.set_currentExp(v.AsInt(what));
        } else if (name == "heroStar") {
            hero.set_heroStar(v.AsInt(what));
        }
    }
}

// The two bonus rates are floats and their plain copies go through WriteFloat; the level, star and
// count copies are ints. Mixing these up would make the text disagree with the AsInt and AsFloat
// calls in the reader.
std::string ToJson(const PlayerEquipmentData& e) {
    Writer w;
    w.BeginObject();
    WriteText(w, "equipmentLevel_", e.equipmentLevel_);
    WriteText(w, "equipmentStar_", e.equipmentStar_);
    WriteText(w, "initAttackBonusRate_", e.initAttackBonusRate_);
    WriteText(w, "initBloodBonusRate_", e.initBloodBonusRate_);
    WriteInt(w, "playerHeroBagPosnr", e.playerHeroBagPosnr);
    WriteInt(w, "unlockEntryPositionCount", e.unlockEntryPositionCount);
    w.Key("entryDatas");
    w.BeginObject();
    // Every entry is a nested object under its position number, with its own scrambled and plain
    // value, and has to be closed before the next key is written.
    for (const auto& [position, entry] : e.entryDatas) {
        w.Key(IntKey(position));
        w.BeginObject();
        WriteInt(w, "entryId", entry.entryId);
        WriteText(w, "entryValue_", entry.entryValue_);
        WriteFloat(w, "entryValue", entry.entryValue());
        w.EndObject();
    }
    w.EndObject();
    WriteInt(w, "itemId", e.itemId);
    WriteText(w, "itemCount_", e.itemCount_);
    WriteInt(w, "equipmentLevel", e.equipmentLevel());
    WriteInt(w, "equipmentStar", e.equipmentStar());
    WriteFloat(w, "initAttackBonusRate", e.initAttackBonusRate());
    WriteFloat(w, "initBloodBonusRate", e.initBloodBonusRate());
    WriteInt(w, "itemCount", e.itemCount());
    w.EndObject();
    return w.Take();
}

// Follows the hero reader: shared item members first, then the equipment names. Entries are merged
// into entryDatas, which is not emptied beforehand.
void FromJson(std::string_view json, PlayerEquipmentData& e) {
    constexpr std::string_view record = "PlayerEquipmentData";
    const Value obj = ParseObject(json, record);
    for (const auto& [name, v] : obj.members) {
        if (ReadItemMember(name, v, e)) continue;
        const std::string_view what = name;
        if (name == "equipmentLevel_") {
            ReadText(v, e.equipmentLevel_, what);
        } else if (name == "equipmentStar_") {
            ReadText(v, e.equipmentStar_, what);
        } else if (name == "initAttackBonusRate_") {
            ReadText(v, e.initAttackBonusRate_, what);
        } else if (name == "initBloodBonusRate_") {
            ReadText(v, e.initBloodBonusRate_, what);
        } else if (name == "playerHeroBagPosnr") {
            e.playerHeroBagPosnr = v.AsInt(what);
        } else if (name == "unlockEntryPositionCount") {
            e.unlockEntryPositionCount = v.AsInt(what);
        } else if (name == "entryDatas") {
            v.AsObject(what);
            for (const auto& [key, entryValue] : v.members) {
                // A new entry for each key keeps values of the previous one from leaking into an
                // entry that lacks a member. It is moved into the map only after ReadEntry
                // succeeds, so a damaged entry is never stored half read.
                PlayerEquipmentEntryData entry;
                ReadEntry(entryValue, entry, what);
                e.entryDatas.insert_or_assign(ReadIntKey(key, what), std::move(entry));
            }
        } else if (name == "equipmentLevel") {
            e.set_equipmentLevel(v.AsInt(what));
        } else if (name == "equipmentStar") {
            e.set_equipmentStar(v.AsInt(what));
        } else if (name == "initAttackBonusRate") {
            e.set_initAttackBonusRate(v.AsFloat(what));
        } else if (name == "initBloodBonusRate") {
            e.set_initBloodBonusRate(v.AsFloat(what));
        }
    }
}

// ---- levels, talents, tasks ------------------------------------------------------------------

std::string ToJson(const PlayerLevelData& level) {
    // Only passStar has a scrambled twin; levelId and minTime are stored as plain numbers.
    Writer w;
    w.BeginObject();
    WriteInt(w, "levelId", level.levelId);
    WriteText(w, "passStar_", level.passStar_);
    WriteFloat(w, "minTime", level.minTime);
    WriteInt(w, "passStar", level.passStar());
    w.EndObject();
    return w.Take();
}

// A text without minTime or passStar is accepted and leaves those fields at whatever the record
// held before the call.
void FromJson(std::string_view json, PlayerLevelData& level) {
    constexpr std::string_view record = "PlayerLevelData";
    const Value obj = ParseObject(json, record);
    for (const auto& [name, v] : obj.members) {
        const std::string_view what = name;
        if (name == "levelId") {
            level.levelId = v.AsInt(what);
        } else if (name == "passStar_") {
            ReadText(v, level.passStar_, what);
        } else if (name == "minTime") {
            level.minTime = v.AsFloat(what);
        } else if (name == "passStar") {
            level.set_passStar(v.AsInt(what));
        }
    }
}

std::string ToJson(const PlayerTalentData& talent) {
    Writer w;
    w.BeginObject();
    WriteInt(w, "talentId", talent.talentId);
    WriteText(w, "talentLevel_", talent.talentLevel_);
    WriteInt(w, "talentLevel", talent.talentLevel());
    w.EndObject();
    return w.Take();
}

// The level may arrive scrambled, plain or both. One form is enough, which lets a text with just
// one of the two names load.
void FromJson(std::string_view json, PlayerTalentData& talent) {
    constexpr std::string_view record = "PlayerTalentData";
    const Value obj = ParseObject(json, record);
    for (const auto& [name, v] : obj.members) {
        const std::string_view what = name;
        if (name == "talentId") {
            talent.talentId = v.AsInt(what);
        } else if (name == "talentLevel_") {
            ReadText(v, talent.talentLevel_, what);
        } else if (name == "talentLevel") {
            talent.set_talentLevel(v.AsInt(what));
        }
    }
}

// Task ids are the keys and each status is an enum number, so the text for task 3 with status
// number 1 is {"taskStatuss":{"3":1}}.
std::string ToJson(const PlayerTaskData& tasks) {
    Writer w;
    w.BeginObject();
    w.Key("taskStatuss");
    w.BeginObject();
    for (const auto& [taskId, status] : tasks.taskStatuss) WriteEnum(w, IntKey(taskId), status);
    w.EndObject();
    w.EndObject();
    return w.Take();
}

void FromJson(std::string_view json, PlayerTaskData& tasks) {
    constexpr std::string_view record = "PlayerTaskData";
    const Value obj = ParseObject(json, record);
    for (const auto& [name, v] : obj.members) {
        const std::string_view what = name;
        if (name == "taskStatuss") {
            v.AsObject(what);
            for (const auto& [key, status] : v.members) {
                // One bad key or unknown status aborts the whole read; statuses inserted before it
                // stay in the record.
                tasks.taskStatuss.insert_or_assign(ReadIntKey(key, what),
                                                   ReadEnumValue<enTaskStatus>(status, what));
            }
        }
    }
}

// ---- shop, summons, statistics, dungeons, towers -----------------------------------------------

std::string ToJson(const PlayerShopData& shop) {
    // Writes three maps in turn. Goods are keyed by number, while refresh times and prompts are
    // keyed by shop type through EnumKey, so renaming an enShopType member affects keys in
    // existing saves.
    Writer w;
    w.BeginObject();
    w.Key("playerShopGoodsDatas");
    w.BeginObject();
    for (const auto& [goodsId, goods] : shop.playerShopGoodsDatas) {
        // The id appears both as the map key and inside the object. The reader takes each from its
        // own place without comparing them, so code that adds goods has to keep the two equal.
        w.Key(IntKey(goodsId));
        w.BeginObject();
        WriteInt(w, "goodsId", goods.goodsId);
        WriteBool(w, "isSold", goods.isSold);
        WriteText(w, "viewAdCount_", goods.viewAdCount_);
        WriteInt(w, "viewAdCount", goods.viewAdCount());
        w.EndObject();
    }
    w.EndObject();
    w.Key("lastAutoRefreshGoodsTime");
    w.BeginObject();
    for (const auto& [type, time] : shop.lastAutoRefreshGoodsTime) WriteDate(w, EnumKey(type), time);
    w.EndObject();
    w.Key("shopIsPrompts");
    w.BeginObject();
    for (const auto& [type, prompt] : shop.shopIsPrompts) WriteBool(w, EnumKey(type), prompt);
    w.EndObject();
    w.EndObject();
    return w.Take();
}

// None of the three maps is cleared before reading, and a map missing from the text keeps the
// entries the record already had.
void FromJson(std::string_view json, PlayerShopData& shop) {
    constexpr std::string_view record = "PlayerShopData";
    const Value obj = ParseObject(json, record);
    for (const auto& [name, v] : obj.members) {
        const std::string_view what = name;
        if (name == "playerShopGoodsDatas") {
            v.AsObject(what);
            for (const auto& [key, goodsValue] : v.members) {
                // Built separately and moved in only once it has been read completely, so an error
                // inside one goods object adds no partial entry for it.
                PlayerShopGoodsData goods;
                ReadGoods(goodsValue, goods, what);
                shop.playerShopGoodsDatas.insert_or_assign(ReadIntKey(key, what), std::move(goods));
            }
        } else if (name == "lastAutoRefreshGoodsTime") {
            v.AsObject(what);
            for (const auto& [key, time] : v.members) {
                // Both key and time must be readable before anything is inserted; an unknown shop
                // type throws instead of being skipped, unlike an unknown member name.
                shop.lastAutoRefreshGoodsTime.insert_or_assign(ReadEnumKey<enShopType>(key, what),
                                                               ReadDate(time, what));
            }
        } else if (name == "shopIsPrompts") {
            v.AsObject(what);
            for (const auto& [key, prompt] : v.members) {
                shop.shopIsPrompts.insert_or_assign(ReadEnumKey<enShopType>(key, what),
                                                    prompt.AsBool(what));
            }
        }
    }
}

// The flags, times and advert count have no scrambled form, so each value appears once.
std::string ToJson(const PlayerCallHeroData& c) {
    Writer w;
    w.BeginObject();
    WriteBool(w, "isCallOneEnable", c.isCallOneEnable);
    WriteBool(w, "isCallTenEnable", c.isCallTenEnable);
    WriteDate(w, "lastEnableCallOneHeroTime", c.lastEnableCallOneHeroTime);
    WriteDate(w, "lastEnableCallTenHeroTime", c.lastEnableCallTenHeroTime);
    WriteDate(w, "lastInitAdEnableCallOneHeroTime", c.lastInitAdEnableCallOneHeroTime);
    WriteInt(w, "adEnableCallOneHeroCount", c.adEnableCallOneHeroCount);
    w.EndObject();
    return w.Take();
}

// A missing time keeps the record's current value, whereas a time that is present but unreadable
// stops the read.
void FromJson(std::string_view json, PlayerCallHeroData& c) {
    constexpr std::string_view record = "PlayerCallHeroData";
    const Value obj = ParseObject(json, record);
    for (const auto& [name, v] : obj.members) {
        const std::string_view what = name;
        if (name == "isCallOneEnable") {
            c.isCallOneEnable = v.AsBool(what);
        } else if (name == "isCallTenEnable") {
            c.isCallTenEnable = v.AsBool(what);
        } else if (name == "lastEnableCallOneHeroTime") {
            c.lastEnableCallOneHeroTime = ReadDate(v, what);
        } else if (name == "lastEnableCallTenHeroTime") {
            c.lastEnableCallTenHeroTime = ReadDate(v, what);
        } else if (name == "lastInitAdEnableCallOneHeroTime") {
            c.lastInitAdEnableCallOneHeroTime = ReadDate(v, what);
        } else if (name == "adEnableCallOneHeroCount") {
            c.adEnableCallOneHeroCount = v.AsInt(what);
        }
    }
}

// A new counter needs a line here and one in the reader with exactly the same name; a mismatch
// raises no error, because the reader skips names it does not know.
std::string ToJson(const PlayerStatisticsData& s) {
    Writer w;
    w.BeginObject();
    WriteDate(w, "lastInitTime", s.lastInitTime);
    WriteInt(w, "viewAdCountToday", s.viewAdCountToday);
    WriteInt(w, "passLevelCountToday", s.passLevelCountToday);
    WriteInt(w, "cellHeroCountToday", s.cellHeroCountToday);
    WriteInt(w, "upgradeHeroLevelCountToday", s.upgradeHeroLevelCountToday);
    WriteInt(w, "upgradeHeroStarCountToday", s.upgradeHeroStarCountToday);
    WriteInt(w, "upgradeEquipmentLevelCountToday", s.upgradeEquipmentLevelCountToday);
    WriteInt(w, "upgradeEquipmentStarCountToday", s.upgradeEquipmentStarCountToday);
    WriteInt(w, "viewAdCount", s.viewAdCount);
    w.EndObject();
    return w.Take();
}

// Each name matches at most one branch of the chain. Counters absent from the text, for instance
// in a save written before a counter existed, keep the value the record came with.
void FromJson(std::string_view json, PlayerStatisticsData& s) {
    constexpr std::string_view record = "PlayerStatisticsData";
    const Value obj = ParseObject(json, record);
    for (const auto& [name, v] : obj.members) {
        const std::string_view what = name;
        if (name == "lastInitTime") s.lastInitTime = ReadDate(v, what);
        else if (name == "viewAdCountToday") s.viewAdCountToday = v.AsInt(what);
        else if (name == "passLevelCountToday") s.passLevelCountToday = v.AsInt(what);
        else if (name == "cellHeroCountToday") s.cellHeroCountToday = v.AsInt(what);
        else if (name == "upgradeHeroLevelCountToday") s.upgradeHeroLevelCountToday = v.AsInt(what);
        else if (name == "upgradeHeroStarCountToday") s.upgradeHeroStarCountToday = v.AsInt(what);
        else if (name == "upgradeEquipmentLevelCountToday") s.upgradeEquipmentLevelCountToday = v.AsInt(what);
        else if (name == "upgradeEquipmentStarCountToday") s.upgradeEquipmentStarCountToday = v.AsInt(what);
        else if (name == "viewAdCount") s.viewAdCount = v.AsInt(what);
    }
}

// The type is a value here and is therefore stored as a number, unlike the shop maps, where an
// enum serves as a key and is stored by name.
std::string ToJson(const PlayerDungeonsData& d) {
    Writer w;
    w.BeginObject();
    WriteEnum(w, "dungeonsType", d.dungeonsType);
    WriteInt(w, "enableCount", d.enableCount);
    WriteDate(w, "lastAddEnableCountTime", d.lastAddEnableCountTime);
    WriteDate(w, "lastInitAdEnableTime", d.lastInitAdEnableTime);
    WriteInt(w, "adEnableCount", d.adEnableCount);
    w.EndObject();
    return w.Take();
}

// An unknown dungeon number is refused by ReadEnumValue before it is assigned, so the record keeps
// its former type when that throws.
void FromJson(std::string_view json, PlayerDungeonsData& d) {
    constexpr std::string_view record = "PlayerDungeonsData";
    const Value obj = ParseObject(json, record);
    for (const auto& [name, v] : obj.members) {
        const std::string_view what = name;
        if (name == "dungeonsType") d.dungeonsType = ReadEnumValue<enDungeonsType>(v, what);
        else if (name == "enableCount") d.enableCount = v.AsInt(what);
        else if (name == "lastAddEnableCountTime") d.lastAddEnableCountTime = ReadDate(v, what);
        else if (name == "lastInitAdEnableTime") d.lastInitAdEnableTime = ReadDate(v, what);
        else if (name == "adEnableCount") d.adEnableCount = v.AsInt(what);
        // "isEnable" is computed; an old save that carries it is read without complaint.
    }
}

std::string ToJson(const PlayerTowerData& t) {
    Writer w;
    w.BeginObject();
    WriteInt(w, "towerId", t.towerId);
    WriteInt(w, "adCount", t.adCount);
    WriteBool(w, "isActive", t.isActive);
    w.EndObject();
    return w.Take();
}

// The tower id comes from the text like any other member. If it is missing no error is raised and
// the record keeps the id it had.
void FromJson(std::string_view json, PlayerTowerData& t) {
    constexpr std::string_view record = "PlayerTowerData";
    const Value obj = ParseObject(json, record);
    for (const auto& [name, v] : obj.members) {
        const std::string_view what = name;
        if (name == "towerId") t.towerId = v.AsInt(what);
        else if (name == "adCount") t.adCount = v.AsInt(what);
        else if (name == "isActive") t.isActive = v.AsBool(what);
    }
}

// ---- settings and identity -------------------------------------------------------------------

std::string ToJson(const PlayerSetData& s) {
    // The spelling "isAgreenPrivacyPolicy" is part of the save format; correcting it on one side
    // only would make the reader skip the stored consent flag.
    Writer w;
    w.BeginObject();
    WriteBool(w, "isMusicOpen", s.isMusicOpen);
    WriteBool(w, "isSoundOpen", s.isSoundOpen);
    WriteBool(w, "isAgreenPrivacyPolicy", s.isAgreenPrivacyPolicy);
    w.EndObject();
    return w.Take();
}

// An empty object {} is valid and changes nothing, so the record passed in supplies the defaults.
void FromJson(std::string_view json, PlayerSetData& s) {
    constexpr std::string_view record = "PlayerSetData";
    const Value obj = ParseObject(json, record);
    for (const auto& [name, v] : obj.members) {
        const std::string_view what = name;
        if (name == "isMusicOpen") s.isMusicOpen = v.AsBool(what);
        else if (name == "isSoundOpen") s.isSoundOpen = v.AsBool(what);
        else if (name == "isAgreenPrivacyPolicy") s.isAgreenPrivacyPolicy = v.AsBool(what);
    }
}

// Writes userId as a string even when it is empty; a null can only come from a text produced
// elsewhere, and the reader allows for it.
std::string ToJson(const UserDatas& u) {
    Writer w;
    w.BeginObject();
    WriteString(w, "userId", u.userId);
    WriteDate(w, "createDateTime", u.createDateTime);
    WriteBool(w, "isClaimWeChat", u.isClaimWeChat);
    w.EndObject();
    return w.Take();
}

void FromJson(std::string_view json, UserDatas& u) {
    constexpr std::string_view record = "UserDatas";
    const Value obj = ParseObject(json, record);
    for (const auto& [name, v] : obj.members) {
        const std::string_view what = name;
        if (name == "userId") {
            // Null is tested before AsString and becomes an empty id, so a save with "userId":
            // null still loads. This is the one member with explicit null handling.
            u.userId = v.kind == Value::Kind::Null ? std::string() : v.AsString(what);
        } else if (name == "createDateTime") {
            u.createDateTime = ReadDate(v, what);
        } else if (name == "isClaimWeChat") {
            u.isClaimWeChat = v.AsBool(what);
        }
    }
}

}  // namespace playerjson
