#include "engine/media/PlaceholderArt.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Resources.h"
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
    "UI/Panel/blue_400x300",
    "UI/Button/gold",
    "UI/Frame/steel_200x120",
};

class PlaceholderArtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { art_ = new PlaceholderArt(); }
    static void TearDownTestSuite() {
        delete art_;
        art_ = nullptr;
    }
    static PlaceholderArt* art_;
};
PlaceholderArt* PlaceholderArtTest::art_ = nullptr;

TEST_F(PlaceholderArtTest, EveryGameFamilyGivesAVisiblePicture) {
    for (const char* path : kGamePaths) {
        SurfacePtr s(art_->Make(path));
        ASSERT_NE(s, nullptr) << path;
        EXPECT_GT(s->w, 0) << path;
        EXPECT_GT(Coverage(s.get()), 0.02) << path;
    }
}

TEST_F(PlaceholderArtTest, SamePathGivesTheSameBytes) {
    PlaceholderArt other;  // a second provider draws the same pixels as the first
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

TEST_F(PlaceholderArtTest, UnknownPathsGiveNothing) {
    for (const char* path : {"", "Sprites/hero", "Textures/ground", "ItemImages/", "HeroDetailImages/star_x",
                             "HeroDetailImages/ic_Unknown", "BattlePanel/Number/0/a", "BattlePanel/Number/0",
                             "BattlePanel/x3", "BattlePanel/VictoryX", "MapItemImages/2/Item12",
                             "MapItemImages/ItemBg", "CallHeroPanel/car_q", "Aminations/HeroAnimations/125"}) {
        SurfacePtr s(art_->Make(path));
        EXPECT_EQ(s, nullptr) << path;
        EXPECT_EQ(art_->Knows(path) && std::strlen(path) > 0 && s != nullptr, false);
    }
}

TEST_F(PlaceholderArtTest, RegisteredIconsAndPrefixesTakeOver) {
    PlaceholderArt art;
    SurfacePtr before(art.Make("ItemImages/2001"));
    art.RegisterIcon("ItemImages/2001", "剑", engine::Color(0.9f, 0.6f, 0.1f));
    SurfacePtr after(art.Make("ItemImages/2001"));
    ASSERT_NE(after, nullptr);
    EXPECT_NE(Pixels(before.get()), Pixels(after.get()));
    ASSERT_NE(art.FindIcon("ItemImages/2001"), nullptr);
    EXPECT_EQ(art.FindIcon("ItemImages/2001")->label, "剑");

    // A registered path outside every family becomes an item-style icon.
    art.RegisterIcon("Custom/Thing", "冰", engine::Color(0.3f, 0.6f, 1.0f));
    SurfacePtr custom(art.Make("Custom/Thing"));
    EXPECT_NE(custom, nullptr);

    // A lookup answers for paths that were not registered one by one.
    art.SetIconLookup([](const std::string& path, PlaceholderArt::Icon& icon) {
        if (path != "ItemImages/3001") return false;
        icon = {"盾", engine::Color(0.2f, 0.8f, 0.3f)};
        return true;
    });
    ASSERT_NE(art.FindIcon("ItemImages/3001"), nullptr);
    EXPECT_EQ(art.FindIcon("ItemImages/3001")->label, "盾");
    EXPECT_EQ(art.FindIcon("ItemImages/2001")->label, "剑");  // registered icons come first
    EXPECT_EQ(art.FindIcon("ItemImages/3002"), nullptr);
    SurfacePtr looked(art.Make("ItemImages/3001")), plain(art.Make("ItemImages/3002"));
    EXPECT_NE(Pixels(looked.get()), Pixels(plain.get()));

    std::vector<std::string> seen;
    art.RegisterPrefix("ItemImages/9", [&](const std::string& path, const std::string& suffix) -> SDL_Surface* {
        seen.push_back(path + "|" + suffix);
        return SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    });
    SurfacePtr mine(art.Make("ItemImages/901"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->w, 4);  // the longer prefix wins
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "ItemImages/901|01");
    art.RemovePrefix("ItemImages/9");
    SurfacePtr back(art.Make("ItemImages/901"));
    EXPECT_EQ(back->w, 128);
}

// Writes every family on one sheet for a look (run with --gtest_also_run_disabled_tests).
TEST_F(PlaceholderArtTest, DISABLED_WriteContactSheet) {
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
    IMG_SavePNG(sheet.get(), "placeholder_sheet.png");
}

}  // namespace

namespace {

TEST(PlaceholderArtInstall, RealPicturesWinAndUnknownPathsStayEmpty) {
    fktest::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "ItemImages");
    SDL_Surface* real = SDL_CreateRGBSurfaceWithFormat(0, 3, 5, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_EQ(IMG_SavePNG(real, (dir.Path() / "ItemImages/101.png").c_str()), 0);
    SDL_FreeSurface(real);
    const std::string oldRoot = engine::Resources::Root();
    engine::Resources::SetRoot(dir.Str());
    {
        PlaceholderArt art;
        art.Install();
        auto shipped = engine::Resources::LoadPicture("ItemImages/101");
        ASSERT_NE(shipped, nullptr);
        EXPECT_EQ(shipped->Width(), 3);
        auto generated = engine::Resources::LoadPicture("ItemImages/102");
        ASSERT_NE(generated, nullptr);
        EXPECT_EQ(generated->Width(), 128);
        EXPECT_EQ(engine::Resources::LoadPicture("Sprites/unknown"), nullptr);
    }
    // Without the provider a missing picture is empty again.
    EXPECT_EQ(engine::Resources::LoadPicture("ItemImages/102"), nullptr);
    engine::Resources::SetRoot(oldRoot);
}

}  // namespace
