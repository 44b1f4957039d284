#pragma once
// Cooperative routines as C++20 coroutines.
//
//   engine::Routine Blink(engine::Node& n) {
//       for (;;) { n.SetActive(!n.ActiveSelf()); co_await engine::WaitSeconds(0.5f); }
//   }
//   auto handle = node.StartRoutine(Blink(*icon));   // hosted by `node`: ends when it is hidden or destroyed
//
// A routine runs at once up to its first co_await. Then, once per frame, after the components' Update:
//   NextFrame()              goes on in the next frame's routine phase
//   WaitSeconds(s)           goes on in the first routine phase where the scaled clock has moved s seconds
//                            (never while the time scale is 0); always at least one frame later
//   WaitSecondsUnscaled(s)   the same on the unscaled clock
//   WaitUntil(pred)          goes on at once if pred() holds, else in the first routine phase where it holds
//   EndOfFrame()             goes on in this frame's end-of-frame phase (next frame's when already in it)
//   EndOfFrameWhen(flag)     the same, in the first such phase that finds the flag set
//   co_await OtherRoutine()  runs the other routine inside this one and goes on when it ends
//
// Write routines as functions (or member functions) taking what they need as parameters. A lambda
// coroutine keeps its captures in the lambda object, so that object must outlive the routine: never
// start one from a temporary lambda (`StartRoutine([&]() -> Routine {...}())` dangles).
// Errors: an exception that leaves a routine ends that routine (and the routines awaiting it); it is logged.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Node;
class RoutineHost;
class RoutineScheduler;
struct FrameTime;

namespace detail {
struct RoutineTask;
}

class [[nodiscard]] Routine {
public:
    struct promise_type {
        detail::RoutineTask* task = nullptr;
        std::coroutine_handle<promise_type> continuation{};
        std::exception_ptr error;

        Routine get_return_object() noexcept {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(handle_); }
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

    // co_await on a routine runs it as a child of the awaiting routine.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    Handle await_suspend(Handle parent) noexcept;
    void await_resume();

private:
    Handle handle_{};
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Goes on at once if `flag` is set, else in the first end-of-frame phase that finds it set (this
// frame's, or from the next frame's on when this frame's has begun). The same as
// `while (!flag) co_await EndOfFrame();` without resuming the routine to look; the flag must outlive
// the wait.
struct EndOfFrameWhen {
    explicit EndOfFrameWhen(const bool& f) : flag(&f) {}
    const bool* flag;
    bool await_ready() const noexcept { return *flag; }
    bool await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitSecondsUnscaled {
    explicit WaitSecondsUnscaled(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
    std::function<bool()> pred;
    bool await_ready() const { return !pred || pred(); }
    bool await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Handle on a started routine; copyable, harmless once the routine has ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const;
    void Stop() const;
    explicit operator bool() const { return IsRunning(); }

private:
    friend class RoutineScheduler;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineTask> t) : task_(std::move(t)) {}
    std::weak_ptr<detail::RoutineTask> task_;
};

// Runs every routine of the process. The App drives the phases once per frame.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    static RoutineScheduler& Main();

    // Starts a routine and runs it up to its first wait. Hosts (both optional) end it when they go away.
    RoutineHandle Start(Routine routine, Node* hostNode = nullptr, RoutineHost* host = nullptr);
    void Stop(const RoutineHandle& handle);
    void StopAllOn(const Node* node);
    void StopAllOn(const RoutineHost* host);
    void StopAll();

    // Frame phases, in this order, once per frame.
    void BeginFrame(const FrameTime& frame);
    // Takes the clock's times without starting a frame (after the clock was reset).
    void SyncClock(const FrameTime& frame);
    void RunResumePhase();
    void RunEndOfFramePhase();

    std::size_t RunningCount() const;
    std::uint64_t CurrentFrame() const { return frame_; }

private:
    friend struct NextFrame;
    friend struct EndOfFrame;
    friend struct EndOfFrameWhen;
    friend struct WaitSeconds;
    friend struct WaitSecondsUnscaled;
    friend struct WaitUntil;
    friend class Routine;
    friend class RoutineHandle;

    void Resume(detail::RoutineTask& task);
    void MarkStopped(detail::RoutineTask& task);
    void Cleanup();
    // Clean-up runs only outside the phases and the routines, and only when a task may have ended.
    void CleanupIfIdle() {
        if (iterating_ == 0 && mayHaveEnded_) Cleanup();
    }

    // What each task waits for, beside tasks_ (same index). Only valid while the task waits.
    struct WaitSlot {
        double until = 0.0;
        std::uint64_t frame = 0;  // frame in which the wait was registered (not kept for EndOfFrame)
        std::uint8_t wait = 0;    // detail::WaitKind
    };
    // For 64 tasks (tasks_[64 * word + bit]): which wait for this frame's end-of-frame phase, which for
    // the next frame's (waits made in or after this frame's: BeginFrame moves them over), which for a
    // time on the scaled clock (WaitSeconds) and which for another wait of the resume phase. A bit is
    // set only while its task is suspended in such a wait and has not ended, so the phases go through
    // the set bits in index order and never look at the other tasks.
    struct WaitBits {
        std::uint64_t end = 0;
        std::uint64_t endNext = 0;
        std::uint64_t timed = 0;
        std::uint64_t other = 0;
    };
    // The hosts of each task (same index; null once it has ended), for StopAllOn.
    struct Hosts {
        const Node* node = nullptr;
        const RoutineHost* host = nullptr;
    };
    WaitSlot& NoteWait(detail::RoutineTask& task, Routine::Handle h, std::uint8_t kind, std::uint64_t frame);
    void ClearWait(std::size_t index);

    std::vector<std::shared_ptr<detail::RoutineTask>> tasks_;
    std::vector<WaitSlot> slots_;
    std::vector<WaitBits> bits_;  // (tasks_.size() + 63) / 64 words
    std::vector<Hosts> hosts_;
    std::vector<std::shared_ptr<detail::RoutineTask>> spareDead_;  // the clean-up's list, kept for reuse
    std::uint64_t frame_ = 0;
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    bool inEndPhase_ = false;
    int iterating_ = 0;
    bool mayHaveEnded_ = false;  // a task was stopped or ended since the last clean-up
    // No WaitSeconds ends before this scaled time, and no other wait of the resume phase is pending
    // unless othersMayWait_: a resume phase that finds both so has nothing to resume.
    double earliestUntil_ = 0.0;
    bool othersMayWait_ = true;
};

namespace detail {
// One started routine, as the scheduler keeps it.
// (What every wait and resume reads comes first.)
struct RoutineTask {
    RoutineScheduler* scheduler = nullptr;
    std::size_t slot = 0;  // index in the scheduler's lists (its wait is kept in the slot there)
    Routine::Handle current{};
    bool finished = false;  // ended by itself or stopped: never resumed again
    const bool* flag = nullptr;  // while in EndOfFrameWhen: the flag that lets it go on
    Routine::Handle root{};
    Node* hostNode = nullptr;
    const RoutineHost* host = nullptr;
    std::function<bool()> pred;
};
}  // namespace detail

// Goes on in this frame's end-of-frame phase, or in the next frame's when this frame's has begun (the
// wait most routines make every frame: inline).
inline bool EndOfFrame::await_suspend(Routine::Handle h) const noexcept {
    detail::RoutineTask* t = h ? h.promise().task : nullptr;
    if (!t) return true;
    t->current = h;
    if (!t->finished) {
        RoutineScheduler& s = *t->scheduler;
        const std::size_t i = t->slot;
        RoutineScheduler::WaitBits& bits = s.bits_[i >> 6];
        (s.inEndPhase_ ? bits.endNext : bits.end) |= std::uint64_t{1} << (i & 63);
    }
    return true;
}

// A long-lived owner of routines (a manager object that is not a node). Its routines stop with it.
class RoutineHost {
public:
    RoutineHost() = default;
    RoutineHost(const RoutineHost&) = delete;
    RoutineHost& operator=(const RoutineHost&) = delete;
    ~RoutineHost();
    RoutineHandle StartRoutine(Routine routine);
    void StopAllRoutines();
};

// Starts a routine hosted by nobody: only its handle (or the end of the program) stops it.
RoutineHandle StartRoutine(Routine routine);

}  // namespace engine
