// A screen keeps the stack it shows; once the last item of it was used the stack leaves the
// inventory but the screen may pass it once more. Every rule must then answer its own "not
// enough" code (which the screen turns into the proper prompt), not the data-error code, and
// change nothing.
#include <gtest/gtest.h>

#include <functional>

#include "rules/RulesFixture.h"

namespace fx {
namespace {

class UsedUpStackTest : public RulesTest {};

// Grants a stack and uses all of it, so the player no longer owns it.
std::shared_ptr<PlayerItemData> UsedUp(int itemId, int count) {
    auto stack = GameCore::AddPlayerItem(itemId, count);
    GameCore::ConsumePlayerItem(stack, count);
    return stack;
}

TEST_F(UsedUpStackTest, RulesAnswerTheirTooFewCode) {
    EndTutorial();
    PlayerDatas::set_playerLevel(10);
    Give(kGold, 100000);
    auto hero = GiveHero(kTutorialHero);
    hero->set_heroStar(5);                       // one war-skill slot, still empty
    auto washedHero = GiveHero(kLongHero);
    washedHero->set_heroStar(5);
    washedHero->zhanJiList.insert_or_assign(0, 701);
    auto piece = GivePiece(kWeaponN);

    struct Case {
        const char* rule;
        int itemId;
        std::function<int(const std::shared_ptr<PlayerItemData>&)> call;
        int expected;
    };
    const Case cases[] = {
        {"UpgradeItem", kExpPotion, [](const auto& s) { return GameCore::UpgradeItem(s); }, -3},
        {"DoComposeHero", kFragment126, [](const auto& s) { return GameCore::DoComposeHero(s); }, -2},
        {"UpgradeHeroLevel", kExpPotion, [&](const auto& s) { return GameCore::UpgradeHeroLevel(hero, s); }, -1},
        {"UpgradeHeroStart", kHeroStarStone, [&](const auto& s) { return GameCore::UpgradeHeroStart(hero, s); }, -1},
        {"AddNewHeroZhanJi", kZhanJiStone, [&](const auto& s) { return GameCore::AddNewHeroZhanJi(hero, s); }, -1},
        {"ResetHeroZhanJi", kWashSkillSure,
         [&](const auto& s) { return GameCore::ResetHeroZhanJi(washedHero, s, 0); }, -1},
        {"UpgradeEquipmentLevel", kLevelStoneSure,
         [&](const auto& s) { return GameCore::UpgradeEquipmentLevel(piece, s); }, -1},
        {"UpgradeEquipmentStar", kStarStoneN, [&](const auto& s) { return GameCore::UpgradeEquipmentStar(piece, s); },
         -1},
        {"UnlockEquipmentEntryPosition", kEntryStoneSure,
         [&](const auto& s) { return GameCore::UnlockEquipmentEntryPosition(piece, s); }, -1},
        {"ResetEquipmentEntry", kWashEquipN,
         [&](const auto& s) { return GameCore::ResetEquipmentEntry(piece, s, {}, nullptr); }, -1},
        {"UseHeroDungeonAssignment", kHeroScroll,
         [](const auto& s) { return GameCore::UseHeroDungeonAssignment(s, kTutorialHero); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const auto stack = UsedUp(c.itemId, 3);
        const int gold = GameCore::GetPlayerGold();
        const std::size_t heroes = PlayerDatas::playerHeroDataList.size();
        EXPECT_EQ(c.call(stack), c.expected);
        EXPECT_EQ(Count(c.itemId), 0);
        EXPECT_EQ(GameCore::GetPlayerGold(), gold);
        EXPECT_EQ(PlayerDatas::playerHeroDataList.size(), heroes);
    }
    EXPECT_FALSE(GameCore::IsCanHeroCompose(UsedUp(kFragment126, 3)));
}

}  // namespace
}  // namespace fx
