// Shop refreshes and purchases, ad statistics, task checks, the task list and claiming.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "rules/RulesFixture.h"

namespace fx {
namespace {

class ShopTaskTest : public RulesTest {
protected:
    void SetUp() override {
        // Has to run before the recorder is installed, because the base version sets the services
        // to null.
        RulesTest::SetUp();
        services = std::make_shared<RecordingServices>();
        GameCore::SetServices(services);
    }
    // Goods ids on offer in a shop.
    static std::set<int> Offers(enShopType shop) {
        std::set<int> ids;
        for (const auto& [goodsId, offer] : PlayerDatas::playerShopData->playerShopGoodsDatas) {
            // Offers of all shops share one map keyed by goods id; which shop an offer belongs to
            // is known only from the goods table.
            if (GameDatas::shopGoodsDatas.at(goodsId).shopType == shop) ids.insert(goodsId);
        }
        return ids;
    }
    static PlayerShopGoodsData& Offer(int goodsId) {
        auto& offers = PlayerDatas::playerShopData->playerShopGoodsDatas;
        // Adds the offer only if the random refresh did not bring it, so an existing one keeps its
        // sold flag and ad count. The returned reference points into the map and should not be
        // held across a refresh or reload.
        if (!offers.contains(goodsId)) offers.insert_or_assign(goodsId, PlayerShopGoodsData(goodsId));
        return offers.at(goodsId);
    }
    static std::vector<int> Ids(const std::vector<const TaskData*>& tasks) {
        std::vector<int> ids;
        // Keeps the order of the list, because the tests check the order in which tasks are shown
        // as well as which ones.
        for (const TaskData* t : tasks) ids.push_back(t->taskId);
        return ids;
    }
    std::shared_ptr<RecordingServices> services;
};

TEST_F(ShopTaskTest, RefreshingOneShopLeavesTheOthersAlone) {
    for (const auto& m : EnumMembers<enShopType>()) GameCore::RefreshShop(m.value, false);
    // A mark on an offer of another shop. Comparing ids alone would miss a refresh that rebuilds
    // the same offers, but such a rebuild would set this count back to 0.
    Offer(0).set_viewAdCount(1);
    const auto resource = Offers(enShopType::ResourceShop);
    const auto equipment = Offers(enShopType::EquipmentShop);
    const auto props = Offers(enShopType::PropShop);
    GameCore::RefreshShop(enShopType::RareShop, false);
    EXPECT_EQ(Offers(enShopType::ResourceShop), resource);
    EXPECT_EQ(Offers(enShopType::EquipmentShop), equipment);
    EXPECT_EQ(Offers(enShopType::PropShop), props);
    EXPECT_EQ(Offer(0).viewAdCount(), 1);
    EXPECT_FALSE(Offers(enShopType::RareShop).empty());
}

TEST_F(ShopTaskTest, AShopWhoseDrawsAllMissOffersItsHeaviestGood) {
    // Repeated because the draw is random. The weights 0.001, 0.002 and 0.002 make a complete miss
    // the usual outcome, and even then the shop must not be empty.
    for (int i = 0; i < 20; ++i) {
        GameCore::RefreshShop(enShopType::RareShop, false);
        const auto offered = Offers(enShopType::RareShop);
        ASSERT_FALSE(offered.empty());
        if (offered.size() == 1) {
            // Goods 6 and 7 share the top weight of 0.002, and the tie goes to the lower id.
            EXPECT_EQ(*offered.begin(), 6);  // first of the two heaviest
        }
    }
}

TEST_F(ShopTaskTest, DuringTheTutorialEveryWeaponIsOffered) {
    PlayerDatas::currentGuide = enGuide::ClickBuyEquipmentButton;
    for (int i = 0; i < 10; ++i) {
        GameCore::RefreshShop(enShopType::EquipmentShop, false);
        EXPECT_TRUE(Offers(enShopType::EquipmentShop).contains(2));  // weight 0, offered all the same
    }
    // Only the guide step changes between the two loops. Afterwards weight 0 rules the weapon out,
    // and the fallback cannot bring it back, since the helmet with 0.3 is heavier.
    EndTutorial();
    for (int i = 0; i < 10; ++i) {
        GameCore::RefreshShop(enShopType::EquipmentShop, false);
        EXPECT_FALSE(Offers(enShopType::EquipmentShop).contains(2));
    }
}

TEST_F(ShopTaskTest, AnAdRefreshRestartsTheShopTimerAndCountsTheAd) {
    // Moves the clock away from the start time, so a timer left untouched by the refresh would
    // differ from the current time and fail the check.
    AdvanceHours(3);
    // The second argument marks the refresh as paid with an ad, which is why the statistics and
    // the recorder each count one.
    GameCore::RefreshShop(enShopType::PropShop, true);
    EXPECT_EQ(PlayerDatas::playerShopData->lastAutoRefreshGoodsTime.at(enShopType::PropShop),
              GameCore::GetCurrentDateTime());
    EXPECT_EQ(PlayerDatas::playerStatisticsData->viewAdCountToday, 1);
    EXPECT_EQ(services->ads, 1);
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerShopData->lastAutoRefreshGoodsTime.at(enShopType::PropShop),
              GameCore::GetCurrentDateTime());
    EXPECT_FALSE(Offers(enShopType::PropShop).empty());
}

TEST_F(ShopTaskTest, BuyingCodes) {
    Offer(0);
    Offer(1);
    // Both offers exist by now, so these references are taken only after the last insertion into
    // the map.
    PlayerShopGoodsData& potions = Offer(0);  // 5 potions for 100 gold
    PlayerShopGoodsData& stone = Offer(1);    // 1 star stone for 2 ads
    Give(kGold, 99);
    // 99 gold is one short of the price, giving code 2, while the good for ads gives 3 because
    // none of its two ads has been seen. The single gold added below makes exactly 100, and the
    // purchase leaves 0.
    EXPECT_EQ(GameCore::DoBuyShopGoods(Offer(0)), 2);
    EXPECT_EQ(GameCore::DoBuyShopGoods(Offer(1)), 3);
    Give(kGold, 1);
    EXPECT_EQ(GameCore::DoBuyShopGoods(potions), 0);
    EXPECT_EQ(Count(kExpPotion), 5);
    EXPECT_EQ(GameCore::GetPlayerGold(), 0);
    EXPECT_TRUE(Offer(0).isSold);
    // Gives enough gold for another purchase, so the code 1 below can come only from the good
    // being sold and not from a lack of gold.
    Give(kGold, 500);
    EXPECT_EQ(GameCore::DoBuyShopGoods(Offer(0)), 1);  // sold: nothing changes
    EXPECT_EQ(Count(kExpPotion), 5);
    EXPECT_EQ(GameCore::GetPlayerGold(), 500);

    // Ads toward the ad-paid good: the purchase comes with the second ad and costs no gold.
    GameCore::AddViewAdCount(stone);
    EXPECT_EQ(GameCore::DoBuyShopGoods(Offer(1)), 3);
    GameCore::AddViewAdCount(Offer(1));
    EXPECT_EQ(GameCore::DoBuyShopGoods(Offer(1)), 0);
    EXPECT_EQ(Count(kHeroStarStone), 1);
    EXPECT_EQ(GameCore::GetPlayerGold(), 500);
    // Ads watched toward a good also count in the general statistics, once each.
    EXPECT_EQ(PlayerDatas::playerStatisticsData->viewAdCount, 2);

    // Good 3 exists in the tables, but this record was built here and is not one of the player's
    // offers, so the purchase ends with the data error code.
    PlayerShopGoodsData notOffered(3);
    EXPECT_EQ(GameCore::DoBuyShopGoods(notOffered), GameCore::DataErrorCode);
    ReloadFromDisk();
    EXPECT_TRUE(PlayerDatas::playerShopData->playerShopGoodsDatas.at(0).isSold);
    EXPECT_TRUE(PlayerDatas::playerShopData->playerShopGoodsDatas.at(1).isSold);
    EXPECT_EQ(Count(kHeroStarStone), 1);
}

TEST_F(ShopTaskTest, OpeningAShopClearsItsMarker) {
    PlayerDatas::playerShopData->shopIsPrompts.insert_or_assign(enShopType::RareShop, true);
    PlayerDatas::playerShopData->shopIsPrompts.insert_or_assign(enShopType::PropShop, true);
    GameCore::OpenShopType(enShopType::RareShop);
    // The test makes no save call of its own, so the cleared marker has to reach the store through
    // OpenShopType.
    ReloadFromDisk();
    EXPECT_FALSE(PlayerDatas::playerShopData->shopIsPrompts.at(enShopType::RareShop));
}

TEST_F(ShopTaskTest, DailyAdTasksCountTodayAndOthersCountEveryAd) {
    // Raises only the total, so the two counters differ by one from here on. The first ad gives 1
    // today and 2 in all, the second 2 and 3, and both tasks reach their limits with the same ad.
    PlayerDatas::playerStatisticsData->viewAdCount = 1;  // an ad of an earlier day
    GameCore::DoShowAdStatistics();
    const PlayerTaskData& tasks = *PlayerDatas::playerTaskData;
    EXPECT_EQ(tasks.GetTaskStatus(kTaskDailyAds), enTaskStatus::NotReach);  // 1 today
    EXPECT_EQ(tasks.GetTaskStatus(kTaskAllAds), enTaskStatus::NotReach);    // 2 in all
    GameCore::DoShowAdStatistics();
    EXPECT_EQ(tasks.GetTaskStatus(kTaskDailyAds), enTaskStatus::Reach);
    EXPECT_EQ(tasks.GetTaskStatus(kTaskAllAds), enTaskStatus::Reach);
    EXPECT_EQ(services->ads, 2);
    ReloadFromDisk();
    // Read through the global again, because the reference above belongs to the records from
    // before the reload.
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskDailyAds), enTaskStatus::Reach);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->viewAdCountToday, 2);
}

TEST_F(ShopTaskTest, AReachedDailyTaskNotClaimedBeforeTheResetMustBeReachedAgain) {
    GameCore::DoShowAdStatistics();
    GameCore::DoShowAdStatistics();
    ASSERT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskDailyAds), enTaskStatus::Reach);
    // A full day later the clock shows 08:00 on the next date, and the routine called below
    // carries out the daily reset.
    AdvanceHours(24);
    GameCore::CheckTimerOnce();
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskDailyAds), enTaskStatus::NotReach);
    EXPECT_FALSE(GameCore::ClaimTaskReward(kTaskDailyAds, enTaskRewardType::OrdinaryReward).has_value());
    // One ad is not enough again, which shows that the count for the day was reset along with the
    // status. Had it gone on from 2, this ad would have made 3 and reached the task.
    GameCore::DoShowAdStatistics();
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskDailyAds), enTaskStatus::NotReach);
    GameCore::DoShowAdStatistics();
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskDailyAds), enTaskStatus::Reach);
}

TEST_F(ShopTaskTest, ClaimingOnceForTheChosenReward) {
    EXPECT_FALSE(GameCore::ClaimTaskReward(kTaskAllAds, enTaskRewardType::OrdinaryReward).has_value());
    // Sets the status directly instead of meeting the conditions, so the counters stay at 0 and
    // the ad counts checked below come from claiming alone.
    PlayerDatas::playerTaskData->taskStatuss.insert_or_assign(kTaskAllAds, enTaskStatus::Reach);
    PlayerDatas::playerTaskData->taskStatuss.insert_or_assign(kTaskDailyPass, enTaskStatus::Reach);
    auto ordinary = GameCore::ClaimTaskReward(kTaskAllAds, enTaskRewardType::OrdinaryReward);
    ASSERT_TRUE(ordinary.has_value());
    EXPECT_EQ(ordinary->at(kGold), 30);
    EXPECT_EQ(GameCore::GetPlayerGold(), 30);
    // The ordinary reward costs no ad; only the claim of the ad reward further down raises the
    // count.
    EXPECT_EQ(PlayerDatas::playerStatisticsData->viewAdCount, 0);
    // The status is now Claim, so a second try returns no value and the gold stays at 30.
    EXPECT_FALSE(GameCore::ClaimTaskReward(kTaskAllAds, enTaskRewardType::OrdinaryReward).has_value());
    EXPECT_EQ(GameCore::GetPlayerGold(), 30);

    auto doubled = GameCore::ClaimTaskReward(kTaskDailyPass, enTaskRewardType::AdReward);
    ASSERT_TRUE(doubled.has_value());
    EXPECT_EQ(doubled->size(), 2u);
    // The ad reward of a task with 70 gold is 2 * 70 = 140, and the extra potion is the second
    // item in the map.
    EXPECT_EQ(GameCore::GetPlayerGold(), 30 + 140);
    EXPECT_EQ(Count(kExpPotion), 1);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->viewAdCount, 1);  // the ad is counted
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskAllAds), enTaskStatus::Claim);
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskDailyPass), enTaskStatus::Claim);
    EXPECT_EQ(GameCore::GetPlayerGold(), 170);
}

TEST_F(ShopTaskTest, SuccessiveGroupsShowTheirTasksOneAfterAnother) {
    auto shown = GameCore::GetShowTaskIdList();
    ASSERT_TRUE(shown.contains(enTaskType::Successive));
    // Each group shows just its first unclaimed task: 4 from group 7 and 10 from group 8.
    EXPECT_EQ(Ids(shown.at(enTaskType::Successive)), (std::vector<int>{kTaskChainA, kTaskOtherChain}));

    PlayerTaskData& tasks = *PlayerDatas::playerTaskData;
    tasks.taskStatuss.insert_or_assign(kTaskChainA, enTaskStatus::Claim);
    tasks.taskStatuss.insert_or_assign(kTaskChainB, enTaskStatus::Reach);
    tasks.taskStatuss.insert_or_assign(kTaskAllAds, enTaskStatus::Claim);
    tasks.taskStatuss.insert_or_assign(kTaskDailyAds, enTaskStatus::Claim);
    shown = GameCore::GetShowTaskIdList();
    // With A claimed, B takes its place. C stays hidden, since B is reached but not yet claimed.
    EXPECT_EQ(Ids(shown.at(enTaskType::Successive)), (std::vector<int>{kTaskChainB, kTaskOtherChain}));
    EXPECT_EQ(Ids(shown.at(enTaskType::Independent)),
              (std::vector<int>{kTaskBattleValue, kTaskPassLevel1, kTaskCommander2}));
    // A claimed daily task stays in the list, whereas the claimed independent task above has left
    // it.
    EXPECT_EQ(Ids(shown.at(enTaskType::EveryDay)), (std::vector<int>{kTaskDailyAds, kTaskDailyPass}));

    for (int id : {kTaskChainB, kTaskChainC, kTaskOtherChain}) tasks.taskStatuss.insert_or_assign(id, enTaskStatus::Claim);
    shown = GameCore::GetShowTaskIdList();
    // When every group is finished, the type is missing from the map instead of having an empty
    // list, so callers must test with contains before using at.
    EXPECT_FALSE(shown.contains(enTaskType::Successive));
}

TEST_F(ShopTaskTest, SuccessiveTasksReachInTurnAsSummonsAddUp) {
    // Ten summons at once are locked behind this flag, so it is set before the call below.
    PlayerDatas::playerCallHeroData->isCallTenEnable = true;
    GameCore::DoCallOneHero();
    const PlayerTaskData& tasks = *PlayerDatas::playerTaskData;
    EXPECT_EQ(tasks.GetTaskStatus(kTaskChainA), enTaskStatus::Reach);
    EXPECT_EQ(tasks.GetTaskStatus(kTaskOtherChain), enTaskStatus::Reach);
    EXPECT_EQ(tasks.GetTaskStatus(kTaskChainB), enTaskStatus::NotReach);
    GameCore::DoCallTenHero();
    // One summon and ten more make 11, which passes the limits of 2 and 3 together. B need not be
    // claimed before C can be reached.
    EXPECT_EQ(tasks.GetTaskStatus(kTaskChainB), enTaskStatus::Reach);
    EXPECT_EQ(tasks.GetTaskStatus(kTaskChainC), enTaskStatus::Reach);
}

TEST_F(ShopTaskTest, BattleValueChecksUploadThePlayerSummary) {
    auto hero = GiveHero(kTutorialHero);
    // Granting a hero already uploads at least once. The exact number is not fixed here, so the
    // next check counts from this value.
    const int uploadsAfterGrant = services->uploads;
    EXPECT_GE(uploadsAfterGrant, 1);
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskBattleValue), enTaskStatus::NotReach);  // not in formation
    // Putting the hero into the formation raises the battle value from nothing to at least 1,
    // which reaches the task and causes exactly one further upload.
    GameCore::SetArrayingPositionId(hero, 0);
    EXPECT_EQ(services->uploads, uploadsAfterGrant + 1);
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskBattleValue), enTaskStatus::Reach);
}

}  // namespace
}  // namespace fx
