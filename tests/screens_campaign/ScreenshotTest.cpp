// Pictures of the campaign and formation screens at 16:9, 21:9 and 4:3, for a look by eye: the
// campaign with a level detail open, the formation while a hero is dragged and with five heroes placed.
// Saved under $FK_SHOT_DIR (default: screenshots/ in the test's build folder); the test checks that each
// picture was made and that the screens' parts stay on screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ScreenFixture.h"
#include "engine/Canvas.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"

namespace campaigntest {
namespace {

// The parameter is a width and height pair. Each test body runs once per pair, and the pair also
// becomes part of the picture's file name.
class Screenshots : public ScreenTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        const char* dir = std::getenv("FK_SHOT_DIR");
        // An unset variable and an empty one both fall back to the relative folder, which is
        // resolved against the working directory.
        folder = dir != nullptr && *dir != '\0' ? std::filesystem::path(dir) : std::filesystem::path("screenshots");
        std::filesystem::create_directories(folder);
        const auto [w, h] = GetParam();
        // Must follow the base SetUp, which sets 1920 x 1080. The two frames let the layout settle
        // at the new size before a test opens screens.
        app->SetScreenSize(w, h);
        Frames(2);
        suffix = std::to_string(w) + "x" + std::to_string(h);
    }
    void TearDown() override {
        // The app is shared by the whole program, so the size is put back before the base class
        // clears the scene.
        app->SetScreenSize(1920, 1080);
        ScreenTest::TearDown();
    }
    void Save(const std::string& name) {
        // Frames run before the capture so that recent changes reach the picture. The pointer
        // state is left alone, so a drag in progress is still held when the picture is taken.
        Frames(3);
        const auto file = folder / (name + "_" + suffix + ".png");
        ASSERT_TRUE(app->SaveScreenshot(file.string()));
        // A floor on the PNG size in bytes. An almost uniform picture compresses to very little,
        // so this catches an empty scene without comparing pixels.
        EXPECT_GT(std::filesystem::file_size(file), 30000u);
    }
    // The node's rect lies inside the screen.
    void ExpectOnScreen(const engine::Node* node, const std::string& what) {
        ASSERT_NE(node, nullptr) << what;
        const engine::Rect r = node->WorldRect();
        const engine::Vec2 screen = app->ScreenSize();
        // Half a pixel of slack on all four sides absorbs rounding from the canvas scale.
        EXPECT_GE(r.x, -0.5f) << what;
        EXPECT_GE(r.y, -0.5f) << what;
        EXPECT_LE(r.x + r.w, screen.x + 0.5f) << what;
        EXPECT_LE(r.y + r.h, screen.y + 0.5f) << what;
    }
    // A single-line text fits its box.
    void ExpectFits(const engine::Node* node, const std::string& what) {
        // A missing node and a node without a text component both end as a null text, so the
        // assertion below covers the two cases and node is valid after it.
        const auto* text = node != nullptr ? node->GetComponent<engine::Text>() : nullptr;
        ASSERT_NE(text, nullptr) << what;
        EXPECT_LE(text->PreferredWidth(), node->Size().x + 0.5f) << what << ": \"" << text->GetText() << "\"";
    }

    std::filesystem::path folder;
    std::string suffix;
};

TEST_P(Screenshots, CampaignWithALevelDetailOpen) {
    // Gives levels 1 to 23 three stars, then the next two lines replace 22 and 23 with two stars
    // and one star. The picture thus shows different star counts, and level 24 is the next one to
    // play.
    PassLevels(23, 3, 48.6f);
    PlayerDatas::playerLevelDatas.insert_or_assign(22, PlayerLevelData(22, 2, 57.25f));
    PlayerDatas::playerLevelDatas.insert_or_assign(23, PlayerLevelData(23, 1, 112.4f));
    PlayerDatas::set_playerLevel(18);
    AncientBattlePanel* panel = OpenCampaign();
    PreLevelItem* next = panel->Groups().at(0)->preLevelItems[3];  // level 24
    ASSERT_TRUE(Tap(next->GetNode().Find("Badge")));
    LevelDetailPanel* detail = Detail();
    ASSERT_TRUE(detail->IsShowing());
    for (const char* path : {"TopBar/BackButton", "TopBar/TowerSkinButton", "TopBar/ChapterText", "PreviousChapterButton",
                             "NextChapterButton"}) {
        ExpectOnScreen(panel->GetNode().Find(path), path);
    }
    for (const char* path : {"Window", "Window/BeginBattleButton", "Window/CloseButton", "Window/Rewards/Row1"}) {
        ExpectOnScreen(detail->GetNode().Find(path), path);
    }
    for (const char* path : {"Window/LevelChapterText", "Window/LevelText", "Window/BattleValue/Text", "Window/ConditionTip"}) {
        ExpectFits(detail->GetNode().Find(path), path);
    }
    // Checks the name of every node in the first group, not just the one that was tapped.
    for (PreLevelItem* item : panel->Groups().at(0)->preLevelItems) ExpectFits(&item->preLevelItemName->GetNode(), "node name");
    Save("campaign_detail");
}

TEST_P(Screenshots, FormationWhileAHeroIsDragged) {
    auto heroes = AddHeroes(30);
    // The % and * bind from left to right, so the level is 1 + (i % 17) * 3: index 0 gives 1,
    // index 16 gives 49 and index 17 starts again at 1.
    for (std::size_t i = 0; i < heroes.size(); ++i) heroes[i]->set_heroLevel(1 + static_cast<int>(i) % 17 * 3);
    // Two heroes are placed before the panel opens, so the picture shows filled slots next to the
    // dragged hero. The save after these lines is needed because AddHeroes stored the heroes
    // before they were changed.
    heroes[4]->arrayingPositionId = 0;
    heroes[9]->arrayingPositionId = 3;
    PlayerDatas::SavePlayerHeroDatas();
    ArrayingHeroPanel* panel = OpenFormation(24);
    // Index 4 refers to the panel's own current list, which need not have the order of the heroes
    // vector above.
    PreArrayingHeroItem* cell = panel->CellOf(*panel->playerHeroListNow[4]);
    const engine::Vec2 from = PointOf(cell->GetNode());
    // The offset from slot 3 is given in layout units and converted to pixels, so the dragged hero
    // ends up at a matching place at all three screen sizes.
    const engine::Vec2 to = PointOf(*panel->heroArryingGoList[3]) + engine::Vec2{-Pixels(230.0f), Pixels(40.0f)};
    app->PointerDownScreen(from);
    Frames(1);
    // Ten equal steps with a frame after each one: step 5 is halfway and step 10 lands exactly on
    // the target. The frames between moves let the cell recognise a drag.
    for (int i = 1; i <= 10; ++i) {
        app->PointerMoveScreen(from + (to - from) * (static_cast<float>(i) / 10.0f));
        Frames(1);
    }
    ASSERT_TRUE(cell->isDraging);
    for (const char* path : {"TopBar/BackButton", "TopBar/BattleValue", "SortBar", "BottomBar/BattleBeginButton",
                             "BottomBar/OneClickDeploymentButton", "ArrayArea/BattleValues/Frame2"}) {
        ExpectOnScreen(panel->GetNode().Find(path), path);
    }
    Save("formation_drag");
    // Released after the picture, so the shared app does not carry a held pointer into the next
    // test.
    app->PointerUpScreen(to);
    Frames(2);
}

TEST_P(Screenshots, FormationWithFiveHeroesPlaced) {
    auto heroes = AddHeroes(30);
    for (std::size_t i = 0; i < heroes.size(); ++i) heroes[i]->set_heroLevel(1 + static_cast<int>(i) % 17 * 3);
    PlayerDatas::SavePlayerHeroDatas();
    ArrayingHeroPanel* panel = OpenFormation(24);
    ASSERT_TRUE(TapPath("BottomBar/OneClickDeploymentButton", *panel));
    // Sorting after the deployment also checks that the five placed heroes are still counted
    // afterwards.
    ASSERT_TRUE(TapPath("SortBar/QualitySortButton", *panel));
    ASSERT_EQ(panel->heroArryingNum, 5);
    for (int i = 0; i < 5; ++i) {
        const std::string frame = "ArrayArea/BattleValues/Frame" + std::to_string(i);
        ExpectOnScreen(panel->GetNode().Find(frame), frame);
        ExpectFits(panel->GetNode().Find(frame + "/Text"), frame);
        ExpectOnScreen(panel->heroArryingGoList[static_cast<std::size_t>(i)], "slot");
    }
    // Long hero names may wrap, but a third line fails the test; the message prints the name
    // concerned.
    for (PreArrayingHeroItem* cell : panel->Cells()) {
        const auto lines = cell->heroNameText->WrappedLines();
        EXPECT_LE(lines.size(), 2u) << cell->heroNameText->GetText();
    }
    Save("formation_five");
}

// Three tests at three sizes make nine runs.
INSTANTIATE_TEST_SUITE_P(Screens, Screenshots,
                         ::testing::Values(std::pair{1920, 1080}, std::pair{2520, 1080}, std::pair{1440, 1080}),
                         [](const auto& info) {
                             // Builds a suffix such as 2520x1080. GoogleTest allows letters,
                             // digits and underscores in these names, hence the "x" as separator.
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace campaigntest
