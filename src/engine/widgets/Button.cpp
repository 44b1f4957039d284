/*
 * Turns pointer events into clicks, state colours and timed hold events. Button changes its state
 * first and then calls ApplyTint, which derives the colour from that state. LongPress starts its
 * clock on pointer down, advances it in Update and ends it on pointer up or when disabled.
 */
#include "engine/widgets/Button.h"

#include "engine/Node.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Shape.h"

namespace engine {

void Button::OnAttach() { ApplyTint(); }

void Button::SetInteractable(bool v) {
    interactable = v;
    if (!v) pressed_ = false;
    ApplyTint();
}

void Button::ApplyTint() {
    if (!tint || !Owner()) return;
    Graphic* g = Owner()->GetComponent<Image>();
    if (!g) g = Owner()->GetComponent<Shape>();
    if (!g) return;
    // Disabled wins over pressed, and pressed over normal.
    g->stateTint = !interactable ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Button::Click() {
    if (!interactable || !IsActiveAndEnabled()) return;
    onClick.Invoke();
}

void Button::OnPointerDown(PointerEvent&) {
    if (!interactable) return;
    pressed_ = true;
    ApplyTint();
}

void Button::OnPointerUp(PointerEvent&) {
    pressed_ = false;
    ApplyTint();
}

void Button::OnPointerClick(PointerEvent&) { Click(); }

void Button::OnEnableChanged(bool on) {
    if (!on) {
        pressed_ = false;
        ApplyTint();
    }
}

std::uint32_t EventTrigger::HandledPointerEvents() const {
    std::uint32_t f = 0;
    if (onPointerDown.ListenerCount()) f |= kPointerDown;
    if (onPointerUp.ListenerCount()) f |= kPointerUp;
    if (onClick.ListenerCount()) f |= kPointerClick;
    // One listener on any of the three drag events claims the whole drag.
    if (onBeginDrag.ListenerCount() || onDrag.ListenerCount() || onEndDrag.ListenerCount()) f |= kDrag;
    return f;
}

void LongPress::OnPointerDown(PointerEvent&) {
    pressed_ = true;
    held_ = 0.0f;
    fired_ = 0;
    nextFire_ = holdSeconds;
}

void LongPress::OnPointerUp(PointerEvent&) {
    // A hold already ended by disabling does not raise onReleased again.
    if (!pressed_) return;
    pressed_ = false;
    onReleased.Invoke();
}

void LongPress::Update(const FrameTime& t) {
    if (!pressed_) return;
    held_ += t.unscaledDeltaTime;
    // One long frame can fire several times: with a hold of 0.5 and a repeat of 0.1, reaching 0.75
    // fires for 0.5, 0.6 and 0.7. The small tolerance absorbs rounding, and pressed_ is checked
    // again because a listener may end the hold.
    while (pressed_ && held_ + 1e-6f >= nextFire_) {
        ++fired_;
        onHeld.Invoke();
        if (repeatInterval <= 0.0f) {
            nextFire_ = 1e30f;
            break;
        }
        nextFire_ += repeatInterval;
    }
}

void LongPress::OnEnableChanged(bool on) {
    if (!on && pressed_) {
        pressed_ = false;
        onReleased.Invoke();
    }
}

}  // namespace engine
