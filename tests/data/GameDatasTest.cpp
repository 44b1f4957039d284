/*
 * Loads small game tables through a replaceable text reader and checks the resulting records,
 * their order and the errors for bad input. FixtureReader serves the minimal fixture files but
 * lets a test replace or remove single tables, and GameDatasTest installs it before each test and
 * takes it out afterwards. Because the tables are static, they are cleared on both sides of a
 * test. GameDatasErrorTest reuses this setup for a list of broken tables, each of which must name
 * the table, row and field at fault. The last tests need no fixture: they cover the file reader,
 * the built-in tables and the server configuration.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <unistd.h>
#include <string>
#include <vector>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"

namespace {

const std::string kFixtureRoot = std::string(FK_TEST_SOURCE_DIR) + "/fixtures/minimal";

// Reads the minimal fixture tables, with some tables replaced (or removed, with nullopt).
class FixtureReader {
public:
    // Keyed by table path. A key with nullopt makes the table look missing, while a path without a
    // key is read from the fixture folder.
    std::map<std::string, std::optional<std::string>> overrides;

    // The returned function holds a pointer to this object, so the object must outlive its use as
    // the installed reader. The map is searched on each call, which is why a test can add
    // overrides after SetUp has installed the reader.
    TextReader Reader() {
        return [this](const std::string& path) -> std::optional<std::string> {
            if (auto it = overrides.find(path); it != overrides.end()) return it->second;
            return base_(path);
        };
    }

private:
    TextReader base_ = GameDatas::FileTextReader(kFixtureRoot);
};

// Base for tests that load tables. Each test gets a fresh fixture, so its overrides do not carry
// over.
class GameDatasTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameDatas::ClearGameDatas();
        GameDatas::SetTextReader(fixture.Reader());
    }
    // Resets the reader while the fixture member still exists. Otherwise GameDatas would keep a
    // function pointing at a destroyed object.
    void TearDown() override {
        GameDatas::ClearGameDatas();
        GameDatas::SetTextReader(nullptr);
    }

    // Turns a load error into a test failure with its message. FAIL returns from this function
    // only, so the calling test still runs on after a failed load.
    void Load() {
        try {
            GameDatas::LoadGameDatas();
        } catch (const GameDataError& e) {
            FAIL() << e.what();
        }
    }

    FixtureReader fixture;
};

// The row counts catch a loader that drops or repeats rows, and the second strategy row checks
// that text and number land in the right fields.
TEST_F(GameDatasTest, LoadsTheFixtureTables) {
    Load();
    EXPECT_EQ(GameDatas::gameItemDatas.size(), 11u);
    EXPECT_EQ(GameDatas::levelDatas.size(), 2u);
    EXPECT_EQ(GameDatas::skillDatas.size(), 2u);
    EXPECT_EQ(GameDatas::enemyDatas.size(), 3u);
    EXPECT_EQ(GameDatas::dungenonsDatas.size(), 2u);
    EXPECT_EQ(GameDatas::towerDatas.size(), 3u);
    EXPECT_EQ(GameDatas::strategyDataList.size(), 2u);
    EXPECT_EQ(GameDatas::strategyDataList[1].strategyString, "强化装备");
    EXPECT_EQ(GameDatas::strategyDataList[1].buttonClickId, 2);
}

// CR LF separates the rows of a table, so a description cannot hold a line break itself and marks
// it with an ampersand. Text without one, as for item 71, stays unchanged.
TEST_F(GameDatasTest, AmpersandInADescriptionBecomesALineBreak) {
    Load();
    EXPECT_EQ(GameDatas::FindItemData(63)->itemDescription, "通用货币\r\n可在商店购买物品");
    EXPECT_EQ(GameDatas::FindItemData(71)->itemDescription, "增加战神经验");
}

// Some ids are not fixed in code but picked up from the item rows by type while loading. When
// several rows share the type, the later one wins, as the gold id shows.
TEST_F(GameDatasTest, ItemFieldsAndSpecialIds) {
    Load();
    const ItemData* potion = GameDatas::FindItemData(71);
    // Guards the reads below: an unknown id gives a null pointer.
    ASSERT_NE(potion, nullptr);
    EXPECT_EQ(potion->itemType, enItemType::ExpPotion);
    EXPECT_EQ(potion->itemName, "小经验药水");
    EXPECT_EQ(potion->itemQuality, enItemQuality::N);
    EXPECT_EQ(potion->itemValue, 100.0f);
    EXPECT_TRUE(potion->isUpgrade);
    EXPECT_FALSE(GameDatas::FindItemData(72)->isUpgrade);
    EXPECT_EQ(GameDatas::goldItemId, 64);  // the last gold row
    EXPECT_EQ(GameDatas::talentPointId, 89);
    EXPECT_EQ(GameDatas::equipmentEssenceId, 110);
}

// The hero record takes the place of the plain item with the same id and carries over its name,
// type and quality, so the item table must be loaded before the hero table. Lookups by item id
// then find the hero as well.
TEST_F(GameDatasTest, HeroTakesOverItsItemInPlace) {
    Load();
    const HeroData* hero = GameDatas::FindHeroData(125);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->itemName, "霜原骑士");
    EXPECT_EQ(hero->itemType, enItemType::Hero);
    EXPECT_EQ(hero->itemQuality, enItemQuality::R);
    EXPECT_EQ(hero->wuShenJiId, 1001);
    EXPECT_EQ(hero->attack(), 120);
    EXPECT_EQ(hero->maxBlood(), 900);
    EXPECT_EQ(hero->attackGrow(), 5.5f);
    EXPECT_EQ(hero->bloodGrow(), 40.25f);
    // The record stores the number as scrambled text, and attack() gives the plain value. The
    // stored form must match EnCrypt under the shared key.
    EXPECT_EQ(hero->attack_.text(), CommonFunctions::EnCrypt("120"));
    EXPECT_EQ(hero->battleUnitItemFeature, enBattleUnitFeature::OutputDefense);
    EXPECT_EQ(hero->attackDistance, 100.0f);
    // The hero keeps the position of the item row it replaced.
    EXPECT_EQ(GameDatas::gameItemDatas.entry(7).first, 125);
    // Item 71 exists but is a potion, so asking for it as a hero gives null rather than a wrongly
    // typed record.
    EXPECT_EQ(GameDatas::FindHeroData(71), nullptr);
}

// Works like the hero case: the name comes from the item row and the remaining fields from the
// equipment row. The tables checked at the end are keyed by enum values, not by item ids.
TEST_F(GameDatasTest, EquipmentTakesOverItsItem) {
    Load();
    const EquipmentData* sword = GameDatas::FindEquipmentData(201);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->itemName, "钢剑");
    EXPECT_EQ(sword->position, enEquipmentPosition::Weapon);
    EXPECT_EQ(sword->defaultTermNum, 2);
    EXPECT_EQ(sword->maxTermNum, 4);
    EXPECT_EQ(sword->minTermQuality, 2);
    EXPECT_EQ(sword->maxTermQuality, 5);
    EXPECT_EQ(GameDatas::equipmentAttributeBonusDatas.at(enEquipmentPosition::Helmet).maxAttackBonusRate, 0.25f);
    EXPECT_EQ(GameDatas::dismantleEquipmentDatas.at(enItemQuality::R), 20);
    EXPECT_EQ(GameDatas::consumeEquipmentEssenceDatas.at(enItemQuality::R), 10);
    EXPECT_EQ(GameDatas::equipmentEntryDatas.at(2).entryType, enEquipmentEntryType::AttackRestoreBlood);
    EXPECT_EQ(GameDatas::equipmentEntryDatas.at(2).quality, 7);
}

// Waves and bosses come from separate tables but share one list of base pointers, waves first.
// Code that needs the concrete kind has to cast, as done here, and must expect null for the other
// kind.
TEST_F(GameDatasTest, LevelEnemiesAreWavesThenBossesInTableOrder) {
    Load();
    const LevelData& level1 = GameDatas::levelDatas.at(1);
    EXPECT_EQ(level1.levelName, "霜原初阵");
    // Exact comparison works because parsing the decimal text gives the same nearest float as the
    // literal.
    EXPECT_EQ(level1.starOrderList, (std::vector<float>{0.3f, 0.6f, 0.9f}));
    ASSERT_EQ(level1.enemyDataList.size(), 2u);
    const auto* wave = dynamic_cast<const OrdinaryEnemyData*>(level1.enemyDataList[1].get());
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->enemyId, 502);
    EXPECT_EQ(wave->battleType, enBattleType::GameLevel);
    EXPECT_EQ(wave->delayTime, 5.0f);
    EXPECT_EQ(wave->createSpaceTime, 2.5f);
    EXPECT_EQ(wave->enemyLevel, 2);
    EXPECT_EQ(wave->createEnemyCount, 2);
    EXPECT_EQ(wave->createCount, 1);

    const LevelData& level2 = GameDatas::levelDatas.at(2);
    ASSERT_EQ(level2.enemyDataList.size(), 2u);
    EXPECT_NE(dynamic_cast<const OrdinaryEnemyData*>(level2.enemyDataList[0].get()), nullptr);
    const auto* boss = dynamic_cast<const BossEnemyData*>(level2.enemyDataList[1].get());
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->enemyId, 601);
    EXPECT_EQ(boss->createBossTimeNode, 0.8f);
    EXPECT_EQ(boss->enemyLevel, 5);
    // Each pair is a kind and a value, kept in table order. Kind 0 carries a skill id, here 1002,
    // which the loader checks against the loaded skills.
    EXPECT_EQ(boss->skillDataList,
              (std::vector<EnemySkillData>{{0, 1002}, {1, 3}, {2, 1}}));
}

// The groups are keyed by the drop kind and keep the order in which the kinds first appear, here
// 0, 3, 1. Sorting them by key would break this.
TEST_F(GameDatasTest, LevelDropsAreGroupedInTableOrder) {
    Load();
    const LevelData& level = GameDatas::levelDatas.at(1);
    ASSERT_EQ(level.levelDropDatas.size(), 3u);
    EXPECT_EQ(level.levelDropDatas.entry(0).first, 0);
    EXPECT_EQ(level.levelDropDatas.entry(1).first, 3);
    EXPECT_EQ(level.levelDropDatas.entry(2).first, 1);
    // The first index is the drop kind and the second the position inside that group.
    const LevelDropData& drop = level.levelDropDatas.at(3).at(0);
    EXPECT_EQ(drop.droppedItemId, 71);
    EXPECT_EQ(drop.droppedItemNum(), 2);
    EXPECT_FALSE(drop.droppedItemNum_.text().empty());
}

// An enemy id and level with the attack and blood expected for them.
struct EnemyPowerCase {
    int enemyId;
    int level;
    int attack;
    int blood;
};

// Growth counts from level 1, so level 1 gives the initial values. Enemy 501 starts at 50 and
// gains 2.5 per level: level 2 is 52.5, cut to 52, and level 3 is 55. Only the final result is
// cut, since cutting at each level would lose the halves and give 54 at level 3. Level 0 counts
// one step back, which is how enemy 601 gets 190.
TEST_F(GameDatasTest, EnemyAttackAndBloodGrowWithTheLevelAndTruncate) {
    Load();
    const EnemyPowerCase cases[] = {
        {501, 1, 50, 300}, {501, 2, 52, 320}, {501, 3, 55, 340}, {601, 0, 190, 4700}, {502, 11, 60, 350},
    };
    for (const auto& c : cases) {
        // Built by hand with only an id and a level. The base values are looked up in the loaded
        // enemy table, so Load has to come first.
        OrdinaryEnemyData e(enBattleType::GameLevel);
        e.enemyId = c.enemyId;
        e.enemyLevel = c.level;
        EXPECT_EQ(e.GetEnemyAttack(), c.attack) << c.enemyId << " level " << c.level;
        EXPECT_EQ(e.GetEnemyBlood(), c.blood) << c.enemyId << " level " << c.level;
    }
}

// Dungeon tables give no enemy level, so it stays 0 after loading and must be set before attack or
// blood are read. With level 0 the growth formula still returns a number, one step below level 1,
// and no error points to the missing level.
TEST_F(GameDatasTest, DungeonEnemiesWaitForTheirLevel) {
    Load();
    const DungeonsData& dungeon = GameDatas::dungenonsDatas.at(2);
    EXPECT_EQ(dungeon.name, "霜原骑士副本");
    EXPECT_EQ(dungeon.dungeonsType, enDungeonsType::HeroDungeons);
    ASSERT_EQ(dungeon.enemyDataList.size(), 2u);
    for (const auto& e : dungeon.enemyDataList) {
        EXPECT_EQ(e->battleType, enBattleType::Dungeons);
        EXPECT_EQ(e->enemyLevel, 0);
    }
    const auto* boss = dynamic_cast<const BossEnemyData*>(dungeon.enemyDataList[1].get());
    ASSERT_NE(boss, nullptr);
    // Skills are attached to the boss of the same dungeon, so this list holds just the one row
    // given for it.
    EXPECT_EQ(boss->skillDataList, (std::vector<EnemySkillData>{{0, 1002}}));
    ASSERT_EQ(dungeon.dungeonsDropDataList.size(), 1u);
    EXPECT_EQ(dungeon.dungeonsDropDataList[0].droppedItemNum(), 5);
    EXPECT_EQ(dungeon.dungeonsDropDataList[0].droppedRate, 1.0f);
    // Dungeon 1's only wave has no boss and so no skills.
    EXPECT_EQ(GameDatas::dungenonsDatas.at(1).enemyDataList.size(), 1u);
}

// The goods id is the row's position counted from 0, not a column of the table. Moving or
// inserting a row therefore changes the ids of the goods after it.
TEST_F(GameDatasTest, ShopGoodsAreNumberedByRow) {
    Load();
    ASSERT_EQ(GameDatas::shopGoodsDatas.size(), 3u);
    const struct {
        int goodsId;
        enShopType shop;
        int itemId;
    } expected[] = {{0, enShopType::EquipmentShop, 71}, {1, enShopType::ResourceShop, 73},
                    {2, enShopType::EquipmentShop, 200}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& [id, goods] = GameDatas::shopGoodsDatas.entry(i);
        EXPECT_EQ(id, expected[i].goodsId);
        EXPECT_EQ(goods.goodsId, expected[i].goodsId);
        EXPECT_EQ(goods.shopType, expected[i].shop);
        EXPECT_EQ(goods.itemId, expected[i].itemId);
    }
    EXPECT_EQ(GameDatas::shopGoodsDatas.at(1).sellCount(), 2);
    EXPECT_EQ(GameDatas::shopGoodsDatas.at(1).buyType, enBuyType::ViewAd);
}

// Rewards come from a table of their own and are attached to the task by its id, split by reward
// type.
TEST_F(GameDatasTest, TaskColumnsAndRewards) {
    Load();
    const TaskData& task = GameDatas::taskDatas.at(1);
    EXPECT_EQ(task.taskType, enTaskType::Independent);
    EXPECT_EQ(task.taskGroupId, 0);
    EXPECT_EQ(task.taskName, "初次召唤");
    EXPECT_EQ(task.taskDesc, "召唤1次战神");
    EXPECT_EQ(task.conditionType, enTaskConditionType::CellHeroCount);
    EXPECT_EQ(task.conditionValue(), 1);
    // The map leads from item id to amount and keeps the table order, which entry() makes visible.
    const OrderedMap<int, int> ordinary = task.GetTaskRewards(enTaskRewardType::OrdinaryReward);
    ASSERT_EQ(ordinary.size(), 2u);
    EXPECT_EQ(ordinary.entry(0), (std::pair<int, int>{63, 500}));
    EXPECT_EQ(ordinary.entry(1), (std::pair<int, int>{71, 1}));
    EXPECT_EQ(task.GetTaskRewards(enTaskRewardType::AdReward).at(63), 1000);
    // A task without rewards of this type gives an empty map, so callers need no separate check.
    EXPECT_TRUE(GameDatas::taskDatas.at(2).GetTaskRewards(enTaskRewardType::AdReward).empty());
}

// A row with -1 says that the talent has no prerequisite. Storing it would create a condition on a
// talent that does not exist. For the second talent the map holds the required talent as key, 1,
// and the number from the row as value, 3.
TEST_F(GameDatasTest, TalentPrerequisiteMinusOneAddsNothing) {
    Load();
    EXPECT_TRUE(GameDatas::talentDatas.at(1).preTalentIds.empty());
    const TalentData& second = GameDatas::talentDatas.at(2);
    ASSERT_EQ(second.preTalentIds.size(), 1u);
    EXPECT_EQ(second.preTalentIds.at(1), 3);
    EXPECT_EQ(GameDatas::talentDatas.at(1).talentGainValues.at(2), 0.02f);
    EXPECT_EQ(second.talentGainType, enTalentGainType::Blood);
}

// Samples the small tables, some found by key and some by position. Where entry() is used, the
// table order is part of what is checked.
TEST_F(GameDatasTest, SmallTablesByKeyAndByRow) {
    Load();
    EXPECT_EQ(GameDatas::heroComposeDatas.at(enItemQuality::R), 20);
    EXPECT_EQ(GameDatas::heroQualityProbs[2], 0.2);
    EXPECT_EQ(GameDatas::heroQualityProbs[5], 0.0);
    EXPECT_EQ(GameDatas::heroCallProbDatas.entry(0).first, 125);
    EXPECT_EQ(GameDatas::heroCallProbDatas.at(126).count, 10);
    EXPECT_EQ(GameDatas::heroCallProbDatas.at(126).prob, 0.3);
    EXPECT_EQ(GameDatas::playerLevelExpDatas.at(3), 400);
    // The gold costs cover the values 0 to 13 of the enumeration, so both the first and the last
    // cost are looked up.
    EXPECT_EQ(GameDatas::goldConsumeTypeDatas.size(), 14u);
    EXPECT_EQ(GameDatas::goldConsumeTypeDatas.at(enGoldConsumeType::HeroUpgrade), 1000);
    EXPECT_EQ(GameDatas::goldConsumeTypeDatas.at(enGoldConsumeType::EquipmentResetEntryLock7), 2300);
    EXPECT_EQ(GameDatas::towerDatas.at(3).unlockType, enTowerUnlockType::Ad);
    EXPECT_EQ(GameDatas::zhanJiRates.entry(5).first, enItemQuality::LG);
    EXPECT_EQ(GameDatas::zhanJiRates.at(enItemQuality::SR), 0.15);
}

// The words from the file come first and the separators are added after them. Comma and CR LF
// split the file, so they could not be listed in it as words and have to come from the code.
TEST_F(GameDatasTest, BannedWordsSkipEmptyFieldsAndEndWithTheSeparators) {
    Load();
    EXPECT_EQ(GameDatas::pingBiCiList,
              (std::vector<std::string>{"傻瓜", "笨蛋", "坏人", "&", "=", ",", "\r\n", " "}));
}

// Calls the one loader directly, since no other table is needed. Only the three added separators
// remain, which also shows that "&" and "=" in the test above come from the file.
TEST_F(GameDatasTest, EmptyBannedWordFileStillGetsTheSeparators) {
    fixture.overrides["GameDatas/PingBiCiKu"] = "";
    GameDatas::LoadPingBiCi();
    EXPECT_EQ(GameDatas::pingBiCiList, (std::vector<std::string>{",", "\r\n", " "}));
    GameDatas::LoadPingBiCi();  // the only loader that empties its table first
    // Three again and not six, so a repeated call does not pile up entries.
    EXPECT_EQ(GameDatas::pingBiCiList.size(), 3u);
}

// A single loader adds to what is already there, so a second call meets its own first key. The
// error counts rows from 1 and names the key column.
TEST_F(GameDatasTest, LoadingATableTwiceFailsOnItsFirstKey) {
    GameDatas::LoadTowerDatas();
    try {
        GameDatas::LoadTowerDatas();
        FAIL() << "no error";
    } catch (const GameDataError& e) {
        EXPECT_EQ(e.table(), "GameDatas/TowerDatas");
        EXPECT_EQ(e.row(), 1);
        EXPECT_EQ(e.field(), "towerId");
    }
}

// In contrast to a single loader, the full load starts from empty tables. Without that, the second
// run would stop at the first duplicate key.
TEST_F(GameDatasTest, LoadGameDatasCanRunAgain) {
    Load();
    Load();
    EXPECT_EQ(GameDatas::gameItemDatas.size(), 11u);
    // Still two enemies: the lists inside the records are rebuilt and not extended.
    EXPECT_EQ(GameDatas::levelDatas.at(2).enemyDataList.size(), 2u);
}

TEST_F(GameDatasTest, ByteOrderMarkIsIgnored) {
    // The literal is split in two because a hex escape takes all hex digits that follow, so the 7
    // would otherwise become part of it. If the mark were not removed, the first field would not
    // parse as an integer.
    fixture.overrides["GameDatas/TowerDatas"] = "\xEF\xBB\xBF" "7,0,0";
    Load();
    EXPECT_TRUE(GameDatas::towerDatas.contains(7));
}

// Spaces, semicolons and quotes are ordinary characters. Quotes do not protect a comma, so a text
// field cannot contain one. An empty text field is valid, as the second row shows, whereas an
// empty row is an error.
TEST_F(GameDatasTest, TextFieldsKeepEverythingButCommas) {
    fixture.overrides["GameDatas/StrategyDatas"] = " 空格 保留 ;\"引号\",3\r\n,4";
    Load();
    ASSERT_EQ(GameDatas::strategyDataList.size(), 2u);
    EXPECT_EQ(GameDatas::strategyDataList[0].strategyString, " 空格 保留 ;\"引号\"");
    EXPECT_EQ(GameDatas::strategyDataList[1].strategyString, "");
}

// One broken table and the error it must cause. The path says which table is replaced and may
// differ from the table blamed. A text of nullopt removes the table. The name becomes part of the
// test name, so it must be unique and made of letters and digits.
struct LoadErrorCase {
    const char* name;
    const char* path;
    std::optional<std::string> text;
    const char* table;
    int row;
    const char* field;
    const char* problem;  // part of the problem text
};

// Adds a LoadErrorCase parameter to the usual setup, so the reader is installed and the tables are
// empty before each case.
class GameDatasErrorTest : public GameDatasTest, public ::testing::WithParamInterface<LoadErrorCase> {};

// One failing table must undo the whole load, including the tables read before it. Callers can
// thus rely on finding either complete data or none.
TEST_P(GameDatasErrorTest, StopsWithTableRowAndField) {
    const LoadErrorCase& c = GetParam();
    // Set after SetUp, which works because the installed reader searches the overrides at the time
    // of the read.
    fixture.overrides[c.path] = c.text;
    const std::optional<GameDataError> error = GameDatas::TryLoadGameDatas();
    ASSERT_TRUE(error.has_value()) << "no error";
    EXPECT_EQ(error->table(), c.table) << error->what();
    EXPECT_EQ(error->row(), c.row) << error->what();
    EXPECT_EQ(error->field(), c.field) << error->what();
    // Only part of the message is compared, so the wording around it can change.
    EXPECT_NE(error->problem().find(c.problem), std::string::npos) << error->what();
    // No partial tables are left behind.
    EXPECT_TRUE(GameDatas::gameItemDatas.empty());
    EXPECT_TRUE(GameDatas::levelDatas.empty());
    EXPECT_TRUE(GameDatas::pingBiCiList.empty());
}

// Rows count from 1; row 0 means that the table could not be read at all, and an empty field name
// that the whole row is at fault. With line feeds only, "1,0,0\n2,0,5000" is a single row whose
// third field is "0\n2", hence unlockValue in row 1. For duplicates the later row is blamed. The
// last case leaves item 110 out but keeps the items that other tables use, so loading gets as far
// as the built-in gift list, whose first entry is that item.
const LoadErrorCase kErrorCases[] = {
    {"HeroWithoutItem", "GameDatas/HeroDatas", "999,1001,120,900,5.5,40.25,0.1,1.5,1.2,150,0,0,100",
     "GameDatas/HeroDatas", 1, "itemId", "no item 999"},
    {"EquipmentWithoutItem", "GameDatas/EquipmentDatas", "200,0,1,3,1,3\r\n555,0,1,3,1,3",
     "GameDatas/EquipmentDatas", 2, "itemId", "no item 555"},
    {"EquipmentOverAHero", "GameDatas/EquipmentDatas", "125,0,1,3,1,3", "GameDatas/EquipmentDatas", 1,
     "itemId", "already"},
    {"DuplicateItem", "GameDatas/GameItemDatas",
     "63,2,金币,0,a,0,0\r\n71,3,b,0,b,100,1\r\n125,7,c,1,c,0,0\r\n71,3,d,0,d,1,0", "GameDatas/GameItemDatas",
     4, "itemId", "duplicate key 71"},
    {"DuplicateLevel", "GameDatas/LevelDatas", "1,1,a,0,1,0.3,0.6,0.9\r\n1,1,b,0,1,0.3,0.6,0.9",
     "GameDatas/LevelDatas", 2, "levelId", "duplicate"},
    {"DuplicateQualityKey", "GameDatas/ZhanJiRateDatas", "0,0.5\r\n1,0.3\r\n0,0.2", "GameDatas/ZhanJiRateDatas",
     3, "quality", "duplicate"},
    {"DuplicateTaskReward", "GameDatas/TaskRewardDatas", "1,0,63,500\r\n1,0,63,600",
     "GameDatas/TaskRewardDatas", 2, "itemId", "duplicate"},
    {"ShortRow", "GameDatas/LevelDatas", "1,1,霜原初阵,0,1,0.3,0.6,0.9\r\n2,1,冰河渡口,0,2,0.25,0.5",
     "GameDatas/LevelDatas", 2, "star3", "short row"},
    {"EmptyLastRow", "GameDatas/TowerDatas", "1,0,0\r\n2,0,5000\r\n", "GameDatas/TowerDatas", 3, "",
     "empty row"},
    {"RowsSeparatedByLineFeedOnly", "GameDatas/TowerDatas", "1,0,0\n2,0,5000", "GameDatas/TowerDatas", 1,
     "unlockValue", "CR LF"},
    {"EmptyTable", "GameDatas/TowerDatas", "", "GameDatas/TowerDatas", 1, "", "empty row"},
    {"BadInteger", "GameDatas/EnemyDatas", "501,0,雪狼,0,5x,300,2.5,20,0.05,1.5,1,120,80",
     "GameDatas/EnemyDatas", 1, "initAttack", "not an integer"},
    {"BadFraction", "GameDatas/EnemyDatas",
     "501,0,雪狼,0,50,300,2.5,20,0.05,1.5,1,120,80\r\n601,1,霜巨人,0,200,5000,abc,300,0.1,2,0.5,80,150",
     "GameDatas/EnemyDatas", 2, "attackGrow", "not a number"},
    {"InfinityAbbreviationIsNotANumber", "GameDatas/EnemyDatas", "501,0,雪狼,0,50,300,inf,20,0.05,1.5,1,120,80",
     "GameDatas/EnemyDatas", 1, "attackGrow", "not a number"},
    {"DecimalCommaIsNotANumber", "GameDatas/HeroCallProbDatas", "125,1,0.7\r\n126,10,0;3",
     "GameDatas/HeroCallProbDatas", 2, "prob", "not a number"},
    {"UndeclaredEnumValue", "GameDatas/GameItemDatas", "63,19,金币,0,a,0,0", "GameDatas/GameItemDatas", 1,
     "itemType", "not a value of enItemType"},
    {"BossSkillKindOutOfByte", "GameDatas/LevelBossSkillDatas", "2,601,300,1", "GameDatas/LevelBossSkillDatas",
     1, "isRandomSkill", "0 to 255"},
    {"MissingResource", "GameDatas/TalentGainValueDatas", std::nullopt, "GameDatas/TalentGainValueDatas", 0, "",
     "not found"},
    {"WaveOfMissingLevel", "GameDatas/LevelOrdinaryEnemyDatas", "1,501,0,2,1,3,2\r\n99,501,0,2,1,3,2",
     "GameDatas/LevelOrdinaryEnemyDatas", 2, "levelId", "no record 99"},
    {"DropOfMissingDungeon", "GameDatas/DungeonsDropDatas", "7,200,1,0.5", "GameDatas/DungeonsDropDatas", 1,
     "dungeonsId", "no record 7"},
    {"RewardOfMissingTask", "GameDatas/TaskRewardDatas", "5,0,63,500", "GameDatas/TaskRewardDatas", 1, "taskId",
     "no record 5"},
    {"GainOfMissingTalent", "GameDatas/TalentGainValueDatas", "9,1,0.01", "GameDatas/TalentGainValueDatas", 1,
     "talentId", "no record 9"},
    {"WaveOfMissingEnemy", "GameDatas/LevelOrdinaryEnemyDatas", "1,501,0,2,1,3,2\r\n1,777,0,2,1,3,2",
     "GameDatas/LevelOrdinaryEnemyDatas", 2, "enemyId", "no record 777"},
    {"HeroWithMissingGodSkill", "GameDatas/HeroDatas", "125,4242,120,900,5.5,40.25,0.1,1.5,1.2,150,0,0,100",
     "GameDatas/HeroDatas", 1, "wuShenJiId", "no record 4242"},
    {"BossWithMissingFixedSkill", "GameDatas/DungeonsBossSkillDatas", "2,601,0,31337",
     "GameDatas/DungeonsBossSkillDatas", 1, "skillValue", "no record 31337"},
    {"ShopGoodOfMissingItem", "GameDatas/ShopDatas", "1,71,0.5,1,0,100\r\n0,8080,1,2,1,1", "GameDatas/ShopDatas",
     2, "itemId", "no record 8080"},
    {"SummonOfMissingItem", "GameDatas/HeroCallProbDatas", "125,1,0.7\r\n404,10,0.3",
     "GameDatas/HeroCallProbDatas", 2, "itemId", "no record 404"},
    {"DropOfMissingItem", "GameDatas/LevalDropData", "1,0,63,100\r\n2,1,5050,1", "GameDatas/LevalDropData", 2,
     "droppedItemId", "no record 5050"},
    {"PrerequisiteOfMissingTalent", "GameDatas/TalentPreIdDatas", "1,-1,-1\r\n2,77,3",
     "GameDatas/TalentPreIdDatas", 2, "preTalentId", "no record 77"},
    {"GiftItemMissing", "GameDatas/GameItemDatas",
     "63,2,金币,0,a,0,0\r\n71,3,b,0,b,100,1\r\n72,3,b,0,b,100,1\r\n73,4,c,0,c,0,0\r\n125,7,c,1,c,0,0\r\n"
     "126,8,d,1,d,125,0\r\n200,1,e,0,e,0,1\r\n201,1,f,1,f,0,0\r\n89,10,g,1,g,0,0",
     "wechatRewards", 1, "itemId", "no record 110"},
};

// Makes one test per row and names it after the row, so a failure shows the case by name instead
// of by index.
INSTANTIATE_TEST_SUITE_P(Tables, GameDatasErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A table path carries no extension. The reader tries it both as it stands and with .txt added,
// and reports a missing file as nullopt.
TEST(GameDatasFiles, DefaultReaderFindsFilesWithOrWithoutTextExtension) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto root = std::filesystem::temp_directory_path() / ("fk_data_reader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "GameDatas");
    // The ASSERT leaves only this lambda, and it compiles because the lambda returns nothing.
    // Binary mode keeps line ends as given on every platform.
    const auto write = [](const std::filesystem::path& p, const std::string& text) {
        std::FILE* f = std::fopen(p.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    write(root / "GameDatas" / "TowerDatas", "1,0,0");
    write(root / "GameDatas" / "StrategyDatas.txt", "提示,1");
    const TextReader reader = GameDatas::FileTextReader(root.string());
    EXPECT_EQ(reader("GameDatas/TowerDatas"), "1,0,0");
    EXPECT_EQ(reader("GameDatas/StrategyDatas"), "提示,1");
    EXPECT_EQ(reader("GameDatas/Nothing"), std::nullopt);
    std::filesystem::remove_all(root);
}

// These tables are filled in code, so they must hold their values without a load.
TEST(GameDatasBuiltIns, TablesSetBeforeAnyLoad) {
    EXPECT_FLOAT_EQ(GameDatas::RefreshShopSpaceTimes.at(enShopType::PropShop), 0.16666667f);
    EXPECT_EQ(GameDatas::RefreshShopSpaceTimes.at(enShopType::RareShop), 2.0f);
    EXPECT_EQ(GameDatas::EnableDungeonsSpaceTimes.at(enDungeonsType::ResourceDungeons), 0.33333334f);
    EXPECT_EQ(GameDatas::EnableDungeonsSpaceTimes.at(enDungeonsType::GoldDungeons), 0.16666667f);
    EXPECT_EQ(GameDatas::DungeonsMaxCount.size(), 5u);
    EXPECT_EQ(GameDatas::qualityColors.at(enItemQuality::LG), (GameColor{240, 74, 8, 255}));
    EXPECT_EQ(GameDatas::zhanJiQualityZhanLis.at(enItemQuality::LG), 1.2f);
    // Copied into a vector so that the comparison covers the order of the entries as well as their
    // amounts.
    std::vector<std::pair<int, int>> gift(GameDatas::wechatRewards.begin(), GameDatas::wechatRewards.end());
    EXPECT_EQ(gift, (std::vector<std::pair<int, int>>{{110, 1}, {73, 5}, {89, 10}, {71, 2}, {126, 20}, {63, 100000}}));
    EXPECT_EQ(GameDatas::LineString, "\r\n");
    EXPECT_EQ(GameDatas::HeroStarAttackDistanceAddRate, 0.02f);
    EXPECT_EQ(GameDatas::NoRewardVedioAd, "广告资源还未加载完成，请<color=#EE5E1F>等待3秒后</color>再次尝试。");
}

// Tells apart three states: no map received yet, a map without the channel, and a map with an
// entry for it.
struct ServerConfigCase {
    const char* name;
    std::optional<VersionSetData> entry;  // for channel TapTap; nullopt = map present but no entry
    bool mapPresent;
    int appVersion;
    bool showWeChat;
    bool antiAddiction;
};

// The two decisions read the same entry in opposite ways. With app version 10, WeChat shows only
// if the entry is switched on and its version is at least 10, so {12, 1} shows it and {9, 1} does
// not. Anti-addiction is on unless the entry is switched off and its version is at most 10, so {8,
// 0} turns it off and {11, 0} does not. Without an entry, WeChat stays hidden and anti-addiction
// stays on.
TEST(ServerConfig, WeChatAndAntiAddictionDecisions) {
    const ServerConfigCase cases[] = {
        {"before the server answered", std::nullopt, false, 10, false, true},
        {"no entry for the channel", std::nullopt, true, 10, false, true},
        {"entry newer than the app, switched on", VersionSetData{12, 1}, true, 10, true, true},
        {"entry equal to the app, switched on", VersionSetData{10, 1}, true, 10, true, true},
        {"entry older than the app", VersionSetData{9, 1}, true, 10, false, true},
        {"app at the entry, switched off", VersionSetData{10, 0}, true, 10, false, false},
        {"app past the entry, switched off", VersionSetData{8, 0}, true, 10, false, false},
        {"app before the entry, switched off", VersionSetData{11, 0}, true, 10, false, true},
    };
    for (const auto& c : cases) {
        ServerConfigData config;
        if (c.mapPresent) {
            OrderedMap<enChannelId, VersionSetData> map;
            // An entry for another channel that would switch WeChat on. It exposes a lookup that
            // ignores the channel.
            map.insert(enChannelId::QQ, VersionSetData{99, 1});
            if (c.entry) map.insert(enChannelId::TapTap, *c.entry);
            config.weChatChannelVersionDatas = map;
            config.antiAddictionChannelVersionDatas = map;
        }
        EXPECT_EQ(config.IsShowWeChat(enChannelId::TapTap, c.appVersion), c.showWeChat) << c.name;
        EXPECT_EQ(config.IsAntiAddiction(enChannelId::TapTap, c.appVersion), c.antiAddiction) << c.name;
    }
}

// The dots are dropped and the rest is read as one number: "0.1.0" becomes 010, which is 10, and
// "1.2.3" becomes 123. Text that is not a number gives 0 instead of an error.
TEST(ServerConfig, VersionTextAsANumber) {
    EXPECT_EQ(ServerConfigData::VersionNumber("15"), 15);
    EXPECT_EQ(ServerConfigData::VersionNumber("0.1.0"), 10);
    EXPECT_EQ(ServerConfigData::VersionNumber("1.2.3"), 123);
    EXPECT_EQ(ServerConfigData::VersionNumber("beta"), 0);
}

}  // namespace
