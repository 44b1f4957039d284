// The timing of a unit's animations, as the battle rules see it: which animation plays, whether it
// loops, how far it is, and when it completes. Attacks end and deaths resolve at completions, so the
// simulation keeps this clock itself; the unit's view only shows the same animation.
//
// Playback follows the animation data's clips (a missing clip is stood in for as the data says,
// engine/media/AnimationData.h); without data an animation lasts one second. A looping animation
// completes at the end of every pass, a non-looping one once, then holds.
//
// A unit plays the same few animations over and over: each name is looked up in the data once, when
// it is first played or named (Key), and is a number from then on, so starting an animation or
// asking whether it already plays is no search by name.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class AnimationSkeleton;
struct AnimationClip;
}  // namespace engine

class UnitAnimation {
public:
    // The figure whose clips give the durations (null: every animation lasts one second).
    void SetSkeleton(std::shared_ptr<const engine::AnimationSkeleton> skeleton);
    const std::shared_ptr<const engine::AnimationSkeleton>& Skeleton() const { return skeleton_; }

    // Starts `name` from its beginning.
    void Play(const std::string& name, bool loop) { Play(Key(name), loop); }
    // The number of an animation name for this clock (the same name gives the same number, for
    // good); Play(Key(name), loop) is Play(name, loop).
    int Key(const std::string& name);
    void Play(int key, bool loop);
    // The animation playing ("" before the first Play). The reference holds until a name this clock
    // has not seen is played or named.
    const std::string& Current() const {
        return current_ < 0 ? none_ : names_[static_cast<std::size_t>(current_)].name;
    }
    // Key(Current()), or -1 before the first Play.
    int CurrentKey() const { return current_; }
    bool Loop() const { return loop_; }
    float Time() const { return time_; }
    float Duration() const;
    // Changes at every Play (views restart their picture then).
    std::uint64_t Generation() const { return generation_; }

    // Moves on by `seconds`; onComplete(context) runs at each completion (it may start another animation).
    void Advance(float seconds, void (*onComplete)(void*), void* context) {
        if (Step(seconds)) return;
        if (!(seconds > 0.0f) || !playing_) return;
        Complete(seconds, onComplete, context);
    }
    // Advance for a step that completes nothing, the usual one: it only moves the time on and says
    // so (false: the step would complete something, or does not go forward; nothing has changed).
    // (Nothing passes the end while no animation plays.)
    bool Step(float seconds) {
        const float t = time_ + seconds;
        if (t < end_ && seconds > 0.0f) {
            time_ = t;
            return true;
        }
        return false;
    }

private:
    void Complete(float seconds, void (*onComplete)(void*), void* context);
    // Keeps duration_ and playing_ in step with the animation and its clip.
    void Resolved();

    std::shared_ptr<const engine::AnimationSkeleton> skeleton_;
    const engine::AnimationClip* clip_ = nullptr;
    float duration_ = 0.0f;  // Duration()
    bool playing_ = false;   // an animation is set and has not completed for good
    // Where the animation completes next: duration_ while playing_, else below every time.
    float end_ = -std::numeric_limits<float>::infinity();
    // The names seen so far (by key) and the clip each plays with the skeleton.
    struct Named {
        std::string name;
        const engine::AnimationClip* clip = nullptr;
    };
    std::vector<Named> names_;
    int current_ = -1;  // key of the animation playing, -1 before the first Play
    inline static const std::string none_;
    bool loop_ = false;
    bool complete_ = false;
    float time_ = 0.0f;
    std::uint64_t generation_ = 0;
};
