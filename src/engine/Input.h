#pragma once
// Pointer, keyboard, text and application-focus input. SDL events (from the window, or injected by tests)
// are queued and processed once per frame, at the start of the frame.
//
// Pointer events go to the topmost raycast target under the pointer: the last-drawn active node whose
// enabled component says IsRaycastTarget() and RaycastHit(). Masks and scroll lists hide what lies outside
// their rect; nodes with BlocksRaycasts() false are skipped with their subtree. The event is then given to
// the first node from the hit node up through its ancestors that handles it (Button, EventTrigger, ...).
// A drag starts once the pointer has moved dragThreshold pixels; when the drag goes to another node than
// the press, the press is released without a click (a scroll list takes the drag from the button in it).
#include <deque>
#include <functional>
#include <string>

#include <SDL_events.h>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Node.h"

namespace engine {

class Canvas;

class InputSystem {
public:
    float dragThreshold = 10.0f;  // pixels

    // Application focus gained (true) or lost (false).
    Event<bool> onApplicationFocus;
    // Keys nobody took (not Esc/Enter when a hook handled them, not keys for a focused text field).
    Event<int> onKey;
    // Every event as it is processed, before the engine handles it (for the game's own event types).
    Event<const SDL_Event&> onRawEvent;

    void Push(const SDL_Event& e) { queue_.push_back(e); }
    std::size_t Pending() const { return queue_.size(); }
    // Handles the queued events against the tree under `root`.
    void Process(Node& root, Canvas& canvas, const FrameTime& time);

    // Topmost raycast target at a world point (y up), or nullptr.
    static Node* HitTest(Node& root, Vec2 world);

    bool QuitRequested() const { return quit_; }
    void ClearQuit() { quit_ = false; }
    bool IsPointerDown(int pointerId = 0) const;
    Vec2 PointerPosition() const { return lastPos_; }  // world
    Component* FocusedComponent() const;
    void SetFocus(Component* c);

private:
    struct Pointer {
        int id = -1;
        bool down = false;
        bool dragging = false;
        bool clickCancelled = false;
        Vec2 pressPos, lastPos;
        double pressTime = 0;
        NodeRef hit, downNode, clickNode, dragNode;
    };
    Pointer* Find(int id);
    void PointerDown(Node& root, int id, Vec2 world, double now);
    void PointerMove(Node& root, int id, Vec2 world);
    void PointerUp(Node& root, int id, Vec2 world);
    void Wheel(Node& root, Vec2 world, float amount);
    void Key(Node& root, int key);

    std::deque<SDL_Event> queue_;
    std::vector<Pointer> pointers_;
    NodeRef focusNode_;
    Component* focus_ = nullptr;
    Vec2 lastPos_;
    bool quit_ = false;
};

// Node from `n` upward that has an enabled component handling `kind`.
Node* FindPointerHandler(Node* n, std::uint32_t kind);

}  // namespace engine
