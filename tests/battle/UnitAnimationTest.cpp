#include "battle/UnitAnimation.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/media/AnimationData.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// Clips of known length: idle loops in 1 s, attack lasts 0.5 s, die 0.8 s (no move, no skills).
std::shared_ptr<const engine::AnimationSkeleton> Figure() {
    std::string error;
    auto sk = engine::AnimationSkeleton::Parse(R"({
      "name": "clock", "height": 100,
      "bones": [{"name": "root"}],
      "parts": [{"name": "body", "bone": "root", "shape": "box", "at": [0, 25], "size": [20, 50]}],
      "animations": {"idle": {"duration": 1.0}, "attack": {"duration": 0.5}, "die": {"duration": 0.8}}
    })",
                                               &error);
    EXPECT_NE(sk, nullptr) << error;
    return sk;
}

struct Counter {
    int completions = 0;
    static void Count(void* self) { ++static_cast<Counter*>(self)->completions; }
};

TEST(UnitAnimation, KeysNamedBeforeTheFigurePlayItsClipsAndStandIns) {
    UnitAnimation anim;
    EXPECT_EQ(anim.Current(), "");
    EXPECT_EQ(anim.CurrentKey(), -1);
    const int attack = anim.Key("attack");
    const int move = anim.Key("move");
    const int die = anim.Key("die");
    EXPECT_EQ(anim.Key("attack"), attack);
    EXPECT_NE(move, attack);

    // Without a figure every animation lasts one second.
    anim.Play(attack, false);
    EXPECT_EQ(anim.Current(), "attack");
    EXPECT_FLOAT_EQ(anim.Duration(), 1.0f);

    // The figure resolves the names seen so far: attack is its own clip, move stands in as idle.
    anim.SetSkeleton(Figure());
    EXPECT_FLOAT_EQ(anim.Duration(), 0.5f);
    anim.Play(move, true);
    EXPECT_EQ(anim.Current(), "move");
    EXPECT_EQ(anim.CurrentKey(), move);
    EXPECT_FLOAT_EQ(anim.Duration(), 1.0f);
    anim.Play(die, false);
    EXPECT_FLOAT_EQ(anim.Duration(), 0.8f);
    // A name first seen after the figure: skills stands in as attack.
    const auto generation = anim.Generation();
    anim.Play("skills", false);
    EXPECT_EQ(anim.Generation(), generation + 1);
    EXPECT_EQ(anim.CurrentKey(), anim.Key("skills"));
    EXPECT_FLOAT_EQ(anim.Duration(), 0.5f);
    // Playing by name and by key is the same animation.
    anim.Play("attack", false);
    EXPECT_EQ(anim.CurrentKey(), attack);
}

TEST(UnitAnimation, CompletesAtTheStepItsSummedTimeReachesTheClip) {
    UnitAnimation anim;
    anim.SetSkeleton(Figure());
    Counter c;
    anim.Play(anim.Key("attack"), false);
    // The step at which the summed steps first reach 0.5 s, as the clock adds them.
    int expected = 0;
    for (float t = 0.0f; t < 0.5f; ++expected) t += kStep;
    for (int i = 1; i <= 120; ++i) {
        anim.Advance(kStep, &Counter::Count, &c);
        if (i == expected - 1) {
            EXPECT_EQ(c.completions, 0);
        }
        if (i == expected) {
            EXPECT_EQ(c.completions, 1);
        }
    }
    // A non-looping animation completes once, then holds at its end and no longer moves.
    EXPECT_EQ(c.completions, 1);
    EXPECT_FLOAT_EQ(anim.Time(), 0.5f);
    anim.Advance(kStep, &Counter::Count, &c);
    EXPECT_FLOAT_EQ(anim.Time(), 0.5f);

    // A looping one completes at every pass; a step that does not go forward moves nothing.
    Counter loops;
    anim.Play(anim.Key("idle"), true);
    for (int i = 0; i < 60 * 3 + 30; ++i) anim.Advance(kStep, &Counter::Count, &loops);
    EXPECT_EQ(loops.completions, 3);
    const float at = anim.Time();
    anim.Advance(-1.0f, &Counter::Count, &loops);
    anim.Advance(0.0f, &Counter::Count, &loops);
    EXPECT_EQ(anim.Time(), at);
    EXPECT_EQ(loops.completions, 3);
}

}  // namespace
