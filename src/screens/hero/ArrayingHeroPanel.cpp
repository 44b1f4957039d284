/*
 * Lets the player place heroes into battle slots by tapping, dragging or automatic deployment, and
 * then starts a level or dungeon battle with them. The truth about who stands where is each hero's
 * arrayingPositionId, with -1 for unplaced; list cells and slot figures are only views of it. An
 * action therefore changes the position first and then calls InitPanelHero, which rebuilds the
 * figures and refills the pooled cells. Slot nodes are named by their number, and that name is
 * parsed whenever a hero is put there. The comeInPanel mode set on entry controls the start
 * button, the kind of battle and the way back.
 */
#include "screens/hero/ArrayingHeroPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/media/AnimationView.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "screens/battle/BattleScreen.h"
#include "shell/PromptPanel.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(ArrayingHeroPanel)

namespace {

using HeroList = std::vector<std::shared_ptr<PlayerHeroData>>;

engine::Color ToColor(const GameColor& c) { return engine::Color::FromBytes(c.r, c.g, c.b, c.a); }

// A bright colour from a hero id, for the built-in figure of heroes without animation data.
engine::Color HeroColour(int id) {
    // Unsigned arithmetic wraps without undefined behaviour. For id 1 the product shifted by 8 is
    // 10368889, whose remainder by 360 is 169, so hue is about 2.82 and x about 0.82. That selects
    // case 2, with g = 1 and b = 0.82.
    const std::uint32_t h = static_cast<std::uint32_t>(id) * 2654435761u;
    const float hue = static_cast<float>((h >> 8) % 360u) / 60.0f;
    // Rises from 0 to 1 in the even sixths of the colour circle and falls back in the odd ones, so
    // the colour has no jump where two cases meet.
    const float x = 1.0f - std::abs(std::fmod(hue, 2.0f) - 1.0f);
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue)) {
        case 0: r = 1, g = x; break;
        case 1: r = x, g = 1; break;
        case 2: g = 1, b = x; break;
        case 3: g = x, b = 1; break;
        case 4: r = x, b = 1; break;
        default: r = 1, b = x; break;
    }
    // Each channel ends between 0.25 and 0.85, so a figure is neither black nor glaring; id 1
    // gives about (0.25, 0.85, 0.74).
    return {0.25f + 0.6f * r, 0.25f + 0.6f * g, 0.25f + 0.6f * b, 1.0f};
}

// Goes to `name` when this program has that screen; otherwise the screen only closes.
void LeaveTo(engine::Screen& from, const char* name, int backMode) {
    if (from.Stack() != nullptr && engine::ScreenRegistry::Find(name) != nullptr) {
        from.Stack()->BackTo(name, engine::ScreenArgs(backMode));
    } else {
        from.Close();
    }
}

// Hides the cells that lie outside the list's view so they cost nothing to draw (the list may hold
// hundreds). Runs after the grid has laid its cells out in the same frame.
class ListCulling : public engine::Component {
public:
    engine::Node* view = nullptr;
    // Changes the alpha and not the active flag, because an active cell means one in use:
    // InitPanelHero and CellOf depend on that. A cell switched off here would also be skipped by
    // the next pass and never come back.
    void Update(const engine::FrameTime&) override {
        if (view == nullptr) return;
        const engine::Rect v = view->WorldRect();
        for (const auto& child : GetNode().Children()) {
            if (!child->ActiveSelf()) continue;
            const engine::Rect r = child->WorldRect();
            // The comparisons are strict, so a cell that only touches the edge of the view counts
            // as outside.
            const bool inside = r.x < v.x + v.w && r.x + r.w > v.x && r.y < v.y + v.h && r.y + r.h > v.y;
            child->SetAlpha(inside ? 1.0f : 0.0f);
        }
    }
    const char* TypeName() const override { return "ListCulling"; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// PreArrayingHeroItem

bool PreArrayingHeroItem::Bind(engine::Node& node) {
    engine::Binder binder(node, "ui/ArrayingHeroPanel (hero cell)");
    qualityBgImage = binder.Get<engine::Image>("QualityBgImage");
    heroImage = binder.Get<engine::Image>("QualityBgImage/HeroImage");
    qualityImage = binder.Get<engine::Image>("QualityImage");
    heroPositionImage = binder.Get<engine::Image>("PositionImage");
    heroLevel = binder.Get<engine::Text>("LevelText");
    heroNameText = binder.Get<engine::Text>("NameText");
    fightingFlgGo = binder.Child("FightingFlg");
    // Tested after all lookups and before the listeners are added, so a cell with a missing part
    // never reacts to input. The caller gets false and removes the node.
    if (!binder.Ok()) {
        engine::LogError(binder.Error());
        return false;
    }
    auto* trigger = node.GetComponent<engine::EventTrigger>();
    if (trigger == nullptr) trigger = node.AddComponent<engine::EventTrigger>();
    // The flag is cleared on the next press and not when the drag ends, so a click reported for
    // the release of that drag can still be recognised and dropped.
    trigger->onPointerDown.AddListener([this](engine::PointerEvent&) { dragStarted_ = false; });
    trigger->onClick.AddListener([this](engine::PointerEvent&) {
        if (dragStarted_) return;  // the release of a drag
        SoundController::PlayButtonSound();
        OnArrayingHeroButtonClick();
    });
    trigger->onBeginDrag.AddListener([this](engine::PointerEvent& e) { OnBeginDrag(e); });
    trigger->onDrag.AddListener([this](engine::PointerEvent& e) { OnDrag(e); });
    trigger->onEndDrag.AddListener([this](engine::PointerEvent& e) { OnEndDrag(e); });
    return true;
}

// Needs a non-null hero. An id without HeroData shows the number as its name and uses -1 for
// quality and feature, which the range checks below reject. Filling the cell of a placed hero also
// creates the figure in its slot, so the slots must have been emptied beforehand.
void PreArrayingHeroItem::SetPlayerHeroDate(const std::shared_ptr<PlayerHeroData>& hero) {
    playerHeroData = hero;
    const HeroData* data = GameDatas::FindHeroData(hero->itemId);
    const int quality = data != nullptr ? static_cast<int>(data->itemQuality) : -1;
    heroNameText->SetText(data != nullptr ? data->itemName : std::to_string(hero->itemId));
    if (data != nullptr) {
        if (const GameColor* c = GameDatas::qualityColors.find(data->itemQuality)) heroNameText->color = ToColor(*c);
    }
    heroImage->SetPicture("ArrayPanelHeroImages/ic_" + std::to_string(hero->itemId));
    if (quality >= 0 && quality <= 5) {
        qualityBgImage->SetPicture("ArrayPanelHeroImages/kuang_" + std::to_string(quality));
        qualityImage->SetPicture("ArrayPanelHeroImages/pinzhi_" + std::to_string(quality));
    }
    heroLevel->SetText("Lv." + std::to_string(hero->heroLevel()));
    const int feature = data != nullptr ? static_cast<int>(data->battleUnitItemFeature) : -1;
    if (feature >= 0 && feature <= 3) heroPositionImage->SetPicture("ArrayPanelHeroImages/position_" + std::to_string(feature));
    // A placed hero stands as a figure in its slot.
    const int position = hero->arrayingPositionId;
    // A position past the last slot, or a cell without its panel or template, gets no figure but
    // is otherwise filled as usual.
    if (position >= 0 && panel != nullptr && position < static_cast<int>(panel->heroArryingGoList.size()) &&
        preAnimationHeroItem != nullptr) {
        engine::Node* slot = panel->heroArryingGoList[static_cast<std::size_t>(position)];
        engine::Node* node = preAnimationHeroItem->Instantiate(slot);
        node->SetName("Figure");
        // The figure goes first in the slot because FigureIn looks at child 0.
        node->SetSiblingIndex(0);
        // The template was switched off in OnBind, so the copy has to be switched on.
        node->SetActive(true);
        auto* figure = node->AddComponent<PreAnimationHeroItem>();
        figure->panel = panel;
        if (figure->Bind(*node)) {
            figure->SetData(hero);
            node->SetAnchoredPosition({0.0f, 0.0f});
            // Read after the anchor has been set to zero, so it records the resting place in the
            // slot.
            figure->heroImageLocation = node->LocalPosition();
            figure->heroImagelocationArraying = true;
        }
    }
    RefreshFightingFlgGo();
}

void PreArrayingHeroItem::RefreshFightingFlgGo() {
    const bool placed = playerHeroData != nullptr && playerHeroData->arrayingPositionId != -1;
    fightingFlgGo->SetActive(placed);
    if (placed) fightingFlgGo->SetAsLastSibling();
}

// A tap toggles the hero: an unplaced one goes to the first slot without a figure, a placed one
// goes back to -1. When no slot is free the position stays as it is and the panel is just rebuilt.
void PreArrayingHeroItem::OnArrayingHeroButtonClick() {
    if (isDraging || playerHeroData == nullptr || panel == nullptr) return;
    if (playerHeroData->arrayingPositionId == -1) {
        for (std::size_t i = 0; i < panel->heroArryingGoList.size(); ++i) {
            engine::Node* slot = panel->heroArryingGoList[i];
            if (slot->ChildCount() == 0) {
                // Slots are bound as "ArrayArea/Slots/0" and onwards, so the node name is the
                // position number. Renaming these nodes in the layout would break the parsing here
                // and in the other placing code.
                GameCore::SetArrayingPositionId(playerHeroData, std::stoi(slot->Name()));
                break;
            }
        }
    } else {
        GameCore::SetArrayingPositionId(playerHeroData, -1);
    }
    panel->InitPanelHero();
}

void PreArrayingHeroItem::OnBeginDrag(engine::PointerEvent& e) {
    // Set before the early return, so even a drag that leads nowhere does not end as a tap.
    dragStarted_ = true;
    scrolling_ = false;
    if (panel == nullptr || playerHeroData == nullptr) return;
    // A drag mostly up or down scrolls the list; sideways it lifts the hero towards the slots.
    if (std::abs(e.delta.y) > std::abs(e.delta.x) || playerHeroData->arrayingPositionId != -1) {
        scrolling_ = true;
        if (panel->heroList != nullptr) panel->heroList->OnBeginDrag(e);
        return;
    }
    isDraging = true;
    // Moving the cell under the panel takes it out of the grid, whose layout would otherwise keep
    // putting it back in its row.
    GetNode().SetParent(&panel->GetNode(), true);
    GetNode().SetAsLastSibling();
    // ListCulling only visits children of the grid, so from here on nothing else would restore an
    // alpha it had set to 0.
    GetNode().SetAlpha(1.0f);
}

void PreArrayingHeroItem::OnDrag(engine::PointerEvent& e) {
    if (scrolling_) {
        if (panel != nullptr && panel->heroList != nullptr) panel->heroList->OnDrag(e);
        return;
    }
    if (!isDraging) return;
    // If the hero got a slot by other means during the drag, the cell stops following the pointer
    // and OnEndDrag will not place the hero again.
    if (playerHeroData != nullptr && playerHeroData->arrayingPositionId != -1) {
        isDraging = false;
        return;
    }
    const engine::Vec3 p = GetNode().WorldPosition();
    GetNode().SetWorldPosition(engine::Vec3(p.x + e.delta.x, p.y + e.delta.y, p.z));
}

// Finishes whichever gesture OnBeginDrag chose. A lifted cell places its hero only when the
// nearest slot lies within kCellDropDistance; further away the position stays -1. Either way the
// lifted cell is given up and the list rebuilt.
void PreArrayingHeroItem::OnEndDrag(engine::PointerEvent& e) {
    if (scrolling_) {
        scrolling_ = false;
        if (panel != nullptr && panel->heroList != nullptr) panel->heroList->OnEndDrag(e);
        return;
    }
    if (!isDraging || panel == nullptr) return;
    if (playerHeroData != nullptr && playerHeroData->arrayingPositionId == -1) {
        float distance = 0.0f;
        const int slot = panel->NearestSlot(panel->PanelPointOf(GetNode()), &distance);
        if (slot >= 0 && distance <= ArrayingHeroPanel::kCellDropDistance) {
            GameCore::SetArrayingPositionId(playerHeroData, std::stoi(panel->heroArryingGoList[static_cast<std::size_t>(slot)]->Name()));
        }
    }
    isDraging = false;
    // The panel pointer is copied first because DropCell gives up this cell, after which its
    // members should not be read. The cell must leave the pool before the rebuild, since it no
    // longer sits in the grid and would be filled in the wrong place.
    ArrayingHeroPanel* owner = panel;
    owner->DropCell(*this);
    owner->InitPanelHero();
}

// ---------------------------------------------------------------------------------------------------
// PreAnimationHeroItem

bool PreAnimationHeroItem::Bind(engine::Node& node) {
    engine::Binder binder(node, "ui/ArrayingHeroPanel (figure)");
    skeletonView = binder.Get<engine::AnimationView>("Skeleton");
    if (!binder.Ok()) {
        engine::LogError(binder.Error());
        return false;
    }
    auto* trigger = node.GetComponent<engine::EventTrigger>();
    if (trigger == nullptr) trigger = node.AddComponent<engine::EventTrigger>();
    trigger->onPointerDown.AddListener([this](engine::PointerEvent&) { dragStarted_ = false; });
    trigger->onClick.AddListener([this](engine::PointerEvent&) {
        if (dragStarted_ || isDraging) return;  // the release of a drag
        OnArrayingHeroImageClick();
    });
    trigger->onBeginDrag.AddListener([this](engine::PointerEvent& e) { OnBeginDrag(e); });
    trigger->onDrag.AddListener([this](engine::PointerEvent& e) { OnDrag(e); });
    trigger->onEndDrag.AddListener([this](engine::PointerEvent& e) { OnEndDrag(e); });
    return true;
}

// Without animation data the figure is built from the id, so a hero looks the same each time. A
// ranged hero 7 gets a staff and 8 a bow; a melee hero 6 gets an axe and 7 a sword. A hero without
// HeroData counts as melee.
void PreAnimationHeroItem::SetData(const std::shared_ptr<PlayerHeroData>& hero) {
    playerHeroData = hero;
    if (skeletonView == nullptr) return;
    const bool hasData = skeletonView->SetData("Aminations/HeroAnimations/" + std::to_string(hero->itemId));
    if (!hasData) {
        skeletonView->UseDefaultFigure();
        engine::FigureAppearance look;
        look.primary = HeroColour(hero->itemId);
        const HeroData* data = GameDatas::FindHeroData(hero->itemId);
        const bool ranged = data != nullptr && data->battleUnitItemType == enBattleUnitType::Long;
        look.weapon = ranged ? (hero->itemId % 2 ? engine::WeaponKind::Staff : engine::WeaponKind::Bow)
                             : (hero->itemId % 3 == 0 ? engine::WeaponKind::Axe : engine::WeaponKind::Sword);
        skeletonView->SetAppearance(look);
    }
    skeletonView->Play(std::string(GameDatas::IdleAnimationName), true);
}

// A single and a double click share this handler. The first click only starts a timer; a second
// one while it runs cancels it and opens the detail, so the hero keeps its slot.
void PreAnimationHeroItem::OnArrayingHeroImageClick() {
    if (clickOnece.IsRunning()) {
        // The second click of a double click: the hero detail.
        clickOnece.Stop();
        clickOnece = {};
        SoundController::PlayButtonSound();
        if (panel != nullptr) panel->OpenHeroDetail(playerHeroData);
        return;
    }
    clickOnece = GetNode().StartRoutine(SingleClick());
}

// Removes the hero from its slot once the double-click time has passed without a second click. The
// wait uses unscaled time, so changes of game speed do not stretch it.
engine::Routine PreAnimationHeroItem::SingleClick() {
    co_await engine::WaitSecondsUnscaled(kDoubleClickSeconds);
    // Cleared first, so a later click starts a new timer even if this routine gives up below.
    clickOnece = {};
    SoundController::PlayButtonSound();
    // A drag begun during the wait wins over the click, and the hero is not removed.
    if (isDraging || panel == nullptr || playerHeroData == nullptr) co_return;
    GameCore::SetArrayingPositionId(playerHeroData, -1);
    // Must stay the last statement, since the rebuild empties the slots and this figure goes with
    // them.
    panel->InitPanelHero();  // destroys this figure (at the end of the frame)
}

void PreAnimationHeroItem::OnBeginDrag(engine::PointerEvent&) {
    dragStarted_ = true;
    if (panel == nullptr) return;
    SoundController::PlayButtonSound(enSoundType::Cj013);
    isDraging = true;
    // Under the panel the figure can move freely between slots, and its old slot has no child
    // while the drag lasts.
    GetNode().SetParent(&panel->GetNode(), true);
    GetNode().SetAsLastSibling();
}

void PreAnimationHeroItem::OnDrag(engine::PointerEvent& e) {
    if (!isDraging) return;
    const engine::Vec3 p = GetNode().WorldPosition();
    GetNode().SetWorldPosition(engine::Vec3(p.x + e.delta.x, p.y + e.delta.y, p.z));
}

// A drop within kFigureDropDistance of a slot gives the hero that slot's number. Any other drop
// leaves the position alone, so the rebuild shows the hero where it stood before.
void PreAnimationHeroItem::OnEndDrag(engine::PointerEvent&) {
    if (!isDraging || panel == nullptr) return;
    isDraging = false;
    float distance = 0.0f;
    const int slot = panel->NearestSlot(panel->PanelPointOf(GetNode()), &distance);
    if (slot >= 0 && distance <= ArrayingHeroPanel::kFigureDropDistance && playerHeroData != nullptr) {
        GameCore::SetArrayingPositionId(playerHeroData, std::stoi(panel->heroArryingGoList[static_cast<std::size_t>(slot)]->Name()));
    }
    ArrayingHeroPanel* owner = panel;
    // The figure now hangs under the panel, where emptying the slots does not reach it, so it has
    // to be destroyed here or it would stay beside its replacement. The panel pointer is copied
    // beforehand for the call after it.
    GetNode().Destroy();
    owner->InitPanelHero();
}

// ---------------------------------------------------------------------------------------------------
// ArrayingHeroPanel

void ArrayingHeroPanel::OnBind(engine::Binder& binder) {
    binder.OnClick("TopBar/BackButton", [this] { OnBackButtonClick(); });
    battleValueText = binder.Get<engine::Text>("TopBar/BattleValue/Text");
    heroList = binder.Get<engine::ScrollList>("HeroList");
    grid = binder.Child("HeroList/Content");
    preArrayingHeroItemGo = binder.Child("HeroList/Content/PreArrayingHeroItem");
    emptyText = binder.Child("HeroList/EmptyText");
    binder.OnClick("SortBar/QualitySortButton", [this] { OnQualitySortButtonClick(); });
    binder.OnClick("SortBar/LocationSortButton", [this] { OnLocationSortButtonClick(); });
    binder.OnClick("SortBar/FightingSortButton", [this] { OnFightingSortButtonClick(); });
    qualityActiveObject = binder.Child("SortBar/QualitySortButton/Active");
    qualityASCImage = binder.Child("SortBar/QualitySortButton/ASC");
    qualityDESCImage = binder.Child("SortBar/QualitySortButton/DESC");
    locationActiveObject = binder.Child("SortBar/LocationSortButton/Active");
    locationASCImage = binder.Child("SortBar/LocationSortButton/ASC");
    locationDESCImage = binder.Child("SortBar/LocationSortButton/DESC");
    fightingActiveObject = binder.Child("SortBar/FightingSortButton/Active");
    fightingASCImage = binder.Child("SortBar/FightingSortButton/ASC");
    fightingDESCImage = binder.Child("SortBar/FightingSortButton/DESC");
    // Cleared so that binding again does not append a second set: index i in both lists has to
    // mean slot i.
    heroArryingGoList.clear();
    battleValues.clear();
    for (int i = 0; i < kSlotCount; ++i) {
        heroArryingGoList.push_back(binder.Child("ArrayArea/Slots/" + std::to_string(i)));
        battleValues.push_back(binder.Get<engine::Text>("ArrayArea/BattleValues/Frame" + std::to_string(i) + "/Text"));
    }
    figureTemplate = binder.Child("FigureTemplate");
    binder.OnClick("BottomBar/OneClickDeploymentButton", [this] {
        // The flag is read at each press, so changing it later switches the behaviour without
        // binding again.
        if (oneClickDeploysAfresh) OnOneClickDeploymentButtonClickNew();
        else OnOneClickDeploymentButtonClick();
    });
    battleBeginButton = binder.Child("BottomBar/BattleBeginButton");
    binder.OnClick("BottomBar/BattleBeginButton", [this] { OnBattleBeginButtonClick(); });
    disableBattleBegin = binder.Child("BottomBar/DisableBattleBegin");
    // Past this point the widgets are used without null checks, so a layout with missing parts
    // must stop here.
    if (!binder.Ok()) return;
    // Both templates stay hidden for good; only copies are shown, and NewCell and
    // SetPlayerHeroDate switch those on.
    preArrayingHeroItemGo->SetActive(false);
    figureTemplate->SetActive(false);
    // The component sits on the grid because it walks the children of its own node, while the
    // list's node supplies the visible area.
    auto* culling = grid->AddComponent<ListCulling>();
    culling->view = &heroList->GetNode();
    // Nothing is highlighted before the first sort press.
    for (engine::Node* n : {qualityActiveObject, locationActiveObject, fightingActiveObject, qualityASCImage,
                            qualityDESCImage, locationASCImage, locationDESCImage, fightingASCImage, fightingDESCImage}) {
        n->SetActive(false);
    }
}

// The two overloads differ in the type stored in the arguments, and OnEnter tells level from
// dungeon by that type alone.
void ArrayingHeroPanel::ShowPanel(const LevelData* level, int comeIn) {
    OpenSelf(engine::ScreenArgs(comeIn, level));
}

void ArrayingHeroPanel::ShowPanel(enDungeonsType dungeonsType, int comeIn) {
    OpenSelf(engine::ScreenArgs(comeIn, dungeonsType));
}

void ArrayingHeroPanel::OnEnter(const engine::ScreenArgs& args) {
    comeInPanel = args.back;
    if (const auto* dungeon = args.Get<enDungeonsType>()) {
        type = *dungeon;  // the level stays as it was
    } else {
        // Get yields a pointer to the stored pointer, so both levels are tested. Entering without
        // a level falls back to the one with key 1.
        const LevelData* const* level = args.Get<const LevelData*>();
        chooseLevelData = level != nullptr && *level != nullptr ? *level : GameDatas::levelDatas.find(1);
    }
    if (heroList != nullptr) heroList->ScrollToTop();
    // Starts again from the player's full list, in the direction that descOrder last had.
    InitPanelHero(SortByFighting(PlayerDatas::playerHeroDataList));
}

void ArrayingHeroPanel::OnResume() {
    // Back from a screen opened over this one (the hero detail): the heroes may have changed.
    InitPanelHero();
}

// Placed heroes come first in either direction; the order applies within each group. Descending, a
// placed hero of 50 with unplaced ones of 70 and 90 gives 50, 90, 70. Heroes with equal keys keep
// their incoming order, so sorting by one key and then another keeps the first as a tie-break.
std::vector<std::shared_ptr<PlayerHeroData>> ArrayingHeroPanel::SortBy(
    const HeroList& heros, const std::function<int(const PlayerHeroData&)>& key) const {
    // Each key is computed once per hero (a battle value reads the hero's equipment and talents).
    std::vector<std::pair<long long, std::shared_ptr<PlayerHeroData>>> placed, unplaced;
    for (const auto& hero : heros) {
        // Null entries are dropped here, which is why loops over a sorted list use its heroes
        // unchecked.
        if (hero == nullptr) continue;
        (hero->arrayingPositionId != -1 ? placed : unplaced).emplace_back(key(*hero), hero);
    }
    const bool desc = descOrder;
    // Must stay strict: with >= or <= equal keys would each come before the other, which
    // std::stable_sort does not allow.
    auto order = [desc](const auto& a, const auto& b) { return desc ? a.first > b.first : a.first < b.first; };
    std::stable_sort(placed.begin(), placed.end(), order);
    std::stable_sort(unplaced.begin(), unplaced.end(), order);
    HeroList out;
    out.reserve(placed.size() + unplaced.size());
    for (auto& e : placed) out.push_back(std::move(e.second));
    for (auto& e : unplaced) out.push_back(std::move(e.second));
    return out;
}

HeroList ArrayingHeroPanel::SortByFighting(const HeroList& heros) const {
    // A hero without HeroData counts as 0, and its battle value is not computed at all.
    return SortBy(heros, [](const PlayerHeroData& h) { return GameDatas::FindHeroData(h.itemId) ? h.GetHeroBattleValue() : 0; });
}

HeroList ArrayingHeroPanel::SortByQulity(const HeroList& heros) const {
    return SortBy(heros, [](const PlayerHeroData& h) {
        const HeroData* d = GameDatas::FindHeroData(h.itemId);
        // Unknown heroes get -1, which puts them last within their group when descending.
        return d != nullptr ? static_cast<int>(d->itemQuality) : -1;
    });
}

HeroList ArrayingHeroPanel::SortByPosition(const HeroList& heros) const {
    return SortBy(heros, [](const PlayerHeroData& h) {
        const HeroData* d = GameDatas::FindHeroData(h.itemId);
        return d != nullptr ? static_cast<int>(d->battleUnitItemFeature) : -1;
    });
}

PreArrayingHeroItem* ArrayingHeroPanel::NewCell() {
    engine::Node* node = preArrayingHeroItemGo->Instantiate(grid);
    node->SetActive(true);
    auto* cell = node->AddComponent<PreArrayingHeroItem>();
    // The panel and the figure template have to be set before the cell is filled, as
    // SetPlayerHeroDate creates no figure without them.
    cell->panel = this;
    cell->preAnimationHeroItem = figureTemplate;
    if (!cell->Bind(*node)) {
        // Destroyed at once so that no unusable node is left in the grid for the layout that
        // follows.
        node->DestroyImmediate();
        return nullptr;
    }
    return cell;
}

void ArrayingHeroPanel::DropCell(PreArrayingHeroItem& cell) {
    // Taken out of the pool before the node is destroyed, so cells_ never holds a pointer to a
    // dead cell.
    std::erase(cells_, &cell);
    cell.GetNode().Destroy();
}

// Rebuilds the whole view from the heroes' positions, and nearly every action ends here. The list
// comes by value, so the current one can be passed in safely before it is replaced. Slots are
// emptied with DestroyImmediate because the loop waits for ChildCount to fall, and because filling
// the cells then creates new figures in the same slots.
void ArrayingHeroPanel::InitPanelHero(HeroList tempHeros) {
    playerHeroListNow = std::move(tempHeros);
    // Old figures go (every one: a damaged save may put two heroes on one slot); cells are kept and
    // filled again in the new order.
    for (engine::Node* slot : heroArryingGoList) {
        while (slot->ChildCount() > 0) slot->Child(0)->DestroyImmediate();
    }
    battleValueText->SetText(std::to_string(GameCore::GetPlayerBattleValue()));
    heroArryingNum = 0;
    // All battle values and their frames are hidden first; the loop below brings back only those
    // of occupied slots.
    for (engine::Text* t : battleValues) {
        t->GetNode().SetActive(false);
        if (engine::Node* frame = t->GetNode().Parent()) frame->SetActive(false);
    }
    std::size_t used = 0;
    for (const auto& hero : playerHeroListNow) {
        if (hero == nullptr) continue;
        // The pool grows only when it runs out, so a rebuild with the same number of heroes
        // creates no cells.
        if (used == cells_.size()) {
            PreArrayingHeroItem* cell = NewCell();
            if (cell == nullptr) break;
            cells_.push_back(cell);
        }
        PreArrayingHeroItem* cell = cells_[used++];
        engine::Node& node = cell->GetNode();
        node.SetActive(true);
        // The counter has already moved on, so the first cell gets sibling index 1, behind the
        // template at 0. The third hero uses cells_[2], sibling index 3 and the name "Cell2".
        node.SetSiblingIndex(static_cast<int>(used));  // after the (inactive) template, in list order
        // Cell i shows hero i of the list (scripts and bug reports name it "HeroList/Content/Cell0").
        node.SetName("Cell" + std::to_string(used - 1));
        cell->isDraging = false;
        cell->SetPlayerHeroDate(hero);
        const int position = hero->arrayingPositionId;
        if (position != -1) {
            // Counted even when the number fits no slot; such a hero has no battle value to show.
            ++heroArryingNum;
            if (position >= 0 && position < static_cast<int>(battleValues.size())) {
                engine::Text* t = battleValues[static_cast<std::size_t>(position)];
                t->SetText(std::to_string(GameDatas::FindHeroData(hero->itemId) ? hero->GetHeroBattleValue() : 0));
                t->GetNode().SetActive(true);
                if (engine::Node* frame = t->GetNode().Parent()) frame->SetActive(true);
            }
        }
    }
    // Surplus cells keep their old hero but are inactive, which is how CellOf knows to pass over
    // them.
    for (std::size_t i = used; i < cells_.size(); ++i) cells_[i]->GetNode().SetActive(false);
    emptyText->SetActive(used == 0);
    // The grid sizes itself for the cells (fitContentHeight); lay it out now so positions are right at once.
    if (auto* layout = grid->GetComponent<engine::GridLayout>()) layout->Apply();
    // With no hero placed the cover lies over the start button. Mode 1 has no battle to start, so
    // the two lines below hide both the button and this cover; the cover has to be hidden after
    // this line has set it.
    disableBattleBegin->SetActive(heroArryingNum <= 0);
    battleBeginButton->SetActive(comeInPanel != 1);
    if (comeInPanel == 1) disableBattleBegin->SetActive(false);
}

// Each key owns an odd number d for descending and d + 1 for ascending, with 0 for no choice.
// Location has d = 3 and k = 1, so three presses take sortChoose from 0 to 3, then 4, then back to
// 0. Pressing another key starts that key at descending.
void ArrayingHeroPanel::PressSort(SortKey key) {
    const int d = key == SortKey::Quality ? 1 : key == SortKey::Location ? 3 : 5;
    engine::Node* actives[] = {qualityActiveObject, locationActiveObject, fightingActiveObject};
    engine::Node* asc[] = {qualityASCImage, locationASCImage, fightingASCImage};
    engine::Node* desc[] = {qualityDESCImage, locationDESCImage, fightingDESCImage};
    const int k = (d - 1) / 2;
    // The third press drops the choice and returns to battle value, descending, with no button
    // highlighted.
    if (sortChoose == d + 1) {
        sortChoose = 0;
        for (engine::Node* n : actives) n->SetActive(false);
        descOrder = true;
        InitPanelHero(SortByFighting(playerHeroListNow));
        return;
    }
    if (sortChoose == d) {
        sortChoose = d + 1;
        descOrder = false;
    } else {
        sortChoose = d;
        descOrder = true;
    }
    for (int i = 0; i < 3; ++i) actives[i]->SetActive(i == k);
    asc[k]->SetActive(sortChoose == d + 1);
    desc[k]->SetActive(sortChoose == d);
    // Runs after descOrder has been set above, because the sort functions read the direction from
    // that member.
    switch (key) {
        case SortKey::Quality: InitPanelHero(SortByQulity(playerHeroListNow)); break;
        case SortKey::Location: InitPanelHero(SortByPosition(playerHeroListNow)); break;
        case SortKey::Fighting: InitPanelHero(SortByFighting(playerHeroListNow)); break;
    }
}

void ArrayingHeroPanel::OnQualitySortButtonClick() { PressSort(SortKey::Quality); }
void ArrayingHeroPanel::OnLocationSortButtonClick() { PressSort(SortKey::Location); }
void ArrayingHeroPanel::OnFightingSortButtonClick() { PressSort(SortKey::Fighting); }

// Deploys from scratch: everyone is taken off, then the slots are filled in order with the
// strongest heroes. With fewer heroes than slots the last slots stay empty.
void ArrayingHeroPanel::OnOneClickDeploymentButtonClickNew() {
    for (const auto& hero : playerHeroListNow) {
        if (hero != nullptr) hero->arrayingPositionId = -1;
    }
    descOrder = true;
    // Sorted only after the positions were cleared, otherwise heroes placed before would come
    // ahead of stronger ones.
    const HeroList sorted = SortByFighting(playerHeroListNow);
    for (engine::Node* slot : heroArryingGoList) {
        for (const auto& hero : sorted) {
            // Relies on the call below changing arrayingPositionId, so a hero just placed is
            // passed over for the next slot.
            if (hero->arrayingPositionId == -1) {
                GameCore::SetArrayingPositionId(hero, std::stoi(slot->Name()));
                break;
            }
        }
    }
    InitPanelHero();
}

// Keeps the present formation and improves it: free slots are filled with the strongest unplaced
// heroes first, then unplaced heroes take the slots of weaker placed ones.
void ArrayingHeroPanel::OnOneClickDeploymentButtonClick() {
    descOrder = true;
    const HeroList sorted = SortByFighting(playerHeroListNow);
    int filled = 0;
    for (engine::Node* slot : heroArryingGoList) filled += slot->ChildCount() > 0 ? 1 : 0;
    if (filled <= 6) {
        for (engine::Node* slot : heroArryingGoList) {
            // The child count comes from the figures of the last rebuild and does not change in
            // this loop; each slot is visited once, so that is enough.
            if (slot->ChildCount() > 0) continue;
            for (const auto& hero : sorted) {
                if (hero->arrayingPositionId == -1) {
                    GameCore::SetArrayingPositionId(hero, std::stoi(slot->Name()));
                    break;
                }
            }
        }
    }
    // Battle values do not change while heroes move between slots: each is computed once.
    std::vector<int> values;
    values.reserve(sorted.size());
    for (const auto& hero : sorted) values.push_back(GameDatas::FindHeroData(hero->itemId) ? hero->GetHeroBattleValue() : 0);
    // With placed heroes of 90 and 40 and an unplaced one of 70, the values are 90, 40, 70. The
    // last hero passes 90, finds 40 lower and takes that slot. Equal values do not trade places.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const auto& a = sorted[i];
        for (std::size_t j = 0; j < sorted.size(); ++j) {
            const auto& b = sorted[j];
            // Tested inside the inner loop, so it skips heroes that were placed already and also
            // stops as soon as this one has received a slot.
            if (a->arrayingPositionId != -1) break;
            if (b->arrayingPositionId != -1 && values[j] < values[i]) {
                GameCore::SetArrayingPositionId(a, b->arrayingPositionId);
            }
        }
    }
    InitPanelHero();
}

void ArrayingHeroPanel::OnBattleBeginButtonClick() {
    if (heroArryingNum <= 0 || Stack() == nullptr) return;
    BattleStart start;
    if (comeInPanel == 2) {
        // Called before the screen is left, so a refusal with -1 shows the message and the
        // formation stays open.
        const int dungeonId = GameCore::DoStartDungeonsBattle(type, false);
        if (dungeonId == -1) {
            PromptPanel::Show(kNoAttempts, false);
            return;
        }
        start = BattleStart{enBattleType::Dungeons, dungeonId};
    } else {
        // Covers a start for which no level was set on entry; if key 1 does not exist either,
        // nothing happens.
        if (chooseLevelData == nullptr) chooseLevelData = GameDatas::levelDatas.find(1);
        if (chooseLevelData == nullptr) return;
        start = BattleStart{enBattleType::GameLevel, chooseLevelData->levelId};
    }
    // The battle takes this screen's place; leaving it goes back to the campaign or the dungeon hub.
    Stack()->Replace(kBattleScreen, engine::ScreenArgs(comeInPanel, start));
}

// The mode given on entry names the screen to return to. Mode 2 also hands a 2 on to the dungeon
// screen, and an unknown mode just closes this one.
void ArrayingHeroPanel::OnBackButtonClick() {
    switch (comeInPanel) {
        case 0: LeaveTo(*this, kCampaignScreen, 0); break;
        case 1: LeaveTo(*this, kHeroListScreen, 0); break;
        case 2: LeaveTo(*this, kDungeonScreen, 2); break;
        default: Close(); break;
    }
}

// Dragged nodes and slots have different parents, so both are brought into the panel's own space
// before distances are measured. The drop limits are therefore in panel units.
engine::Vec2 ArrayingHeroPanel::PanelPointOf(const engine::Node& node) const {
    const engine::Vec3 world = node.WorldPosition();
    return GetNode().WorldToLocal({world.x, world.y});
}

// Returns -1 and the largest float when there are no slots, so callers have to test the index
// before using it. On a tie the lower slot number wins, and distance may be null.
int ArrayingHeroPanel::NearestSlot(engine::Vec2 panelPoint, float* distance) const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < heroArryingGoList.size(); ++i) {
        const engine::Vec2 slot = PanelPointOf(*heroArryingGoList[i]);
        const float d = engine::Vec2::Distance(slot, panelPoint);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    if (distance != nullptr) *distance = bestDistance;
    return best;
}

PreArrayingHeroItem* ArrayingHeroPanel::CellOf(const PlayerHeroData& hero) const {
    for (PreArrayingHeroItem* cell : cells_) {
        // The active test matters because hidden pool cells still hold the hero they last showed.
        // Heroes are matched by address, so a copy of the record is not found.
        if (cell->GetNode().ActiveSelf() && cell->playerHeroData.get() == &hero) return cell;
    }
    return nullptr;
}

// Gives null for a number out of range and for an empty slot, which includes the slot whose figure
// is being dragged.
PreAnimationHeroItem* ArrayingHeroPanel::FigureIn(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(heroArryingGoList.size())) return nullptr;
    engine::Node* s = heroArryingGoList[static_cast<std::size_t>(slot)];
    return s->ChildCount() > 0 ? s->Child(0)->GetComponent<PreAnimationHeroItem>() : nullptr;
}

void ArrayingHeroPanel::OpenHeroDetail(const std::shared_ptr<PlayerHeroData>& hero) {
    if (hero != nullptr && Stack() != nullptr && engine::ScreenRegistry::Find(kHeroDetailScreen) != nullptr) {
        // Opened on top of this screen and not in its place, so closing the detail leads to
        // OnResume, which redraws the formation.
        Open(kHeroDetailScreen, engine::ScreenArgs(0, hero));
    } else {
        PromptPanel::Show(kNotYetOpen, false);
    }
}
