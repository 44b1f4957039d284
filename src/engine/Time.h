#pragma once
// The frame clock: scaled and unscaled frame time, time since launch, frame count and the global time scale.
#include <cstdint>

namespace engine {

// What a component sees in Update: the times of the current frame.
struct FrameTime {
    float deltaTime = 0.0f;          // scaled by the time scale
    float unscaledDeltaTime = 0.0f;  // real (or fixed-step) frame time
    double time = 0.0;               // scaled seconds since launch
    double unscaledTime = 0.0;       // unscaled seconds since launch
    std::uint64_t frameCount = 0;    // frames started since launch
    float timeScale = 1.0f;
};

class Clock {
public:
    // Starts a new frame that lasts `unscaledDelta` seconds of real (or fixed-step) time.
    void Advance(float unscaledDelta);
    void SetTimeScale(float scale);  // negative values are clamped to 0
    float TimeScale() const { return frame_.timeScale; }
    const FrameTime& Frame() const { return frame_; }
    void Reset();

private:
    FrameTime frame_;
};

// Global access to the running clock (the App's), Unity-style: Time::timeScale(), Time::deltaTime() ...
class Time {
public:
    static Clock& Main();
    static float timeScale() { return Main().TimeScale(); }
    static void SetTimeScale(float scale) { Main().SetTimeScale(scale); }
    static float deltaTime() { return Main().Frame().deltaTime; }
    static float unscaledDeltaTime() { return Main().Frame().unscaledDeltaTime; }
    static double time() { return Main().Frame().time; }
    static double unscaledTime() { return Main().Frame().unscaledTime; }
    static double realtimeSinceStartup() { return Main().Frame().unscaledTime; }
    static std::uint64_t frameCount() { return Main().Frame().frameCount; }
};

}  // namespace engine
