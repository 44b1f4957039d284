#pragma once
// Base class of everything a node carries: widgets, layouts, game behaviours.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/Time.h"

namespace engine {

class Node;
class Renderer;

// What a component needs to draw itself: the node's transform and its accumulated alpha.
struct DrawContext {
    Affine2D toScreen;     // node-local space (origin at the pivot, y up, layout units) -> screen pixels (y down)
    Rect localRect;        // the node's rectangle in node-local space
    float alpha = 1.0f;    // product of the alpha of the node and all its ancestors
    const Node* node = nullptr;
    // Corners of the local rect on screen, in the order min, (max.x,min.y), max, (min.x,max.y).
    Vec2 Corner(int i) const;
    // Axis-aligned screen bounds of the node's rect.
    Rect ScreenBounds() const;
};

// A pointer (mouse or touch) event as handlers see it. Positions are in world space (screen pixels, y up).
struct PointerEvent {
    int pointerId = 0;     // 0 mouse (left button), 1.. touches
    Vec2 position;
    Vec2 delta;            // movement since the previous event of this pointer
    Vec2 pressPosition;
    float scrollDelta = 0.0f;  // wheel: positive is away from the user
    double pressTime = 0.0;    // unscaled time of the press
    Node* target = nullptr;    // the node hit at the press
    bool dragging = false;
};

// Which pointer events a component wants (bit set). The input system sends an event to the first node,
// from the hit node up through its ancestors, that has an enabled component wanting it.
enum PointerEventKind : std::uint32_t {
    kPointerDown = 1u << 0,
    kPointerUp = 1u << 1,
    kPointerClick = 1u << 2,
    kDrag = 1u << 3,   // begin-drag, drag and end-drag
    kScroll = 1u << 4,
};

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = default;  // clones copy settings; the owner is set when attached
    Component& operator=(const Component&) = delete;

    Node* Owner() const { return owner_; }
    Node& GetNode() const { return *owner_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, attached and the owner active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Called once the component is on its node / just before it leaves it (or the node is destroyed).
    virtual void OnAttach() {}
    virtual void OnDetach() {}
    // The owner became active or inactive in the hierarchy, or the component was enabled/disabled.
    virtual void OnEnableChanged(bool /*activeAndEnabled*/) {}
    // After a layout file or a clone has built the whole subtree (child paths can be resolved now).
    virtual void OnLayoutLoaded() {}

    virtual void Update(const FrameTime& /*time*/) {}
    virtual void Draw(Renderer& /*renderer*/, const DrawContext& /*ctx*/) {}
    virtual void DrawAfterChildren(Renderer& /*renderer*/, const DrawContext& /*ctx*/) {}

    // Copy for Node::Clone. Components that return nullptr are left out of clones.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }
    virtual const char* TypeName() const { return "Component"; }

    // ---- pointer input ----
    // True when the component makes its node a raycast target (it can be hit and it blocks what lies below).
    virtual bool IsRaycastTarget() const { return false; }
    // Whether a world point hits this component (called only for raycast targets). Default: inside the rect.
    virtual bool RaycastHit(Vec2 worldPoint) const;
    // True when children can only be hit inside this node's rect (masks, scroll views).
    virtual bool ClipsChildren() const { return false; }
    virtual std::uint32_t HandledPointerEvents() const { return 0; }
    virtual void OnPointerDown(PointerEvent& /*e*/) {}
    virtual void OnPointerUp(PointerEvent& /*e*/) {}
    virtual void OnPointerClick(PointerEvent& /*e*/) {}
    virtual void OnBeginDrag(PointerEvent& /*e*/) {}
    virtual void OnDrag(PointerEvent& /*e*/) {}
    virtual void OnEndDrag(PointerEvent& /*e*/) {}
    virtual void OnScroll(PointerEvent& /*e*/) {}
    // Keyboard focus (input fields).
    virtual bool WantsTextInput() const { return false; }
    virtual void OnTextInput(const std::string& /*utf8*/) {}
    virtual void OnTextEditing(const std::string& /*composition*/, int /*cursor*/) {}
    virtual void OnKey(int /*sdlKeycode*/) {}
    virtual void OnFocusLost() {}

private:
    friend class Node;
    Node* owner_ = nullptr;
    bool enabled_ = true;
};

// Helper for components that clone by copy: struct Foo : ComponentOf<Foo> { ... };
template <typename Derived, typename Base = Component>
class ComponentOf : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace engine
