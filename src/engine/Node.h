#pragma once
// Scene graph node with a rect layout (anchors, pivot, size, position, scale, rotation) and components.
//
// Space conventions:
//  - A node's local space has its origin at the node's pivot, x to the right, y up, in layout units.
//  - World space is screen pixels with y up and the origin at the bottom-left of the screen; the root
//    canvas node maps layout units to pixels with its scale (see Canvas).
//  - Screen space (what SDL reports) is pixels with y down; Canvas converts.
// Children are drawn in sibling order (the last child is drawn on top and is hit first).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {

class Canvas;
class Node;

// A weak reference to a node: Get() gives nullptr once the node is destroyed (or freed).
class NodeRef {
public:
    NodeRef() = default;
    explicit NodeRef(const Node* node);
    Node* Get() const;
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const NodeRef& o) const { return Get() == o.Get(); }

private:
    Node* node_ = nullptr;
    std::weak_ptr<char> life_;
};

class Node {
public:
    explicit Node(std::string name = "Node");
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::unique_ptr<Node> Create(std::string name = "Node") { return std::make_unique<Node>(std::move(name)); }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // ---- hierarchy ----
    Node* Parent() const { return parent_; }
    Node* Root();
    // Adds a child at `index` (-1: last, drawn on top). Returns the child.
    Node* AddChild(std::unique_ptr<Node> child, int index = -1);
    Node* CreateChild(std::string name, int index = -1);
    // Takes the node out of its parent and hands it over.
    std::unique_ptr<Node> Detach();
    // Moves the node under `newParent` (nullptr is not allowed for attached nodes: use Detach).
    // keepWorldPosition keeps where it is on screen (position, rotation and scale); otherwise the
    // local layout values are kept.
    void SetParent(Node* newParent, bool keepWorldPosition = true, int index = -1);
    std::size_t ChildCount() const { return children_.size(); }
    Node* Child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();   // bring to front
    void SetAsFirstSibling();  // send to back
    // Finds a descendant by a child path such as "PropArea/UseButton" (inactive nodes included).
    Node* Find(std::string_view path) const;
    // First descendant (depth first) with this name.
    Node* FindDescendant(std::string_view name) const;
    // Path from the root, e.g. "Canvas/Panel/Button".
    std::string Path() const;
    bool IsAncestorOf(const Node* other) const;

    // ---- activity ----
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Hiding a node hides its subtree and stops the routines hosted by the nodes in it.
    void SetActive(bool active);

    // ---- destruction ----
    // Removes the node at the end of the frame (at once when no frame is running).
    void Destroy();
    // Takes the node out of the tree now; its memory is released at the end of the frame, so code that is
    // running inside it may finish safely.
    void DestroyImmediate();
    void DestroyAllChildren(bool immediate = false);
    bool IsDestroyed() const { return destroyed_; }
    // Releases nodes destroyed during this frame; the App calls this once per frame.
    static void FlushDestroyed();
    // While a frame is running, destruction is deferred (App sets this).
    static void SetFrameRunning(bool running);
    // True while the App runs a frame (input, updates, routines).
    static bool FrameRunning();

    // ---- cloning ----
    // Deep copy of the subtree (layout values, activity, components that support Clone), not attached.
    std::unique_ptr<Node> Clone() const;
    // Clone attached under `parent` (last child), keeping the template's local layout.
    Node* Instantiate(Node* parent) const;

    // ---- components ----
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Component* AddComponent(std::unique_ptr<Component> component);
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_) {
            if (!includeInactive && !ch->ActiveSelf()) continue;
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        for (auto& ch : children_) {
            if (!includeInactive && !ch->ActiveSelf()) continue;
            ch->GetComponentsInChildren<T>(out, includeInactive);
        }
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_) {
            if (auto* t = n->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    template <typename T>
    bool RemoveComponent() {
        if (auto* t = GetComponent<T>()) return RemoveComponent(t);
        return false;
    }
    bool RemoveComponent(Component* component);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // ---- rect layout ----
    Vec2 AnchorMin() const { return anchorMin_; }
    Vec2 AnchorMax() const { return anchorMax_; }
    Vec2 Pivot() const { return pivot_; }
    Vec2 SizeDelta() const { return sizeDelta_; }
    Vec2 AnchoredPosition() const { return anchoredPosition_; }
    float Z() const { return z_; }
    Vec2 LocalScale() const { return scale_; }
    float Rotation() const { return rotation_; }  // degrees about z, counter-clockwise
    void SetAnchorMin(Vec2 v) { anchorMin_ = v; }
    void SetAnchorMax(Vec2 v) { anchorMax_ = v; }
    void SetAnchors(Vec2 mn, Vec2 mx) { anchorMin_ = mn; anchorMax_ = mx; }
    void SetPivot(Vec2 v) { pivot_ = v; }
    // With equal anchors the size delta is the size; with stretched anchors it is added to the stretch.
    void SetSizeDelta(Vec2 v) { sizeDelta_ = v; }
    void SetAnchoredPosition(Vec2 v) { anchoredPosition_ = v; }
    void SetZ(float z) { z_ = z; }
    void SetLocalScale(Vec2 v) { scale_ = v; }
    void SetRotation(float degrees) { rotation_ = degrees; }
    // Fills the parent: anchors 0..1, no size delta, no offset.
    void Stretch();
    // Sets the actual size whatever the anchors are.
    void SetSize(Vec2 size);

    // Actual size in layout units.
    Vec2 Size() const;
    // Own rect in local space (origin at the pivot).
    Rect LocalRect() const;
    // Position of the pivot in the parent's local space (z from SetZ).
    Vec3 LocalPosition() const;
    void SetLocalPosition(Vec3 p);
    void SetLocalPosition(Vec2 p) { SetLocalPosition(Vec3(p, z_)); }
    Affine2D LocalMatrix() const;
    // The same given the parent's local rect (tree walks pass it down instead of recomputing it).
    Rect LocalRectIn(const Rect& parentRect) const;
    Affine2D LocalMatrixIn(const Rect& parentRect) const;
    Affine2D WorldMatrix() const;  // local -> world
    Vec3 WorldPosition() const;    // the pivot in world space
    void SetWorldPosition(Vec3 p);
    void SetWorldPosition(Vec2 p) { SetWorldPosition(Vec3(p, z_)); }
    Vec2 LocalToWorld(Vec2 local) const { return WorldMatrix().Apply(local); }
    Vec2 WorldToLocal(Vec2 world) const { return WorldMatrix().Inverse().Apply(world); }
    // Scale from local units to world (pixels) along x and y, signs included.
    Vec2 WorldScale() const;
    // Axis-aligned world bounds of the rect.
    Rect WorldRect() const;
    bool ContainsWorldPoint(Vec2 world) const;
    // Conversions with screen coordinates (y down) through the root canvas.
    Vec2 ScreenToLocal(Vec2 screen) const;
    Vec2 LocalToScreen(Vec2 local) const;

    // ---- group alpha ----
    float Alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    // When false, nothing in this subtree can be hit by the pointer.
    bool BlocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }

    // ---- keyboard hooks ----
    // Esc runs the close handler of the topmost active node that has one.
    void SetCloseHandler(std::function<void()> fn) { closeHandler_ = std::move(fn); }
    const std::function<void()>& CloseHandler() const { return closeHandler_; }
    // Enter runs the default action of the topmost active node that has one.
    void SetDefaultAction(std::function<void()> fn) { defaultAction_ = std::move(fn); }
    const std::function<void()>& DefaultAction() const { return defaultAction_; }

    // ---- routines hosted by this node ----
    // Starts a routine that ends when this node is hidden or destroyed. Refused (empty handle) when the node
    // is not active in the hierarchy.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle) { handle.Stop(); }
    void StopAllRoutines();
    int HostedRoutineCount() const { return hostedRoutines_; }

    // The canvas at the root of this node's tree, if any.
    Canvas* RootCanvas() const;

    // ---- per-frame traversal (the App calls these) ----
    void CollectActive(std::vector<Node*>& out);

private:
    friend class RoutineScheduler;
    friend class NodeRef;
    mutable std::shared_ptr<char> life_;  // made when the first NodeRef is taken
    void UpdateActiveInHierarchy(bool parentActive);
    void NotifyDetachAll();
    std::unique_ptr<Node> TakeChild(Node* child);

    std::string name_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool pendingDestroy_ = false;
    bool blocksRaycasts_ = true;
    int hostedRoutines_ = 0;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100.0f, 100.0f};
    Vec2 anchoredPosition_{};
    float z_ = 0.0f;
    Vec2 scale_{1.0f, 1.0f};
    float rotation_ = 0.0f;
    float alpha_ = 1.0f;

    std::function<void()> closeHandler_;
    std::function<void()> defaultAction_;
};

}  // namespace engine
