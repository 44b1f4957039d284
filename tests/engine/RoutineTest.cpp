/*
 * Drives coroutine routines on a headless App frame by frame and checks when they resume and what
 * ends them. The small routines at the top write to a log or counter passed by reference, so each
 * test reads progress from its own locals. StartRoutine runs the body up to its first wait, and
 * later progress comes from RunFrame or RunFrames. Expected counts therefore include one step for
 * the start itself.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestApp.h"
#include "engine/Routine.h"
#include "engine/Time.h"

using namespace engine;
using enginetest::AppTest;

namespace {

// log has to be set before the first frame, because Update dereferences it unchecked.
struct Recorder : ComponentOf<Recorder> {
    std::vector<std::string>* log = nullptr;
    void Update(const FrameTime& t) override { log->push_back("update" + std::to_string(t.frameCount)); }
};

// The two EndOfFrame waits in a row finish in different frames. With two frames run, the first
// ends in frame 1, right after "next1", and the second in frame 2.
Routine Steps(std::vector<std::string>& log) {
    log.push_back("start");
    co_await NextFrame();
    log.push_back("next" + std::to_string(Time::frameCount()));
    co_await EndOfFrame();
    log.push_back("end" + std::to_string(Time::frameCount()));
    co_await EndOfFrame();
    log.push_back("end" + std::to_string(Time::frameCount()));
}

// Counts before waiting, so the counter is 1 as soon as the routine starts and N + 1 after N
// frames. The loop has no exit, so the routine ends only when it is stopped from outside. The
// counter must outlive the last resume.
Routine CountFrames(int& counter) {
    for (;;) {
        ++counter;
        co_await NextFrame();
    }
}

// Stores the unscaled time even after a scaled wait, so a non-negative value in when tells the
// caller that the wait is over.
Routine AfterSeconds(float s, bool scaled, double& when) {
    if (scaled) co_await WaitSeconds(s);
    else co_await WaitSecondsUnscaled(s);
    when = Time::unscaledTime();
}

Routine Child(std::vector<std::string>& log) {
    log.push_back("child-start");
    co_await NextFrame();
    log.push_back("child-end");
}

// Awaiting the child runs it at once up to its own wait, and the parent continues in the same
// frame in which the child finishes.
Routine Parent(std::vector<std::string>& log) {
    log.push_back("parent-start");
    co_await Child(log);
    log.push_back("parent-after-child");
    co_await Child(log);
    log.push_back("parent-end");
}

Routine Throws(int& reached) {
    co_await NextFrame();
    reached = 1;
    throw std::runtime_error("boom");
}

}  // namespace

TEST_F(AppTest, RoutineRunsToFirstWaitThenResumesAfterUpdateAndAtEndOfFrame) {
    std::vector<std::string> log;
    Root().AddComponent<Recorder>()->log = &log;
    Root().StartRoutine(Steps(log));
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    app->RunFrames(2);
    // frame 1: update, then the routine's NextFrame resumes, then the same frame's end-of-frame phase.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "update1", "next1", "end1", "update2", "end2"}));
}

TEST_F(AppTest, ScaledAndUnscaledWaitsFollowTheirClocks) {
    struct Case {
        float timeScale;
        bool scaled;
        float seconds;
        int expectFrame;  // -1: never within the run
    };
    // At 1/60 s a frame, 0.5 s takes 30 frames. Scale 2 halves that to 15 for the scaled wait
    // only, and scale 0 stops it altogether. A wait of zero seconds still costs one frame.
    const Case cases[] = {
        {1.0f, true, 0.5f, 30},   {2.0f, true, 0.5f, 15},  {0.0f, true, 0.5f, -1},
        {0.0f, false, 0.5f, 30},  {2.0f, false, 0.5f, 30}, {1.0f, true, 0.0f, 1},
    };
    for (const Case& c : cases) {
        // Destroys the old App before building the next; a plain assignment would construct the
        // new one while the old one still existed.
        app.reset();
        app = std::make_unique<App>(enginetest::HeadlessConfig());
        Time::SetTimeScale(c.timeScale);
        double when = -1;
        auto h = Root().StartRoutine(AfterSeconds(c.seconds, c.scaled, when));
        int frame = -1;
        // 90 frames are 1.5 s of unscaled time, three times the longest wait, which is enough to
        // tell a stopped clock from a slow one.
        for (int i = 1; i <= 90; ++i) {
            app->RunFrame();
            if (when >= 0) {
                frame = i;
                break;
            }
        }
        EXPECT_EQ(frame, c.expectFrame) << "scale " << c.timeScale << " scaled " << c.scaled << " s " << c.seconds;
        EXPECT_EQ(h.IsRunning(), c.expectFrame < 0);
    }
}

TEST_F(AppTest, StopByHandleAndByHostEndsTheRoutine) {
    int a = 0, b = 0, c = 0, d = 0;
    Node* hostA = Root().CreateChild("A");
    Node* hostB = Root().CreateChild("B");
    Node* parentC = Root().CreateChild("C");
    Node* hostC = parentC->CreateChild("Inner");
    Node* hostD = Root().CreateChild("D");
    auto ha = hostA->StartRoutine(CountFrames(a));
    auto hb = hostB->StartRoutine(CountFrames(b));
    auto hc = hostC->StartRoutine(CountFrames(c));
    auto hd = hostD->StartRoutine(CountFrames(d));
    // Each counter is now 3: one from the start and two from the frames. The values checked below
    // are the same, so none of the four stops lets a further step through.
    app->RunFrames(2);
    ha.Stop();            // by handle
    hostB->SetActive(false);  // host hidden
    parentC->SetActive(false);  // an ancestor hidden
    hostD->Destroy();     // host destroyed at the end of the frame
    app->RunFrames(3);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(d, 3);
    EXPECT_FALSE(ha.IsRunning());
    EXPECT_FALSE(hb.IsRunning());
    EXPECT_FALSE(hc.IsRunning());
    EXPECT_FALSE(hd.IsRunning());
    // Showing the host again does not bring a stopped routine back.
    hostB->SetActive(true);
    app->RunFrames(2);
    EXPECT_EQ(b, 3);
    // The scheduler is shared by all hosts, so zero shows that none of the four routines is left
    // behind.
    EXPECT_EQ(RoutineScheduler::Main().RunningCount(), 0u);
}

TEST_F(AppTest, StartOnHiddenNodeIsRefused) {
    int n = 0;
    Node* hidden = Root().CreateChild("Hidden");
    hidden->SetActive(false);
    // The body does not run even to its first wait, which is why n stays 0.
    auto h = hidden->StartRoutine(CountFrames(n));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(n, 0);
}

TEST_F(AppTest, StopAllRoutinesAndLongLivedHost) {
    int a = 0, b = 0, g = 0;
    Root().StartRoutine(CountFrames(a));
    Root().StartRoutine(CountFrames(b));
    RoutineHandle hg;
    {
        // A host that is not part of the node tree, so stopping the routines of the root leaves
        // its routine running. Leaving the scope destroys the host and ends that routine.
        RoutineHost host;
        hg = host.StartRoutine(CountFrames(g));
        app->RunFrame();
        Root().StopAllRoutines();
        app->RunFrame();
        EXPECT_TRUE(hg.IsRunning());
    }
    EXPECT_FALSE(hg.IsRunning());  // the host went away
    app->RunFrame();
    // a and b count the start and one frame; g also gets the frame after StopAllRoutines, and
    // nothing after its host is gone.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(g, 3);
}

TEST_F(AppTest, AwaitedRoutineRunsInsideItsParent) {
    std::vector<std::string> log;
    auto h = Root().StartRoutine(Parent(log));
    EXPECT_EQ(log, (std::vector<std::string>{"parent-start", "child-start"}));
    app->RunFrame();
    EXPECT_EQ(log.back(), "child-start");
    // The two entries from the start plus three from this frame: one resume finishes the first
    // child, moves the parent on and starts the second child.
    EXPECT_EQ(log.size(), 5u);  // child-end, parent-after-child, child-start (second child)
    app->RunFrame();
    EXPECT_EQ(log.back(), "parent-end");
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(AppTest, StoppingParentDestroysAwaitedChild) {
    std::vector<std::string> log;
    auto h = Root().StartRoutine(Parent(log));
    // The stop comes while the child is suspended, so neither "child-end" nor any later parent
    // entry may appear.
    h.Stop();
    app->RunFrames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"parent-start", "child-start"}));
}

TEST_F(AppTest, WaitUntilChecksOncePerFrame) {
    bool flag = false;
    int after = 0;
    // The coroutine reaches its captures through the lambda object, so r has to stay alive until
    // the routine has ended.
    auto r = [&]() -> Routine {
        co_await WaitUntil([&] { return flag; });
        ++after;
    };
    Root().StartRoutine(r());
    app->RunFrames(3);
    EXPECT_EQ(after, 0);
    flag = true;
    app->RunFrame();
    EXPECT_EQ(after, 1);
}

TEST_F(AppTest, ExceptionEndsOnlyThatRoutine) {
    int reached = 0, other = 0;
    auto h = Root().StartRoutine(Throws(reached));
    Root().StartRoutine(CountFrames(other));
    app->RunFrames(2);
    EXPECT_EQ(reached, 1);
    EXPECT_FALSE(h.IsRunning());
    // Start plus two frames: the exception in frame 1 neither escapes RunFrames nor costs the
    // other routine a step.
    EXPECT_EQ(other, 3);
}

TEST_F(AppTest, RoutineThatHidesItsOwnHostStopsAtItsNextWait) {
    Node* host = Root().CreateChild("Host");
    int steps = 0;
    // steps is 1 after the start and 2 in frame 1, after the host is hidden. The third increment
    // lies behind the next wait and is not reached.
    auto r = [&](Node* self) -> Routine {
        ++steps;
        co_await NextFrame();
        self->SetActive(false);
        ++steps;  // still runs up to the next wait
        co_await NextFrame();
        ++steps;
    };
    auto h = host->StartRoutine(r(host));
    app->RunFrames(3);
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(h.IsRunning());
}

// The window's owner keeps the display awake; without a video system it does nothing.
TEST(ScreenAwakeTest, WithoutVideoDoesNothing) { engine::KeepScreenAwake(); }
