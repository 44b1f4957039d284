// The formation screen as a player uses it: taps on cells, drags from the list onto the slots and
// between slots with their drop distances, single and double clicks on a figure, the three sort keys
// and their cycle, one-click deployment, battle values and the start of campaign and dungeon battles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ScreenFixture.h"
#include "data/GameDatas.h"
#include "engine/Time.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "battle/BattlePanel.h"
#include "screens/battle/BattleScreen.h"

namespace campaigntest {
namespace {

using Heroes = std::vector<std::shared_ptr<PlayerHeroData>>;

// Plays the formation screen through simulated taps and drags, then compares what the panel shows
// with the arrayingPositionId kept in the hero data, where -1 means out of the formation. The
// tests usually create heroes with Owned, then call Open, which stores the panel that the cell,
// slot and battle value helpers read. The hero objects are shared with the screen, so a test sees
// a move by reading the pointers it already holds. Drop points are screen positions: PointOf gives
// the centre and Pixels converts layout units to screen distance.
class Formation : public ScreenTest {
protected:
    // Owned heroes of different kinds and levels (hero i at level 1 + 3 i).
    Heroes Owned(int count) {
        Heroes heroes = AddHeroes(count);
        for (std::size_t i = 0; i < heroes.size(); ++i) heroes[i]->set_heroLevel(1 + 3 * static_cast<int>(i));
        // Saves only after the levels are set, so the stored heroes carry the same levels as those
        // in memory.
        PlayerDatas::SavePlayerHeroDatas();
        return heroes;
    }
    // The parameters stand in the opposite order to OpenFormation, so Open(1) means comeIn 1 on
    // level 1, not level 1 alone. It overwrites panel, and the helpers below dereference that
    // pointer, so call this before using them.
    ArrayingHeroPanel* Open(int comeIn = 0, int levelId = 1) {
        panel = OpenFormation(levelId, comeIn);
        return panel;
    }
    // Gives null when the panel has no cell for the hero. Drag callers dereference the result
    // straight away, so they need a hero that is in the list.
    engine::Node* CellNode(const std::shared_ptr<PlayerHeroData>& hero) const {
        PreArrayingHeroItem* cell = panel->CellOf(*hero);
        return cell != nullptr ? &cell->GetNode() : nullptr;
    }
    // The index is passed on without a range check here; the tests use 0 to 4, the five slots.
    engine::Node* Slot(int i) const { return panel->heroArryingGoList[static_cast<std::size_t>(i)]; }
    // Screen point `units` layout units to the right of a slot's centre.
    engine::Vec2 BesideSlot(int i, float units) const { return PointOf(*Slot(i)) + engine::Vec2{Pixels(units), 0.0f}; }
    // Results follow the order of the list passed in, not the order on screen: entry i is the slot
    // of heroes[i], or -1.
    std::vector<int> Positions(const Heroes& heroes) const {
        std::vector<int> p;
        for (const auto& h : heroes) p.push_back(h->arrayingPositionId);
        return p;
    }
    std::string BattleValueText(int slot) const { return panel->battleValues[static_cast<std::size_t>(slot)]->GetText(); }
    // A value counts as shown only if both the text and its direct parent are switched on, so the
    // panel may hide either one. Ancestors further up are not looked at.
    bool BattleValueShown(int slot) const {
        const engine::Node& text = panel->battleValues[static_cast<std::size_t>(slot)]->GetNode();
        return text.ActiveSelf() && text.Parent()->ActiveSelf();
    }

    // Works on its own copy of the list, so the caller's order stays as it was. The stable sort
    // leaves heroes of equal battle value in their incoming order.
    static Heroes StrongestFirst(Heroes heroes) {
        std::stable_sort(heroes.begin(), heroes.end(),
                         [](const auto& a, const auto& b) { return a->GetHeroBattleValue() > b->GetHeroBattleValue(); });
        return heroes;
    }

    // Owns nothing, and is null until a test opens the screen.
    ArrayingHeroPanel* panel = nullptr;
};

TEST_F(Formation, TappingCellsPlacesHeroesInTheFirstFreeSlotAndRemovesThem) {
    Heroes heroes = Owned(7);
    Open();
    EXPECT_TRUE(panel->disableBattleBegin->ActiveSelf());
    EXPECT_EQ(panel->heroArryingNum, 0);
    // The list opens strongest first.
    ASSERT_EQ(panel->playerHeroListNow.front(), StrongestFirst(heroes).front());
    for (int i = 0; i < 5; ++i) {
        // Taps follow the order of the heroes vector, not the strongest-first order on screen.
        // Hero i landing in slot i therefore shows that slots fill by tap order, not by strength
        // or list position.
        ASSERT_TRUE(Tap(CellNode(heroes[static_cast<std::size_t>(i)])));
        EXPECT_EQ(heroes[static_cast<std::size_t>(i)]->arrayingPositionId, i);
        ASSERT_NE(panel->FigureIn(i), nullptr);
        EXPECT_EQ(panel->FigureIn(i)->playerHeroData, heroes[static_cast<std::size_t>(i)]);
    }
    EXPECT_FALSE(panel->disableBattleBegin->ActiveSelf());
    EXPECT_EQ(panel->heroArryingNum, 5);
    EXPECT_TRUE(panel->CellOf(*heroes[0])->fightingFlgGo->ActiveSelf());
    EXPECT_FALSE(panel->CellOf(*heroes[5])->fightingFlgGo->ActiveSelf());
    // Every slot holds a figure: another hero stays where it is.
    ASSERT_TRUE(Tap(CellNode(heroes[5])));
    EXPECT_EQ(heroes[5]->arrayingPositionId, -1);
    EXPECT_EQ(Positions(heroes), (std::vector<int>{0, 1, 2, 3, 4, -1, -1}));
    // A placed hero's cell takes it out; the freed slot is the next one filled.
    ASSERT_TRUE(Tap(CellNode(heroes[2])));
    EXPECT_EQ(heroes[2]->arrayingPositionId, -1);
    EXPECT_EQ(panel->FigureIn(2), nullptr);
    ASSERT_TRUE(Tap(CellNode(heroes[6])));
    // Slots 0, 1, 3 and 4 are still held, so the first free one is 2, not a slot after the last
    // figure.
    EXPECT_EQ(heroes[6]->arrayingPositionId, 2);
    // Saved at once: the save read back has the same formation.
    const Heroes live = PlayerDatas::playerHeroDataList;
    // The copy in live holds its own shared pointers, so the heroes to compare with stay alive
    // even if reading replaces the entries of the static list.
    PlayerDatas::ReadPlayerHeroDatas();
    for (std::size_t i = 0; i < live.size(); ++i) {
        // Heroes are matched by index, so this also relies on the save keeping the order of the
        // list.
        EXPECT_EQ(PlayerDatas::playerHeroDataList[i]->arrayingPositionId, live[i]->arrayingPositionId);
    }
}

TEST_F(Formation, ACellDroppedNearASlotPlacesTheHeroAndOneDroppedTooFarDoesNothing) {
    Heroes heroes = Owned(3);
    Open();
    // Within 200 layout units of slot 3: placed there.
    engine::Node* cell = CellNode(heroes[0]);
    // The negative offset drops the cell 180 units to the left of the slot's centre, just inside
    // the limit of 200.
    Drag(PointOf(*cell), BesideSlot(3, -180.0f));
    EXPECT_EQ(heroes[0]->arrayingPositionId, 3);
    ASSERT_NE(panel->FigureIn(3), nullptr);
    EXPECT_EQ(panel->FigureIn(3)->playerHeroData, heroes[0]);
    EXPECT_EQ(panel->heroArryingNum, 1);
    // More than 200 units from every slot (below the front slot): nothing changes, the cell is back.
    Drag(PointOf(*CellNode(heroes[1])), PointOf(*Slot(0)) + engine::Vec2{Pixels(120.0f), Pixels(230.0f)});
    // The drop point was 120 units across and 230 down from slot 0, about 259 units away in a
    // straight line, since 120² + 230² = 67300.
    EXPECT_EQ(heroes[1]->arrayingPositionId, -1);
    ASSERT_NE(CellNode(heroes[1]), nullptr);
    EXPECT_TRUE(panel->grid->IsAncestorOf(CellNode(heroes[1])));
    // Still three cells for three heroes: the failed drag neither lost the lifted cell nor left a
    // copy behind.
    EXPECT_EQ(panel->Cells().size(), 3u);
    EXPECT_EQ(panel->heroArryingNum, 1);
}

TEST_F(Formation, ACellDroppedOnAnOccupiedSlotSendsTheOccupantBackToTheList) {
    Heroes heroes = Owned(3);
    Open();
    ASSERT_TRUE(Tap(CellNode(heroes[0])));
    ASSERT_EQ(heroes[0]->arrayingPositionId, 0);
    Drag(PointOf(*CellNode(heroes[1])), PointOf(*Slot(0)));
    EXPECT_EQ(heroes[1]->arrayingPositionId, 0);
    EXPECT_EQ(heroes[0]->arrayingPositionId, -1);
    EXPECT_EQ(panel->FigureIn(0)->playerHeroData, heroes[1]);
    EXPECT_FALSE(panel->CellOf(*heroes[0])->fightingFlgGo->ActiveSelf());
    // One hero came in and one went out, so the count stays at 1. A count raised on each drop
    // without allowing for the occupant would read 2 here.
    EXPECT_EQ(panel->heroArryingNum, 1);
}

TEST_F(Formation, FiguresSwapSlotsWhenDroppedOnEachOtherAndStayWhenDroppedFar) {
    Heroes heroes = Owned(2);
    Open();
    ASSERT_TRUE(Tap(CellNode(heroes[0])));
    ASSERT_TRUE(Tap(CellNode(heroes[1])));
    // Sounds gives a running count, so the tests take the value beforehand and check the
    // difference.
    const int pickUps = Sounds(enSoundType::Cj013);
    // Within 125 units of slot 1: the two heroes exchange their slots.
    Drag(PointOf(panel->FigureIn(0)->GetNode()), BesideSlot(1, 110.0f));
    EXPECT_EQ(Sounds(enSoundType::Cj013), pickUps + 1);
    EXPECT_EQ(heroes[0]->arrayingPositionId, 1);
    EXPECT_EQ(heroes[1]->arrayingPositionId, 0);
    EXPECT_EQ(panel->FigureIn(0)->playerHeroData, heroes[1]);
    EXPECT_EQ(panel->FigureIn(1)->playerHeroData, heroes[0]);
    // Onto an empty slot it simply moves.
    Frames(10);
    Drag(PointOf(panel->FigureIn(1)->GetNode()), PointOf(*Slot(4)));
    EXPECT_EQ(heroes[0]->arrayingPositionId, 4);
    EXPECT_EQ(panel->FigureIn(1), nullptr);
    // 140 units from the nearest slot is too far for a figure: nothing changes.
    Frames(10);
    // 140 units lies between the two limits: a cell from the list would still be accepted at up to
    // 200, while a figure is refused beyond 125. Slot 0 is occupied, so applying the wrong limit
    // would show up as a swap.
    Drag(PointOf(panel->FigureIn(4)->GetNode()), BesideSlot(0, 140.0f));
    EXPECT_EQ(heroes[0]->arrayingPositionId, 4);
    EXPECT_EQ(heroes[1]->arrayingPositionId, 0);
    ASSERT_NE(panel->FigureIn(4), nullptr);
    // No figure is left floating over the panel.
    int floating = 0;
    // Looks only at the panel's direct children, so figures standing inside their slots are not
    // counted. The count is taken before the next frame runs, so the dragged figure must already
    // be gone when Drag returns.
    for (const auto& child : panel->GetNode().Children()) floating += child->GetComponent<PreAnimationHeroItem>() != nullptr ? 1 : 0;
    Frames(1);
    EXPECT_EQ(floating, 0);
    Frames(30);
    EXPECT_EQ(heroes[0]->arrayingPositionId, 4) << "the drag's release must not count as a click";
}

TEST_F(Formation, AFigureLeavesAfterOneClickAndADoubleClickOpensTheHeroInstead) {
    Heroes heroes = Owned(2);
    Open();
    ASSERT_TRUE(Tap(CellNode(heroes[0])));
    ASSERT_TRUE(Tap(CellNode(heroes[1])));
    Frames(10);
    // Two clicks within 0.2 s: the hero stays and its detail is asked for.
    int clicks = Sounds(enSoundType::Cj001);
    ASSERT_TRUE(Tap(&panel->FigureIn(1)->GetNode()));
    // The first click is held back rather than acted on, which is what allows a second click to
    // turn it into a double click.
    EXPECT_TRUE(panel->FigureIn(1)->ClickPending());
    ASSERT_TRUE(Tap(&panel->FigureIn(1)->GetNode()));
    EXPECT_EQ(Sounds(enSoundType::Cj001), clicks + 1);
    // Waits well past the 0.2 s, so a first click that was still pending would by now have removed
    // the hero.
    Frames(30);
    EXPECT_EQ(heroes[1]->arrayingPositionId, 1);
    // The hero detail screen may not be registered. If it is, the double click opens it and the
    // test goes back to the formation for the next part; if not, the panel shows a prompt instead.
    if (engine::ScreenRegistry::Find(ArrayingHeroPanel::kHeroDetailScreen) != nullptr) {
        EXPECT_EQ(Top(), ArrayingHeroPanel::kHeroDetailScreen);
        Stack().BackTo(ArrayingHeroPanel::kScreenName, engine::ScreenArgs(0, GameDatas::levelDatas.find(1)));
    } else {
        EXPECT_EQ(PromptText(), ArrayingHeroPanel::kNotYetOpen);
    }
    // One click: after 0.2 s the click sounds and the hero leaves the formation.
    clicks = Sounds(enSoundType::Cj001);
    ASSERT_TRUE(Tap(&panel->FigureIn(0)->GetNode()));
    Frames(6);
    // Six frames after the tap the wait is still running, so the hero keeps its slot. Ten frames
    // later it has run out and the hero is gone.
    EXPECT_EQ(heroes[0]->arrayingPositionId, 0);
    Frames(10);
    EXPECT_EQ(heroes[0]->arrayingPositionId, -1);
    EXPECT_EQ(panel->FigureIn(0), nullptr);
    EXPECT_EQ(Sounds(enSoundType::Cj001), clicks + 1);
}

struct SortCase {
    const char* button;
    // The sortChoose value for this key in descending order; ascending is the next number. The
    // pairs are 1 and 2, 3 and 4, 5 and 6, and 0 stands for the default order by battle value.
    int descending;
    std::function<int(const PlayerHeroData&)> key;
};

TEST_F(Formation, EachSortKeyCyclesDescendingAscendingAndBackToBattleValue) {
    Heroes heroes = Owned(12);
    Open();
    ASSERT_TRUE(Tap(CellNode(heroes[3])));  // one placed hero: it leads the list whatever the order
    const SortCase cases[] = {
        {"SortBar/QualitySortButton", 1,
         [](const PlayerHeroData& h) { return static_cast<int>(GameDatas::FindHeroData(h.itemId)->itemQuality); }},
        {"SortBar/LocationSortButton", 3,
         [](const PlayerHeroData& h) { return static_cast<int>(GameDatas::FindHeroData(h.itemId)->battleUnitItemFeature); }},
        {"SortBar/FightingSortButton", 5, [](const PlayerHeroData& h) { return h.GetHeroBattleValue(); }},
    };
    auto battleValue = [](const PlayerHeroData& h) { return h.GetHeroBattleValue(); };
    // Shown order: the placed hero first, then the rest ordered by the key.
    auto expectOrder = [&](const std::function<int(const PlayerHeroData&)>& key, bool desc, const std::string& what) {
        const Heroes& list = panel->playerHeroListNow;
        // An ASSERT inside a lambda returns only from the lambda. A size mismatch skips the
        // remaining order checks, which could index out of range, but the test itself goes on.
        ASSERT_EQ(list.size(), heroes.size());
        EXPECT_EQ(list.front(), heroes[3]) << what;
        // Starts at 2 because entry 0 is the placed hero, which leads whatever its key. The first
        // pair compared is 1 and 2.
        for (std::size_t i = 2; i < list.size(); ++i) {
            // Equal neighbours are accepted in both directions, because several heroes can share a
            // quality or a feature.
            if (desc) EXPECT_GE(key(*list[i - 1]), key(*list[i])) << what << " at " << i;
            else EXPECT_LE(key(*list[i - 1]), key(*list[i])) << what << " at " << i;
        }
        // The cells stand in the same order.
        std::vector<PlayerHeroData*> cells;
        for (const auto& child : panel->grid->Children()) {
            // Children without the cell component and inactive ones are skipped, so only the cells
            // on show have to match the list one for one.
            auto* cell = child->GetComponent<PreArrayingHeroItem>();
            if (cell != nullptr && child->ActiveSelf()) cells.push_back(cell->playerHeroData.get());
        }
        ASSERT_EQ(cells.size(), list.size()) << what;
        for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(cells[i], list[i].get()) << what << " cell " << i;
    };
    // Must stay in the same order as cases, because k below serves as the index into this array.
    engine::Node* actives[] = {panel->qualityActiveObject, panel->locationActiveObject, panel->fightingActiveObject};
    for (const SortCase& c : cases) {
        engine::Node* button = panel->GetNode().Find(c.button);
        // Turns the descending value into the position of the key: 1 gives 0, 3 gives 1 and 5
        // gives 2.
        const int k = (c.descending - 1) / 2;
        engine::Node* asc = button->Find("ASC");
        engine::Node* desc = button->Find("DESC");
        ASSERT_TRUE(Tap(button));
        EXPECT_EQ(panel->sortChoose, c.descending);
        EXPECT_TRUE(panel->descOrder);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(actives[i]->ActiveSelf(), i == k) << c.button;
        EXPECT_TRUE(desc->ActiveSelf());
        EXPECT_FALSE(asc->ActiveSelf());
        expectOrder(c.key, true, std::string(c.button) + " descending");
        Frames(10);
        ASSERT_TRUE(Tap(button));
        EXPECT_EQ(panel->sortChoose, c.descending + 1);
        EXPECT_FALSE(panel->descOrder);
        EXPECT_TRUE(asc->ActiveSelf());
        EXPECT_FALSE(desc->ActiveSelf());
        expectOrder(c.key, false, std::string(c.button) + " ascending");
        Frames(10);
        ASSERT_TRUE(Tap(button));
        // The third tap on the same button leaves the key altogether, so no marker is lit and the
        // order is by battle value, descending.
        EXPECT_EQ(panel->sortChoose, 0);
        EXPECT_TRUE(panel->descOrder);
        for (engine::Node* a : actives) EXPECT_FALSE(a->ActiveSelf()) << c.button;
        expectOrder(battleValue, true, std::string(c.button) + " back to battle value");
        Frames(10);
    }
    // Another key's button starts that key from descending.
    ASSERT_TRUE(Tap(panel->GetNode().Find("SortBar/QualitySortButton")));
    Frames(10);
    ASSERT_TRUE(Tap(panel->GetNode().Find("SortBar/FightingSortButton")));
    // Quality stood at 1, yet the new key begins at its own descending value, 5, rather than
    // carrying on the cycle of the old one.
    EXPECT_EQ(panel->sortChoose, 5);
    EXPECT_FALSE(panel->qualityActiveObject->ActiveSelf());
    EXPECT_TRUE(panel->fightingActiveObject->ActiveSelf());
    // Reopening keeps the state.
    Stack().Pop();
    Open();
    EXPECT_EQ(panel->sortChoose, 5);
    EXPECT_TRUE(panel->fightingActiveObject->ActiveSelf());
}

TEST_F(Formation, OneClickDeploymentPutsTheStrongestHeroesOnTheSlotsInOrder) {
    Heroes heroes = Owned(3);
    Open();
    const Heroes ranked = StrongestFirst(heroes);
    // This hero takes slot 0 first. The deployment must therefore move it to slot 2 and not merely
    // fill the slots left free.
    ASSERT_TRUE(Tap(CellNode(ranked[2])));  // the weakest, placed by hand
    ASSERT_TRUE(TapPath("BottomBar/OneClickDeploymentButton", *panel));
    // Fewer heroes than slots: slots 0, 1, 2 strongest first, the rest empty.
    EXPECT_EQ(Positions(ranked), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(panel->FigureIn(3), nullptr);
    EXPECT_EQ(panel->FigureIn(4), nullptr);
    // Levels are set again from the index, so they now run from 1 to 22 for the eight heroes.
    Heroes more = Owned(8);  // the three again and five stronger ones
    Open();
    Frames(10);
    ASSERT_TRUE(TapPath("BottomBar/OneClickDeploymentButton", *panel));
    EXPECT_EQ(panel->heroArryingNum, 5);
    const Heroes byValue = StrongestFirst(PlayerDatas::playerHeroDataList);
    // The index serves as both rank and slot: the strongest hero stands in slot 0 and the fifth
    // strongest in slot 4.
    for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(byValue[static_cast<std::size_t>(slot)]->arrayingPositionId, slot);
    for (std::size_t i = 5; i < byValue.size(); ++i) EXPECT_EQ(byValue[i]->arrayingPositionId, -1);
}

TEST_F(Formation, TheOlderOneClickDeploymentReplacesWeakerHeroesKeepingTheirSlots) {
    const Heroes ranked = StrongestFirst(Owned(7));
    Open();
    // Switches the panel to the other deployment mode, which keeps the figures already placed as
    // its starting point instead of clearing the formation.
    panel->oneClickDeploysAfresh = false;
    ASSERT_TRUE(Tap(CellNode(ranked[6])));
    // The two weakest now hold slots 0 and 1, leaving three free. Those go to ranks 0 to 2, and
    // ranks 3 and 4 then push out the two placed here.
    ASSERT_TRUE(Tap(CellNode(ranked[5])));
    ASSERT_TRUE(TapPath("BottomBar/OneClickDeploymentButton", *panel));
    EXPECT_EQ(panel->heroArryingNum, 5);
    // The free slots went to the strongest; then the two weakest, placed first, gave their slots to the
    // two strongest left out.
    EXPECT_EQ(ranked[6]->arrayingPositionId, -1);
    EXPECT_EQ(ranked[5]->arrayingPositionId, -1);
    // Checks only that each of the five strongest has a slot, not which one, since the
    // replacements inherit the slots of those they push out.
    for (int i = 0; i < 5; ++i) EXPECT_NE(ranked[static_cast<std::size_t>(i)]->arrayingPositionId, -1) << i;
}

TEST_F(Formation, ADamagedSaveWithTwoHeroesOnOneSlotOrASlotOutOfRangeLeavesNoStrayFigures) {
    Heroes heroes = Owned(3);
    heroes[0]->arrayingPositionId = 2;
    heroes[1]->arrayingPositionId = 2;
    // The positions are written straight into the hero data before the screen opens, since taps
    // and drags would not produce them. The slots run from 0 to 4, so 40 has no place on the
    // screen.
    heroes[2]->arrayingPositionId = 40;
    Open();
    // Counts the heroes that have a position, not the occupied slots: two share slot 2 and one has
    // no slot, yet the result is 3.
    EXPECT_EQ(panel->heroArryingNum, 3);
    for (int round = 0; round < 3; ++round) {
        panel->InitPanelHero();
        // The number of children must be the same after every rebuild. Figures left over from the
        // previous round would make it grow.
        EXPECT_EQ(panel->heroArryingGoList[2]->ChildCount(), 2u) << round;
    }
    // Taking the out-of-range hero out through its cell works like any other.
    ASSERT_TRUE(Tap(CellNode(heroes[2])));
    EXPECT_EQ(heroes[2]->arrayingPositionId, -1);
    EXPECT_EQ(panel->heroArryingNum, 2);
}

TEST_F(Formation, BattleValuesStandUnderTheirSlotsAndTheTotalCountsOnlyPlacedHeroes) {
    Heroes heroes = Owned(4);
    Open();
    EXPECT_EQ(TextOf(&panel->battleValueText->GetNode()), "0");
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(BattleValueShown(i));
    // Hero 2 is tapped before hero 0, so slot 0 shows the value of hero 2. This separates values
    // that follow the slot from values that follow the hero's index.
    ASSERT_TRUE(Tap(CellNode(heroes[2])));
    ASSERT_TRUE(Tap(CellNode(heroes[0])));
    EXPECT_TRUE(BattleValueShown(0));
    EXPECT_TRUE(BattleValueShown(1));
    EXPECT_FALSE(BattleValueShown(2));
    EXPECT_EQ(BattleValueText(0), std::to_string(heroes[2]->GetHeroBattleValue()));
    EXPECT_EQ(BattleValueText(1), std::to_string(heroes[0]->GetHeroBattleValue()));
    EXPECT_EQ(TextOf(&panel->battleValueText->GetNode()),
              std::to_string(heroes[2]->GetHeroBattleValue() + heroes[0]->GetHeroBattleValue()));
    // The rules code must reach the same sum as the text on the panel, with the two unplaced
    // heroes left out of both.
    EXPECT_EQ(GameCore::GetPlayerBattleValue(), heroes[2]->GetHeroBattleValue() + heroes[0]->GetHeroBattleValue());
}

TEST_F(Formation, AVerticalDragOnTheListScrollsItInsteadOfLiftingAHero) {
    Heroes heroes = Owned(40);
    Open();
    engine::Node& content = *panel->grid;
    const float top = content.AnchoredPosition().y;
    // Picked from the order on show, not from heroes, so the drag starts on the sixth cell of the
    // list.
    engine::Node* cell = CellNode(panel->playerHeroListNow[5]);
    const engine::Vec2 from = PointOf(*cell);
    Drag(from, from + engine::Vec2{0.0f, -Pixels(500.0f)});
    Frames(20);
    // Screen y grows downwards, so the drag of -500 goes up and the content's y rises. Asking for
    // more than 300 leaves room for the part of the movement spent before scrolling begins.
    EXPECT_GT(content.AnchoredPosition().y, top + 300.0f);
    EXPECT_EQ(panel->heroArryingNum, 0);
    for (const auto& h : heroes) EXPECT_EQ(h->arrayingPositionId, -1);
    app->Wheel(PointOf(panel->heroList->GetNode()), 2.0f);
    Frames(2);
    const float wheeled = content.AnchoredPosition().y;
    EXPECT_LT(wheeled, top + 1000.0f);
    // The cells out of view cost nothing to draw.
    int hidden = 0;
    // Cells out of view stay in the list and are only made fully transparent, so they are counted
    // by an alpha of exactly 0.
    for (PreArrayingHeroItem* c : panel->Cells()) hidden += c->GetNode().Alpha() == 0.0f ? 1 : 0;
    EXPECT_GT(hidden, 10);
}

TEST_F(Formation, TheBeginButtonIsHiddenFromTheHeroListAndNeedsAHero) {
    Open(0);
    EXPECT_TRUE(panel->emptyText->ActiveSelf());  // no hero yet: the list says so
    Stack().Pop();
    Heroes heroes = Owned(1);
    Open(1);
    EXPECT_FALSE(panel->emptyText->ActiveSelf());
    EXPECT_FALSE(panel->battleBeginButton->ActiveSelf());
    // No hero is placed here, yet the cover is hidden as well: with comeIn 1 the button and its
    // cover both go.
    EXPECT_FALSE(panel->disableBattleBegin->ActiveSelf());
    Stack().Pop();
    // From the strategy tips: shown, level 1 of the campaign, and back only closes.
    Stack().Push(ArrayingHeroPanel::kScreenName, engine::ScreenArgs(3));
    Frames(2);
    EXPECT_TRUE(panel->battleBeginButton->ActiveSelf());
    EXPECT_TRUE(panel->disableBattleBegin->ActiveSelf());
    EXPECT_EQ(panel->chooseLevelData->levelId, 1);
    // The cover takes the tap: no battle without a hero.
    ASSERT_TRUE(TapPath("BottomBar/BattleBeginButton", *panel));
    Frames(2);
    EXPECT_EQ(Top(), ArrayingHeroPanel::kScreenName);
    // Calls the handler directly, past the cover, to show that the handler also refuses to start
    // without a hero.
    panel->OnBattleBeginButtonClick();
    Frames(2);
    EXPECT_EQ(Top(), ArrayingHeroPanel::kScreenName);
    ASSERT_TRUE(TapPath("TopBar/BackButton", *panel));
    Frames(2);
    // Nothing lay beneath the formation, so closing it leaves no screen open.
    EXPECT_TRUE(OpenNames().empty());
}

TEST_F(Formation, ADungeonBattleTakesAnAttemptOrSaysThereIsNoneLeft) {
    Heroes heroes = Owned(2);
    PlayerDungeonsData* gold = PlayerDatas::playerDungonsDatas.find(enDungeonsType::GoldDungeons);
    ASSERT_NE(gold, nullptr);
    gold->enableCount = 0;
    Stack().Push(ArrayingHeroPanel::kScreenName, engine::ScreenArgs(2, enDungeonsType::GoldDungeons));
    Frames(2);
    panel = Stack().Find<ArrayingHeroPanel>();
    EXPECT_EQ(panel->type, enDungeonsType::GoldDungeons);
    // A hero is placed first so that the refusal below can only come from the missing attempts,
    // not from an empty formation.
    ASSERT_TRUE(Tap(CellNode(heroes[0])));
    ASSERT_TRUE(TapPath("BottomBar/BattleBeginButton", *panel));
    Frames(2);
    EXPECT_EQ(PromptText(), ArrayingHeroPanel::kNoAttempts);
    EXPECT_EQ(Top(), ArrayingHeroPanel::kScreenName);

    gold->enableCount = 3;
    Frames(10);
    ASSERT_TRUE(TapPath("BottomBar/BattleBeginButton", *panel));
    Frames(2);
    // Starting the battle uses up exactly one attempt, 3 down to 2.
    EXPECT_EQ(gold->enableCount, 2);
    ASSERT_EQ(Top(), BattleScreen::kScreenName);
    // The formation closes as the battle opens, so leaving the battle does not lead back to it.
    EXPECT_FALSE(Stack().IsOpen(ArrayingHeroPanel::kScreenName));
    auto* battle = Stack().Find<BattleScreen>();
    ASSERT_NE(battle->Field(), nullptr);
    EXPECT_EQ(battle->Field()->battleType, enBattleType::Dungeons);
    // For a dungeon battle, battlePara is the key of an entry in the dungeon table, so the entry
    // is looked up and its type compared with the one the screen was opened for.
    const DungeonsData* dungeon = GameDatas::dungenonsDatas.find(battle->Field()->battlePara);
    ASSERT_NE(dungeon, nullptr);
    EXPECT_EQ(dungeon->dungeonsType, enDungeonsType::GoldDungeons);
    Stack().Pop();
    Frames(2);
}

}  // namespace
}  // namespace campaigntest
