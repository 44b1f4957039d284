#pragma once
// The ten results of a ten-fold summon over the summon screen: one card per result in draw order,
// each card's background and name in its quality, a hero's portrait and role badge or an item's
// picture, and the fragment icon of a duplicate hero (tapping it explains the 10 fragments). A hint
// fades out over about one second.
//
// Layout "ui/CallTenHeroSucessPanle": "Bk", "Window/Grid" (with the hidden card "Window/Grid/Template"),
// "Window/ImageTip", "Window/TextTip", "Window/BackButton". A card: "BgImage", "ItemImage",
// "ItemHeroImage", "PositionImage", "QualityImage", "ItemName", "HeroFragmentImage".
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Screen.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

class PlayerItemData;

// One card of the ten results.
class PreCallTenItem : public engine::Component {
public:
    engine::Image* bgImage = nullptr;
    engine::Image* positionImage = nullptr;
    engine::Image* itemImage = nullptr;
    engine::Image* itemHeroImage = nullptr;
    engine::Image* qualityImage = nullptr;
    engine::Text* itemName = nullptr;
    engine::Image* heroFragmentImage = nullptr;

    void SetCallTenHeroItemData(const PlayerItemData& item);
    void OnHeroFragmentImageClick();
    void OnAttach() override;
    const char* TypeName() const override { return "PreCallTenItem"; }
};

class CallTenHeroSucessPanle : public engine::Screen {
public:
    static constexpr const char* kScreenName = "CallTenHeroSucessPanle";
    static constexpr const char* kLayout = "ui/CallTenHeroSucessPanle";
    static constexpr float kFadeStepSeconds = 0.02f;
    static constexpr int kFadeStep = 5;  // of 255 per step

    // Opened with engine::ScreenArgs(0, std::vector<std::shared_ptr<PlayerItemData>>).
    void ShowPanel(const std::vector<std::shared_ptr<PlayerItemData>>& list);
    void OnBackButtonClick();

    engine::Node* preCallTenItemGo = nullptr;
    engine::Node* grid = nullptr;
    engine::Image* imageTip = nullptr;
    engine::Text* textTip = nullptr;

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    bool OnBack() override {
        OnBackButtonClick();
        return true;
    }

private:
    engine::Routine FadeTips();
    engine::RoutineHandle fade_;
};
