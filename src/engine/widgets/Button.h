#pragma once
// Clickable widgets and pointer event hooks.
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"

namespace engine {

class Image;

// A button: raises onClick (every listener, in order) when pressed and released over it. The node's
// Image (or any raycast target in its subtree) is what the pointer hits. While not interactable it still
// catches the pointer (nothing below gets the click) but does nothing, and its picture is tinted.
class Button : public ComponentOf<Button> {
public:
    Event<> onClick;
    bool interactable = true;
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    bool tint = true;  // tint the node's Image (or else its Shape) by state

    Button() = default;
    // Clones keep the settings but not the listeners (code adds those at run time).
    Button(const Button& o)
        : ComponentOf<Button>(o), interactable(o.interactable), normalColor(o.normalColor),
          pressedColor(o.pressedColor), disabledColor(o.disabledColor), tint(o.tint) {}

    void SetInteractable(bool v);
    bool IsPressed() const { return pressed_; }
    // Raises onClick as a tap would (when interactable and active).
    void Click();

    std::uint32_t HandledPointerEvents() const override { return kPointerDown | kPointerUp | kPointerClick; }
    void OnPointerDown(PointerEvent& e) override;
    void OnPointerUp(PointerEvent& e) override;
    void OnPointerClick(PointerEvent& e) override;
    void OnAttach() override;
    void OnLayoutLoaded() override { ApplyTint(); }
    void OnEnableChanged(bool on) override;
    const char* TypeName() const override { return "Button"; }

private:
    void ApplyTint();
    bool pressed_ = false;
};

// Pointer hooks for any node: down/up/click and begin-drag/drag/end-drag with the pointer delta.
// Only the events that have listeners are taken, so a parent scroll list still gets drags otherwise.
class EventTrigger : public ComponentOf<EventTrigger> {
public:
    Event<PointerEvent&> onPointerDown, onPointerUp, onClick, onBeginDrag, onDrag, onEndDrag;

    EventTrigger() = default;
    EventTrigger(const EventTrigger& o) : ComponentOf<EventTrigger>(o) {}

    std::uint32_t HandledPointerEvents() const override;
    void OnPointerDown(PointerEvent& e) override { onPointerDown.Invoke(e); }
    void OnPointerUp(PointerEvent& e) override { onPointerUp.Invoke(e); }
    void OnPointerClick(PointerEvent& e) override { onClick.Invoke(e); }
    void OnBeginDrag(PointerEvent& e) override { onBeginDrag.Invoke(e); }
    void OnDrag(PointerEvent& e) override { onDrag.Invoke(e); }
    void OnEndDrag(PointerEvent& e) override { onEndDrag.Invoke(e); }
    const char* TypeName() const override { return "EventTrigger"; }
};

// Held pointer: onHeld fires once the pointer has stayed down on the node for holdSeconds (unscaled),
// then every repeatInterval seconds while still held (0: once). onReleased fires on release.
class LongPress : public ComponentOf<LongPress> {
public:
    float holdSeconds = 0.5f;
    float repeatInterval = 0.0f;
    Event<> onHeld;
    Event<> onReleased;

    LongPress() = default;
    LongPress(const LongPress& o)
        : ComponentOf<LongPress>(o), holdSeconds(o.holdSeconds), repeatInterval(o.repeatInterval) {}

    bool IsPressed() const { return pressed_; }
    float HeldSeconds() const { return pressed_ ? held_ : 0.0f; }
    int HeldCount() const { return fired_; }

    std::uint32_t HandledPointerEvents() const override { return kPointerDown | kPointerUp; }
    void OnPointerDown(PointerEvent& e) override;
    void OnPointerUp(PointerEvent& e) override;
    void Update(const FrameTime& t) override;
    void OnEnableChanged(bool on) override;
    const char* TypeName() const override { return "LongPress"; }

private:
    bool pressed_ = false;
    float held_ = 0.0f;
    float nextFire_ = 0.0f;
    int fired_ = 0;
};

}  // namespace engine
