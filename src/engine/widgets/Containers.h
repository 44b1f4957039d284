#pragma once
// Layout and clipping containers: grid, scroll list, mask, spotlight mask.
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/Texture.h"

namespace engine {

enum class GridAlign { UpperLeft, UpperCenter };

// Places the active children in rows of `columns` cells, from the top-left, row by row.
// With fitContent the node's height (and, for one row, width) grows to hold every cell.
class GridLayout : public ComponentOf<GridLayout> {
public:
    Vec2 cellSize{100.0f, 100.0f};
    Vec2 spacing{0.0f, 0.0f};
    int columns = 1;
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    GridAlign childAlignment = GridAlign::UpperLeft;
    bool fitContentHeight = false;
    bool fitContentWidth = false;

    // Lays the children out now (also done every frame).
    void Apply();
    Vec2 ContentSize(int cellCount) const;

    void Update(const FrameTime&) override { Apply(); }
    void OnLayoutLoaded() override { Apply(); }
    const char* TypeName() const override { return "GridLayout"; }
};

// A scrolling view: the child at `contentPath` moves under drags and the mouse wheel, is clamped to the
// view, and is clipped to the view's rect.
class ScrollList : public ComponentOf<ScrollList> {
public:
    bool vertical = true;
    bool horizontal = false;
    std::string contentPath = "Content";
    float wheelStep = 80.0f;  // layout units per wheel notch
    bool clip = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    Event<Vec2> onValueChanged;

    ScrollList() = default;
    ScrollList(const ScrollList& o)
        : ComponentOf<ScrollList>(o), vertical(o.vertical), horizontal(o.horizontal), contentPath(o.contentPath),
          wheelStep(o.wheelStep), clip(o.clip), inertia(o.inertia), decelerationRate(o.decelerationRate) {}

    Node* Content() const;
    // 0..1 per axis: x 0 = left edge shown, y 1 = top edge shown.
    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 p);
    void ScrollToTop() { SetNormalizedPosition({0.0f, 1.0f}); }
    void StopMovement() { velocity_ = {}; }
    // Moves the content by a layout-unit offset, clamped.
    void ScrollBy(Vec2 delta);

    bool ClipsChildren() const override { return clip; }
    bool IsRaycastTarget() const override { return true; }
    std::uint32_t HandledPointerEvents() const override { return kDrag | kScroll; }
    void OnBeginDrag(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnEndDrag(PointerEvent& e) override;
    void OnScroll(PointerEvent& e) override;
    void Update(const FrameTime& t) override;
    void Draw(Renderer& r, const DrawContext& ctx) override;
    void DrawAfterChildren(Renderer& r, const DrawContext& ctx) override;
    const char* TypeName() const override { return "ScrollList"; }

private:
    void Clamp();
    bool dragging_ = false;
    Vec2 velocity_{};
    Vec2 lastDragDelta_{};
    bool pushed_ = false;
};

// Children are drawn and hit only inside this node's rect (axis-aligned on screen).
class Mask : public ComponentOf<Mask> {
public:
    bool ClipsChildren() const override { return true; }
    void Draw(Renderer& r, const DrawContext& ctx) override;
    void DrawAfterChildren(Renderer& r, const DrawContext& ctx) override;
    const char* TypeName() const override { return "Mask"; }

private:
    bool pushed_ = false;
};

// A dark cover over the node's rect with a hole (rect or circle). The cover catches the pointer; the hole
// lets it through to whatever lies below.
class SpotlightMask : public ComponentOf<SpotlightMask> {
public:
    enum class Shape { Rect, Circle };
    Color coverColor{0.0f, 0.0f, 0.0f, 0.72f};
    Shape shape = Shape::Rect;
    Rect hole{0, 0, 0, 0};  // node-local; for a circle, the circle's bounding square
    bool showHoleEdge = true;
    Color edgeColor{1.0f, 0.9f, 0.55f, 0.9f};

    void SetHoleRect(const Rect& local) {
        shape = Shape::Rect;
        hole = local;
    }
    void SetHoleCircle(Vec2 center, float radius) {
        shape = Shape::Circle;
        hole = {center.x - radius, center.y - radius, radius * 2, radius * 2};
    }
    // Puts the hole over another node's rect (with padding in layout units).
    void SetHoleAround(const Node& target, float padding = 0.0f, Shape s = Shape::Rect);
    bool InHole(Vec2 local) const;

    bool IsRaycastTarget() const override { return true; }
    bool RaycastHit(Vec2 worldPoint) const override;
    void Draw(Renderer& r, const DrawContext& ctx) override;
    const char* TypeName() const override { return "SpotlightMask"; }

private:
    // The square around a round hole, as a picture (cover colour with the disc cut out, soft edge).
    std::shared_ptr<Texture> corner_;
    int cornerSize_ = 0;
    int cornerHeight_ = 0;
    Color cornerColor_;
};

}  // namespace engine
