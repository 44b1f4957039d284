/*
 * Fills the static game tables with a small fixed data set and puts a clean player, a driven clock
 * and an open store around each rule test. Row helpers insert single records, and FillTables calls
 * them after emptying the tables, so every test starts from the same rows. SetUp fills the tables
 * first, then sets the clock and the server time, and opens the store before reading the player.
 * The grant helpers go through GameCore::AddPlayerItem, so they follow the same rules as the game.
 * ReloadFromDisk repeats the opening and reading, which lets a test see what was really saved.
 * Tables, player records and clock are static, so whatever a test changes stays until it is set
 * again.
 */
#include "rules/RulesFixture.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>

#include "data/CommonFunctions.h"
#include "support/GameDataBuilders.h"

namespace fx {

namespace {

// What value means depends on the type: experience for potions, the chance of success for the Sure
// and Never stones, the number of positions for lock stones, and the hero id for fragments.
void Item(int id, enItemType type, enItemQuality quality = enItemQuality::N, float value = 0, bool upgrade = false) {
    fktest::AddItem({.id = id, .type = type, .name = "物品" + std::to_string(id), .quality = quality, .value = value,
                     .upgrade = upgrade});
}

// Heroes differ only in id, name and unit type. All are SR, so the single SR row in
// heroComposeDatas covers them, and all refer to skill 601, which FillTables must therefore add.
void Hero(int id, enBattleUnitType type) {
    fktest::AddHero({.id = id, .name = "战神" + std::to_string(id), .quality = enItemQuality::SR, .wuShenJiId = 601,
                     .attack = 100, .maxBlood = 1000, .attackGrow = 10.0f, .bloodGrow = 80.0f, .criticalProb = 0.1f,
                     .criticalDamage = 1.5f, .attackSpeed = 1.0f, .moveSpeed = 100.0f, .unitType = type,
                     .attackDistance = 2.0f});
}

// The term quality range of 1 to 7 takes in every entry row of the tables, whose qualities are 1,
// 2, 3 and 7.
void Equipment(int id, enEquipmentPosition position, enItemQuality quality, int defaultTerms, int maxTerms) {
    fktest::AddEquipment({.id = id, .name = "装备" + std::to_string(id), .quality = quality, .position = position,
                          .defaultTermNum = defaultTerms, .maxTermNum = maxTerms, .minTermQuality = 1,
                          .maxTermQuality = 7});
}

void Skill(int id, enSkillType type, enItemQuality quality) {
    SkillData s;
    s.id = id;
    s.skillType = type;
    s.skillQuality = quality;
    GameDatas::skillDatas.insert(id, s);
}

void Entry(int id, int quality, float prob, enEquipmentEntryType type, float lo, float hi) {
    EquipmentEntryData e;
    e.entryId = id;
    e.quality = quality;
    e.randomProb = prob;
    e.entryType = type;
    e.minValue = lo;
    e.maxValue = hi;
    GameDatas::equipmentEntryDatas.insert(id, e);
}

void Good(enShopType shop, int itemId, float prop, int sell, enBuyType buy, int price) {
    ShopGoodsData g;
    // The id is the number of rows so far, so goods are numbered from 0 in the order of the calls.
    // The shop tests use these numbers directly; a row inserted in the middle shifts all ids after
    // it.
    g.goodsId = static_cast<int>(GameDatas::shopGoodsDatas.size());
    g.itemId = itemId;
    g.shopType = shop;
    g.prop = prop;
    g.set_sellCount(sell);
    g.buyType = buy;
    g.buyConsumeCount = price;
    GameDatas::shopGoodsDatas.insert(g.goodsId, g);
}

// The ad reward is twice the ordinary gold plus one potion. A task with rewardGold 70 pays 70
// gold, or 140 gold and a potion.
void Task(int id, enTaskType type, enTaskConditionType condition, int value, int group, int rewardGold) {
    TaskData t;
    t.taskId = id;
    t.taskType = type;
    t.conditionType = condition;
    t.set_conditionValue(value);
    t.taskGroupId = group;
    t.taskName = "任务" + std::to_string(id);
    t.taskRewards[enTaskRewardType::OrdinaryReward].insert(kGold, Scrambled<int>(rewardGold));
    t.taskRewards[enTaskRewardType::AdReward].insert(kGold, Scrambled<int>(rewardGold * 2));
    t.taskRewards[enTaskRewardType::AdReward].insert(kExpPotion, Scrambled<int>(1));
    GameDatas::taskDatas.insert(id, std::move(t));
}

// Returned as a pointer to the base type so that waves and bosses can go into the same enemy list
// of a level.
std::unique_ptr<BattleEnemyData> Wave(enBattleType battle, int enemyId, int level, int enemies, int times) {
    auto w = std::make_unique<OrdinaryEnemyData>(battle);
    w->enemyId = enemyId;
    w->enemyLevel = level;
    w->createEnemyCount = enemies;
    w->createCount = times;
    return w;
}

std::unique_ptr<BattleEnemyData> Boss(enBattleType battle, int enemyId, int level) {
    auto b = std::make_unique<BossEnemyData>(battle);
    b->enemyId = enemyId;
    b->enemyLevel = level;
    return b;
}

LevelDropData Drop(int itemId, int count) {
    LevelDropData d;
    d.droppedItemId = itemId;
    d.set_droppedItemNum(count);
    return d;
}

// Levels differ only in id and name. Each of the four drop lists holds a different item, so a
// reward shows which list it came from.
void Level(int id) {
    LevelData level;
    level.levelId = id;
    level.levelChapter = 1;
    level.levelName = "关卡" + std::to_string(id);
    level.starOrderList = {0.3f, 0.6f, 1.0f};
    level.enemyDataList.push_back(Wave(enBattleType::GameLevel, kOrdinaryEnemy, 3, 2, 4));
    level.enemyDataList.push_back(Boss(enBattleType::GameLevel, kBossEnemy, 5));
    level.levelDropDatas[0].push_back(Drop(kGold, 10));
    level.levelDropDatas[1].push_back(Drop(kExpPotion, 1));
    level.levelDropDatas[2].push_back(Drop(kHeroStarStone, 2));
    level.levelDropDatas[3].push_back(Drop(kZhanJiStone, 3));
    // Moved, since the level holds enemy records that were built as unique pointers.
    GameDatas::levelDatas.insert(id, std::move(level));
}

// Growth, critical, speed and distance values are the same for both enemies; only the type and the
// base attack and blood set them apart.
void Enemy(int id, enEnemyType type, int attack, int blood) {
    fktest::AddEnemy({.id = id, .type = type, .attack = attack, .maxBlood = blood, .attackGrow = 3.5f,
                      .bloodGrow = 40.25f, .criticalProb = 0.2f, .criticalDamage = 1.6f, .attackSpeed = 0.8f,
                      .moveSpeed = 90.0f, .attackDistance = 1.5f});
}

void Dungeon(int id, enDungeonsType type) {
    DungeonsData d;
    d.id = id;
    d.name = "副本" + std::to_string(id);
    d.dungeonsType = type;
    // Other dungeon types keep an empty drop list. These two get one drop at rate 1 and one at
    // rate 0, so the result does not hang on the random draw: two potions come and the seven star
    // stones stay out.
    if (type == enDungeonsType::ResourceDungeons || type == enDungeonsType::EquipmentDungeons) {
        DungeonsDropData sure;
        sure.droppedItemId = kExpPotion;
        sure.set_droppedItemNum(2);
        sure.droppedRate = 1.0f;
        DungeonsDropData never;
        never.droppedItemId = kHeroStarStone;
        never.set_droppedItemNum(7);
        never.droppedRate = 0.0f;
        d.dungeonsDropDataList = {sure, never};
    }
    GameDatas::dungenonsDatas.insert(id, std::move(d));
}

void Talent(int id, enTalentType type, enTalentGainType gain, int maxLevel, OrderedMap<int, int> pre = {}) {
    TalentData t;
    t.talentId = id;
    t.talentType = type;
    t.talentGainType = gain;
    t.maxLevel = maxLevel;
    t.preTalentIds = std::move(pre);
    // Levels count from 1 and gain 0.05 each, so a talent with maxLevel 3 has 0.05, 0.10 and 0.15.
    // There is no row for level 0.
    for (int level = 1; level <= maxLevel; ++level) t.talentGainValues.insert(level, 0.05f * static_cast<float>(level));
    GameDatas::talentDatas.insert(id, std::move(t));
}

}  // namespace

void FillTables() {
    // Has to come first: the goods ids are taken from the table size, so rows left from an earlier
    // test would shift them.
    GameDatas::ClearGameDatas();

    Item(kGold, enItemType::Gold);
    Item(kTalentPoint, enItemType::TalentPoints);
    Item(kEssence, enItemType::EquipmentEssence);
    Item(kExpPotion, enItemType::ExpPotion, enItemQuality::N, 100.0f, true);
    // Marked as composable like the small potion, but id 12 after it is a plain item. This gives
    // the tests an item that passes the first check and fails on the type of the next one.
    Item(kBigExpPotion, enItemType::ExpPotion, enItemQuality::R, 5000.0f, true);
    Item(kPlainItem, enItemType::Item);
    Item(kHeroStarStone, enItemType::UpgradeHeroStar);
    Item(kZhanJiStone, enItemType::HeroGainSkills);
    // The stones come in pairs with value 1 and 0, so a test picks the outcome by its choice of
    // stone and needs no lucky draw.
    Item(kWashSkillSure, enItemType::WashingSkill, enItemQuality::N, 1.0f);
    Item(kWashSkillNever, enItemType::WashingSkill, enItemQuality::N, 0.0f);
    Item(kLevelStoneSure, enItemType::UpgradeEquipmentLevel, enItemQuality::N, 1.0f);
    Item(kLevelStoneNever, enItemType::UpgradeEquipmentLevel, enItemQuality::N, 0.0f);
    Item(kEntryStoneSure, enItemType::NewEquipmentEntryPosition, enItemQuality::N, 1.0f);
    Item(kEntryStoneNever, enItemType::NewEquipmentEntryPosition, enItemQuality::N, 0.0f);
    Item(kWashEquipN, enItemType::EquipmentWashing, enItemQuality::N);
    Item(kWashEquipR, enItemType::EquipmentWashing, enItemQuality::R);
    Item(kLockStone1, enItemType::LockEquipmentEntry, enItemQuality::N, 1.0f);
    Item(kLockStone3, enItemType::LockEquipmentEntry, enItemQuality::N, 3.0f);
    Item(kStarStoneN, enItemType::UpgradeEquipmentStar, enItemQuality::N);
    Item(kStarStoneR, enItemType::UpgradeEquipmentStar, enItemQuality::R);
    Item(kHeroScroll, enItemType::HeroDungeonAssignment);
    Hero(kTutorialHero, enBattleUnitType::Melee);
    Hero(kLongHero, enBattleUnitType::Long);
    Hero(kLoneHero, enBattleUnitType::Melee);
    // The value ties the fragment to its hero; small whole numbers such as 125 are exact in a
    // float. kLoneHero gets no such row, which is what makes its duplicate grant fail.
    Item(kFragment125, enItemType::HeroFragments, enItemQuality::SR, static_cast<float>(kTutorialHero));
    Item(kFragment126, enItemType::HeroFragments, enItemQuality::SR, static_cast<float>(kLongHero));
    Equipment(kWeaponN, enEquipmentPosition::Weapon, enItemQuality::N, 1, 3);
    // Shares the position of kWeaponN one quality higher. The armour has only its N row, so
    // nothing of a higher quality exists for that position.
    Equipment(kWeaponR, enEquipmentPosition::Weapon, enItemQuality::R, 2, 4);
    Equipment(kHelmetN, enEquipmentPosition::Helmet, enItemQuality::N, 1, 3);
    Equipment(kArmourN, enEquipmentPosition::Armour, enItemQuality::N, 0, 2);
    // Tells the rules which item ids stand for gold, talent points and essence. The gold and
    // talent point calls of GameCore work on the ordinary stacks with these ids.
    GameDatas::goldItemId = kGold;
    GameDatas::talentPointId = kTalentPoint;
    GameDatas::equipmentEssenceId = kEssence;

    GameDatas::heroComposeDatas.insert(enItemQuality::SR, 30);

    Skill(501, enSkillType::ZhanJi, enItemQuality::N);
    Skill(502, enSkillType::ZhanJi, enItemQuality::N);
    Skill(503, enSkillType::ZhanJi, enItemQuality::R);
    Skill(601, enSkillType::WuShenJi, enItemQuality::N);
    // Every quality gets a row first, so the two assignments below find theirs and a lookup of any
    // other quality finds 0. N and R then share the whole chance, and both have a ZhanJi skill to
    // draw.
    for (const auto& m : EnumMembers<enItemQuality>()) GameDatas::zhanJiRates.insert(m.value, 0.0);
    GameDatas::zhanJiRates.at(enItemQuality::N) = 0.5;
    GameDatas::zhanJiRates.at(enItemQuality::R) = 0.5;

    // One range for all positions, so a check of the rolled bonuses does not need to know where a
    // piece is worn.
    for (const auto& m : EnumMembers<enEquipmentPosition>()) {
        EquipmentAttributeBonusData bonus;
        bonus.equipmentPosition = m.value;
        bonus.minAttackBonusRate = 0.05f;
        bonus.maxAttackBonusRate = 0.10f;
        bonus.minBloodBonusRate = 0.02f;
        bonus.maxBloodBonusRate = 0.04f;
        GameDatas::equipmentAttributeBonusDatas.insert(m.value, bonus);
    }
    // Rows exist for N and R only, the two qualities the equipment above uses.
    GameDatas::dismantleEquipmentDatas.insert(enItemQuality::N, 5);
    GameDatas::dismantleEquipmentDatas.insert(enItemQuality::R, 12);
    GameDatas::consumeEquipmentEssenceDatas.insert(enItemQuality::N, 10);
    GameDatas::consumeEquipmentEssenceDatas.insert(enItemQuality::R, 20);
    Entry(1, 1, 1.0f, enEquipmentEntryType::Attack, 0.01f, 0.05f);
    Entry(2, 2, 1.0f, enEquipmentEntryType::Blood, 0.02f, 0.06f);
    // Lowest and highest value are both 0, so this entry has no spread, unlike its neighbours.
    Entry(3, 3, 2.0f, enEquipmentEntryType::CriticalProb, 0.0f, 0.0f);
    Entry(4, 7, 1.0f, enEquipmentEntryType::AttackSpeed, 0.1f, 0.2f);

    Good(enShopType::ResourceShop, kExpPotion, 0.5f, 5, enBuyType::Gold, 100);        // 0
    Good(enShopType::ResourceShop, kHeroStarStone, 0.9f, 1, enBuyType::ViewAd, 2);   // 1
    // Weight 0 means that a normal refresh cannot draw it. The tutorial test relies on this to
    // show that the weapon is offered regardless of its weight.
    Good(enShopType::EquipmentShop, kWeaponN, 0.0f, 1, enBuyType::Gold, 200);        // 2
    Good(enShopType::EquipmentShop, kHelmetN, 0.3f, 1, enBuyType::Gold, 200);        // 3
    Good(enShopType::PropShop, kZhanJiStone, 0.2f, 1, enBuyType::Gold, 50);          // 4
    // The rare weights are so small that a refresh usually misses all three: 0.999 * 0.998 * 0.998
    // is about 0.995. That brings up the fallback to the heaviest good, where ids 6 and 7 tie at
    // 0.002.
    Good(enShopType::RareShop, kWashSkillSure, 0.001f, 1, enBuyType::Gold, 1000);    // 5
    Good(enShopType::RareShop, kLockStone3, 0.002f, 1, enBuyType::Gold, 1000);       // 6
    Good(enShopType::RareShop, kHeroScroll, 0.002f, 1, enBuyType::Gold, 1000);       // 7

    Enemy(kOrdinaryEnemy, enEnemyType::Ordinary, 20, 300);
    Enemy(kBossEnemy, enEnemyType::Boss, 80, 5000);
    Level(kLevel1);
    Level(kLevel2);

    GameDatas::heroCallProbDatas.insert(kTutorialHero, CallProbData{1.0, 1});
    GameDatas::heroCallProbDatas.insert(kLongHero, CallProbData{1.0, 1});
    // An item among the heroes, so a summon does not have to give a hero. The first numbers of the
    // three rows add up to 4, not 1.
    GameDatas::heroCallProbDatas.insert(kHeroStarStone, CallProbData{2.0, 5});

    Task(kTaskBattleValue, enTaskType::Independent, enTaskConditionType::BattleValue, 1, 0, 100);
    Task(kTaskDailyAds, enTaskType::EveryDay, enTaskConditionType::ViewAdCount, 2, 0, 20);
    Task(kTaskAllAds, enTaskType::Independent, enTaskConditionType::ViewAdCount, 3, 0, 30);
    // The chain needs 1, 2 and 3 summons within group 7, so its tasks are reached one by one or
    // several at once. Group 8 has a chain of its own, which shows that groups advance
    // independently.
    Task(kTaskChainA, enTaskType::Successive, enTaskConditionType::CellHeroCount, 1, 7, 40);
    Task(kTaskChainB, enTaskType::Successive, enTaskConditionType::CellHeroCount, 2, 7, 50);
    Task(kTaskChainC, enTaskType::Successive, enTaskConditionType::CellHeroCount, 3, 7, 60);
    Task(kTaskDailyPass, enTaskType::EveryDay, enTaskConditionType::PassLevelCount, 1, 0, 70);
    // The condition value is a level id here, not an amount.
    Task(kTaskPassLevel1, enTaskType::Independent, enTaskConditionType::PassLevelId, kLevel1, 0, 80);
    Task(kTaskCommander2, enTaskType::Independent, enTaskConditionType::PlayerLevel, 2, 0, 90);
    Task(kTaskOtherChain, enTaskType::Successive, enTaskConditionType::CellHeroCount, 1, 8, 10);

    Dungeon(kHeroDungeonA, enDungeonsType::HeroDungeons);
    Dungeon(kHeroDungeonB, enDungeonsType::HeroDungeons);
    Dungeon(kEquipmentDungeon, enDungeonsType::EquipmentDungeons);
    Dungeon(kResourceDungeon, enDungeonsType::ResourceDungeons);
    Dungeon(kGoldDungeon, enDungeonsType::GoldDungeons);
    Dungeon(kTalentDungeon, enDungeonsType::TalentDungeons);

    Talent(1, enTalentType::MeleeDamage, enTalentGainType::Attack, 2);
    // The only talent with prerequisites. Its keys 1 and 3 are ids of talents in this same table.
    Talent(2, enTalentType::Melee, enTalentGainType::Blood, 3, OrderedMap<int, int>{{1, 2}, {3, 1}});
    Talent(3, enTalentType::LongDamage, enTalentGainType::Attack, 2);
    Talent(4, enTalentType::Control, enTalentGainType::SelfBuff, 2);
    Talent(5, enTalentType::Cure, enTalentGainType::EnemyCure, 2);

    GameDatas::playerLevelExpDatas.insert(1, 20);
    GameDatas::playerLevelExpDatas.insert(2, 50);
    GameDatas::playerLevelExpDatas.insert(3, 100);

    // Each consume type gets a price of 100 first, so the assignments with at() below always find
    // their row.
    for (const auto& m : EnumMembers<enGoldConsumeType>()) GameDatas::goldConsumeTypeDatas.insert(m.value, 100);
    GameDatas::goldConsumeTypeDatas.at(enGoldConsumeType::EquipmentQuliaty) = 500;
    for (int n = 0; n < 8; ++n) {
        // Steps through eight enum values in a row from EquipmentResetEntryLock0, so those members
        // must stay consecutive. The prices run from 100 for n = 0 to 450 for n = 7.
        const auto row = static_cast<enGoldConsumeType>(static_cast<int>(enGoldConsumeType::EquipmentResetEntryLock0) + n);
        GameDatas::goldConsumeTypeDatas.at(row) = 100 + 50 * n;
    }

    // Both ways of unlocking appear once with an amount of 0 and once with a real one, 500 gold or
    // 2 ads.
    GameDatas::towerDatas.insert(1, TowerData{1, enTowerUnlockType::Gold, 0});
    GameDatas::towerDatas.insert(2, TowerData{2, enTowerUnlockType::Gold, 500});
    GameDatas::towerDatas.insert(3, TowerData{3, enTowerUnlockType::Ad, 2});
    GameDatas::towerDatas.insert(4, TowerData{4, enTowerUnlockType::Ad, 0});

    GameDatas::pingBiCiList = {"坏人", "ab", ",", "\r\n", " "};
}

// ---- the test frame ---------------------------------------------------------------------------------

DateTime RulesTest::Start() { return *DateTime::FromParts(2026, 3, 1, 8, 0, 0); }

void RulesTest::AdvanceSeconds(std::int64_t seconds) { clockMilliseconds_ += seconds * 1000; }

void RulesTest::AdvanceHours(double hours) {
    // Rounds instead of cutting off, because a fraction such as 0.1 hours is not exact in a double
    // and could otherwise come out a millisecond short.
    clockMilliseconds_ += static_cast<std::int64_t>(std::llround(hours * 3600.0 * 1000.0));
}

// A derived fixture that overrides this must call it first, since it drops the services and the
// callbacks.
void RulesTest::SetUp() {
    FillTables();

    clockMilliseconds_ = 5000;
    // The lambda needs no capture because the clock is static. The source therefore stays usable
    // after a fixture object is gone, but the value carries over between tests and is set anew in
    // each SetUp.
    GameCore::SetMonotonicMillisecondsSource([] { return clockMilliseconds_; });
    // Ties the start time to the current reading of 5000 ms. Time then moves only with the Advance
    // calls: one minute later the clock reads 65000 and the game time is 08:01:00.
    GameCore::SetServerTime(Start(), clockMilliseconds_);
    GameCore::Init();
    GameCore::SetServices(nullptr);
    PlayerDatas::onStartTimer = nullptr;  // the tests run the routine themselves
    PlayerDatas::onUploadPlayerData = nullptr;
    // A fixed name keeps the tests independent of the machine they run on.
    PlayerDatas::deviceIdentifier = [] { return std::string("test-device"); };

    OpenStore();
    // The records are static, so those of an earlier test are dropped before the new store is
    // read.
    PlayerDatas::ResetPlayerDatas();
    PlayerDatas::ReadPlayerDatas(2);
    // Most rules are tested after the tutorial; the tutorial tests step back into it.
    PlayerDatas::currentGuide = enGuide::End;
    // Saved as well as set, so that a reload also finds the tutorial finished.
    PlayerDatas::SaveGuide();
}

void RulesTest::TearDown() {
    // The records go while the store is still open; the store is closed after them. Dropping the
    // services last releases GameCore's hold on a recorder that a test installed.
    PlayerDatas::ResetPlayerDatas();
    store_.Close();
    GameCore::SetServices(nullptr);
}

void RulesTest::CloseStore() { store_.Close(); }

void RulesTest::OpenStore() { store_.Open(); }

void RulesTest::ReloadFromDisk() {
    CloseStore();
    OpenStore();
    // Without this reset, values still in memory could pass for saved ones. Pointers and
    // references taken before a reload belong to the old records, so tests must fetch them again
    // afterwards.
    PlayerDatas::ResetPlayerDatas();
    PlayerDatas::ReadPlayerDatas(2);
}

std::shared_ptr<PlayerItemData> RulesTest::Give(int itemId, int count) { return GameCore::AddPlayerItem(itemId, count); }

// Null if the grant is refused, and also if the hero is already owned, because the grant then
// returns a stack of fragments and the cast fails.
std::shared_ptr<PlayerHeroData> RulesTest::GiveHero(int heroId) {
    return std::dynamic_pointer_cast<PlayerHeroData>(GameCore::AddPlayerItem(heroId, 1));
}

std::shared_ptr<PlayerEquipmentData> RulesTest::GivePiece(int itemId) {
    return std::dynamic_pointer_cast<PlayerEquipmentData>(GameCore::AddPlayerItem(itemId, 1));
}

int RulesTest::Count(int itemId) {
    const auto* slot = PlayerDatas::playerOrdinaryItemDatas.find(itemId);
    // Two checks are needed: find gives null for an unknown id, and a slot may itself hold an
    // empty pointer. Both count as 0. Heroes and equipment live in other lists and are not counted
    // here.
    return slot && *slot ? (*slot)->itemCount() : 0;
}

}  // namespace fx
