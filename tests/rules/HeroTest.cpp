// Summons, duplicates, hero level, star, war-skills and composing heroes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "rules/RulesFixture.h"

namespace fx {
namespace {

// Covers the ways a hero is gained and improved: summons, fragments for duplicates, potions, star
// stones, war-skills and composing. Each test starts with a new recording service, so ad counts
// begin at zero. The tests set levels, stars and summon flags directly to reach a state, call one
// rule, then check its code together with the costs and counters. Draws are random, so tests check
// the kind of result or a frequency, except where the tutorial or the table fixes the outcome.
class HeroTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        services = std::make_shared<RecordingServices>();
        GameCore::SetServices(services);
    }
    std::shared_ptr<RecordingServices> services;
};

// The first summon yields the hero himself, which the cast checks, because fragments would come
// back as a plain item. After that he is owned, so all ten further draws turn into fragments: 10 x
// 10 = 100 pieces. The counter adds up draws, not calls, hence 1 + 10 = 11.
TEST_F(HeroTest, DuringTheTutorialEverySummonIsTheTutorialHero) {
    PlayerDatas::currentGuide = enGuide::ClickCallOneButton;
    auto one = GameCore::DoCallOneHero();
    ASSERT_NE(std::dynamic_pointer_cast<PlayerHeroData>(one), nullptr);
    EXPECT_EQ(one->itemId, kTutorialHero);
    PlayerDatas::playerCallHeroData->isCallTenEnable = true;
    auto ten = GameCore::DoCallTenHero();
    ASSERT_EQ(ten.size(), 10u);
    for (const auto& result : ten) {
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->itemId, kFragment125);  // owned already: fragments
    }
    EXPECT_EQ(ten[0], ten[9]);  // one stack received all ten grants
    EXPECT_EQ(Count(kFragment125), 100);
    EXPECT_EQ(PlayerDatas::playerHeroDataList.size(), 1u);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->cellHeroCountToday, 11);
}

TEST_F(HeroTest, PoolWeightsAreRelative) {
    std::map<int, int> counts;
    // The allowed deviation is 8000 / 50 = 160. Chance alone spreads the counts by a standard
    // deviation of about 45 around 4000 and 39 around 2000, so correct weights stay inside the
    // limit in nearly all runs. Fewer draws with the same division would make the test fail by
    // chance more often.
    constexpr int kDraws = 8000;
    for (int i = 0; i < kDraws; ++i) ++counts[GameCore::GetOneRandomHero()];
    // Weights 1, 1, 2: the third entry half of the time.
    EXPECT_NEAR(counts[kHeroStarStone], kDraws / 2, kDraws / 50);
    EXPECT_NEAR(counts[kTutorialHero], kDraws / 4, kDraws / 50);
    EXPECT_NEAR(counts[kLongHero], kDraws / 4, kDraws / 50);
}

// One summon is enough to reach the task of chain A but not that of chain B. The drawn item may be
// a hero or a material, so the test asks just for a result.
TEST_F(HeroTest, ASingleSummonStartsItsHourAndCountsForTasks) {
    auto result = GameCore::DoCallOneHero();
    ASSERT_NE(result, nullptr);
    const PlayerCallHeroData& call = *PlayerDatas::playerCallHeroData;
    EXPECT_FALSE(call.isCallOneEnable);
    EXPECT_EQ(call.lastEnableCallOneHeroTime, GameCore::GetCurrentDateTime());
    EXPECT_EQ(PlayerDatas::playerStatisticsData->cellHeroCountToday, 1);
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskChainA), enTaskStatus::Reach);
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskChainB), enTaskStatus::NotReach);

    // Unavailable now: nothing changes.
    const std::size_t heroes = PlayerDatas::playerHeroDataList.size();
    // Both kinds of summon are unavailable here, and they say so differently: the single one
    // returns nullptr, the ten-fold one an empty list. Neither may grant an item or move the
    // counter.
    const auto items = PlayerDatas::playerOrdinaryItemDatas.size();
    EXPECT_EQ(GameCore::DoCallOneHero(), nullptr);
    EXPECT_TRUE(GameCore::DoCallTenHero().empty());
    EXPECT_EQ(PlayerDatas::playerHeroDataList.size(), heroes);
    EXPECT_EQ(PlayerDatas::playerOrdinaryItemDatas.size(), items);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->cellHeroCountToday, 1);

    ReloadFromDisk();
    EXPECT_FALSE(PlayerDatas::playerCallHeroData->isCallOneEnable);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->cellHeroCountToday, 1);
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskChainA), enTaskStatus::Reach);
}

// The flag is set by hand because the ten-fold summon is not available at the start. Each draw
// counts towards the daily number, which takes chain C to its goal in one call.
TEST_F(HeroTest, ATenSummonGrantsTenDrawsAndStartsItsDay) {
    PlayerDatas::playerCallHeroData->isCallTenEnable = true;
    auto results = GameCore::DoCallTenHero();
    ASSERT_EQ(results.size(), 10u);
    for (const auto& r : results) EXPECT_NE(r, nullptr);
    EXPECT_FALSE(PlayerDatas::playerCallHeroData->isCallTenEnable);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->cellHeroCountToday, 10);
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(kTaskChainC), enTaskStatus::Reach);
}

// An ad is shown just when it can achieve something: -1 means the summon is available already, -2
// that no ad summons are left. The first refusal must come before the ad, so neither the remaining
// count nor the number of ads shown may move.
TEST_F(HeroTest, AdSummonCodes) {
    PlayerCallHeroData& call = *PlayerDatas::playerCallHeroData;
    ASSERT_TRUE(call.isCallOneEnable);
    EXPECT_EQ(GameCore::ShowAdToSetCallOneEnable(), -1);
    EXPECT_EQ(call.adEnableCallOneHeroCount, 3);
    EXPECT_EQ(services->ads, 0);

    call.isCallOneEnable = false;
    // Gives the timer a known value, so the check after the ad can tell that the rule left it
    // alone.
    call.lastEnableCallOneHeroTime = Start();
    EXPECT_EQ(GameCore::ShowAdToSetCallOneEnable(), 0);
    EXPECT_TRUE(call.isCallOneEnable);
    EXPECT_EQ(call.adEnableCallOneHeroCount, 2);
    EXPECT_EQ(call.lastEnableCallOneHeroTime, Start());  // the hourly timer is not restarted
    EXPECT_EQ(PlayerDatas::playerStatisticsData->viewAdCount, 1);
    EXPECT_EQ(services->ads, 1);

    call.isCallOneEnable = false;
    call.adEnableCallOneHeroCount = 0;
    EXPECT_EQ(GameCore::ShowAdToSetCallOneEnable(), -2);
    EXPECT_FALSE(call.isCallOneEnable);
}

// The check has a side effect: for a hero already owned it returns true and grants 10 of his
// fragments. For a hero not owned it returns false and grants nothing, so calling it twice for an
// owned hero would pay twice.
TEST_F(HeroTest, DuplicateCheck) {
    EXPECT_FALSE(GameCore::DoSameHeroCheck(kLongHero));
    EXPECT_EQ(Count(kFragment126), 0);
    GiveHero(kLongHero);
    EXPECT_TRUE(GameCore::DoSameHeroCheck(kLongHero));
    EXPECT_EQ(Count(kFragment126), 10);
}

// Each call breaks one condition while the others hold. The first has potions and gold but no room
// below the commander level, the second lacks a potion, the third has 50 gold left of 1000, too
// little for the price of 100.
TEST_F(HeroTest, HeroLevelCodesInOrder) {
    auto hero = GiveHero(kTutorialHero);
    auto potion = Give(kExpPotion, 3);
    const auto detachedEmpty = std::make_shared<PlayerItemData>(kExpPotion, 0);
    // The commander level is 1: the hero cannot pass it even with potions and gold.
    Give(kGold, 1000);
    EXPECT_EQ(GameCore::UpgradeHeroLevel(hero, potion), -2);
    PlayerDatas::set_playerLevel(10);
    EXPECT_EQ(GameCore::UpgradeHeroLevel(hero, detachedEmpty), -1);
    GameCore::ConsumePlayerGold(950);
    EXPECT_EQ(GameCore::UpgradeHeroLevel(hero, potion), -3);
    EXPECT_EQ(Count(kExpPotion), 3);
    EXPECT_EQ(GameCore::GetPlayerGold(), 50);
}

// The return value says whether the level rose, not by how much: the big potion lifts the hero
// three levels and still gives 1. Each of the five potions costs 100 gold and adds one to the
// counter, even the last one that raises no level, so 500 gold and a count of 5 remain.
TEST_F(HeroTest, PotionsRaiseLevelsUpToTheCommanderLevel) {
    auto hero = GiveHero(kTutorialHero);
    Give(kGold, 1000);
    PlayerDatas::set_playerLevel(2);
    auto small = Give(kExpPotion, 1);
    // Level 1 needs 10: 100 experience make level 2 (the commander level) and keep 90.
    EXPECT_EQ(GameCore::UpgradeHeroLevel(hero, small), 1);
    EXPECT_EQ(hero->heroLevel(), 2);
    EXPECT_EQ(hero->currentExp(), 90);
    EXPECT_EQ(GameCore::GetPlayerGold(), 900);
    EXPECT_EQ(Count(kExpPotion), 0);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->upgradeHeroLevelCountToday, 1);

    PlayerDatas::set_playerLevel(5);
    auto big = Give(kBigExpPotion, 1);
    // 90 + 5000: levels 2, 3 and 4 need 22, 37 and 52; the hero stops at level 5 with the rest.
    EXPECT_EQ(GameCore::UpgradeHeroLevel(hero, big), 1);
    EXPECT_EQ(hero->heroLevel(), 5);
    EXPECT_EQ(hero->currentExp(), 5090 - 22 - 37 - 52);

    PlayerDatas::set_playerLevel(6);
    auto more = Give(kExpPotion, 1);
    // Level 5 needs trunc(10 * 5^1.2) = 68; 4979 + 100 is more: level 6, the rest stays.
    EXPECT_EQ(GameCore::UpgradeHeroLevel(hero, more), 1);
    EXPECT_EQ(hero->heroLevel(), 6);
    PlayerDatas::set_playerLevel(7);
    // Clears the large remainder left by the big potion. With it the hero would have enough
    // experience without the new potion, and the check for exactly 15 left over could not hold.
    hero->set_currentExp(0);
    auto last = Give(kExpPotion, 1);
    // Level 6 needs trunc(10 * 6^1.2) = 85: 100 experience give level 7 and keep 15.
    EXPECT_EQ(GameCore::UpgradeHeroLevel(hero, last), 1);
    EXPECT_EQ(hero->heroLevel(), 7);
    EXPECT_EQ(hero->currentExp(), 15);

    PlayerDatas::set_playerLevel(50);
    auto little = Give(kExpPotion, 1);
    hero->set_currentExp(0);
    // Level 7 needs 103: 100 experience only add experience.
    EXPECT_EQ(GameCore::UpgradeHeroLevel(hero, little), 0);
    EXPECT_EQ(hero->heroLevel(), 7);
    EXPECT_EQ(hero->currentExp(), 100);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->upgradeHeroLevelCountToday, 5);

    ReloadFromDisk();
    ASSERT_EQ(PlayerDatas::playerHeroDataList.size(), 1u);
    EXPECT_EQ(PlayerDatas::playerHeroDataList[0]->heroLevel(), 7);
    EXPECT_EQ(PlayerDatas::playerHeroDataList[0]->currentExp(), 100);
    EXPECT_EQ(GameCore::GetPlayerGold(), 500);
}

// The rows show which check wins when several fail. The top star beats missing gold and a wrong
// material, and 99 gold beats the stack of 9 stones, one short of the 10 needed at star 0. No row
// may change the star.
TEST_F(HeroTest, HeroStarCodesInOrder) {
    auto hero = GiveHero(kTutorialHero);
    auto stones = Give(kHeroStarStone, 9);
    auto otherFragments = Give(kFragment126, 50);
    auto potion = Give(kExpPotion, 50);
    struct Case {
        const char* what;
        int star;
        int gold;
        std::shared_ptr<PlayerItemData> stack;
        int expected;
    };
    const std::vector<Case> cases = {
        {"top star before anything else", 25, 0, potion, -2},
        {"gold short", 0, 99, stones, -5},
        {"not a star material", 0, 100, potion, -3},
        {"another hero's fragments", 0, 100, otherFragments, -4},
        {"too few stones", 0, 100, stones, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hero->set_heroStar(c.star);
        // Give adds to an existing stack, so the old gold has to go before each row gets its exact
        // amount. The 100 gold of the last row stays and pays for the successful step after the
        // loop.
        PlayerDatas::playerOrdinaryItemDatas.erase(kGold);
        if (c.gold > 0) Give(kGold, c.gold);
        EXPECT_EQ(GameCore::UpgradeHeroStart(hero, c.stack), c.expected);
        EXPECT_EQ(hero->heroStar(), c.star);
    }
    EXPECT_EQ(Count(kHeroStarStone), 9);
    // Joins the stack that stones already points to, which now holds the 10 stones the step takes.
    Give(kHeroStarStone, 1);
    hero->set_heroStar(0);
    EXPECT_EQ(GameCore::UpgradeHeroStart(hero, stones), 0);
    EXPECT_EQ(hero->heroStar(), 1);
    EXPECT_EQ(Count(kHeroStarStone), 0);
    EXPECT_EQ(GameCore::GetPlayerGold(), 0);
    EXPECT_EQ(PlayerDatas::playerStatisticsData->upgradeHeroStarCountToday, 1);
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerHeroDataList[0]->heroStar(), 1);
}

// Fragments of the same hero are accepted in place of star stones, at the same rule call. Granting
// exactly 130 and ending at 0 fixes the price of going from star 24 to 25.
TEST_F(HeroTest, OwnFragmentsServeAsStarStonesAndTheLastStarNeeds130) {
    auto hero = GiveHero(kTutorialHero);
    Give(kGold, 1000);
    auto fragments = Give(kFragment125, 130);
    hero->set_heroStar(24);
    EXPECT_EQ(GameCore::UpgradeHeroStart(hero, fragments), 0);
    EXPECT_EQ(hero->heroStar(), 25);
    EXPECT_EQ(Count(kFragment125), 0);
}

// The number of open slots follows from the star: none at 4, one at 5, and slots are keyed from 0.
// The second attempt at star 5 is refused with -2 and keeps its stone, so 3 - 1 = 2 remain.
TEST_F(HeroTest, WarSkillSlotsOpenEveryFiveStars) {
    auto hero = GiveHero(kTutorialHero);
    auto stones = Give(kZhanJiStone, 3);
    hero->set_heroStar(4);
    EXPECT_EQ(GameCore::AddNewHeroZhanJi(hero, stones), -2);
    hero->set_heroStar(5);
    EXPECT_EQ(GameCore::AddNewHeroZhanJi(hero, std::make_shared<PlayerItemData>(kZhanJiStone, 0)), -1);
    EXPECT_EQ(GameCore::AddNewHeroZhanJi(hero, stones), 0);
    ASSERT_EQ(hero->zhanJiList.size(), 1u);
    EXPECT_TRUE(hero->zhanJiList.contains(0));
    // The skill is drawn at random, so the test remembers the id to compare it with the one loaded
    // from disk.
    const int skill = hero->zhanJiList.at(0);
    EXPECT_EQ(GameDatas::skillDatas.at(skill).skillType, enSkillType::ZhanJi);
    EXPECT_EQ(GameCore::AddNewHeroZhanJi(hero, stones), -2);  // one slot at star 5
    EXPECT_EQ(Count(kZhanJiStone), 2);
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerHeroDataList[0]->zhanJiList.at(0), skill);
    EXPECT_EQ(Count(kZhanJiStone), 2);
}

// Star 10 makes sure a slot is open, so the rule gets to the draw. With N and R at 0 the draw goes
// to a quality that has no war-skill to offer, and the stone must not be lost for it.
TEST_F(HeroTest, AWarSkillQualityWithoutSkillsIsADataError) {
    auto hero = GiveHero(kTutorialHero);
    hero->set_heroStar(10);
    auto stones = Give(kZhanJiStone, 1);
    GameDatas::zhanJiRates.at(enItemQuality::N) = 0.0;
    GameDatas::zhanJiRates.at(enItemQuality::R) = 0.0;
    GameDatas::zhanJiRates.at(enItemQuality::SSR) = 1.0;  // no SSR war-skill in the tables
    EXPECT_EQ(GameCore::AddNewHeroZhanJi(hero, stones), GameCore::DataErrorCode);
    EXPECT_EQ(Count(kZhanJiStone), 1);
    EXPECT_TRUE(hero->zhanJiList.empty());
}

// A wash costs one stone and 100 gold even when it misses. The miss takes 150 down to 50, which is
// too little for the next try (-2), and 50 more makes exactly 100 for the successful one. The new
// skill replaces the old one in slot 0, so the list keeps its size.
TEST_F(HeroTest, WashingAWarSkill) {
    auto hero = GiveHero(kTutorialHero);
    hero->set_heroStar(5);
    hero->zhanJiList.insert_or_assign(0, 501);
    auto never = Give(kWashSkillNever, 1);
    auto sure = Give(kWashSkillSure, 2);
    EXPECT_EQ(GameCore::ResetHeroZhanJi(hero, sure, 3), GameCore::DataErrorCode);  // no skill there
    EXPECT_EQ(GameCore::ResetHeroZhanJi(hero, std::make_shared<PlayerItemData>(kWashSkillSure, 0), 0), -1);
    Give(kGold, 150);
    EXPECT_EQ(GameCore::ResetHeroZhanJi(hero, never, 0), 1);  // paid, but failed
    EXPECT_EQ(hero->zhanJiList.at(0), 501);
    EXPECT_EQ(Count(kWashSkillNever), 0);
    EXPECT_EQ(GameCore::GetPlayerGold(), 50);
    EXPECT_EQ(GameCore::ResetHeroZhanJi(hero, sure, 0), -2);
    Give(kGold, 50);
    EXPECT_EQ(GameCore::ResetHeroZhanJi(hero, sure, 0), 0);
    EXPECT_EQ(Count(kWashSkillSure), 1);
    EXPECT_EQ(GameCore::GetPlayerGold(), 0);
    EXPECT_EQ(hero->zhanJiList.size(), 1u);
    EXPECT_EQ(GameDatas::skillDatas.at(hero->zhanJiList.at(0)).skillType, enSkillType::ZhanJi);
}

// Composing takes 30 fragments: 29 are refused, and 29 + 6 = 35 leave 5. The storeroom prompt
// depends on ownership as well as on the count, so it stays off with 35 fragments once the hero is
// owned, and composing again returns -1.
TEST_F(HeroTest, ComposingAHero) {
    auto fragments = Give(kFragment126, 29);
    EXPECT_FALSE(GameCore::IsCanHeroCompose(fragments));
    EXPECT_FALSE(GameCore::IsShowStoreRoomPrompt());
    EXPECT_EQ(GameCore::DoComposeHero(fragments), -2);
    Give(kFragment126, 6);
    EXPECT_TRUE(GameCore::IsCanHeroCompose(fragments));
    EXPECT_TRUE(GameCore::IsShowStoreRoomPrompt());
    EXPECT_EQ(GameCore::DoComposeHero(fragments), 0);
    ASSERT_EQ(PlayerDatas::playerHeroDataList.size(), 1u);
    EXPECT_EQ(PlayerDatas::playerHeroDataList[0]->itemId, kLongHero);
    EXPECT_EQ(Count(kFragment126), 5);
    Give(kFragment126, 30);
    EXPECT_EQ(GameCore::DoComposeHero(fragments), -1);  // owned already: nothing consumed
    EXPECT_EQ(Count(kFragment126), 35);
    EXPECT_FALSE(GameCore::IsShowStoreRoomPrompt());
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerHeroDataList.size(), 1u);
    EXPECT_EQ(Count(kFragment126), 35);
}

}  // namespace
}  // namespace fx
