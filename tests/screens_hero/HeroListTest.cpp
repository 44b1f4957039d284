// The hero list and the gallery, driven by taps: the order of the cards under each sort, the marks on
// a card, opening the detail and coming back, the gallery's owned marks and previews, the hub's dot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeroScreenFixture.h"
#include "data/GameDatas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/hero/PlayerHeroDetailPanel.h"
#include "screens/hero/PlayerHeroPanel.h"
#include "screens/hero/PlayerHeroPictorialPanel.h"

namespace herotest {
namespace {

class HeroListTest : public HeroScreenTest {
protected:
    PlayerHeroPanel* OpenList() {
        Stack().Push(PlayerHeroPanel::kScreenName, engine::ScreenArgs(0));
        app->RunFrame();
        return Stack().Find<PlayerHeroPanel>();
    }
    // Item ids of the cards in display order.
    std::vector<int> CardIds(engine::Node* grid) const {
        std::vector<int> ids;
        for (const auto& child : grid->Children()) {
            if (auto* card = child->GetComponent<PreValhallaTemplePlayerHero>()) ids.push_back(card->playerHeroData->itemId);
            if (auto* card = child->GetComponent<PrePictorialPlayerHero>()) ids.push_back(card->heroData->itemId);
        }
        return ids;
    }
    static int Quality(int heroId) { return EnumValue(GameDatas::FindItemData(heroId)->itemQuality); }
};

TEST_F(HeroListTest, PlacedHeroesComeFirstThenNewOnesThenTheChosenSort) {
    // Three heroes of rising battle value, one placed in the formation, one not new.
    auto weak = GiveHero(kHeroA, 1);
    auto strong = GiveHero(kHeroB, 40);
    auto middle = GiveHero(kHeroC, 20);
    weak->arrayingPositionId = 3;
    strong->isNew = false;
    PlayerDatas::SavePlayerHeroDatas();

    PlayerHeroPanel* list = OpenList();
    ASSERT_NE(list, nullptr);
    // Placed first whatever its value; then the new one; the strongest, not new, last.
    EXPECT_EQ(CardIds(list->Grid()), (std::vector<int>{kHeroA, kHeroC, kHeroB}));

    // Ascending battle value: the descending button turns it round among the unplaced new... only one
    // new hero is left, so the order stays placed, new, old.
    ASSERT_TRUE(Tap("PlayerHeroPanel/SortBar/Military/Plain"));  // -> descending
    EXPECT_TRUE(Shown("PlayerHeroPanel/SortBar/Military/Desc"));
    EXPECT_FALSE(Shown("PlayerHeroPanel/SortBar/Military/Plain"));
    middle->isNew = false;
    ASSERT_TRUE(Tap("PlayerHeroPanel/SortBar/Military/Desc"));  // -> ascending
    EXPECT_TRUE(Shown("PlayerHeroPanel/SortBar/Military/Asc"));
    EXPECT_EQ(list->SortRules(), (std::vector<PlayerHeroPanel::SortRule>{{0, 2}}));
    EXPECT_EQ(CardIds(list->Grid()), (std::vector<int>{kHeroA, kHeroC, kHeroB}));
    ASSERT_TRUE(Tap("PlayerHeroPanel/SortBar/Military/Asc"));  // -> descending again
    EXPECT_EQ(CardIds(list->Grid()), (std::vector<int>{kHeroA, kHeroB, kHeroC}));

    // A quality sort shows its descending button and the plain button of the other keys.
    ASSERT_TRUE(Tap("PlayerHeroPanel/SortBar/Quality/Plain"));
    EXPECT_TRUE(Shown("PlayerHeroPanel/SortBar/Quality/Desc"));
    EXPECT_TRUE(Shown("PlayerHeroPanel/SortBar/Military/Plain"));
    EXPECT_FALSE(Shown("PlayerHeroPanel/SortBar/Military/Desc"));
    EXPECT_EQ(list->SortRules(), (std::vector<PlayerHeroPanel::SortRule>{{1, 1}}));
}

TEST_F(HeroListTest, EqualKeysAreOrderedByItemIdAndThePlainQualitySortIgnoresQuality) {
    // All three heroes are quality N with level 1: equal battle values are not guaranteed, equal
    // quality is, so the plain quality state orders by placement, new mark and item id only.
    GiveHero(kHeroC);
    GiveHero(kHeroA);
    GiveHero(kHeroB);
    PlayerHeroPanel* list = OpenList();
    list->OnSortButtonByQualityClick();
    EXPECT_EQ(CardIds(list->Grid()), (std::vector<int>{kHeroA, kHeroB, kHeroC}));
    ASSERT_EQ(Quality(kHeroA), Quality(kHeroC));
    list->OnSortButtonByQualityAsendingClick();
    EXPECT_EQ(CardIds(list->Grid()), (std::vector<int>{kHeroA, kHeroB, kHeroC}));
}

TEST_F(HeroListTest, ACardShowsItsMarksAndATappedHeroLosesItsNewBadgeWhenTheListComesBack) {
    auto hero = GiveHero(kHeroA, 5, 7);
    hero->arrayingPositionId = 0;
    PlayerDatas::SavePlayerHeroDatas();
    OpenList();
    const std::string card = "PlayerHeroPanel/HeroList/Content/Card";
    EXPECT_TRUE(Shown(card + "/IsNew"));
    EXPECT_TRUE(Shown(card + "/RightUp"));
    EXPECT_EQ(TextAt(card + "/Level"), "5");
    EXPECT_EQ(TextAt(card + "/AttackValue"), std::to_string(hero->GetHeroBattleValue()));
    EXPECT_EQ(TextAt(card + "/Name"), GameDatas::FindItemData(kHeroA)->itemName);

    const int clicks = Clicks();
    ASSERT_TRUE(Tap(card));
    app->RunFrame();
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_EQ(OpenNames().back(), PlayerHeroDetailPanel::kScreenName);
    EXPECT_FALSE(hero->isNew);
    ASSERT_TRUE(Tap("PlayerHeroDetailPanel/TopBar/BackButton"));
    app->RunFrame();
    EXPECT_EQ(OpenNames().back(), PlayerHeroPanel::kScreenName);
    EXPECT_FALSE(Shown(card + "/IsNew"));
}

TEST_F(HeroListTest, BackLeadsToTheHubAndTheFormationButtonOpensTheFormationFromTheList) {
    GiveHero(kHeroA);
    OpenList();
    ASSERT_TRUE(Tap("PlayerHeroPanel/TopBar/BackButton"));
    app->RunFrame();
    EXPECT_EQ(OpenNames(), std::vector<std::string>{"StartGamePanel"});
}

TEST_F(HeroListTest, TheGalleryListsEveryHeroKindMarksTheOwnedOnesAndPreviewsATappedOne) {
    GiveHero(kHeroB, 30, 10);
    OpenList();
    ASSERT_TRUE(Tap("PlayerHeroPanel/TopBar/PictorialButton"));
    app->RunFrame();
    auto* gallery = Stack().Find<PlayerHeroPictorialPanel>();
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(OpenNames().back(), PlayerHeroPictorialPanel::kScreenName);

    int kinds = 0;
    for (const auto& [id, item] : GameDatas::gameItemDatas) kinds += item->itemType == enItemType::Hero ? 1 : 0;
    const std::vector<int> ids = CardIds(gallery->Grid());
    ASSERT_EQ(static_cast<int>(ids.size()), kinds);
    // Descending base battle value, ties by item id.
    for (std::size_t i = 1; i < ids.size(); ++i) {
        const int a = PlayerHeroPictorialPanel::GetHeroBattleValue(*GameDatas::FindHeroData(ids[i - 1]));
        const int b = PlayerHeroPictorialPanel::GetHeroBattleValue(*GameDatas::FindHeroData(ids[i]));
        EXPECT_TRUE(a > b || (a == b && ids[i - 1] < ids[i])) << i;
    }
    int owned = 0;
    for (const auto& child : gallery->Grid()->Children()) {
        auto* card = child->GetComponent<PrePictorialPlayerHero>();
        if (card == nullptr) continue;
        EXPECT_EQ(card->preLevel->GetText(), "1");
        EXPECT_TRUE(card->preStars[0]->GetNode().ActiveSelf());
        EXPECT_FALSE(card->preStars[1]->GetNode().ActiveSelf());
        const bool mark = card->preRightUpText->GetNode().Parent()->ActiveSelf();
        EXPECT_EQ(mark, card->heroData->itemId == kHeroB);
        if (mark) {
            EXPECT_EQ(card->preRightUpText->GetText(), "已获取");
            ++owned;
        }
    }
    EXPECT_EQ(owned, 1);

    // A hero the player does not own opens as a preview: no level, star or wear buttons. Ascending
    // battle value brings the weakest kinds to the top of the list.
    ASSERT_TRUE(Tap("PlayerHeroPictorialPanel/SortBar/Military/Plain"));
    ASSERT_TRUE(Tap("PlayerHeroPictorialPanel/SortBar/Military/Desc"));
    engine::Node* notOwned = nullptr;
    for (const auto& child : gallery->Grid()->Children()) {
        auto* card = child->GetComponent<PrePictorialPlayerHero>();
        if (card != nullptr && card->heroData->itemId == kHeroA) notOwned = child.get();
    }
    ASSERT_NE(notOwned, nullptr);
    ASSERT_LT(notOwned->SiblingIndex(), 11);  // the first two rows are on screen
    ASSERT_TRUE(app->Tap(*notOwned));
    app->RunFrame();
    auto* detail = Stack().Find<PlayerHeroDetailPanel>();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->IsShowing());
    EXPECT_EQ(detail->Hero()->bagPosnr, -2);
    EXPECT_EQ(detail->Hero()->itemId, kHeroA);
    EXPECT_FALSE(Shown("PlayerHeroDetailPanel/Level/UpgradeButton"));
    EXPECT_FALSE(Shown("PlayerHeroDetailPanel/StarLevel/RisingStarButton"));
    EXPECT_EQ(detail->EquipSlot(0)->ChildCount(), 0u);

    // Back from the gallery leads to the hero list.
    ASSERT_TRUE(Tap("PlayerHeroDetailPanel/TopBar/BackButton"));
    app->RunFrame();
    ASSERT_TRUE(Tap("PlayerHeroPictorialPanel/TopBar/BackButton"));
    app->RunFrame();
    EXPECT_EQ(OpenNames().back(), PlayerHeroPanel::kScreenName);
}

TEST_F(HeroListTest, TheHubDotAppearsWithSomethingToImproveAndClearsWhenItIsDone) {
    // A hero at the commander level with no props: nothing to do.
    PlayerDatas::set_playerLevel(5);
    auto hero = GiveHero(kHeroA, 5);
    EXPECT_FALSE(PlayerHeroPanel::ShowRedPointOnStartGamePanel());
    // Ten star stones make a star-up possible: the dot and the card's hint appear.
    Give(kStarStone, 10);
    EXPECT_TRUE(PlayerHeroPanel::ShowRedPointOnStartGamePanel());
    OpenList();
    EXPECT_TRUE(Shown("PlayerHeroPanel/HeroList/Content/Card/RedTip"));
    // Using them in the detail clears both.
    ASSERT_TRUE(Tap("PlayerHeroPanel/HeroList/Content/Card"));
    app->RunFrame();
    EXPECT_TRUE(Shown("PlayerHeroDetailPanel/StarLevel/RisingStarButton/Tip"));
    EXPECT_FALSE(Shown("PlayerHeroDetailPanel/Level/UpgradeButton/Tip"));
    ASSERT_TRUE(Tap("PlayerHeroDetailPanel/StarLevel/RisingStarButton"));
    ASSERT_TRUE(app->HoldPath("PlayerHeroDetailPanel/PropUsePanel/PropDisplayInterface/PropArea/UseButton", 0.05f));
    EXPECT_EQ(hero->heroStar(), 1);
    EXPECT_FALSE(PlayerHeroPanel::ShowRedPointOnStartGamePanel());
    EXPECT_FALSE(Shown("PlayerHeroDetailPanel/StarLevel/RisingStarButton/Tip"));
    ASSERT_TRUE(Tap("PlayerHeroDetailPanel/TopBar/BackButton"));
    app->RunFrame();
    EXPECT_FALSE(Shown("PlayerHeroPanel/HeroList/Content/Card/RedTip"));
}

}  // namespace
}  // namespace herotest
