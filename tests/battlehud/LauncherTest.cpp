// The direct battle launch: command-line options and a short headless run on the game's own content.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "battle/BattlePanel.h"
#include "app/BattleLauncher.h"
#include "data/GameDatas.h"
#include "engine/App.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "HudFixture.h"
#include "player/DateTime.h"
#include "player/PlayerDatas.h"
#include "platform/KeyValueStore.h"
#include "rules/GameCore.h"
#include "shell/PanelAccess.h"
#include "shell/PromptPanel.h"
#include "engine/widgets/Text.h"
#include "support/TempDir.h"

namespace {

using Args = std::vector<std::string>;

TEST(BattleLaunchOptionsTest, TakesItsOwnOptionsAndLeavesTheRest) {
    Args args{"--headless", "--battle", "12", "--formation", "125:10:2,111:1:0", "--frames", "5"};
    // The call edits the list it is given. Of the seven entries, the two battle options go
    // together with their values, and the other three stay in their old order, which the last
    // check on args relies on.
    const auto options = TakeBattleLaunchOptions(args);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->type, enBattleType::GameLevel);
    EXPECT_EQ(options->para, 12);
    ASSERT_TRUE(options->formation);
    ASSERT_EQ(options->formation->size(), 2u);
    EXPECT_EQ((*options->formation)[0].heroId, 125);
    EXPECT_EQ((*options->formation)[0].level, 10);
    EXPECT_EQ((*options->formation)[0].star, 2);
    EXPECT_EQ(args, (Args{"--headless", "--frames", "5"}));

    Args dungeon{"--dungeon", "201"};
    const auto d = TakeBattleLaunchOptions(dungeon);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->type, enBattleType::Dungeons);
    EXPECT_EQ(d->para, 201);
    EXPECT_FALSE(d->formation);
    EXPECT_TRUE(dungeon.empty());

    Args none{"--headless"};
    // Without a battle option the result is an empty optional and not an exception, so a caller
    // can tell "no battle asked for" from a malformed request. The list comes back unchanged.
    EXPECT_FALSE(TakeBattleLaunchOptions(none));
    EXPECT_EQ(none, Args{"--headless"});
}

TEST(BattleLaunchOptionsTest, RefusesMalformedValues) {
    // Each list breaks one rule: a missing, non-numeric, zero or negative id, both battle kinds at
    // once, a formation without a battle, two or four fields instead of three, level 0 or 101,
    // star 26, an empty formation or entry, and six heroes.
    for (const Args& bad : {Args{"--battle"}, Args{"--battle", "x"}, Args{"--battle", "0"}, Args{"--battle", "-3"},
                            Args{"--battle", "1", "--dungeon", "2"}, Args{"--formation", "125:1:0"},
                            Args{"--battle", "1", "--formation", "125:1"}, Args{"--battle", "1", "--formation", "125:1:0:4"},
                            Args{"--battle", "1", "--formation", "125:0:0"}, Args{"--battle", "1", "--formation", "125:101:0"},
                            Args{"--battle", "1", "--formation", "125:1:26"}, Args{"--battle", "1", "--formation", ""},
                            Args{"--battle", "1", "--formation", "125:1:0,,111:1:0"},
                            Args{"--battle", "1", "--formation", "1:1:0,2:1:0,3:1:0,4:1:0,5:1:0,6:1:0"}}) {
        // The parser changes the list it is given and the loop's elements are const, so each round
        // works on a copy.
        Args args = bad;
        std::string joined;
        for (const auto& a : bad) joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_THROW(TakeBattleLaunchOptions(args), std::invalid_argument);
    }
}

class BattleLaunchRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (engine::Resources::Root() != FK_ASSETS_DIR) engine::Resources::SetRoot(FK_ASSETS_DIR);
        // The clock source always answers 1000 and the server time is anchored at the same 1000,
        // so no time passes between the anchor and a later reading, and runs do not depend on the
        // machine's clock.
        GameCore::SetMonotonicMillisecondsSource([] { return std::int64_t{1000}; });
        GameCore::SetServerTime(*DateTime::FromParts(2026, 3, 1, 9, 0, 0), 1000);
        PlayerDatas::deviceIdentifier = [] { return std::string("launch-test"); };
    }
    void TearDown() override {
        hud::ForgetSharedArt();  // the launcher brought and took down its own provider
        // The time scale, the player data, the store pointer and the game tables are static, so
        // whatever one test left in them would reach the next test in the same process.
        engine::Time::SetTimeScale(1.0f);
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::SetStore(nullptr);
        GameDatas::ClearGameDatas();
    }
    // Members are initialised in the order they are declared, so temp_ has to stand before dir,
    // which takes its path from it.
    fktest::TempDir temp_{"fk_launch_"};
    std::filesystem::path dir = temp_.Path();
};

TEST_F(BattleLaunchRunTest, AGivenFormationFightsTheLevelWithoutTouchingThePlayersSave) {
    engine::App& app = hud::SharedApp();
    ASSERT_TRUE(app.Ok()) << app.Error();
    BattleLaunchOptions options;
    options.type = enBattleType::GameLevel;
    options.para = 1;
    options.formation = std::vector<BattleLaunchHero>{{125, 20, 3}, {111, 5, 0}};
    BattleLaunchRun run;
    run.maxFrames = 90;
    run.screenshot = (std::filesystem::current_path() / "battlehud_screens" / "launch.png").string();
    std::filesystem::create_directories(std::filesystem::current_path() / "battlehud_screens");
    ASSERT_EQ(RunBattleLaunch(app, options, run), 0);
    // This form of file_size throws when the file does not exist, so a picture that was not
    // written fails the test too. The size floor turns down a nearly empty one.
    EXPECT_GT(std::filesystem::file_size(run.screenshot), 20000u);
    EXPECT_EQ(app.Root().ChildCount(), 0u) << "the battle is taken down after the run";
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(BattleLaunchRunTest, UnknownLevelsAndHeroesAndAMissingSaveFail) {
    engine::App& app = hud::SharedApp();
    ASSERT_TRUE(app.Ok());
    BattleLaunchRun run;
    run.maxFrames = 1;
    BattleLaunchOptions noLevel{enBattleType::GameLevel, 99999, std::vector<BattleLaunchHero>{{125, 1, 0}}};
    EXPECT_EQ(RunBattleLaunch(app, noLevel, run), 1);
    BattleLaunchOptions noHero{enBattleType::GameLevel, 1, std::vector<BattleLaunchHero>{{7, 1, 0}}};
    EXPECT_EQ(RunBattleLaunch(app, noHero, run), 1);
    // A formation of nullopt asks for the saved one, and this run has no store to read it from, so
    // the launch has to return 1 as it does for the unknown level and hero.
    BattleLaunchOptions noSave{enBattleType::Dungeons, 201, std::nullopt};
    EXPECT_EQ(RunBattleLaunch(app, noSave, run), 1);
}

// The prompts of a battle float on the screen: the level-up line of a first win at level 1.
TEST_F(BattleLaunchRunTest, PromptsOfTheBattleAreShownOnTheScreen) {
    engine::App& app = hud::SharedApp();
    BattleLaunchOptions options{enBattleType::GameLevel, 1, std::vector<BattleLaunchHero>{{125, 60, 10}, {111, 60, 10}}};
    BattleLaunchRun run;
    run.maxFrames = 60 * 120;
    std::vector<std::string> shown;
    // An ASSERT in this lambda leaves only the lambda. A missing prompt panel marks the test as
    // failed, but the run goes on to its next frame.
    run.onFrame = [&](int) {
        PromptPanel* prompt = FindPanel<PromptPanel>();
        ASSERT_NE(prompt, nullptr);
        // A prompt floats for many frames, so its text is recorded only when it differs from the
        // last one recorded. The same text twice in a row therefore counts once.
        if (prompt->IsFloating() && prompt->GetNode().ActiveInHierarchy() && prompt->promptText &&
            (shown.empty() || shown.back() != prompt->promptText->GetText())) {
            shown.push_back(prompt->promptText->GetText());
        }
        if (BattlePanel::insta && BattlePanel::insta->IsOver()) {
            // Leave once the level-up line had its moment.
            if (!shown.empty()) app.Quit();
        }
    };
    ASSERT_EQ(RunBattleLaunch(app, options, run), 0);
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("升级为LV"), std::string::npos) << shown.back();
    EXPECT_EQ(app.Root().ChildCount(), 0u);
}

// A battle from the saved formation on a new save says what is missing instead of starting empty.
TEST_F(BattleLaunchRunTest, AnEmptySavedFormationIsExplained) {
    engine::App& app = hud::SharedApp();
    platform::KeyValueStore store(dir / "new.db");
    BattleLaunchRun run;
    run.store = &store;
    run.maxFrames = 5;
    // The capture has to start before the launch. Reading it back also ends it, so the text is
    // kept in err for both searches.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunBattleLaunch(app, BattleLaunchOptions{enBattleType::GameLevel, 1, std::nullopt}, run), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no formation"), std::string::npos) << err;
    EXPECT_NE(err.find("--formation"), std::string::npos) << err;
    EXPECT_EQ(app.Root().ChildCount(), 0u);
}

}  // namespace
