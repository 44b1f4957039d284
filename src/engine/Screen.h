#pragma once
// Screens: the one way a panel of the game is written, opened and closed.
//
// A screen is a component on the root node of a layout file. It is built once: the layout is
// instantiated, the screen asks for every child it needs in OnBind through a Binder, and when any of
// them is missing or of the wrong type the screen is not created at all (one log line names the layout
// and every bad path). After that it lives hidden until it is opened.
//
// The ScreenStack owns which screens are open, their drawing order, modality and the back key:
//   Push(name, args)     open a screen on top (it gets OnEnter(args); a full screen hides the ones below)
//   Pop() / Close()      close the top screen / this screen (OnExit; the uncovered one gets OnResume)
//   Replace(name, args)  close the top and open another in its place
//   BackTo(name, args)   close screens until `name` is on top (opened fresh when it is not open)
// Requests made while a frame runs are queued and applied in order at the end of the frame, after
// every handler and routine, so a handler never changes the stack under its own feet; requests made
// between frames (set-up code, tests) are applied at once.
//
// Screens register their type in their own source file (FK_REGISTER_SCREEN), by their class name, so
// any part of the game (and the command line's --open) can open them by name without including them.
//
// Life cycle of one screen:
//   OnBind(binder)   once, right after its layout was built
//   OnEnter(args)    each time it is opened (args.back says where "back" leads, args.payload carries
//                    the screen's own argument: a level, a hero, a dungeon type ...)
//   OnCover()        a full screen was opened over it (it is hidden, its routines stop)
//   OnResume()       the screens over it were closed (shown again; restart per-frame routines here)
//   OnExit()         it was closed
//   OnBack()         the back key (Esc) while it is on top; return false to ignore the key
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/Component.h"
#include "engine/Node.h"

namespace engine {

class Button;
class ScreenStack;

// What a screen is opened with.
struct ScreenArgs {
    // Where the screen's back button leads; each screen documents its own codes.
    int back = 0;
    // The screen's own argument, if any.
    std::any payload;

    ScreenArgs() = default;
    explicit ScreenArgs(int backTarget) : back(backTarget) {}
    template <typename T>
    ScreenArgs(int backTarget, T value) : back(backTarget), payload(std::move(value)) {}

    // The payload as T, or nullptr when it holds something else (or nothing).
    template <typename T>
    const T* Get() const {
        return std::any_cast<T>(&payload);
    }
};

// How a screen shares the display with the ones under it.
enum class ScreenKind {
    FullScreen,  // hides every screen below it while it is open
    Modal,       // drawn over the screen below, which stays visible (its own backdrop blocks the pointer)
};

// Sound cues of button clicks. The game maps cue numbers to its sounds (ScreenStack::SetClickSound).
inline constexpr int kDefaultClickCue = -1;  // the stack's default click
inline constexpr int kSilentClick = -2;      // no sound (the handler plays its own)

// Finds the children a screen needs, by path and type, and collects everything missing into one error.
class Binder {
public:
    Binder(Node& root, std::string layoutName);

    // The node at `path` ("" is the root itself), or nullptr (recorded as missing).
    Node* Child(std::string_view path);
    // The component T on the node at `path`, or nullptr (recorded as missing or mistyped).
    template <typename T>
    T* Get(std::string_view path) {
        Node* n = Lookup(path, TypeLabel<T>());
        if (n == nullptr) return nullptr;
        T* c = n->GetComponent<T>();
        if (c == nullptr) Mistyped(path, TypeLabel<T>());
        return c;
    }
    // Like Get, but a missing node is not an error (optional decoration).
    template <typename T>
    T* Optional(std::string_view path) {
        Node* n = path.empty() ? &root_ : root_.Find(path);
        return n != nullptr ? n->GetComponent<T>() : nullptr;
    }
    // The Button at `path` (one is added when the node has none) with `onClick` as its listener; the
    // click plays `cue` first (kDefaultClickCue: the stack's default click; kSilentClick: none).
    Button* OnClick(std::string_view path, std::function<void()> onClick, int cue = kDefaultClickCue);

    // Records a problem the screen found itself (a template that lacks a part).
    void Report(std::string problem) { problems_.push_back(std::move(problem)); }

    Node& Root() const { return root_; }
    const std::string& LayoutName() const { return layout_; }
    bool Ok() const { return problems_.empty(); }
    // "layout ui/Foo: missing Text \"A/B\", Button \"C\" is not found ..." (empty when all is well).
    std::string Error() const;
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    template <typename T>
    static std::string TypeLabel() {
        return TypeLabelOf(typeid(T).name());
    }
    static std::string TypeLabelOf(const char* mangled);
    Node* Lookup(std::string_view path, const std::string& what);
    void Mistyped(std::string_view path, const std::string& what);

    Node& root_;
    std::string layout_;
    std::vector<std::string> problems_;
};

class Screen : public Component {
public:
    // ---- what a screen says about itself ----
    // The registered name (the class name, e.g. "StartGamePanel").
    virtual const char* ScreenName() const = 0;
    virtual ScreenKind Kind() const { return ScreenKind::FullScreen; }
    // Drawn over every open screen whenever shown (the floating prompt line); never part of the stack.
    virtual bool StaysOnTop() const { return false; }

    // ---- life cycle (see the top of this file) ----
    virtual void OnBind(Binder& /*binder*/) {}
    virtual void OnEnter(const ScreenArgs& /*args*/) {}
    virtual void OnCover() {}
    virtual void OnResume() {}
    virtual void OnExit() {}
    virtual bool OnBack() {
        Close();
        return true;
    }

    // ---- for the screen's own code ----
    // Opens this screen itself (through its stack; without one it is shown on top of its siblings).
    void OpenSelf(ScreenArgs args = {});
    // Closes this screen (through its stack; without one it just hides).
    void Close();
    // Opens another screen on the stack this screen belongs to (nothing without a stack).
    void Open(std::string_view name, ScreenArgs args = {});
    // The arguments of the last opening.
    const ScreenArgs& Args() const { return args_; }
    ScreenStack* Stack() const { return stack_; }
    // Open on the stack (also while hidden under a full screen).
    bool IsOpen() const { return open_; }
    // Open and not covered: what the player sees.
    bool IsShowing() const;

    const char* TypeName() const override { return ScreenName(); }

private:
    friend class ScreenStack;
    friend Screen* BindScreen(Node* node, Screen* screen, const std::string& layout);
    ScreenStack* stack_ = nullptr;
    ScreenArgs args_;
    bool open_ = false;
    bool bound_ = false;
};

// How to build one screen type: its layout and how to put its component on the layout's root.
struct ScreenType {
    std::string name;
    std::string layout;
    std::function<Screen*(Node& root)> attach;  // the root's component of this type (added when absent)
};

class ScreenRegistry {
public:
    static void Add(ScreenType type);
    static const ScreenType* Find(std::string_view name);
    static std::vector<std::string> Names();
};

// Binds an instantiated layout root to its screen: runs OnBind and, when the binder found problems,
// logs them, destroys the node and returns nullptr. Otherwise the node is hidden and the screen returned.
Screen* BindScreen(Node* node, Screen* screen, const std::string& layout);

// Builds a registered screen type under `parent` (hidden, bound); nullptr on a bad layout.
Screen* CreateScreen(std::string_view name, Node& parent);
template <typename T>
T* CreateScreen(Node& parent) {
    return dynamic_cast<T*>(CreateScreen(T::kScreenName, parent));
}

class ScreenStack : public Component {
public:
    ScreenStack();
    ~ScreenStack() override;

    // The stack of the running game (the most recently attached one), or nullptr.
    static ScreenStack* Current();

    // ---- requests (queued while a frame runs, see the top of this file) ----
    void Push(std::string_view name, ScreenArgs args = {});
    template <typename T>
    void Push(ScreenArgs args = {}) {
        Push(T::kScreenName, std::move(args));
    }
    void Pop();
    void Close(Screen& screen);
    void Replace(std::string_view name, ScreenArgs args = {});
    void BackTo(std::string_view name, ScreenArgs args = {});
    // Applies every queued request now.
    void Flush();

    // ---- what is there ----
    // The screen instance of that name (built hidden on first use, under this stack's node), or nullptr
    // when the name is not registered or its layout is bad.
    Screen* Get(std::string_view name);
    template <typename T>
    T* Get() {
        return dynamic_cast<T*>(Get(T::kScreenName));
    }
    // The instance when it has been built, without building it.
    Screen* Find(std::string_view name) const;
    template <typename T>
    T* Find() const {
        return dynamic_cast<T*>(Find(T::kScreenName));
    }
    // Adopts a screen built elsewhere (its node keeps its parent); it can then be opened by name.
    void Adopt(Screen& screen);
    Screen* Top() const;
    // Names of the open screens, bottom first.
    std::vector<std::string> OpenNames() const;
    bool IsOpen(std::string_view name) const;

    // Keeps a node that is not a screen (a platform overlay: the sponsor video, system dialogs) drawn
    // over every open screen among its siblings.
    void KeepOnTop(Node& node);

    // ---- sounds of button clicks ----
    void SetClickSound(std::function<void(int cue)> play, int defaultCue);
    void PlayClick(int cue) const;

    // ---- engine hooks ----
    void OnAttach() override;
    void OnDetach() override;
    const char* TypeName() const override { return "ScreenStack"; }

private:
    struct Request {
        enum Kind { kPush, kPop, kClose, kReplace, kBackTo } kind;
        std::string name;
        ScreenArgs args;
        NodeRef target;  // kClose
    };
    void Enqueue(Request request);
    void Apply(Request& request);
    void OpenScreen(Screen& screen, ScreenArgs args);
    void CloseAt(std::size_t index);
    void ExitTop();
    void Restack();
    Routine ApplyAtFrameEnd();

    struct Entry {
        NodeRef node;
        Screen* screen = nullptr;
    };
    std::vector<Entry> built_;   // every instance, by name lookup
    std::vector<Entry> open_;    // bottom first
    std::vector<Request> queue_;
    std::vector<NodeRef> onTop_;
    bool applying_ = false;
    bool flushScheduled_ = false;
    std::function<void(int)> playClick_;
    int defaultCue_ = 0;
};

// Registers a screen class (with kScreenName and kLayout) at start-up. Put it in the class's source file.
#define FK_REGISTER_SCREEN(Class)                                                                   \
    namespace {                                                                                      \
    const bool fk_screen_registered_##Class = [] {                                                   \
        ::engine::ScreenRegistry::Add(::engine::ScreenType{                                          \
            Class::kScreenName, Class::kLayout, [](::engine::Node& root) -> ::engine::Screen* {      \
                if (auto* s = root.GetComponent<Class>()) return s;                                  \
                return root.AddComponent<Class>();                                                   \
            }});                                                                                     \
        return true;                                                                                 \
    }();                                                                                             \
    }

}  // namespace engine
