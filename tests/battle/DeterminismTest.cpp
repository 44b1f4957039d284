// The same seed, player state and tables give the same battle, whether the steps are driven directly
// or by the engine's frame loop at x2.
#include "BattleFixture.h"
#include "battle/BattleSimulation.h"
#include "data/CommonFunctions.h"
#include "engine/App.h"
#include "engine/Time.h"
#include "engine/media/PlaceholderArt.h"
#include "shell/GameArt.h"

namespace bt {
namespace {

// Plays whole battles twice under the same seed and requires identical outcomes, varying only how
// the steps are driven, whether anything is drawn and how targets are searched. Each run seeds the
// common random source, starts the battle, steps it to its end or a cap, and condenses it into a
// Trace before leaving it. Start and Collect work through the fixture's panel pointer, so a test
// that plays on another panel swaps the pointer and puts it back afterwards. The seed has to be
// set right before the start, because any draw in between would shift the ones that follow.
class DeterminismTest : public BattleTest {
protected:
    // The base set-up comes first because the tables changed here are filled by it. Critical
    // chances strictly between 0 and 1 make the result depend on the random draws, without which
    // equal seeds would prove little.
    void SetUp() override {
        BattleTest::SetUp();
        GameDatas::FindHeroData(kMeleeHero)->criticalProb = 0.3f;
        GameDatas::FindHeroData(kMeleeHero)->criticalDamage = 0.8f;
        GameDatas::enemyDatas.at(kMeleeEnemy).criticalProb = 0.2f;
        AddSkill(820, enSkillType::ZhanJi, enSkillResultType::Damage, enSkillTargetType::MinBloodEnemy,
                 enSkillRangeType::TargetCircularEnemy, 250, enSkillValueGetType::SelfAttack, 1.5f).cd = 4;
        LevelData& level = MakeLevel(7);
        AddWave(level.enemyDataList, enBattleType::GameLevel, kMeleeEnemy, 0.5f, 3.0f, 3, 4);
        AddWave(level.enemyDataList, enBattleType::GameLevel, kLongEnemy, 2.0f, 4.0f, 2, 3);
        AddBoss(level.enemyDataList, enBattleType::GameLevel, kBossEnemy, 0.6f);
        // The skill sits with the melee hero, so its casts and target choices are part of what has
        // to repeat.
        PlaceHero(kMeleeHero, 0)->zhanJiList.insert(0, 820);
        PlaceHero(kLongHero, 1);
    }
    // Damage is kept per unit, since two battles can agree on steps, stars and kills and still
    // differ in who did what. The defaulted comparison takes in a newly added field by itself.
    struct Trace {
        std::int64_t steps = 0;
        int stars = -2, killed = 0, tower = 0;
        std::vector<long long> damage;
        bool operator==(const Trace&) const = default;
    };
    // Reads whatever battle panel points at, and is called before ExitBattle while the totals
    // still belong to the battle just played.
    Trace Collect() {
        Trace t;
        t.steps = panel->StepCount();
        t.stars = panel->battleResultData.battleStar;
        t.killed = panel->killedEnemySumCount;
        t.tower = panel->defenseTowerGo->remainingCount;
        for (const auto& u : panel->unitTotals) t.damage.push_back(u.damage);
        return t;
    }
    // A battle still running after 60 x 200 = 12000 steps, 200 seconds, is cut off there and
    // compared as it stands.
    Trace RunDirect(std::uint64_t seed) {
        CommonFunctions::SetRandomSeed(seed);
        Start(enBattleType::GameLevel, 7);
        while (!panel->IsOver() && panel->StepCount() < 60 * 200) Steps(1);
        Trace t = Collect();
        panel->ExitBattle();
        return t;
    }
};

TEST_F(DeterminismTest, SameSeedSameBattleStepForStep) {
    const Trace a = RunDirect(77);
    // The second run uses the same panel again, so it also shows that ExitBattle leaves nothing
    // behind that changes the next battle.
    const Trace b = RunDirect(77);
    EXPECT_EQ(a, b);
    EXPECT_GT(a.killed, 0);
    const Trace c = RunDirect(78);
    // Only the damage is compared, because totals such as stars or kills may well coincide for two
    // seeds.
    EXPECT_NE(a.damage, c.damage) << "another seed plays out differently";
}

TEST_F(DeterminismTest, DrawnBattleInTheEngineFrameLoopAtDoubleSpeedGivesTheSameBattle) {
    const Trace direct = RunDirect(91);

    engine::AppConfig config;
    config.headless = true;
    config.width = 480;
    config.height = 270;
    engine::App app(config);
    ASSERT_TRUE(app.Ok()) << app.Error();
    engine::PlaceholderArt art;
    RegisterGameArt(art);
    art.Install();
    engine::Node* node = app.Root().CreateChild("Battle");
    auto* field = node->AddComponent<BattlePanel>();
    field->drawArt = true;  // pictures, map tiles, effects and depth ordering change nothing in the battle
    BattlePanel* fixturePanel = panel;
    // From here on Start and Collect act on the drawn field instead of the fixture's own panel.
    panel = field;
    // Seeded after the app, the art and the node exist, so no draw made while building them can
    // shift the battle.
    CommonFunctions::SetRandomSeed(91);
    Start(enBattleType::GameLevel, 7);
    engine::Time::SetTimeScale(2.0f);
    int frames = 0;
    // At two steps a frame the cap of 7200 frames allows 14400 steps, more than the 12000 of the
    // direct run.
    while (!field->IsOver() && frames < 60 * 120) {
        app.RunFrame();
        // Drawing only at frames 0, 97, 194 and so on puts it at uneven points of the battle and
        // keeps the test short.
        if (frames % 97 == 0) app.Draw();
        ++frames;
    }
    const Trace looped = Collect();
    field->ExitBattle();
    // The field goes away with the app at the end of the test, so the fixture must have its own
    // panel back before that.
    panel = fixturePanel;
    EXPECT_EQ(looped, direct);
    // An odd number of steps ends inside a frame: 1001 steps are 500.5 frames and take 501, which
    // the tolerance of 1 allows.
    EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(direct.steps) / 2.0, 1.0) << "two steps per frame";
}

TEST_F(DeterminismTest, DecorationsAndDrawingNeverChangeTheResult) {
    // The simulation alone, without a single node.
    Trace alone;
    {
        CommonFunctions::SetRandomSeed(12);
        // The plain BattleField is stepped directly and is the reference for both drawn runs,
        // which get the same seed and start arguments.
        BattleField field;
        field.DoGameStart(enBattleType::GameLevel, 7, 4242);
        while (!field.IsOver() && field.StepCount() < 60 * 200) field.Step();
        alone.steps = field.StepCount();
        alone.stars = field.battleResultData.battleStar;
        alone.killed = field.killedEnemySumCount;
        alone.tower = field.defenseTowerGo->remainingCount;
        for (const auto& u : field.unitTotals) alone.damage.push_back(u.damage);
        field.ExitBattle();
    }
    EXPECT_GT(alone.killed, 0);

    // The same seed drawn with art on two screens: the wider one has more ground tiles and scenery
    // (the scenery's draws come from the cosmetic stream, the extra pieces from the view's own source)
    // and the map differs, the battle does not.
    engine::AppConfig config;
    config.headless = true;
    config.width = 480;
    config.height = 270;
    engine::App app(config);
    ASSERT_TRUE(app.Ok()) << app.Error();
    engine::PlaceholderArt art;
    RegisterGameArt(art);
    art.Install();
    std::vector<std::size_t> mapTiles;
    for (float width : {1920.0f, 2560.0f}) {
        // The field covers its parent: a screen of that width.
        engine::Node* screen = app.Root().CreateChild("Screen");
        screen->SetSize({width, 1080.0f});
        engine::Node* node = screen->CreateChild("Battle");
        auto* field = node->AddComponent<BattlePanel>();
        field->drawArt = true;
        field->canvasSize = {width, 1080.0f};
        BattlePanel* fixturePanel = panel;
        panel = field;
        CommonFunctions::SetRandomSeed(12);
        panel->DoGameStart(enBattleType::GameLevel, 7, 4242);
        // Counted right after the start, so the two widths are compared on the map as built.
        mapTiles.push_back(field->MapLayer()->ChildCount());
        while (!field->IsOver() && field->StepCount() < 60 * 200) Steps(1);
        EXPECT_EQ(Collect(), alone) << "canvas " << width;
        field->ExitBattle();
        // The pointer goes back before the screen is destroyed, because the field is destroyed
        // with it.
        panel = fixturePanel;
        screen->Destroy();
        app.RunFrame();
    }
    // Without this difference the equal traces would say nothing about decorations.
    EXPECT_NE(mapTiles[0], mapTiles[1]) << "the decorations did change";
}

// No seed is set between the two calls, so the repeat must come from their arguments alone.
TEST_F(DeterminismTest, SimulatorRunsAreRepeatable) {
    const BattleOutcome a = RunHeadlessBattle(enBattleType::GameLevel, 7, 5);
    const BattleOutcome b = RunHeadlessBattle(enBattleType::GameLevel, 7, 5);
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(a.stars, b.stars);
    EXPECT_EQ(a.killed, b.killed);
    // This must stop the test on a mismatch, since the loop below indexes both lists by the size
    // of the first.
    ASSERT_EQ(a.heroTotals.size(), b.heroTotals.size());
    for (std::size_t i = 0; i < a.heroTotals.size(); ++i) EXPECT_EQ(a.heroTotals[i].damage, b.heroTotals[i].damage);
}

}  // namespace
}  // namespace bt

namespace bt {
namespace {

// Large sides answer through the grid and the recorded sorts; small ones are sorted at once, exactly
// as the rules describe it. The same crowded battle gives the same result either way.
TEST_F(DeterminismTest, CrowdsGiveTheSameBattleThroughTheGridAsSortedInFull) {
    LevelData& level = MakeLevel(8);
    AddWave(level.enemyDataList, enBattleType::GameLevel, kMeleeEnemy, 0.2f, 1.5f, 30, 3);
    AddWave(level.enemyDataList, enBattleType::GameLevel, kLongEnemy, 1.0f, 2.0f, 20, 2);
    AddBoss(level.enemyDataList, enBattleType::GameLevel, kBossEnemy, 0.5f);
    auto melee = PlaceHero(kMeleeHero, 0);
    auto ranged = PlaceHero(kLongHero, 1);
    std::vector<BattleHeroEntry> formation;
    // The multiples of 3 from 0 to 69 give 24 ranged and 46 melee entries. All 70 share two hero
    // records and differ in their place index.
    for (int i = 0; i < 70; ++i) {
        auto& hero = i % 3 == 0 ? ranged : melee;
        formation.push_back({hero, i, hero->GetHeroAttributes()});
    }
    // The limit decides how a side answers: 100000 is above any side here, so all are sorted in
    // full, while 0 sends every occupied side through the grid.
    auto run = [&](std::size_t smallSide) {
        BattleSide::SetSmallSideLimit(smallSide);
        CommonFunctions::SetRandomSeed(31);
        panel->DoGameStart(enBattleType::GameLevel, 8, 777, formation);
        while (!panel->IsOver() && panel->StepCount() < 60 * 120) Steps(1);
        Trace t = Collect();
        panel->ExitBattle();
        // The limit is static and outlives this test, so it is set back to 48 for the battles that
        // follow.
        BattleSide::SetSmallSideLimit(48);
        return t;
    };
    const Trace sorted = run(100000);
    const Trace grid = run(0);
    EXPECT_EQ(grid, sorted);
    // Makes sure the fight was long enough for the two ways of searching to have had a chance to
    // differ.
    EXPECT_GT(sorted.killed, 30);
}

}  // namespace
}  // namespace bt
