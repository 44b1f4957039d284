// The server-anchored clock and the periodic timer routine.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rules/RulesFixture.h"

namespace fx {
namespace {

// Checks the time-based rules by moving a test clock by hand and running the timer check at chosen
// moments. The tests put anchor times and counts into the shared PlayerDatas objects, advance the
// clock, call GameCore::CheckTimerOnce and compare the counts and the new anchors. The order
// matters: the anchors must be set before the clock moves, because a rule works from the time
// between its anchor and now. Several tests then call ReloadFromDisk and read through PlayerDatas
// again, which shows that the run itself saved its changes.
class TimerTest : public RulesTest {
protected:
    // The values of every key of the store (what a run wrote).
    std::vector<std::pair<std::string, std::string>> Snapshot() const {
        std::vector<std::pair<std::string, std::string>> all;
        for (const std::string& key : store_->Keys()) {
            // Joins the text and the integer reading of the key, so a change in either makes two
            // snapshots differ.
            all.emplace_back(key, store_->GetString(key) + "#" + std::to_string(store_->GetInt(key)));
        }
        return all;
    }
};

TEST_F(TimerTest, TheClockIsServerTimePlusWholeSecondsOfTheCounter) {
    EXPECT_EQ(GameCore::GetCurrentDateTime(), Start());
    // 1999 ms hold one whole second; the other 999 ms are cut off, not rounded up.
    clockMilliseconds_ += 1999;
    EXPECT_EQ(GameCore::GetCurrentDateTime(), Start().AddSeconds(1));
    AdvanceHours(2);
    // The counter now stands 7201999 ms past the anchor, which reads as 7201 whole seconds.
    EXPECT_EQ(GameCore::GetCurrentDateTime(), Start().AddSeconds(1 + 7200));
    EXPECT_EQ(PlayerClock::Now(), GameCore::GetCurrentDateTime());
    // A new server time re-anchors the clock.
    GameCore::SetServerTime(Start().AddHours(100), clockMilliseconds_);
    // The counter reading given with the server time is the new zero point. Without it the 7201
    // seconds already counted would be added on top of the 100 hours.
    EXPECT_EQ(GameCore::GetCurrentDateTime(), Start().AddHours(100));
}

TEST_F(TimerTest, TheRoutineIsHandedToTheFrameLoopOnce) {
    std::vector<std::function<void()>> routines;
    // The starter stands in for the frame loop: it only collects the routine, so the test decides
    // when it runs.
    GameCore::SetTimerRoutineStarter([&](std::function<void()> routine) { routines.push_back(std::move(routine)); });
    PlayerDatas::playerCallHeroData->isCallOneEnable = false;
    PlayerDatas::playerCallHeroData->lastEnableCallOneHeroTime = Start();
    GameCore::CheckTimerIe();
    GameCore::CheckTimerIe();
    ASSERT_EQ(routines.size(), 1u);
    EXPECT_FALSE(PlayerDatas::playerCallHeroData->isCallOneEnable);
    // The time passes after the routine was handed over, so the summon can only come back if the
    // routine reads the clock when it runs.
    AdvanceSeconds(3600);
    routines[0]();  // the end of a frame
    EXPECT_TRUE(PlayerDatas::playerCallHeroData->isCallOneEnable);
}

TEST_F(TimerTest, SummonsComeBackAfterTheirPeriods) {
    PlayerCallHeroData& call = *PlayerDatas::playerCallHeroData;
    call.isCallOneEnable = false;
    call.lastEnableCallOneHeroTime = Start();
    call.isCallTenEnable = false;
    call.lastEnableCallTenHeroTime = Start();
    // One second short of the hour. The next step lands on exactly 3600 s, which already counts as
    // due.
    AdvanceSeconds(3599);
    GameCore::CheckTimerOnce();
    EXPECT_FALSE(call.isCallOneEnable);
    AdvanceSeconds(1);
    GameCore::CheckTimerOnce();
    EXPECT_TRUE(call.isCallOneEnable);
    EXPECT_FALSE(call.isCallTenEnable);
    // Brings the total to 86400 s, the full day that the ten-hero summon waits.
    AdvanceSeconds(86400 - 3600);
    GameCore::CheckTimerOnce();
    EXPECT_TRUE(call.isCallTenEnable);
    ReloadFromDisk();
    EXPECT_TRUE(PlayerDatas::playerCallHeroData->isCallOneEnable);
    EXPECT_TRUE(PlayerDatas::playerCallHeroData->isCallTenEnable);
}

TEST_F(TimerTest, AdSummonsRefillAndTheirAnchorMovesByWholeHours) {
    PlayerCallHeroData& call = *PlayerDatas::playerCallHeroData;
    call.adEnableCallOneHeroCount = 0;
    call.lastInitAdEnableCallOneHeroTime = Start();
    AdvanceHours(2.5);
    GameCore::CheckTimerOnce();
    // Two whole hours have passed but the count goes from 0 to 3, so the refill sets the full
    // allowance and does not add one per hour.
    EXPECT_EQ(call.adEnableCallOneHeroCount, 3);
    // The half hour left over stays after the anchor and counts towards the next refill.
    EXPECT_EQ(call.lastInitAdEnableCallOneHeroTime, Start().AddHours(2));
}

TEST_F(TimerTest, ANewPlayersShopsAllRefreshOnTheFirstRun) {
    GameCore::CheckTimerOnce();
    PlayerShopData& shop = *PlayerDatas::playerShopData;
    for (const auto& member : EnumMembers<enShopType>()) {
        SCOPED_TRACE(std::string(member.name));
        EXPECT_TRUE(shop.shopIsPrompts.at(member.value));
        EXPECT_LE(shop.lastAutoRefreshGoodsTime.at(member.value), GameCore::GetCurrentDateTime());
        EXPECT_GT(shop.GetAutoRefreshGoodsRemainder(member.value), 0);
        bool offered = false;
        // The offers of all shops share one map keyed by goods id, so the shop an offer belongs to
        // has to be looked up in the goods table. One offer of the right type is enough.
        for (const auto& [goodsId, offer] : shop.playerShopGoodsDatas) {
            offered = offered || GameDatas::shopGoodsDatas.at(goodsId).shopType == member.value;
        }
        EXPECT_TRUE(offered);
    }
}

// Whatever the time of day or date, a new player's shops renew once on the first run and their periods
// start then: nothing is due again a second later (the random source untouched) and each countdown shows
// its whole interval.
TEST_F(TimerTest, ANewPlayersShopsRenewOnceAndTheirPeriodsStartThen) {
    const DateTime starts[] = {*DateTime::FromParts(2026, 12, 25, 6, 40, 15), *DateTime::FromParts(2026, 12, 25, 7, 0, 15),
                               *DateTime::FromParts(2026, 12, 25, 12, 0, 15), *DateTime::FromParts(2026, 12, 25, 12, 20, 15),
                               *DateTime::FromParts(2027, 6, 30, 23, 59, 59), *DateTime::FromParts(2030, 1, 1, 0, 0, 0)};
    for (const DateTime start : starts) {
        SCOPED_TRACE(start.Seconds());
        *PlayerDatas::playerShopData = PlayerShopData();
        // Anchoring the server time at the present counter reading makes the clock show exactly
        // this start, whatever the earlier rounds added.
        GameCore::SetServerTime(start, clockMilliseconds_);
        GameCore::CheckTimerOnce();
        PlayerShopData& shop = *PlayerDatas::playerShopData;
        for (const auto& member : EnumMembers<enShopType>()) {
            SCOPED_TRACE(std::string(member.name));
            // The period starts at the very second of the run; it is not aligned to an hour or a
            // day.
            EXPECT_EQ(shop.lastAutoRefreshGoodsTime.at(member.value), start);
            // The intervals are kept in hours and the countdown in seconds, hence the factor 3600.
            EXPECT_DOUBLE_EQ(shop.GetAutoRefreshGoodsRemainder(member.value),
                             static_cast<double>(GameDatas::RefreshShopSpaceTimes.at(member.value) * 3600.0f));
        }
        // A copy of the generator in its present state. If the next run draws nothing, the copy
        // and the shared generator still give the same next number; a single extra draw, as for
        // new goods, would set them apart.
        GameRandom before = CommonFunctions::Random();
        AdvanceSeconds(1);
        GameCore::CheckTimerOnce();
        EXPECT_EQ(CommonFunctions::Random().NextUInt32(), before.NextUInt32());
    }
}

TEST_F(TimerTest, ShopsRefreshByWholeIntervals) {
    PlayerShopData& shop = *PlayerDatas::playerShopData;
    // Every shop starts from the same anchor with its prompt cleared, so a prompt seen later must
    // come from the run.
    for (const auto& member : EnumMembers<enShopType>()) {
        shop.lastAutoRefreshGoodsTime.insert_or_assign(member.value, Start());
        shop.shopIsPrompts.insert_or_assign(member.value, false);
    }
    // 25 minutes hold two 10-minute intervals, 1200 s; the other 5 minutes stay towards the third.
    AdvanceSeconds(25 * 60);
    GameCore::CheckTimerOnce();
    // The 10-minute shops moved on by two intervals; the 2-hour shop was not due.
    EXPECT_EQ(shop.lastAutoRefreshGoodsTime.at(enShopType::ResourceShop), Start().AddSeconds(1200));
    EXPECT_EQ(shop.lastAutoRefreshGoodsTime.at(enShopType::PropShop), Start().AddSeconds(1200));
    EXPECT_TRUE(shop.shopIsPrompts.at(enShopType::EquipmentShop));
    EXPECT_EQ(shop.lastAutoRefreshGoodsTime.at(enShopType::RareShop), Start());
    EXPECT_FALSE(shop.shopIsPrompts.at(enShopType::RareShop));
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerShopData->lastAutoRefreshGoodsTime.at(enShopType::ResourceShop),
              Start().AddSeconds(1200));
    EXPECT_TRUE(PlayerDatas::playerShopData->shopIsPrompts.at(enShopType::ResourceShop));
}

TEST_F(TimerTest, TheDailyResetAfterFiftyHoursMovesTheAnchorByTwoDays) {
    PlayerStatisticsData& stats = *PlayerDatas::playerStatisticsData;
    stats.lastInitTime = Start();
    stats.viewAdCountToday = 4;
    stats.cellHeroCountToday = 2;
    stats.viewAdCount = 9;
    // Reach and Claim are each given to one daily and one other task, so the reset has to choose
    // by the kind of task and not by its status.
    PlayerDatas::playerTaskData->taskStatuss.insert_or_assign(kTaskDailyAds, enTaskStatus::Reach);
    PlayerDatas::playerTaskData->taskStatuss.insert_or_assign(kTaskDailyPass, enTaskStatus::Claim);
    PlayerDatas::playerTaskData->taskStatuss.insert_or_assign(kTaskAllAds, enTaskStatus::Reach);
    PlayerDatas::playerTaskData->taskStatuss.insert_or_assign(kTaskChainA, enTaskStatus::Claim);
    AdvanceHours(50);
    GameCore::CheckTimerOnce();
    // 50 hours hold two whole days, so the anchor moves 48 hours and 2 hours already count towards
    // the next reset.
    EXPECT_EQ(stats.lastInitTime, Start().AddHours(48));
    EXPECT_EQ(stats.viewAdCountToday, 0);
    EXPECT_EQ(stats.cellHeroCountToday, 0);
    // The running total is not a daily figure and has to survive the reset.
    EXPECT_EQ(stats.viewAdCount, 9);
    const PlayerTaskData& tasks = *PlayerDatas::playerTaskData;
    EXPECT_EQ(tasks.GetTaskStatus(kTaskDailyAds), enTaskStatus::NotReach);
    EXPECT_EQ(tasks.GetTaskStatus(kTaskDailyPass), enTaskStatus::NotReach);
    EXPECT_EQ(tasks.GetTaskStatus(kTaskAllAds), enTaskStatus::Reach);
    EXPECT_EQ(tasks.GetTaskStatus(kTaskChainA), enTaskStatus::Claim);
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerStatisticsData->lastInitTime, Start().AddHours(48));
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskDailyAds), enTaskStatus::NotReach);
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskAllAds), enTaskStatus::Reach);
}

TEST_F(TimerTest, DungeonAttemptsCatchUpToTheCap) {
    struct Case {
        enDungeonsType type;
        int countBefore;
        int countAfter;
        int anchorSeconds;  // how far the refill anchor moves in 3 h 20 min
    };
    const std::vector<Case> cases = {
        {enDungeonsType::EquipmentDungeons, 0, 5, 3 * 3600},     // 6 half-hours, capped at 5
        {enDungeonsType::HeroDungeons, 5, 5, 3 * 3600},          // full: the anchor moves all the same
        // The stored intervals are single-precision floats a hair above 1/6 and 1/3 hour, so
        // 3 h 20 min hold 19 and 9 of them, not 20 and 10.
        {enDungeonsType::GoldDungeons, 1, 5, 19 * 600},
        {enDungeonsType::ResourceDungeons, 0, 5, 9 * 1200},
        {enDungeonsType::TalentDungeons, 1, 4, 3 * 3600},        // 3 hours
    };
    for (const Case& c : cases) {
        PlayerDungeonsData& d = PlayerDatas::playerDungonsDatas.at(c.type);
        d.enableCount = c.countBefore;
        d.lastAddEnableCountTime = Start();
    }
    // 12000 s in all. For the talent dungeon that is three whole hours, so 1 + 3 = 4 attempts,
    // with 20 minutes carried over.
    AdvanceSeconds(3 * 3600 + 20 * 60);
    GameCore::CheckTimerOnce();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const PlayerDungeonsData& d = PlayerDatas::playerDungonsDatas.at(c.type);
        EXPECT_EQ(d.enableCount, c.countAfter);
        // The anchor moves by all whole intervals, even those that the cap of 5 turned into
        // nothing. Otherwise time spent at the cap would be paid out as soon as an attempt was
        // used.
        EXPECT_EQ(d.lastAddEnableCountTime, Start().AddSeconds(c.anchorSeconds));
    }
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerDungonsDatas.at(enDungeonsType::EquipmentDungeons).enableCount, 5);
    EXPECT_EQ(PlayerDatas::playerDungonsDatas.at(enDungeonsType::TalentDungeons).enableCount, 4);
}

TEST_F(TimerTest, ADungeonDueByTheSecondButShortOfAFloatIntervalWaitsASecond) {
    // Only the resource dungeon becomes due at 1200 s.
    for (const auto& m : EnumMembers<enShopType>()) {
        // An anchor an hour ahead keeps the shops from coming due during the test.
        PlayerDatas::playerShopData->lastAutoRefreshGoodsTime.insert_or_assign(m.value, Start().AddHours(1));
    }
    PlayerDatas::SavePlayerShopData();
    PlayerDatas::playerDungonsDatas.at(enDungeonsType::GoldDungeons).lastAddEnableCountTime = Start().AddSeconds(1200);
    PlayerDungeonsData& d = PlayerDatas::playerDungonsDatas.at(enDungeonsType::ResourceDungeons);
    d.enableCount = 2;
    d.lastAddEnableCountTime = Start();
    // Saved before the snapshot, so that the store already holds these values and a difference
    // later can only come from the run.
    PlayerDatas::SavePlayerDungeonsDatas();
    AdvanceSeconds(1200);  // 1200 s is due, but 1/3 h as a float is a hair longer
    const auto before = Snapshot();
    GameCore::CheckTimerOnce();
    EXPECT_EQ(d.enableCount, 2);
    // Not one whole interval fits yet, so the run must neither move the anchor nor save anything.
    EXPECT_EQ(Snapshot(), before);
    // At 1201 s the float interval of about 1200.00004 s fits once.
    AdvanceSeconds(1);
    GameCore::CheckTimerOnce();
    EXPECT_EQ(d.enableCount, 3);
    // The anchor moves by the interval in whole seconds, 1200, and not to the present 1201.
    EXPECT_EQ(d.lastAddEnableCountTime, Start().AddSeconds(1200));
}

TEST_F(TimerTest, DungeonAdAllowanceRefillsAnHourAfterTheLastRefill) {
    PlayerDungeonsData& d = PlayerDatas::playerDungonsDatas.at(enDungeonsType::GoldDungeons);
    d.adEnableCount = 10;
    d.lastInitAdEnableTime = Start();
    AdvanceSeconds(3599);
    GameCore::CheckTimerOnce();
    EXPECT_EQ(d.adEnableCount, 10);
    // 5399 s after the last refill. The allowance is set to 99 whatever was left of it.
    AdvanceSeconds(1800);
    GameCore::CheckTimerOnce();
    EXPECT_EQ(d.adEnableCount, 99);
    EXPECT_EQ(d.lastInitAdEnableTime, GameCore::GetCurrentDateTime());  // not aligned to the hour
}

TEST_F(TimerTest, EverythingIsCaughtUpAfterHoursOffline) {
    GameCore::CheckTimerOnce();  // the first run of a new player refreshes the shops
    PlayerCallHeroData& call = *PlayerDatas::playerCallHeroData;
    call.isCallOneEnable = false;
    call.lastEnableCallOneHeroTime = Start();
    call.adEnableCallOneHeroCount = 1;
    call.lastInitAdEnableCallOneHeroTime = Start();
    // Seven whole hours are enough to fill even the dungeons that gain one attempt per hour.
    for (auto& [type, d] : PlayerDatas::playerDungonsDatas) d.enableCount = 0;
    PlayerDatas::playerStatisticsData->passLevelCountToday = 3;

    AdvanceHours(7.25);
    GameCore::CheckTimerOnce();
    EXPECT_TRUE(call.isCallOneEnable);
    EXPECT_EQ(call.adEnableCallOneHeroCount, 3);
    // The quarter hour beyond the seventh hour is kept for the next refill.
    EXPECT_EQ(call.lastInitAdEnableCallOneHeroTime, Start().AddHours(7));
    for (const auto& [type, d] : PlayerDatas::playerDungonsDatas) EXPECT_EQ(d.enableCount, 5);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->passLevelCountToday, 3);  // not a day yet
    const DateTime rare = PlayerDatas::playerShopData->lastAutoRefreshGoodsTime.at(enShopType::RareShop);
    // A positive countdown together with an anchor that is not in the future places the last
    // refresh within the current interval.
    EXPECT_GT(PlayerDatas::playerShopData->GetAutoRefreshGoodsRemainder(enShopType::RareShop), 0);
    EXPECT_LE(rare, GameCore::GetCurrentDateTime());

    // Everything the run changed is on disk.
    ReloadFromDisk();
    EXPECT_TRUE(PlayerDatas::playerCallHeroData->isCallOneEnable);
    EXPECT_EQ(PlayerDatas::playerCallHeroData->adEnableCallOneHeroCount, 3);
    EXPECT_EQ(PlayerDatas::playerCallHeroData->lastInitAdEnableCallOneHeroTime, Start().AddHours(7));
    for (const auto& [type, d] : PlayerDatas::playerDungonsDatas) EXPECT_EQ(d.enableCount, 5);
    EXPECT_EQ(PlayerDatas::playerShopData->lastAutoRefreshGoodsTime.at(enShopType::RareShop), rare);
}

TEST_F(TimerTest, ARunWithNothingDueWritesNothing) {
    GameCore::CheckTimerOnce();  // the first run refreshes the new player's shops
    // Five seconds are far below the shortest interval, so nothing can be due.
    AdvanceSeconds(5);
    const auto before = Snapshot();
    GameCore::CheckTimerOnce();
    EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace fx
