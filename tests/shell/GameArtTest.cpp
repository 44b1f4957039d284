#include "shell/GameArt.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/GameDatas.h"
#include "engine/Resources.h"
#include "engine/media/PlaceholderArt.h"
#include "support/SurfacePixels.h"
#include "support/TempDir.h"

namespace {

using engine::PlaceholderArt;

using fktest::Coverage;
using fktest::Pixels;
using fktest::SurfacePtr;

// Every family of pictures the game names, one path each.
const char* const kGamePaths[] = {
    "ItemImages/101",
    "HeroDetailImages/imgkuang_3",
    "ArrayPanelHeroImages/kuang_5",
    "HeroDetailImages/star_0",
    "HeroDetailImages/star_4",
    "HeroDetailImages/Quality_2",
    "ArrayPanelHeroImages/pinzhi_4",
    "HeroDetailImages/ic_Attack",
    "HeroDetailImages/ic_AttackRestoreBlood",
    "HeroDetailImages/EquipmentPosition0",
    "ArrayPanelHeroImages/ic_125",
    "ArrayPanelHeroImages/position_2",
    "TempleItemImages/Location3",
    "TempleItemImages/CellBk1",
    "TempleItemImages/CellDz4",
    "TempleItemImages/NEW",
    "TempleItemImages/Battle",
    "CallHeroPanel/ic_125",
    "CallHeroPanel/car_ssr",
    "CallHeroPanel/car_lg",
    "BattlePanel/HeroHeadImage/125",
    "BattlePanel/SkillButtonImages/3001",
    "BattlePanel/SkillEffectNameImages/3001",
    "BattlePanel/Number/0/7",
    "BattlePanel/Number/1/-",
    "BattlePanel/Number/2/+",
    "BattlePanel/GameOverPanel/5",
    "BattlePanel/TowerSkin/1",
    "BattlePanel/TowerSkin/TowerSkinStatusYellowButton",
    "BattlePanel/TowerSkin/SkinUnlockIcon0",
    "BattlePanel/TowerSkin/SkinUnlockIcon1",
    "BattlePanel/BattleUnitBallistic/125",
    "BattlePanel/BattleUnitBallistic/126",
    "BattlePanel/x1",
    "BattlePanel/x2",
    "BattlePanel/AutoSkillButtonBg",
    "BattlePanel/ManualSkillButtonBg",
    "BattlePanel/PauseMenuButton",
    "BattlePanel/ContinueMenuButton",
    "BattlePanel/Victory",
    "BattlePanel/Defeat",
    "BattlePanel/BossDeadIcon",
    "BattlePanel/EnemyBattleUnitBloodValue",
    "BuffImages/9",
    "EnemyImages/12",
    "RoadOfGuidImages/试炼",
    "RoadOfGuidImages/btn_qianwang",
    "SanctuaryPanel/TalentIcon/7",
    "SanctuaryPanel/TalentIcon/已解锁",
    "MapItemImages/0/ItemBg",
    "MapItemImages/3/Item4",
    "MapItemImages/3/ProspectLayer",
    "MapItemImages/3/VisionLayer",
    "MapItemImages/3/SurfaceLayer",
};

class GameArtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        art_ = new PlaceholderArt();
        RegisterGameArt(*art_);
    }
    static void TearDownTestSuite() {
        delete art_;
        art_ = nullptr;
    }
    static PlaceholderArt* art_;
};
PlaceholderArt* GameArtTest::art_ = nullptr;

TEST_F(GameArtTest, EveryGameFamilyGivesAVisiblePicture) {
    for (const char* path : kGamePaths) {
        SurfacePtr s(art_->Make(path));
        ASSERT_NE(s, nullptr) << path;
        EXPECT_GT(s->w, 0) << path;
        EXPECT_GT(Coverage(s.get()), 0.02) << path;
    }
}

TEST_F(GameArtTest, SamePathGivesTheSameBytes) {
    PlaceholderArt other;  // a second provider draws the same pixels as the first
    RegisterGameArt(other);
    for (const char* path : {"ItemImages/101", "BattlePanel/Number/1/8", "MapItemImages/6/VisionLayer",
                             "BattlePanel/TowerSkin/2", "CallHeroPanel/car_sp"}) {
        SurfacePtr a(art_->Make(path)), b(art_->Make(path)), c(other.Make(path));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << path;
        EXPECT_EQ(Pixels(a.get()), Pixels(c.get())) << path;
    }
    SurfacePtr x(art_->Make("ItemImages/101")), y(art_->Make("ItemImages/102"));
    EXPECT_NE(Pixels(x.get()), Pixels(y.get()));
}

TEST_F(GameArtTest, UnknownPathsGiveNothing) {
    for (const char* path : {"", "Sprites/hero", "Textures/ground", "ItemImages/", "HeroDetailImages/star_x",
                             "HeroDetailImages/ic_Unknown", "BattlePanel/Number/0/a", "BattlePanel/Number/0",
                             "BattlePanel/x3", "BattlePanel/VictoryX", "MapItemImages/2/Item12",
                             "MapItemImages/ItemBg", "CallHeroPanel/car_q", "Aminations/HeroAnimations/125"}) {
        SurfacePtr s(art_->Make(path));
        EXPECT_EQ(s, nullptr) << path;
        EXPECT_EQ(art_->Knows(path) && std::strlen(path) > 0 && s != nullptr, false);
    }
}

// Writes every family on one sheet for a look (run with --gtest_also_run_disabled_tests).
TEST_F(GameArtTest, DISABLED_WriteContactSheet) {
    const int W = 1800, H = 1500;
    SurfacePtr sheet(SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(sheet.get(), nullptr, SDL_MapRGBA(sheet->format, 40, 52, 70, 255));
    int x = 10, y = 10, rowH = 0;
    std::vector<std::string> paths(std::begin(kGamePaths), std::end(kGamePaths));
    for (int d = 0; d <= 9; ++d) paths.push_back("BattlePanel/Number/1/" + std::to_string(d));
    for (int n = 0; n <= 9; ++n) paths.push_back("MapItemImages/0/Item" + std::to_string(n));
    for (int q = 0; q <= 5; ++q) paths.push_back("HeroDetailImages/imgkuang_" + std::to_string(q));
    for (int t = 0; t <= 5; ++t) paths.push_back("HeroDetailImages/star_" + std::to_string(t));
    for (const auto& path : paths) {
        SurfacePtr s(art_->Make(path));
        if (!s) continue;
        SDL_Surface* pic = s.get();
        SurfacePtr scaled;
        if (pic->w > 600) {
            scaled.reset(SDL_CreateRGBSurfaceWithFormat(0, pic->w / 2, pic->h / 2, 32, SDL_PIXELFORMAT_ARGB8888));
            SDL_BlitScaled(pic, nullptr, scaled.get(), nullptr);
            pic = scaled.get();
        }
        if (x + pic->w > W) {
            x = 10;
            y += rowH + 10;
            rowH = 0;
        }
        SDL_Rect dst{x, y, pic->w, pic->h};
        SDL_SetSurfaceBlendMode(pic, SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(pic, nullptr, sheet.get(), &dst);
        x += pic->w + 10;
        rowH = std::max(rowH, pic->h);
    }
    IMG_SavePNG(sheet.get(), "game_art_sheet.png");
}

}  // namespace


namespace {

// The real tables, for pictures whose recipe reads them (item kinds, heroes, skills).
class GameArtWithTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::Resources::SetRoot(FK_ASSETS_DIR);
        ASSERT_FALSE(GameDatas::TryLoadGameDatas().has_value());
        art_ = new PlaceholderArt();
        RegisterGameArt(*art_);
    }
    static void TearDownTestSuite() {
        delete art_;
        art_ = nullptr;
        GameDatas::ClearGameDatas();
    }
    static std::vector<unsigned char> Of(const std::string& path) {
        SurfacePtr s(art_->Make(path));
        EXPECT_NE(s, nullptr) << path;
        return Pixels(s.get());
    }
    static PlaceholderArt* art_;
};
PlaceholderArt* GameArtWithTables::art_ = nullptr;

// Reward cells tell the kinds apart: gold, potion, star stone, scroll, fragment, each equipment slot,
// a hero: no two look alike.
TEST_F(GameArtWithTables, ItemIconsShowTheirKind) {
    const int kinds[] = {63 /*gold*/, 72 /*potion*/, 83 /*star stone*/, 89 /*stone*/, 67 /*scroll*/, 112 /*fragment*/,
                         1, 2, 3, 4, 5, 6 /*equipment slots*/, 111 /*hero*/, 64 /*talent points*/};
    std::vector<std::vector<unsigned char>> seen;
    for (int id : kinds) {
        const auto px = Of("ItemImages/" + std::to_string(id));
        for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_NE(px, seen[i]) << "item " << id << " looks like item " << kinds[i];
        seen.push_back(px);
    }
    // An id the tables do not know still shows its number.
    EXPECT_NE(Of("ItemImages/99999"), seen[0]);
}

// A hero's fragment takes the hero's quality colour: two heroes of other qualities differ.
TEST_F(GameArtWithTables, HeroHeadsAndFragmentsFollowTheHero) {
    EXPECT_NE(Of("BattlePanel/HeroHeadImage/111"), Of("BattlePanel/HeroHeadImage/113"));
    EXPECT_NE(Of("BattlePanel/HeroHeadImage/111"), Pixels(SurfacePtr(art_->RoundHead(96, "战", engine::Color(0.2f, 0.5f, 0.8f))).get()));
    EXPECT_NE(Of("ItemImages/112"), Of("ItemImages/126"));
}

// Every skill-effect id of the tables has frames of its own, so no battle logs missing effect art.
TEST_F(GameArtWithTables, EverySkillEffectHasItsOwnFrames) {
    const auto text = GameDatas::ReadTextResource("GameDatas/SkillIdToSkillEffectId");
    ASSERT_TRUE(text.has_value());
    std::set<int> effects;
    std::size_t start = 0;
    while (start < text->size()) {
        const std::size_t comma = text->find(',', start);
        const std::size_t end = std::min(text->find('\n', start), text->size());
        if (comma < end) effects.insert(std::stoi(text->substr(comma + 1, end - comma - 1)));
        start = end + 1;
    }
    ASSERT_GT(effects.size(), 3u);
    std::set<std::vector<unsigned char>> firstFrames;
    for (int e : effects) {
        const std::string path = "Aminations/SkillEffectAnimations/" + std::to_string(e);
        for (int f = 0; f < 8; ++f) {
            SurfacePtr frame(art_->Make(path + "/" + std::to_string(f)));
            ASSERT_NE(frame, nullptr) << path << " frame " << f;
            EXPECT_GT(Coverage(frame.get()), 0.001) << path << " frame " << f;
        }
        EXPECT_EQ(art_->Make(path + "/8"), nullptr) << "the frames end";
        firstFrames.insert(Of(path + "/2"));
    }
    EXPECT_EQ(firstFrames.size(), effects.size()) << "every effect id looks different";
}

// Buff pictures follow the members of the buff enumeration, nothing past its end.
TEST_F(GameArtWithTables, BuffPicturesFollowTheBuffKinds) {
    std::set<std::vector<unsigned char>> looks;
    for (int v = 0; v <= static_cast<int>(enBuffType::Cure); ++v) looks.insert(Of("BuffImages/" + std::to_string(v)));
    EXPECT_EQ(looks.size(), static_cast<std::size_t>(enBuffType::Cure) + 1);
    EXPECT_EQ(SurfacePtr(art_->Make("BuffImages/16")), nullptr);
}

// A sheet of the recipes that read the tables, for a person to look at.
TEST_F(GameArtWithTables, WritesASheetOfItemsHeadsAndEffects) {
    std::vector<std::string> paths;
    for (int id : {63, 72, 83, 89, 67, 68, 76, 112, 126, 1, 2, 3, 4, 5, 6, 25, 111, 64, 65}) paths.push_back("ItemImages/" + std::to_string(id));
    for (int id : {111, 113, 115, 125, 127}) paths.push_back("BattlePanel/HeroHeadImage/" + std::to_string(id));
    for (int e : {101, 102, 103, 104, 105}) {
        for (int f = 0; f < 8; f += 2) paths.push_back("Aminations/SkillEffectAnimations/" + std::to_string(e) + "/" + std::to_string(f));
    }
    for (int v = 0; v < 16; ++v) paths.push_back("BuffImages/" + std::to_string(v));
    const int W = 1600, H = 900;
    SurfacePtr sheet(SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(sheet.get(), nullptr, SDL_MapRGBA(sheet->format, 40, 52, 70, 255));
    int x = 10, y = 10, rowH = 0;
    for (const auto& path : paths) {
        SurfacePtr s(art_->Make(path));
        ASSERT_NE(s, nullptr) << path;
        if (x + s->w > W) {
            x = 10;
            y += rowH + 10;
            rowH = 0;
        }
        SDL_Rect dst{x, y, s->w, s->h};
        SDL_SetSurfaceBlendMode(s.get(), SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(s.get(), nullptr, sheet.get(), &dst);
        x += s->w + 10;
        rowH = std::max(rowH, s->h);
    }
    std::filesystem::create_directories("shell_screens");
    EXPECT_EQ(IMG_SavePNG(sheet.get(), "shell_screens/game_art_tables.png"), 0);
}

}  // namespace
