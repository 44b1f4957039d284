// Granting and consuming items, composing props, banned words, the one-time gift, settings and the
// tutorial progress.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "rules/RulesFixture.h"

namespace fx {
namespace {

// Collects the log lines written while it lives.
class LogLines {
public:
    // The observer captures this, so the object has to stay where it is while registered. Each
    // line is copied into a string because a string_view does not own its text.
    LogLines() {
        platform::Log::SetObserver([this](bool isError, std::string_view line) {
            lines.push_back({isError, std::string(line)});
        });
    }
    // The destructor body runs before lines is destroyed, so no late log line can reach a dead
    // vector. Passing nullptr does not put an earlier observer back, so two of these must not
    // overlap.
    ~LogLines() { platform::Log::SetObserver(nullptr); }
    // Matches part of a line, and only among error lines; an ordinary line with the same text does
    // not count.
    bool HasError(std::string_view text) const {
        for (const auto& [isError, line] : lines) {
            if (isError && line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::pair<bool, std::string>> lines;
};

class ItemsTest : public RulesTest {};

TEST_F(ItemsTest, EquipmentIsOnePieceAtTheFirstStarOfItsQualityWithItsDefaultEntries) {
    struct Case {
        int itemId;
        int expectedStar;
        int expectedEntries;
    };
    // The R weapon starts at star 10 while the N pieces start at 0. The entry counts 1, 2 and 0
    // are the defaultTerms given to these three pieces in FillTables.
    for (const Case& c : {Case{kWeaponN, 0, 1}, Case{kWeaponR, 10, 2}, Case{kArmourN, 0, 0}}) {
        SCOPED_TRACE(c.itemId);
        const std::size_t before = PlayerDatas::playerEquipmentDataList.size();
        // Three are asked for, yet one piece is expected: equipment does not stack. The cast
        // yields null both for a refused grant and for a record of another kind, and the assertion
        // below stops on either.
        auto piece = std::dynamic_pointer_cast<PlayerEquipmentData>(GameCore::AddPlayerItem(c.itemId, 3));
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(PlayerDatas::playerEquipmentDataList.size(), before + 1);
        EXPECT_EQ(piece->itemCount(), 1);
        EXPECT_EQ(piece->equipmentLevel(), 1);
        EXPECT_EQ(piece->equipmentStar(), c.expectedStar);
        EXPECT_EQ(piece->unlockEntryPositionCount, c.expectedEntries);
        EXPECT_EQ(static_cast<int>(piece->entryDatas.size()), c.expectedEntries);
        EXPECT_FALSE(piece->IsEquip());
        // The base bonuses are whole hundredths inside the slot's range.
        const float attack = piece->initAttackBonusRate();
        // The limits come from the bonus rows in FillTables. The margin of 1e-6 absorbs float
        // rounding at the ends of the range.
        EXPECT_GE(attack, 0.05f - 1e-6f);
        EXPECT_LE(attack, 0.10f + 1e-6f);
        // Scaling by 100 turns a whole hundredth into an integer: 0.07 gives about 7 and passes,
        // while 0.074 gives 7.4, which is 0.4 away from 7 and fails.
        EXPECT_NEAR(attack * 100.0f, std::round(attack * 100.0f), 1e-3);
        const float blood = piece->initBloodBonusRate();
        EXPECT_GE(blood, 0.02f - 1e-6f);
        EXPECT_LE(blood, 0.04f + 1e-6f);
    }
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerEquipmentDataList.size(), 3u);
}

TEST_F(ItemsTest, AHeroOwnedAlreadyBecomesTenFragments) {
    auto first = GameCore::AddPlayerItem(kTutorialHero, 1);
    ASSERT_NE(std::dynamic_pointer_cast<PlayerHeroData>(first), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<PlayerHeroData>(first)->bagPosnr, 0);
    // The count of 5 plays no part, since a duplicate hero gives a fixed ten fragments. The
    // fragment item is found through its value, which holds the hero id: 225 carries 125.
    auto second = GameCore::AddPlayerItem(kTutorialHero, 5);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->itemId, kFragment125);
    EXPECT_EQ(second->itemCount(), 10);
    EXPECT_EQ(PlayerDatas::playerHeroDataList.size(), 1u);
    auto other = GiveHero(kLongHero);
    ASSERT_NE(other, nullptr);
    // The duplicate took no bag position, so the next new hero gets 1, right after the first
    // hero's 0.
    EXPECT_EQ(other->bagPosnr, 1);

    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerHeroDataList.size(), 2u);
    EXPECT_EQ(Count(kFragment125), 10);
}

TEST_F(ItemsTest, RefusedGrantsChangeNothing) {
    // Owned beforehand so that the second case below is a duplicate. No fragment item carries id
    // 127, so there is nothing to convert this hero into and the grant returns null.
    GiveHero(kLoneHero);
    struct Case {
        const char* what;
        int itemId;
        int count;
    };
    for (const Case& c : {Case{"unknown item", 777, 1}, Case{"duplicate hero without fragments", kLoneHero, 1},
                          Case{"zero count", kPlainItem, 0}, Case{"negative count", kPlainItem, -4}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GameCore::AddPlayerItem(c.itemId, c.count), nullptr);
    }
    EXPECT_EQ(PlayerDatas::playerHeroDataList.size(), 1u);
    EXPECT_FALSE(PlayerDatas::playerOrdinaryItemDatas.contains(kPlainItem));
}

TEST_F(ItemsTest, OrdinaryItemsStackPerItemId) {
    auto a = Give(kPlainItem, 3);
    auto b = Give(kPlainItem, 4);
    // Compares the pointers, not the contents: the second grant must return the very record of the
    // first, now holding 3 + 4.
    EXPECT_EQ(a, b);
    EXPECT_EQ(Count(kPlainItem), 7);
    Give(kGold, 250);
    EXPECT_EQ(GameCore::GetPlayerGold(), 250);
    GameCore::ConsumePlayerGold(50);
    EXPECT_EQ(GameCore::GetPlayerGold(), 200);
    ReloadFromDisk();
    EXPECT_EQ(Count(kPlainItem), 7);
    EXPECT_EQ(GameCore::GetPlayerGold(), 200);
}

TEST_F(ItemsTest, ConsumingDownToZeroRemovesTheStack) {
    auto stack = Give(kPlainItem, 5);
    GameCore::ConsumePlayerItem(stack, 2);
    EXPECT_EQ(Count(kPlainItem), 3);
    GameCore::ConsumePlayerItem(stack, 3);
    // At 5 - 2 - 3 = 0 the entry itself must be gone. Count would return 0 for an empty stack too,
    // so the map is asked directly.
    EXPECT_FALSE(PlayerDatas::playerOrdinaryItemDatas.contains(kPlainItem));
    ReloadFromDisk();
    EXPECT_FALSE(PlayerDatas::playerOrdinaryItemDatas.contains(kPlainItem));
}

TEST_F(ItemsTest, ConsumingNothingOrTooMuchIsRefusedAndLogged) {
    auto stack = Give(kPlainItem, 5);
    {
        // The block ends this collector before the next one registers, and it keeps the lines of
        // the two calls apart.
        LogLines log;
        GameCore::ConsumePlayerItem(stack, 0);
        EXPECT_TRUE(log.HasError("消耗数量必须大于0"));
    }
    {
        LogLines log;
        // A change of zero is neither a grant nor a consumption, and it ends in the same error as
        // consuming zero.
        GameCore::ChangePlayerTalentPoint(0);
        EXPECT_TRUE(log.HasError("消耗数量必须大于0"));
    }
    GameCore::ConsumePlayerItem(stack, 6);  // more than owned: a stack never goes below 0
    EXPECT_EQ(Count(kPlainItem), 5);
    // Id and count equal those of the owned stack, so the refusal has to come from the record
    // being a different object.
    auto stranger = std::make_shared<PlayerItemData>(kPlainItem, 5);  // not the player's stack
    GameCore::ConsumePlayerItem(stranger, 1);
    EXPECT_EQ(Count(kPlainItem), 5);
}

TEST_F(ItemsTest, ConsumingAHeroOrAPieceRemovesIt) {
    auto hero = GiveHero(kTutorialHero);
    auto piece = GivePiece(kWeaponN);
    GameCore::ConsumePlayerItem(hero, 1);
    // A count above one still removes the piece, unlike an ordinary stack, where asking for more
    // than is owned changes nothing.
    GameCore::ConsumePlayerItem(piece, 99);
    EXPECT_TRUE(PlayerDatas::playerHeroDataList.empty());
    EXPECT_TRUE(PlayerDatas::playerEquipmentDataList.empty());
    ReloadFromDisk();
    EXPECT_TRUE(PlayerDatas::playerHeroDataList.empty());
    EXPECT_TRUE(PlayerDatas::playerEquipmentDataList.empty());
}

TEST_F(ItemsTest, TalentPointsAreAnOrdinaryStack) {
    EXPECT_EQ(GameCore::GetPlayerTalentPoint(), 0);
    // The sign picks the direction: positive amounts add to the stack and negative ones consume
    // from it, so 25 and then -10 leave 15.
    GameCore::ChangePlayerTalentPoint(25);
    EXPECT_EQ(GameCore::GetPlayerTalentPoint(), 25);
    GameCore::ChangePlayerTalentPoint(-10);
    EXPECT_EQ(GameCore::GetPlayerTalentPoint(), 15);
    EXPECT_EQ(Count(kTalentPoint), 15);
}

TEST_F(ItemsTest, ComposingPropsCodesInOrder) {
    struct Case {
        const char* what;
        int itemId;
        int owned;
        int expected;
    };
    // The result of composing is the item with the next id, which must be of the same type. 10
    // leads to 11, both potions, but 11 leads to 12, a plain item, hence -2. Five of each are
    // owned in the first two cases, so a shortage cannot be what refuses them.
    for (const Case& c : {Case{"not composable", kPlainItem, 5, -1}, Case{"next id is another kind", kBigExpPotion, 5, -2},
                          Case{"only one owned", kExpPotion, 1, -3}, Case{"two owned", kExpPotion, 2, 0}}) {
        SCOPED_TRACE(c.what);
        PlayerDatas::playerOrdinaryItemDatas.erase(c.itemId);
        // The next id is cleared as well, because the second case leaves five big potions behind.
        // With them still there, the last case would end with 6 instead of 1.
        PlayerDatas::playerOrdinaryItemDatas.erase(c.itemId + 1);
        auto stack = Give(c.itemId, c.owned);
        EXPECT_EQ(GameCore::UpgradeItem(stack), c.expected);
        // Success uses up two potions and makes one big potion. A refusal must leave the stack at
        // its old count.
        if (c.expected == 0) {
            EXPECT_EQ(Count(kExpPotion), 0);
            EXPECT_EQ(Count(kBigExpPotion), 1);
        } else {
            EXPECT_EQ(Count(c.itemId), c.owned);
        }
    }
    ReloadFromDisk();
    EXPECT_EQ(Count(kBigExpPotion), 1);
    EXPECT_EQ(Count(kExpPotion), 0);
}

TEST_F(ItemsTest, BannedWordsMatchByCharacters) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A word matches when all its characters occur somewhere in the text, in any order and with
    // others between them: "人好坏" holds both characters of "坏人". The entry "\r\n" therefore needs
    // both characters, and a lone "\r" passes. A space is reported by the word "空格", since the
    // character itself would not be visible in a message.
    for (const Case& c : {Case{"我是坏人", "坏人"}, Case{"人好坏", "坏人"}, Case{"x1b2a", "ab"},
                          Case{"hello world", "空格"}, Case{"名,字", ","}, Case{"名\r\n字", "\r\n"},
                          Case{"名\r字", ""}, Case{"好名字", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GameCore::GetPingBiCi(c.text), c.expected);
    }
}

TEST_F(ItemsTest, NicknameIsSaved) {
    GameCore::ChangePlayerNickname("霜原骑士");
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::playerNickname, "霜原骑士");
}

TEST_F(ItemsTest, TheOneTimeGiftIsGrantedOnce) {
    // The reward table is static and outlives the test, so its content is put back at the end. The
    // checks in between are EXPECT only, which do not return early, so the restoring line is
    // reached even when one fails.
    const OrderedMap<int, int> kept = GameDatas::wechatRewards;
    GameDatas::wechatRewards = {{kGold, 100}, {kExpPotion, 5}, {kWeaponN, 1}};
    GameCore::DoClaimWeChat();
    EXPECT_EQ(GameCore::GetPlayerGold(), 100);
    EXPECT_EQ(Count(kExpPotion), 5);
    EXPECT_EQ(PlayerDatas::playerEquipmentDataList.size(), 1u);
    EXPECT_TRUE(PlayerDatas::userDatas->isClaimWeChat);
    // The flag set by the first claim blocks this one, so the gold stays at 100 instead of rising
    // to 200.
    GameCore::DoClaimWeChat();  // refused: the gift is one-time
    EXPECT_EQ(GameCore::GetPlayerGold(), 100);
    ReloadFromDisk();
    EXPECT_TRUE(PlayerDatas::userDatas->isClaimWeChat);
    EXPECT_EQ(GameCore::GetPlayerGold(), 100);
    GameDatas::wechatRewards = kept;
}

TEST_F(ItemsTest, SettingsRoundTrip) {
    GameCore::ReadPlayerSetData();
    ASSERT_TRUE(PlayerDatas::playerSetData.has_value());
    EXPECT_TRUE(PlayerDatas::playerSetData->isMusicOpen);
    PlayerDatas::playerSetData->isMusicOpen = false;
    PlayerDatas::playerSetData->isAgreenPrivacyPolicy = true;
    GameCore::SavePlayerSetData();
    // Emptied so that the later read has to fill it from the store and cannot find the changed
    // flags still in memory.
    PlayerDatas::playerSetData.reset();
    ReloadFromDisk();
    GameCore::ReadPlayerSetData();
    EXPECT_FALSE(PlayerDatas::playerSetData->isMusicOpen);
    EXPECT_TRUE(PlayerDatas::playerSetData->isAgreenPrivacyPolicy);
}

TEST_F(ItemsTest, TutorialStepsAndTheClosingPrompt) {
    // The test keeps its own pointer to read the recorded prompts after handing the object to
    // GameCore.
    auto services = std::make_shared<RecordingServices>();
    GameCore::SetServices(services);
    // Two steps before the end: the first update moves on silently, and the second reaches End and
    // shows the closing prompt.
    PlayerDatas::currentGuide = enGuide::StrategyString;
    GameCore::UpdateCurrentGuide();
    EXPECT_EQ(PlayerDatas::currentGuide, enGuide::ClickStrategyButton);
    EXPECT_TRUE(services->prompts.empty());
    GameCore::UpdateCurrentGuide();
    EXPECT_EQ(PlayerDatas::currentGuide, enGuide::End);
    ASSERT_EQ(services->prompts.size(), 1u);
    EXPECT_EQ(services->prompts[0], "新手指导完成！");
    EXPECT_FALSE(services->lastPromptIsError);
    GameCore::UpdateCurrentGuide();  // no step after the last
    EXPECT_EQ(PlayerDatas::currentGuide, enGuide::End);
    ReloadFromDisk();
    EXPECT_EQ(PlayerDatas::currentGuide, enGuide::End);
}

}  // namespace
}  // namespace fx
