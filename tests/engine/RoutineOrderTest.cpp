// The scheduler's order and timing, on a scheduler of its own driven phase by phase: which routines go on
// in which phase and in what order, what routines started or stopped in the middle of a phase do, and
// when the frames of ended routines go.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/Time.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// One scheduler on a fixed 1/60 s step; "|" in a log marks the end of a resume phase.
struct Frames {
    RoutineScheduler sched;
    std::uint64_t count = 0;
    void Begin() {
        ++count;
        FrameTime ft;
        ft.deltaTime = ft.unscaledDeltaTime = 1.0f / 60.0f;
        ft.time = ft.unscaledTime = static_cast<double>(count) / 60.0;
        ft.frameCount = count;
        sched.BeginFrame(ft);
    }
    void Run(Log& log, int n = 1) {
        for (int i = 0; i < n; ++i) {
            Begin();
            sched.RunResumePhase();
            log.push_back("|");
            sched.RunEndOfFramePhase();
        }
    }
};

// Lives in a routine's frame: logs "<name>~" when the frame goes, then does `then`.
struct Guard {
    Log* log;
    std::string name;
    std::function<void()> then;
    ~Guard() {
        log->push_back(name + "~");
        if (then) then();
    }
};

enum class Kind { End, Next, Seconds0 };

Routine Every(Log& log, std::string name, Kind kind) {
    Guard g{&log, name, nullptr};
    for (;;) {
        if (kind == Kind::End) co_await EndOfFrame();
        else if (kind == Kind::Next) co_await NextFrame();
        else co_await WaitSeconds(0.0f);
        log.push_back(name);
    }
}

Routine Once(Log& log, std::string name, Kind kind) {
    log.push_back(name + "-start");
    if (kind == Kind::End) co_await EndOfFrame();
    else if (kind == Kind::Next) co_await NextFrame();
    else co_await WaitSeconds(0.0f);
    log.push_back(name);
}

Routine FirstWaitThenEveryEnd(Log& log, std::string name, Kind first) {
    if (first == Kind::Next) co_await NextFrame();
    else co_await WaitSeconds(0.02f);  // a little more than one step
    log.push_back(name + "-wait");
    for (;;) {
        co_await EndOfFrame();
        log.push_back(name);
    }
}

}  // namespace

TEST(RoutineOrderTest, EndOfFramePhaseGoesInStartOrderWhicheverWaitCameFirst) {
    Log log;
    Frames f;
    f.sched.Start(FirstWaitThenEveryEnd(log, "A", Kind::Seconds0));  // waits 0.02 s, then every end of frame
    f.sched.Start(Every(log, "B", Kind::End));
    f.sched.Start(FirstWaitThenEveryEnd(log, "C", Kind::Next));
    f.Run(log, 3);
    // A's first end-of-frame wait is made in frame 2's resume phase, after B's and C's: it still goes first.
    EXPECT_EQ(log, (Log{"C-wait", "|", "B", "C",             //
                        "A-wait", "|", "A", "B", "C",        //
                        "|", "A", "B", "C"}));
}

Routine Spawner(RoutineScheduler& s, Log& log) {
    co_await NextFrame();
    log.push_back("S-resume");
    s.Start(Once(log, "M", Kind::End));
    co_await EndOfFrame();
    log.push_back("S-end");
    s.Start(Once(log, "N", Kind::End));
    s.Start(Once(log, "P", Kind::Next));
    s.Start(Once(log, "Q", Kind::Seconds0));
}

TEST(RoutineOrderTest, RoutinesStartedDuringAPhaseRunAtOnceThenWaitTheirTurn) {
    Log log;
    Frames f;
    f.sched.Start(Spawner(f.sched, log));
    f.sched.Start(Every(log, "L", Kind::End));
    f.Run(log, 2);
    EXPECT_EQ(log, (Log{"S-resume", "M-start", "|", "S-end", "N-start", "P-start", "Q-start", "L", "M",  //
                        "P", "Q", "|", "L", "N"}));
}

TEST(RoutineOrderTest, EndOfFrameWaitsMadeInOrAfterTheEndPhaseGoInTheNextFramesOne) {
    Log log;
    Frames f;
    f.sched.Start(Every(log, "A", Kind::End));
    f.Begin();
    f.sched.RunResumePhase();
    f.sched.RunEndOfFramePhase();
    f.sched.RunEndOfFramePhase();  // the same frame's again: A now waits for the next frame's
    log.push_back("|");
    f.sched.Start(Once(log, "B", Kind::End));  // after this frame's end phase
    f.Begin();
    f.Begin();  // a frame that had no phases
    f.sched.RunResumePhase();
    f.sched.RunEndOfFramePhase();
    f.sched.RunEndOfFramePhase();
    EXPECT_EQ(log, (Log{"A", "|", "B-start", "A", "B"}));
}

Routine StopsOther(Log& log, std::string name, Kind kind, RoutineHandle& victim) {
    for (;;) {
        if (kind == Kind::End) co_await EndOfFrame();
        else if (kind == Kind::Next) co_await NextFrame();
        else co_await WaitSeconds(0.0f);
        log.push_back(name);
        if (victim) victim.Stop();
    }
}

TEST(RoutineOrderTest, RoutineStoppedBeforeItsTurnSkipsItAndGoesAfterThePhase) {
    for (Kind kind : {Kind::End, Kind::Next, Kind::Seconds0}) {
        Log log;
        RoutineHandle victim;
        Frames f;
        f.sched.Start(StopsOther(log, "A", kind, victim));
        victim = f.sched.Start(Every(log, "B", kind));
        f.sched.Start(Every(log, "C", kind));
        f.Run(log, 2);
        const Log expect = kind == Kind::End ? Log{"|", "A", "C", "B~", "|", "A", "C"}
                                             : Log{"A", "C", "B~", "|", "A", "C", "|"};
        EXPECT_EQ(log, expect) << static_cast<int>(kind);
        EXPECT_FALSE(victim.IsRunning());
        EXPECT_EQ(f.sched.RunningCount(), 2u);
    }
}

Routine Guarded(Log& log, std::string name, std::function<void()> then) {
    Guard g{&log, name, std::move(then)};
    for (;;) co_await EndOfFrame();
}

TEST(RoutineOrderTest, EndedFramesGoInOrderAndTheirDestructorsMayStartAndStopRoutines) {
    Log log;
    RoutineHandle third;
    Frames f;
    auto first = f.sched.Start(Guarded(log, "D", [&] {
        third.Stop();
        f.sched.Start(Once(log, "E", Kind::End));
    }));
    auto second = f.sched.Start(Guarded(log, "G", nullptr));
    third = f.sched.Start(Guarded(log, "F", nullptr));
    second.Stop();
    first.Stop();
    EXPECT_TRUE(log.empty());  // a stopped routine's frame goes at the scheduler's next call
    f.Begin();
    f.sched.RunResumePhase();
    // In start order (D before G); F, stopped while D's frame went, goes after them; E ran at once.
    EXPECT_EQ(log, (Log{"D~", "E-start", "G~", "F~"}));
    f.sched.RunEndOfFramePhase();
    EXPECT_EQ(log.back(), "E");
    EXPECT_EQ(f.sched.RunningCount(), 0u);
}

TEST(RoutineOrderTest, EachCallOfTheSchedulerTakesAwayStoppedFrames) {
    const std::vector<std::function<void(Frames&, Log&, RoutineHost&)>> calls = {
        [](Frames& f, Log&, RoutineHost&) { f.sched.RunResumePhase(); },
        [](Frames& f, Log&, RoutineHost&) { f.sched.RunEndOfFramePhase(); },
        [](Frames& f, Log& log, RoutineHost&) { f.sched.Start(Once(log, "O", Kind::End)); },
        [](Frames& f, Log&, RoutineHost& other) { f.sched.StopAllOn(&other); },  // hosts nothing here
        [](Frames& f, Log&, RoutineHost&) { f.sched.StopAll(); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        Log log;
        RoutineHost other;
        Frames f;
        auto h = f.sched.Start(Every(log, "X", Kind::Next));
        f.Begin();
        h.Stop();
        EXPECT_TRUE(log.empty());
        EXPECT_FALSE(h.IsRunning());
        calls[i](f, log, other);
        EXPECT_NE(std::find(log.begin(), log.end(), "X~"), log.end()) << i;
    }
}

Routine Inner(Log& log, int n) {
    Guard g{&log, "inner", nullptr};
    for (int i = 0; i < n; ++i) {
        co_await EndOfFrame();
        log.push_back("inner");
    }
}

Routine Outer(Log& log) {
    Guard g{&log, "outer", nullptr};
    co_await Inner(log, 2);
    log.push_back("outer");
    co_await Inner(log, 5);
    log.push_back("never");
}

TEST(RoutineOrderTest, AwaitedRoutineWaitsInItsParentsTurnAndGoesWithIt) {
    Log log;
    Frames f;
    auto outer = f.sched.Start(Outer(log));
    f.sched.Start(Every(log, "S", Kind::End));
    f.Run(log, 3);
    EXPECT_EQ(log, (Log{"|", "inner", "S",                          //
                        "|", "inner", "inner~", "outer", "S",       //
                        "|", "inner", "S"}));
    log.clear();
    outer.Stop();
    f.Run(log, 1);
    EXPECT_EQ(log, (Log{"inner~", "outer~", "|", "S"}));
}

Routine SetsFlag(Log& log, bool& flag) {
    co_await NextFrame();
    log.push_back("A");
    flag = true;
}

Routine UntilFlag(Log& log, std::string name, const bool& flag) {
    co_await WaitUntil([&flag] { return flag; });
    log.push_back(name);
}

TEST(RoutineOrderTest, ConditionsAreCheckedInTurnBetweenTheRoutinesGoingOn) {
    Log log;
    bool flag = false;
    Frames f;
    f.sched.Start(UntilFlag(log, "C", flag));  // checked before A sets the flag: goes a frame later
    f.sched.Start(SetsFlag(log, flag));
    f.sched.Start(UntilFlag(log, "B", flag));  // checked after: goes in the same phase
    f.Run(log, 2);
    EXPECT_EQ(log, (Log{"A", "B", "|", "C", "|"}));
}

// ---- many routines: a model of the order, checked phase by phase ----

namespace {

struct Crowd {
    struct Member {
        Kind kind;
        std::uint64_t startFrame;  // started after this frame's resume phase
        std::uint64_t stoppedIn = 0;  // stopped in this frame's end phase (0: never)
    };
    std::vector<Member> members;
    std::vector<int> log;  // member numbers; -1 after each resume phase, -2 after each end-of-frame phase
    std::vector<RoutineHandle> handles;
};

// WaitSeconds here lasts three steps.
constexpr float kThreeSteps = 3.0f / 60.0f;

Routine Member(Crowd& c, int id) {
    const Kind kind = c.members[static_cast<std::size_t>(id)].kind;
    for (;;) {
        if (kind == Kind::End) co_await EndOfFrame();
        else if (kind == Kind::Next) co_await NextFrame();
        else co_await WaitSeconds(kThreeSteps);
        c.log.push_back(id);
    }
}

// Member 0: in frame 2's end phase stops every member n with n % 7 == 3, in frame 4's starts 70 more.
Routine Conductor(Crowd& c, RoutineScheduler& s) {
    for (std::uint64_t frame = 1;; ++frame) {
        co_await EndOfFrame();
        c.log.push_back(0);
        if (frame == 2) {
            for (std::size_t n = 3; n < c.handles.size(); n += 7) {
                c.handles[n].Stop();
                c.members[n].stoppedIn = frame;
            }
        }
        if (frame == 4) {
            for (int k = 0; k < 70; ++k) {
                const int id = static_cast<int>(c.members.size());
                c.members.push_back({static_cast<Kind>(id % 3), 4});
                c.handles.push_back(s.Start(Member(c, id)));
            }
        }
    }
}

}  // namespace

TEST(RoutineOrderTest, ManyRoutinesKeepStartOrderThroughStopsAndStarts) {
    Crowd c;
    Frames f;
    c.members.push_back({Kind::End, 0});
    c.handles.push_back(f.sched.Start(Conductor(c, f.sched)));
    for (int id = 1; id < 200; ++id) {
        c.members.push_back({static_cast<Kind>(id % 3), 0});
        c.handles.push_back(f.sched.Start(Member(c, id)));
    }
    std::vector<int> expect;
    for (std::uint64_t frame = 1; frame <= 10; ++frame) {
        f.Begin();
        f.sched.RunResumePhase();
        c.log.push_back(-1);
        f.sched.RunEndOfFramePhase();
        c.log.push_back(-2);
        // What should have happened (frame 4's new members were started in the end phase, after 0's turn).
        for (std::size_t id = 0; id < c.members.size(); ++id) {
            const auto& m = c.members[id];
            if ((m.stoppedIn != 0 && frame > m.stoppedIn) || frame <= m.startFrame) continue;
            if ((m.kind == Kind::Next) || (m.kind == Kind::Seconds0 && (frame - m.startFrame) % 3 == 0)) {
                expect.push_back(static_cast<int>(id));
            }
        }
        expect.push_back(-1);
        for (std::size_t id = 0; id < c.members.size(); ++id) {
            const auto& m = c.members[id];
            if (m.kind != Kind::End || frame <= m.startFrame) continue;
            if (m.stoppedIn != 0 && frame >= m.stoppedIn) continue;  // stopped by 0, before their turn
            expect.push_back(static_cast<int>(id));
        }
        expect.push_back(-2);
        ASSERT_EQ(c.log, expect) << "frame " << frame;
    }
    std::size_t running = 0;
    for (const auto& m : c.members) running += m.stoppedIn != 0 ? 0 : 1;
    EXPECT_EQ(f.sched.RunningCount(), running);
}

// ---- hosts and handles ----

TEST(RoutineOrderTest, HostStopsOnlyItsOwnRoutinesOnThatScheduler) {
    Log log;
    RoutineHost host, other;
    Frames f, g;
    auto a = f.sched.Start(Every(log, "a", Kind::Next), nullptr, &host);
    auto b = f.sched.Start(Every(log, "b", Kind::Next), nullptr, &other);
    auto c = g.sched.Start(Every(log, "c", Kind::Next), nullptr, &host);
    auto d = f.sched.Start(Every(log, "d", Kind::Next), nullptr, &host);
    f.sched.StopAllOn(static_cast<const RoutineHost*>(nullptr));
    f.sched.StopAllOn(&host);
    EXPECT_EQ(log, (Log{"a~", "d~"}));
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    EXPECT_TRUE(c.IsRunning());
    EXPECT_FALSE(d.IsRunning());
    // A routine started on the host again is stopped by it again.
    auto e = f.sched.Start(Every(log, "e", Kind::Next), nullptr, &host);
    f.sched.StopAllOn(&host);
    EXPECT_FALSE(e.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    g.sched.StopAllOn(&host);
    EXPECT_FALSE(c.IsRunning());
    EXPECT_EQ(log, (Log{"a~", "d~", "e~", "c~"}));
}

TEST(RoutineOrderTest, HandleOutlivesItsScheduler) {
    Log log;
    RoutineHandle h;
    {
        Frames f;
        h = f.sched.Start(Every(log, "x", Kind::End));
        RoutineHandle copy = h;
        EXPECT_TRUE(copy.IsRunning());
    }
    EXPECT_EQ(log, (Log{"x~"}));
    EXPECT_FALSE(h.IsRunning());
    h.Stop();  // harmless
}

// A routine waiting for a flag at the end of frame, written with EndOfFrameWhen or as a loop of
// end-of-frame waits that looks at the flag each time: both go on in the same phases, in start order.
Routine AwaitFlag(Log& log, const bool& flag, bool waitForIt) {
    log.push_back("W-start");
    if (waitForIt) co_await EndOfFrameWhen(flag);
    else while (!flag) co_await EndOfFrame();
    log.push_back("W");
    if (waitForIt) co_await EndOfFrameWhen(flag);  // already set: goes on at once
    else while (!flag) co_await EndOfFrame();
    log.push_back("W2");
    for (;;) {
        co_await EndOfFrame();
        log.push_back("W3");
    }
}

Routine SetAfterTwoFrames(Log& log, bool& flag) {
    co_await NextFrame();
    co_await NextFrame();
    flag = true;
    log.push_back("set");
}

TEST(RoutineOrderTest, EndOfFrameWhenGoesOnAsALoopOfEndOfFrameWaitsWould) {
    for (bool waitForIt : {true, false}) {
        Log log;
        bool flag = false;
        Frames f;
        f.sched.Start(AwaitFlag(log, flag, waitForIt));
        f.sched.Start(Every(log, "E", Kind::End));
        f.sched.Start(SetAfterTwoFrames(log, flag));
        f.Run(log, 3);
        EXPECT_EQ(log, (Log{"W-start", "|", "E", "set", "|", "W", "W2", "E", "|", "W3", "E"})) << waitForIt;
    }
}

TEST(RoutineOrderTest, EndOfFrameWhenStoppedWhileWaitingNeverGoesOn) {
    Log log;
    bool flag = false;
    Frames f;
    RoutineHandle waiting = f.sched.Start(AwaitFlag(log, flag, true));
    f.Run(log);
    waiting.Stop();
    flag = true;
    f.Run(log, 2);
    EXPECT_EQ(log, (Log{"W-start", "|", "|", "|"}));
    EXPECT_EQ(f.sched.RunningCount(), 0u);
}
