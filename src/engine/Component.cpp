/*
 * Holds the parts of drawing and hit testing that need the node's geometry, and the enabled state
 * that decides whether a component takes part.
 */
#include "engine/Component.h"

#include <algorithm>

#include "engine/Node.h"

namespace engine {

Vec2 DrawContext::Corner(int i) const {
    const Rect& r = localRect;
    // The mask wraps the index, so corner 4 is corner 0 again.
    switch (i & 3) {
        case 0: return toScreen.Apply(r.Min());
        case 1: return toScreen.Apply({r.x + r.w, r.y});
        case 2: return toScreen.Apply(r.Max());
        default: return toScreen.Apply({r.x, r.y + r.h});
    }
}

Rect DrawContext::ScreenBounds() const {
    // All four corners are needed, because a rotated rect can have its extremes at any of them.
    Vec2 mn = Corner(0), mx = mn;
    for (int i = 1; i < 4; ++i) {
        Vec2 p = Corner(i);
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    return Rect::FromMinMax(mn, mx);
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Under an inactive owner only the flag changes, since the component's effective state stays
    // off.
    if (owner_ && owner_->ActiveInHierarchy()) OnEnableChanged(enabled);
}

bool Component::IsActiveAndEnabled() const { return enabled_ && owner_ && owner_->ActiveInHierarchy(); }

bool Component::RaycastHit(Vec2 worldPoint) const { return owner_ && owner_->ContainsWorldPoint(worldPoint); }

}  // namespace engine
