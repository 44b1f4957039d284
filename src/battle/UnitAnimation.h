// The timing of a unit's animations, as the battle rules see it: which animation plays, whether it
// loops, how far it is, and when it completes. Attacks end and deaths resolve at completions, so the
// simulation keeps this clock itself; the unit's view only shows the same animation.
//
// Playback follows the animation data's clips (a missing clip is stood in for as the data says,
// engine/media/AnimationData.h); without data an animation lasts one second. A looping animation
// completes at the end of every pass, a non-looping one once, then holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
    void Play(const std::string& name, bool loop);
    const std::string& Current() const { return current_; }
    bool Loop() const { return loop_; }
    float Time() const { return time_; }
    float Duration() const;
    // Changes at every Play (views restart their picture then).
    std::uint64_t Generation() const { return generation_; }

    // Moves on by `seconds`; onComplete(context) runs at each completion (it may start another animation).
    void Advance(float seconds, void (*onComplete)(void*), void* context) {
        // Most steps complete nothing: they only move the time on.
        if (!(seconds > 0.0f) || !playing_) return;
        const float t = time_ + seconds;
        if (t < duration_) {
            time_ = t;
            return;
        }
        Complete(seconds, onComplete, context);
    }

private:
    void Complete(float seconds, void (*onComplete)(void*), void* context);
    // Keeps duration_ and playing_ in step with the animation and its clip.
    void Resolved();

    std::shared_ptr<const engine::AnimationSkeleton> skeleton_;
    const engine::AnimationClip* clip_ = nullptr;
    float duration_ = 0.0f;  // Duration()
    bool playing_ = false;   // an animation is set and has not completed for good
    std::string current_;
    bool loop_ = false;
    bool complete_ = false;
    float time_ = 0.0f;
    std::uint64_t generation_ = 0;
};
