/*
 * Turns queued SDL events into pointer, wheel, keyboard and focus calls on the components of a
 * node tree. Process drains the queue once per frame and converts positions to world space. A
 * press runs a hit test and remembers which nodes should get the release, the click and the drag;
 * later moves and releases of that pointer go to those remembered nodes and not to whatever lies
 * beneath. Nodes are held through NodeRef and looked up again at each use, because handlers may
 * change the tree between events. Keys go to the focused component first, then to close or default
 * actions, then to onKey.
 */
#include "engine/Input.h"

#include <SDL.h>

#include <algorithm>

#include "engine/Canvas.h"
#include "engine/widgets/InputField.h"

namespace engine {

namespace {

// Searches children before the node itself, and the last child first, because later siblings are
// drawn on top. A node that is inactive, destroyed or not blocking raycasts hides its whole
// subtree from the search. Matrix and rect are handed down, so a node's transform is built from
// its parent's without climbing the tree again.
Node* HitRecursive(Node* n, const Affine2D& parentWorld, const Rect& parentRect, Vec2 world) {
    if (!n->ActiveInHierarchy() || n->IsDestroyed() || !n->BlocksRaycasts()) return nullptr;
    Affine2D m = parentWorld * n->LocalMatrixIn(parentRect);
    Rect rect = n->LocalRectIn(parentRect);
    Vec2 local = m.Inverse().Apply(world);
    bool clips = false;
    for (auto& c : n->Components()) {
        if (c->Enabled() && c->ClipsChildren()) {
            clips = true;
            break;
        }
    }
    bool inside = rect.Contains(local);
    // A clipping node cuts off its children outside its rect, but its own components are still
    // tested below.
    if (!clips || inside) {
        auto& kids = n->Children();
        for (std::size_t i = kids.size(); i-- > 0;) {
            if (Node* h = HitRecursive(kids[i].get(), m, rect, world)) return h;
        }
    }
    for (auto& c : n->Components()) {
        if (c->Enabled() && c->IsRaycastTarget() && c->RaycastHit(world)) return n;
    }
    return nullptr;
}

template <typename Fn>
void ForHandlers(Node* n, std::uint32_t kind, Fn fn) {
    if (!n) return;
    // Copy the list: a handler may add or remove components.
    std::vector<Component*> list;
    for (auto& c : n->Components()) {
        if (c->Enabled() && (c->HandledPointerEvents() & kind)) list.push_back(c.get());
    }
    // The saved pointer is compared with the node's present components before it is used, so a
    // component removed by an earlier handler is skipped and not touched.
    for (Component* c : list) {
        // still attached?
        bool present = std::any_of(n->Components().begin(), n->Components().end(),
                                   [&](auto& p) { return p.get() == c; });
        if (present) fn(*c);
    }
}

}  // namespace

// Starts at n itself and climbs, so a press on a label inside a button finds the button.
Node* FindPointerHandler(Node* n, std::uint32_t kind) {
    for (; n; n = n->Parent()) {
        for (auto& c : n->Components()) {
            if (c->Enabled() && (c->HandledPointerEvents() & kind)) return n;
        }
    }
    return nullptr;
}

Node* InputSystem::HitTest(Node& root, Vec2 world) {
    // The search may start below the top of a tree, so it begins with the transform and rect of
    // root's parent.
    Affine2D parentWorld = root.Parent() ? root.Parent()->WorldMatrix() : Affine2D::Identity();
    Rect parentRect = root.Parent() ? root.Parent()->LocalRect() : Rect{};
    return HitRecursive(&root, parentWorld, parentRect, world);
}

InputSystem::Pointer* InputSystem::Find(int id) {
    for (auto& p : pointers_) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

bool InputSystem::IsPointerDown(int id) const {
    for (auto& p : pointers_) {
        if (p.id == id && p.down) return true;
    }
    return false;
}

// focus_ may outlive its component, so it is only returned after it has been found among the
// components its node carries now.
Component* InputSystem::FocusedComponent() const {
    Node* n = focusNode_.Get();
    if (!n || !focus_) return nullptr;
    for (auto& c : n->Components()) {
        if (c.get() == focus_) return focus_;
    }
    return nullptr;
}

void InputSystem::SetFocus(Component* c) {
    Component* old = FocusedComponent();
    if (old == c) return;
    // Focus is cleared before OnFocusLost runs, so a callback that asks for the focused component
    // gets none, and a nested SetFocus(nullptr) returns at once.
    focus_ = nullptr;
    focusNode_ = NodeRef();
    if (old) old->OnFocusLost();
    if (c && c->Owner()) {
        focus_ = c;
        focusNode_ = NodeRef(c->Owner());
        if (auto* f = dynamic_cast<InputField*>(c)) f->OnFocusGained();
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            // Tell the input method where the field is, so its candidate list opens next to it.
            Rect w = c->Owner()->WorldRect();
            if (Canvas* cv = c->Owner()->RootCanvas()) {
                // World y points up, so the top edge is y + h. On a 1080-pixel-high screen, a
                // field at y 100 with height 50 has its top at 1080 - 150 = 930.
                Vec2 tl = cv->WorldToScreen({w.x, w.y + w.h});
                SDL_Rect r{static_cast<int>(tl.x), static_cast<int>(tl.y), static_cast<int>(w.w), static_cast<int>(w.h)};
                SDL_SetTextInputRect(&r);
            }
            SDL_StartTextInput();
        }
    } else if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_StopTextInput();
    }
}

void InputSystem::Process(Node& root, Canvas& canvas, const FrameTime& time) {
    // A focused field that was hidden loses the keyboard.
    if (Component* f = FocusedComponent(); f && !f->IsActiveAndEnabled()) SetFocus(nullptr);
    else if (focus_ && !FocusedComponent()) {
        // The component has left its node or the node is gone, so there is nobody to notify.
        focus_ = nullptr;
        focusNode_ = NodeRef();
    }
    Vec2 screen = canvas.ScreenSize();
    while (!queue_.empty()) {
        SDL_Event e = queue_.front();
        // Taken off the queue before it is handled. Events that a handler queues meanwhile are
        // still processed in this same loop.
        queue_.pop_front();
        // Raw listeners also see the events that the cases below ignore.
        onRawEvent.Invoke(e);
        switch (e.type) {
            case SDL_MOUSEBUTTONDOWN:
                // SDL can also report touches as mouse events. They are dropped here because the
                // finger events below handle them, and one tap would otherwise press twice.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                PointerDown(root, 0, canvas.ScreenToWorld({float(e.button.x), float(e.button.y)}), time.unscaledTime);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                PointerMove(root, 0, canvas.ScreenToWorld({float(e.motion.x), float(e.motion.y)}));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                PointerUp(root, 0, canvas.ScreenToWorld({float(e.button.x), float(e.button.y)}));
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                // preciseY keeps fractions of a notch; the whole-number y is used when it is zero.
                float amount = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
                // The position is that of the latest press, move or release of any pointer.
                Wheel(root, lastPos_, amount);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // The mask keeps 30 bits and the added 1 keeps touches away from the mouse's id 0:
                // finger 0 becomes 1, and the largest result still fits an int.
                int id = 1 + static_cast<int>(e.tfinger.fingerId & 0x3FFFFFFF);
                // Finger positions are fractions of the window, so x 0.5 on a 1920-pixel-wide
                // screen is pixel 960.
                Vec2 w = canvas.ScreenToWorld({e.tfinger.x * screen.x, e.tfinger.y * screen.y});
                if (e.type == SDL_FINGERDOWN) PointerDown(root, id, w, time.unscaledTime);
                else if (e.type == SDL_FINGERMOTION) PointerMove(root, id, w);
                else PointerUp(root, id, w);
                break;
            }
            case SDL_TEXTINPUT:
                if (Component* f = FocusedComponent()) f->OnTextInput(e.text.text);
                break;
            case SDL_TEXTEDITING:
                if (Component* f = FocusedComponent()) f->OnTextEditing(e.edit.text, e.edit.start);
                break;
            case SDL_KEYDOWN:
                Key(root, e.key.keysym.sym);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) onApplicationFocus.Invoke(true);
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) onApplicationFocus.Invoke(false);
                break;
            case SDL_APP_DIDENTERFOREGROUND: onApplicationFocus.Invoke(true); break;
            case SDL_APP_WILLENTERBACKGROUND: onApplicationFocus.Invoke(false); break;
            case SDL_QUIT: quit_ = true; break;
            default: break;
        }
    }
}

void InputSystem::PointerDown(Node& root, int id, Vec2 world, double now) {
    lastPos_ = world;
    Pointer* p = Find(id);
    if (!p) {
        pointers_.push_back({});
        p = &pointers_.back();
        p->id = id;
    }
    // A second press without a release first ends the old one, so its handlers still get their up
    // event. Those handlers may alter the pointer list, which is why the entry is looked up again.
    if (p->down) PointerUp(root, id, world);
    p = Find(id);
    Node* hit = HitTest(root, world);
    p->down = true;
    p->dragging = false;
    p->clickCancelled = false;
    p->pressPos = p->lastPos = world;
    p->pressTime = now;
    p->hit = NodeRef(hit);
    // The three searches are separate and can end at different nodes: with a button in a scroll
    // list, the button may take the click and the list the drag.
    Node* down = FindPointerHandler(hit, kPointerDown);
    Node* click = FindPointerHandler(hit, kPointerClick);
    Node* drag = FindPointerHandler(hit, kDrag);
    p->downNode = NodeRef(down);
    p->clickNode = NodeRef(click);
    p->dragNode = NodeRef(drag);
    // Keyboard focus follows the press.
    Component* wantsText = nullptr;
    for (Node* n = hit; n && !wantsText; n = n->Parent()) {
        for (auto& c : n->Components()) {
            if (c->Enabled() && c->WantsTextInput()) {
                wantsText = c.get();
                break;
            }
        }
    }
    // A press that meets no text component on its way up passes null, which takes the keyboard
    // from the old field.
    SetFocus(wantsText);
    PointerEvent ev;
    ev.pointerId = id;
    ev.position = ev.pressPosition = world;
    ev.pressTime = now;
    ev.target = hit;
    ForHandlers(down, kPointerDown, [&](Component& c) { c.OnPointerDown(ev); });
}

void InputSystem::PointerMove(Node&, int id, Vec2 world) {
    lastPos_ = world;
    Pointer* p = Find(id);
    // Moves without a press send no events, but the position stored above still serves the wheel.
    if (!p || !p->down) return;
    PointerEvent ev;
    ev.pointerId = id;
    ev.position = world;
    ev.delta = world - p->lastPos;
    ev.pressPosition = p->pressPos;
    ev.pressTime = p->pressTime;
    ev.target = p->hit.Get();
    p->lastPos = world;
    Node* drag = p->dragNode.Get();
    if (!p->dragging && drag && Vec2::Distance(world, p->pressPos) >= dragThreshold) {
        p->dragging = true;
        Node* click = p->clickNode.Get();
        // If one node handles both, the click stays possible after a drag. Otherwise the click is
        // dropped, and a separate down node gets its release now; clearing downNode keeps
        // PointerUp from sending a second one.
        if (click != drag) {
            // The drag takes over: the press ends without a click.
            p->clickCancelled = true;
            if (Node* down = p->downNode.Get(); down && down != drag) {
                ForHandlers(down, kPointerUp, [&](Component& c) { c.OnPointerUp(ev); });
                p->downNode = NodeRef();
            }
        }
        ev.dragging = true;
        PointerEvent begin = ev;
        // Moves below the threshold advanced lastPos without being reported. With a threshold of
        // 10, moves of 4 and then 8 in one direction start the drag with a delta of 12, not 8, so
        // the content does not lag behind the pointer.
        begin.delta = world - p->pressPos;  // the whole move so far
        ForHandlers(drag, kDrag, [&](Component& c) { c.OnBeginDrag(begin); });
        ForHandlers(drag, kDrag, [&](Component& c) { c.OnDrag(begin); });
        return;
    }
    if (p->dragging && drag) {
        ev.dragging = true;
        ForHandlers(drag, kDrag, [&](Component& c) { c.OnDrag(ev); });
    }
}

void InputSystem::PointerUp(Node& root, int id, Vec2 world) {
    lastPos_ = world;
    Pointer* p = Find(id);
    if (!p || !p->down) return;
    // A release away from the last known position counts as a move first, which can itself start a
    // drag and cancel the click.
    if (Vec2::Distance(world, p->lastPos) > 0.0f) PointerMove(root, id, world);
    p = Find(id);
    PointerEvent ev;
    ev.pointerId = id;
    ev.position = world;
    ev.pressPosition = p->pressPos;
    ev.pressTime = p->pressTime;
    ev.target = p->hit.Get();
    ev.dragging = p->dragging;
    Node* down = p->downNode.Get();
    Node* click = p->clickCancelled ? nullptr : p->clickNode.Get();
    Node* drag = p->dragging ? p->dragNode.Get() : nullptr;
    // The nodes are already copied to locals, so the pointer counts as released before any handler
    // runs.
    p->down = false;
    p->dragging = false;
    ForHandlers(down, kPointerUp, [&](Component& c) { c.OnPointerUp(ev); });
    // The up handlers may have hidden the node or changed the tree, so the hit test is done
    // afresh. The click counts only if the release still leads to the same click node.
    if (click && click->ActiveInHierarchy()) {
        Node* upHit = HitTest(root, world);
        if (FindPointerHandler(upHit, kPointerClick) == click) {
            ForHandlers(click, kPointerClick, [&](Component& c) { c.OnPointerClick(ev); });
        }
    }
    // The end of the drag comes last, after the release and any click.
    if (drag) ForHandlers(drag, kDrag, [&](Component& c) { c.OnEndDrag(ev); });
}

void InputSystem::Wheel(Node& root, Vec2 world, float amount) {
    Node* hit = HitTest(root, world);
    Node* h = FindPointerHandler(hit, kScroll);
    if (!h) return;
    PointerEvent ev;
    ev.position = world;
    ev.scrollDelta = amount;
    ev.target = hit;
    ForHandlers(h, kScroll, [&](Component& c) { c.OnScroll(ev); });
}

namespace {
// Topmost (last drawn) active node with the hook.
Node* TopmostWith(Node* n, bool (*has)(const Node&)) {
    if (!n->ActiveInHierarchy() || n->IsDestroyed()) return nullptr;
    auto& kids = n->Children();
    // Later children are drawn on top and are asked first; the node itself comes after all of
    // them.
    for (std::size_t i = kids.size(); i-- > 0;) {
        if (Node* h = TopmostWith(kids[i].get(), has)) return h;
    }
    return has(*n) ? n : nullptr;
}
}  // namespace

void InputSystem::Key(Node& root, int key) {
    if (Component* f = FocusedComponent()) {
        // Escape just leaves the field here, so the same key press does not also close the panel
        // around it.
        if (key == SDLK_ESCAPE) {
            SetFocus(nullptr);
            return;
        }
        f->OnKey(key);
        // The component sees Enter before it loses the focus, so it can still act on it.
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER) SetFocus(nullptr);
        return;
    }
    if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
        if (Node* n = TopmostWith(&root, [](const Node& x) { return static_cast<bool>(x.CloseHandler()); })) {
            // Runs a copy, since the handler may replace or clear the one stored on the node.
            auto fn = n->CloseHandler();
            fn();
            return;
        }
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        if (Node* n = TopmostWith(&root, [](const Node& x) { return static_cast<bool>(x.DefaultAction()); })) {
            auto fn = n->DefaultAction();
            fn();
            return;
        }
    }
    // Escape, Back and Enter also arrive here when no active node has a matching action.
    onKey.Invoke(key);
}

}  // namespace engine
