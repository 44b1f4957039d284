#pragma once
// The formation screen: every owned hero as a cell of a scrolling list, the placed heroes as animated
// figures on the five position slots with their battle values, the formation's total battle value,
// three sort keys, one-click deployment and the start of the battle.
//
// Placing: tap a cell (first free slot / remove), drag a cell onto a slot (dropped within 200 layout
// units of the nearest slot), drag a figure onto another slot (within 125 units; the two heroes
// swap), tap a figure once to remove it (after 0.2 s) or twice to open the hero detail. A vertical drag
// that starts on a cell scrolls the list instead of lifting the hero.
//
// Opened with ScreenArgs(comeInPanel, payload):
//   0  campaign level screen, payload const LevelData* (the level to fight)   back: "AncientBattlePanel"
//   1  hero list, payload const LevelData* or none (the begin button hidden)   back: "PlayerHeroPanel"
//   2  dungeon hub, payload enDungeonsType                                     back: "GodDomainConqueredPanel"
//   3  strategy tips, no payload (fights level 1)                              back: closes only
// e.g. Open("ArrayingHeroPanel", engine::ScreenArgs(2, enDungeonsType::GoldDungeons)).
// A campaign battle starts "BattleScreen" with BattleStart{GameLevel, level id}; a dungeon battle first
// takes an attempt (GameCore::DoStartDungeonsBattle) and fights the dungeon it answers.
//
// Layout "ui/ArrayingHeroPanel": "TopBar/BackButton", "TopBar/BattleValue/Text", "HeroList" (a vertical
// ScrollList) with "HeroList/Content" and the cell template "HeroList/Content/PreArrayingHeroItem"
// (the cells made from it are "Cell0", "Cell1" ... in the order shown),
// "SortBar/QualitySortButton", "SortBar/LocationSortButton", "SortBar/FightingSortButton" (each with
// "Active", "ASC", "DESC"), "ArrayArea/Slots/0" ... "4" (empty nodes: a slot's only child is its
// figure), "ArrayArea/BattleValues/Frame0/Text" ... "Frame4/Text", "FigureTemplate",
// "BottomBar/OneClickDeploymentButton", "BottomBar/BattleBeginButton", "BottomBar/DisableBattleBegin".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/Enums.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/Screen.h"

namespace engine {
class AnimationView;
class Image;
class Node;
class ScrollList;
class Text;
struct PointerEvent;
}  // namespace engine

class ArrayingHeroPanel;
class LevelData;
class PlayerHeroData;

// One cell of the hero list.
class PreArrayingHeroItem : public engine::Component {
public:
    engine::Image* heroImage = nullptr;
    engine::Image* qualityBgImage = nullptr;
    engine::Image* qualityImage = nullptr;
    engine::Text* heroNameText = nullptr;
    engine::Node* fightingFlgGo = nullptr;
    std::shared_ptr<PlayerHeroData> playerHeroData;
    engine::Text* heroLevel = nullptr;
    engine::Image* heroPositionImage = nullptr;
    engine::Node* preAnimationHeroItem = nullptr;  // the figure template
    bool isDraging = false;
    ArrayingHeroPanel* panel = nullptr;

    bool Bind(engine::Node& node);
    void SetPlayerHeroDate(const std::shared_ptr<PlayerHeroData>& hero);
    void RefreshFightingFlgGo();
    void OnArrayingHeroButtonClick();
    void OnBeginDrag(engine::PointerEvent& e);
    void OnDrag(engine::PointerEvent& e);
    void OnEndDrag(engine::PointerEvent& e);

    const char* TypeName() const override { return "PreArrayingHeroItem"; }

private:
    bool dragStarted_ = false;   // the press became a drag: its release is no tap
    bool scrolling_ = false;     // the drag is the list's
};

// The figure of a placed hero, standing in its slot.
class PreAnimationHeroItem : public engine::Component {
public:
    static constexpr float kDoubleClickSeconds = 0.2f;

    std::shared_ptr<PlayerHeroData> playerHeroData;
    engine::Vec3 heroImageLocation{};
    bool heroImagelocationArraying = false;
    bool isDraging = false;
    engine::AnimationView* skeletonView = nullptr;
    engine::RoutineHandle clickOnece;
    ArrayingHeroPanel* panel = nullptr;

    bool Bind(engine::Node& node);
    void SetData(const std::shared_ptr<PlayerHeroData>& hero);
    void OnArrayingHeroImageClick();
    void OnBeginDrag(engine::PointerEvent& e);
    void OnDrag(engine::PointerEvent& e);
    void OnEndDrag(engine::PointerEvent& e);
    bool ClickPending() const { return clickOnece.IsRunning(); }

    const char* TypeName() const override { return "PreAnimationHeroItem"; }

private:
    engine::Routine SingleClick();
    bool dragStarted_ = false;
};

class ArrayingHeroPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "ArrayingHeroPanel";
    static constexpr const char* kLayout = "ui/ArrayingHeroPanel";
    static constexpr const char* kCampaignScreen = "AncientBattlePanel";
    static constexpr const char* kHeroListScreen = "PlayerHeroPanel";
    static constexpr const char* kDungeonScreen = "GodDomainConqueredPanel";
    static constexpr const char* kHeroDetailScreen = "PlayerHeroDetailPanel";
    static constexpr const char* kBattleScreen = "BattleScreen";
    static constexpr const char* kNoAttempts = "挑战次数不足!";
    static constexpr const char* kNotYetOpen = "即将开放";
    static constexpr float kCellDropDistance = 200.0f;
    static constexpr float kFigureDropDistance = 125.0f;
    static constexpr int kSlotCount = 5;

    // ---- state (kept between showings) ----
    engine::Node* preArrayingHeroItemGo = nullptr;
    engine::Node* grid = nullptr;
    engine::Text* battleValueText = nullptr;
    const LevelData* chooseLevelData = nullptr;
    int comeInPanel = 0;
    std::vector<engine::Node*> heroArryingGoList;
    std::vector<std::shared_ptr<PlayerHeroData>> playerHeroListNow;
    bool descOrder = true;
    engine::Node* disableBattleBegin = nullptr;
    int heroArryingNum = 0;
    engine::Node* battleBeginButton = nullptr;
    engine::Node* qualityActiveObject = nullptr;
    engine::Node* locationActiveObject = nullptr;
    engine::Node* fightingActiveObject = nullptr;
    engine::Node* qualityASCImage = nullptr;
    engine::Node* qualityDESCImage = nullptr;
    engine::Node* locationASCImage = nullptr;
    engine::Node* locationDESCImage = nullptr;
    engine::Node* fightingASCImage = nullptr;
    engine::Node* fightingDESCImage = nullptr;
    int sortChoose = 0;
    std::vector<engine::Text*> battleValues;
    enDungeonsType type = enDungeonsType::EquipmentDungeons;
    engine::Node* figureTemplate = nullptr;
    engine::ScrollList* heroList = nullptr;
    engine::Node* emptyText = nullptr;  // "HeroList/EmptyText", shown while the player owns no hero
    // The one-click button runs OnOneClickDeploymentButtonClickNew (true) or OnOneClickDeploymentButtonClick.
    bool oneClickDeploysAfresh = true;

    // ---- opening ----
    void ShowPanel(const LevelData* level, int comeIn);
    void ShowPanel(enDungeonsType dungeonsType, int comeIn);

    // ---- rebuild and sorting ----
    void InitPanelHero(std::vector<std::shared_ptr<PlayerHeroData>> tempHeros);
    void InitPanelHero() { InitPanelHero(playerHeroListNow); }
    std::vector<std::shared_ptr<PlayerHeroData>> SortByFighting(const std::vector<std::shared_ptr<PlayerHeroData>>& heros) const;
    std::vector<std::shared_ptr<PlayerHeroData>> SortByQulity(const std::vector<std::shared_ptr<PlayerHeroData>>& heros) const;
    std::vector<std::shared_ptr<PlayerHeroData>> SortByPosition(const std::vector<std::shared_ptr<PlayerHeroData>>& heros) const;

    // ---- buttons ----
    void OnBackButtonClick();
    void OnBattleBeginButtonClick();
    void OnQualitySortButtonClick();
    void OnLocationSortButtonClick();
    void OnFightingSortButtonClick();
    void OnOneClickDeploymentButtonClick();
    void OnOneClickDeploymentButtonClickNew();

    // ---- what the cells and figures call ----
    // The slot (index into heroArryingGoList) nearest to a point of the panel's own space, and its distance.
    int NearestSlot(engine::Vec2 panelPoint, float* distance) const;
    // Position of a node's pivot in the panel's own space.
    engine::Vec2 PanelPointOf(const engine::Node& node) const;
    // The cell of the hero shown in the list (nullptr when it is not there).
    PreArrayingHeroItem* CellOf(const PlayerHeroData& hero) const;
    const std::vector<PreArrayingHeroItem*>& Cells() const { return cells_; }
    // The figure in a slot (nullptr when it is empty).
    PreAnimationHeroItem* FigureIn(int slot) const;
    // A dragged cell is done with: it leaves the pool and goes at the end of the frame.
    void DropCell(PreArrayingHeroItem& cell);
    void OpenHeroDetail(const std::shared_ptr<PlayerHeroData>& hero);

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    void OnResume() override;
    bool OnBack() override {
        OnBackButtonClick();
        return true;
    }

private:
    enum class SortKey { Quality, Location, Fighting };
    std::vector<std::shared_ptr<PlayerHeroData>> SortBy(const std::vector<std::shared_ptr<PlayerHeroData>>& heros,
                                                        const std::function<int(const PlayerHeroData&)>& key) const;
    void PressSort(SortKey key);
    PreArrayingHeroItem* NewCell();

    std::vector<PreArrayingHeroItem*> cells_;  // built once, reused at every rebuild
};
