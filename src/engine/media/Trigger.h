#pragma once
// Trigger shapes: circles and boxes in world space that report when they start (and stop) touching.
// A TriggerWorld holds the shapes and is stepped once per frame or logic step by its owner; each step
// compares every pair whose layers meet and raises, in a fixed order, the "exited" events of pairs that
// parted and then the "entered" events of pairs that began to touch: pairs in the order of the shapes'
// creation (lower id first), each pair telling the older shape first, then the newer one. A pair enters
// once per contact: it must part before it can enter again.
//
// Layers keep contacts meaningful: a pair is tested only when each shape's mask contains the other's
// layer (projectiles on layer 2 with mask 1 meet units on layer 1 with mask 2, and never each other).
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"

namespace engine {

class TriggerWorld;

class TriggerShape : public Component {
public:
    enum class Kind { Circle, Box };

    Kind kind = Kind::Circle;
    float radius = 30.0f;          // circle radius in the node's local units
    Vec2 size{60.0f, 60.0f};       // box size in the node's local units (the box stays axis-aligned)
    Vec2 offset;                   // centre relative to the node's pivot, local units
    std::uint32_t layer = 1u;      // the layer bit(s) this shape is on
    std::uint32_t mask = ~0u;      // the layers it meets

    // Joins `world` (the default world when null) once attached to a node.
    explicit TriggerShape(TriggerWorld* world = nullptr);
    TriggerShape(const TriggerShape& other);
    ~TriggerShape() override;

    // The other shape of the pair is passed; listeners may destroy nodes (both shapes are looked up
    // again before every call, so a shape removed meanwhile gets no more calls).
    Event<TriggerShape&>& OnEntered() { return onEntered_; }
    Event<TriggerShape&>& OnExited() { return onExited_; }

    std::uint64_t Id() const { return id_; }
    TriggerWorld* World() const { return world_; }
    // Centre, radius (circle; scaled by the larger world scale) and axis-aligned bounds in world space.
    Vec2 WorldCenter() const;
    float WorldRadius() const;
    Rect WorldBounds() const;
    bool Touches(const TriggerShape& other) const;
    bool Meets(const TriggerShape& other) const {
        return (layer & other.mask) != 0 && (other.layer & mask) != 0;
    }

    void OnAttach() override;
    void OnDetach() override;
    std::unique_ptr<Component> Clone() const override;
    const char* TypeName() const override { return "TriggerShape"; }

private:
    friend class TriggerWorld;
    TriggerWorld* world_ = nullptr;
    std::uint64_t id_ = 0;
    Event<TriggerShape&> onEntered_;
    Event<TriggerShape&> onExited_;
};

class TriggerWorld {
public:
    TriggerWorld() = default;
    ~TriggerWorld();
    TriggerWorld(const TriggerWorld&) = delete;
    TriggerWorld& operator=(const TriggerWorld&) = delete;

    // The world shapes join unless they name another.
    static TriggerWorld& Default();

    // Tests the shapes that are enabled and on active nodes and raises the events.
    void Step();
    std::size_t ShapeCount() const { return shapes_.size(); }
    std::size_t ContactCount() const { return touching_.size(); }
    bool AreTouching(const TriggerShape& a, const TriggerShape& b) const;

    void Add(TriggerShape* shape);
    void Remove(TriggerShape* shape);

private:
    TriggerShape* Find(std::uint64_t id) const;

    std::vector<TriggerShape*> shapes_;  // by id (creation order)
    std::set<std::pair<std::uint64_t, std::uint64_t>> touching_;
    std::uint64_t nextId_ = 0;
    // Scratch, kept between steps.
    struct Entry {
        TriggerShape* shape;
        Rect bounds;    // world bounds (the box itself for boxes)
        Vec2 centre;    // circles
        float radius;   // circles
        bool circle;
        std::uint32_t layer, mask;
    };
    static bool EntriesTouch(const Entry& a, const Entry& b);
    std::vector<Entry> entries_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> now_;
};

}  // namespace engine
