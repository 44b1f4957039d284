// Small battle tables, a player save in a temporary folder and a battle field without a window, with
// the steps driven by the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "battle/BattlePanel.h"
#include "battle/BattleUnitBase.h"
#include "battle/BattleUnitView.h"
#include "battle/BuffController.h"
#include "battle/PreBallistic.h"
#include "battle/PreBattleUnitItem.h"
#include "battle/SkillController.h"
#include "data/GameDatas.h"
#include "engine/Node.h"
#include "platform/KeyValueStore.h"
#include "player/PlayerDatas.h"
#include "support/TempPlayerStore.h"

namespace bt {

constexpr int kGold = 1;
constexpr int kMeleeHero = 201;
constexpr int kLongHero = 203;
constexpr int kGodSkill = 601;      // cool-down too long to matter unless a test changes it
constexpr int kMeleeEnemy = 901;    // attack 10, blood 100, one attack per second
constexpr int kLongEnemy = 902;
constexpr int kBossEnemy = 903;
constexpr int kEmptyLevel = 100;    // no enemies at all
constexpr int kGoldDungeon = 50;
constexpr int kHeroDungeon = 51;

// Fills GameDatas with the fixture tables (emptying them first).
void FillTables();
// A skill row with the given behaviour (cool-down 1000 s unless set).
SkillData& AddSkill(int id, enSkillType type, enSkillResultType result, enSkillTargetType target,
                    enSkillRangeType range, float rangeValue, enSkillValueGetType valueType, float value);

class BattleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a battle on the field (heroes of the formation and the enemies of the level).
    void Start(enBattleType type = enBattleType::GameLevel, int para = kEmptyLevel);
    void Steps(int n);
    void Seconds(double s) { Steps(static_cast<int>(s * 60.0 + 0.5)); }

    // A hero of the player placed on a formation position.
    std::shared_ptr<PlayerHeroData> PlaceHero(int heroId, int position);
    // Units put straight onto the running field at a place.
    PreBattleUnitItem* SpawnHero(int heroId, engine::Vec3 at);
    PreBattleUnitItem* SpawnEnemy(int enemyId, engine::Vec3 at, int level = 1);
    // A level with the given entries (waves and bosses), ordinary waves first.
    LevelData& MakeLevel(int id);
    static OrdinaryEnemyData* AddWave(std::vector<std::unique_ptr<BattleEnemyData>>& list, enBattleType type,
                                      int enemyId, float delay, float space, int perWave, int waves);
    static BossEnemyData* AddBoss(std::vector<std::unique_ptr<BattleEnemyData>>& list, enBattleType type,
                                  int enemyId, float node);
    static std::shared_ptr<BuffController> GiveBuff(PreBattleUnitItem* u, enBuffType type, float value,
                                                    float duration = 1000.0f);

    BattlePanel* panel = nullptr;
    std::unique_ptr<engine::Node> root;
    // The player save in a temporary folder; the random source is seeded before each test.
    fktest::TempPlayerStore save{"fk_battle_", 20261223};
    std::filesystem::path dir = save.Dir();
    std::vector<std::unique_ptr<BattleEnemyData>> spawned;  // records of units put on the field by hand
    int gameOvers = 0;
};

}  // namespace bt
