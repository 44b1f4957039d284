/*
 * Fills the game's static tables from delimited text resources and keeps them as static members of
 * GameDatas. LoadGameDatas clears the tables and runs the loaders in a fixed order; each loader
 * passes a row function to ForEachRow, which splits the text and hands over one Row at a time.
 * Rows that extend an existing record need that record loaded first, while ids of other tables are
 * queued in PendingRefs and checked at the end. Problems surface as GameDataError, and a failed
 * load leaves the tables empty. The text reader is shared state too, so it has to be set before
 * loading.
 */
#include "data/GameDatas.h"

#include <cstdio>
#include <span>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "data/NumberText.h"

// ---- built-in tables --------------------------------------------------------------------------------

OrderedMap<enShopType, float> GameDatas::RefreshShopSpaceTimes = {
    {enShopType::ResourceShop, 1.0f / 6.0f},
    {enShopType::EquipmentShop, 1.0f / 6.0f},
    {enShopType::PropShop, 1.0f / 6.0f},
    {enShopType::RareShop, 2.0f},
};

OrderedMap<enDungeonsType, float> GameDatas::EnableDungeonsSpaceTimes = {
    {enDungeonsType::EquipmentDungeons, 0.5f},
    {enDungeonsType::HeroDungeons, 0.5f},
    {enDungeonsType::GoldDungeons, 1.0f / 6.0f},
    {enDungeonsType::ResourceDungeons, 1.0f / 3.0f},
    {enDungeonsType::TalentDungeons, 1.0f},
};

OrderedMap<enDungeonsType, int> GameDatas::DungeonsMaxCount = {
    {enDungeonsType::EquipmentDungeons, 5}, {enDungeonsType::HeroDungeons, 5},
    {enDungeonsType::GoldDungeons, 5},      {enDungeonsType::ResourceDungeons, 5},
    {enDungeonsType::TalentDungeons, 5},
};

OrderedMap<enItemQuality, GameColor> GameDatas::qualityColors = {
    {enItemQuality::N, {255, 255, 255, 255}}, {enItemQuality::R, {60, 220, 60, 255}},
    {enItemQuality::SR, {80, 80, 255, 255}},  {enItemQuality::SSR, {255, 0, 255, 255}},
    {enItemQuality::SP, {240, 160, 8, 255}},  {enItemQuality::LG, {240, 74, 8, 255}},
};

OrderedMap<enItemQuality, float> GameDatas::zhanJiQualityZhanLis = {
    {enItemQuality::N, 0.8f},   {enItemQuality::R, 0.85f}, {enItemQuality::SR, 0.9f},
    {enItemQuality::SSR, 0.95f}, {enItemQuality::SP, 1.0f}, {enItemQuality::LG, 1.2f},
};

OrderedMap<int, int> GameDatas::wechatRewards = {
    {110, 1}, {73, 5}, {89, 10}, {71, 2}, {126, 20}, {63, 100000},
};

ServerConfigData GameDatas::serverConfigData;

// ---- tables read from the resources ---------------------------------------------------------------

OrderedMap<int, std::unique_ptr<ItemData>> GameDatas::gameItemDatas;
// This id and the two below stay 0 until LoadGameItemDatas meets an item of the matching type.
int GameDatas::goldItemId = 0;
int GameDatas::talentPointId = 0;
int GameDatas::equipmentEssenceId = 0;
OrderedMap<enItemQuality, int> GameDatas::heroComposeDatas;
// Indexed by the numeric value of enItemQuality, so its size has to cover the highest quality
// value.
std::array<double, 6> GameDatas::heroQualityProbs{};
OrderedMap<int, LevelData> GameDatas::levelDatas;
OrderedMap<int, SkillData> GameDatas::skillDatas;
OrderedMap<enEquipmentPosition, EquipmentAttributeBonusData> GameDatas::equipmentAttributeBonusDatas;
OrderedMap<enItemQuality, int> GameDatas::dismantleEquipmentDatas;
OrderedMap<enItemQuality, int> GameDatas::consumeEquipmentEssenceDatas;
OrderedMap<int, EquipmentEntryData> GameDatas::equipmentEntryDatas;
OrderedMap<int, ShopGoodsData> GameDatas::shopGoodsDatas;
OrderedMap<int, EnemyData> GameDatas::enemyDatas;
OrderedMap<int, CallProbData> GameDatas::heroCallProbDatas;
OrderedMap<int, TaskData> GameDatas::taskDatas;
OrderedMap<int, DungeonsData> GameDatas::dungenonsDatas;
OrderedMap<int, TalentData> GameDatas::talentDatas;
OrderedMap<int, int> GameDatas::playerLevelExpDatas;
OrderedMap<enGoldConsumeType, int> GameDatas::goldConsumeTypeDatas;
OrderedMap<int, TowerData> GameDatas::towerDatas;
OrderedMap<enItemQuality, double> GameDatas::zhanJiRates;
std::vector<StrategyData> GameDatas::strategyDataList;
std::vector<std::string> GameDatas::pingBiCiList;

// ---- errors -----------------------------------------------------------------------------------------

namespace {

// Row 0 means the problem concerns the whole table and an empty field means no single column is to
// blame; both are then left out. Table T, row 3, field count and problem P give "T row 3, field
// count: P".
std::string DescribeError(const std::string& table, int row, const std::string& field,
                          const std::string& problem) {
    std::string text = table;
    if (row > 0) text += " row " + std::to_string(row);
    if (!field.empty()) text += ", field " + field;
    text += ": " + problem;
    return text;
}

}  // namespace

// The base class is initialised before the members, so DescribeError reads the strings while they
// are still whole; the moves into the members come afterwards.
GameDataError::GameDataError(std::string table, int row, std::string field, std::string problem)
    : std::runtime_error(DescribeError(table, row, field, problem)),
      table_(std::move(table)),
      row_(row),
      field_(std::move(field)),
      problem_(std::move(problem)) {}

// ---- reading and splitting --------------------------------------------------------------------------

namespace {

// Each of these names serves both as the resource path to read and as the table name in error
// messages, so a missing reference points at the resource to look in.
constexpr const char* kItemTable = "GameDatas/GameItemDatas";
constexpr const char* kSkillTable = "GameDatas/SkillDatas";
constexpr const char* kEnemyTable = "GameDatas/EnemyDatas";
constexpr const char* kTalentTable = "GameDatas/TalentDatas";

TextReader& CurrentReader() {
    // Built on first use, so a reader can be requested or replaced from other static initialisers
    // without depending on their order.
    static TextReader reader = GameDatas::FileTextReader(FK_ASSETS_DIR);
    return reader;
}

// A reference from a table row to a record of another table, checked once every table is loaded.
enum class RefKind : std::uint8_t { Item, Skill, Enemy, Talent };

// Holds bare pointers for table and field, so both must point to text that lives until the check,
// such as string literals. The row and field are those of the referring row, which is where a bad
// id has to be corrected.
struct PendingRef {
    RefKind kind;
    int id;
    const char* table;
    int row;
    const char* field;
};

std::vector<PendingRef>& PendingRefs() {
    // Shared by the row functions, CheckReferences and ClearGameDatas. It has content only while a
    // load is running, since both a successful and a failed load empty it.
    static std::vector<PendingRef> refs;
    return refs;
}

void AddRef(RefKind kind, int id, const char* table, int row, const char* field) {
    PendingRefs().push_back({kind, id, table, row, field});
}

// One row of a table, split into fields, with typed readers that name the column in their errors.
class Row {
public:
    // The column array is referred to, not copied, so it must outlive the Row. Its length is the
    // least number of fields a row may have; further fields are accepted and can be reached by
    // index.
    Row(const char* table, std::span<const std::string_view> columns) : table_(table), columns_(columns) {}

    // Reuses one Row for the next line. The fields are views into the line, so they are valid only
    // while the table's text exists, and a row function must copy what it wants to keep.
    void Reset(int number, std::string_view line) {
        number_ = number;
        fields_.clear();
        std::size_t start = 0;
        // Every separator ends a field, with no quoting or escaping, so text in a table cannot
        // contain the separator. Two separators in a row give an empty field, and one at the end
        // of the line gives an empty last field.
        while (true) {
            const std::size_t comma = line.find(GameDatas::SplitChar, start);
            if (comma == std::string_view::npos) {
                fields_.push_back(line.substr(start));
                break;
            }
            fields_.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
        // An empty line still splits into one empty field, which would satisfy a table with a
        // single column, so it is rejected before the field count is looked at. Tables read
        // without columns may have empty rows.
        if (line.empty() && !columns_.empty())
            Fail(std::string(), "empty row (a table has no blank rows and no line break after its last row)");
        // The number of fields found is also the index of the first missing column: with 6 columns
        // and 4 fields, columns_[4], the fifth, is named in the error.
        if (fields_.size() < columns_.size())
            Fail(std::string(columns_[fields_.size()]),
                 "short row: " + std::to_string(columns_.size()) + " fields expected, " +
                     std::to_string(fields_.size()) + " found");
    }

    int number() const { return number_; }
    std::size_t size() const { return fields_.size(); }
    std::string_view Field(std::size_t i) const { return fields_[i]; }

    // Returns the parsed value or throws. Fail is declared noreturn, which is why the typed
    // readers can end without a return statement.
    int Int(std::size_t i) const {
        if (auto v = numbertext::ParseInt(fields_[i])) return *v;
        Fail(i, NotANumber(i, "is not an integer"));
    }

    float Float(std::size_t i) const {
        if (auto v = numbertext::ParseFloat(fields_[i])) return *v;
        Fail(i, NotANumber(i, "is not a number"));
    }

    double Double(std::size_t i) const {
        if (auto v = numbertext::ParseDouble(fields_[i])) return *v;
        Fail(i, NotANumber(i, "is not a number"));
    }

    // Only 1 counts as true. Other integers read as false, while text that is not an integer still
    // fails in Int.
    bool Flag(std::size_t i) const { return Int(i) == 1; }

    std::uint8_t Byte(std::size_t i) const {
        const int v = Int(i);
        // The range is tested before narrowing, because the cast alone would turn 256 into 0 and
        // hide the mistake.
        if (v < 0 || v > 255) Fail(i, std::to_string(v) + " is not a number from 0 to 255");
        return static_cast<std::uint8_t>(v);
    }

    std::string Text(std::size_t i) const { return std::string(fields_[i]); }

    template <GameEnum E>
    E Enum(std::size_t i) const {
        // The number goes through EnumFromValue instead of a plain cast, so a value it does not
        // accept stops the load with the enum's type name in the message.
        const int v = Int(i);
        if (auto e = EnumFromValue<E>(v)) return *e;
        Fail(i, std::to_string(v) + " is not a value of " + std::string(EnumTraits<E>::typeName));
    }

    [[noreturn]] void Fail(std::size_t i, const std::string& problem) const {
        // A field beyond the named columns is reported by its 1-based position: index 4 becomes
        // "field 5".
        Fail(i < columns_.size() ? std::string(columns_[i]) : "field " + std::to_string(i + 1), problem);
    }

    [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
        // Adds the table and the current row number, so callers supply only the column and the
        // problem.
        throw GameDataError(table_, number_, field, problem);
    }

    // Called after an insert has refused a key. It throws through Fail, so no row function
    // continues past it.
    void Duplicate(std::size_t i, const std::string& key) const { Fail(i, "duplicate key " + key); }

    void Ref(RefKind kind, int id, std::size_t i) const {
        // The queue stores the column name as a C string, so data() must be null-terminated; this
        // holds for column names that are views of string literals.
        AddRef(kind, id, table_, number_, i < columns_.size() ? columns_[i].data() : "");
    }

private:
    std::string NotANumber(std::size_t i, const char* what) const {
        const std::string_view f = fields_[i];
        std::string text = "\"" + std::string(f) + "\" " + what;
        // In a table whose rows end in LF alone, the split on CR LF finds one long row. With two
        // integer columns holding 1 and 10, then 2 and 20, the second field contains 10, a line
        // feed and 2, and the added hint explains why it is not a number.
        if (f.find('\n') != std::string_view::npos || f.find('\r') != std::string_view::npos)
            text += " (a lone line break: rows are separated by CR LF)";
        return text;
    }

    const char* table_;
    std::span<const std::string_view> columns_;
    int number_ = 0;
    std::vector<std::string_view> fields_;
};

// Calls f(row) for every row of the table, in file order.
template <class F>
void ForEachRow(const char* table, std::span<const std::string_view> columns, F&& f) {
    // This string owns the characters that the Row's fields point into, so it has to stay alive
    // for the whole loop.
    const std::optional<std::string> text = GameDatas::ReadTextResource(table);
    // Reported with row 0 and no field, because the table as a whole is missing.
    if (!text) throw GameDataError(table, 0, std::string(), "resource not found");
    const std::string_view all(*text);
    Row row(table, columns);
    std::size_t start = 0;
    int number = 0;
    // The last row is the text after the final separator, so the loop ends after handling it, not
    // before. Text that ends with CR LF, or is empty, therefore yields an empty last row, which
    // Row::Reset rejects in tables with named columns.
    while (true) {
        const std::size_t end = all.find(GameDatas::LineString, start);
        const std::string_view line =
            all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Row numbers start at 1, which leaves 0 free to mean the whole table in errors.
        row.Reset(++number, line);
        f(row);
        if (end == std::string_view::npos) break;
        start = end + GameDatas::LineString.size();
    }
}

template <class Map>
auto& Owner(Map& map, int id, const Row& row, std::size_t column, const char* ownerTable) {
    // Finds the record that a detail row belongs to. Unlike the queued references this is checked
    // at once, so the owning table must have been read before its detail tables; the error names
    // the detail row and the column holding the owner's id.
    auto* owner = map.find(id);
    if (!owner) row.Fail(column, "no record " + std::to_string(id) + " in " + ownerTable);
    return *owner;
}

std::string ReplaceAmpersands(std::string_view text) {
    std::string out;
    // An ampersand grows from one character to the two of CR LF, so the spare 8 covers eight line
    // breaks before the string has to grow.
    out.reserve(text.size() + 8);
    for (char c : text) {
        // A real CR LF would end the row in the table, so descriptions write their line breaks as
        // "&". A literal ampersand can therefore not reach the loaded text.
        if (c == '&') {
            out += GameDatas::LineString;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

using Cols = std::string_view;

std::uint64_t PairKey(int a, int b) {
    // Puts a in the upper and b in the lower 32 bits, so different pairs give different keys: 2
    // and 7 give 2 x 4294967296 + 7 = 8589934599. The casts to 32 unsigned bits come first,
    // because a negative b widened directly would overwrite the upper half.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

using BossSkillMap = std::unordered_map<std::uint64_t, std::vector<EnemySkillData>>;

// Boss skill rows: owner id, enemy id, isRandomSkill, skillValue.
template <class OwnerMap>
BossSkillMap ReadBossSkills(const char* table, std::span<const std::string_view> cols, OwnerMap& owners,
                            const char* ownerTable) {
    // Collects the skills by owner and enemy before any boss exists, so that the boss rows read
    // later can pick up their finished list. Shared by levels and dungeons, which use the same
    // four columns.
    BossSkillMap skills;
    ForEachRow(table, cols, [&](const Row& r) {
        const int ownerId = r.Int(0);
        const int enemyId = r.Int(1);
        EnemySkillData s;
        s.isRandomSkill = r.Byte(2);
        s.skillValue = r.Int(3);
        // Called only for its check; the returned record is not needed here.
        Owner(owners, ownerId, r, 0, ownerTable);
        // Only kind 0 holds a skill id. For the other kinds skillValue is a feature or a quality,
        // and looking it up as an id would reject valid rows.
        if (s.isRandomSkill == 0) r.Ref(RefKind::Skill, s.skillValue, 3);
        // The first row of a pair creates its list and later rows append, so the skills keep table
        // order.
        skills[PairKey(ownerId, enemyId)].push_back(s);
    });
    return skills;
}

template <class Derived>
void ReplaceItem(const Row& r, std::unique_ptr<Derived> record) {
    // Swaps the plain item for the derived record under the same key. The common fields are copied
    // into the new record before the slot takes it over, because that assignment destroys the old
    // item; pointers to the old item are invalid from then on.
    const int itemId = r.Int(0);
    auto* slot = GameDatas::gameItemDatas.find(itemId);
    if (!slot) r.Fail(0, "no item " + std::to_string(itemId) + " in " + kItemTable);
    const ItemData& existing = **slot;
    // ItemData has a virtual destructor, so typeid gives the type of the actual object. Anything
    // other than a plain ItemData has been replaced before, which catches an id repeated within a
    // table as well as one listed for both heroes and equipment.
    if (typeid(existing) != typeid(ItemData))
        r.Fail(0, "item " + std::to_string(itemId) + " is already a hero or a piece of equipment");
    (*slot)->CopyItemData(*record);
    *slot = std::move(record);
}

}  // namespace

// ---- text source ------------------------------------------------------------------------------------

TextReader GameDatas::FileTextReader(std::string root) {
    // The returned function owns its copy of root, so it stays usable after the caller's string is
    // gone.
    return [root = std::move(root)](const std::string& path) -> std::optional<std::string> {
        // The exact path is tried first and then the same path with ".txt", so tables can be named
        // without an extension.
        for (const char* suffix : {"", ".txt"}) {
            const std::string file = root + "/" + path + suffix;
            // Binary mode keeps CR LF as it is. Text mode on Windows would turn it into LF, and
            // ForEachRow would no longer find the ends of the rows.
            std::FILE* f = std::fopen(file.c_str(), "rb");
            if (!f) continue;
            std::string text;
            char buffer[65536];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
            // A short read can mean the end of the file or an error, and the stream must be asked
            // before it is closed.
            const bool failed = std::ferror(f) != 0;
            std::fclose(f);
            // A read error gives no text at all instead of a cut-off table, and the ".txt" variant
            // is not tried any more.
            if (failed) return std::nullopt;
            return text;
        }
        return std::nullopt;
    };
}

void GameDatas::SetTextReader(TextReader reader) {
    // An empty reader restores the default one, so CurrentReader does not end up holding an empty
    // function.
    CurrentReader() = reader ? std::move(reader) : FileTextReader(FK_ASSETS_DIR);
}

void GameDatas::SetAssetsRoot(const std::string& root) { CurrentReader() = FileTextReader(root); }

std::optional<std::string> GameDatas::ReadTextResource(const std::string& path) {
    std::optional<std::string> text = CurrentReader()(path);
    // Removes a UTF-8 byte order mark, which would otherwise become part of the first field of row
    // 1. Done here, it applies to every reader, including one set from outside.
    if (text && text->size() >= 3 && text->compare(0, 3, "\xEF\xBB\xBF") == 0) text->erase(0, 3);
    return text;
}

// ---- lookups ------------------------------------------------------------------------------------------

ItemData* GameDatas::FindItemData(int itemId) {
    // Returns a pointer to the record still owned by the table, so it must not be deleted or kept
    // across a reload.
    auto* slot = gameItemDatas.find(itemId);
    return slot ? slot->get() : nullptr;
}

// dynamic_cast of a null pointer is null, so an unknown id and an item that is not a hero both
// return null.
HeroData* GameDatas::FindHeroData(int itemId) { return dynamic_cast<HeroData*>(FindItemData(itemId)); }

EquipmentData* GameDatas::FindEquipmentData(int itemId) {
    return dynamic_cast<EquipmentData*>(FindItemData(itemId));
}

// ---- loading ------------------------------------------------------------------------------------------

void GameDatas::ClearGameDatas() {
    // Empties what the loaders fill. The built-in tables at the top and serverConfigData are left
    // alone, since loading would not bring them back.
    gameItemDatas.clear();
    goldItemId = 0;
    talentPointId = 0;
    equipmentEssenceId = 0;
    heroComposeDatas.clear();
    // The array has a fixed size, so it is reset to zeros instead of being emptied.
    heroQualityProbs.fill(0.0);
    levelDatas.clear();
    skillDatas.clear();
    equipmentAttributeBonusDatas.clear();
    dismantleEquipmentDatas.clear();
    consumeEquipmentEssenceDatas.clear();
    equipmentEntryDatas.clear();
    shopGoodsDatas.clear();
    enemyDatas.clear();
    heroCallProbDatas.clear();
    taskDatas.clear();
    dungenonsDatas.clear();
    talentDatas.clear();
    playerLevelExpDatas.clear();
    goldConsumeTypeDatas.clear();
    towerDatas.clear();
    zhanJiRates.clear();
    strategyDataList.clear();
    pingBiCiList.clear();
    // References from an abandoned load must not be checked against the tables of the next one.
    PendingRefs().clear();
}

void GameDatas::LoadGameDatas() {
    // Makes a reload possible: with the old records still in place, the first repeated id would be
    // reported as a duplicate.
    ClearGameDatas();
    try {
        // Must precede the hero and equipment loaders, which replace items that already exist. The
        // remaining loaders have no such tie to each other, because their ids into other tables
        // are queued.
        LoadGameItemDatas();
        LoadHeroDatas();
        LoadHeroComposeDatas();
        LoadHeroQualityProbs();
        LoadLevelDatas();
        LoadSkillDatas();
        LoadEquipmentAttributeBonusDatas();
        LoadEquipmentDatas();
        LoadEquipmentEssenceDatas();
        LoadEquipmentEntryDatas();
        LoadShopGoodsDatas();
        LoadEnemyDatas();
        LoadHeroCallProbsDatas();
        LoadTaskDatas();
        LoadDungeonsDatas();
        LoadTalentDatas();
        LoadPlayerLevelExpDatas();
        LoadGoldConsumeTypeDatas();
        LoadTowerDatas();
        LoadZhanJiRateDatas();
        LoadStrategyDatas();
        LoadPingBiCi();
        // Runs last because rows may refer to tables that are read after them; level rows, for
        // example, name enemies several loaders before those are read.
        CheckReferences();
    } catch (...) {
        // Drops the partly filled tables, then passes on the same exception, so a caller never
        // continues with half a data set.
        ClearGameDatas();
        throw;
    }
    PendingRefs().clear();
    // The queue is not needed until the next load, so its memory is offered back as well.
    PendingRefs().shrink_to_fit();
}

std::optional<GameDataError> GameDatas::TryLoadGameDatas() {
    try {
        // Only GameDataError becomes a return value; other exceptions, such as running out of
        // memory, still reach the caller. In both cases LoadGameDatas has already emptied the
        // tables.
        LoadGameDatas();
    } catch (const GameDataError& e) {
        return e;
    }
    return std::nullopt;
}

void GameDatas::CheckReferences() {
    // Goes through the references in the order they were queued, so with several bad ids the one
    // from the earliest loaded row is reported.
    for (const PendingRef& ref : PendingRefs()) {
        bool found = false;
        const char* target = "";
        // Picks the table to search by the kind of reference, and its name for the message.
        switch (ref.kind) {
            case RefKind::Item:
                found = gameItemDatas.contains(ref.id);
                target = kItemTable;
                break;
            case RefKind::Skill:
                found = skillDatas.contains(ref.id);
                target = kSkillTable;
                break;
            case RefKind::Enemy:
                found = enemyDatas.contains(ref.id);
                target = kEnemyTable;
                break;
            case RefKind::Talent:
                found = talentDatas.contains(ref.id);
                target = kTalentTable;
                break;
        }
        if (!found)
            throw GameDataError(ref.table, ref.row, ref.field,
                                "no record " + std::to_string(ref.id) + " in " + target);
    }
    // wechatRewards is written in code and has no table rows, so the entry's position, counted
    // from 1, stands in for the row number.
    int position = 0;
    for (const auto& [itemId, count] : wechatRewards) {
        ++position;
        if (!gameItemDatas.contains(itemId))
            throw GameDataError("wechatRewards", position, "itemId",
                                "no record " + std::to_string(itemId) + " in " + kItemTable);
    }
}

// 1
void GameDatas::LoadGameItemDatas() {
    // The names follow the order of the fields in the table, and the indices passed to the readers
    // below must match it. They set the minimum field count and label errors but are not compared
    // with the table. The same holds for the cols arrays of the other loaders.
    static constexpr Cols cols[] = {"itemId",          "itemType",  "itemName", "itemQuality",
                                    "itemDescription", "itemValue", "isUpgrade"};
    ForEachRow(kItemTable, cols, [](const Row& r) {
        auto item = std::make_unique<ItemData>();
        item->itemId = r.Int(0);
        item->itemType = r.Enum<enItemType>(1);
        item->itemName = r.Text(2);
        item->itemQuality = r.Enum<enItemQuality>(3);
        item->itemDescription = ReplaceAmpersands(r.Field(4));
        item->itemValue = r.Float(5);
        item->isUpgrade = r.Flag(6);
        // Both values are taken out first, because item is empty after being moved into the table.
        const int id = item->itemId;
        const enItemType type = item->itemType;
        if (!gameItemDatas.insert(id, std::move(item))) r.Duplicate(0, std::to_string(id));
        // Remembers the ids of three special items so that other code need not search for them by
        // type. If several items share such a type, the last row wins.
        if (type == enItemType::Gold) goldItemId = id;
        if (type == enItemType::TalentPoints) talentPointId = id;
        if (type == enItemType::EquipmentEssence) equipmentEssenceId = id;
    });
}

// 2
void GameDatas::LoadHeroDatas() {
    static constexpr const char* table = "GameDatas/HeroDatas";
    static constexpr Cols cols[] = {"itemId",      "wuShenJiId",     "attack",     "maxBlood",
                                    "attackGrow",  "bloodGrow",      "criticalProb", "criticalDamage",
                                    "attackSpeed", "moveSpeed",      "battleUnitItemType",
                                    "battleUnitItemFeature", "attackDistance"};
    ForEachRow(table, cols, [](const Row& r) {
        auto hero = std::make_unique<HeroData>();
        // Starts at column 1: the itemId in column 0 is read by ReplaceItem, which also copies the
        // name, quality and other common fields from the plain item.
        hero->wuShenJiId = r.Int(1);
        hero->set_attack(r.Int(2));
        hero->set_maxBlood(r.Int(3));
        hero->set_attackGrow(r.Float(4));
        hero->set_bloodGrow(r.Float(5));
        hero->criticalProb = r.Float(6);
        hero->criticalDamage = r.Float(7);
        hero->attackSpeed = r.Float(8);
        hero->moveSpeed = r.Float(9);
        hero->battleUnitItemType = r.Enum<enBattleUnitType>(10);
        hero->battleUnitItemFeature = r.Enum<enBattleUnitFeature>(11);
        hero->attackDistance = r.Float(12);
        // The skill table is loaded later, so the id is queued with its row and column instead of
        // being looked up here.
        r.Ref(RefKind::Skill, hero->wuShenJiId, 1);
        ReplaceItem(r, std::move(hero));
    });
}

// 3
void GameDatas::LoadHeroComposeDatas() {
    static constexpr Cols cols[] = {"quality", "count"};
    ForEachRow("GameDatas/HeroComposeDatas", cols, [](const Row& r) {
        const auto quality = r.Enum<enItemQuality>(0);
        // insert refuses a key that is already present, so a quality listed twice stops the load
        // and is reported by its name.
        if (!heroComposeDatas.insert(quality, r.Int(1))) r.Duplicate(0, std::string(EnumName(quality)));
    });
}

// 4
void GameDatas::LoadHeroQualityProbs() {
    static constexpr Cols cols[] = {"quality", "probability"};
    ForEachRow("GameDatas/HeroQualityProbDatas", cols, [](const Row& r) {
        const auto quality = r.Enum<enItemQuality>(0);
        // Stored by position, not by key; a quality without a row keeps the 0.0 set by
        // ClearGameDatas.
        heroQualityProbs[static_cast<std::size_t>(EnumValue(quality))] = r.Double(1);
    });
}

// 5 to 5d
void GameDatas::LoadLevelDatas() {
    static constexpr const char* levelTable = "GameDatas/LevelDatas";
    {
        static constexpr Cols cols[] = {"levelId",         "levelChapter", "levelName", "playerStarLevel",
                                        "mapId",           "star1",        "star2",     "star3"};
        // The levels come first, because the four tables read after them attach their rows to a
        // level through Owner.
        ForEachRow(levelTable, cols, [](const Row& r) {
            LevelData level;
            level.levelId = r.Int(0);
            level.levelChapter = r.Int(1);
            level.levelName = r.Text(2);
            level.playerStarLevel = r.Int(3);
            level.mapId = r.Int(4);
            // The three star columns become elements 0 to 2, so the element for n stars is at n -
            // 1.
            level.starOrderList = {r.Float(5), r.Float(6), r.Float(7)};
            const int id = level.levelId;
            if (!levelDatas.insert(id, std::move(level))) r.Duplicate(0, std::to_string(id));
        });
    }
    {
        static constexpr const char* table = "GameDatas/LevelOrdinaryEnemyDatas";
        static constexpr Cols cols[] = {"levelId",     "enemyId",          "delayTime",  "createSpaceTime",
                                        "enemyLevel",  "createEnemyCount", "createCount"};
        ForEachRow(table, cols, [](const Row& r) {
            // Waves are read before bosses, and both go into the same enemyDataList; swapping the
            // two blocks would break the rule that bosses come last.
            auto wave = std::make_unique<OrdinaryEnemyData>(enBattleType::GameLevel);
            const int levelId = r.Int(0);
            wave->enemyId = r.Int(1);
            wave->delayTime = r.Float(2);
            wave->createSpaceTime = r.Float(3);
            wave->enemyLevel = r.Int(4);
            wave->createEnemyCount = r.Int(5);
            wave->createCount = r.Int(6);
            LevelData& level = Owner(levelDatas, levelId, r, 0, levelTable);
            r.Ref(RefKind::Enemy, wave->enemyId, 1);
            level.enemyDataList.push_back(std::move(wave));
        });
    }
    static constexpr Cols bossSkillCols[] = {"levelId", "enemyId", "isRandomSkill", "skillValue"};
    // Has to be complete before the boss rows below, each of which looks up its skills by level
    // and enemy.
    const BossSkillMap bossSkills =
        ReadBossSkills("GameDatas/LevelBossSkillDatas", bossSkillCols, levelDatas, levelTable);
    {
        static constexpr Cols cols[] = {"levelId", "enemyId", "createBossTimeNode", "enemyLevel"};
        ForEachRow("GameDatas/LevelBossEnemyDatas", cols, [&](const Row& r) {
            auto boss = std::make_unique<BossEnemyData>(enBattleType::GameLevel);
            const int levelId = r.Int(0);
            boss->enemyId = r.Int(1);
            boss->createBossTimeNode = r.Float(2);
            boss->enemyLevel = r.Int(3);
            LevelData& level = Owner(levelDatas, levelId, r, 0, levelTable);
            r.Ref(RefKind::Enemy, boss->enemyId, 1);
            // A boss without skill rows keeps an empty list. If the same enemy appears twice as a
            // boss in one level, both entries get a copy of the same list.
            const auto skills = bossSkills.find(PairKey(levelId, boss->enemyId));
            if (skills != bossSkills.end()) boss->skillDataList = skills->second;
            level.enemyDataList.push_back(std::move(boss));
        });
    }
    {
        static constexpr Cols cols[] = {"levelId", "dropGroup", "droppedItemId", "droppedItemNum"};
        ForEachRow("GameDatas/LevalDropData", cols, [](const Row& r) {
            const int levelId = r.Int(0);
            const int group = r.Int(1);
            LevelDropData drop;
            drop.droppedItemId = r.Int(2);
            drop.set_droppedItemNum(r.Int(3));
            LevelData& level = Owner(levelDatas, levelId, r, 0, levelTable);
            r.Ref(RefKind::Item, drop.droppedItemId, 2);
            // The first drop of a group creates the group, so groups stand in the order in which
            // they first appear in the table.
            level.levelDropDatas[group].push_back(std::move(drop));
        });
    }
}

// 6
void GameDatas::LoadSkillDatas() {
    // The ids loaded here are what the god-skills of heroes and the fixed skills of bosses are
    // checked against at the end of the load.
    static constexpr Cols cols[] = {"id",        "skillFeature", "skillQuality",   "skillName",
                                    "skillDescribe", "cd",       "skillType",      "resultType",
                                    "targetType", "rangeType",   "rangeValue",     "valueGetType",
                                    "skillValue", "skillSpaceTime", "buffType",    "duration"};
    ForEachRow(kSkillTable, cols, [](const Row& r) {
        SkillData s;
        s.id = r.Int(0);
        s.skillFeature = r.Int(1);
        s.skillQuality = r.Enum<enItemQuality>(2);
        s.skillName = r.Text(3);
        s.skillDescribe = r.Text(4);
        s.cd = r.Float(5);
        s.skillType = r.Enum<enSkillType>(6);
        s.resultType = r.Enum<enSkillResultType>(7);
        s.targetType = r.Enum<enSkillTargetType>(8);
        s.rangeType = r.Enum<enSkillRangeType>(9);
        s.rangeValue = r.Float(10);
        s.valueGetType = r.Enum<enSkillValueGetType>(11);
        s.skillValue = r.Float(12);
        s.skillSpaceTime = r.Float(13);
        s.buffType = r.Enum<enBuffType>(14);
        s.duration = r.Float(15);
        const int id = s.id;
        if (!skillDatas.insert(id, std::move(s))) r.Duplicate(0, std::to_string(id));
    });
}

// 7
void GameDatas::LoadEquipmentAttributeBonusDatas() {
    static constexpr Cols cols[] = {"equipmentPosition", "minAttackBonusRate", "maxAttackBonusRate",
                                    "minBloodBonusRate", "maxBloodBonusRate"};
    ForEachRow("GameDatas/EquipmentAttributeBonusDatas", cols, [](const Row& r) {
        EquipmentAttributeBonusData b;
        b.equipmentPosition = r.Enum<enEquipmentPosition>(0);
        b.minAttackBonusRate = r.Float(1);
        b.maxAttackBonusRate = r.Float(2);
        b.minBloodBonusRate = r.Float(3);
        b.maxBloodBonusRate = r.Float(4);
        const auto position = b.equipmentPosition;
        // One row per equipment position; b is passed as a copy, and the position's name is used
        // if the insert reports a duplicate.
        if (!equipmentAttributeBonusDatas.insert(position, b)) r.Duplicate(0, std::string(EnumName(position)));
    });
}

// 8
void GameDatas::LoadEquipmentDatas() {
    static constexpr const char* table = "GameDatas/EquipmentDatas";
    static constexpr Cols cols[] = {"itemId",         "position",       "defaultTermNum",
                                    "maxTermNum",     "minTermQuality", "maxTermQuality"};
    ForEachRow(table, cols, [](const Row& r) {
        auto equipment = std::make_unique<EquipmentData>();
        // As with heroes, column 0 is left to ReplaceItem. Heroes are already in place by now, so
        // an id that occurs in both tables is reported on the equipment row.
        equipment->position = r.Enum<enEquipmentPosition>(1);
        equipment->defaultTermNum = r.Int(2);
        equipment->maxTermNum = r.Int(3);
        equipment->minTermQuality = r.Int(4);
        equipment->maxTermQuality = r.Int(5);
        ReplaceItem(r, std::move(equipment));
    });
}

// 9
void GameDatas::LoadEquipmentEssenceDatas() {
    static constexpr Cols cols[] = {"quality", "dismantleEssence", "consumeEssence"};
    ForEachRow("GameDatas/EquipmentEssenceDatas", cols, [](const Row& r) {
        const auto quality = r.Enum<enItemQuality>(0);
        const int dismantle = r.Int(1);
        const int consume = r.Int(2);
        // One row feeds two tables with the same key. They are cleared together and filled
        // together here, so checking the first insert for a duplicate covers the second as well.
        if (!dismantleEquipmentDatas.insert(quality, dismantle)) r.Duplicate(0, std::string(EnumName(quality)));
        consumeEquipmentEssenceDatas.insert(quality, consume);
    });
}

// 10
void GameDatas::LoadEquipmentEntryDatas() {
    static constexpr Cols cols[] = {"entryId", "quality", "randomProb", "entryType", "minValue", "maxValue"};
    ForEachRow("GameDatas/EquipmentEntryDatas", cols, [](const Row& r) {
        EquipmentEntryData e;
        e.entryId = r.Int(0);
        e.quality = r.Int(1);
        e.randomProb = r.Float(2);
        e.entryType = r.Enum<enEquipmentEntryType>(3);
        e.minValue = r.Float(4);
        e.maxValue = r.Float(5);
        const int id = e.entryId;
        // The key is entryId alone, so the same entry type may occur in many rows with different
        // qualities and value ranges.
        if (!equipmentEntryDatas.insert(id, e)) r.Duplicate(0, std::to_string(id));
    });
}

// 11
void GameDatas::LoadShopGoodsDatas() {
    static constexpr Cols cols[] = {"shopType", "itemId", "prop", "sellCount", "buyType", "buyConsumeCount"};
    ForEachRow("GameDatas/ShopDatas", cols, [](const Row& r) {
        ShopGoodsData g;
        // The id is the row's position, so row 1 becomes goods 0. Inserting or reordering rows
        // therefore changes the ids of the goods after them.
        g.goodsId = r.number() - 1;
        g.shopType = r.Enum<enShopType>(0);
        g.itemId = r.Int(1);
        g.prop = r.Float(2);
        g.set_sellCount(r.Int(3));
        g.buyType = r.Enum<enBuyType>(4);
        g.buyConsumeCount = r.Int(5);
        r.Ref(RefKind::Item, g.itemId, 1);
        const int id = g.goodsId;
        // The id does not come from a column, so the error names only the row.
        if (!shopGoodsDatas.insert(id, std::move(g))) r.Fail(std::string(), "duplicate goods id " + std::to_string(id));
    });
}

// 12
void GameDatas::LoadEnemyDatas() {
    static constexpr Cols cols[] = {"enemyId",     "enemyType",    "enemyName",      "battleUnitType",
                                    "initAttack",  "initMaxBlood", "attackGrow",     "bloodGrow",
                                    "criticalProb", "criticalDamage", "attackSpeed", "moveSpeed",
                                    "attackDistance"};
    // Level and dungeon entries hold only an enemyId and fetch this record when asked for attack
    // or blood, so the starting values and growth are kept once per enemy.
    ForEachRow(kEnemyTable, cols, [](const Row& r) {
        EnemyData e;
        e.enemyId = r.Int(0);
        e.enemyType = r.Enum<enEnemyType>(1);
        e.enemyName = r.Text(2);
        e.battleUnitType = r.Enum<enBattleUnitType>(3);
        e.initAttack = r.Int(4);
        e.initMaxBlood = r.Int(5);
        e.attackGrow = r.Float(6);
        e.bloodGrow = r.Float(7);
        e.criticalProb = r.Float(8);
        e.criticalDamage = r.Float(9);
        e.attackSpeed = r.Float(10);
        e.moveSpeed = r.Float(11);
        e.attackDistance = r.Float(12);
        const int id = e.enemyId;
        if (!enemyDatas.insert(id, std::move(e))) r.Duplicate(0, std::to_string(id));
    });
}

// 13
void GameDatas::LoadHeroCallProbsDatas() {
    static constexpr Cols cols[] = {"itemId", "count", "prob"};
    ForEachRow("GameDatas/HeroCallProbDatas", cols, [](const Row& r) {
        const int itemId = r.Int(0);
        CallProbData c;
        c.count = r.Int(1);
        c.prob = r.Double(2);
        // The items are already loaded, yet the id takes the same route as other references, so a
        // missing item is reported only after all tables have been read.
        r.Ref(RefKind::Item, itemId, 0);
        if (!heroCallProbDatas.insert(itemId, c)) r.Duplicate(0, std::to_string(itemId));
    });
}

// 14, 14a
void GameDatas::LoadTaskDatas() {
    static constexpr const char* taskTable = "GameDatas/TaskDatas";
    {
        static constexpr Cols cols[] = {"taskId",   "taskType",      "taskGroupId",   "taskName",
                                        "taskDesc", "conditionType", "conditionValue"};
        // Tasks are complete before the reward table is read, so a reward row may name any task,
        // whatever the order of the rows.
        ForEachRow(taskTable, cols, [](const Row& r) {
            TaskData t;
            t.taskId = r.Int(0);
            t.taskType = r.Enum<enTaskType>(1);
            t.taskGroupId = r.Int(2);
            t.taskName = r.Text(3);
            t.taskDesc = r.Text(4);
            t.conditionType = r.Enum<enTaskConditionType>(5);
            t.set_conditionValue(r.Int(6));
            const int id = t.taskId;
            if (!taskDatas.insert(id, std::move(t))) r.Duplicate(0, std::to_string(id));
        });
    }
    {
        static constexpr Cols cols[] = {"taskId", "rewardType", "itemId", "count"};
        ForEachRow("GameDatas/TaskRewardDatas", cols, [](const Row& r) {
            const int taskId = r.Int(0);
            const auto rewardType = r.Enum<enTaskRewardType>(1);
            const int itemId = r.Int(2);
            const int count = r.Int(3);
            TaskData& task = Owner(taskDatas, taskId, r, 0, taskTable);
            r.Ref(RefKind::Item, itemId, 2);
            // The first reward of a type creates its inner map. Duplicates are judged within one
            // task and one reward type, so the same item may be given under two types; the error
            // key therefore holds both the type's name and the item id.
            if (!task.taskRewards[rewardType].insert(itemId, Scrambled<int>(count)))
                r.Duplicate(2, std::string(EnumName(rewardType)) + " " + std::to_string(itemId));
        });
    }
}

// 15 to 15d
void GameDatas::LoadDungeonsDatas() {
    static constexpr const char* dungeonTable = "GameDatas/DungeonsDatas";
    {
        static constexpr Cols cols[] = {"id", "name", "dungeonsType", "mapId"};
        // As with levels, the dungeons must exist before the enemy, skill and drop rows that are
        // attached to them.
        ForEachRow(dungeonTable, cols, [](const Row& r) {
            DungeonsData d;
            d.id = r.Int(0);
            d.name = r.Text(1);
            d.dungeonsType = r.Enum<enDungeonsType>(2);
            d.mapId = r.Int(3);
            const int id = d.id;
            if (!dungenonsDatas.insert(id, std::move(d))) r.Duplicate(0, std::to_string(id));
        });
    }
    {
        static constexpr Cols cols[] = {"dungeonsId",       "enemyId",    "delayTime", "createSpaceTime",
                                        "createEnemyCount", "createCount"};
        ForEachRow("GameDatas/DungeonsOrdinaryEnemyDatas", cols, [](const Row& r) {
            // This table has no level column, so enemyLevel stays 0 here. Until a level is set,
            // GetEnemyAttack would work with level - 1 = -1 and give initAttack minus one
            // attackGrow.
            auto wave = std::make_unique<OrdinaryEnemyData>(enBattleType::Dungeons);
            const int dungeonId = r.Int(0);
            wave->enemyId = r.Int(1);
            wave->delayTime = r.Float(2);
            wave->createSpaceTime = r.Float(3);
            wave->createEnemyCount = r.Int(4);
            wave->createCount = r.Int(5);
            DungeonsData& dungeon = Owner(dungenonsDatas, dungeonId, r, 0, dungeonTable);
            r.Ref(RefKind::Enemy, wave->enemyId, 1);
            dungeon.enemyDataList.push_back(std::move(wave));
        });
    }
    static constexpr Cols bossSkillCols[] = {"dungeonsId", "enemyId", "isRandomSkill", "skillValue"};
    // Kept apart from the map for levels, because a dungeon and a level may share the same number
    // and would then share a key.
    const BossSkillMap bossSkills =
        ReadBossSkills("GameDatas/DungeonsBossSkillDatas", bossSkillCols, dungenonsDatas, dungeonTable);
    {
        static constexpr Cols cols[] = {"dungeonsId", "enemyId", "createBossTimeNode"};
        ForEachRow("GameDatas/DungeonsBossEnemyDatas", cols, [&](const Row& r) {
            auto boss = std::make_unique<BossEnemyData>(enBattleType::Dungeons);
            const int dungeonId = r.Int(0);
            boss->enemyId = r.Int(1);
            boss->createBossTimeNode = r.Float(2);
            DungeonsData& dungeon = Owner(dungenonsDatas, dungeonId, r, 0, dungeonTable);
            r.Ref(RefKind::Enemy, boss->enemyId, 1);
            // Matches on dungeon and enemy, as for levels, and copies the list so that each boss
            // owns its skills.
            const auto skills = bossSkills.find(PairKey(dungeonId, boss->enemyId));
            if (skills != bossSkills.end()) boss->skillDataList = skills->second;
            dungeon.enemyDataList.push_back(std::move(boss));
        });
    }
    {
        static constexpr Cols cols[] = {"dungeonsId", "droppedItemId", "droppedItemNum", "droppedRate"};
        ForEachRow("GameDatas/DungeonsDropDatas", cols, [](const Row& r) {
            const int dungeonId = r.Int(0);
            DungeonsDropData drop;
            drop.droppedItemId = r.Int(1);
            drop.set_droppedItemNum(r.Int(2));
            drop.droppedRate = r.Float(3);
            DungeonsData& dungeon = Owner(dungenonsDatas, dungeonId, r, 0, dungeonTable);
            r.Ref(RefKind::Item, drop.droppedItemId, 1);
            // Drops form a plain list, so an item may be listed several times, each with its own
            // amount and rate.
            dungeon.dungeonsDropDataList.push_back(std::move(drop));
        });
    }
}

// 16 to 16b
void GameDatas::LoadTalentDatas() {
    {
        static constexpr Cols cols[] = {"talentId", "talentType", "talentGainType", "maxLevel"};
        // All talents are read before their prerequisites and gains, so a talent may depend on one
        // that stands further down in the table.
        ForEachRow(kTalentTable, cols, [](const Row& r) {
            TalentData t;
            t.talentId = r.Int(0);
            t.talentType = r.Enum<enTalentType>(1);
            t.talentGainType = r.Enum<enTalentGainType>(2);
            t.maxLevel = r.Int(3);
            const int id = t.talentId;
            if (!talentDatas.insert(id, std::move(t))) r.Duplicate(0, std::to_string(id));
        });
    }
    {
        static constexpr Cols cols[] = {"talentId", "preTalentId", "requiredLevel"};
        ForEachRow("GameDatas/TalentPreIdDatas", cols, [](const Row& r) {
            const int talentId = r.Int(0);
            const int preTalentId = r.Int(1);
            const int level = r.Int(2);
            TalentData& talent = Owner(talentDatas, talentId, r, 0, kTalentTable);
            // The row must still hold three integers and an existing talent, but its preTalentId
            // is neither stored nor checked. The return leaves only this row's function;
            // ForEachRow goes on with the next row.
            if (level == -1) return;  // a talent without prerequisite
            r.Ref(RefKind::Talent, preTalentId, 1);
            // A talent may have several prerequisites, each listed once with its required level.
            if (!talent.preTalentIds.insert(preTalentId, level)) r.Duplicate(1, std::to_string(preTalentId));
        });
    }
    {
        static constexpr Cols cols[] = {"talentId", "level", "value"};
        ForEachRow("GameDatas/TalentGainValueDatas", cols, [](const Row& r) {
            const int talentId = r.Int(0);
            const int level = r.Int(1);
            const float value = r.Float(2);
            TalentData& talent = Owner(talentDatas, talentId, r, 0, kTalentTable);
            // Levels have to be unique within one talent only; each talent has its own map of
            // gains.
            if (!talent.talentGainValues.insert(level, value)) r.Duplicate(1, std::to_string(level));
        });
    }
}

// 17
void GameDatas::LoadPlayerLevelExpDatas() {
    static constexpr Cols cols[] = {"playerLevel", "exp"};
    ForEachRow("GameDatas/PlayerLevelExpDatas", cols, [](const Row& r) {
        const int level = r.Int(0);
        // Keyed by the level written in the table, not by the row number, so the rows may stand in
        // any order.
        if (!playerLevelExpDatas.insert(level, r.Int(1))) r.Duplicate(0, std::to_string(level));
    });
}

// 18
void GameDatas::LoadGoldConsumeTypeDatas() {
    static constexpr Cols cols[] = {"gold"};
    ForEachRow("GameDatas/GoldConsumeTypeDatas", cols, [](const Row& r) {
        // The row's position is the enum value, so row 1 sets the price for value 0. The order of
        // the rows carries the meaning, and a row left out would shift the prices after it.
        const int index = r.number() - 1;
        // Value 255, which is row 256, is the last one accepted; the check comes before the cast
        // to the enum.
        if (index > 255) r.Fail(std::string(), "more rows than gold price kinds");
        const int gold = r.Int(0);
        goldConsumeTypeDatas.insert_or_assign(static_cast<enGoldConsumeType>(index), gold);
    });
}

// 19
void GameDatas::LoadTowerDatas() {
    static constexpr Cols cols[] = {"towerId", "unlockType", "unlockValue"};
    ForEachRow("GameDatas/TowerDatas", cols, [](const Row& r) {
        TowerData t;
        t.towerId = r.Int(0);
        t.unlockType = r.Enum<enTowerUnlockType>(1);
        t.unlockValue = r.Int(2);
        const int id = t.towerId;
        // t is copied into the table, and a tower id that occurs twice stops the load.
        if (!towerDatas.insert(id, t)) r.Duplicate(0, std::to_string(id));
    });
}

// 20
void GameDatas::LoadZhanJiRateDatas() {
    static constexpr Cols cols[] = {"quality", "rate"};
    ForEachRow("GameDatas/ZhanJiRateDatas", cols, [](const Row& r) {
        const auto quality = r.Enum<enItemQuality>(0);
        // Read as a double, the type the table stores, so the rate is not rounded to single
        // precision on the way.
        if (!zhanJiRates.insert(quality, r.Double(1))) r.Duplicate(0, std::string(EnumName(quality)));
    });
}

// 21
void GameDatas::LoadStrategyDatas() {
    static constexpr Cols cols[] = {"strategyString", "buttonClickId"};
    ForEachRow("GameDatas/StrategyDatas", cols, [](const Row& r) {
        StrategyData s;
        s.strategyString = r.Text(0);
        s.buttonClickId = r.Int(1);
        // Rows have no key, so nothing is checked for duplicates and the list keeps the order of
        // the table.
        strategyDataList.push_back(std::move(s));
    });
}

// 22
void GameDatas::LoadPingBiCi() {
    // Keeps the list from doubling if this loader is run without ClearGameDatas before it.
    pingBiCiList.clear();
    // Without named columns a row may have any number of fields, even none with text in them. Each
    // field is one list entry, whichever row it stands in.
    ForEachRow("GameDatas/PingBiCiKu", std::span<const std::string_view>(), [](const Row& r) {
        for (std::size_t i = 0; i < r.size(); ++i)
            if (!r.Field(i).empty()) pingBiCiList.emplace_back(r.Field(i));
    });
    // Added by hand after the table's own entries. LineString in particular could not come from
    // the table, because the text is split on it.
    pingBiCiList.emplace_back(",");
    pingBiCiList.emplace_back(LineString);
    pingBiCiList.emplace_back(" ");
}
