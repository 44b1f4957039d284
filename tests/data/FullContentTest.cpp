// The committed game content loads through the game's own loader.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/GameDatas.h"

namespace {

// Skips instead of failing when the item table is absent under both accepted file names, so the
// suite can run without the content.
TEST(FullContent, LoadsEveryTable) {
    const std::filesystem::path root(FK_ASSETS_DIR);
    if (!std::filesystem::exists(root / "GameDatas" / "GameItemDatas") &&
        !std::filesystem::exists(root / "GameDatas" / "GameItemDatas.txt"))
        GTEST_SKIP() << "no content under " << root;
    GameDatas::SetTextReader(nullptr);  // the default reader below the assets folder
    const std::optional<GameDataError> error = GameDatas::TryLoadGameDatas();
    // Stops here on an error, since the size checks below would only add noise.
    ASSERT_FALSE(error.has_value()) << error->what();
    EXPECT_EQ(GameDatas::levelDatas.size(), 1000u);
    EXPECT_GE(GameDatas::goldConsumeTypeDatas.size(), 14u);
    for (const auto& [id, level] : GameDatas::levelDatas) {
        EXPECT_EQ(level.starOrderList.size(), 3u);
        EXPECT_FALSE(level.enemyDataList.empty()) << "level " << id << " has no enemies";
    }
    // The tables are static, so they are emptied for whatever test runs next in this process.
    GameDatas::ClearGameDatas();
}

}  // namespace
