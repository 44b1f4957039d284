// The battle drawn headless with the placeholder art: the field builds its map, tower, figures, bars,
// projectiles and skill effects and draws a mid-fight frame without trouble.
#include <filesystem>

#include "BattleFixture.h"
#include "data/CommonFunctions.h"
#include "engine/App.h"
#include "engine/Time.h"
#include "engine/media/PlaceholderArt.h"
#include "shell/GameArt.h"
#include "player/PlayerRecords.h"

namespace bt {
namespace {

// Runs one battle through the engine's frame loop without a window, saves a picture from the
// middle of the fight and checks that each layer of the field was filled. The battle is played on
// a panel made inside the app, not on the fixture's own. Skill, heroes and waves must be in the
// tables before the start. Leaving the battle at the end has to empty the unit layer.
class DrawnBattleTest : public BattleTest {};

TEST_F(DrawnBattleTest, MidFightFrameIsDrawnWithMapTowerUnitsAndBars) {
    AddSkill(830, enSkillType::ZhanJi, enSkillResultType::Damage, enSkillTargetType::MinBloodEnemy,
             enSkillRangeType::TargetCircularEnemy, 300, enSkillValueGetType::SelfAttack, 1.0f).cd = 2;
    // A short cooldown and a duration of one second give the skill time to be cast and shown
    // before the picture is taken.
    GameDatas::skillDatas.at(830).duration = 1;
    GameDatas::skillDatas.at(830).skillSpaceTime = 0.5f;
    PlaceHero(kMeleeHero, 0)->zhanJiList.insert(0, 830);
    PlaceHero(kLongHero, 1);
    LevelData& level = MakeLevel(3);
    AddWave(level.enemyDataList, enBattleType::GameLevel, kMeleeEnemy, 0.0f, 1.0f, 2, 3);
    AddWave(level.enemyDataList, enBattleType::GameLevel, kLongEnemy, 0.5f, 1.0f, 1, 2);
    AddBoss(level.enemyDataList, enBattleType::GameLevel, kBossEnemy, 0.5f);

    engine::AppConfig config;
    config.headless = true;
    config.width = 960;
    config.height = 540;
    engine::App app(config);
    ASSERT_TRUE(app.Ok()) << app.Error();
    engine::PlaceholderArt art;
    RegisterGameArt(art);
    art.Install();
    engine::Node* node = app.Root().CreateChild("BattlePanel");
    auto* field = node->AddComponent<BattlePanel>();
    // Set before the start, because the map is built for this size.
    field->canvasSize = app.GetCanvas().LogicalSize();
    CommonFunctions::SetRandomSeed(3);
    field->DoGameStart(enBattleType::GameLevel, 3);
    int frames = 0;
    // Stops after 480 frames, 8 seconds, or earlier if the battle ends.
    while (frames < 60 * 8 && !field->IsOver()) {
        app.RunFrame();
        ++frames;
    }
    EXPECT_GT(field->MapLayer()->ChildCount(), 10u);
    // Two heroes were placed, so more than two children means that others have joined them.
    EXPECT_GT(field->UnitLayer()->ChildCount(), 2u);
    EXPECT_GT(field->BloodLayer()->ChildCount(), 2u);
    EXPECT_GT(field->projectilesLaunched, 0);
    const auto file = dir / "battle.png";
    // A failed save must end the test here, since file_size throws when the file does not exist.
    ASSERT_TRUE(app.SaveScreenshot(file.string()));
    // An empty or single-coloured picture compresses to far less than this.
    EXPECT_GT(std::filesystem::file_size(file), 20000u);
    field->ExitBattle();
    // The layer is counted after one more frame, not directly after leaving the battle.
    app.RunFrame();
    EXPECT_EQ(field->UnitLayer()->ChildCount(), 0u);
}

}  // namespace
}  // namespace bt
