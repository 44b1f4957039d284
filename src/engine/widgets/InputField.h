#pragma once
// A one-line text entry. Takes SDL text input (Chinese through the system's input method, including the
// composition being typed), limits the length in characters (not bytes), and raises onEndEdit when the
// player presses Enter or taps elsewhere.
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"

namespace engine {

class Text;

class InputField : public ComponentOf<InputField> {
public:
    int characterLimit = 0;  // 0: no limit
    std::string textPath = "Text";
    std::string placeholderPath = "Placeholder";
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    InputField() = default;
    InputField(const InputField& o)
        : ComponentOf<InputField>(o), characterLimit(o.characterLimit), textPath(o.textPath),
          placeholderPath(o.placeholderPath), text_(o.text_) {}

    const std::string& GetText() const { return text_; }
    // Sets the text (cut to the limit) without raising events.
    void SetText(const std::string& text);
    bool IsFocused() const { return focused_; }
    const std::string& Composition() const { return composition_; }

    bool IsRaycastTarget() const override { return true; }
    std::uint32_t HandledPointerEvents() const override { return kPointerClick; }
    void OnPointerClick(PointerEvent&) override {}
    bool WantsTextInput() const override { return true; }
    void OnTextInput(const std::string& utf8) override;
    void OnTextEditing(const std::string& composition, int cursor) override;
    void OnKey(int sdlKeycode) override;
    void OnFocusLost() override;
    // Called by the input system when the field gets the keyboard.
    void OnFocusGained() { focused_ = true; Refresh(); }
    void OnLayoutLoaded() override { Refresh(); }
    void Update(const FrameTime&) override;
    const char* TypeName() const override { return "InputField"; }

private:
    void Refresh();
    std::string text_;
    std::string composition_;
    bool focused_ = false;
    std::string shown_;
    bool shownValid_ = false;
};

}  // namespace engine
