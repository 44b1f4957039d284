#pragma once
// A drawn shape filling the node's rect: rectangle, rounded rectangle or ellipse, with a solid or vertical
// gradient fill and an optional outline. For panels, frames and bars without picture files.
// Shapes are drawn once into a shared cached picture (at their on-screen size) and blitted afterwards.
#include <memory>

#include "engine/Texture.h"
#include "engine/widgets/Graphic.h"

namespace engine {

class Renderer;

class Shape : public ComponentOf<Shape, Graphic> {
public:
    enum class Kind { Rect, RoundedRect, Ellipse };
    Kind kind = Kind::RoundedRect;
    float cornerRadius = 12.0f;
    bool gradient = false;
    Color bottomColor = Color::White();  // with gradient: `color` is the top, this the bottom
    float outlineWidth = 0.0f;
    Color outlineColor{1, 1, 1, 1};

    Shape() { raycastTarget = false; }
    void Draw(Renderer& r, const DrawContext& ctx) override;
    const char* TypeName() const override { return "Shape"; }

    // Draws the shape directly (no cache) with the given colours.
    void DrawShape(Renderer& r, const Affine2D& xf, const Rect& rc, Color top, Color bottom, Color outline,
                   float outlineW, float radius) const;

private:
    std::shared_ptr<Texture> cache_;
    std::uint64_t cacheKey_ = 0;
};

}  // namespace engine
