/*
 * Checks a provider that turns picture paths into painted surfaces, from the path lookup up to its
 * use as a fallback for missing files. A path can be answered by a registered icon, a lookup
 * callback or a prefix painter, and the tests change these one at a time to see which answers.
 * Later tests install the provider behind the resource loader, where a file on disk wins, and give
 * it a cache folder that successive providers share. Surfaces are compared by their pixels, since
 * equal paths must paint equal bytes.
 */
#include "engine/media/PlaceholderArt.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Resources.h"
#include "support/SurfacePixels.h"
#include "support/TempDir.h"

namespace {

using engine::PlaceholderArt;

using fktest::Coverage;
using fktest::Pixels;
using fktest::SurfacePtr;

// The generic families of the engine, one path each.
const char* const kGenericPaths[] = {
    "UI/Panel/blue_400x300", "UI/Panel/navy", "UI/Button/gold", "UI/Button/red_400x88", "UI/Frame/steel_200x120",
    "UI/Bar/green_256x20", "UI/Icon/剑", "UI/Round/white_124x124",
};

// One provider with default settings serves the whole suite, built before its first test and
// deleted after its last. Tests call just Prefixes, Make and Knows on it; a test that registers
// something builds its own provider, because a registration here would leak into the tests that
// run later.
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

// The engine knows no picture of the game: its own families are the generic "UI/..." ones; the game
// brings its recipes itself (src/shell/GameArt).
TEST_F(PlaceholderArtTest, TheEngineDefaultsNameNoGamePath) {
    // Searching backwards from position 0 can match at the very start or not at all, so a result
    // of 0 means the prefix begins with "UI/", and anything else comes back as npos.
    for (const std::string& prefix : art_->Prefixes()) EXPECT_EQ(prefix.rfind("UI/", 0), 0u) << prefix;
    for (const char* path : {"ItemImages/101", "BattlePanel/Number/0/7", "BattlePanel/Victory", "CallHeroPanel/car_ssr",
                             "MapItemImages/0/ItemBg", "BuffImages/9", "HeroDetailImages/star_1"}) {
        SurfacePtr s(art_->Make(path));
        EXPECT_EQ(s, nullptr) << path;
        EXPECT_FALSE(art_->Knows(path)) << path;
    }
}

TEST_F(PlaceholderArtTest, EveryGenericFamilyGivesAVisiblePicture) {
    for (const char* path : kGenericPaths) {
        SurfacePtr s(art_->Make(path));
        ASSERT_NE(s, nullptr) << path;
        EXPECT_GT(s->w, 0) << path;
        EXPECT_GT(Coverage(s.get()), 0.02) << path;
    }
}

TEST_F(PlaceholderArtTest, SamePathGivesTheSameBytes) {
    PlaceholderArt other;  // a second provider draws the same pixels as the first
    for (const char* path : {"UI/Panel/blue_400x300", "UI/Button/gold", "UI/Icon/冰", "UI/Round/white_64x64"}) {
        // The pair a and b would differ if painting left state behind in the provider, and c would
        // differ if the picture depended on the instance instead of the path.
        SurfacePtr a(art_->Make(path)), b(art_->Make(path)), c(other.Make(path));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << path;
        EXPECT_EQ(Pixels(a.get()), Pixels(c.get())) << path;
    }
    // The opposite rule: two unregistered icons of the same family must differ, so the last part
    // of the path has to influence the drawing.
    SurfacePtr x(art_->Make("UI/Icon/101")), y(art_->Make("UI/Icon/102"));
    EXPECT_NE(Pixels(x.get()), Pixels(y.get()));
}

TEST_F(PlaceholderArtTest, UnknownPathsGiveNothing) {
    // Near misses matter most here: "UI/Icon/" names a known family but nothing in it,
    // "UI/Unknown/blue" has the right root with an unknown family, and "UIPanel/blue" lacks the
    // slash.
    for (const char* path : {"", "Sprites/hero", "Textures/ground", "UI/Icon/", "UI/Unknown/blue", "UIPanel/blue",
                             "Aminations/HeroAnimations/125"}) {
        SurfacePtr s(art_->Make(path));
        EXPECT_EQ(s, nullptr) << path;
        EXPECT_EQ(art_->Knows(path) && std::strlen(path) > 0 && s != nullptr, false);
    }
}

TEST_F(PlaceholderArtTest, RegisteredIconsAndPrefixesTakeOver) {
    PlaceholderArt art;
    // Painted before the registration on purpose: the same path must give another picture
    // afterwards, so a result from an earlier Make may not stick.
    SurfacePtr before(art.Make("UI/Icon/2001"));
    art.RegisterIcon("UI/Icon/2001", "剑", engine::Color(0.9f, 0.6f, 0.1f));
    SurfacePtr after(art.Make("UI/Icon/2001"));
    ASSERT_NE(after, nullptr);
    EXPECT_NE(Pixels(before.get()), Pixels(after.get()));
    art.RegisterIcon("ItemImages/2001", "剑", engine::Color(0.9f, 0.6f, 0.1f));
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
    EXPECT_NE(looked, nullptr);
    EXPECT_EQ(plain, nullptr);  // no family of the engine knows it

    std::vector<std::string> seen;
    // The painter receives the full path and what follows its prefix: "ItemImages/901" without
    // "ItemImages/9" leaves "01". The surface it creates comes out of Make, where the caller takes
    // ownership. It captures the local list by reference, so the list must outlive any call to it.
    art.RegisterPrefix("ItemImages/9", [&](const std::string& path, const std::string& suffix) -> SDL_Surface* {
        seen.push_back(path + "|" + suffix);
        return SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    });
    SurfacePtr mine(art.Make("ItemImages/901"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->w, 4);  // the longer prefix wins
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "ItemImages/901|01");
    // Once the painter is gone, nothing answers for 901: it has no registered icon, the lookup
    // refuses it and no default family covers it.
    art.RemovePrefix("ItemImages/9");
    SurfacePtr back(art.Make("ItemImages/901"));
    EXPECT_EQ(back, nullptr);
}

// Writes every family on one sheet for a look (run with --gtest_also_run_disabled_tests).
TEST_F(PlaceholderArtTest, DISABLED_WriteContactSheet) {
    const int W = 1800, H = 1500;
    SurfacePtr sheet(SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(sheet.get(), nullptr, SDL_MapRGBA(sheet->format, 40, 52, 70, 255));
    int x = 10, y = 10, rowH = 0;
    std::vector<std::string> paths(std::begin(kGenericPaths), std::end(kGenericPaths));
    for (const auto& path : paths) {
        SurfacePtr s(art_->Make(path));
        if (!s) continue;
        SDL_Surface* pic = s.get();
        // Declared outside the branch so that a reduced copy stays alive until the blit further
        // down; pic is just a borrowed pointer to it.
        SurfacePtr scaled;
        if (pic->w > 600) {
            scaled.reset(SDL_CreateRGBSurfaceWithFormat(0, pic->w / 2, pic->h / 2, 32, SDL_PIXELFORMAT_ARGB8888));
            SDL_BlitScaled(pic, nullptr, scaled.get(), nullptr);
            pic = scaled.get();
        }
        // Pictures fill rows from left to right. At x = 1500 a picture 400 wide would end at 1900,
        // past 1800, so it moves to x = 10 and y grows by the tallest picture of the finished row
        // plus 10. The row height must be added before it is reset.
        if (x + pic->w > W) {
            x = 10;
            y += rowH + 10;
            rowH = 0;
        }
        // SDL writes the clipped rectangle back into dst, so it is built afresh for each picture
        // and the advance uses the picture's own size.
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
    std::filesystem::create_directories(dir.Path() / "UI/Icon");
    // The width tells the two sources apart: 3 for this file, 128 for a generated icon.
    SDL_Surface* real = SDL_CreateRGBSurfaceWithFormat(0, 3, 5, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_EQ(IMG_SavePNG(real, (dir.Path() / "UI/Icon/101.png").c_str()), 0);
    SDL_FreeSurface(real);
    // The root is shared by the whole process, so it is saved here and put back on the last line.
    const std::string oldRoot = engine::Resources::Root();
    engine::Resources::SetRoot(dir.Str());
    {
        // The inner block ends the provider's life before the final load, which expects
        // destruction alone to unhook it from the resource loader.
        PlaceholderArt art;
        art.Install();
        auto shipped = engine::Resources::LoadPicture("UI/Icon/101");
        ASSERT_NE(shipped, nullptr);
        EXPECT_EQ(shipped->Width(), 3);
        auto generated = engine::Resources::LoadPicture("UI/Icon/102");
        ASSERT_NE(generated, nullptr);
        EXPECT_EQ(generated->Width(), 128);
        EXPECT_EQ(engine::Resources::LoadPicture("Sprites/unknown"), nullptr);
    }
    // Without the provider a missing picture is empty again.
    EXPECT_EQ(engine::Resources::LoadPicture("UI/Icon/102"), nullptr);
    engine::Resources::SetRoot(oldRoot);
}

}  // namespace

namespace {

std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    // With an error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (e.is_regular_file()) out.push_back(e.path());
    }
    return out;
}

// Slow pictures are kept on disk for the next start, per recipe; a damaged file is painted again.
TEST(PlaceholderArtCache, SlowPicturesAreKeptPerRecipeAndDamagedFilesArePaintedAgain) {
    // The blocks below share this folder and must run in order, since each starts from the files
    // the previous one left.
    fktest::TempDir dir;
    const std::string big = "UI/Panel/navy_850x450";  // tens of milliseconds to paint
    std::vector<unsigned char> painted;
    {
        PlaceholderArt art;
        art.SetDiskCache(dir.Str(), "build 1");
        SurfacePtr s(art.Make(big));
        ASSERT_NE(s, nullptr);
        painted = Pixels(s.get());
        EXPECT_EQ(art.Painted(), 1);
        EXPECT_EQ(art.CacheHits(), 0);
    }
    // The provider is already destroyed here, so the file has to be on disk by then. The damage
    // step below also relies on finding one.
    ASSERT_EQ(FilesUnder(dir.Path()).size(), 1u);
    {
        PlaceholderArt art;  // the next start
        art.SetDiskCache(dir.Str(), "build 1");
        SurfacePtr s(art.Make(big));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(art.CacheHits(), 1);
        EXPECT_EQ(art.Painted(), 0);
        EXPECT_EQ(Pixels(s.get()), painted) << "the kept picture is the painted one";
    }
    {
        // A damaged file: painted again and replaced.
        const auto file = FilesUnder(dir.Path()).at(0);
        // Opening with "wb" empties the file but keeps its name, so the next provider finds an
        // entry whose content does not decode.
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a picture", f);
        std::fclose(f);
        PlaceholderArt art;
        art.SetDiskCache(dir.Str(), "build 1");
        SurfacePtr s(art.Make(big));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(art.Painted(), 1);
        EXPECT_EQ(Pixels(s.get()), painted);
        // A third provider shows that the repaint also replaced the file: with the damaged one
        // still there, it would have to paint again.
        PlaceholderArt again;
        again.SetDiskCache(dir.Str(), "build 1");
        SurfacePtr t(again.Make(big));
        EXPECT_EQ(again.CacheHits(), 1);
    }
    {
        // Another build: the old recipe's folder goes, the picture is painted for the new one.
        PlaceholderArt art;
        art.SetDiskCache(dir.Str(), "build 2");
        SurfacePtr s(art.Make(big));
        EXPECT_EQ(art.Painted(), 1);
        EXPECT_EQ(FilesUnder(dir.Path()).size(), 1u);
    }
    {
        // A registered label is part of the picture's name in the cache.
        PlaceholderArt art;
        art.SetDiskCache(dir.Str(), "build 2");
        // The unlabelled picture for "build 2" is already on disk, so a cache name that ignored
        // the label would score a hit here.
        art.RegisterIcon(big, "冰", engine::Color(0.2f, 0.5f, 0.9f));
        SurfacePtr s(art.Make(big));
        EXPECT_EQ(art.CacheHits(), 0);
    }
}

}  // namespace
