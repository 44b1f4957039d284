// A rule's saves reach the disk together: a process killed inside a rule leaves the state from
// before it, one killed right after the rule returned leaves the state after it.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "rules/RulesFixture.h"

namespace fx {
namespace {

// Kills the process at the first battle-value upload: UpgradeHeroLevel reaches it after it has
// written the hero, the potion and the gold, before the statistics.
class KillOnUpload : public IGameServices {
public:
    void UploadPlayerData() override {
        if (armed) raise(SIGKILL);
    }
    bool armed = false;
};

class CommitTest : public RulesTest {
protected:
    struct Before {
        int level;
        int potions;
        int gold;
        int upgrades;
    };

    void SetUp() override {
        RulesTest::SetUp();
        GameCore::SetArrayingPositionId(GiveHero(kTutorialHero), 0);
        Give(kExpPotion, 3);
        Give(kGold, 1000);
        PlayerDatas::set_playerLevel(10);
        PlayerDatas::SavePlayerLevel();
        before_ = Current();
    }

    static Before Current() {
        return Before{PlayerDatas::playerHeroDataList.at(0)->heroLevel(), Count(kExpPotion), GameCore::GetPlayerGold(),
                      PlayerDatas::playerStatisticsData->upgradeHeroLevelCountToday};
    }

    // Runs one hero-level rule in a child process that is killed inside the rule or right after it.
    void RunChild(bool killInside) {
        CloseStore();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            OpenStore();
            PlayerDatas::ResetPlayerDatas();
            PlayerDatas::ReadPlayerDatas(2);
            auto services = std::make_shared<KillOnUpload>();
            GameCore::SetServices(services);
            services->armed = killInside;
            const auto hero = PlayerDatas::playerHeroDataList.at(0);
            const auto potion = *PlayerDatas::playerOrdinaryItemDatas.find(kExpPotion);
            GameCore::UpgradeHeroLevel(hero, potion);
            raise(SIGKILL);  // right after the rule returned
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        OpenStore();
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::ReadPlayerDatas(2);
    }

    Before before_{};
};

TEST_F(CommitTest, KilledInsideTheRuleLeavesTheStateFromBefore) {
    RunChild(true);
    const Before after = Current();
    EXPECT_EQ(after.level, before_.level);
    EXPECT_EQ(after.potions, before_.potions);
    EXPECT_EQ(after.gold, before_.gold);
    EXPECT_EQ(after.upgrades, before_.upgrades);
}

TEST_F(CommitTest, KilledRightAfterTheRuleLeavesAllOfItsChange) {
    RunChild(false);
    const Before after = Current();
    EXPECT_EQ(after.level, 4);  // 100 experience: levels 1, 2 and 3 need 10, 22 and 37
    EXPECT_EQ(after.potions, before_.potions - 1);
    EXPECT_EQ(after.gold, before_.gold - 100);
    EXPECT_EQ(after.upgrades, before_.upgrades + 1);
}

}  // namespace
}  // namespace fx
