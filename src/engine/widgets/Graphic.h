#pragma once
// Base of the drawn widgets: a colour (with alpha) and whether the widget catches the pointer.
#include "engine/Component.h"

namespace engine {

class Graphic : public Component {
public:
    Color color = Color::White();
    Color stateTint = Color::White();  // set by a Button for its pressed/disabled look
    bool raycastTarget = true;

    bool IsRaycastTarget() const override { return raycastTarget; }
    // The colour to draw with: own colour times the accumulated alpha of the node tree.
    Color DrawColor(const DrawContext& ctx) const {
        Color c = color * stateTint;
        return c.WithAlpha(c.a * ctx.alpha);
    }
    void SetAlpha(float a) { color.a = a; }
    float GetAlpha() const { return color.a; }
};

// An invisible raycast target: a cover that blocks the pointer from reaching what lies below.
class RaycastBlocker : public ComponentOf<RaycastBlocker> {
public:
    bool IsRaycastTarget() const override { return true; }
    const char* TypeName() const override { return "RaycastBlocker"; }
};

}  // namespace engine
