#pragma once
// The probability list over the summon screen: one cell per hero of the summon pool, in the pool's
// order, with its frame, icon, name in the quality colour, quality and role badges and its rate.
//
// Layout "ui/CallHeroHelpPanel": "Bk", "Window/List/Viewport/Content" (cell template "Template"),
// "Window/CloseButton". A cell: "HeroBoxImage", "HeroBoxImage/HeroImage", "NameText", "QualityImage", "DwImage",
// "RateText".
#include <string>

#include "engine/Component.h"
#include "engine/Screen.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

class HeroData;

class PreCallHeroHelpItem : public engine::Component {
public:
    engine::Image* heroBoxImage = nullptr;
    engine::Image* heroImage = nullptr;
    engine::Text* nameText = nullptr;
    engine::Image* qualityImage = nullptr;
    engine::Image* dwImage = nullptr;
    engine::Text* rateText = nullptr;

    void SetData(const HeroData& hero, double prob);
    void OnAttach() override;
    const char* TypeName() const override { return "PreCallHeroHelpItem"; }
};

class CallHeroHelpPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "CallHeroHelpPanel";
    static constexpr const char* kLayout = "ui/CallHeroHelpPanel";

    // A probability as a percentage: × 100, rounded to 2 decimals (ties to even), plain decimal, "%".
    static std::string RateText(double prob);

    void OnHelpCloseButtonClick();

    engine::Node* helpRootGo = nullptr;
    engine::Node* helpContentTransform = nullptr;
    engine::Node* preCallHeroHelpItemGo = nullptr;

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    bool OnBack() override {
        OnHelpCloseButtonClick();
        return true;
    }

private:
    void ClearCells();
};
