#pragma once
// A modal question with one or two buttons over a dimmed background. The left button reports 0,
// the right one 1; in the one-button form the only button is the first and reports 0. Showing the
// panel again replaces texts, buttons and handler.
//
// Keyboard: Enter presses the right button (the only one in the one-button form); Esc counts as a
// tap on the background, so it closes the panel only where a background tap would.
//
// Layout "ui/SelectPanel": "Bk" (the dimmed background, a button), "Window/TitleText",
// "Window/PromptText", "Window/Buttons/Button0" and "Window/Buttons/Button1", each with a "Text".
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Screen.h"
#include "engine/Math.h"

namespace engine {
class Button;
class Node;
class Text;
}  // namespace engine

class SelectPanel : public engine::Screen {
public:
    using DelDoClick = std::function<void(int index)>;

    static constexpr const char* kScreenName = "SelectPanel";
    static constexpr const char* kLayout = "ui/SelectPanel";
    static constexpr const char* kDefaultTitle = "温馨提示";

    static SelectPanel* Create(engine::Node& parent);

    // Two buttons: left (index 0) and right (index 1).
    void ShowPanel(const std::string& promptText, const std::string& leftText, const std::string& rightText,
                   DelDoClick doClick, bool isClickBkClose, std::optional<std::string> title = std::nullopt);
    // One button (index 0).
    void ShowPanel(const std::string& promptText, const std::string& buttonText, DelDoClick doClick,
                   bool isClickBkClose, std::optional<std::string> title = std::nullopt);

    // Button handler: hides the panel, then calls the handler with the index.
    void OnSelectButtonClick(int index);
    // Background handler: hides the panel (without calling the handler) when isClickBkClose is set.
    void OnBkButtonClick();

    // The number of buttons of the question on show (1 or 2).
    int ButtonCount() const { return buttonCount_; }

    engine::Text* titleText = nullptr;
    engine::Text* promptText = nullptr;
    std::vector<engine::Text*> buttonTextList;
    DelDoClick doClick;
    bool isClickBkClose = false;

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;
    // Esc counts as a tap on the background.
    bool OnBack() override {
        OnBkButtonClick();
        return true;
    }

private:
    void Show(const std::string& prompt, std::optional<std::string> title, bool bkClose, DelDoClick handler);

    int buttonCount_ = 0;
    std::vector<engine::Node*> buttons_;
    std::vector<engine::Vec2> buttonPositions_;  // where the layout puts each button
};
