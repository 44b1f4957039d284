#include "engine/media/AnimationView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Resources.h"
#include "support/TempDir.h"

namespace {

using engine::AnimationSkeleton;
using engine::AnimationView;
using engine::FrameTime;

// Frame length in seconds. It has to match the 60.0f in RunFrames, or a run would cover a
// different time than its caller asked for.
constexpr float kStep = 1.0f / 60.0f;

// Runs `seconds` of 60 Hz frames at the given engine time scale through Update.
void RunFrames(AnimationView& view, float seconds, float timeScale = 1.0f) {
    // Adding 0.5 rounds to the nearest whole frame, so a product just under a whole number does
    // not lose one: 3.5 s gives 210 frames and 0.4 s gives 24.
    const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
    for (int i = 0; i < frames; ++i) {
        FrameTime t;
        // The unscaled delta stays at the full step while deltaTime shrinks or grows with the
        // scale. A view that read the wrong one would keep moving at scale 0.
        t.unscaledDeltaTime = kStep;
        t.timeScale = timeScale;
        t.deltaTime = kStep * timeScale;
        view.Update(t);
    }
}

// A two-bone figure with clips of known length.
const char* const kSmallFigure = R"({
  "name": "small", "height": 100,
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "y": 50}],
  "parts": [{"name": "body", "bone": "root", "shape": "box", "at": [0, 25], "size": [20, 50]},
            {"name": "fist", "bone": "arm", "shape": "circle", "at": [10, 0], "r": 5, "color": "#FF0000"}],
  "animations": {
    "idle": {"duration": 1.0, "bones": {"arm": {"rotate": [[0, 0], [0.5, 90, "smooth"], [1.0, 0]]}}},
    "attack": {"duration": 0.5, "bones": {"arm": {"x": [[0, 0], [0.25, 20, "step"], [0.5, 40]]}},
               "parts": {"fist": {"alpha": [[0, 1], [0.5, 0]]}}},
    "die": {"duration": 0.8}
  }
})";

// Parses the figure anew for each caller. A parse failure is reported with the parser's own text,
// but the null pointer is still returned because EXPECT_NE does not leave the function.
std::shared_ptr<const AnimationSkeleton> Small() {
    std::string error;
    auto sk = AnimationSkeleton::Parse(kSmallFigure, &error);
    EXPECT_NE(sk, nullptr) << error;
    return sk;
}

TEST(AnimationView, CompletionFiresAtEveryLoopForEveryListener) {
    AnimationView view;
    view.SetSkeleton(Small());
    std::vector<std::string> a, b;
    view.OnComplete().AddListener([&](const std::string& n) { a.push_back(n); });
    view.OnComplete().AddListener([&](const std::string& n) { b.push_back(n); });
    view.Play("idle", true);
    // The idle clip lasts 1.0 s, so 3.5 s passes its end at 1, 2 and 3 s and leaves the track
    // halfway through the fourth pass.
    RunFrames(view, 3.5f);
    EXPECT_EQ(a, (std::vector<std::string>{"idle", "idle", "idle"}));
    EXPECT_EQ(b, a);
    EXPECT_FALSE(view.IsComplete());
    // The tolerance is a little over one frame (1/60 s is about 0.0167), which absorbs the
    // rounding of 210 added steps.
    EXPECT_NEAR(view.TrackTime(), 0.5f, 0.02f);
}

TEST(AnimationView, NonLoopingAnimationStopsAtItsEndOnce) {
    AnimationView view;
    view.SetSkeleton(Small());
    int completions = 0;
    view.OnComplete().AddListener([&](const std::string&) { ++completions; });
    view.Play("attack", false);
    RunFrames(view, 0.4f);
    EXPECT_EQ(completions, 0);
    // Together with the first 0.4 s this runs far past the 0.5 s clip, so a view that looped or
    // reported its end again would raise the count above one.
    RunFrames(view, 2.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(view.IsComplete());
    // The track time is held at the clip's duration and not at the sum of the steps, so it can be
    // compared without a frame of slack.
    EXPECT_FLOAT_EQ(view.TrackTime(), 0.5f);
    engine::AnimationPose pose;
    view.CurrentPose(pose);
    // Index 1 is the second entry in the JSON lists: "arm" among the bones, "fist" among the
    // parts. The step key at 0.25 s holds x at 20 until the key at 0.5 s is reached, so 40 proves
    // that the final key itself is applied.
    EXPECT_FLOAT_EQ(pose.bones[1].position.x, 40.0f);  // holds the last pose
    EXPECT_FLOAT_EQ(pose.partAlpha[1], 0.0f);
}

TEST(AnimationView, TimeFollowsTheScaledClock) {
    AnimationView view;
    view.SetSkeleton(Small());
    int completions = 0;
    view.OnComplete().AddListener([&](const std::string&) { ++completions; });
    view.Play("idle", true);
    RunFrames(view, 5.0f, 0.0f);  // engine time scale 0: frozen
    EXPECT_EQ(completions, 0);
    EXPECT_FLOAT_EQ(view.TrackTime(), 0.0f);
    // 60 frames of 1/30 s advance the track by 2 s, which ends the 1 s clip twice.
    RunFrames(view, 1.0f, 2.0f);  // double speed: two passes in one second
    EXPECT_EQ(completions, 2);
    view.SetTimeScale(0.0f);  // the view's own scale freezes it too
    RunFrames(view, 3.0f);
    EXPECT_EQ(completions, 2);
    view.SetTimeScale(0.5f);
    // At half speed 2 s of frames move the track by 1 s, enough for one more pass.
    RunFrames(view, 2.0f);
    EXPECT_EQ(completions, 3);
}

TEST(AnimationView, SwitchingInsideACompletionListener) {
    // Like a unit whose attack callback turns it back to idle: every listener stays and runs at every
    // completion of whatever plays afterwards.
    AnimationView view;
    view.SetSkeleton(Small());
    std::vector<std::string> log;
    view.OnComplete().AddListener([&](const std::string& n) {
        log.push_back("first:" + n);
        // Starts another animation while the completion event is still being delivered. The second
        // listener must still receive "attack", the clip that ended, although the view already
        // plays "idle".
        if (n == "attack") view.Play("idle", true);
    });
    view.OnComplete().AddListener([&](const std::string& n) { log.push_back("second:" + n); });
    view.Play("attack", false);
    // Covers the attack (0.5 s) and one idle pass (1.0 s). The extra 0.1 s makes sure the idle
    // completion falls inside the run whatever the rounding.
    RunFrames(view, 0.5f + 1.0f + 0.1f);
    EXPECT_EQ(view.CurrentAnimation(), "idle");
    EXPECT_TRUE(view.Loop());
    EXPECT_EQ(log, (std::vector<std::string>{"first:attack", "second:attack", "first:idle", "second:idle"}));
}

TEST(AnimationView, ListenersAddedDuringACompletionRunFromTheNextOne) {
    AnimationView view;
    view.SetSkeleton(Small());
    int late = 0;
    bool added = false;
    view.OnComplete().AddListener([&](const std::string&) {
        // The flag limits this to one addition; without it each completion would add another
        // counter and the total would no longer show when the first one began to run.
        if (!added) {
            added = true;
            view.OnComplete().AddListener([&](const std::string&) { ++late; });
        }
    });
    view.Play("idle", true);
    // Completions come at 1 s and 2 s. The listener added during the first hears only the second,
    // so the count is 1; running it at once would give 2.
    RunFrames(view, 2.05f);
    EXPECT_EQ(late, 1);
}

TEST(AnimationView, PlayRestartsAndMissingNamesUseStandIns) {
    AnimationView view;  // the default figure
    struct Case {
        const char* asked;
        const char* shown;
    };
    const Case cases[] = {{"idle", "idle"},     {"move", "move"},   {"attack", "attack"}, {"die", "die"},
                          {"skills", "skills"}, {"cast", "cast"},   {"skills_12", "skills"},
                          {"jump", "idle"}};
    for (const auto& c : cases) {
        view.Play(c.asked, false);
        // The asked name is kept even when another clip stands in for it, so callers compare
        // against what they requested and use ShownClip to learn what is drawn. "skills_12" falls
        // back to "skills", and the unknown "jump" to "idle".
        EXPECT_EQ(view.CurrentAnimation(), c.asked);
        EXPECT_EQ(view.ShownClip(), c.shown) << c.asked;
        EXPECT_FLOAT_EQ(view.TrackTime(), 0.0f);
    }
    view.SetSkeleton(Small());
    view.Play("cast", false);  // no skills, cast or attack stand-in order: attack exists
    EXPECT_EQ(view.ShownClip(), "attack");
    // The small figure has no "move" clip, so the request ends at "idle".
    view.Play("move", true);
    EXPECT_EQ(view.ShownClip(), "idle");
}

TEST(AnimationView, EveryDefaultAnimationCompletes) {
    for (const char* name : {"idle", "move", "attack", "die", "skills", "cast"}) {
        // A new view and counter for each name keep one clip's completion from being counted for
        // the next. The 3 s run has to stay longer than the longest built-in clip.
        AnimationView view;
        int completions = 0;
        view.OnComplete().AddListener([&](const std::string&) { ++completions; });
        view.Play(name, false);
        RunFrames(view, 3.0f);
        EXPECT_EQ(completions, 1) << name;
        EXPECT_TRUE(view.IsComplete()) << name;
    }
}

TEST(AnimationView, DieEndsLyingDown) {
    AnimationView view;
    view.Play("die", false);
    // Read before a frame has run, so this is the head's height in the first pose of the clip.
    // Larger y is higher up.
    const float standing = view.BonePosition("head").y;
    RunFrames(view, 2.0f);
    const engine::Vec2 head = view.BonePosition("head");
    EXPECT_GT(standing, 100.0f);
    EXPECT_LT(head.y, 30.0f);         // the head is near the ground
    EXPECT_LT(head.x, -80.0f);        // fallen backwards, away from where it faced
}

TEST(AnimationView, MirroringAndAppearance) {
    AnimationView view;
    view.Play("idle", true);
    // No frames are run in this test, so the pose stays at time 0 and later differences come from
    // the flip and the size alone.
    const engine::Vec2 hand = view.BonePosition("hand");
    view.SetFlipX(true);
    EXPECT_FLOAT_EQ(view.BonePosition("hand").x, -hand.x);
    engine::FigureAppearance boss;
    boss.size = 2.0f;
    boss.weapon = engine::WeaponKind::Axe;
    view.SetAppearance(boss);
    // Doubling the size gives 300, so the default figure is 150 tall. Bone positions scale by the
    // same factor, as the hand's y shows.
    EXPECT_FLOAT_EQ(view.FigureHeight(), 300.0f);
    EXPECT_FLOAT_EQ(view.BonePosition("hand").y, hand.y * 2.0f);
}

TEST(AnimationView, ClonesKeepSettingsButNotListeners) {
    AnimationView view;
    int calls = 0;
    view.OnComplete().AddListener([&](const std::string&) { ++calls; });
    view.Play("attack", false);
    view.SetFlipX(true);
    auto copy = view.Clone();
    // The smart pointer keeps ownership and this is a borrowed view of the same object. The
    // assertion below stops the test before a failed cast is dereferenced.
    auto* clone = dynamic_cast<AnimationView*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->CurrentAnimation(), "attack");
    EXPECT_TRUE(clone->FlipX());
    EXPECT_EQ(clone->OnComplete().ListenerCount(), 0u);
    // Moves the clone well past the end of the attack. The original's counter must stay at 0,
    // since its listener was not carried over.
    clone->Advance(5.0f);
    EXPECT_EQ(calls, 0);
}

TEST(AnimationView, DataFilesByPath) {
    fktest::TempDir dir;
    dir.Write("Aminations/HeroAnimations/125.json", kSmallFigure);
    dir.Write("Aminations/HeroAnimations/126.json", "{ not json");
    // The root is process-wide, so it is saved here and restored at the end. Clearing the cache on
    // both sides keeps earlier skeletons out of this test and the temporary ones out of later
    // tests.
    const std::string oldRoot = engine::Resources::Root();
    engine::Resources::SetRoot(dir.Str());
    AnimationView::ClearDataCache();

    EXPECT_TRUE(AnimationView::DataExists("Aminations/HeroAnimations/125"));
    // Existence means that the file is there, not that it parses: 126 is malformed and still
    // counts. Paths that climb out of the root and the empty path do not.
    EXPECT_TRUE(AnimationView::DataExists("Aminations/HeroAnimations/126"));
    EXPECT_FALSE(AnimationView::DataExists("Aminations/HeroAnimations/127"));
    EXPECT_FALSE(AnimationView::DataExists("../Aminations/HeroAnimations/125"));
    EXPECT_FALSE(AnimationView::DataExists(""));

    AnimationView view;
    EXPECT_TRUE(view.SetData("Aminations/HeroAnimations/125"));
    EXPECT_EQ(view.DataPath(), "Aminations/HeroAnimations/125");
    EXPECT_EQ(view.Skeleton()->Name(), "small");
    // Compares pointers, so a second parse with equal contents would fail here.
    EXPECT_EQ(AnimationView::LoadSkeleton("Aminations/HeroAnimations/125"), view.Skeleton());  // cached
    const auto before = view.Skeleton();
    EXPECT_FALSE(view.SetData("Aminations/HeroAnimations/126"));  // malformed: keeps the figure
    EXPECT_FALSE(view.SetData("Aminations/HeroAnimations/127"));
    EXPECT_EQ(view.Skeleton(), before);

    AnimationView::ClearDataCache();
    engine::Resources::SetRoot(oldRoot);
}

TEST(AnimationSkeleton, MalformedDataIsRefusedWithAReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // Each entry holds one fault in otherwise tiny data. In the "parent" case bone "b" does exist
    // but is listed after its child, so parents must come first in the list.
    const Case cases[] = {
        {"[]", "root"},
        {R"({"bones": []})", "no bones"},
        {R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})", "parent"},
        {R"({"bones": [{"name": "a"}, {"name": "a"}]})", "two bones"},
        {R"({"bones": [{"name": "a"}], "parts": [{"bone": "x", "shape": "circle"}]})", "unknown bone"},
        {R"({"bones": [{"name": "a"}], "parts": [{"bone": "a", "shape": "star"}]})", "unknown shape"},
        {R"({"bones": [{"name": "a"}], "parts": [{"bone": "a", "shape": "polygon", "points": [[0,0],[1,1]]}]})", "3 points"},
        {R"({"bones": [{"name": "a"}], "animations": {"idle": {"duration": 0}}})", "duration"},
        {R"({"bones": [{"name": "a"}], "animations": {"idle": {"bones": {"b": {"x": [[0, 1]]}}}}})", "unknown bone"},
        {R"({"bones": [{"name": "a"}], "animations": {"idle": {"bones": {"a": {"spin": [[0, 1]]}}}}})", "channel"},
        {R"({"bones": [{"name": "a"}], "animations": {"idle": {"bones": {"a": {"x": [[0]]}}}}})", "key"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(AnimationSkeleton::Parse(c.json, &error), nullptr) << c.json;
        // Looks for a fragment of the message only, which leaves its wording free while proving
        // that the refusal came from the intended check.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << " -> " << error;
    }
}

TEST(AnimationTrack, InterpolatesBetweenKeys) {
    engine::AnimationTrack t;
    // A key's ease governs the stretch from that key to the next: linear from 0 to 1 s, held at 10
    // until 2 s, smooth from 2 to 3 s.
    t.keys = {{0.0f, 0.0f, engine::AnimationEase::Linear},
              {1.0f, 10.0f, engine::AnimationEase::Step},
              {2.0f, 20.0f, engine::AnimationEase::Smooth},
              {3.0f, 40.0f, engine::AnimationEase::Linear}};
    struct Case {
        float time, value;
    };
    // Times outside the keys take the first or last value. At 2.25 s the smooth stretch is a
    // quarter done: 0.25² × (3 − 2 × 0.25) = 0.15625, so the value is 20 + 20 × 0.15625 = 23.125.
    const Case cases[] = {{-1.0f, 0.0f}, {0.5f, 5.0f}, {1.0f, 10.0f}, {1.9f, 10.0f},
                          {2.0f, 20.0f}, {2.5f, 30.0f}, {2.25f, 20.0f + 20.0f * 0.15625f}, {9.0f, 40.0f}};
    for (const auto& c : cases) EXPECT_NEAR(t.Evaluate(c.time), c.value, 1e-4f) << c.time;
}

}  // namespace
