/*
 * Runs the game's panels from layout to closing. A registered type is looked up by name, its
 * layout instantiated, its children bound through a Binder, and the result adopted by a stack.
 * Stack requests go through one queue: Enqueue decides when it is drained, Flush drains it, Apply
 * changes the list of open screens and calls the life-cycle handlers, and Restack turns that list
 * into node visibility and sibling order. Entries pair a screen pointer with a NodeRef, and the
 * pointer is followed only while that reference still holds.
 */
#include "engine/Screen.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/widgets/Button.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------
// Binder

Binder::Binder(Node& root, std::string layoutName) : root_(root), layout_(std::move(layoutName)) {}

// The demangler allocates its result with malloc, so the text is copied into the label before the
// free; a failed call falls back to the raw name. The leading namespace is cut by its eight
// characters: "engine::Button" becomes "Button".
std::string Binder::TypeLabelOf(const char* mangled) {
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string label = status == 0 && plain != nullptr ? plain : mangled;
    std::free(plain);
    if (label.rfind("engine::", 0) == 0) label = label.substr(8);
    return label;
}

// A miss is recorded instead of thrown, so OnBind can go on and one log line can name every bad
// path. The caller still gets nullptr and must not use it before Ok() is checked.
Node* Binder::Lookup(std::string_view path, const std::string& what) {
    Node* n = path.empty() ? &root_ : root_.Find(path);
    if (n == nullptr) problems_.push_back("missing " + what + " \"" + std::string(path) + "\"");
    return n;
}

void Binder::Mistyped(std::string_view path, const std::string& what) {
    problems_.push_back("\"" + std::string(path) + "\" has no " + what);
}

Node* Binder::Child(std::string_view path) { return Lookup(path, "node"); }

// Listeners add up: calling this twice for one path makes both run on a click. The stack is looked
// up at click time, so a button bound before any stack exists still gets its sound later.
Button* Binder::OnClick(std::string_view path, std::function<void()> onClick, int cue) {
    Node* n = Lookup(path, "button");
    if (n == nullptr) return nullptr;
    auto* button = n->GetComponent<Button>();
    if (button == nullptr) button = n->AddComponent<Button>();
    button->onClick.AddListener([cue, fn = std::move(onClick)] {
        if (cue != kSilentClick) {
            if (ScreenStack* stack = ScreenStack::Current()) stack->PlayClick(cue);
        }
        if (fn) fn();
    });
    return button;
}

// Two problems in layout ui/Foo read: layout ui/Foo: missing Text "A/B", "C" has no Button.
std::string Binder::Error() const {
    if (problems_.empty()) return {};
    std::string text = "layout " + layout_ + ": ";
    for (std::size_t i = 0; i < problems_.size(); ++i) {
        if (i > 0) text += ", ";
        text += problems_[i];
    }
    return text;
}

// ---------------------------------------------------------------------------------------------------
// Screen

void Screen::Close() {
    if (stack_ != nullptr) {
        stack_->Close(*this);
    } else if (Owner() != nullptr) {
        // The old state is kept so that OnExit runs only for a screen that was open; closing twice
        // does not repeat it. The flag is cleared first, so OnExit already sees IsOpen() as false.
        const bool wasOpen = open_;
        open_ = false;
        GetNode().SetActive(false);
        if (wasOpen) OnExit();
    }
}

// With a stack the request goes by name, so it opens the instance the stack holds under that name.
// A StaysOnTop screen skips the stack and is shown directly; its open_ stays false, and so
// IsOpen() and IsShowing() are false for it even while it is visible.
void Screen::OpenSelf(ScreenArgs args) {
    if (stack_ != nullptr && !StaysOnTop()) {
        stack_->Push(ScreenName(), std::move(args));
        return;
    }
    if (Owner() == nullptr) return;
    GetNode().SetActive(true);
    GetNode().SetAsLastSibling();
    open_ = !StaysOnTop();
    args_ = std::move(args);
    OnEnter(args_);
}

void Screen::Open(std::string_view name, ScreenArgs args) {
    if (stack_ != nullptr) stack_->Push(name, std::move(args));
}

bool Screen::IsShowing() const { return open_ && Owner() != nullptr && GetNode().ActiveInHierarchy(); }

// ---------------------------------------------------------------------------------------------------
// Registry

namespace {

// A local static is built on first use, so registrations made during static initialisation work
// whatever order the source files are initialised in. std::less<> lets Find search with a
// string_view without building a string.
std::map<std::string, ScreenType, std::less<>>& Types() {
    static std::map<std::string, ScreenType, std::less<>> types;
    return types;
}

ScreenStack*& CurrentStack() {
    static ScreenStack* current = nullptr;
    return current;
}

}  // namespace

// A second type with the same name overwrites the first in place. Map elements do not move, so a
// pointer from Find stays valid as other types are added.
void ScreenRegistry::Add(ScreenType type) {
    std::string name = type.name;
    Types()[name] = std::move(type);
}

const ScreenType* ScreenRegistry::Find(std::string_view name) {
    auto& types = Types();
    auto it = types.find(name);
    return it != types.end() ? &it->second : nullptr;
}

std::vector<std::string> ScreenRegistry::Names() {
    std::vector<std::string> names;
    for (const auto& [name, type] : Types()) names.push_back(name);
    return names;
}

// Takes charge of the node on failure: it is destroyed at once, so the caller must not touch it
// after a nullptr. An already bound screen skips OnBind, which keeps its listeners from being
// added twice.
Screen* BindScreen(Node* node, Screen* screen, const std::string& layout) {
    if (node == nullptr) return nullptr;
    if (screen == nullptr) {
        LogError("layout " + layout + ": its root has no screen component");
        node->DestroyImmediate();
        return nullptr;
    }
    if (!screen->bound_) {
        // Esc while this screen is the topmost one with a handler (OnBind may set another).
        if (!screen->StaysOnTop()) node->SetCloseHandler([screen] { screen->OnBack(); });
        Binder binder(*node, layout);
        screen->OnBind(binder);
        if (!binder.Ok()) {
            LogError(binder.Error());
            node->DestroyImmediate();
            return nullptr;
        }
        screen->bound_ = true;
    }
    // A screen that opened itself during OnBind is left visible.
    if (!screen->open_) node->SetActive(false);
    return screen;
}

// The screen joins the current stack, if there is one, whichever node is its parent.
Screen* CreateScreen(std::string_view name, Node& parent) {
    const ScreenType* type = ScreenRegistry::Find(name);
    if (type == nullptr) {
        LogError("no screen named " + std::string(name));
        return nullptr;
    }
    Node* node = LayoutLoader::Instantiate(type->layout, &parent);
    if (node == nullptr) return nullptr;
    Screen* screen = BindScreen(node, type->attach(*node), type->layout);
    if (screen != nullptr) {
        if (ScreenStack* stack = ScreenStack::Current()) stack->Adopt(*screen);
    }
    return screen;
}

// ---------------------------------------------------------------------------------------------------
// Stack

ScreenStack::ScreenStack() = default;

ScreenStack::~ScreenStack() {
    // Cleared only when it still points here, because a stack attached later may have taken the
    // place.
    if (CurrentStack() == this) CurrentStack() = nullptr;
}

ScreenStack* ScreenStack::Current() { return CurrentStack(); }

void ScreenStack::OnAttach() { CurrentStack() = this; }

void ScreenStack::OnDetach() {
    if (CurrentStack() == this) CurrentStack() = nullptr;
    for (Entry& e : built_) {
        // A screen may since have been adopted by another stack; its link is then left alone.
        if (e.node && e.screen->stack_ == this) e.screen->stack_ = nullptr;
    }
}

void ScreenStack::SetClickSound(std::function<void(int)> play, int defaultCue) {
    playClick_ = std::move(play);
    defaultCue_ = defaultCue;
}

// With a default cue of 3, kDefaultClickCue plays 3 and a cue of 5 plays 5. Until SetClickSound
// has supplied a function, clicks are silent.
void ScreenStack::PlayClick(int cue) const {
    if (cue == kSilentClick || !playClick_) return;
    playClick_(cue == kDefaultClickCue ? defaultCue_ : cue);
}

// Adopting the same living screen again changes nothing. Otherwise entries with a dead node or the
// same name are dropped first, so Find has at most one living match per name.
void ScreenStack::Adopt(Screen& screen) {
    for (const Entry& e : built_) {
        if (e.screen == &screen && e.node) return;
    }
    // A second instance of the same name replaces the first in lookups.
    std::erase_if(built_, [&](const Entry& e) {
        return !e.node || std::string_view(e.screen->ScreenName()) == screen.ScreenName();
    });
    screen.stack_ = this;
    built_.push_back(Entry{NodeRef(screen.Owner()), &screen});
}

Screen* ScreenStack::Find(std::string_view name) const {
    for (const Entry& e : built_) {
        if (e.node && name == e.screen->ScreenName()) return e.screen;
    }
    return nullptr;
}

Screen* ScreenStack::Get(std::string_view name) {
    if (Screen* s = Find(name)) return s;
    if (Owner() == nullptr) return nullptr;
    Screen* s = CreateScreen(name, GetNode());
    // CreateScreen has already adopted the screen into the current stack. When that is this stack,
    // the call does nothing; when it is another, the screen is moved here.
    if (s != nullptr) Adopt(*s);
    return s;
}

Screen* ScreenStack::Top() const {
    for (std::size_t i = open_.size(); i-- > 0;) {
        if (open_[i].node) return open_[i].screen;
    }
    return nullptr;
}

std::vector<std::string> ScreenStack::OpenNames() const {
    std::vector<std::string> names;
    for (const Entry& e : open_) {
        if (e.node) names.emplace_back(e.screen->ScreenName());
    }
    return names;
}

bool ScreenStack::IsOpen(std::string_view name) const {
    for (const Entry& e : open_) {
        if (e.node && name == e.screen->ScreenName()) return true;
    }
    return false;
}

void ScreenStack::Push(std::string_view name, ScreenArgs args) {
    Enqueue(Request{Request::kPush, std::string(name), std::move(args), {}});
}
void ScreenStack::Pop() { Enqueue(Request{Request::kPop, {}, {}, {}}); }
void ScreenStack::Close(Screen& screen) {
    // Hidden at once, so the handler that closes it sees it gone; the stack itself changes in order.
    if (screen.Owner() != nullptr) screen.GetNode().SetActive(false);
    // The request holds a NodeRef, not the screen pointer, since the node may be destroyed before
    // the queue is applied.
    Enqueue(Request{Request::kClose, {}, {}, NodeRef(screen.Owner())});
}
void ScreenStack::Replace(std::string_view name, ScreenArgs args) {
    Enqueue(Request{Request::kReplace, std::string(name), std::move(args), {}});
}
void ScreenStack::BackTo(std::string_view name, ScreenArgs args) {
    Enqueue(Request{Request::kBackTo, std::string(name), std::move(args), {}});
}

// Between frames the queue is applied at once. During a frame a single routine is started for all
// requests of that frame, which needs an active node; if none could be started, the queue is
// applied immediately so that no request is left waiting.
void ScreenStack::Enqueue(Request request) {
    queue_.push_back(std::move(request));
    if (applying_) return;  // picked up by the running Flush
    if (!Node::FrameRunning()) {
        Flush();
        return;
    }
    if (!flushScheduled_ && Owner() != nullptr && GetNode().ActiveInHierarchy()) {
        flushScheduled_ = static_cast<bool>(GetNode().StartRoutine(ApplyAtFrameEnd()));
    }
    if (!flushScheduled_) Flush();
}

Routine ScreenStack::ApplyAtFrameEnd() {
    co_await EndOfFrame();
    // Cleared before the flush, so a request made later in the same end-of-frame phase can start a
    // new routine, which then waits for the next frame's phase.
    flushScheduled_ = false;
    Flush();
}

void ScreenStack::Flush() {
    if (applying_) return;
    applying_ = true;
    // Requests made by OnEnter/OnExit handlers join the end of the queue and run in this same pass.
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        // Handlers may append to the queue while it is walked, and the vector may then reallocate.
        // Hence the loop uses an index, rereads the size, and moves the request out before
        // applying it.
        Request r = std::move(queue_[i]);
        Apply(r);
    }
    queue_.clear();
    applying_ = false;
    Restack();
}

// A reopened screen gets OnEnter again without an OnExit in between. Its old entry goes first, so
// Top() below finds the screen under it and not the screen itself.
void ScreenStack::OpenScreen(Screen& screen, ScreenArgs args) {
    // Opening a screen that is already open brings it to the top with the new arguments.
    for (std::size_t i = 0; i < open_.size(); ++i) {
        if (open_[i].screen == &screen) {
            open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (!open_.empty()) {
        Screen* below = Top();
        if (below != nullptr && screen.Kind() == ScreenKind::FullScreen) below->OnCover();
    }
    open_.push_back(Entry{NodeRef(screen.Owner()), &screen});
    screen.open_ = true;
    screen.args_ = std::move(args);
    // The arguments are stored and the node is shown before OnEnter, so the handler can rely on
    // Args() and on an active node.
    Restack();
    screen.OnEnter(screen.args_);
}

// The entry is removed before OnExit, so the handler finds the screen closed. Only closing the
// last entry resumes another: with A, B, C open, closing B leaves C on top and calls no OnResume,
// while closing C resumes B. That happens for a Modal too, though opening one calls no OnCover.
void ScreenStack::CloseAt(std::size_t index) {
    Screen* screen = open_[index].screen;
    const bool wasTop = index + 1 == open_.size();
    const bool node = static_cast<bool>(open_[index].node);
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(index));
    if (!node) return;
    screen->open_ = false;
    screen->GetNode().SetActive(false);
    screen->OnExit();
    if (wasTop) {
        Restack();
        if (Screen* top = Top()) top->OnResume();
    }
}

void ScreenStack::ExitTop() {
    // Closed without resuming the one below: another screen is opened over it at once.
    Screen* old = open_.back().screen;
    // The list must not be empty and its last node must be alive; Apply drops dead entries before
    // it gets here.
    open_.pop_back();
    old->open_ = false;
    old->GetNode().SetActive(false);
    old->OnExit();
}

void ScreenStack::Apply(Request& r) {
    // Must come first: a dead entry yields a null node, which would match a kClose request whose
    // own target is gone.
    std::erase_if(open_, [](const Entry& e) { return !e.node; });
    switch (r.kind) {
        case Request::kPush: {
            Screen* s = Get(r.name);
            if (s == nullptr) {
                LogError("cannot open the screen " + r.name);
                return;
            }
            OpenScreen(*s, std::move(r.args));
            return;
        }
        case Request::kPop:
            if (!open_.empty()) CloseAt(open_.size() - 1);
            return;
        case Request::kClose: {
            Node* target = r.target.Get();
            for (std::size_t i = open_.size(); i-- > 0;) {
                if (open_[i].node.Get() == target) {
                    CloseAt(i);
                    return;
                }
            }
            if (target != nullptr) target->SetActive(false);  // not open: stays hidden
            return;
        }
        case Request::kReplace: {
            // Looked up before anything closes, so an unknown name or a bad layout leaves the
            // stack as it was. With A, B, C open, replacing with A closes C and moves A up, giving
            // B, A.
            Screen* s = Get(r.name);
            if (s == nullptr) {
                LogError("cannot open the screen " + r.name);
                return;
            }
            if (!open_.empty() && open_.back().screen != s) ExitTop();
            OpenScreen(*s, std::move(r.args));
            return;
        }
        case Request::kBackTo: {
            // With A, B, C, D open, going back to B closes D, then C, and enters B again, leaving
            // A, B. Those passed on the way get OnExit but no OnResume.
            Screen* s = Get(r.name);
            if (s == nullptr) {
                LogError("cannot open the screen " + r.name);
                return;
            }
            // Everything above the target (or everything, when it is not open) closes, top first.
            while (!open_.empty() && open_.back().screen != s) ExitTop();
            // Opened again with the new arguments, as every "back" of the game rebuilds its target.
            OpenScreen(*s, std::move(r.args));
            return;
        }
    }
}

// Puts nodes in line with open_. With full A, modal B, full C and modal D, the search from the top
// stops at C (index 2): A and B are hidden, C and D shown. With no full screen the start stays 0
// and all are shown.
void ScreenStack::Restack() {
    std::erase_if(open_, [](const Entry& e) { return !e.node; });
    // The topmost full screen and everything above it are shown; what lies below is hidden.
    std::size_t firstShown = 0;
    for (std::size_t i = open_.size(); i-- > 0;) {
        if (open_[i].screen->Kind() == ScreenKind::FullScreen) {
            firstShown = i;
            break;
        }
    }
    for (std::size_t i = 0; i < open_.size(); ++i) {
        Node& n = open_[i].screen->GetNode();
        const bool shown = i >= firstShown;
        if (n.ActiveSelf() != shown) n.SetActive(shown);
        // Drawing order follows the stack among siblings.
        n.SetAsLastSibling();
    }
    for (Entry& e : built_) {
        // Each call moves a node behind its siblings, so the later loops win: open screens first,
        // then visible StaysOnTop screens, then the nodes from KeepOnTop.
        if (e.node && e.screen->StaysOnTop() && e.node.Get()->ActiveSelf()) e.node.Get()->SetAsLastSibling();
    }
    std::erase_if(onTop_, [](const NodeRef& n) { return !n; });
    for (const NodeRef& n : onTop_) n.Get()->SetAsLastSibling();
}

// Nodes kept this way are drawn in the order they were first given, the latest uppermost. Giving
// one again does not move it.
void ScreenStack::KeepOnTop(Node& node) {
    for (const NodeRef& n : onTop_) {
        if (n.Get() == &node) return;
    }
    onTop_.emplace_back(&node);
    node.SetAsLastSibling();
}

}  // namespace engine
