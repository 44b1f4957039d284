/*
 * Implements a scene tree in which each parent owns its children through unique_ptr while children
 * point back with a raw pointer. Activity is pushed down the tree when it changes, whereas
 * positions, sizes and matrices are recomputed from anchors and parents on every request.
 * Destruction has two stages: a node is first marked destroyed and moved out of the tree into a
 * file-wide graveyard, and FlushDestroyed later frees it. Requests made while a frame runs wait in
 * a pending list until that flush. Cloning builds a detached copy first, then attaches it and lets
 * components resolve their paths.
 */
#include "engine/Node.h"

#include <algorithm>

#include "engine/Canvas.h"
#include "engine/Log.h"

namespace engine {

namespace {
// A depth counter rather than a flag: each SetFrameRunning(true) needs a matching false before
// destruction becomes immediate again.
int g_frameRunning = 0;
bool g_flushing = false;
// Nodes already out of the tree but not yet freed. Keeping them here leaves raw pointers to them
// valid until the flush.
std::vector<std::unique_ptr<Node>>& Graveyard() {
    static std::vector<std::unique_ptr<Node>> graveyard;
    return graveyard;
}
// Non-owning: these nodes still sit in the tree, so the destructor has to remove its own entry if
// the node dies first.
std::vector<Node*>& PendingDestroys() {
    static std::vector<Node*> pending;
    return pending;
}
}  // namespace

NodeRef::NodeRef(const Node* node) : node_(const_cast<Node*>(node)) {
    if (node) {
        // The token is created on the first reference only. The node holds the sole shared_ptr, so
        // the token expires exactly when the node is freed.
        if (!node->life_) node->life_ = std::make_shared<char>(0);
        life_ = node->life_;
    }
}

Node* NodeRef::Get() const {
    // The token must be checked before node_ is dereferenced, because node_ may point to freed
    // memory. A node that is marked destroyed but not yet freed also yields nullptr.
    if (!node_ || life_.expired()) return nullptr;
    return node_->IsDestroyed() ? nullptr : node_;
}

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
    // Routines stop first, while the children and components they may use still exist.
    if (hostedRoutines_ > 0) RoutineScheduler::Main().StopAllOn(this);
    // Children go first (deepest first), then our own components.
    children_.clear();
    for (auto& c : components_) {
        // owner_ is cleared only after OnDetach, so a component can still reach its node during
        // the callback.
        c->OnDetach();
        c->owner_ = nullptr;
    }
    components_.clear();
    if (pendingDestroy_) {
        auto& p = PendingDestroys();
        // Without this the next flush would call DestroyImmediate through a dangling pointer.
        std::erase(p, this);
    }
}

Node* Node::Root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

Node* Node::AddChild(std::unique_ptr<Node> child, int index) {
    if (!child) return nullptr;
    Node* raw = child.get();
    // Accepting an ancestor would close an ownership loop, and walks up parent_ such as Root or
    // WorldMatrix would never end.
    if (raw == this || raw->IsAncestorOf(this)) {
        LogError("Node::AddChild: a node cannot become its own descendant");
        return nullptr;
    }
    raw->parent_ = this;
    int n = static_cast<int>(children_.size());
    if (index < 0 || index > n) index = n;
    children_.insert(children_.begin() + index, std::move(child));
    // The child may have been active on its own but now hangs under a hidden parent, or the
    // reverse, so its whole subtree is re-evaluated.
    raw->UpdateActiveInHierarchy(activeInHierarchy_);
    return raw;
}

Node* Node::CreateChild(std::string name, int index) { return AddChild(Create(std::move(name)), index); }

// Ownership is moved out before the erase, which would otherwise delete the child. Activity flags
// are left as they were; AddChild recomputes them under the next parent.
std::unique_ptr<Node> Node::TakeChild(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    return owned;
}

std::unique_ptr<Node> Node::Detach() {
    if (!parent_) return nullptr;
    return parent_->TakeChild(this);
}

void Node::SetParent(Node* newParent, bool keepWorldPosition, int index) {
    if (!newParent || newParent == this || IsAncestorOf(newParent)) {
        LogError("Node::SetParent: invalid parent for " + name_);
        return;
    }
    if (newParent == parent_) {
        if (index >= 0) SetSiblingIndex(index);
        return;
    }
    // Taken before the node leaves its old parent, since the matrix depends on the whole parent
    // chain.
    Affine2D world = WorldMatrix();
    std::unique_ptr<Node> self;
    if (parent_) {
        self = parent_->TakeChild(this);
    } else {
        LogError("Node::SetParent: a node without a parent is owned elsewhere; use AddChild");
        return;
    }
    newParent->AddChild(std::move(self), index);
    if (keepWorldPosition) {
        // Solves newParentWorld * local = world for local, which is then split into translation,
        // rotation and scale.
        Affine2D local = newParent->WorldMatrix().Inverse() * world;
        Vec2 t, s;
        float deg = 0.0f;
        local.Decompose(t, deg, s);
        scale_ = s;
        rotation_ = deg;
        SetLocalPosition(Vec3(t, z_));
    }
}

int Node::SiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (std::size_t i = 0; i < sib.size(); ++i) {
        if (sib[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

void Node::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    int cur = SiblingIndex();
    int n = static_cast<int>(sib.size());
    index = std::clamp(index, 0, n - 1);
    if (cur == index || cur < 0) return;
    std::unique_ptr<Node> self = std::move(sib[static_cast<std::size_t>(cur)]);
    sib.erase(sib.begin() + cur);
    // The index refers to the list after removal. Moving A to 2 in [A, B, C] leaves [B, C] after
    // the erase, and inserting at 2 gives [B, C, A].
    sib.insert(sib.begin() + index, std::move(self));
}

void Node::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

// Matches one path part per level among direct children, taking the first live match. Empty parts
// are skipped, so "A//B" equals "A/B" and an empty path returns this node.
Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty() && cur) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (auto& c : cur->children_) {
            if (c->name_ == part && !c->destroyed_) {
                next = c.get();
                break;
            }
        }
        cur = next;
    }
    return const_cast<Node*>(cur);
}

Node* Node::FindDescendant(std::string_view name) const {
    for (auto& c : children_) {
        if (c->name_ == name && !c->destroyed_) return c.get();
        if (Node* n = c->FindDescendant(name)) return n;
    }
    return nullptr;
}

std::string Node::Path() const {
    if (!parent_) return name_;
    return parent_->Path() + "/" + name_;
}

bool Node::IsAncestorOf(const Node* other) const {
    for (const Node* n = other ? other->parent_ : nullptr; n; n = n->parent_) {
        if (n == this) return true;
    }
    return false;
}

// ---- activity ----

void Node::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

// Recomputes the effective state from the parent's state and recurses into the children even when
// this node did not change. Components hear only of real changes, and a node's components are told
// before its children's.
void Node::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_ && !destroyed_;
    bool changed = now != activeInHierarchy_;
    activeInHierarchy_ = now;
    if (changed && !now && hostedRoutines_ > 0) RoutineScheduler::Main().StopAllOn(this);
    if (changed) {
        // Indexing with the size re-read on each pass tolerates a callback that appends
        // components, which would invalidate range-for iterators.
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->enabled_) c->OnEnableChanged(now);
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(now);
}

// ---- destruction ----

void Node::SetFrameRunning(bool running) { g_frameRunning += running ? 1 : -1; }

bool Node::FrameRunning() { return g_frameRunning > 0; }

// Outside a frame the node goes at once; during one it stays in the tree, still findable and
// active, until FlushDestroyed. A repeated call is ignored.
void Node::Destroy() {
    if (destroyed_ || pendingDestroy_) return;
    if (g_frameRunning <= 0) {
        DestroyImmediate();
        // This object may already be freed here, so only the static flush may follow, with no
        // member access.
        FlushDestroyed();
        return;
    }
    pendingDestroy_ = true;
    PendingDestroys().push_back(this);
}

void Node::NotifyDetachAll() {
    for (auto& c : children_) c->NotifyDetachAll();
    for (auto& c : components_) c->OnDetach();
}

void Node::DestroyImmediate() {
    if (destroyed_) return;
    // Hide first: stops routines and tells components, then mark the whole subtree destroyed.
    UpdateActiveInHierarchy(false);
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->destroyed_ = true;
        // The hiding pass stops routines only on nodes whose activity changed, so the others are
        // covered here.
        if (n->hostedRoutines_ > 0) RoutineScheduler::Main().StopAllOn(n);
        for (auto& c : n->children_) stack.push_back(c.get());
    }
    if (parent_) {
        std::unique_ptr<Node> self = parent_->TakeChild(this);
        if (self) Graveyard().push_back(std::move(self));
    }
    // A node without a parent is owned by whoever holds it; it stays marked destroyed.
    if (g_frameRunning <= 0 && !g_flushing) FlushDestroyed();
}

void Node::DestroyAllChildren(bool immediate) {
    // Iterate over a copy: destroying changes the list.
    std::vector<Node*> kids;
    kids.reserve(children_.size());
    for (auto& c : children_) kids.push_back(c.get());
    for (Node* k : kids) {
        if (immediate) k->DestroyImmediate();
        else k->Destroy();
    }
}

// Pending nodes are handled first because destroying them fills the graveyard, which is emptied
// afterwards. The flag turns nested calls from destructors into no-ops; the outer loop picks up
// what they add.
void Node::FlushDestroyed() {
    if (g_flushing) return;
    g_flushing = true;
    auto& pending = PendingDestroys();
    while (!pending.empty()) {
        std::vector<Node*> batch;
        // Swapping gives a stable list to walk while callbacks queue further nodes, which the next
        // pass takes.
        batch.swap(pending);
        for (Node* n : batch) {
            n->pendingDestroy_ = false;
            n->DestroyImmediate();
        }
    }
    auto& g = Graveyard();
    while (!g.empty()) {
        std::vector<std::unique_ptr<Node>> batch;
        batch.swap(g);
        batch.clear();  // destructors may destroy further nodes
    }
    g_flushing = false;
}

// ---- cloning ----

std::unique_ptr<Node> Node::Clone() const {
    auto copy = std::make_unique<Node>(name_);
    copy->activeSelf_ = activeSelf_;
    // The copy has no parent yet, so it counts as a root and its own flag decides.
    copy->activeInHierarchy_ = activeSelf_;
    copy->blocksRaycasts_ = blocksRaycasts_;
    copy->anchorMin_ = anchorMin_;
    copy->anchorMax_ = anchorMax_;
    copy->pivot_ = pivot_;
    copy->sizeDelta_ = sizeDelta_;
    copy->anchoredPosition_ = anchoredPosition_;
    copy->z_ = z_;
    copy->scale_ = scale_;
    copy->rotation_ = rotation_;
    copy->alpha_ = alpha_;
    // Copied handlers keep their captures, so a captured pointer still refers to the same object
    // as in the template.
    copy->closeHandler_ = closeHandler_;
    copy->defaultAction_ = defaultAction_;
    // Each AddComponent runs OnAttach while the copy has neither children nor a parent, so child
    // lookups have to wait for OnLayoutLoaded, which Instantiate calls.
    for (auto& c : components_) {
        if (auto cc = c->Clone()) copy->AddComponent(std::move(cc));
    }
    for (auto& ch : children_) {
        if (ch->destroyed_) continue;
        copy->AddChild(ch->Clone());
    }
    return copy;
}

Node* Node::Instantiate(Node* parent) const {
    auto copy = Clone();
    std::vector<Node*> all;
    Node* raw = copy.get();
    if (parent) parent->AddChild(std::move(copy));
    else {
        LogError("Node::Instantiate needs a parent");
        return nullptr;
    }
    // Let components resolve their child paths in the new subtree.
    std::vector<Node*> stack{raw};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (auto& c : n->components_) c->OnLayoutLoaded();
        for (auto& ch : n->children_) stack.push_back(ch.get());
    }
    return raw;
}

// ---- components ----

Component* Node::AddComponent(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    Component* raw = component.get();
    // Owner and list entry are set before OnAttach, so the component can already use its node and
    // be found through it.
    raw->owner_ = this;
    components_.push_back(std::move(component));
    raw->OnAttach();
    return raw;
}

bool Node::RemoveComponent(Component* component) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [&](auto& c) { return c.get() == component; });
    if (it == components_.end()) return false;
    // The component leaves the list before OnDetach, so lookups during the callback no longer find
    // it, though its owner is still set.
    std::unique_ptr<Component> owned = std::move(*it);
    components_.erase(it);
    owned->OnDetach();
    owned->owner_ = nullptr;
    return true;
}

// ---- rect layout ----

namespace {
Rect ParentRect(const Node* parent) { return parent ? parent->LocalRect() : Rect{}; }
}  // namespace

void Node::Stretch() {
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    sizeDelta_ = {0, 0};
    anchoredPosition_ = {0, 0};
}

void Node::SetSize(Vec2 size) {
    Vec2 ps = ParentRect(parent_).Size();
    // Inverse of Size(). With x anchors 0 and 1 in a parent 200 wide, asking for 150 stores a
    // delta of -50.
    sizeDelta_ = size - Vec2::Scale(anchorMax_ - anchorMin_, ps);
}

Vec2 Node::Size() const {
    Vec2 ps = ParentRect(parent_).Size();
    return Vec2::Scale(anchorMax_ - anchorMin_, ps) + sizeDelta_;
}

Rect Node::LocalRect() const {
    Vec2 s = Size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// The anchors mark a box in the parent's rect, the pivot picks a point in that box, and the
// anchored position is added. In a 200 wide parent with a centred pivot, x anchors 0 and 1 span
// -100 to 100; pivot x 0.25 gives -50 before the offset.
Vec3 Node::LocalPosition() const {
    Rect pr = ParentRect(parent_);
    Vec2 amin = pr.Min() + Vec2::Scale(anchorMin_, pr.Size());
    Vec2 amax = pr.Min() + Vec2::Scale(anchorMax_, pr.Size());
    Vec2 ref{amin.x + (amax.x - amin.x) * pivot_.x, amin.y + (amax.y - amin.y) * pivot_.y};
    return Vec3(ref + anchoredPosition_, z_);
}

void Node::SetLocalPosition(Vec3 p) {
    Vec3 cur = LocalPosition();
    // Shifting by the difference works for any anchors: at x 30 with offset 10, a request for 50
    // makes the offset 30.
    anchoredPosition_ += p.XY() - cur.XY();
    z_ = p.z;
}

Affine2D Node::LocalMatrix() const { return Affine2D::TRS(LocalPosition().XY(), rotation_, scale_); }

// Must stay in step with Size() and LocalRect(), just as LocalMatrixIn must with LocalPosition(),
// or tree walks and direct queries would disagree.
Rect Node::LocalRectIn(const Rect& pr) const {
    Vec2 s = Vec2::Scale(anchorMax_ - anchorMin_, pr.Size()) + sizeDelta_;
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Affine2D Node::LocalMatrixIn(const Rect& pr) const {
    Vec2 amin = pr.Min() + Vec2::Scale(anchorMin_, pr.Size());
    Vec2 amax = pr.Min() + Vec2::Scale(anchorMax_, pr.Size());
    Vec2 ref{amin.x + (amax.x - amin.x) * pivot_.x, amin.y + (amax.y - amin.y) * pivot_.y};
    return Affine2D::TRS(ref + anchoredPosition_, rotation_, scale_);
}

Affine2D Node::WorldMatrix() const {
    Affine2D m = LocalMatrix();
    // Each ancestor is multiplied on the left, so a point passes through the node's own matrix
    // first and the root's last.
    for (const Node* n = parent_; n; n = n->parent_) m = n->LocalMatrix() * m;
    return m;
}

// The z is the node's own value; ancestors' z is not added.
Vec3 Node::WorldPosition() const { return Vec3(WorldMatrix().Translation(), z_); }

void Node::SetWorldPosition(Vec3 p) {
    Vec2 local = parent_ ? parent_->WorldMatrix().Inverse().Apply(p.XY()) : p.XY();
    SetLocalPosition(Vec3(local, p.z));
}

Vec2 Node::WorldScale() const {
    Affine2D m = WorldMatrix();
    Vec2 t, s;
    float deg = 0;
    m.Decompose(t, deg, s);
    return s;
}

Rect Node::WorldRect() const {
    Affine2D m = WorldMatrix();
    Rect r = LocalRect();
    // All four corners are needed because rotation can make any of them the extreme: a 100 by 100
    // rect turned 45 degrees at unit scale has bounds about 141 wide.
    Vec2 p[4] = {m.Apply(r.Min()), m.Apply({r.x + r.w, r.y}), m.Apply(r.Max()), m.Apply({r.x, r.y + r.h})};
    Vec2 mn = p[0], mx = p[0];
    for (auto& q : p) {
        mn = {std::min(mn.x, q.x), std::min(mn.y, q.y)};
        mx = {std::max(mx.x, q.x), std::max(mx.y, q.y)};
    }
    return Rect::FromMinMax(mn, mx);
}

// Testing in local space stays exact for rotated nodes, where WorldRect would also accept the
// empty corners.
bool Node::ContainsWorldPoint(Vec2 world) const { return LocalRect().Contains(WorldToLocal(world)); }

Vec2 Node::ScreenToLocal(Vec2 screen) const {
    Canvas* c = RootCanvas();
    Vec2 world = c ? c->ScreenToWorld(screen) : screen;
    return WorldToLocal(world);
}

Vec2 Node::LocalToScreen(Vec2 local) const {
    Canvas* c = RootCanvas();
    Vec2 world = LocalToWorld(local);
    return c ? c->WorldToScreen(world) : world;
}

// Looks only at the topmost node, so a Canvas further down is not found.
Canvas* Node::RootCanvas() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return n->GetComponent<Canvas>();
}

// ---- routines ----

RoutineHandle Node::StartRoutine(Routine routine) {
    if (!activeInHierarchy_ || destroyed_) {
        LogError("routine not started: node " + name_ + " is inactive");
        return {};
    }
    return RoutineScheduler::Main().Start(std::move(routine), this, nullptr);
}

void Node::StopAllRoutines() {
    if (hostedRoutines_ > 0) RoutineScheduler::Main().StopAllOn(this);
}

// Appends parents before their children and in sibling order. An inactive node ends the walk for
// its whole subtree.
void Node::CollectActive(std::vector<Node*>& out) {
    if (!activeInHierarchy_) return;
    out.push_back(this);
    for (auto& c : children_) c->CollectActive(out);
}

}  // namespace engine
