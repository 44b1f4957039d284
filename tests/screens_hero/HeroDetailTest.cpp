// The hero detail and its prop-use window, driven by taps and holds: level by a single press and by
// hold (the waits counted), star-up with stones and with the hero's own fragments, a new war-skill and
// a wash, the stars and slots shown, navigation between heroes, and every way a hold must stop.
#include <gtest/gtest.h>

#include <SDL_events.h>

#include <string>
#include <vector>

#include "HeroScreenFixture.h"
#include "data/GameDatas.h"
#include "engine/Time.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/hero/HeroScreenCommon.h"
#include "screens/hero/PlayerHeroDetailPanel.h"
#include "screens/hero/PlayerHeroPanel.h"
#include "screens/hero/PropUseRepeater.h"
#include "shell/PreGameItem.h"

namespace herotest {
namespace {

// Node paths from the scene root, each built on the one before. They are defined in this order
// because namespace-scope strings in one file are initialized from top to bottom.
const std::string kDetail = "PlayerHeroDetailPanel/";
const std::string kWindow = kDetail + "PropUsePanel/PropDisplayInterface/";
const std::string kUseButton = kWindow + "PropArea/UseButton";
const std::string kSingleUse = kWindow + "PropArea/SingleUseButton";

class HeroDetailTest : public HeroScreenTest {
protected:
    // Opens the hero list and taps the card of `hero` (so the navigation list exists).
    PlayerHeroDetailPanel* OpenFromList(const std::shared_ptr<PlayerHeroData>& hero) {
        Stack().Push(PlayerHeroPanel::kScreenName, engine::ScreenArgs(0));
        app->RunFrame();
        auto* list = Stack().Find<PlayerHeroPanel>();
        // The card is recognised by comparing the shared pointers, so hero must be the very object
        // held in the player's list and not a copy with the same id.
        for (const auto& child : list->Grid()->Children()) {
            auto* card = child->GetComponent<PreValhallaTemplePlayerHero>();
            if (card != nullptr && card->playerHeroData == hero) {
                EXPECT_TRUE(app->Tap(*child));
                app->RunFrame();
            }
        }
        return Detail();
    }
    // Pushes the detail straight onto the stack without the hero list, for tests where no
    // navigation order may exist yet.
    PlayerHeroDetailPanel* OpenDirect(const std::shared_ptr<PlayerHeroData>& hero) {
        Stack().Push(PlayerHeroDetailPanel::kScreenName, engine::ScreenArgs(0, hero));
        app->RunFrame();
        return Detail();
    }
    PlayerHeroDetailPanel* Detail() { return Stack().Find<PlayerHeroDetailPanel>(); }
    // Returns the ids in display order, so tests can check both which props are offered and how
    // they are sorted. Children without a prop cell are skipped.
    std::vector<int> ListedProps() {
        std::vector<int> ids;
        for (const auto& child : Detail()->PropListNode()->Children()) {
            if (auto* cell = child->GetComponent<PrePropUseCell>()) ids.push_back(cell->itemId);
        }
        return ids;
    }
    // Needs the prop window to exist, because the found node is dereferenced without a check.
    engine::Vec2 UseButtonPoint() { return app->ScreenPointOf(*app->FindPath(kUseButton)); }
    // Holds the use button with the mouse and records the game time of every use (a change of the
    // count of `itemId`) until `uses` were made or `maxFrames` ran; the button stays down.
    std::vector<double> HoldAndRecord(int itemId, int uses, int maxFrames) {
        std::vector<double> times;
        int before = Owned(itemId);
        app->PointerDownScreen(UseButtonPoint());
        for (int f = 0; f < maxFrames && static_cast<int>(times.size()) < uses; ++f) {
            app->RunFrame();
            const int now = Owned(itemId);
            // Adds one entry per unit that disappeared. A drop from 10 to 8 within a frame gives
            // two entries with the same time, so the result matches the number of uses for props
            // that cost one each.
            for (int k = now; k < before; ++k) times.push_back(engine::Time::time());
            before = now;
        }
        return times;
    }
    // A second finger taps a node while the mouse stays down elsewhere.
    void FingerTap(const std::string& path) {
        // SDL finger coordinates run from 0 to 1 across the window, so the pixel position is
        // divided by the screen size: x 960 on a 1920 wide screen becomes 0.5.
        const engine::Vec2 p = app->ScreenPointOf(*app->FindPath(path));
        const engine::Vec2 screen = app->ScreenSize();
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.fingerId = 3;
        e.tfinger.x = p.x / screen.x;
        e.tfinger.y = p.y / screen.y;
        app->Input().Push(e);
        // Press and release are handled in separate frames, as with a real finger.
        app->RunFrame();
        e.type = SDL_FINGERUP;
        app->Input().Push(e);
        app->RunFrame();
    }
    // The result is the net loss of the prop over the given frames; 0 means that nothing was used.
    int UsesDuring(int itemId, int frames) {
        const int before = Owned(itemId);
        app->RunFrames(frames);
        return before - Owned(itemId);
    }
};

TEST_F(HeroDetailTest, APotionPressedOnceGivesOneUseWithItsCostShown) {
    auto hero = GiveHero(kHeroA, 1);
    Give(kSmallPotion, 10);
    Give(kMiddlePotion, 2);
    // Taken before the window opens, so the later comparison would also reveal gold spent merely
    // by opening it.
    const int gold = Gold();
    OpenFromList(hero);
    ASSERT_TRUE(Tap(kDetail + "Level/UpgradeButton"));
    ASSERT_TRUE(Detail()->PropWindowShown());
    EXPECT_EQ(ListedProps(), (std::vector<int>{kSmallPotion, kMiddlePotion}));
    EXPECT_EQ(Detail()->UsedPropId(), kSmallPotion);
    // The price is read from the game's table, so the test still holds when the table value
    // changes.
    const int price = *GameDatas::goldConsumeTypeDatas.find(enGoldConsumeType::HeroUpgrade);
    EXPECT_EQ(TextAt(kWindow + "PropArea/HoldCost/NeedGold"), std::to_string(price));
    EXPECT_EQ(TextAt(kWindow + "PropArea/HoldCost/NeedProp"), "x1");
    EXPECT_EQ(TextAt(kWindow + "PropNameAndImage/PropImage/BgImage/PropQuantity"), "x10");
    EXPECT_TRUE(Shown(kUseButton));
    EXPECT_FALSE(Shown(kSingleUse));

    ASSERT_TRUE(Tap(kUseButton));
    EXPECT_EQ(Owned(kSmallPotion), 9);
    EXPECT_EQ(Gold(), gold - price);
    EXPECT_GT(hero->heroLevel(), 1);
    EXPECT_EQ(LastPrompt(), "成功提升英雄等级！");
    EXPECT_EQ(TextAt(kDetail + "Level/HeroLevel"), std::to_string(hero->heroLevel()));
    EXPECT_EQ(TextAt(kWindow + "PropNameAndImage/PropImage/BgImage/PropQuantity"), "x9");
    // Sixty frames are about one second, well beyond the first repeat wait of 0.24 s, so a
    // repetition that survived the release would show up here.
    app->RunFrames(60);
    EXPECT_EQ(Owned(kSmallPotion), 9);  // released: no more uses

    // The choice survives a refresh: the middle potion stays selected after its use.
    ASSERT_NE(Detail()->PropListNode()->Child(1), nullptr);
    // Child 1 is the middle potion, as the listed order above showed. One remains after the use,
    // so the cell still exists and can stay selected.
    ASSERT_TRUE(app->Tap(*Detail()->PropListNode()->Child(1)));
    ASSERT_TRUE(Tap(kUseButton));
    EXPECT_EQ(Owned(kMiddlePotion), 1);
    EXPECT_EQ(Detail()->UsedPropId(), kMiddlePotion);
}

TEST_F(HeroDetailTest, HoldingUsesOnceAtThePressThenAfterTheGivenWaitsThenEveryFrame) {
    auto hero = GiveHero(kHeroA, 1);
    Give(kSmallPotion, 60);
    OpenFromList(hero);
    ASSERT_TRUE(Tap(kDetail + "Level/UpgradeButton"));
    // The waits below add up to 0.94 s, so 300 frames leave ample room for the 12 uses; the limit
    // ends the loop if the repetition stalls.
    const std::vector<double> times = HoldAndRecord(kSmallPotion, 12, 300);
    ASSERT_EQ(times.size(), 12u);
    const double frame = 1.0 / 60.0;
    // Entry i - 1 is the gap between use i and use i + 1. Twelve uses have eleven gaps, of which
    // the first six shrink to 0.04 s and the rest are zero.
    const double waits[] = {0.24, 0.22, 0.19, 0.15, 0.10, 0.04, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (int i = 1; i < 12; ++i) {
        const double gap = times[static_cast<std::size_t>(i)] - times[static_cast<std::size_t>(i - 1)];
        const double wait = waits[i - 1];
        EXPECT_NEAR(PropUseRepeater::WaitAfterUse(i), wait, 1e-5) << i;
        if (wait > 0.0) {
            // Uses happen on frame boundaries, so a gap may exceed its wait by less than one
            // frame. For the first wait of 0.24 s the gap must lie between 0.24 and about 0.257 s;
            // 15 frames give 0.25 s.
            EXPECT_GE(gap, wait - 1e-6) << "use " << i + 1;
            EXPECT_LT(gap, wait + frame + 1e-6) << "use " << i + 1;
        } else {
            // A wait of zero still takes one frame, so the fastest rate is one use per frame.
            EXPECT_NEAR(gap, frame, 1e-6) << "use " << i + 1;
        }
    }
    app->PointerUpScreen(UseButtonPoint());
    app->RunFrame();
    EXPECT_EQ(UsesDuring(kSmallPotion, 60), 0);
    EXPECT_FALSE(Detail()->UseRepetitionRunning());
    // The total also covers the frame in which the button was released, which UsesDuring above did
    // not measure.
    EXPECT_EQ(Owned(kSmallPotion), 60 - 12);
}

// Each way a hold must end while the button is still down.
struct StopCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*stop)(engine::App& app);
};

TEST_F(HeroDetailTest, AHoldStopsWhenFocusChangesOrThePanelHidesEvenWithTheButtonDown) {
    // The order matters: the second case regains the focus that the first one took away, and the
    // panel is closed last because that case leaves nothing open to reuse.
    const StopCase cases[] = {
        {"focus lost", [](engine::App& a) { a.SetApplicationFocus(false); }},
        {"focus regained", [](engine::App& a) { a.SetApplicationFocus(true); }},
        {"panel closed by the back key", [](engine::App& a) { a.PressKey(SDLK_ESCAPE); }},
    };
    auto hero = GiveHero(kHeroA, 1);
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for every case, so a hold cannot end simply because the potions ran out.
        Give(kSmallPotion, 100);
        // The first case opens the panel and the window. Later cases reopen just what the one
        // before has closed.
        if (!Stack().IsOpen(PlayerHeroDetailPanel::kScreenName)) OpenFromList(hero);
        if (!Detail()->PropWindowShown()) {
            ASSERT_TRUE(Tap(kDetail + "Level/UpgradeButton"));
        }
        // Three uses prove that the repetition is really running before it is interrupted; a
        // single use could come from the press alone.
        ASSERT_EQ(HoldAndRecord(kSmallPotion, 3, 120).size(), 3u);
        c.stop(*app);
        app->RunFrame();
        // Ninety frames are 1.5 s, longer than any wait between uses, so a repetition that was
        // still alive would use a potion in this time.
        EXPECT_EQ(UsesDuring(kSmallPotion, 90), 0);  // the mouse is still down
        // The mouse must be up before the next case, which starts with a new press.
        app->PointerUpScreen(UseButtonPoint());
        app->RunFrame();
    }
}

TEST_F(HeroDetailTest, AHoldStopsWhenAnotherFingerClosesTheWindow) {
    auto hero = GiveHero(kHeroA, 1);
    Give(kSmallPotion, 100);
    OpenFromList(hero);
    ASSERT_TRUE(Tap(kDetail + "Level/UpgradeButton"));
    ASSERT_EQ(HoldAndRecord(kSmallPotion, 3, 120).size(), 3u);
    // The finger is a separate pointer, so the mouse press on the use button is not released by
    // this tap.
    FingerTap(kWindow + "TopPart/CloseButton");
    EXPECT_FALSE(Detail()->PropWindowShown());
    EXPECT_EQ(UsesDuring(kSmallPotion, 90), 0);  // the mouse is still down
    app->PointerUpScreen(UseButtonPoint());
    app->RunFrame();
}

TEST_F(HeroDetailTest, AHoldStopsWhenThePropRunsOutAndTheWindowStaysOpenAndEmpty) {
    auto hero = GiveHero(kHeroA, 1);
    Give(kSmallPotion, 3);
    OpenFromList(hero);
    ASSERT_TRUE(Tap(kDetail + "Level/UpgradeButton"));
    // With three potions the uses fall at about 0, 0.24 and 0.46 s. The fourth would be due near
    // 0.65 s, well inside the two seconds of the hold, and finds nothing left.
    ASSERT_TRUE(app->HoldPath(kUseButton, 2.0f));
    EXPECT_EQ(Owned(kSmallPotion), 0);
    EXPECT_TRUE(Detail()->PropWindowShown());
    EXPECT_TRUE(ListedProps().empty());
    EXPECT_FALSE(Shown(kUseButton));
    EXPECT_FALSE(Shown(kSingleUse));
    EXPECT_FALSE(Shown(kWindow + "PropNameAndImage/PropName"));
    EXPECT_FALSE(Detail()->UseRepetitionRunning());
}

TEST_F(HeroDetailTest, ASecondPressStopsTheRepetitionOfTheFirst) {
    auto hero = GiveHero(kHeroA, 1);
    Give(kSmallPotion, 200);
    OpenFromList(hero);
    ASSERT_TRUE(Tap(kDetail + "Level/UpgradeButton"));
    // Two uses show that the mouse's repetition has begun before the finger joins in.
    ASSERT_EQ(HoldAndRecord(kSmallPotion, 2, 60).size(), 2u);
    // A second finger presses the same button while the mouse holds it, then lifts.
    const engine::Vec2 p = UseButtonPoint();
    const engine::Vec2 screen = app->ScreenSize();
    SDL_Event down{};
    down.type = SDL_FINGERDOWN;
    down.tfinger.fingerId = 7;
    down.tfinger.x = p.x / screen.x;
    down.tfinger.y = p.y / screen.y;
    app->Input().Push(down);
    // Five frames are about 0.08 s, shorter than the first repeat wait of 0.24 s, so the finger
    // lifts before a repetition of its own would be due.
    app->RunFrames(5);
    // Copied from the press so that finger id and position match; SDL ties a release to its press
    // by the finger id.
    SDL_Event up = down;
    up.type = SDL_FINGERUP;
    app->Input().Push(up);
    app->RunFrame();
    // Nothing keeps using props once the finger that pressed last has lifted.
    EXPECT_EQ(UsesDuring(kSmallPotion, 120), 0);
    EXPECT_FALSE(Detail()->UseRepetitionRunning());
    app->PointerUpScreen(p);
    app->RunFrame();
}

TEST_F(HeroDetailTest, StarUpTakesStonesOrTheHerosOwnFragmentsButNeverAnotherHerosFragments) {
    auto hero = GiveHero(kHeroA, 10, 0);
    // The amounts are exact: 10 stones pay for the first star and 15 fragments for the second, so
    // both counts must end at 0.
    Give(kStarStone, 10);
    Give(kFragmentA, 15);
    Give(kFragmentB, 500);
    OpenFromList(hero);
    ASSERT_TRUE(Tap(kDetail + "StarLevel/RisingStarButton"));
    // The other hero's fragments are missing from the list although 500 are owned, so they cannot
    // even be selected.
    EXPECT_EQ(ListedProps(), (std::vector<int>{kStarStone, kFragmentA}));
    EXPECT_EQ(TextAt(kWindow + "PropArea/HoldCost/NeedProp"), "x10");
    ASSERT_TRUE(Tap(kUseButton));
    EXPECT_EQ(hero->heroStar(), 1);
    EXPECT_EQ(Owned(kStarStone), 0);
    EXPECT_EQ(LastPrompt(), "升星成功！");
    // The stones are gone: the fragments are selected and cost 15 for the next star.
    EXPECT_EQ(ListedProps(), (std::vector<int>{kFragmentA}));
    EXPECT_EQ(TextAt(kWindow + "PropArea/HoldCost/NeedProp"), "x15");
    ASSERT_TRUE(Tap(kUseButton));
    EXPECT_EQ(hero->heroStar(), 2);
    EXPECT_EQ(Owned(kFragmentA), 0);
    EXPECT_EQ(Owned(kFragmentB), 500);
    EXPECT_EQ(TextAt(kDetail + "StarLevel/HeroStar"), "2");
}

TEST_F(HeroDetailTest, AStarReachingAMultipleOfFivePlaysTheExtraSoundAndOpensASlot) {
    // Starts one star short, so a single use reaches 5, the star count at which the first slot
    // opens.
    auto hero = GiveHero(kHeroA, 10, 4);
    Give(kStarStone, 30);
    OpenFromList(hero);
    ASSERT_TRUE(Tap(kDetail + "StarLevel/RisingStarButton"));
    // The sound is counted from here because the play count is cumulative and may already include
    // earlier plays.
    const int before = audio->EffectPlayCount("Audio/Sounds/Cj014");
    ASSERT_TRUE(Tap(kUseButton));
    EXPECT_EQ(hero->heroStar(), 5);
    EXPECT_EQ(audio->EffectPlayCount("Audio/Sounds/Cj014"), before + 1);
    int unlocked = 0;
    // Counts the cells that are open but empty. The hero has no war-skill yet, so the newly opened
    // slot is the one expected.
    for (const auto& child : Detail()->SkillGridNode()->Children()) unlocked += child->GetComponent<PreUnlockedFightingSkill>() ? 1 : 0;
    EXPECT_EQ(unlocked, 1);
}

TEST_F(HeroDetailTest, ANewWarSkillFillsTheEmptySlotAndAWashReplacesOnlyTheChosenSkill) {
    auto hero = GiveHero(kHeroA, 10, 10);  // two slots
    // One stone for each of the two slots, so the second use must both fill the last slot and
    // empty the stock.
    Give(kSkillStone, 2);
    Give(kWashStoneSure, 3);
    OpenFromList(hero);
    ASSERT_TRUE(Tap(kDetail + "Skills/Content/UnlockedSkillCell/AddButton"));
    ASSERT_TRUE(Detail()->PropWindowShown());
    EXPECT_TRUE(Shown(kSingleUse));
    EXPECT_FALSE(Shown(kUseButton));
    ASSERT_TRUE(Tap(kSingleUse));
    EXPECT_EQ(LastPrompt(), "增加战技成功！");
    ASSERT_TRUE(Tap(kSingleUse));
    ASSERT_EQ(hero->zhanJiList.size(), 2u);
    EXPECT_EQ(Owned(kSkillStone), 0);
    // The window stands on the right for war-skills: its close button is the left one there.
    EXPECT_FALSE(Shown(kWindow + "TopPart/CloseButton"));
    ASSERT_TRUE(Tap(kWindow + "TopPart/LeftCloseButton"));
    app->RunFrame();

    // Wash the second slot: the first keeps its skill, the chosen cell shows the new one in place.
    const int first = *hero->zhanJiList.find(0);
    // This node is kept across all three washes. The checks below therefore hold only if the panel
    // updates the cell in place instead of rebuilding the grid.
    engine::Node* secondCell = Detail()->SkillGridNode()->Child(1);
    ASSERT_NE(secondCell, nullptr);
    ASSERT_NE(secondCell->GetComponent<PreOwnedFightingSkill>(), nullptr);
    ASSERT_TRUE(app->Tap(*secondCell->Find("ResetButton")));
    EXPECT_TRUE(secondCell->Find("IsChoose")->ActiveSelf());
    const int price = *GameDatas::goldConsumeTypeDatas.find(enGoldConsumeType::HeroResetZhanJi);
    EXPECT_EQ(TextAt(kWindow + "PropArea/SingleCost/NeedGold"), std::to_string(price));
    const int gold = Gold();
    // Three washes in a row without choosing the slot again: the selection has to survive each
    // refresh for the second and third to succeed.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Tap(kSingleUse));
    EXPECT_EQ(Owned(kWashStoneSure), 0);
    EXPECT_EQ(Gold(), gold - 3 * price);
    EXPECT_EQ(*hero->zhanJiList.find(0), first);
    auto* cell = secondCell->GetComponent<PreOwnedFightingSkill>();
    // The new skill is random as far as the test is concerned, so the cell is compared with the
    // hero's data instead of a fixed id.
    EXPECT_EQ(cell->pair.second, *hero->zhanJiList.find(1));
    EXPECT_EQ(cell->skillName->GetText(), GameDatas::skillDatas.find(*hero->zhanJiList.find(1))->skillName);
    EXPECT_TRUE(secondCell->Find("IsChoose")->ActiveSelf());

    // War-skills have no locks: the skill seal stone (a LockingSkill prop) opens no window.
    ASSERT_TRUE(Tap(kWindow + "TopPart/LeftCloseButton"));
    Give(68, 5);
    // Guards the check that follows: if item 68 had another type, an empty list would prove
    // nothing.
    ASSERT_EQ(GameDatas::FindItemData(68)->itemType, enItemType::LockingSkill);
    // Called directly, with the stones owned, so the empty list cannot be put down to a missing
    // prop.
    Detail()->RefreshPropUseInterface(enPropUseType::LockingSkill, {});
    EXPECT_FALSE(Detail()->PropWindowShown());
    EXPECT_TRUE(ListedProps().empty());
}

TEST_F(HeroDetailTest, SlotsShowOwnedEmptyAndLockedCellsWithTheStarThatOpensThem) {
    auto hero = GiveHero(kHeroA, 10, 12);  // two slots
    // Takes the id of the last entry in the skill table and puts it into slot 0 directly, without
    // spending a stone.
    hero->zhanJiList.insert(0, GameDatas::skillDatas.entry(GameDatas::skillDatas.size() - 1).first);
    OpenFromList(hero);
    std::vector<std::string> kinds;
    std::vector<std::string> labels;
    // A cell's kind is told by the component it carries. Kinds are collected in child order, so
    // the test checks the sequence as well as the counts.
    for (const auto& child : Detail()->SkillGridNode()->Children()) {
        if (child->GetComponent<PreOwnedFightingSkill>()) kinds.push_back("owned");
        if (child->GetComponent<PreUnlockedFightingSkill>()) kinds.push_back("empty");
        if (auto* locked = child->GetComponent<PreLockedFightingSkill>()) {
            kinds.push_back("locked");
            labels.push_back(locked->skillPosion->GetText());
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"owned", "empty", "locked", "locked", "locked"}));
    // The locked cells are slots 2, 3 and 4, which open at 15, 20 and 25 stars.
    EXPECT_EQ(labels, (std::vector<std::string>{"15星级才解锁", "20星级才解锁", "25星级才解锁"}));
}

TEST_F(HeroDetailTest, StarsAreDrawnInTiersOfFive) {
    struct Case {
        int stars;
        std::vector<int> tiers;
    };
    // The five images share the stars evenly and the leftmost ones get the remainder. With 7 stars
    // every image has tier 1 and the first two rise to tier 2; with 25 all five reach tier 5.
    const Case cases[] = {{0, {0, 0, 0, 0, 0}}, {5, {1, 1, 1, 1, 1}}, {6, {2, 1, 1, 1, 1}},
                          {7, {2, 2, 1, 1, 1}}, {25, {5, 5, 5, 5, 5}}};
    for (const Case& c : cases) {
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(herosc::StarSprite(c.stars, k), "HeroDetailImages/star_" + std::to_string(c.tiers[static_cast<std::size_t>(k)]))
                << c.stars << " stars, image " << k;
        }
    }
}

TEST_F(HeroDetailTest, SevenAttributeRowsInTheirOrderAndFormat) {
    auto hero = GiveHero(kHeroA, 10, 3);
    OpenFromList(hero);
    // Expected values come from the hero's own attributes, so the test checks labels, order and
    // format and does not depend on the numbers in the hero table.
    const BattleUnitAttributes a = hero->GetHeroAttributes();
    std::vector<std::string> rows;
    for (const auto& child : Detail()->AttributeGridNode()->Children()) {
        if (auto* row = child->GetComponent<PreHeroAttribute>()) rows.push_back(row->attriName->GetText() + "=" + row->attriValue->GetText());
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"攻击力=" + std::to_string(a.attack), "血=" + std::to_string(a.maxBlood),
                                              "暴击率=" + herosc::PercentText(a.criticalProb),
                                              "暴伤=" + herosc::PercentText(a.criticalDamage),
                                              "攻速=" + herosc::FloatText(a.attackSpeed),
                                              "移速=" + herosc::FloatText(a.moveSpeed),
                                              "攻击距离=" + herosc::FloatText(a.attackDistance)}));
    // The rows above use the same formatter as the expected text, so these two literals pin the
    // format itself: 0.125 keeps its decimal, while 0.3 is shown without a trailing ".0".
    EXPECT_EQ(herosc::PercentText(0.125f), "12.5%");
    EXPECT_EQ(herosc::PercentText(0.3f), "30%");
    EXPECT_EQ(TextAt(kDetail + "HeroArea/AttackValue"), std::to_string(hero->GetHeroBattleValue()));
}

TEST_F(HeroDetailTest, LeftRightAndSwipesWalkTheHeroListOrder) {
    auto a = GiveHero(kHeroA, 30);
    auto b = GiveHero(kHeroB, 20);
    auto c = GiveHero(kHeroC, 10);
    // Gives all three heroes the same isNew value, so that this flag cannot influence their order
    // in the list.
    for (auto& h : {a, b, c}) h->isNew = false;
    PlayerDatas::SavePlayerHeroDatas();
    // Starts on the middle hero, where both directions are possible; at either end one of the
    // buttons is hidden.
    OpenFromList(b);  // the list is a, b, c (battle value descending)
    const auto* order = PlayerHeroPanel::CurrentHeroList();
    ASSERT_NE(order, nullptr);
    // Compares shared pointers, so the list must hold these same hero objects in this order.
    ASSERT_EQ(*order, (PlayerHeroPanel::HeroList{a, b, c}));
    EXPECT_TRUE(Shown(kDetail + "HeroArea/LeftButton"));
    EXPECT_TRUE(Shown(kDetail + "HeroArea/RightButton"));
    ASSERT_TRUE(Tap(kDetail + "HeroArea/LeftButton"));
    EXPECT_EQ(Detail()->Hero(), a);
    EXPECT_FALSE(Shown(kDetail + "HeroArea/LeftButton"));
    ASSERT_TRUE(Tap(kDetail + "HeroArea/RightButton"));
    ASSERT_TRUE(Tap(kDetail + "HeroArea/RightButton"));
    EXPECT_EQ(Detail()->Hero(), c);
    EXPECT_FALSE(Shown(kDetail + "HeroArea/RightButton"));
    // A swipe to the right shows the previous hero; one of 10 pixels or less does nothing.
    engine::Node* area = app->FindPath(kDetail + "HeroArea/SwipeArea");
    const engine::Vec2 from = app->ScreenPointOf(*area) + engine::Vec2{0, 200};
    // The drag is 150 pixels, far over the limit of 10, and moves from c back to b.
    app->DragScreen(from, from + engine::Vec2{150, 0});
    EXPECT_EQ(Detail()->Hero(), b);
    app->DragScreen(from, from + engine::Vec2{-150, 0});
    EXPECT_EQ(Detail()->Hero(), c);
    // The short drag goes right on purpose: from c, the last hero, a swipe to the left has nowhere
    // to go and would pass even if it were counted.
    app->DragScreen(from, from + engine::Vec2{9, 0});
    EXPECT_EQ(Detail()->Hero(), c);
}

TEST_F(HeroDetailTest, OpenedBeforeAnyHeroListItHidesTheNavigationAndGetsItBackOnceTheListExists) {
    auto a = GiveHero(kHeroA, 30);
    auto b = GiveHero(kHeroB, 20);
    // A precondition that the test depends on: if a list had been left over from another test, the
    // buttons would be visible for the wrong reason.
    ASSERT_EQ(PlayerHeroPanel::CurrentHeroList(), nullptr);
    PlayerHeroDetailPanel* detail = OpenDirect(b);  // as a reward cell or the tutorial would
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->IsShowing());
    EXPECT_FALSE(Shown(kDetail + "HeroArea/LeftButton"));
    EXPECT_FALSE(Shown(kDetail + "HeroArea/RightButton"));
    // A swipe does nothing either.
    engine::Node* area = app->FindPath(kDetail + "HeroArea/SwipeArea");
    const engine::Vec2 from = app->ScreenPointOf(*area) + engine::Vec2{0, 200};
    // Rightwards is the direction that would show a, the stronger hero, if a navigation order
    // existed.
    app->DragScreen(from, from + engine::Vec2{150, 0});
    EXPECT_EQ(detail->Hero(), b);
    ASSERT_TRUE(Tap(kDetail + "TopBar/BackButton"));
    app->RunFrame();

    // Pushing the list builds the order. b comes after a in it, so the left button must now
    // appear.
    OpenFromList(b);
    EXPECT_TRUE(Shown(kDetail + "HeroArea/LeftButton"));
    ASSERT_TRUE(Tap(kDetail + "HeroArea/LeftButton"));
    // Read through the pointer from the first opening, so this also expects the panel object to be
    // reused after it was closed.
    EXPECT_EQ(detail->Hero(), a);
}

TEST_F(HeroDetailTest, AHeroRewardCellPreviewsTheHeroWithoutNavigationBeforeAnyHeroList) {
    GiveHero(kHeroA);
    // The hero list has never been built in this run; the cell opens the detail by its name.
    ASSERT_FALSE(static_cast<bool>(PreGameItem::openHeroPreview));
    PreGameItem* cell = PreGameItem::Create(app->Root());
    ASSERT_NE(cell, nullptr);
    // The player owns only kHeroA, so the detail has to show a hero that is not in the player's
    // list.
    cell->SetDatas(kHeroB, 1);
    // Placed last among its siblings so that other nodes under the root do not cover it and take
    // the tap.
    cell->GetNode().SetAsLastSibling();
    ASSERT_TRUE(app->Tap(cell->GetNode()));
    app->RunFrame();
    auto* detail = Detail();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->IsShowing());
    EXPECT_EQ(detail->Hero()->itemId, kHeroB);
    // The previewed hero has the position -2 instead of a place in the bag, and the upgrade button
    // is hidden for it below.
    EXPECT_EQ(detail->Hero()->bagPosnr, -2);
    EXPECT_FALSE(Shown(kDetail + "HeroArea/LeftButton"));
    EXPECT_FALSE(Shown(kDetail + "HeroArea/RightButton"));
    EXPECT_FALSE(Shown(kDetail + "Level/UpgradeButton"));
}

TEST_F(HeroDetailTest, RefusalsShowTheirPromptsAndChangeNothing) {
    // No potion: the window stays closed with the prompt.
    auto hero = GiveHero(kHeroA, 60);
    OpenFromList(hero);
    ASSERT_TRUE(Tap(kDetail + "Level/UpgradeButton"));
    EXPECT_FALSE(Detail()->PropWindowShown());
    EXPECT_EQ(LastPrompt(), "无经验药水,战神无法升级！");
    // At the commander level a potion is refused by the rule.
    Give(kSmallPotion, 2);
    // Now that a potion is owned the window does open; the refusal comes when the potion is used,
    // and the stock must stay at 2.
    ASSERT_TRUE(Tap(kDetail + "Level/UpgradeButton"));
    ASSERT_TRUE(Tap(kUseButton));
    EXPECT_EQ(LastPrompt(), "英雄等级不能高于指挥官等级(lv60)！");
    EXPECT_EQ(Owned(kSmallPotion), 2);
    // A hero at 25 stars is refused before the rule.
    ASSERT_TRUE(Tap(kWindow + "TopPart/CloseButton"));
    // Changed directly on the hero while the panel is open, so the refusal has to come from the
    // hero's current data and not from the stars shown earlier.
    hero->set_heroStar(25);
    // Plenty of stones rule out a shortage as the cause of the refusal, and the unchanged 200
    // shows that none were taken.
    Give(kStarStone, 200);
    ASSERT_TRUE(Tap(kDetail + "StarLevel/RisingStarButton"));
    ASSERT_TRUE(Tap(kUseButton));
    EXPECT_EQ(LastPrompt(), "已达到最高级！");
    EXPECT_EQ(Owned(kStarStone), 200);
}

}  // namespace
}  // namespace herotest
