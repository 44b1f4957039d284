#include "battle/UnitAnimation.h"

#include <cmath>

#include "engine/media/AnimationData.h"

namespace {
// Completions raised by one Advance at most: a huge time step cannot stall the step.
constexpr int kMaxCompletionsPerStep = 16;
}  // namespace

void UnitAnimation::SetSkeleton(std::shared_ptr<const engine::AnimationSkeleton> skeleton) {
    skeleton_ = std::move(skeleton);
    clip_ = skeleton_ ? skeleton_->ResolveClip(current_) : nullptr;
    if (clip_ && time_ > clip_->duration) time_ = clip_->duration;
    Resolved();
}

void UnitAnimation::Resolved() {
    duration_ = Duration();
    playing_ = !current_.empty() && !complete_;
}

void UnitAnimation::Play(const std::string& name, bool loop) {
    current_ = name;
    loop_ = loop;
    complete_ = false;
    time_ = 0.0f;
    ++generation_;
    clip_ = skeleton_ ? skeleton_->ResolveClip(name) : nullptr;
    Resolved();
}

float UnitAnimation::Duration() const {
    if (clip_) return clip_->duration;
    return current_.empty() ? 0.0f : 1.0f;
}

void UnitAnimation::Complete(float seconds, void (*onComplete)(void*), void* context) {
    const float duration = duration_;
    time_ += seconds;
    const std::uint64_t generation = generation_;
    for (int n = 0; time_ >= duration && n < kMaxCompletionsPerStep; ++n) {
        if (loop_) {
            time_ -= duration;
        } else {
            time_ = duration;
            complete_ = true;
            playing_ = false;
        }
        if (onComplete) onComplete(context);
        if (generation != generation_ || complete_) return;
    }
    if (loop_ && time_ >= duration) time_ = std::fmod(time_, duration);
}
