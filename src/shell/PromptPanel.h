#pragma once
// A short message that floats up from the middle of the screen and vanishes: red for errors, green
// otherwise. It runs on the unscaled clock, so prompts still move while a battle is frozen.
//
// Layout "ui/PromptPanel": the panel node, its "Holder" (the part that moves), the background
// "Holder/Bk" and the text "Holder/Text".
#include <string>

#include "engine/Screen.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

class PromptPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "PromptPanel";
    static constexpr const char* kLayout = "ui/PromptPanel";
    static constexpr float kRiseHeight = 150.0f;   // layout units above the start
    static constexpr float kRiseSpeed = 150.0f;    // layout units per second
    static constexpr float kHoldSeconds = 0.5f;    // at the top before it hides
    static constexpr float kArriveDistance = 0.01f;
    static constexpr float kBackgroundPadding = 100.0f;  // background width = text width + this
    static constexpr engine::Color kErrorColor{1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr engine::Color kNormalColor{0.0f, 1.0f, 0.0f, 1.0f};

    // Builds the panel (hidden) under `parent` from its layout and registers it with the game manager.
    static PromptPanel* Create(engine::Node& parent);

    void ShowPanel(const std::string& text, bool isError);

    // Shortcut for screens: the registered prompt panel shows the text (nothing when there is none).
    static void Show(const std::string& text, bool isError);

    engine::Text* promptText = nullptr;
    engine::Node* bkRectTransfrom = nullptr;
    engine::Node* holder = nullptr;

    bool IsFloating() const { return routine_.IsRunning(); }

    const char* ScreenName() const override { return kScreenName; }
    // Floats over every screen and never takes the back key.
    bool StaysOnTop() const override { return true; }
    void OnBind(engine::Binder& binder) override;

private:
    engine::Routine FloatUp();
    engine::RoutineHandle routine_;
};
