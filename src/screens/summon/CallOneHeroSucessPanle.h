#pragma once
// The result of a single summon over the summon screen: a hero (or a duplicate hero's fragments) as
// its animated figure with its role badge, any other item as its picture; the quality badge and the
// name in the quality colour. A fragment shows its icon, and tapping it explains the 10 fragments.
//
// Layout "ui/CallOneHeroSucessPanle": "Bk", "Window/HeroAnimation" (with "Figure", an AnimationView),
// "Window/ItemImage", "Window/HeroFragmentImage", "Window/PositionImage", "Window/QualityImage",
// "Window/NameText", "Window/BackButton".
#include <memory>

#include "engine/Screen.h"

namespace engine {
class AnimationView;
class Image;
class Node;
class Text;
}  // namespace engine

class PlayerItemData;

class CallOneHeroSucessPanle : public engine::Screen {
public:
    static constexpr const char* kScreenName = "CallOneHeroSucessPanle";
    static constexpr const char* kLayout = "ui/CallOneHeroSucessPanle";

    // Opened with engine::ScreenArgs(0, std::shared_ptr<PlayerItemData>) by the summon screen.
    void ShowPanel(const std::shared_ptr<PlayerItemData>& item);
    void OnBackButtonClick();
    void OnHeroFragmentImageClick();

    engine::Node* heroAnimation = nullptr;
    engine::Image* ItemImage = nullptr;
    engine::AnimationView* skeletonGraphic = nullptr;
    engine::Image* heroFragmentImage = nullptr;
    engine::Image* positionImage = nullptr;
    engine::Image* qualityImage = nullptr;
    engine::Text* nameText = nullptr;
    std::shared_ptr<PlayerItemData> shownItem;

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    bool OnBack() override {
        OnBackButtonClick();
        return true;
    }

private:
    void Fill(const PlayerItemData& item);
};
