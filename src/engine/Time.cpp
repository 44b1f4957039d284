/*
 * Steps scaled and unscaled time side by side, so a time scale of 0 stops one while the other runs
 * on.
 */
#include "engine/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Clock::Advance(float unscaledDelta) {
    // Written as a negation so that NaN is caught too; the frame still counts but adds no time.
    if (!(unscaledDelta >= 0.0f) || !std::isfinite(unscaledDelta)) unscaledDelta = 0.0f;
    frame_.unscaledDeltaTime = unscaledDelta;
    frame_.deltaTime = unscaledDelta * frame_.timeScale;
    frame_.unscaledTime += unscaledDelta;
    frame_.time += static_cast<double>(frame_.deltaTime);
    ++frame_.frameCount;
}

void Clock::SetTimeScale(float scale) {
    if (!std::isfinite(scale)) scale = 1.0f;
    frame_.timeScale = std::max(0.0f, scale);
}

void Clock::Reset() { frame_ = FrameTime{}; }

Clock& Time::Main() {
    static Clock clock;
    return clock;
}

}  // namespace engine
