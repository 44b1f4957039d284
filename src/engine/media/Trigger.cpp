/*
 * Finds which circles and boxes overlap in world space and tells both shapes of a pair when
 * contact starts or ends. Shapes enter a world's list when attached and leave it when detached or
 * destroyed. Step takes a snapshot of the active shapes, collects the pairs that touch now and
 * compares them with the pairs kept from the step before; the differences become the events.
 * Contacts are stored as pairs of ids, not pointers, so a shape that a listener removes is simply
 * not found later.
 */
#include "engine/media/Trigger.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"

namespace engine {

// world_ starts out non-null and turns null only when the world itself is destroyed.
TriggerShape::TriggerShape(TriggerWorld* world) : world_(world != nullptr ? world : &TriggerWorld::Default()) {}

TriggerShape::TriggerShape(const TriggerShape& other)
    : Component(other),
      kind(other.kind),
      radius(other.radius),
      size(other.size),
      offset(other.offset),
      layer(other.layer),
      mask(other.mask),
      world_(other.world_) {
    // A copy is a new shape: no id until attached, no listeners of the original.
}

TriggerShape::~TriggerShape() {
    // An id of 0 means the shape is in no world, so a shape that was detached earlier is not
    // removed twice.
    if (world_ != nullptr && id_ != 0) world_->Remove(this);
}

void TriggerShape::OnAttach() {
    if (world_ != nullptr && id_ == 0) world_->Add(this);
}

void TriggerShape::OnDetach() {
    if (world_ != nullptr && id_ != 0) world_->Remove(this);
}

std::unique_ptr<Component> TriggerShape::Clone() const { return std::make_unique<TriggerShape>(*this); }

Vec2 TriggerShape::WorldCenter() const {
    if (Owner() == nullptr) return offset;
    return Owner()->WorldMatrix().Apply(offset);
}

float TriggerShape::WorldRadius() const {
    if (Owner() == nullptr) return radius;
    const Vec2 s = Owner()->WorldScale();
    // The absolute values keep a mirrored node's radius positive: radius 30 under scale (2, -3)
    // gives 90.
    return radius * std::max(std::fabs(s.x), std::fabs(s.y));
}

Rect TriggerShape::WorldBounds() const {
    if (kind == Kind::Circle) {
        const Vec2 c = WorldCenter();
        const float r = WorldRadius();
        return {c.x - r, c.y - r, 2 * r, 2 * r};
    }
    const Affine2D m = Owner() != nullptr ? Owner()->WorldMatrix() : Affine2D::Identity();
    const Vec2 h = size * 0.5f;
    // Starts inside out, so the first corner sets both limits. All four corners are needed because
    // a rotated node can make any of them the extreme one; a 60 by 60 box turned by 45 degrees
    // gets bounds about 85 wide.
    Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
    for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}}) {
        const Vec2 p = m.Apply(offset + corner);
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    return Rect::FromMinMax(mn, mx);
}

namespace {

bool CircleBox(Vec2 c, float r, const Rect& b) {
    // Clamping the centre to the box gives the box's nearest point. A centre inside the box is its
    // own nearest point, so the distance is 0 and the test succeeds.
    const float x = std::clamp(c.x, b.x, b.x + b.w), y = std::clamp(c.y, b.y, b.y + b.h);
    const float dx = c.x - x, dy = c.y - y;
    return dx * dx + dy * dy <= r * r;
}

bool BoxesTouch(const Rect& a, const Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

}  // namespace

bool TriggerShape::Touches(const TriggerShape& other) const {
    if (kind == Kind::Circle && other.kind == Kind::Circle) {
        const float r = WorldRadius() + other.WorldRadius();
        // Squared lengths avoid a square root, and equality counts as touching: radii 30 and 20
        // with centres 50 apart compare 2500 with 2500.
        return (WorldCenter() - other.WorldCenter()).LengthSquared() <= r * r;
    }
    if (kind == Kind::Circle) return CircleBox(WorldCenter(), WorldRadius(), other.WorldBounds());
    if (other.kind == Kind::Circle) return CircleBox(other.WorldCenter(), other.WorldRadius(), WorldBounds());
    return BoxesTouch(WorldBounds(), other.WorldBounds());
}

// ---------------------------------------------------------------------------------------------------------

TriggerWorld::~TriggerWorld() {
    // Shapes may outlive their world. Cutting the link here keeps their destructors from calling
    // Remove on a world that is gone.
    for (TriggerShape* s : shapes_) {
        s->world_ = nullptr;
        s->id_ = 0;
    }
}

TriggerWorld& TriggerWorld::Default() {
    static TriggerWorld world;
    return world;
}

void TriggerWorld::Add(TriggerShape* shape) {
    shape->world_ = this;
    // Incremented before use, so the first id is 1 and 0 stays free to mean "in no world". A shape
    // that is attached again gets a new id and moves to the end of the order.
    shape->id_ = ++nextId_;
    shapes_.push_back(shape);  // ids only grow, so the list stays in id order
}

void TriggerWorld::Remove(TriggerShape* shape) {
    const std::uint64_t id = shape->id_;
    if (id == 0) return;
    // The binary search relies on shapes_ being in id order.
    auto it = std::lower_bound(shapes_.begin(), shapes_.end(), id,
                               [](const TriggerShape* s, std::uint64_t v) { return s->id_ < v; });
    if (it != shapes_.end() && *it == shape) shapes_.erase(it);
    // A removed shape leaves its contacts without events: its owner is going away.
    for (auto p = touching_.begin(); p != touching_.end();) {
        if (p->first == id || p->second == id) {
            p = touching_.erase(p);
        } else {
            ++p;
        }
    }
    // Cleared last, because the search above reads the ids of the listed shapes, this one
    // included.
    shape->id_ = 0;
}

TriggerShape* TriggerWorld::Find(std::uint64_t id) const {
    auto it = std::lower_bound(shapes_.begin(), shapes_.end(), id,
                               [](const TriggerShape* s, std::uint64_t v) { return s->id_ < v; });
    return (it != shapes_.end() && (*it)->id_ == id) ? *it : nullptr;
}

bool TriggerWorld::AreTouching(const TriggerShape& a, const TriggerShape& b) const {
    // Pairs are stored with the lower id first, so the arguments may come in either order.
    const auto key = a.id_ < b.id_ ? std::make_pair(a.id_, b.id_) : std::make_pair(b.id_, a.id_);
    return touching_.count(key) != 0;
}

bool TriggerWorld::EntriesTouch(const Entry& a, const Entry& b) {
    if (a.circle && b.circle) {
        const float r = a.radius + b.radius;
        return (a.centre - b.centre).LengthSquared() <= r * r;
    }
    if (a.circle) return CircleBox(a.centre, a.radius, b.bounds);
    if (b.circle) return CircleBox(b.centre, b.radius, a.bounds);
    return BoxesTouch(a.bounds, b.bounds);
}

void TriggerWorld::Step() {
    // Broad phase: sweep the active shapes along x.
    entries_.clear();
    for (TriggerShape* s : shapes_) {
        // A disabled shape drops out of the new pairs, so its contacts end with exit events,
        // unlike those of a removed shape.
        if (!s->IsActiveAndEnabled()) continue;
        Entry e{s, {}, {}, 0.0f, s->kind == TriggerShape::Kind::Circle, s->layer, s->mask};
        if (e.circle) {
            e.centre = s->WorldCenter();
            e.radius = s->WorldRadius();
            e.bounds = {e.centre.x - e.radius, e.centre.y - e.radius, 2 * e.radius, 2 * e.radius};
        } else {
            e.bounds = s->WorldBounds();
        }
        entries_.push_back(e);
    }
    // Sorted by left edge, which the sweep depends on; the id breaks ties so that the order is the
    // same on every run.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        if (a.bounds.x != b.bounds.x) return a.bounds.x < b.bounds.x;
        return a.shape->id_ < b.shape->id_;
    });
    now_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& a = entries_[i];
        const float right = a.bounds.x + a.bounds.w;
        // Once an entry starts beyond the right edge, all later ones do too, so the scan can stop:
        // with bounds from 0 to 60, an entry at 61 ends it.
        for (size_t j = i + 1; j < entries_.size() && entries_[j].bounds.x <= right; ++j) {
            const Entry& b = entries_[j];
            if ((a.layer & b.mask) == 0 || (b.layer & a.mask) == 0) continue;
            // The sweep has compared x only; this cheap test also rejects pairs apart in y before
            // the exact shape test.
            if (!BoxesTouch(a.bounds, b.bounds)) continue;
            if (!EntriesTouch(a, b)) continue;
            const std::uint64_t x = a.shape->id_, y = b.shape->id_;
            now_.push_back(x < y ? std::make_pair(x, y) : std::make_pair(y, x));
        }
    }
    // set_difference needs both ranges sorted the same way, and the set already is.
    std::sort(now_.begin(), now_.end());

    // Contacts that ended and began, each in pair order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> exits, enters;
    // For example, old pairs (1,2) and (1,3) against new pairs (1,3) and (2,3) give the exit (1,2)
    // and the enter (2,3).
    std::set_difference(touching_.begin(), touching_.end(), now_.begin(), now_.end(), std::back_inserter(exits));
    std::set_difference(now_.begin(), now_.end(), touching_.begin(), touching_.end(), std::back_inserter(enters));
    // Replaced before any event is raised, so listeners that ask AreTouching see the new state.
    touching_.clear();
    touching_.insert(now_.begin(), now_.end());

    auto raise = [this](const std::pair<std::uint64_t, std::uint64_t>& p, bool entered) {
        for (int side = 0; side < 2; ++side) {
            // Looked up afresh for each side, since the first side's listener may have removed
            // either shape; the pair's remaining call is then dropped.
            TriggerShape* self = Find(side == 0 ? p.first : p.second);
            TriggerShape* other = Find(side == 0 ? p.second : p.first);
            if (self == nullptr || other == nullptr) return;
            if (entered) {
                self->onEntered_.Invoke(*other);
            } else {
                self->onExited_.Invoke(*other);
            }
        }
    };
    for (const auto& p : exits) raise(p, false);
    for (const auto& p : enters) {
        // A listener may already have parted or removed the pair.
        if (touching_.count(p) != 0) raise(p, true);
    }
}

}  // namespace engine
