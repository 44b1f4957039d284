#pragma once
// The gallery (图鉴): every hero kind of the game data, owned or not, with its base battle value, the
// three sorts of the hero list and an "已获取" mark on the owned ones; a tapped card previews the hero
// in the hero detail.
//
// Layout "ui/PlayerHeroPictorialPanel": "TopBar/BackButton", "TopBar/PictorialButton",
// "SortBar/<Military|Quality|Position>/<Plain|Desc|Asc>", "HeroList" with "HeroList/Content" and its
// inactive "TemplateCard".
#include <array>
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

class HeroData;

class PrePictorialPlayerHero : public engine::Component {
public:
    engine::Image* BgImage = nullptr;
    engine::Image* DengZi = nullptr;
    const HeroData* heroData = nullptr;
    engine::AnimationView* preHero = nullptr;
    std::array<engine::Image*, 5> preStars{};
    engine::Text* preRightUpText = nullptr;
    engine::Text* preHeroName = nullptr;
    engine::Text* preLevel = nullptr;
    engine::Image* peHeroLocation = nullptr;
    engine::Text* PreAttackValue = nullptr;

    bool Bind();
    void SetPictorialPlayerHero(const HeroData& hero);
    // Tap: previews the hero (a record with bagPosnr -2) in the hero detail.
    void OnCardClick();
    const char* TypeName() const override { return "PrePictorialPlayerHero"; }
};

class PlayerHeroPictorialPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "PlayerHeroPictorialPanel";
    static constexpr const char* kLayout = "ui/PlayerHeroPictorialPanel";
    static constexpr const char* kObtained = "已获取";

    using SortRule = std::array<int, 2>;
    using HeroList = std::vector<const HeroData*>;

    void ShowPanel();
    // Every item record of type Hero, in table order.
    static HeroList getPlayerHeroList();
    HeroList& SortHeroDataByOneRule(HeroList& list) const;
    HeroList SortAllHeroDataByOneRule() const;
    void RefreshPanel(HeroList heros);

    static int GetHeroAttack(const HeroData& hero);
    static int GetHeroMaxBlood(const HeroData& hero);
    static int GetHeroBattleValue(const HeroData& hero);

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
    void OnPictorialButtonClick();

    const HeroList& Shown() const { return tempHeros_; }
    engine::Node* Grid() const { return grid; }

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& b) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    void OnResume() override { StartCulling(); }
    void OnExit() override;

private:
    void ApplySort(SortRule rule, int shownKey, int shownState);
    void StartCulling();
    engine::RoutineHandle cull_;

    engine::Node* prePictorialPlayerHeroGo = nullptr;
    engine::Node* grid = nullptr;
    engine::ScrollList* scroll_ = nullptr;
    std::array<std::array<engine::Node*, 3>, 3> sortButtons_{};
    std::vector<SortRule> sortRules{{0, 1}};
    HeroList tempHeros_;
};
