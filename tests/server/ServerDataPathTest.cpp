// Where the server finds the banned-word table it ships, and that its settings file does not pin it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "server/ServerSettings.h"
#include "support/TempDir.h"

namespace {

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ServerDataPath, ABuildServerUsesTheCheckoutsTable) {
    // This test runs from the build folder, so the shipped table is the game's own in the checkout.
    const std::filesystem::path expected = std::filesystem::path(FK_ASSETS_DIR) / "GameDatas" / "PingBiCiKu";
    EXPECT_EQ(ShippedBannedWordsFile(), expected.string());
    EXPECT_EQ(ServerSettings::Defaults().bannedWordsFile, expected.string());
}

TEST(ServerDataPath, FirstStartLeavesTheTableUnpinnedAndAnEmptyEntryMeansTheShippedOne) {
    fktest::TempDir data("fk-server-path-");
    const ServerSettings first = LoadOrCreateServerSettings(data.path());
    EXPECT_EQ(first.bannedWordsFile, ShippedBannedWordsFile());
    const auto written = nlohmann::json::parse(ReadText(data.path() / "server-settings.json"));
    EXPECT_EQ(written.at("bannedWordsFile"), "") << "a path written here would outlive an upgrade or a move";

    struct Case {
        const char* json;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"bannedWordsFile": ""})", ShippedBannedWordsFile()},
        {R"({})", ShippedBannedWordsFile()},
        {R"({"bannedWordsFile": "/srv/words.txt"})", "/srv/words.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseServerSettings(c.json, "server-settings.json").bannedWordsFile, c.expected) << c.json;
    }
}

}  // namespace
