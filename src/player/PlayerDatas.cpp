/*
 * Loads one save slot from the key-value store into the static player records and writes those
 * records back, each part under its own key. A full read parses all parts into a Stage and only
 * then replaces the live state, so a damaged part throws PlayerDataError and leaves the live
 * records as they were. Single records are stored as JSON, lists as one JSON record per line, the
 * rest as text or integers. SetStore must come first, then ReadPlayerDatas, which sets the slot's
 * keys that slot-bound reads and saves look up. The set data and the user identifier use fixed
 * keys and need only the store.
 */
#include "player/PlayerDatas.h"

#include <chrono>
#include <ctime>
#include <limits>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "platform/KeyValueStore.h"
#include "player/JsonLite.h"
#include "player/PlayerJson.h"

// The message says that reading the save failed because the named part is damaged, with the
// problem in brackets. The base class is initialised before part_, so `part` is still intact when
// the message is built and is moved only afterwards.
PlayerDataError::PlayerDataError(std::string part, const std::string& problem)
    : std::runtime_error("读取存档失败：" + part + " 已损坏（" + problem + "）"), part_(std::move(part)) {}

std::optional<PlayerSetData> PlayerDatas::playerSetData;
// Empty until a slot has been read and again after a reset; Keys() throws in that state.
std::optional<SaveKeys> PlayerDatas::saveKeys;
std::optional<UserDatas> PlayerDatas::userDatas;
enGuide PlayerDatas::currentGuide = enGuide::StartGuideString;
// Level and experience are held in scrambled form, and the saves store that same scrambled text.
Scrambled<int, 1> PlayerDatas::playerLevel_;
Scrambled<int, 0> PlayerDatas::playerExp_;
std::string PlayerDatas::playerNickname;
std::vector<std::shared_ptr<PlayerHeroData>> PlayerDatas::playerHeroDataList;
std::vector<std::shared_ptr<PlayerEquipmentData>> PlayerDatas::playerEquipmentDataList;
OrderedMap<int, std::shared_ptr<PlayerItemData>> PlayerDatas::playerOrdinaryItemDatas;
OrderedMap<int, PlayerLevelData> PlayerDatas::playerLevelDatas;
std::optional<PlayerShopData> PlayerDatas::playerShopData;
std::optional<PlayerCallHeroData> PlayerDatas::playerCallHeroData;
std::optional<PlayerTaskData> PlayerDatas::playerTaskData;
std::optional<PlayerStatisticsData> PlayerDatas::playerStatisticsData;
OrderedMap<enDungeonsType, PlayerDungeonsData> PlayerDatas::playerDungonsDatas;
OrderedMap<int, PlayerTalentData> PlayerDatas::playerTalentDatas;
OrderedMap<int, PlayerTowerData> PlayerDatas::playerTowerDatas;
// -1 is also what a read gives when the save has no entry for it.
int PlayerDatas::assignmentHeroDungeonsId = -1;
// Stays true until a read finds the marker key in the slot.
bool PlayerDatas::isNewPlayerData = true;

// Hooks set from outside. Each may be left empty: the two notifications are then skipped, the
// device identifier counts as empty text, and the system clock supplies the local time.
std::function<void()> PlayerDatas::onStartTimer;
std::function<void()> PlayerDatas::onUploadPlayerData;
std::function<std::string()> PlayerDatas::deviceIdentifier;
std::function<PlayerDatas::LocalTime()> PlayerDatas::localClock;

namespace {

// Not owned: SetStore only keeps the pointer, so the store must outlive its use here.
platform::KeyValueStore* g_store = nullptr;

// A missing store is a mistake in the calling order and not a damaged save, hence logic_error and
// not PlayerDataError.
platform::KeyValueStore& StoreRef() {
    if (!g_store) throw std::logic_error("PlayerDatas: no key-value store bound");
    return *g_store;
}

const SaveKeys& Keys() {
    if (!PlayerDatas::saveKeys) throw std::logic_error("PlayerDatas: no save slot read");
    return *PlayerDatas::saveKeys;
}

// ---- raw reads that tell an absent key from a damaged one ----------------------------------------

std::optional<std::string> ReadText(const platform::KeyValueStore& store, const std::string& key, const char* part) {
    if (!store.HasKey(key)) return std::nullopt;
    static const std::string kMarkA(1, '\x01');
    static const std::string kMarkB(1, '\x02');
    // The store hands back the given default when the value under the key is not text. One marker
    // alone could be a text that was really stored, so a second read with another marker decides:
    // a stored "\x01" comes back as "\x01" both times, while a value of another type comes back as
    // each marker in turn.
    std::string value = store.GetString(key, kMarkA);
    if (value == kMarkA && store.GetString(key, kMarkB) == kMarkB) {
        throw PlayerDataError(part, "值不是文本");
    }
    return value;
}

std::optional<std::int64_t> ReadInteger(const platform::KeyValueStore& store, const std::string& key,
                                        const char* part) {
    if (!store.HasKey(key)) return std::nullopt;
    constexpr std::int64_t kLow = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int64_t>::max();
    // The same two-default test as in ReadText, with the lowest and highest 64-bit values as
    // markers. A stored lowest value comes back unchanged from the second read and is accepted.
    const std::int64_t value = store.GetInt(key, kLow);
    if (value == kLow && store.GetInt(key, kHigh) == kHigh) throw PlayerDataError(part, "值不是整数");
    return value;
}

// The store holds 64-bit integers, the records int. A value outside the int range counts as damage
// and is not cut down.
int ToInt(std::int64_t value, const char* part) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw PlayerDataError(part, "整数超出范围");
    }
    return static_cast<int>(value);
}

// Turns a JSON error into a PlayerDataError that names the save part, so callers have one
// exception type for damaged data. Other exceptions pass through.
template <class T>
T ParseRecord(std::string_view json, const char* part) {
    T record;
    try {
        playerjson::FromJson(json, record);
    } catch (const jsonlite::JsonFormatError& error) {
        throw PlayerDataError(part, error.what());
    }
    return record;
}

// Splits a lines value on "\r\n" and parses every piece; an empty piece is damage.
template <class T, class Sink>
void ParseLines(const std::string& text, const char* part, Sink sink) {
    std::size_t start = 0;
    int line = 1;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        const std::string_view piece =
            std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece.empty()) throw PlayerDataError(part, "第 " + std::to_string(line) + " 行为空");
        T record;
        try {
            playerjson::FromJson(piece, record);
        } catch (const jsonlite::JsonFormatError& error) {
            throw PlayerDataError(part, "第 " + std::to_string(line) + " 行：" + error.what());
        }
        // Records before a bad line have already gone to the sink when the exception leaves, so
        // the sink should fill a stage and not live data.
        sink(std::move(record));
        if (end == std::string::npos) break;
        start = end + 2;
        ++line;
    }
}

template <class Range, class ToText>
void SaveLines(const std::string& key, const Range& range, ToText toText) {
    platform::KeyValueStore& store = StoreRef();
    std::string text;
    bool first = true;
    for (const auto& element : range) {
        if (!first) text += "\r\n";
        first = false;
        text += toText(element);
    }
    // Still true only when the range had no element. The key is deleted then, because ParseLines
    // would reject an empty text as damage, whereas an absent key reads as "nothing saved".
    if (first) {
        store.DeleteKey(key);
    } else {
        store.SetString(key, text);
    }
    store.Save();
}

void SaveText(const std::string& key, const std::string& value) {
    platform::KeyValueStore& store = StoreRef();
    store.SetString(key, value);
    store.Save();
}

void SaveInteger(const std::string& key, std::int64_t value) {
    platform::KeyValueStore& store = StoreRef();
    store.SetInt(key, value);
    store.Save();
}

// ---- the staged read -------------------------------------------------------------------------------

// Everything a read produces, held apart from the live records until every part has been read.
struct Stage {
    bool markerPresent = false;
    enGuide guide = enGuide::StartGuideString;
    UserDatas user;
    // The three "created" flags mark records made up because their key was absent. The parse steps
    // write nothing themselves; the caller uses the flags to decide what to save.
    bool userCreated = false;
    Scrambled<int, 1> level;
    std::string nickname;
    Scrambled<int, 0> exp;
    std::vector<std::shared_ptr<PlayerHeroData>> heroes;
    std::vector<std::shared_ptr<PlayerEquipmentData>> equipment;
    OrderedMap<int, std::shared_ptr<PlayerItemData>> items;
    OrderedMap<int, PlayerLevelData> levels;
    std::optional<PlayerShopData> shop;
    std::optional<PlayerCallHeroData> callHero;
    bool callHeroCreated = false;
    std::optional<PlayerTaskData> tasks;
    std::optional<PlayerStatisticsData> statistics;
    OrderedMap<enDungeonsType, PlayerDungeonsData> dungeons;
    OrderedMap<int, PlayerTalentData> talents;
    OrderedMap<int, PlayerTowerData> towers;
    bool towersCreated = false;
    int assignment = -1;
};

void ParseMarker(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    // Only the presence of the key counts; its text is not looked at. A marker that is not text
    // still throws.
    s.markerPresent = ReadText(store, k.newPlayerDataKey, "newPlayerDataKey").has_value();
}

void ParseGuide(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    s.guide = enGuide::StartGuideString;
    if (const auto v = ReadInteger(store, k.guideKey, "guideKey")) {
        // A number that is no guide step is treated as damage, so a bad value cannot get into
        // currentGuide.
        const auto guide = EnumFromValue<enGuide>(ToInt(*v, "guideKey"));
        if (!guide) throw PlayerDataError("guideKey", "未知的引导步骤 " + std::to_string(*v));
        s.guide = *guide;
    }
}

void ParseUser(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    if (const auto v = ReadText(store, k.userDatasKey, "userDatasKey")) {
        s.user = ParseRecord<UserDatas>(*v, "userDatasKey");
        s.userCreated = false;
        return;
    }
    // No stored identity: a new one is made in memory. It is random, so unless the caller saves it
    // the next read would produce a different one.
    s.user = UserDatas();
    s.user.userId = PlayerDatas::MakeUserIdentifier();
    s.user.createDateTime = PlayerClock::Now();
    s.userCreated = true;
}

// Leaves `out` empty when the key is absent, which the callers take as the sign to use their
// starting value. The text is checked before it is handed over, since set_text is given it as it
// stands.
void ParseScrambledInt(const platform::KeyValueStore& store, const std::string& key, const char* part,
                       std::string& out) {
    out.clear();
    if (const auto v = ReadText(store, key, part)) {
        if (!playerjson::IsValidScrambledInt(*v)) throw PlayerDataError(part, "不是加密的整数");
        out = *v;
    }
}

void ParseLevel(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    std::string text;
    ParseScrambledInt(store, k.playerLevelKey, "playerLevelKey", text);
    if (text.empty()) {
        // A player without a saved level starts at 1; experience starts at 0 in ParseExp.
        s.level.set(1);
    } else {
        s.level.set_text(text);
    }
}

void ParseNickname(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    if (const auto v = ReadText(store, k.playerNicknameKey, "playerNicknameKey")) {
        s.nickname = *v;
    } else {
        // A guest name with a random number. No flag records that it was made up, so reading does
        // not save it, and until SavePlayerNickname runs another read draws a new one.
        s.nickname = "游客" + std::to_string(CommonFunctions::RandomInt(100000, 999999));
    }
}

void ParseExp(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    std::string text;
    ParseScrambledInt(store, k.playerExpKey, "playerExpKey", text);
    if (text.empty()) {
        s.exp.set(0);
    } else {
        s.exp.set_text(text);
    }
}

// Heroes keep the order of their lines, and repeated entries are all kept, unlike the parts stored
// by id. An absent key gives an empty list.
void ParseHeroes(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    s.heroes.clear();
    if (const auto v = ReadText(store, k.playerHeroDatasKey, "playerHeroDatasKey")) {
        ParseLines<PlayerHeroData>(*v, "playerHeroDatasKey", [&s](PlayerHeroData&& hero) {
            s.heroes.push_back(std::make_shared<PlayerHeroData>(std::move(hero)));
        });
    }
}

void ParseEquipment(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    s.equipment.clear();
    if (const auto v = ReadText(store, k.playerEquipmentDatasKey, "playerEquipmentDatasKey")) {
        ParseLines<PlayerEquipmentData>(*v, "playerEquipmentDatasKey", [&s](PlayerEquipmentData&& piece) {
            s.equipment.push_back(std::make_shared<PlayerEquipmentData>(std::move(piece)));
        });
    }
}

void ParseItems(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    s.items.clear();
    if (const auto v = ReadText(store, k.playerOrdinaryItemDatasKey, "playerOrdinaryItemDatasKey")) {
        ParseLines<PlayerItemData>(*v, "playerOrdinaryItemDatasKey", [&s](PlayerItemData&& item) {
            // The id is copied first because the order in which call arguments are evaluated is
            // not fixed, and the record is moved from in the same call. If two lines have the same
            // id, the later one wins.
            const int id = item.itemId;
            s.items.insert_or_assign(id, std::make_shared<PlayerItemData>(std::move(item)));
        });
    }
}

void ParseLevels(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    s.levels.clear();
    if (const auto v = ReadText(store, k.playerLevelDatasKey, "playerLevelDatasKey")) {
        ParseLines<PlayerLevelData>(*v, "playerLevelDatasKey", [&s](PlayerLevelData&& level) {
            const int id = level.levelId;
            s.levels.insert_or_assign(id, std::move(level));
        });
    }
}

void ParseShop(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    if (const auto v = ReadText(store, k.playerShopDataKey, "playerShopDataKey")) {
        s.shop = ParseRecord<PlayerShopData>(*v, "playerShopDataKey");
    } else {
        // An absent key gives a default record, not an empty optional, so the shop data has a
        // value after each successful read.
        s.shop.emplace();
    }
}

void ParseCallHero(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    if (const auto v = ReadText(store, k.playerCallHeroDataKey, "playerCallHeroDataKey")) {
        s.callHero = ParseRecord<PlayerCallHeroData>(*v, "playerCallHeroDataKey");
        s.callHeroCreated = false;
    } else {
        s.callHero.emplace();
        // Tells the caller that this record has not been stored yet. The shop, task and statistics
        // defaults have no such flag and are not saved by reading.
        s.callHeroCreated = true;
    }
}

void ParseTasks(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    if (const auto v = ReadText(store, k.playerTaskDataKey, "playerTaskDataKey")) {
        s.tasks = ParseRecord<PlayerTaskData>(*v, "playerTaskDataKey");
    } else {
        s.tasks.emplace();
    }
}

void ParseStatistics(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    if (const auto v = ReadText(store, k.playerStatisticsDataKey, "playerStatisticsDataKey")) {
        s.statistics = ParseRecord<PlayerStatisticsData>(*v, "playerStatisticsDataKey");
    } else {
        s.statistics.emplace();
    }
}

void ParseDungeons(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    s.dungeons.clear();
    if (const auto v = ReadText(store, k.playerDungonsDatasKey, "playerDungonsDatasKey")) {
        ParseLines<PlayerDungeonsData>(*v, "playerDungonsDatasKey", [&s](PlayerDungeonsData&& d) {
            const enDungeonsType type = d.dungeonsType;
            s.dungeons.insert_or_assign(type, std::move(d));
        });
        return;
    }
    // Without saved data, one entry is made for each dungeon type in the game tables; several
    // dungeons of one type share it. GameDatas must therefore be loaded before the read, or the
    // map stays empty.
    for (const auto& [id, dungeon] : GameDatas::dungenonsDatas) {
        if (!s.dungeons.contains(dungeon.dungeonsType)) {
            s.dungeons.insert(dungeon.dungeonsType, PlayerDungeonsData(dungeon.dungeonsType));
        }
    }
}

void ParseTalents(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    s.talents.clear();
    if (const auto v = ReadText(store, k.playerTalentDatasKey, "playerTalentDatasKey")) {
        ParseLines<PlayerTalentData>(*v, "playerTalentDatasKey", [&s](PlayerTalentData&& t) {
            const int id = t.talentId;
            s.talents.insert_or_assign(id, std::move(t));
        });
    }
}

void ParseTowers(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    s.towers.clear();
    s.towersCreated = false;
    if (const auto v = ReadText(store, k.playerTowerDatasKey, "playerTowerDatasKey")) {
        ParseLines<PlayerTowerData>(*v, "playerTowerDatasKey", [&s](PlayerTowerData&& t) {
            const int id = t.towerId;
            s.towers.insert_or_assign(id, std::move(t));
        });
        return;
    }
    // Without saved data, the player gets the first tower in the tables whose unlockValue is 0,
    // already active. The break limits this to one tower, and with no such tower the map stays
    // empty and nothing is flagged for saving.
    for (const auto& [id, tower] : GameDatas::towerDatas) {
        if (tower.unlockValue == 0) {
            PlayerTowerData owned(id);
            owned.isActive = true;
            s.towers.insert(id, owned);
            s.towersCreated = true;
            break;
        }
    }
}

void ParseAssignment(const platform::KeyValueStore& store, const SaveKeys& k, Stage& s) {
    s.assignment = -1;
    if (const auto v = ReadInteger(store, k.assignmentHeroDungeonsIdDatasKey, "assignmentHeroDungeonsIdDatasKey")) {
        s.assignment = ToInt(*v, "assignmentHeroDungeonsIdDatasKey");
    }
}

// The value itself is dropped, since GetNewBagPosnr reads the counter from the store when it needs
// it. Checking it here makes a damaged counter stop the full read along with the other parts.
void CheckBagCounter(const platform::KeyValueStore& store, const SaveKeys& k) {
    if (const auto v = ReadInteger(store, k.currentBagPosnrKey, "currentBagPosnrKey")) {
        ToInt(*v, "currentBagPosnrKey");
    }
}

}  // namespace

// ---- store and reading -------------------------------------------------------------------------

void PlayerDatas::SetStore(platform::KeyValueStore* store) { g_store = store; }
platform::KeyValueStore* PlayerDatas::Store() { return g_store; }

void PlayerDatas::ReadPlayerDatas(int saveId) {
    platform::KeyValueStore& store = StoreRef();
    // Kept local until parsing is done, so a failed read leaves the keys of the slot that is live
    // now in place.
    const SaveKeys keys(saveId);

    // 1. Read every part; nothing live changes and nothing is written until all of them parsed.
    Stage s;
    // The parts do not depend on one another. The order only decides which one is reported when
    // several are damaged.
    ParseMarker(store, keys, s);
    ParseGuide(store, keys, s);
    ParseUser(store, keys, s);
    ParseLevel(store, keys, s);
    ParseNickname(store, keys, s);
    ParseExp(store, keys, s);
    ParseHeroes(store, keys, s);
    ParseEquipment(store, keys, s);
    ParseItems(store, keys, s);
    ParseLevels(store, keys, s);
    ParseShop(store, keys, s);
    ParseCallHero(store, keys, s);
    ParseTasks(store, keys, s);
    ParseStatistics(store, keys, s);
    ParseDungeons(store, keys, s);
    ParseTalents(store, keys, s);
    ParseTowers(store, keys, s);
    ParseAssignment(store, keys, s);
    CheckBagCounter(store, keys);

    // 2. Take the read state over.
    saveKeys.emplace(keys);
    // Taken from the state before this read, so on a first start it stays true for the whole run
    // although the marker is written below.
    isNewPlayerData = !s.markerPresent;
    currentGuide = s.guide;
    userDatas = std::move(s.user);
    playerLevel_ = s.level;
    playerNickname = std::move(s.nickname);
    playerExp_ = s.exp;
    playerHeroDataList = std::move(s.heroes);
    playerEquipmentDataList = std::move(s.equipment);
    playerOrdinaryItemDatas = std::move(s.items);
    playerLevelDatas = std::move(s.levels);
    playerShopData = std::move(s.shop);
    playerCallHeroData = std::move(s.callHero);
    playerTaskData = std::move(s.tasks);
    playerStatisticsData = std::move(s.statistics);
    playerDungonsDatas = std::move(s.dungeons);
    playerTalentDatas = std::move(s.talents);
    playerTowerDatas = std::move(s.towers);
    assignmentHeroDungeonsId = s.assignment;

    // 3. The first start's records and the marker reach the disk together. A save that was started
    //    before gets no new-player writes; only a lost identity is made again, so that it stays
    //    the same from this run on.
    {
        // The save functions each call Save() themselves; the scope holds these together. Its
        // block closes before the hooks run, so they start after the commit.
        platform::KeyValueStore::CommitScope scope(store);
        if (s.userCreated) SaveUserDatas();
        // Created call-hero and tower records are stored only on a first start. In a slot that
        // already has the marker they stay in memory until something saves them.
        if (!s.markerPresent) {
            if (s.callHeroCreated) SavePlayerCallHeroData();
            if (s.towersCreated) SavePlayerTowerDatas();
        }
        // Runs on each full read, so the marker is also written again for a slot that already has
        // it.
        SaveIsNotNewPlayerData();
    }

    // Both hooks run last and see the complete new state. An exception while reading or saving
    // means that neither is called.
    if (onStartTimer) onStartTimer();
    if (onUploadPlayerData) onUploadPlayerData();
}

// Clears memory only: the stored save, the bound store and the hooks are left alone. Afterwards
// slot-bound reads and saves throw through Keys() until ReadPlayerDatas has run again.
void PlayerDatas::ResetPlayerDatas() {
    playerSetData.reset();
    saveKeys.reset();
    userDatas.reset();
    currentGuide = enGuide::StartGuideString;
    playerLevel_ = Scrambled<int, 1>();
    playerExp_ = Scrambled<int, 0>();
    playerNickname.clear();
    playerHeroDataList.clear();
    playerEquipmentDataList.clear();
    playerOrdinaryItemDatas.clear();
    playerLevelDatas.clear();
    playerShopData.reset();
    playerCallHeroData.reset();
    playerTaskData.reset();
    playerStatisticsData.reset();
    playerDungonsDatas.clear();
    playerTalentDatas.clear();
    playerTowerDatas.clear();
    assignmentHeroDungeonsId = -1;
    isNewPlayerData = true;
}

// Single-part reads: parse into a stage, then take over that part only.
#define FK_READ_PART(Parse, ...)               \
    platform::KeyValueStore& store = StoreRef(); \
    Stage s;                                     \
    Parse(store, Keys(), s);                     \
    __VA_ARGS__

void PlayerDatas::ReadIsNewPlayerData() {
    // Can only turn the flag off; without a marker the flag keeps its present value.
    FK_READ_PART(ParseMarker, if (s.markerPresent) isNewPlayerData = false;)
}
void PlayerDatas::ReadGuide() { FK_READ_PART(ParseGuide, currentGuide = s.guide;) }
// A newly made identity is saved at once, so that later reads find the same one.
void PlayerDatas::ReadUserDatas() {
    FK_READ_PART(ParseUser, userDatas = std::move(s.user); if (s.userCreated) SaveUserDatas();)
}
void PlayerDatas::ReadPlayerLevel() { FK_READ_PART(ParseLevel, playerLevel_ = s.level;) }
void PlayerDatas::ReadPlayerNickname() { FK_READ_PART(ParseNickname, playerNickname = std::move(s.nickname);) }
void PlayerDatas::ReadPlayerExp() { FK_READ_PART(ParseExp, playerExp_ = s.exp;) }
void PlayerDatas::ReadPlayerHeroDatas() { FK_READ_PART(ParseHeroes, playerHeroDataList = std::move(s.heroes);) }
void PlayerDatas::ReadPlayerEquipmentDatas() {
    FK_READ_PART(ParseEquipment, playerEquipmentDataList = std::move(s.equipment);)
}
void PlayerDatas::ReadPlayerOrdinaryItemDatas() {
    FK_READ_PART(ParseItems, playerOrdinaryItemDatas = std::move(s.items);)
}
void PlayerDatas::ReadPlayerLevelDatas() { FK_READ_PART(ParseLevels, playerLevelDatas = std::move(s.levels);) }
void PlayerDatas::ReadPlayerShopData() { FK_READ_PART(ParseShop, playerShopData = std::move(s.shop);) }
// Unlike the full read, this saves a created record whether or not the marker is present;
// ReadPlayerTowerDatas does the same.
void PlayerDatas::ReadPlayerCallHeroData() {
    FK_READ_PART(ParseCallHero, playerCallHeroData = std::move(s.callHero);
                 if (s.callHeroCreated) SavePlayerCallHeroData();)
}
void PlayerDatas::ReadPlayerTaskData() { FK_READ_PART(ParseTasks, playerTaskData = std::move(s.tasks);) }
void PlayerDatas::ReadPlayerStatisticsData() {
    FK_READ_PART(ParseStatistics, playerStatisticsData = std::move(s.statistics);)
}
void PlayerDatas::ReadPlayerDungeonsDatas() {
    FK_READ_PART(ParseDungeons, playerDungonsDatas = std::move(s.dungeons);)
}
void PlayerDatas::ReadPlayerTalentDatas() { FK_READ_PART(ParseTalents, playerTalentDatas = std::move(s.talents);) }
void PlayerDatas::ReadPlayerTowerDatas() {
    FK_READ_PART(ParseTowers, playerTowerDatas = std::move(s.towers); if (s.towersCreated) SavePlayerTowerDatas();)
}
void PlayerDatas::ReadAssignmentHeroDungeonsIdDatas() {
    FK_READ_PART(ParseAssignment, assignmentHeroDungeonsId = s.assignment;)
}

#undef FK_READ_PART

// The key does not belong to a slot, so this works before any save has been read. Defaults stay in
// memory until SavePlayerSetData is called.
void PlayerDatas::ReadPlayerSetData() {
    const platform::KeyValueStore& store = StoreRef();
    if (const auto v = ReadText(store, playerSetSaveKey, playerSetSaveKey)) {
        playerSetData = ParseRecord<PlayerSetData>(*v, playerSetSaveKey);
    } else {
        playerSetData.emplace();
    }
}

void PlayerDatas::SavePlayerSetData() {
    // Saving before any read stores the defaults, where the slot records' save functions do
    // nothing without data.
    if (!playerSetData) playerSetData.emplace();
    SaveText(playerSetSaveKey, playerjson::ToJson(*playerSetData));
}

// ---- identity, bag numbers, talents ----------------------------------------------------------------

int PlayerDatas::GetNewBagPosnr() {
    platform::KeyValueStore& store = StoreRef();
    const std::string& key = Keys().currentBagPosnrKey;
    std::int64_t next = store.GetInt(key, 0);
    for (const auto& hero : playerHeroDataList) {
        if (hero && hero->bagPosnr >= next) next = static_cast<std::int64_t>(hero->bagPosnr) + 1;
    }
    store.SetInt(key, next + 1);
    return static_cast<int>(next);
}

// Hashes the device text, local time, milliseconds and a random number, so two calls on one device
// are very unlikely to give the same result. Nothing is stored here; the callers do that.
std::string PlayerDatas::MakeUserIdentifier() {
    LocalTime local;
    if (localClock) {
        local = localClock();
    } else {
        const auto now = std::chrono::system_clock::now();
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        std::tm tm{};
        localtime_r(&t, &tm);
        // The C library may report second 60 for a leap second. FromParts gives nothing for an
        // impossible time, which would fall back to MinValue, so the second is held at 59.
        local.dateTime = DateTime::FromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                             tm.tm_sec > 59 ? 59 : tm.tm_sec)
                             .value_or(DateTime::MinValue());
        // Taken from the same instant as the date-time above, so the two cannot straddle a second.
        local.millisecond = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    }
    const std::string device = deviceIdentifier ? deviceIdentifier() : std::string();
    const std::string source = device + local.dateTime.ToGeneralString() + ":" + std::to_string(local.millisecond) +
                               ":" + std::to_string(CommonFunctions::RandomInt(0, 9999998));
    return CommonFunctions::MD5Code(source);
}

// Returns the identifier stored outside the slots and makes and saves one on first use, so later
// calls give the same text. An empty stored text counts as missing.
std::string PlayerDatas::EnsureUserIdentifierKey() {
    platform::KeyValueStore& store = StoreRef();
    if (const auto v = ReadText(store, userIdentifierKey, userIdentifierKey); v && !v->empty()) return *v;
    const std::string made = MakeUserIdentifier();
    SaveText(userIdentifierKey, made);
    return made;
}

// Adds up the gains of the owned talents that apply to one unit type, keyed by gain type. Two
// matching talents with gains 0.5 and 0.25 of the same type give 0.75. Gain types without a
// contribution are absent from the result.
OrderedMap<enTalentGainType, float> PlayerDatas::GetTalentGainHeroAttributes(enBattleUnitType battleUnitType) {
    OrderedMap<enTalentGainType, float> gains;
    for (const auto& [id, owned] : playerTalentDatas) {
        const TalentData* talent = GameDatas::talentDatas.find(id);
        // A saved talent that the game tables do not know is passed over and does not cause an
        // error.
        if (!talent) continue;
        bool applies = false;
        switch (talent->talentType) {
            case enTalentType::MeleeDamage:
            case enTalentType::MeleeDefense:
            // The damage, defence and general talents of a kind all apply to that unit type; what
            // they improve is told apart by talentGainType.
            case enTalentType::Melee: applies = battleUnitType == enBattleUnitType::Melee; break;
            case enTalentType::LongDamage:
            case enTalentType::LongDefense:
            case enTalentType::Long: applies = battleUnitType == enBattleUnitType::Long; break;
            default: break;
        }
        if (!applies) continue;
        const float* gain = talent->talentGainValues.find(owned.talentLevel());
        if (!gain) continue;  // a talent at level 0 gives nothing
        gains[talent->talentGainType] += *gain;
    }
    return gains;
}

// ---- writing -----------------------------------------------------------------------------------------

void PlayerDatas::SaveIsNotNewPlayerData() { SaveText(Keys().newPlayerDataKey, ""); }

void PlayerDatas::SaveUserDatas() {
    // Without a record there is nothing to write, and the stored value stays as it is. The other
    // optional records are handled the same way.
    if (!userDatas) return;
    SaveText(Keys().userDatasKey, playerjson::ToJson(*userDatas));
}

// Stored as the number of the enum value, so renumbering enGuide would change the meaning of
// existing saves.
void PlayerDatas::SaveGuide() { SaveInteger(Keys().guideKey, static_cast<int>(currentGuide)); }

void PlayerDatas::SavePlayerLevel() { SaveText(Keys().playerLevelKey, playerLevel_.text()); }

void PlayerDatas::SavePlayeExp() { SaveText(Keys().playerExpKey, playerExp_.text()); }

void PlayerDatas::SavePlayerNickname() { SaveText(Keys().playerNicknameKey, playerNickname); }

// The same line format as SavePlayerHeroDatas, but returned and not stored; an empty list gives an
// empty text. Each pointer is dereferenced, so the list must hold no null entries.
std::string PlayerDatas::PlayerHeroDatasText() {
    std::string text;
    for (const auto& hero : playerHeroDataList) {
        if (!text.empty()) text += "\r\n";
        text += playerjson::ToJson(*hero);
    }
    return text;
}

std::string PlayerDatas::PlayerEquipmentDatasText() {
    std::string text;
    for (const auto& piece : playerEquipmentDataList) {
        if (!text.empty()) text += "\r\n";
        text += playerjson::ToJson(*piece);
    }
    return text;
}

// An empty list removes the key, which the next read takes as no heroes.
void PlayerDatas::SavePlayerHeroDatas() {
    SaveLines(Keys().playerHeroDatasKey, playerHeroDataList,
              [](const std::shared_ptr<PlayerHeroData>& hero) { return playerjson::ToJson(*hero); });
}

void PlayerDatas::SavePlayerEquipmentDatas() {
    SaveLines(Keys().playerEquipmentDatasKey, playerEquipmentDataList,
              [](const std::shared_ptr<PlayerEquipmentData>& piece) { return playerjson::ToJson(*piece); });
}

void PlayerDatas::SavePlayerOrdinaryItemDatas() {
    // The map holds shared pointers, so the lambda passes the record itself to ToJson. Only the
    // records are written; the map keys are rebuilt from itemId when reading.
    SaveLines(Keys().playerOrdinaryItemDatasKey, playerOrdinaryItemDatas,
              [](const auto& entry) { return playerjson::ToJson(static_cast<const PlayerItemData&>(*entry.second)); });
}

void PlayerDatas::SavePlayerLevelDatas() {
    SaveLines(Keys().playerLevelDatasKey, playerLevelDatas,
              [](const auto& entry) { return playerjson::ToJson(entry.second); });
}

void PlayerDatas::SavePlayerShopData() {
    if (!playerShopData) return;
    SaveText(Keys().playerShopDataKey, playerjson::ToJson(*playerShopData));
}

void PlayerDatas::SavePlayerCallHeroData() {
    if (!playerCallHeroData) return;
    SaveText(Keys().playerCallHeroDataKey, playerjson::ToJson(*playerCallHeroData));
}

void PlayerDatas::SavePlayerTaskData() {
    if (!playerTaskData) return;
    SaveText(Keys().playerTaskDataKey, playerjson::ToJson(*playerTaskData));
}

void PlayerDatas::SavePlayerStatisticsData() {
    if (!playerStatisticsData) return;
    SaveText(Keys().playerStatisticsDataKey, playerjson::ToJson(*playerStatisticsData));
}

// An emptied map deletes the key, and the next read then fills in the default entries from the
// game tables again.
void PlayerDatas::SavePlayerDungeonsDatas() {
    SaveLines(Keys().playerDungonsDatasKey, playerDungonsDatas,
              [](const auto& entry) { return playerjson::ToJson(entry.second); });
}

void PlayerDatas::SavePlayerTalentDatas() {
    SaveLines(Keys().playerTalentDatasKey, playerTalentDatas,
              [](const auto& entry) { return playerjson::ToJson(entry.second); });
}

// As with the dungeons, saving an empty map removes the key, so the next read hands out the
// starting tower again.
void PlayerDatas::SavePlayerTowerDatas() {
    SaveLines(Keys().playerTowerDatasKey, playerTowerDatas,
              [](const auto& entry) { return playerjson::ToJson(entry.second); });
}

// Stores -1 like any other value; reading that back and finding no key give the same result.
void PlayerDatas::SaveAssignmentHeroDungeonsIdDatas() {
    SaveInteger(Keys().assignmentHeroDungeonsIdDatasKey, assignmentHeroDungeonsId);
}
