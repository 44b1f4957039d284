/*
 * Draws the player's heroes as a scrolling grid of cards, sorted by battle value, quality or
 * position, and opens a hero's detail when its card is clicked. Entering, changing the sort and
 * returning from the detail each follow one path: collect the owned heroes, sort them by the
 * current rules, then rebuild the cards. The sorted result stays in tempHeros, which
 * CurrentHeroList exposes so that the detail can step through heroes in the order shown here. A
 * routine restarted on enter and resume hides the rows outside the visible area.
 */
#include "screens/hero/PlayerHeroPanel.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/media/AnimationView.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "screens/hero/HeroScreenCommon.h"
#include "screens/hero/PlayerHeroDetailPanel.h"
#include "shell/PanelAccess.h"

FK_REGISTER_SCREEN(PlayerHeroPanel)

namespace {

constexpr const char* kCardLayout = "ui/PlayerHeroPanel#Card";
// The order of both tables is fixed by their use as indices: the key index is what HeroKeys::Key
// and the first number of a SortRule take, and the state index (0 plain, 1 descending, 2
// ascending) matches the rule's second number. They also form the button paths, for example
// "SortBar/Quality/Desc".
const char* const kKeyNames[3] = {"Military", "Quality", "Position"};
const char* const kStateNames[3] = {"Plain", "Desc", "Asc"};

// The values a hero is compared by, computed once per sort (a battle value reads equipment and talents).
struct HeroKeys {
    std::shared_ptr<PlayerHeroData> hero;
    bool placed = false;
    bool isNew = false;
    int battleValue = 0;
    int quality = 0;
    int feature = 0;
    int itemId = 0;
    // Anything other than 0 or 1 reads the feature, so a fourth key would need its own case here.
    int Key(int key) const { return key == 0 ? battleValue : key == 1 ? quality : feature; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Card

bool PreValhallaTemplePlayerHero::Bind() {
    engine::Binder b(GetNode(), kCardLayout);
    BgImage = b.Get<engine::Image>("BgImage");
    DengZi = b.Get<engine::Image>("DengZi");
    preHero = b.Get<engine::AnimationView>("Hero");
    for (int k = 0; k < 5; ++k) preStars[k] = b.Get<engine::Image>("Stars/Star" + std::to_string(k));
    preRightUp = b.Child("RightUp");
    isNew = b.Child("IsNew");
    preHeroName = b.Get<engine::Text>("Name");
    preLevel = b.Get<engine::Text>("Level");
    peHeroLocation = b.Get<engine::Image>("Location");
    preAttackValue = b.Get<engine::Text>("AttackValue");
    RedTip = b.Child("RedTip");
    // One check covers all the lookups above, so the later code can use the widgets without null
    // tests. On failure the caller has to drop the node.
    if (!b.Ok()) {
        engine::LogError(b.Error());
        return false;
    }
    b.OnClick("", [this] { OnCardClick(); });
    return true;
}

// Needs a non-null hero and a card whose Bind succeeded. It fills the card once, so later changes
// to the hero show only when the list is rebuilt.
void PreValhallaTemplePlayerHero::SetValhallaTemplePlayerHero(std::shared_ptr<PlayerHeroData> hero) {
    playerHeroData = std::move(hero);
    const HeroData& data = playerHeroData->GetHeroData();
    const int quality = EnumValue(data.itemQuality);
    BgImage->SetPicture("TempleItemImages/CellBk" + std::to_string(quality));
    DengZi->SetPicture("TempleItemImages/CellDz" + std::to_string(quality));
    herosc::ShowHeroFigure(*preHero, data.itemId, data.battleUnitItemType);
    peHeroLocation->SetPicture("TempleItemImages/Location" + std::to_string(EnumValue(data.battleUnitItemFeature)));
    preHeroName->SetText(data.itemName);
    preHeroName->color = herosc::QualityColor(data.itemQuality);
    preAttackValue->SetText(std::to_string(playerHeroData->GetHeroBattleValue()));
    preLevel->SetText(std::to_string(playerHeroData->heroLevel()));
    // A position of -1 means the hero is not placed in the formation; the sort uses the same test.
    preRightUp->SetActive(playerHeroData->arrayingPositionId != -1);
    isNew->SetActive(playerHeroData->isNew);
    herosc::FillStars(preStars, playerHeroData->heroStar());
    RedTip->SetActive(herosc::HasSomethingToImprove(*playerHeroData));
}

void PreValhallaTemplePlayerHero::OnCardClick() {
    if (!playerHeroData) return;
    // The new mark is removed before the detail opens. The card itself is not redrawn here; the
    // rebuild on return drops the mark and may move the hero, since new heroes sort ahead of
    // others.
    playerHeroData->SetIsNotNew();
    if (auto* panel = GetNode().GetComponentInParent<PlayerHeroPanel>()) panel->OpenDetailFor(playerHeroData);
}

// ---------------------------------------------------------------------------------------------------
// Panel

const PlayerHeroPanel::HeroList* PlayerHeroPanel::CurrentHeroList() {
    // Returns null when there is no stack, no such panel on it, or no list built yet; an empty but
    // built list is not null. The pointer refers to the panel's own list, whose contents change
    // with each refresh, so callers should fetch it again rather than keep it.
    engine::ScreenStack* stack = engine::ScreenStack::Current();
    PlayerHeroPanel* panel = stack != nullptr ? stack->Find<PlayerHeroPanel>() : nullptr;
    return panel != nullptr && panel->listBuilt_ ? &panel->tempHeros : nullptr;
}

bool PlayerHeroPanel::ShowRedPointOnStartGamePanel() {
    for (const auto& hero : PlayerDatas::playerHeroDataList) {
        // Stops at the first hero that qualifies, and skips null entries.
        if (hero && herosc::HasSomethingToImprove(*hero)) return true;
    }
    return false;
}

void PlayerHeroPanel::OnBind(engine::Binder& b) {
    b.OnClick("TopBar/BackButton", [this] { OnBackButtonClick(); });
    b.OnClick("TopBar/ArrayingButton", [this] { OnArrayingButtonClick(); });
    b.OnClick("TopBar/PictorialButton", [this] { OnPictorialButtonClick(); });
    for (int key = 0; key < 3; ++key) {
        for (int state = 0; state < 3; ++state) {
            const std::string path = std::string("SortBar/") + kKeyNames[key] + "/" + kStateNames[state];
            sortButtons_[key][state] = b.Child(path);
            // Plain and ascending lead to descending, descending to ascending.
            const int next = state == 1 ? 2 : 1;
            // key and next are captured by value because the loop variables are gone by the time a
            // click arrives.
            b.OnClick(path, [this, key, next] {
                if (key == 0) next == 1 ? OnSortButtonByMilitaryDesendingClick() : OnSortButtonByMilitaryAsendingClick();
                if (key == 1) next == 1 ? OnSortButtonByQualityDesendingClick() : OnSortButtonByQualityAsendingClick();
                if (key == 2) next == 1 ? OnSortButtonByPositionDesendingClick() : OnSortButtonByPositionAsendingClick();
            });
        }
    }
    scroll_ = b.Get<engine::ScrollList>("HeroList");
    grid = b.Child("HeroList/Content");
    preValhallaTemplePlayerHeroGo = b.Child("HeroList/Content/TemplateCard");
}

void PlayerHeroPanel::OnEnter(const engine::ScreenArgs&) {
    if (scroll_ != nullptr) scroll_->ScrollToTop();
    StartCulling();
    // The sort rules are not reset here, so the list opens with whatever rules the panel currently
    // holds.
    RefreshPanel(SortAllPlayerHeroDataByOneRule());
}

void PlayerHeroPanel::OnResume() {
    StartCulling();
    // Back from the hero detail (or the gallery's preview): the heroes may have changed.
    if (watchingDetail_) {
        // Cleared so that a later return from some other screen does not rebuild the cards
        // needlessly.
        watchingDetail_ = false;
        RefreshPanel(SortAllPlayerHeroDataByOneRule());
    }
}

void PlayerHeroPanel::OnExit() {
    watchingDetail_ = false;
    // Only the cards go; tempHeros stays, so CurrentHeroList still has an order to give until
    // OnDetach.
    if (grid != nullptr) herosc::ClearCells(*grid);
}

void PlayerHeroPanel::OnDetach() {
    tempHeros.clear();
    // Cleared together with the list, so that CurrentHeroList answers null instead of an empty
    // order.
    listBuilt_ = false;
}

void PlayerHeroPanel::ShowPanel() { OpenSelf(engine::ScreenArgs(0)); }

PlayerHeroPanel::HeroList PlayerHeroPanel::getPlayerHeroList() {
    HeroList list;
    list.reserve(PlayerDatas::playerHeroDataList.size());
    for (const auto& hero : PlayerDatas::playerHeroDataList) {
        // Dropping null entries here is what lets the sort and the cards dereference every hero
        // unchecked.
        if (hero) list.push_back(hero);
    }
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->itemId < b->itemId; });
    return list;
}

// Sorts the given list in place and returns that same list. Entries must not be null.
PlayerHeroPanel::HeroList& PlayerHeroPanel::SortPlayerHeroDataByOneRule(HeroList& list) const {
    std::vector<HeroKeys> keys;
    keys.reserve(list.size());
    for (const auto& hero : list) {
        const HeroData& data = hero->GetHeroData();
        keys.push_back(HeroKeys{hero, hero->arrayingPositionId != -1, hero->isNew, hero->GetHeroBattleValue(),
                                EnumValue(data.itemQuality), EnumValue(data.battleUnitItemFeature), hero->itemId});
    }
    const auto less = [this](const HeroKeys& a, const HeroKeys& b) {
        if (a.placed != b.placed) return a.placed;  // placed heroes first
        if (a.isNew != b.isNew) return a.isNew;     // then new ones
        // Rules are tried in order and the first differing key decides. With {0, 1} a battle value
        // of 900 comes before 700, with {0, 2} after it. A rule whose state is 0 is skipped, so
        // {1, 0} leaves heroes in item id order within the placed and new groups. Those two groups
        // stay in front even when sorting ascending.
        for (const SortRule& rule : sortRules) {
            if (rule[1] == 0) continue;
            const int ka = a.Key(rule[0]);
            const int kb = b.Key(rule[0]);
            if (ka != kb) return rule[1] == 1 ? ka > kb : ka < kb;
        }
        return a.itemId < b.itemId;
    };
    // Heroes equal in everything, such as two copies with the same item id, keep their incoming
    // order, so cards do not swap places between refreshes.
    std::stable_sort(keys.begin(), keys.end(), less);
    for (std::size_t i = 0; i < keys.size(); ++i) list[i] = std::move(keys[i].hero);
    return list;
}

PlayerHeroPanel::HeroList PlayerHeroPanel::SortAllPlayerHeroDataByOneRule() const {
    HeroList list = getPlayerHeroList();
    SortPlayerHeroDataByOneRule(list);
    return list;
}

void PlayerHeroPanel::RefreshPanel(HeroList heros) {
    // Stored before the node check, so the order is available to CurrentHeroList even if no cards
    // can be made.
    tempHeros = std::move(heros);
    listBuilt_ = true;
    if (grid == nullptr || preValhallaTemplePlayerHeroGo == nullptr) return;
    herosc::ClearCells(*grid);
    for (const auto& hero : tempHeros) {
        engine::Node* node = herosc::MakeCell(*preValhallaTemplePlayerHeroGo, *grid);
        if (node == nullptr) continue;
        auto* card = node->AddComponent<PreValhallaTemplePlayerHero>();
        if (!card->Bind()) {
            // A card that fails to bind is removed and the rest are still shown. Its hero remains
            // in tempHeros, so a card's place in the grid need not equal its index there.
            node->DestroyImmediate();
            continue;
        }
        card->SetValhallaTemplePlayerHero(hero);
    }
    // The layout has to place the cards before the culling below, which depends on where they are.
    if (auto* layout = grid->GetComponent<engine::GridLayout>()) layout->Apply();
    if (scroll_ != nullptr) herosc::CullOutside(scroll_->GetNode(), *grid);
}

void PlayerHeroPanel::ApplySort(SortRule rule, int shownKey, int shownState) {
    // Replaces any earlier rules, so just the chosen key counts. The rule and the shown button
    // state are passed separately because they can differ.
    sortRules = {rule};
    RefreshPanel(SortAllPlayerHeroDataByOneRule());
    herosc::ShowSortState(sortButtons_, shownKey, shownState);
}

// The plain battle value state still sorts highest first, whereas plain quality and plain position
// apply no key at all.
void PlayerHeroPanel::OnSortButtonByMilitaryClick() { ApplySort({0, 1}, 0, 0); }
void PlayerHeroPanel::OnSortButtonByMilitaryDesendingClick() { ApplySort({0, 1}, 0, 1); }
void PlayerHeroPanel::OnSortButtonByMilitaryAsendingClick() { ApplySort({0, 2}, 0, 2); }
void PlayerHeroPanel::OnSortButtonByQualityClick() { ApplySort({1, 0}, 1, 0); }
void PlayerHeroPanel::OnSortButtonByQualityDesendingClick() { ApplySort({1, 1}, 1, 1); }
void PlayerHeroPanel::OnSortButtonByQualityAsendingClick() { ApplySort({1, 2}, 1, 2); }
void PlayerHeroPanel::OnSortButtonByPositionClick() { ApplySort({2, 0}, 2, 0); }
void PlayerHeroPanel::OnSortButtonByPositionDesendingClick() { ApplySort({2, 1}, 2, 1); }
void PlayerHeroPanel::OnSortButtonByPositionAsendingClick() { ApplySort({2, 2}, 2, 2); }

void PlayerHeroPanel::OnBackButtonClick() {
    if (grid != nullptr) herosc::ClearCells(*grid);
    if (Stack() != nullptr) Stack()->BackTo(kHubScreen);
}

void PlayerHeroPanel::OnArrayingButtonClick() {
    // Stays null when the player has no level entries; the size check also keeps the index size -
    // 1 from wrapping below zero. Otherwise the last entry's key selects the level.
    const LevelData* level = nullptr;
    if (PlayerDatas::playerLevelDatas.size() > 0) {
        const int lastKey = PlayerDatas::playerLevelDatas.entry(PlayerDatas::playerLevelDatas.size() - 1).first;
        level = GameDatas::levelDatas.find(lastKey);
    }
    if (Stack() != nullptr) Stack()->Push(kFormationScreen, engine::ScreenArgs(1, level));
}

void PlayerHeroPanel::OnPictorialButtonClick() {
    if (Stack() != nullptr) Stack()->Replace(kGalleryScreen, engine::ScreenArgs(0));
}

void PlayerHeroPanel::OpenDetailFor(const std::shared_ptr<PlayerHeroData>& hero) {
    if (Stack() == nullptr || !hero) return;
    // Set before the push so that the next OnResume knows to rebuild, and only once the push is
    // certain to be made.
    watchingDetail_ = true;
    Stack()->Push(kDetailScreen, engine::ScreenArgs(0, hero));
}

void PlayerHeroPanel::StartCulling() {
    // Only the rows on screen are drawn; a long list would otherwise draw every card each frame.
    if (scroll_ != nullptr && grid != nullptr && GetNode().ActiveInHierarchy()) {
        // Both OnEnter and OnResume come through here, so the old routine is stopped first to keep
        // two from running at once.
        cull_.Stop();
        cull_ = GetNode().StartRoutine(herosc::CullEveryFrame(&scroll_->GetNode(), grid));
    }
}
