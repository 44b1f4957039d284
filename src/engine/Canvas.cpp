/*
 * Works out how large the reference layout appears on a given screen and places the root node so
 * that it covers that screen exactly.
 */
#include "engine/Canvas.h"

#include <cmath>

#include "engine/Node.h"

namespace engine {

float CanvasScaler::MatchFor(Vec2 screen) const {
    if (!matchByAspect) return Clamp01(matchWidthOrHeight);
    // Compares the two aspect ratios by cross-multiplying, which avoids a division.
    return referenceResolution.y * screen.x > referenceResolution.x * screen.y ? 1.0f : 0.0f;
}

float CanvasScaler::ScaleFactor(Vec2 screen) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    float m = MatchFor(screen);
    // Blending logarithms treats doubling and halving evenly. With a 1920x1080 reference, a
    // 3840x1080 screen and match 0.5, lw is 1, lh is 0 and the scale is 2^0.5, about 1.41.
    float lw = std::log2(screen.x / referenceResolution.x);
    float lh = std::log2(screen.y / referenceResolution.y);
    return std::exp2(Lerp(lw, lh, m));
}

Vec2 CanvasScaler::LogicalSize(Vec2 screen) const {
    float s = ScaleFactor(screen);
    return {screen.x / s, screen.y / s};
}

void Canvas::SetScreenSize(Vec2 pixels) {
    screen_ = pixels;
    Apply();
}

void Canvas::Apply() {
    Node* n = Owner();
    if (!n) return;
    float s = ScaleFactor();
    n->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    n->SetPivot({0.5f, 0.5f});
    // The logical size is pixels divided by s and the local scale is s, so the two cancel to the
    // full screen size.
    n->SetSizeDelta(LogicalSize());
    n->SetAnchoredPosition(screen_ * 0.5f);
    n->SetLocalScale({s, s});
    n->SetRotation(0);
}

}  // namespace engine
