#include "shell/GameArt.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Resources.h"
#include "engine/media/PlaceholderArt.h"
#include "support/TempDir.h"

namespace {

using engine::PlaceholderArt;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

std::vector<unsigned char> Pixels(SDL_Surface* s) {
    std::vector<unsigned char> out;
    if (s == nullptr) return out;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const unsigned char*>(s->pixels) + static_cast<size_t>(y) * static_cast<size_t>(s->pitch);
        out.insert(out.end(), row, row + s->w * 4);
    }
    SDL_UnlockSurface(s);
    return out;
}

// Share of pixels that are not fully transparent.
double Coverage(SDL_Surface* s) {
    auto px = Pixels(s);
    size_t solid = 0;
    for (size_t i = 3; i < px.size(); i += 4) solid += px[i] > 0 ? 1 : 0;
    return px.empty() ? 0.0 : static_cast<double>(solid) / static_cast<double>(px.size() / 4);
}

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

