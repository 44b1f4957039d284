/*
 * Builds a small, repeatable battle world for tests. SetUp fills the static tables, fixes the
 * clock, opens a temporary save and hangs a battle panel under a root node; the test then adds
 * units, levels or buffs and advances the panel step by step. Tables and player state are static
 * and shared by the whole process, so TearDown empties them again. Enemy records made for
 * hand-placed units are owned by the fixture, while those for levels belong to the list they are
 * added to.
 */
#include "BattleFixture.h"

#include <cstdlib>
#include <unistd.h>

#include "data/CommonFunctions.h"
#include "engine/Time.h"
#include "player/DateTime.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "support/GameDataBuilders.h"

namespace bt {

namespace {

void Item(int id, enItemType type) {
    fktest::AddItem({.id = id, .type = type, .name = "物品" + std::to_string(id)});
}

void Hero(int id, enBattleUnitType type, float distance) {
    // Growth and critical chance are zero, so neither adds to the base attack of 100 and blood of
    // 1000.
    fktest::AddHero({.id = id, .name = "战神" + std::to_string(id), .quality = enItemQuality::R, .wuShenJiId = kGodSkill,
                     .attack = 100, .maxBlood = 1000, .attackGrow = 0.0f, .bloodGrow = 0.0f, .criticalProb = 0.0f,
                     .criticalDamage = 1.0f, .attackSpeed = 1.0f, .moveSpeed = 120.0f, .unitType = type,
                     .attackDistance = distance});
}

void Enemy(int id, enEnemyType type, enBattleUnitType unitType, int attack, int blood, float perSecond, float distance) {
    fktest::AddEnemy({.id = id, .type = type, .name = "敌人" + std::to_string(id), .unitType = unitType,
                      .attack = attack, .maxBlood = blood, .attackGrow = 2.0f, .bloodGrow = 10.0f,
                      .criticalProb = 0.0f, .criticalDamage = 1.0f, .attackSpeed = perSecond, .moveSpeed = 100.0f,
                      .attackDistance = distance});
}

}  // namespace

SkillData& AddSkill(int id, enSkillType type, enSkillResultType result, enSkillTargetType target,
                    enSkillRangeType range, float rangeValue, enSkillValueGetType valueType, float value) {
    SkillData s;
    s.id = id;
    s.skillName = "技能" + std::to_string(id);
    s.cd = 1000.0f;
    s.skillType = type;
    s.resultType = result;
    s.targetType = target;
    s.rangeType = range;
    s.rangeValue = rangeValue;
    s.valueGetType = valueType;
    s.skillValue = value;
    s.skillSpaceTime = -1.0f;
    s.duration = -1.0f;
    // Replaces a row with the same id, so a test can redefine a skill that FillTables added.
    GameDatas::skillDatas.insert_or_assign(id, s);
    // Refers to the row in the table, not to the local s, so a caller can go on changing it.
    return *GameDatas::skillDatas.find(id);
}

void FillTables() {
    GameDatas::ClearGameDatas();
    Item(kGold, enItemType::Gold);
    GameDatas::goldItemId = kGold;
    Hero(kMeleeHero, enBattleUnitType::Melee, 50.0f);
    Hero(kLongHero, enBattleUnitType::Long, 400.0f);
    AddSkill(kGodSkill, enSkillType::WuShenJi, enSkillResultType::Damage, enSkillTargetType::MinBloodEnemy,
             enSkillRangeType::TargetCircularEnemy, 1.0f, enSkillValueGetType::NULL_, 1.0f);
    Enemy(kMeleeEnemy, enEnemyType::Ordinary, enBattleUnitType::Melee, 10, 100, 1.0f, 50.0f);
    Enemy(kLongEnemy, enEnemyType::Ordinary, enBattleUnitType::Long, 10, 100, 1.0f, 300.0f);
    Enemy(kBossEnemy, enEnemyType::Boss, enBattleUnitType::Melee, 30, 1000, 1.0f, 60.0f);
    LevelData empty;
    empty.levelId = kEmptyLevel;
    empty.levelChapter = 1;
    empty.starOrderList = {0.3f, 0.6f, 1.0f};
    GameDatas::levelDatas.insert(kEmptyLevel, std::move(empty));
    // The two dungeons differ only in id, name and type; each drops 7 gold at a rate of 1.
    for (int id : {kGoldDungeon, kHeroDungeon}) {
        DungeonsData d;
        d.id = id;
        d.name = "副本" + std::to_string(id);
        d.dungeonsType = id == kGoldDungeon ? enDungeonsType::GoldDungeons : enDungeonsType::HeroDungeons;
        DungeonsDropData gold;
        gold.droppedItemId = kGold;
        gold.set_droppedItemNum(7);
        gold.droppedRate = 1.0f;
        d.dungeonsDropDataList.push_back(gold);
        GameDatas::dungenonsDatas.insert(id, std::move(d));
    }
    GameDatas::playerLevelExpDatas.insert(1, 20);
    GameDatas::playerLevelExpDatas.insert(2, 50);
    GameDatas::towerDatas.insert(1, TowerData{1, enTowerUnlockType::Gold, 0});
}

void BattleTest::SetUp() {
    FillTables();
    // The source always answers 1000, the same reading the server time is tied to below, so no
    // time elapses between steps by itself.
    GameCore::SetMonotonicMillisecondsSource([] { return std::int64_t{1000}; });
    GameCore::SetServerTime(*DateTime::FromParts(2026, 3, 1, 9, 0, 0), 1000);
    GameCore::Init();
    GameCore::SetServices(nullptr);
    // These hooks are static and would otherwise keep a callback set outside this test.
    PlayerDatas::onStartTimer = nullptr;
    PlayerDatas::onUploadPlayerData = nullptr;
    PlayerDatas::deviceIdentifier = [] { return std::string("battle-test"); };
    // The save must be open before the player state is read. The reset in between drops what an
    // earlier user of the static state left in memory.
    save.Open();
    PlayerDatas::ResetPlayerDatas();
    PlayerDatas::ReadPlayerDatas(2);
    PlayerDatas::currentGuide = enGuide::End;
    PlayerDatas::set_playerLevel(1);

    root = std::make_unique<engine::Node>("BattleRoot");
    panel = root->AddComponent<BattlePanel>();
    // The field is run without its art, as there is no window.
    panel->drawArt = false;
    panel->onGameOver.AddListener([this](const BattleResultData&) { ++gameOvers; });
}

void BattleTest::TearDown() {
    // Units go first, while the panel under root and the enemy records still exist: the
    // controllers were built on raw pointers to those records.
    if (panel) panel->DestoryAllBattleUnitItem();
    root.reset();
    spawned.clear();
    // The time scale is global, so a change made by one test would carry over into the next.
    engine::Time::SetTimeScale(1.0f);
    PlayerDatas::ResetPlayerDatas();
    save.Close();
    GameDatas::ClearGameDatas();
}

void BattleTest::Start(enBattleType type, int para) { panel->DoGameStart(type, para); }

// Each step is one sixtieth of a second to the Seconds helper, so Seconds(0.5) runs 30 steps.
void BattleTest::Steps(int n) {
    for (int i = 0; i < n; ++i) panel->Step();
}

std::shared_ptr<PlayerHeroData> BattleTest::PlaceHero(int heroId, int position) {
    auto hero = std::dynamic_pointer_cast<PlayerHeroData>(GameCore::AddPlayerItem(heroId, 1));
    // When adding the item yields no hero record, the hero the player already has with this id is
    // used instead. The id must lead to a hero one way or the other, since the result is
    // dereferenced below.
    if (!hero) {
        for (auto& h : PlayerDatas::playerHeroDataList) {
            if (h->itemId == heroId) hero = h;
        }
    }
    hero->arrayingPositionId = position;
    return hero;
}

PreBattleUnitItem* BattleTest::SpawnHero(int heroId, engine::Vec3 at) {
    auto hero = PlaceHero(heroId, 0);
    PreBattleUnitItem* unit = panel->CreateUnit();
    unit->SetPosition(at);
    auto controller = std::make_unique<HeroBattleUnitController>(hero, unit);
    // The unit's own side comes first and its opponents second; SpawnEnemy passes the same two
    // lists the other way round.
    unit->SetData(std::move(controller), &panel->teammateBattleUnitItemList, &panel->enemyBattleUnitItemList);
    panel->teammateBattleUnitItemList.push_back(unit);
    return unit;
}

PreBattleUnitItem* BattleTest::SpawnEnemy(int enemyId, engine::Vec3 at, int level) {
    auto record = std::make_unique<OrdinaryEnemyData>(enBattleType::GameLevel);
    record->enemyId = enemyId;
    record->enemyLevel = level;
    PreBattleUnitItem* unit = panel->CreateUnit();
    // The controller gets a raw pointer. Moving the unique_ptr into spawned later does not move
    // the record itself, so the pointer stays good until TearDown clears that list.
    auto controller = std::make_unique<EnemyBattleUnitController>(record.get(), unit, 0.0f);
    unit->SetPosition(at);
    panel->enemyBattleUnitItemList.push_back(unit);
    unit->SetData(std::move(controller), &panel->enemyBattleUnitItemList, &panel->teammateBattleUnitItemList);
    spawned.push_back(std::move(record));
    return unit;
}

LevelData& BattleTest::MakeLevel(int id) {
    LevelData level;
    level.levelId = id;
    level.levelChapter = 1;
    level.starOrderList = {0.3f, 0.6f, 1.0f};
    // Replaces a level with the same id. The new one starts without waves or bosses, and the
    // caller adds them through the returned reference to the stored row.
    GameDatas::levelDatas.insert_or_assign(id, std::move(level));
    return *GameDatas::levelDatas.find(id);
}

OrdinaryEnemyData* BattleTest::AddWave(std::vector<std::unique_ptr<BattleEnemyData>>& list, enBattleType type,
                                       int enemyId, float delay, float space, int perWave, int waves) {
    auto w = std::make_unique<OrdinaryEnemyData>(type);
    w->enemyId = enemyId;
    w->enemyLevel = 1;
    w->delayTime = delay;
    w->createSpaceTime = space;
    // perWave and waves are neighbouring ints that are easy to swap: 3 and 2 give createEnemyCount
    // 3 and createCount 2.
    w->createEnemyCount = perWave;
    w->createCount = waves;
    // Taken before the move empties w. The list owns the entry, and the returned pointer lets a
    // test adjust it while it stays there.
    auto* raw = w.get();
    list.push_back(std::move(w));
    return raw;
}

BossEnemyData* BattleTest::AddBoss(std::vector<std::unique_ptr<BattleEnemyData>>& list, enBattleType type, int enemyId,
                                   float node) {
    auto b = std::make_unique<BossEnemyData>(type);
    b->enemyId = enemyId;
    b->enemyLevel = 1;
    // The boss is placed by a time node instead of the delay and spacing that waves use.
    b->createBossTimeNode = node;
    auto* raw = b.get();
    list.push_back(std::move(b));
    return raw;
}

std::shared_ptr<BuffController> BattleTest::GiveBuff(PreBattleUnitItem* u, enBuffType type, float value, float duration) {
    auto buff = BuffController::Create(value, duration, type, u);
    // The unit must already have its battleUnitBase. The test gets the same buff object back and
    // can watch it afterwards.
    u->battleUnitBase->AddBuff(buff);
    return buff;
}

}  // namespace bt
