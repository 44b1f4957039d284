#pragma once
// The summon animation: a full cover of light over the result panel for 4.8 seconds; a tap takes it
// away at once. It closes itself (its timer runs on its own node).
//
// Layout "ui/PreCallHeroAnimation": "Bk" (the tap target), "Glow", "Ring", "Rays", "Text".
#include "engine/Routine.h"
#include "engine/Screen.h"

namespace engine {
class Node;
}

class PreCallHeroAnimation : public engine::Screen {
public:
    static constexpr const char* kScreenName = "PreCallHeroAnimation";
    static constexpr const char* kLayout = "ui/PreCallHeroAnimation";
    static constexpr float kLifeSeconds = 4.8f;

    void OnBkClick();
    // Seconds since it was opened (scaled clock).
    float Age() const { return age_; }

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    void OnExit() override;
    // The back key skips it like a tap.
    bool OnBack() override {
        OnBkClick();
        return true;
    }

private:
    engine::Routine Play();
    engine::RoutineHandle play_;
    engine::Node* glow_ = nullptr;
    engine::Node* ring_ = nullptr;
    engine::Node* rays_ = nullptr;
    float age_ = 0.0f;
};
