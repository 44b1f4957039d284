#include "engine/Routine.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"

namespace engine {

namespace detail {

enum class WaitKind { None, NextFrame, EndOfFrame, Seconds, SecondsUnscaled, Until };

struct RoutineTask {
    RoutineScheduler* scheduler = nullptr;
    std::uint64_t id = 0;
    std::size_t slot = 0;  // index in the scheduler's lists (its wait is kept in the slot there)
    Routine::Handle root{};
    Routine::Handle current{};
    std::function<bool()> pred;
    Node* hostNode = nullptr;
    const RoutineHost* host = nullptr;
    bool finished = false;  // ended by itself or stopped: never resumed again
    bool running = false;
};

}  // namespace detail

namespace {
// Tolerance for comparing accumulated frame times with a wait's end.
constexpr double kTimeEpsilon = 1e-6;
bool g_mainAlive = false;

detail::RoutineTask* TaskOf(Routine::Handle h) { return h ? h.promise().task : nullptr; }
}  // namespace

// ---- Routine ----

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

Routine::Handle Routine::await_suspend(Handle parent) noexcept {
    auto& p = handle_.promise();
    p.continuation = parent;
    p.task = parent.promise().task;
    if (p.task) p.task->current = handle_;
    return handle_;  // run the child at once
}

void Routine::await_resume() {
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        if (p.task) p.task->current = p.continuation;
        return p.continuation;
    }
    if (p.task) {
        p.task->finished = true;
        auto& slot = p.task->scheduler->SlotOf(*p.task);
        slot.wait = static_cast<std::uint8_t>(detail::WaitKind::None);
        slot.live = false;
        if (p.error) {
            try {
                std::rethrow_exception(p.error);
            } catch (const std::exception& e) {
                LogError(std::string("routine ended by an exception: ") + e.what());
            } catch (...) {
                LogError("routine ended by an unknown exception");
            }
        }
    }
    return std::noop_coroutine();
}

// ---- awaiters ----

bool NextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto* t = TaskOf(h);
    if (!t) return true;
    t->current = h;
    auto& slot = t->scheduler->SlotOf(*t);
    slot.wait = static_cast<std::uint8_t>(detail::WaitKind::NextFrame);
    slot.frame = t->scheduler->frame_;
    t->scheduler->othersMayWait_ = true;
    return true;
}

bool EndOfFrame::await_suspend(Routine::Handle h) const noexcept {
    auto* t = TaskOf(h);
    if (!t) return true;
    t->current = h;
    auto& slot = t->scheduler->SlotOf(*t);
    slot.wait = static_cast<std::uint8_t>(detail::WaitKind::EndOfFrame);
    slot.frame = t->scheduler->inEndPhase_ ? t->scheduler->frame_ + 1 : t->scheduler->frame_;
    return true;
}

bool WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto* t = TaskOf(h);
    if (!t) return true;
    t->current = h;
    auto& slot = t->scheduler->SlotOf(*t);
    slot.wait = static_cast<std::uint8_t>(detail::WaitKind::Seconds);
    slot.frame = t->scheduler->frame_;
    slot.until = t->scheduler->time_ + static_cast<double>(seconds);
    t->scheduler->earliestUntil_ = std::min(t->scheduler->earliestUntil_, slot.until);
    return true;
}

bool WaitSecondsUnscaled::await_suspend(Routine::Handle h) const noexcept {
    auto* t = TaskOf(h);
    if (!t) return true;
    t->current = h;
    auto& slot = t->scheduler->SlotOf(*t);
    slot.wait = static_cast<std::uint8_t>(detail::WaitKind::SecondsUnscaled);
    slot.frame = t->scheduler->frame_;
    slot.until = t->scheduler->unscaledTime_ + static_cast<double>(seconds);
    t->scheduler->othersMayWait_ = true;
    return true;
}

bool WaitUntil::await_suspend(Routine::Handle h) {
    auto* t = TaskOf(h);
    if (!t) return true;
    t->current = h;
    auto& slot = t->scheduler->SlotOf(*t);
    slot.wait = static_cast<std::uint8_t>(detail::WaitKind::Until);
    slot.frame = t->scheduler->frame_;
    t->scheduler->othersMayWait_ = true;
    t->pred = std::move(pred);
    return true;
}

// ---- handle ----

bool RoutineHandle::IsRunning() const {
    auto t = task_.lock();
    return t && !t->finished;
}

void RoutineHandle::Stop() const {
    auto t = task_.lock();
    if (t && !t->finished) t->scheduler->MarkStopped(*t);
}

// ---- scheduler ----

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
    StopAll();
    if (this == &Main()) g_mainAlive = false;
}

RoutineScheduler& RoutineScheduler::Main() {
    static RoutineScheduler scheduler;
    g_mainAlive = true;
    return scheduler;
}

RoutineHandle RoutineScheduler::Start(Routine routine, Node* hostNode, RoutineHost* host) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    auto task = std::make_shared<detail::RoutineTask>();
    task->scheduler = this;
    task->id = ++nextId_;
    task->root = h;
    task->current = h;
    task->hostNode = hostNode;
    task->host = host;
    h.promise().task = task.get();
    if (hostNode) hostNode->hostedRoutines_++;
    task->slot = tasks_.size();
    tasks_.push_back(task);
    slots_.push_back({});
    RoutineHandle handle(task);
    Resume(*task);
    if (iterating_ == 0) Cleanup();
    return handle;
}

void RoutineScheduler::Resume(detail::RoutineTask& task) {
    if (task.finished || !task.current) return;
    {
        WaitSlot& slot = SlotOf(task);
        slot.wait = static_cast<std::uint8_t>(detail::WaitKind::None);
        slot.live = false;
    }
    task.pred = nullptr;
    task.running = true;
    ++iterating_;
    Routine::Handle h = task.current;
    h.resume();
    --iterating_;
    task.running = false;
    SlotOf(task).live = !task.finished;  // (the lists may have grown meanwhile)
    if (task.finished) MarkStopped(task);
}

RoutineScheduler::WaitSlot& RoutineScheduler::SlotOf(const detail::RoutineTask& task) { return slots_[task.slot]; }

void RoutineScheduler::MarkStopped(detail::RoutineTask& task) {
    task.finished = true;
    mayHaveEnded_ = true;
    {
        WaitSlot& slot = SlotOf(task);
        slot.wait = static_cast<std::uint8_t>(detail::WaitKind::None);
        slot.live = false;
    }
    if (task.hostNode) {
        task.hostNode->hostedRoutines_--;
        task.hostNode = nullptr;
    }
    task.host = nullptr;
}

void RoutineScheduler::Stop(const RoutineHandle& handle) { handle.Stop(); }

void RoutineScheduler::StopAllOn(const Node* node) {
    if (!node) return;
    for (auto& t : tasks_) {
        if (!t->finished && t->hostNode == node) MarkStopped(*t);
    }
    if (iterating_ == 0) Cleanup();
}

void RoutineScheduler::StopAllOn(const RoutineHost* host) {
    if (!host) return;
    for (auto& t : tasks_) {
        if (!t->finished && t->host == host) MarkStopped(*t);
    }
    if (iterating_ == 0) Cleanup();
}

void RoutineScheduler::StopAll() {
    for (auto& t : tasks_) {
        if (!t->finished) MarkStopped(*t);
    }
    if (iterating_ == 0) Cleanup();
}

void RoutineScheduler::BeginFrame(const FrameTime& frame) {
    ++frame_;  // own count: stays monotonic when a clock is reset
    time_ = frame.time;
    unscaledTime_ = frame.unscaledTime;
    inEndPhase_ = false;
}

void RoutineScheduler::SyncClock(const FrameTime& frame) {
    time_ = frame.time;
    unscaledTime_ = frame.unscaledTime;
}

void RoutineScheduler::RunResumePhase() {
    // Nothing waits for a frame or a condition, and the earliest timed wait is still to come: no task
    // of this phase would go on (the bounds are never later than the true ones).
    if (!othersMayWait_ && time_ + kTimeEpsilon < earliestUntil_) {
        if (iterating_ == 0) Cleanup();
        return;
    }
    ++iterating_;
    std::size_t count = tasks_.size();
    // The bounds are worked out again from the waits this pass leaves (and those made meanwhile).
    double earliest = std::numeric_limits<double>::infinity();
    bool others = false;
    earliestUntil_ = std::numeric_limits<double>::infinity();
    othersMayWait_ = false;
    for (std::size_t i = 0; i < count; ++i) {
        const WaitSlot s = slots_[i];  // a copy: resuming may grow the lists
        if (!s.live) continue;
        bool go = false;
        switch (static_cast<detail::WaitKind>(s.wait)) {
            case detail::WaitKind::NextFrame: go = frame_ > s.frame; break;
            case detail::WaitKind::Seconds: go = frame_ > s.frame && time_ + kTimeEpsilon >= s.until; break;
            case detail::WaitKind::SecondsUnscaled:
                go = frame_ > s.frame && unscaledTime_ + kTimeEpsilon >= s.until;
                break;
            case detail::WaitKind::Until: {
                detail::RoutineTask& t = *tasks_[i];
                go = frame_ > s.frame && (!t.pred || t.pred());
                break;
            }
            default: break;
        }
        if (go) {
            detail::RoutineTask& t = *tasks_[i];
            if (!t.finished) Resume(t);
        } else if (s.wait == static_cast<std::uint8_t>(detail::WaitKind::Seconds)) {
            earliest = std::min(earliest, s.until);
        } else if (s.wait != static_cast<std::uint8_t>(detail::WaitKind::EndOfFrame) &&
                   s.wait != static_cast<std::uint8_t>(detail::WaitKind::None)) {
            others = true;
        }
    }
    earliestUntil_ = std::min(earliestUntil_, earliest);
    othersMayWait_ = othersMayWait_ || others;
    --iterating_;
    if (iterating_ == 0) Cleanup();
}

void RoutineScheduler::RunEndOfFramePhase() {
    inEndPhase_ = true;
    ++iterating_;
    std::size_t count = tasks_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const WaitSlot& s = slots_[i];
        if (s.live && s.wait == static_cast<std::uint8_t>(detail::WaitKind::EndOfFrame) && frame_ >= s.frame) {
            Resume(*tasks_[i]);
        }
    }
    --iterating_;
    if (iterating_ == 0) Cleanup();
}

void RoutineScheduler::Cleanup() {
    // Every task that ends passes MarkStopped (an ending routine marks itself finished, then Resume
    // marks it stopped), so without a call since the last clean-up there is nothing to remove.
    if (!mayHaveEnded_) return;
    mayHaveEnded_ = false;
    if (std::any_of(tasks_.begin(), tasks_.end(), [](const auto& t) { return t->finished && t->running; })) {
        mayHaveEnded_ = true;  // a running task that ended goes at a later clean-up
    }
    if (std::none_of(tasks_.begin(), tasks_.end(),
                     [](const auto& t) { return t->finished && !t->running; })) {
        return;
    }
    std::vector<std::shared_ptr<detail::RoutineTask>> dead;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        if (tasks_[i]->finished && !tasks_[i]->running) {
            dead.push_back(std::move(tasks_[i]));
            continue;
        }
        if (kept != i) {
            tasks_[kept] = std::move(tasks_[i]);
            slots_[kept] = slots_[i];
        }
        tasks_[kept]->slot = kept;
        ++kept;
    }
    tasks_.resize(kept);
    slots_.resize(kept);
    // Destroying the frames runs the routines' destructors, which may start or stop other routines.
    ++iterating_;
    for (auto& t : dead) {
        if (t->root) {
            Routine::Handle root = t->root;
            t->root = {};
            t->current = {};
            root.destroy();
        }
    }
    --iterating_;
    if (iterating_ == 0 && !dead.empty()) Cleanup();
}

std::size_t RoutineScheduler::RunningCount() const {
    return static_cast<std::size_t>(
        std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->finished; }));
}

// ---- hosts ----

RoutineHost::~RoutineHost() {
    if (g_mainAlive) StopAllRoutines();
}

RoutineHandle RoutineHost::StartRoutine(Routine routine) {
    return RoutineScheduler::Main().Start(std::move(routine), nullptr, this);
}

void RoutineHost::StopAllRoutines() { RoutineScheduler::Main().StopAllOn(this); }

RoutineHandle StartRoutine(Routine routine) { return RoutineScheduler::Main().Start(std::move(routine)); }

}  // namespace engine
