/*
 * Checks how resources are looked up by extensionless path under a temporary asset folder: text,
 * folders, path safety and pictures. Each test writes its own files through TempAssets, then reads
 * them back through the static Resources calls. The picture test also installs a provider for
 * pictures with no file, which stays set until it is replaced, so the test removes it at its end.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "TestApp.h"
#include "engine/Resources.h"

using namespace engine;
using enginetest::TempAssets;

namespace {
// The caller owns the surface: the picture test frees the one it saves itself.
SDL_Surface* Solid(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFF336699u);
    return s;
}
}  // namespace

TEST(ResourcesTest, TextExistenceAndFolders) {
    TempAssets assets;
    assets.Write("GameDatas/HeroData.txt", "1,霜\r\n2,原");
    assets.Write("Aminations/HeroAnimations/125/skeleton.json", "{}");
    // Written in reverse, so the listing below has to be sorted by name.
    assets.Write("Folder/b.png", "x");
    assets.Write("Folder/a.png", "x");
    bool found = false;
    EXPECT_EQ(Resources::ReadText("GameDatas/HeroData", &found), "1,霜\r\n2,原");
    EXPECT_TRUE(found);
    EXPECT_EQ(Resources::ReadText("GameDatas/Missing", &found), "");
    EXPECT_FALSE(found);
    EXPECT_TRUE(Resources::Exists("Aminations/HeroAnimations/125"));
    EXPECT_FALSE(Resources::Exists("Aminations/HeroAnimations/126"));
    EXPECT_EQ(Resources::ListFolder("Folder"), (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_TRUE(Resources::ListFolder("Nope").empty());
}

TEST(ResourcesTest, PathsOutsideTheRootAreRefused) {
    TempAssets assets;
    assets.Write("inside.txt", "ok");
    // The second path goes down one folder and up two, ending above the root; drive letters and
    // backslashes are covered too.
    const char* bad[] = {"../inside", "a/../../inside", "/etc/passwd", "..", "C:/x", "a\\..\\..\\x"};
    for (const char* p : bad) {
        EXPECT_FALSE(Resources::IsSafePath(p)) << p;
        EXPECT_FALSE(Resources::Exists(p)) << p;
        EXPECT_EQ(Resources::ReadText(p), "") << p;
    }
    EXPECT_TRUE(Resources::IsSafePath("a/..b/c"));  // a name that merely starts with dots
    EXPECT_EQ(Resources::ReadText("inside"), "ok");
}

TEST(ResourcesTest, MissingPicturesAskTheProviderOnceAndNullMeansEmpty) {
    TempAssets assets;
    SDL_Surface* png = Solid(4, 3);
    ASSERT_EQ(SDL_SaveBMP(png, (assets.Dir() / "Real.bmp").string().c_str()), 0);
    SDL_FreeSurface(png);
    int asked = 0;
    Resources::SetMissingPictureProvider([&](const std::string& path) -> SDL_Surface* {
        ++asked;
        return path.starts_with("ItemImages/") ? Solid(8, 8) : nullptr;
    });
    auto real = Resources::LoadPicture("Real");
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->Width(), 4);
    EXPECT_EQ(asked, 0);  // a real file is never sent to the provider
    auto icon = Resources::LoadPicture("ItemImages/101");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Width(), 8);
    EXPECT_EQ(Resources::LoadPicture("ItemImages/101"), icon);  // cached
    EXPECT_EQ(Resources::LoadPicture("Unknown/1"), nullptr);
    EXPECT_EQ(Resources::LoadPicture("Unknown/1"), nullptr);
    // One call for ItemImages/101 and one for Unknown/1: a null answer is remembered just as a
    // picture is.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Resources::LoadPicture("../Real"), nullptr);
    EXPECT_EQ(asked, 2);  // unsafe paths do not reach the provider either
    // The lambda holds a reference to the local counter, so it must not outlive this test.
    Resources::SetMissingPictureProvider(nullptr);
}
