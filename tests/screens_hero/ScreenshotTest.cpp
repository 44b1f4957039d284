// Screenshots of the hero screens on a late-game save at 16:9, 21:9 and 4:3, saved in the folder
// FK_SHOTS_DIR names for a look by eye (only then: they take a while).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "HeroScreenFixture.h"
#include "LateGameSave.h"
#include "player/PlayerDatas.h"
#include "screens/hero/PlayerHeroDetailPanel.h"
#include "screens/hero/PlayerHeroPanel.h"
#include "support/ShotsDir.h"

namespace herotest {
namespace {

class HeroShotsTest : public HeroScreenTest {
protected:
    void SetUp() override {
        // The skip returns from this SetUp before the base one runs, so without a folder no app or
        // save is built.
        if (!fktest::ShotsDir()) GTEST_SKIP() << "set FK_SHOTS_DIR to a folder to save screenshots";
        HeroScreenTest::SetUp();
        FillLateGameSave();
    }
};

TEST_F(HeroShotsTest, EveryHeroScreen) {
    const std::string d = "PlayerHeroDetailPanel/";
    // All the prop windows in this walk open under this one path, so each is closed again before
    // the next one is opened.
    const std::string w = d + "PropUsePanel/PropDisplayInterface/";
    Stack().Push(PlayerHeroPanel::kScreenName, engine::ScreenArgs(0));
    Frames(3);
    ShootAllSizes("01_hero_list");
    engine::Node* list = app->FindPath("PlayerHeroPanel/HeroList");
    const engine::Vec2 c = app->ScreenPointOf(*list);
    // Drags across 700 units around the list's centre in 10 steps. The 30 frames that follow are
    // half a second of engine time for the list to come to rest.
    app->DragScreen(c + engine::Vec2{0, 200}, c + engine::Vec2{0, -500}, 10);
    Frames(30);
    ShootAllSizes("02_hero_list_scrolled");

    ASSERT_TRUE(Tap("PlayerHeroPanel/TopBar/PictorialButton"));
    Frames(3);
    ShootAllSizes("03_gallery");
    ASSERT_TRUE(Tap("PlayerHeroPictorialPanel/TopBar/BackButton"));
    Frames(2);

    // A hero at 25 stars with five war-skills and six pieces.
    auto hero = PlayerDatas::playerHeroDataList[25];
    // FillLateGameSave gives hero i the star i % 26, so index 25 is the first with 25 stars, and
    // pieces 150 to 155 go to it (i / 6 = 25). The check stops the test if the list does not start
    // with those heroes.
    ASSERT_EQ(hero->heroStar(), 25);
    Stack().Push(PlayerHeroDetailPanel::kScreenName, engine::ScreenArgs(0, hero));
    Frames(3);
    ShootAllSizes("04_detail_star25");
    ASSERT_TRUE(Tap(d + "Level/UpgradeButton"));
    // No Frames call is needed between tap and picture, since ShootAllSizes runs two frames before
    // each one.
    ShootAllSizes("05_window_exp_potion");
    ASSERT_TRUE(Tap(w + "TopPart/CloseButton"));
    ASSERT_TRUE(Tap(d + "StarLevel/RisingStarButton"));
    ShootAllSizes("06_window_star");
    ASSERT_TRUE(Tap(w + "TopPart/CloseButton"));
    ASSERT_TRUE(Tap(d + "Skills/Content/OwnedSkillCell/ResetButton"));
    ShootAllSizes("07_window_wash_skill");
    ASSERT_TRUE(Tap(w + "TopPart/LeftCloseButton"));
    // The worn weapon's detail and its level-up window.
    ASSERT_TRUE(Tap(d + "Equipment/Slot0/WearedEquipmentCell"));
    ShootAllSizes("08_worn_item");
    ASSERT_TRUE(Tap(d + "EquipUnloadPanel/EquipDisplayInterface/LowerPart/EquipDetail/EquipQualityAndLevel/UpgradeButton"));
    ShootAllSizes("09_window_equipment_level");
    ASSERT_TRUE(Tap(w + "TopPart/LeftCloseButton"));
    ASSERT_TRUE(Tap(d + "EquipUnloadPanel/EquipDisplayInterface/LowerPart/EquipDetail/EquipQualityAndLevel/RisingStarButton"));
    ShootAllSizes("10_window_equipment_star");
    ASSERT_TRUE(Tap(w + "TopPart/LeftCloseButton"));
    ASSERT_TRUE(Tap(d + "EquipUnloadPanel/EquipDisplayInterface/CloseButton"));
    ASSERT_TRUE(Tap(d + "TopBar/BackButton"));
    Frames(2);

    // A hero with an empty war-skill slot and no equipment: the add-skill window and the chooser.
    auto bare = PlayerDatas::playerHeroDataList[110];
    // Index 110 would have 110 % 26 = 6 stars, so the star is raised here. It wears nothing
    // because only the first 60 heroes are given pieces.
    bare->set_heroStar(12);
    bare->zhanJiList = {};
    // Only key 0 is filled, with the skill of hero 25's first entry, which leaves a later unlocked
    // slot empty for the AddButton tapped below.
    bare->zhanJiList.insert(0, PlayerDatas::playerHeroDataList[25]->zhanJiList.entry(0).second);
    Stack().Push(PlayerHeroDetailPanel::kScreenName, engine::ScreenArgs(0, bare));
    Frames(3);
    ShootAllSizes("11_detail_empty_slots");
    ASSERT_TRUE(Tap(d + "Skills/Content/UnlockedSkillCell/AddButton"));
    ShootAllSizes("12_window_add_skill");
    ASSERT_TRUE(Tap(w + "TopPart/LeftCloseButton"));
    ASSERT_TRUE(Tap(d + "Equipment/Slot3/WearButton"));
    ShootAllSizes("13_chooser");
    engine::Node* grid = app->FindPath(d + "StoreroomPanel/List/Content");
    ASSERT_NE(grid, nullptr);
    // Pieces from index 360 on have no wearer in the late-game save, so the storeroom has
    // something to list. Child(0) needs at least one cell.
    ASSERT_GT(grid->ChildCount(), 0u);
    ASSERT_TRUE(app->Tap(*grid->Child(0)));
    ShootAllSizes("14_chooser_detail");
}

}  // namespace
}  // namespace herotest
