/*
 * Holds the slower half of the clock: choosing a clip, caching where it ends and raising
 * completions. SetSkeleton() and Play() both finish in Resolved(), because the inline Step()
 * compares only against the cached end_. Advance() falls through to Complete() when a step reaches
 * that end.
 */
#include "battle/UnitAnimation.h"

#include <cmath>

#include "engine/media/AnimationData.h"

namespace {
// Completions raised by one Advance at most: a huge time step cannot stall the step.
constexpr int kMaxCompletionsPerStep = 16;
}  // namespace

void UnitAnimation::SetSkeleton(std::shared_ptr<const engine::AnimationSkeleton> skeleton) {
    skeleton_ = std::move(skeleton);
    // Keys are indexes into names_, so clips are replaced in place and keys already handed out
    // stay valid.
    for (Named& n : names_) n.clip = skeleton_ ? skeleton_->ResolveClip(n.name) : nullptr;
    clip_ = skeleton_ ? skeleton_->ResolveClip(Current()) : nullptr;
    if (clip_ && time_ > clip_->duration) time_ = clip_->duration;
    Resolved();
}

int UnitAnimation::Key(const std::string& name) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i].name == name) return static_cast<int>(i);
    }
    if (names_.empty()) names_.reserve(8);  // a unit's few names: one allocation
    names_.push_back({name, skeleton_ ? skeleton_->ResolveClip(name) : nullptr});
    return static_cast<int>(names_.size() - 1);
}

void UnitAnimation::Resolved() {
    duration_ = Duration();
    playing_ = !Current().empty() && !complete_;
    // Minus infinity makes Step() fail for every time, so a finished clock stands still.
    end_ = playing_ ? duration_ : -std::numeric_limits<float>::infinity();
}

void UnitAnimation::Play(int key, bool loop) {
    current_ = key;
    loop_ = loop;
    complete_ = false;
    time_ = 0.0f;
    ++generation_;
    clip_ = names_[static_cast<std::size_t>(key)].clip;
    Resolved();
}

float UnitAnimation::Duration() const {
    if (clip_) return clip_->duration;
    return Current().empty() ? 0.0f : 1.0f;
}

void UnitAnimation::Complete(float seconds, void (*onComplete)(void*), void* context) {
    const float duration = duration_;
    time_ += seconds;
    // The callback may call Play(), which raises generation_; the loop then stops and the new
    // animation keeps its own time.
    const std::uint64_t generation = generation_;
    for (int n = 0; time_ >= duration && n < kMaxCompletionsPerStep; ++n) {
        if (loop_) {
            // With duration 1, a time of 3.25 completes three times and leaves 0.25.
            time_ -= duration;
        } else {
            time_ = duration;
            complete_ = true;
            playing_ = false;
            end_ = -std::numeric_limits<float>::infinity();
        }
        if (onComplete) onComplete(context);
        if (generation != generation_ || complete_) return;
    }
    if (loop_ && time_ >= duration) time_ = std::fmod(time_, duration);
}
