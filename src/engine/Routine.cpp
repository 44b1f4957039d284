#include "engine/Routine.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <exception>
#include <limits>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"

namespace engine {

namespace detail {

enum class WaitKind : std::uint8_t { None, NextFrame, EndOfFrame, Seconds, SecondsUnscaled, Until };

}  // namespace detail

namespace {
// Tolerance for comparing accumulated frame times with a wait's end.
constexpr double kTimeEpsilon = 1e-6;
bool g_mainAlive = false;

detail::RoutineTask* TaskOf(Routine::Handle h) { return h ? h.promise().task : nullptr; }

constexpr std::uint8_t Kind(detail::WaitKind k) { return static_cast<std::uint8_t>(k); }
constexpr std::uint64_t Bit(std::size_t index) { return std::uint64_t{1} << (index & 63); }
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
        p.task->scheduler->ClearWait(p.task->slot);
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

// Notes the wait a suspending task makes. A task stopped while it ran keeps no wait: it never goes on.
inline RoutineScheduler::WaitSlot& RoutineScheduler::NoteWait(detail::RoutineTask& task, Routine::Handle h,
                                                              std::uint8_t kind, std::uint64_t frame) {
    task.current = h;
    const std::size_t i = task.slot;
    WaitSlot& slot = slots_[i];
    slot.wait = kind;
    slot.frame = frame;
    if (!task.finished) {
        WaitBits& bits = bits_[i >> 6];
        if (kind == Kind(detail::WaitKind::Seconds)) bits.timed |= Bit(i);
        else bits.other |= Bit(i);
    }
    return slot;
}

// (The slot's wait kind is read only while one of the bits is set: it is left as it is.)
inline void RoutineScheduler::ClearWait(std::size_t index) {
    WaitBits& bits = bits_[index >> 6];
    bits.end &= ~Bit(index);
    bits.endNext &= ~Bit(index);
    bits.timed &= ~Bit(index);
    bits.other &= ~Bit(index);
}

bool NextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto* t = TaskOf(h);
    if (!t) return true;
    RoutineScheduler& s = *t->scheduler;
    s.NoteWait(*t, h, Kind(detail::WaitKind::NextFrame), s.frame_);
    s.othersMayWait_ = true;
    return true;
}

bool EndOfFrameWhen::await_suspend(Routine::Handle h) const noexcept {
    auto* t = TaskOf(h);
    if (!t) return true;
    t->flag = flag;
    return EndOfFrame().await_suspend(h);
}

bool WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto* t = TaskOf(h);
    if (!t) return true;
    RoutineScheduler& s = *t->scheduler;
    auto& slot = s.NoteWait(*t, h, Kind(detail::WaitKind::Seconds), s.frame_);
    slot.until = s.time_ + static_cast<double>(seconds);
    s.earliestUntil_ = std::min(s.earliestUntil_, slot.until);
    return true;
}

bool WaitSecondsUnscaled::await_suspend(Routine::Handle h) const noexcept {
    auto* t = TaskOf(h);
    if (!t) return true;
    RoutineScheduler& s = *t->scheduler;
    auto& slot = s.NoteWait(*t, h, Kind(detail::WaitKind::SecondsUnscaled), s.frame_);
    slot.until = s.unscaledTime_ + static_cast<double>(seconds);
    s.othersMayWait_ = true;
    return true;
}

bool WaitUntil::await_suspend(Routine::Handle h) {
    auto* t = TaskOf(h);
    if (!t) return true;
    RoutineScheduler& s = *t->scheduler;
    s.NoteWait(*t, h, Kind(detail::WaitKind::Until), s.frame_);
    s.othersMayWait_ = true;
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
    detail::RoutineTask& t = *task;
    t.scheduler = this;
    t.root = h;
    t.current = h;
    t.hostNode = hostNode;
    t.host = host;
    h.promise().task = &t;
    if (hostNode) hostNode->hostedRoutines_++;
    const std::size_t i = tasks_.size();
    t.slot = i;
    RoutineHandle handle(task);
    tasks_.push_back(std::move(task));
    slots_.push_back({});
    hosts_.push_back({hostNode, host});
    if ((i & 63) == 0) bits_.push_back({});
    Resume(t);
    CleanupIfIdle();
    return handle;
}

// Tasks resume only inside a scheduler call that counts in iterating_, and clean-up runs only when that
// count is zero: a task that is being resumed is never cleaned up.
void RoutineScheduler::Resume(detail::RoutineTask& task) {
    if (task.finished || !task.current) return;
    ClearWait(task.slot);
    if (task.pred) task.pred = nullptr;
    ++iterating_;
    Routine::Handle h = task.current;
    h.resume();
    --iterating_;
    if (task.finished) MarkStopped(task);
}

void RoutineScheduler::MarkStopped(detail::RoutineTask& task) {
    task.finished = true;
    mayHaveEnded_ = true;
    ClearWait(task.slot);
    hosts_[task.slot] = {};
    if (task.hostNode) {
        task.hostNode->hostedRoutines_--;
        task.hostNode = nullptr;
    }
    task.host = nullptr;
}

void RoutineScheduler::Stop(const RoutineHandle& handle) { handle.Stop(); }

void RoutineScheduler::StopAllOn(const Node* node) {
    if (!node) return;
    for (std::size_t i = 0; i < hosts_.size(); ++i) {
        if (hosts_[i].node == node && !tasks_[i]->finished) MarkStopped(*tasks_[i]);
    }
    CleanupIfIdle();
}

void RoutineScheduler::StopAllOn(const RoutineHost* host) {
    if (!host) return;
    for (std::size_t i = 0; i < hosts_.size(); ++i) {
        if (hosts_[i].host == host && !tasks_[i]->finished) MarkStopped(*tasks_[i]);
    }
    CleanupIfIdle();
}

void RoutineScheduler::StopAll() {
    for (auto& t : tasks_) {
        if (!t->finished) MarkStopped(*t);
    }
    CleanupIfIdle();
}

void RoutineScheduler::BeginFrame(const FrameTime& frame) {
    ++frame_;  // own count: stays monotonic when a clock is reset
    for (WaitBits& bits : bits_) {
        bits.end |= bits.endNext;
        bits.endNext = 0;
    }
    time_ = frame.time;
    unscaledTime_ = frame.unscaledTime;
    inEndPhase_ = false;
}

void RoutineScheduler::SyncClock(const FrameTime& frame) {
    time_ = frame.time;
    unscaledTime_ = frame.unscaledTime;
}

namespace {
// The bits of word `w` that belong to the first `count` tasks.
std::uint64_t WordLimit(std::size_t w, std::size_t count) {
    const std::size_t rest = count - w * 64;
    return rest >= 64 ? ~std::uint64_t{0} : Bit(rest) - 1;
}
}  // namespace

// How both phases go through their tasks: in index order, only the tasks there at the start, each
// task's wait read at its turn (after the earlier tasks went on, which may have stopped it). While a
// phase runs no task ahead of the current one can start a wait of that phase (a waiting task is
// suspended; only the running task and new ones, beyond the start's count, make waits), so the bits
// taken at the start of a word are all the candidates, and each is checked again at its turn.

void RoutineScheduler::RunResumePhase() {
    // Nothing waits for a frame or a condition, and the earliest timed wait is still to come: no task
    // of this phase would go on (the bounds are never later than the true ones).
    if (!othersMayWait_ && time_ + kTimeEpsilon < earliestUntil_) {
        CleanupIfIdle();
        return;
    }
    ++iterating_;
    const std::size_t count = tasks_.size();
    // The bounds are worked out again from the waits this pass leaves (and those made meanwhile).
    double earliest = std::numeric_limits<double>::infinity();
    bool others = false;
    earliestUntil_ = std::numeric_limits<double>::infinity();
    othersMayWait_ = false;
    for (std::size_t w = 0; w * 64 < count; ++w) {
        const std::uint64_t limit = WordLimit(w, count);
        // Whether a timed wait is over depends only on this phase's clock and frame: they are sorted
        // out first (a timed task stopped before its turn still counts in the bound, which stays an
        // early one). The rest go on or not at their turn.
        std::uint64_t due = 0;
        for (std::uint64_t timed = bits_[w].timed & limit; timed != 0; timed &= timed - 1) {
            const unsigned bit = static_cast<unsigned>(std::countr_zero(timed));
            const WaitSlot& s = slots_[w * 64 + bit];
            if (frame_ > s.frame && time_ + kTimeEpsilon >= s.until) due |= std::uint64_t{1} << bit;
            else earliest = std::min(earliest, s.until);
        }
        for (std::uint64_t candidates = (bits_[w].other & limit) | due; candidates != 0;
             candidates &= candidates - 1) {
            const unsigned bit = static_cast<unsigned>(std::countr_zero(candidates));
            const std::uint64_t mask = std::uint64_t{1} << bit;
            const std::size_t i = w * 64 + bit;
            bool go = false;
            if (due & mask) {
                go = (bits_[w].timed & mask) != 0;  // unless stopped meanwhile
            } else {
                if ((bits_[w].other & mask) == 0) continue;  // stopped meanwhile
                const WaitSlot s = slots_[i];  // a copy: resuming may grow the lists
                switch (static_cast<detail::WaitKind>(s.wait)) {
                    case detail::WaitKind::NextFrame: go = frame_ > s.frame; break;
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
                if (!go) others = true;
            }
            if (go) {
                // Resume, for a task known to wait here; the phase already counts in iterating_.
                detail::RoutineTask& t = *tasks_[i];
                if (!t.finished) {
                    if (due & mask) bits_[w].timed &= ~mask;
                    else bits_[w].other &= ~mask;
                    if (t.pred) t.pred = nullptr;
                    t.current.resume();
                    if (t.finished) MarkStopped(t);
                }
            }
        }
    }
    earliestUntil_ = std::min(earliestUntil_, earliest);
    othersMayWait_ = othersMayWait_ || others;
    --iterating_;
    CleanupIfIdle();
}

void RoutineScheduler::RunEndOfFramePhase() {
    inEndPhase_ = true;
    ++iterating_;
    const std::size_t count = tasks_.size();
    for (std::size_t w = 0; w * 64 < count; ++w) {
        for (std::uint64_t candidates = bits_[w].end & WordLimit(w, count); candidates != 0;
             candidates &= candidates - 1) {
            const unsigned bit = static_cast<unsigned>(std::countr_zero(candidates));
            const std::uint64_t mask = std::uint64_t{1} << bit;
            const std::size_t i = w * 64 + bit;
            if ((bits_[w].end & mask) == 0) continue;  // stopped meanwhile
            // Resume, for a task known to wait here (not ended, no condition kept); the phase already
            // counts in iterating_.
            detail::RoutineTask& t = *tasks_[i];
            if (t.flag) {
                if (!*t.flag) continue;  // waits on, for a later end phase
                t.flag = nullptr;
            }
            bits_[w].end &= ~mask;
            t.current.resume();
            if (t.finished) MarkStopped(t);
        }
    }
    --iterating_;
    CleanupIfIdle();
}

void RoutineScheduler::Cleanup() {
    // Every task that ends passes MarkStopped (an ending routine marks itself finished, then Resume
    // marks it stopped), so without a call since the last clean-up there is nothing to remove.
    mayHaveEnded_ = false;
    const std::size_t n = tasks_.size();
    std::size_t i = 0;
    while (i < n && !tasks_[i]->finished) ++i;
    if (i == n) return;
    std::vector<std::shared_ptr<detail::RoutineTask>> dead = std::move(spareDead_);
    spareDead_.clear();
    // The tasks that stay move down in order, with their waits, wait bits and hosts.
    std::size_t kept = i;
    for (; i < n; ++i) {
        std::shared_ptr<detail::RoutineTask>& t = tasks_[i];
        if (t->finished) {
            dead.push_back(std::move(t));
            continue;
        }
        t->slot = kept;
        slots_[kept] = slots_[i];
        hosts_[kept] = hosts_[i];
        const WaitBits from = bits_[i >> 6];
        WaitBits& to = bits_[kept >> 6];
        const unsigned src = static_cast<unsigned>(i & 63);
        const unsigned dst = static_cast<unsigned>(kept & 63);
        to.end = (to.end & ~Bit(kept)) | (((from.end >> src) & 1) << dst);
        to.endNext = (to.endNext & ~Bit(kept)) | (((from.endNext >> src) & 1) << dst);
        to.timed = (to.timed & ~Bit(kept)) | (((from.timed >> src) & 1) << dst);
        to.other = (to.other & ~Bit(kept)) | (((from.other >> src) & 1) << dst);
        tasks_[kept] = std::move(t);
        ++kept;
    }
    tasks_.resize(kept);
    slots_.resize(kept);
    hosts_.resize(kept);
    bits_.resize((kept + 63) / 64);
    if ((kept & 63) != 0) {
        bits_.back().end &= Bit(kept) - 1;
        bits_.back().endNext &= Bit(kept) - 1;
        bits_.back().timed &= Bit(kept) - 1;
        bits_.back().other &= Bit(kept) - 1;
    }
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
    CleanupIfIdle();
    dead.clear();  // the tasks themselves last, in order
    if (dead.capacity() > spareDead_.capacity()) spareDead_ = std::move(dead);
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
