// A process killed in the middle of a change that saves several parts leaves the old state or the
// new one on disk, never a mix: gold paid but hero not granted must be impossible.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "PlayerFixture.h"

using namespace fixture;

namespace {

enum class KillPoint { AfterFirstSave, AfterBothSavesInsideScope, AfterScope };

struct CrashCase {
    KillPoint point;
    bool expectNewState;
    const char* name;
};

int GoldCount() {
    const auto* stack = PlayerDatas::playerOrdinaryItemDatas.find(kGold);
    return stack ? (*stack)->itemCount() : 0;
}

// The child's side: one "buy a hero for 500 gold" change, killed at the given point.
[[noreturn]] void RunChangeAndDie(const std::filesystem::path& file, KillPoint point) {
    platform::KeyValueStore store(file);
    PlayerDatas::SetStore(&store);
    {
        platform::KeyValueStore::CommitScope scope(store);
        PlayerDatas::playerOrdinaryItemDatas.find(kGold)->get()->set_itemCount(500);
        PlayerDatas::SavePlayerOrdinaryItemDatas();
        if (point == KillPoint::AfterFirstSave) std::raise(SIGKILL);
        PlayerDatas::playerHeroDataList.push_back(
            std::make_shared<PlayerHeroData>(kHero, PlayerDatas::GetNewBagPosnr()));
        PlayerDatas::SavePlayerHeroDatas();
        if (point == KillPoint::AfterBothSavesInsideScope) std::raise(SIGKILL);
    }
    std::raise(SIGKILL);
    _exit(0);
}

class CrashTest : public PlayerTest, public ::testing::WithParamInterface<CrashCase> {};

}  // namespace

TEST_P(CrashTest, KilledChangeLeavesOldOrNewStateNeverAMix) {
    PlayerDatas::ReadPlayerDatas(2);
    PlayerDatas::playerOrdinaryItemDatas.insert(kGold, std::make_shared<PlayerItemData>(kGold, 1000));
    PlayerDatas::SavePlayerOrdinaryItemDatas();
    CloseStore();  // no open database handle crosses the fork

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) RunChangeAndDie(StorePath(), GetParam().point);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    PlayerDatas::ResetPlayerDatas();
    OpenStore();
    PlayerDatas::ReadPlayerDatas(2);
    if (GetParam().expectNewState) {
        EXPECT_EQ(GoldCount(), 500);
        ASSERT_EQ(PlayerDatas::playerHeroDataList.size(), 1u);
        EXPECT_EQ(PlayerDatas::playerHeroDataList[0]->bagPosnr, 0);
        EXPECT_EQ(store().GetInt(SaveKeys(2).currentBagPosnrKey), 1);
    } else {
        EXPECT_EQ(GoldCount(), 1000);
        EXPECT_TRUE(PlayerDatas::playerHeroDataList.empty());
        EXPECT_FALSE(store().HasKey(SaveKeys(2).currentBagPosnrKey));
    }
}

INSTANTIATE_TEST_SUITE_P(Points, CrashTest,
                         ::testing::Values(CrashCase{KillPoint::AfterFirstSave, false, "AfterFirstSave"},
                                           CrashCase{KillPoint::AfterBothSavesInsideScope, false, "InsideScope"},
                                           CrashCase{KillPoint::AfterScope, true, "AfterScope"}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });
