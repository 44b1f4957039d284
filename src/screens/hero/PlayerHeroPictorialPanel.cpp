/*
 * Shows every hero kind of the game data as a card, in an order the player picks, and previews a
 * tapped hero. Entering the screen and pressing a sort button both end in RefreshPanel, which
 * clears the old cards and builds one per hero from the inactive template. The sort rule stays in
 * the panel between these calls. Cards and lists hold plain pointers to the game data records, so
 * those records must outlive them. A culling routine runs beside this, started again on enter and
 * on resume.
 */
#include "screens/hero/PlayerHeroPictorialPanel.h"

#include <algorithm>
#include <memory>
#include <string>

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
#include "screens/hero/PlayerHeroPanel.h"

FK_REGISTER_SCREEN(PlayerHeroPictorialPanel)

namespace {

constexpr const char* kCardLayout = "ui/PlayerHeroPictorialPanel#Card";
// The index is the sort key, so this order must match the key lambda in SortHeroDataByOneRule and
// the branches in OnBind.
const char* const kKeyNames[3] = {"Military", "Quality", "Position"};
// The index is the second index of sortButtons_ and the shownState given to ApplySort.
const char* const kStateNames[3] = {"Plain", "Desc", "Asc"};

}  // namespace

// All lookups run before the one check, so a card is accepted whole or not at all. That is why
// SetPictorialPlayerHero can use the pointers without testing them.
bool PrePictorialPlayerHero::Bind() {
    engine::Binder b(GetNode(), kCardLayout);
    BgImage = b.Get<engine::Image>("BgImage");
    DengZi = b.Get<engine::Image>("DengZi");
    preHero = b.Get<engine::AnimationView>("Hero");
    for (int k = 0; k < 5; ++k) preStars[k] = b.Get<engine::Image>("Stars/Star" + std::to_string(k));
    preRightUpText = b.Get<engine::Text>("RightUp/Text");
    preHeroName = b.Get<engine::Text>("Name");
    preLevel = b.Get<engine::Text>("Level");
    peHeroLocation = b.Get<engine::Image>("Location");
    PreAttackValue = b.Get<engine::Text>("AttackValue");
    if (!b.Ok()) {
        engine::LogError(b.Error());
        return false;
    }
    b.OnClick("", [this] { OnCardClick(); });
    return true;
}

// Needs a successful Bind() first. The address of the record is kept for the later tap, so a
// temporary must not be passed.
void PrePictorialPlayerHero::SetPictorialPlayerHero(const HeroData& hero) {
    heroData = &hero;
    // The quality number is part of the picture names: quality 3 loads CellBk3 and CellDz3.
    const int quality = EnumValue(hero.itemQuality);
    BgImage->SetPicture("TempleItemImages/CellBk" + std::to_string(quality));
    DengZi->SetPicture("TempleItemImages/CellDz" + std::to_string(quality));
    herosc::ShowHeroFigure(*preHero, hero.itemId, hero.battleUnitItemType);
    peHeroLocation->SetPicture("TempleItemImages/Location" + std::to_string(EnumValue(hero.battleUnitItemFeature)));
    preHeroName->SetText(hero.itemName);
    preHeroName->color = herosc::QualityColor(hero.itemQuality);
    PreAttackValue->SetText(herosc::HeroKindBattleValueText(hero));
    // A card stands for a hero kind and not an owned record, so the level is fixed at 1, as is the
    // single star below.
    preLevel->SetText("1");
    // One owned copy is enough, whatever its level or stars; null entries in the player's list are
    // skipped.
    const bool owned = std::any_of(PlayerDatas::playerHeroDataList.begin(), PlayerDatas::playerHeroDataList.end(),
                                   [&](const auto& h) { return h && h->itemId == hero.itemId; });
    // Switches the parent "RightUp", so the whole mark goes and not just its text.
    preRightUpText->GetNode().Parent()->SetActive(owned);
    if (owned) preRightUpText->SetText(PlayerHeroPictorialPanel::kObtained);
    preStars[0]->SetPicture("HeroDetailImages/star_0");
    preStars[0]->GetNode().SetActive(true);
    for (int k = 1; k < 5; ++k) preStars[k]->GetNode().SetActive(false);
}

// Does nothing before a hero is set, or when the card has no gallery above it or the gallery has
// no screen stack.
void PrePictorialPlayerHero::OnCardClick() {
    if (heroData == nullptr) return;
    auto* panel = GetNode().GetComponentInParent<PlayerHeroPictorialPanel>();
    if (panel == nullptr || panel->Stack() == nullptr) return;
    // A new record is made from the item id even for an owned hero, so the player's own record is
    // not what the detail receives.
    panel->Stack()->Push(PlayerHeroPanel::kDetailScreen,
                         engine::ScreenArgs(0, std::make_shared<PlayerHeroData>(heroData->itemId, -2)));
}

// ---------------------------------------------------------------------------------------------------

int PlayerHeroPictorialPanel::GetHeroAttack(const HeroData& hero) { return hero.attack(); }
int PlayerHeroPictorialPanel::GetHeroMaxBlood(const HeroData& hero) { return hero.maxBlood(); }
int PlayerHeroPictorialPanel::GetHeroBattleValue(const HeroData& hero) { return herosc::HeroKindBattleValue(hero); }

void PlayerHeroPictorialPanel::OnBind(engine::Binder& b) {
    b.OnClick("TopBar/BackButton", [this] { OnBackButtonClick(); });
    b.OnClick("TopBar/PictorialButton", [this] { OnPictorialButtonClick(); });
    for (int key = 0; key < 3; ++key) {
        for (int state = 0; state < 3; ++state) {
            const std::string path = std::string("SortBar/") + kKeyNames[key] + "/" + kStateNames[state];
            sortButtons_[key][state] = b.Child(path);
            // Plain and ascending lead to descending, descending leads to ascending. For key 1 and
            // state 1 the path is "SortBar/Quality/Desc", next is 2, and a click sorts quality
            // ascending.
            const int next = state == 1 ? 2 : 1;
            b.OnClick(
                path,
                [this, key, next] {
                    if (key == 0) next == 1 ? OnSortButtonByMilitaryDesendingClick() : OnSortButtonByMilitaryAsendingClick();
                    if (key == 1) next == 1 ? OnSortButtonByQualityDesendingClick() : OnSortButtonByQualityAsendingClick();
                    if (key == 2) next == 1 ? OnSortButtonByPositionDesendingClick() : OnSortButtonByPositionAsendingClick();
                },
                engine::kSilentClick);  // the gallery's sorts are silent
        }
    }
    scroll_ = b.Get<engine::ScrollList>("HeroList");
    grid = b.Child("HeroList/Content");
    prePictorialPlayerHeroGo = b.Child("HeroList/Content/TemplateCard");
}

// The rule is not reset here, so a panel object entered again keeps its last sort.
void PlayerHeroPictorialPanel::OnEnter(const engine::ScreenArgs&) {
    if (scroll_ != nullptr) scroll_->ScrollToTop();
    StartCulling();
    RefreshPanel(SortAllHeroDataByOneRule());
}

void PlayerHeroPictorialPanel::OnExit() {
    if (grid != nullptr) herosc::ClearCells(*grid);
}

void PlayerHeroPictorialPanel::ShowPanel() { OpenSelf(engine::ScreenArgs(0)); }

// The type field alone does not prove the class, hence the cast; a record that fails it is left
// out, as are null entries. The pointers are borrowed from the table.
PlayerHeroPictorialPanel::HeroList PlayerHeroPictorialPanel::getPlayerHeroList() {
    HeroList list;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        if (item && item->itemType == enItemType::Hero) {
            if (const auto* hero = dynamic_cast<const HeroData*>(item.get())) list.push_back(hero);
        }
    }
    return list;
}

// Compares by the first rule that tells two heroes apart; direction 1 puts the larger key first, 2
// the smaller. With rule {0, 1}, battle value 500 comes before 300. Rules with direction 0 are
// skipped, so {1, 0} leaves plain item id order.
PlayerHeroPictorialPanel::HeroList& PlayerHeroPictorialPanel::SortHeroDataByOneRule(HeroList& list) const {
    const auto key = [](const HeroData& h, int k) {
        return k == 0 ? GetHeroBattleValue(h) : k == 1 ? EnumValue(h.itemQuality) : EnumValue(h.battleUnitItemFeature);
    };
    std::stable_sort(list.begin(), list.end(), [&](const HeroData* a, const HeroData* b) {
        for (const SortRule& rule : sortRules) {
            if (rule[1] == 0) continue;
            const int ka = key(*a, rule[0]);
            const int kb = key(*b, rule[0]);
            if (ka != kb) return rule[1] == 1 ? ka > kb : ka < kb;
        }
        // Breaks ties by id, so equal heroes do not change places between two sorts.
        return a->itemId < b->itemId;
    });
    return list;
}

PlayerHeroPictorialPanel::HeroList PlayerHeroPictorialPanel::SortAllHeroDataByOneRule() const {
    HeroList list = getPlayerHeroList();
    SortHeroDataByOneRule(list);
    return list;
}

void PlayerHeroPictorialPanel::RefreshPanel(HeroList heros) {
    // Stored before the node check, so Shown() gives the new order even when no card can be built.
    tempHeros_ = std::move(heros);
    if (grid == nullptr || prePictorialPlayerHeroGo == nullptr) return;
    herosc::ClearCells(*grid);
    for (const HeroData* hero : tempHeros_) {
        engine::Node* node = herosc::MakeCell(*prePictorialPlayerHeroGo, *grid);
        if (node == nullptr) continue;
        auto* card = node->AddComponent<PrePictorialPlayerHero>();
        // A card with missing parts is removed at once, so it takes no place in the layout below.
        if (!card->Bind()) {
            node->DestroyImmediate();
            continue;
        }
        card->SetPictorialPlayerHero(*hero);
    }
    // Cards must be placed before the culling, which goes by their position.
    if (auto* layout = grid->GetComponent<engine::GridLayout>()) layout->Apply();
    // Culls once now instead of leaving the new cards to the routine's next pass.
    if (scroll_ != nullptr) herosc::CullOutside(scroll_->GetNode(), *grid);
}

// Replaces the whole rule list, so sorts do not stack: quality after battle value forgets battle
// value. The cards are rebuilt before the sort bar is updated.
void PlayerHeroPictorialPanel::ApplySort(SortRule rule, int shownKey, int shownState) {
    sortRules = {rule};
    RefreshPanel(SortAllHeroDataByOneRule());
    herosc::ShowSortState(sortButtons_, shownKey, shownState);
}

// Plain battle value still sorts descending, like the initial rule; the plain states of quality
// and position use direction 0 and fall back to item id.
void PlayerHeroPictorialPanel::OnSortButtonByMilitaryClick() { ApplySort({0, 1}, 0, 0); }
void PlayerHeroPictorialPanel::OnSortButtonByMilitaryDesendingClick() { ApplySort({0, 1}, 0, 1); }
void PlayerHeroPictorialPanel::OnSortButtonByMilitaryAsendingClick() { ApplySort({0, 2}, 0, 2); }
void PlayerHeroPictorialPanel::OnSortButtonByQualityClick() { ApplySort({1, 0}, 1, 0); }
void PlayerHeroPictorialPanel::OnSortButtonByQualityDesendingClick() { ApplySort({1, 1}, 1, 1); }
void PlayerHeroPictorialPanel::OnSortButtonByQualityAsendingClick() { ApplySort({1, 2}, 1, 2); }
void PlayerHeroPictorialPanel::OnSortButtonByPositionClick() { ApplySort({2, 0}, 2, 0); }
void PlayerHeroPictorialPanel::OnSortButtonByPositionDesendingClick() { ApplySort({2, 1}, 2, 1); }
void PlayerHeroPictorialPanel::OnSortButtonByPositionAsendingClick() { ApplySort({2, 2}, 2, 2); }

// Goes to the hero list, whichever screen led here.
void PlayerHeroPictorialPanel::OnBackButtonClick() {
    if (grid != nullptr) herosc::ClearCells(*grid);
    if (Stack() != nullptr) Stack()->Replace(PlayerHeroPanel::kScreenName, engine::ScreenArgs(0));
}

void PlayerHeroPictorialPanel::OnPictorialButtonClick() {
    if (Stack() != nullptr) Stack()->Replace(kScreenName, engine::ScreenArgs(0));
}

// Called on enter and on resume; an inactive panel starts nothing.
void PlayerHeroPictorialPanel::StartCulling() {
    // Only the rows on screen are drawn; a long list would otherwise draw every card each frame.
    if (scroll_ != nullptr && grid != nullptr && GetNode().ActiveInHierarchy()) {
        // Ends the earlier routine first, so enter followed by resume does not leave two running.
        cull_.Stop();
        cull_ = GetNode().StartRoutine(herosc::CullEveryFrame(&scroll_->GetNode(), grid));
    }
}
