#pragma once
// The hero list (战神殿): every owned hero as a card with its figure, quality frame, name, level,
// stars, battle value, and marks for a hero in the formation, a new hero and a hero with something to
// improve. Sorted by battle value, quality or position (placed heroes first, then new ones); a tapped
// card opens the hero detail, and coming back re-sorts the list. Leads to the formation and the gallery.
//
// Opened with ScreenArgs(back) (the back code is not used: back always leads to the main hub).
// Layout "ui/PlayerHeroPanel": "TopBar/BackButton", "TopBar/ArrayingButton", "TopBar/PictorialButton",
// "SortBar/<Military|Quality|Position>/<Plain|Desc|Asc>", "HeroList" (a scroll list) with
// "HeroList/Content" and its inactive "TemplateCard".
#include <array>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Screen.h"

namespace engine {
class AnimationView;
class Image;
class Node;
class ScrollList;
class Text;
}  // namespace engine

class PlayerHeroData;

// One card of the hero list.
class PreValhallaTemplePlayerHero : public engine::Component {
public:
    engine::Image* BgImage = nullptr;
    engine::Image* DengZi = nullptr;
    std::shared_ptr<PlayerHeroData> playerHeroData;
    engine::AnimationView* preHero = nullptr;
    std::array<engine::Image*, 5> preStars{};
    engine::Node* preRightUp = nullptr;
    engine::Node* isNew = nullptr;
    engine::Text* preHeroName = nullptr;
    engine::Text* preLevel = nullptr;
    engine::Image* peHeroLocation = nullptr;
    engine::Text* preAttackValue = nullptr;
    engine::Node* RedTip = nullptr;

    // Finds the card's children; false (logged) when the template lacks one.
    bool Bind();
    void SetValhallaTemplePlayerHero(std::shared_ptr<PlayerHeroData> hero);
    // Tap: clears the new mark and opens the hero detail.
    void OnCardClick();
    const char* TypeName() const override { return "PreValhallaTemplePlayerHero"; }
};

class PlayerHeroPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "PlayerHeroPanel";
    static constexpr const char* kLayout = "ui/PlayerHeroPanel";
    static constexpr const char* kHubScreen = "StartGamePanel";
    static constexpr const char* kFormationScreen = "ArrayingHeroPanel";
    static constexpr const char* kGalleryScreen = "PlayerHeroPictorialPanel";
    static constexpr const char* kDetailScreen = "PlayerHeroDetailPanel";

    using SortRule = std::array<int, 2>;  // [key (0 battle value, 1 quality, 2 position), direction]
    using HeroList = std::vector<std::shared_ptr<PlayerHeroData>>;

    // The list currently shown, in display order (the hero detail's previous / next walk it). Null
    // until a hero list has been built in this run.
    static const HeroList* CurrentHeroList();

    // True as soon as one owned hero has something to improve (the hub's hero button dot).
    static bool ShowRedPointOnStartGamePanel();

    void ShowPanel();
    // Every owned hero, by ascending item id.
    static HeroList getPlayerHeroList();
    HeroList& SortPlayerHeroDataByOneRule(HeroList& list) const;
    HeroList SortAllPlayerHeroDataByOneRule() const;
    void RefreshPanel(HeroList heros);

    void OnSortButtonByMilitaryClick();
    void OnSortButtonByMilitaryDesendingClick();
    void OnSortButtonByMilitaryAsendingClick();
    void OnSortButtonByQualityClick();
    void OnSortButtonByQualityDesendingClick();
    void OnSortButtonByQualityAsendingClick();
    void OnSortButtonByPositionClick();
    void OnSortButtonByPositionDesendingClick();
    void OnSortButtonByPositionAsendingClick();
    void OnBackButtonClick();
    void OnArrayingButtonClick();
    void OnPictorialButtonClick();

    // Opens the detail for a card's hero and rebuilds the list once the detail is closed again.
    void OpenDetailFor(const std::shared_ptr<PlayerHeroData>& hero);

    const HeroList& tempHerosList() const { return tempHeros; }
    const std::vector<SortRule>& SortRules() const { return sortRules; }
    engine::Node* Grid() const { return grid; }

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& b) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    void OnResume() override;
    void OnExit() override;
    void OnDetach() override;

private:
    void ApplySort(SortRule rule, int shownKey, int shownState);
    void StartCulling();
    engine::RoutineHandle cull_;

    engine::Node* preValhallaTemplePlayerHeroGo = nullptr;
    engine::Node* grid = nullptr;
    engine::ScrollList* scroll_ = nullptr;
    HeroList tempHeros;
    // [key][state]: state 0 plain, 1 descending, 2 ascending.
    std::array<std::array<engine::Node*, 3>, 3> sortButtons_{};
    std::vector<SortRule> sortRules{{0, 1}};
    bool watchingDetail_ = false;
    bool listBuilt_ = false;  // a list was built in this run
};
