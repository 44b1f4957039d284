// Derived values of the player records: hero attributes and battle value, upgrade needs, equipment
// bonus rates and costs, prompts, timers and the daily statistics reset.
#include <gtest/gtest.h>

#include <limits>

#include "PlayerFixture.h"
#include "player/PlayerJson.h"
#include "player/PlayerRecords.h"

using namespace fixture;

namespace {

// The caller and the player's list share the same object, so a level or star set later through the
// returned pointer is seen by the player state too. Heroes in one test need different bag numbers,
// because equipment finds its wearer by that number.
std::shared_ptr<PlayerHeroData> GiveHero(int itemId, int level, int star, int bag = 0) {
    auto hero = std::make_shared<PlayerHeroData>(itemId, bag);
    hero->set_heroLevel(level);
    hero->set_heroStar(star);
    PlayerDatas::playerHeroDataList.push_back(hero);
    return hero;
}

// wearer is the bag number of the hero who wears the piece, not an index into the hero list; -1
// means nobody wears it.
std::shared_ptr<PlayerEquipmentData> GivePiece(int itemId, int wearer, int level = 1, int star = 0) {
    auto piece = std::make_shared<PlayerEquipmentData>(itemId);
    piece->playerHeroBagPosnr = wearer;
    piece->set_equipmentLevel(level);
    piece->set_equipmentStar(star);
    PlayerDatas::playerEquipmentDataList.push_back(piece);
    return piece;
}

// Sets the count and does not add to it: giving 9 and then 10 fragments leaves 10, not 19. The
// prompt test relies on this to step across a limit.
void GiveStack(int itemId, int count) {
    PlayerDatas::playerOrdinaryItemDatas.insert_or_assign(itemId, std::make_shared<PlayerItemData>(itemId, count));
}

class RecordsTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // The methods that save themselves, such as InitTodayDatas and DoViewAd, look up their key
        // in saveKeys. These tests don't call ReadPlayerDatas, so slot 2 is chosen by hand, after
        // the base SetUp has reset the state.
        PlayerDatas::saveKeys.emplace(2);
    }
};

}  // namespace

TEST_F(RecordsTest, NewHeroHasExactlyTheTableBaseValues) {
    const auto hero = GiveHero(kHero, 1, 0);
    // Growth counts from level 1, so a level 1 hero has taken no step and shows the table numbers
    // unchanged.
    const BattleUnitAttributes a = hero->GetHeroAttributes();
    EXPECT_EQ(a.attack, 120);
    EXPECT_EQ(a.maxBlood, 1500);
    EXPECT_FLOAT_EQ(a.criticalProb, 0.15f);
    EXPECT_FLOAT_EQ(a.criticalDamage, 1.8f);
    EXPECT_FLOAT_EQ(a.attackSpeed, 1.1f);
    EXPECT_FLOAT_EQ(a.moveSpeed, 120.0f);
    EXPECT_FLOAT_EQ(a.attackDistance, 2.5f);
    EXPECT_EQ(a.attackRestoreBlood, 0.0f);
    // Asking a second time must give the same attack; a result written back into the hero or the
    // table would grow with each call.
    EXPECT_EQ(hero->GetHeroAttributes().attack, 120);
    EXPECT_EQ(hero->itemCount(), 1);
    EXPECT_EQ(hero->arrayingPositionId, -1);
    EXPECT_TRUE(hero->isNew);
}

TEST_F(RecordsTest, StarTwentyFiveGrowsAttackByAQuarterAndBloodByAHalfMore) {
    // Level 2: one step of growth. attack 12.3 x 1.25 = 15.375 -> 135; blood 85.7 x 1.5 = 128.55 -> 1628.
    const auto hero = GiveHero(kHero, 2, 25);
    const BattleUnitAttributes a = hero->GetHeroAttributes();
    // The sums are cut, not rounded: 1500 + 128.55 = 1628.55 gives 1628, where rounding would give
    // 1629.
    EXPECT_EQ(a.attack, 135);
    EXPECT_EQ(a.maxBlood, 1628);
    // At star 25 the critical chance takes the same factor as attack, 1.25, and the attack speed
    // the same as blood, 1.5. Neither depends on the level step.
    EXPECT_FLOAT_EQ(a.criticalProb, 0.15f * 1.25f);
    EXPECT_FLOAT_EQ(a.attackSpeed, 1.1f * 1.5f);
}

// Expected battle values come from a step-by-step single-precision model of the formula; the
// level-10 case is one where double arithmetic would give 806.
struct BattleValueCase {
    int level;
    int star;
    int attack;
    int maxBlood;
    int battleValue;
};

// Takes the player set-up from RecordsTest and the case from the parameter interface, so the
// tables are filled anew for each case.
class BattleValueTest : public RecordsTest, public ::testing::WithParamInterface<BattleValueCase> {};

TEST_P(BattleValueTest, MatchesToTheUnit) {
    const BattleValueCase c = GetParam();
    const auto hero = GiveHero(kHero, c.level, c.star);
    // Attack and blood are checked before the battle value, so a failure shows whether the
    // attributes or the formula on top of them moved.
    const BattleUnitAttributes a = hero->GetHeroAttributes();
    EXPECT_EQ(a.attack, c.attack);
    EXPECT_EQ(a.maxBlood, c.maxBlood);
    EXPECT_EQ(hero->GetHeroBattleValue(), c.battleValue);
}

INSTANTIATE_TEST_SUITE_P(Heroes, BattleValueTest,
                         ::testing::Values(BattleValueCase{1, 0, 120, 1500, 473},
                                           BattleValueCase{10, 0, 230, 2271, 807},
                                           BattleValueCase{100, 25, 1642, 14226, 7193}));

TEST_F(RecordsTest, BattleValueWithSkillsEquipmentAndTalentMatchesToTheUnit) {
    // Bag number 7 ties this hero to the weapon below. The helmet is given to 8, so if it changed
    // the totals, the match between piece and wearer would be broken.
    const auto hero = GiveHero(kHero, 10, 5, 7);
    hero->zhanJiList.insert(1, 501);  // N: 0.8
    hero->zhanJiList.insert(2, 503);  // R: 0.85
    const auto weapon = GivePiece(kWeaponR, 7, 5);
    weapon->set_initAttackBonusRate(0.12f);
    weapon->set_initBloodBonusRate(0.2f);
    weapon->entryDatas.insert(0, PlayerEquipmentEntryData(1, 0.05f));  // attack
    weapon->entryDatas.insert(1, PlayerEquipmentEntryData(3, 0.03f));  // critical chance
    weapon->entryDatas.insert(2, PlayerEquipmentEntryData(4, 0.1f));   // attack speed
    GivePiece(kHelmetN, 8);                                             // worn by someone else
    PlayerTalentData talent(1);
    talent.set_talentLevel(1);  // melee attack +0.05
    PlayerDatas::playerTalentDatas.insert(1, talent);

    // The initial rate of 0.12 has grown to about 0.2352 at equipment level 5. Checking it alone
    // separates a fault in the piece from one in the hero's sum.
    EXPECT_FLOAT_EQ(weapon->GetAttackBonusRate(), 0.23519998788833618f);
    const BattleUnitAttributes a = hero->GetHeroAttributes();
    EXPECT_EQ(a.attack, 303);
    EXPECT_EQ(a.maxBlood, 3017);
    EXPECT_EQ(hero->GetHeroAttributes().attack, 303);
    EXPECT_EQ(hero->GetHeroBattleValue(), 1807);
}

TEST_F(RecordsTest, TalentsApplyOnlyToTheirUnitType) {
    PlayerTalentData melee(1);
    melee.set_talentLevel(2);
    PlayerDatas::playerTalentDatas.insert(1, melee);
    // The ranged talent exists but is at level 0. The lookup must then leave the gain out
    // altogether, and not return an entry of 0, which is why the ranged result is expected to be
    // empty.
    PlayerDatas::playerTalentDatas.insert(2, PlayerTalentData(2));  // level 0: no gain
    const auto meleeGains = PlayerDatas::GetTalentGainHeroAttributes(enBattleUnitType::Melee);
    // find gives a null pointer for a missing key, so the test stops here before the next line
    // dereferences it.
    ASSERT_NE(meleeGains.find(enTalentGainType::Attack), nullptr);
    EXPECT_FLOAT_EQ(*meleeGains.find(enTalentGainType::Attack), 0.1f);
    EXPECT_TRUE(PlayerDatas::GetTalentGainHeroAttributes(enBattleUnitType::Long).empty());
}

TEST_F(RecordsTest, UpgradeNeeds) {
    const auto hero = GiveHero(kHero, 1, 0);
    EXPECT_EQ(hero->GetUpgradeNeedExp(), 10);
    hero->set_heroLevel(2);
    EXPECT_EQ(hero->GetUpgradeNeedExp(), 22);  // 10 x 2^1.2 = 22.97
    hero->set_heroLevel(100);
    // 10 x 100^1.2 is about 2511.9, again cut to a whole number.
    EXPECT_EQ(hero->GetUpgradeNeedExp(), 2511);
    hero->set_heroStar(7);
    EXPECT_EQ(hero->GetUpgradeHeroStartNeedCount(), 45);
    // The slot counts fit one slot per five full stars: 7 / 5 = 1 and 25 / 5 = 5 in whole-number
    // division.
    EXPECT_EQ(hero->GetMaxZhanJiCount(), 1);
    hero->set_heroStar(25);
    EXPECT_EQ(hero->GetMaxZhanJiCount(), 5);
}

TEST_F(RecordsTest, EquipmentStarStoneNeeds) {
    const auto n = GivePiece(kWeaponN, -1, 1, 9);
    // The need doesn't simply rise with the star: an N weapon takes 18 stones at star 0 and 54 at
    // star 9, while the R weapon at star 10 takes 17.
    EXPECT_EQ(n->GetConsumeUpgradeStarItemCount(), 54);
    const auto r = GivePiece(kWeaponR, -1, 1, 10);
    EXPECT_EQ(r->GetConsumeUpgradeStarItemCount(), 17);
}

TEST_F(RecordsTest, EssenceAndQualityGoldOnlyAtTheQualityStep) {
    const auto piece = GivePiece(kWeaponN, -1);
    for (int star = 0; star < 50; ++star) {
        piece->set_equipmentStar(star);
        // The quality step is the last star of each ten: 9, 19, 29, 39 and 49. The piece stays an
        // N weapon throughout, so the essence comes from the N row, 10, and the gold is 500 at the
        // step and 100 elsewhere.
        const bool step = star % 10 == 9;
        EXPECT_EQ(piece->GetConsumeEquipmentEssenceCount(), step ? 10 : 0) << "star " << star;
        EXPECT_EQ(piece->GetUpgradeConsumeGoldCount(), step ? 500 : 100) << "star " << star;
    }
    EXPECT_EQ(piece->GetDismantleEquipmentEssenceCount(), 5);
}

TEST_F(RecordsTest, NextQualityItemIsTheSameSlotOneQualityUp) {
    // The result is an item id of the same position, or -1 when the table has no such piece. The
    // helmet shows that the R weapon is not offered for another position.
    EXPECT_EQ(GivePiece(kWeaponN, -1)->GetNextQualityItemId(), kWeaponR);
    EXPECT_EQ(GivePiece(kWeaponR, -1)->GetNextQualityItemId(), -1);  // no SR weapon in the table
    EXPECT_EQ(GivePiece(kHelmetN, -1)->GetNextQualityItemId(), -1);
}

TEST_F(RecordsTest, WornSlotsFollowTheEquipmentList) {
    const auto hero = GiveHero(kHero, 1, 0, 3);
    GivePiece(kHelmetN, 3);
    const auto first = GivePiece(kWeaponN, 3);
    GivePiece(kWeaponR, 3);  // a second weapon on one hero: the first found keeps the slot
    const auto worn = hero->GetPlayerEquipmentDataList();
    // Stops on a wrong size, because the checks below read entries 0 and 1. The helmet was given
    // first, so it must come first.
    ASSERT_EQ(worn.size(), 2u);
    EXPECT_EQ(worn.entry(0).first, enEquipmentPosition::Helmet);
    EXPECT_EQ(worn.entry(1).second, first);
}

// The steps build on each other: stacks, stars and pieces given earlier stay in place, so moving a
// block changes what later checks see. Most prompts are tested just below and just at what they
// need.
TEST_F(RecordsTest, PromptChecks) {
    PlayerDatas::set_playerLevel(5);
    const auto hero = GiveHero(kHero, 1, 0, 0);
    EXPECT_FALSE(hero->IsUpgradeHeroLevel());  // no gold
    GiveStack(kGold, 100);
    EXPECT_FALSE(hero->IsUpgradeHeroLevel());  // no potion
    GiveStack(kExpPotion, 1);
    EXPECT_TRUE(hero->IsUpgradeHeroLevel());
    // The commander is at level 5, and a hero must be below that level to be offered an upgrade,
    // even with gold and potions at hand.
    hero->set_heroLevel(5);
    EXPECT_FALSE(hero->IsUpgradeHeroLevel());  // at the commander level

    EXPECT_FALSE(hero->IsUpgradeHeroStart());
    GiveStack(kFragment, 9);
    EXPECT_FALSE(hero->IsUpgradeHeroStart());
    GiveStack(kFragment, 10);
    EXPECT_TRUE(hero->IsUpgradeHeroStart());
    const auto other = GiveHero(kLongHero, 1, 0, 1);
    EXPECT_FALSE(other->IsUpgradeHeroStart());  // another hero's fragments do not count
    // Star stones serve any hero, unlike fragments, so the ranged hero can now rise without having
    // fragments of its own.
    GiveStack(kStarStone, 10);
    EXPECT_TRUE(other->IsUpgradeHeroStart());

    EXPECT_FALSE(hero->IsAddNewHeroZhanJi());  // star 0: no slot
    hero->set_heroStar(5);
    EXPECT_FALSE(hero->IsAddNewHeroZhanJi());  // no skill book
    GiveStack(kGainSkill, 1);
    EXPECT_TRUE(hero->IsAddNewHeroZhanJi());
    // Star 5 gives one slot and skill 501 fills it, so the book in the bag no longer raises the
    // prompt.
    hero->zhanJiList.insert(1, 501);
    EXPECT_FALSE(hero->IsAddNewHeroZhanJi());

    // Three pieces nobody wears. The hero's weapon and helmet slots are empty, so both are listed,
    // and the two spare weapons name their slot once.
    GivePiece(kWeaponN, -1);
    GivePiece(kWeaponR, -1);
    GivePiece(kHelmetN, -1);
    EXPECT_EQ(hero->IsEquipEquipment(),
              (std::vector<enEquipmentPosition>{enEquipmentPosition::Weapon, enEquipmentPosition::Helmet}));
    // The hero has bag number 0, so this weapon is worn by him. The weapon slot leaves the list of
    // empty slots and moves to the list of possible changes, as an R weapon is still unworn.
    const auto worn = GivePiece(kWeaponN, 0);
    EXPECT_EQ(hero->IsEquipEquipment(), std::vector<enEquipmentPosition>{enEquipmentPosition::Helmet});
    EXPECT_EQ(hero->IsChangeEquipment(), std::vector<enEquipmentPosition>{enEquipmentPosition::Weapon});

    EXPECT_TRUE(hero->IsUpgradeEquipmentLevel().empty());
    GiveStack(kEquipLevelStone, 1);
    EXPECT_EQ(hero->IsUpgradeEquipmentLevel(), std::vector<enEquipmentPosition>{enEquipmentPosition::Weapon});

    EXPECT_TRUE(hero->IsUnlockEquipmentEntryPosition().empty());
    GiveStack(kEntryStone, 1);
    EXPECT_EQ(hero->IsUnlockEquipmentEntryPosition(), std::vector<enEquipmentPosition>{enEquipmentPosition::Weapon});
    // 3 is the maxTermNum of the N weapon, so no position is left to unlock although a stone is
    // still there.
    worn->unlockEntryPositionCount = 3;
    EXPECT_TRUE(hero->IsUnlockEquipmentEntryPosition().empty());

    GiveStack(kEquipStarStoneN, 17);
    EXPECT_TRUE(hero->IsUpgradeEquipmentStar().empty());  // star 0 needs 18
    GiveStack(kEquipStarStoneN, 18);
    EXPECT_EQ(hero->IsUpgradeEquipmentStar(), std::vector<enEquipmentPosition>{enEquipmentPosition::Weapon});
    // At star 9 three things are needed together: 54 stones, 500 gold and 10 essence. The first
    // check has the stones and the gold, so the missing essence alone must hold the prompt back.
    worn->set_equipmentStar(9);  // quality step: 500 gold and essence
    GiveStack(kEquipStarStoneN, 54);
    GiveStack(kGold, 500);
    EXPECT_TRUE(hero->IsUpgradeEquipmentStar().empty());
    GiveStack(kEssence, 10);
    EXPECT_EQ(hero->IsUpgradeEquipmentStar(), std::vector<enEquipmentPosition>{enEquipmentPosition::Weapon});
}

TEST_F(RecordsTest, NewWarSkillIsOfTheDrawnQualityAndIsSaved) {
    // With the other rates at 0 and one at 1, the draw can have just one quality, whatever the
    // random seed.
    for (const auto& m : EnumMembers<enItemQuality>()) GameDatas::zhanJiRates.at(m.value) = 0.0;
    GameDatas::zhanJiRates.at(enItemQuality::R) = 1.0;
    const auto hero = GiveHero(kHero, 1, 10);
    hero->zhanJiList.insert(1, 501);
    ASSERT_TRUE(hero->RandomNewZhanJi(1));
    EXPECT_EQ(*hero->zhanJiList.find(1), 503);  // replaced by the only R war-skill
    // Looks into the stored text itself, since the test makes no save call: the draw has to save
    // the heroes on its own.
    EXPECT_TRUE(store().GetString(PlayerDatas::saveKeys->playerHeroDatasKey).find("\"1\":503") != std::string::npos);

    GameDatas::zhanJiRates.at(enItemQuality::R) = 0.0;
    GameDatas::zhanJiRates.at(enItemQuality::SR) = 1.0;  // no SR war-skill in the table
    // A drawn quality without a war-skill must report failure and leave the slot without an entry,
    // not with an invalid skill id.
    EXPECT_FALSE(hero->RandomNewZhanJi(2));
    EXPECT_EQ(hero->zhanJiList.find(2), nullptr);
}

TEST_F(RecordsTest, Timers) {
    // These records are made before the clock moves, so their timers start at 08:00. After 600
    // seconds an hour has 3600 - 600 = 3000 left and a day 86400 - 600 = 85800.
    PlayerCallHeroData call;
    PlayerDungeonsData gold(enDungeonsType::GoldDungeons);
    PlayerStatisticsData stats;
    PlayerShopData shop;
    EXPECT_EQ(gold.enableCount, 5);
    EXPECT_EQ(gold.adEnableCount, 99);
    EXPECT_EQ(call.adEnableCallOneHeroCount, 3);
    EXPECT_TRUE(call.isCallOneEnable);
    EXPECT_FALSE(call.isCallTenEnable);
    TestClock::now() = TestClock::now().AddSeconds(600);
    EXPECT_DOUBLE_EQ(call.GetEnableCallOneHeroRemainder(), 3000.0);
    EXPECT_DOUBLE_EQ(call.GetEnableCallTenHeroRemainder(), 85800.0);
    EXPECT_DOUBLE_EQ(call.GetAdEnableCallOneHeroCountRemainder(), 3000.0);
    // A range is checked here and not an exact 0, because 1/6 hour has no exact binary form and
    // the remainder may be a tiny fraction.
    EXPECT_LE(gold.GetEnableRemainder(), 0.001);  // every 1/6 hour
    EXPECT_GE(gold.GetEnableRemainder(), 0.0);
    EXPECT_DOUBLE_EQ(gold.GetAdEnableRemainder(), 3000.0);
    EXPECT_DOUBLE_EQ(stats.GetInitRemainder(), 85800.0);
    // A negative remainder means the refresh is overdue, which is how a new shop record asks for
    // its first goods.
    EXPECT_LT(shop.GetAutoRefreshGoodsRemainder(enShopType::RareShop), 0.0);  // never refreshed
    EXPECT_FALSE(*shop.shopIsPrompts.find(enShopType::PropShop));
}

TEST_F(RecordsTest, DailyResetKeepsTheAnchorAndSaves) {
    PlayerDatas::playerStatisticsData.emplace();
    PlayerStatisticsData& stats = *PlayerDatas::playerStatisticsData;
    const DateTime anchor = stats.lastInitTime;
    stats.viewAdCountToday = 3;
    stats.passLevelCountToday = 4;
    stats.viewAdCount = 9;
    // 50.5 hours hold two whole days, so the anchor moves by 48 hours and not to the present
    // moment. The daily reset thereby keeps its time of day, and the other 2.5 hours count towards
    // the next one.
    TestClock::now() = anchor.AddHours(50).AddSeconds(1800);
    stats.InitTodayDatas();
    EXPECT_EQ(stats.lastInitTime, anchor.AddHours(48));
    EXPECT_EQ(stats.viewAdCountToday, 0);
    EXPECT_EQ(stats.passLevelCountToday, 0);
    EXPECT_EQ(stats.viewAdCount, 9);
    // Read back from the store into a separate record, so the check can't pass on the values in
    // memory.
    PlayerStatisticsData saved;
    playerjson::FromJson(store().GetString(PlayerDatas::saveKeys->playerStatisticsDataKey), saved);
    EXPECT_EQ(saved.lastInitTime, anchor.AddHours(48));

    // One viewed ad raises both the daily and the lifetime count, and it is saved without a
    // separate call.
    stats.DoViewAd();
    playerjson::FromJson(store().GetString(PlayerDatas::saveKeys->playerStatisticsDataKey), saved);
    EXPECT_EQ(saved.viewAdCountToday, 1);
    EXPECT_EQ(saved.viewAdCount, 10);
}

TEST_F(RecordsTest, TaskWithoutEntryIsNotReached) {
    PlayerTaskData tasks;
    tasks.taskStatuss.insert(4, enTaskStatus::Claim);
    EXPECT_EQ(tasks.GetTaskStatus(4), enTaskStatus::Claim);
    EXPECT_EQ(tasks.GetTaskStatus(5), enTaskStatus::NotReach);
}

// Attributes beyond the int range stay at its top instead of wrapping to a negative number (a
// float-to-int conversion out of range has no defined result), and the battle value follows.
TEST_F(RecordsTest, AttributesBeyondTheIntRangeStayAtItsTop) {
    // This is the table row itself and not a copy, so the change reaches the hero made below. It
    // lasts until the tables are cleared in TearDown.
    HeroData& table = *GameDatas::FindHeroData(kHero);
    table.set_attack(2000000000);
    table.set_attackGrow(1.0e7f);  // level 100: 2e9 + 99 x 1e7 = 2.99e9
    const auto hero = GiveHero(kHero, 100, 0);
    const BattleUnitAttributes a = hero->GetHeroAttributes();
    EXPECT_EQ(a.attack, std::numeric_limits<int>::max());
    EXPECT_EQ(hero->GetHeroAttributes().attack, std::numeric_limits<int>::max());
    // A wrapped sum would turn the battle value negative, so being above 0 is the point here and
    // no exact number is needed.
    EXPECT_GT(hero->GetHeroBattleValue(), 0);
}
