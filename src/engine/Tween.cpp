/*
 * Moves, scales and fades nodes over several frames. Each motion routine waits for the next frame,
 * reads that frame's delta from the main clock through Dt, and applies one step, so scaled motions
 * stand still while the time scale is 0. The timed routines write the exact end value last.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/widgets/Graphic.h"

namespace engine {

namespace {
float Dt(TimeMode m) { return m == TimeMode::Scaled ? Time::deltaTime() : Time::unscaledDeltaTime(); }
}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x) without calling it: smoothTime 0.5 and dt 0.1 give omega 4, x 0.4 and
    // ex about 0.670.
    float ex = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    // A distance cut by maxSpeed needs a nearer, temporary target; original keeps the real one for
    // the overshoot test below.
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * ex;
    float out = target + (change + temp) * ex;
    // True when the step has reached or passed the real target: the result snaps to it and
    // velocity becomes 0, so the spring doesn't swing back.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = dt > 0 ? (out - original) / dt : 0.0f;
    }
    return out;
}

Vec2 SmoothDamp(Vec2 current, Vec2 target, Vec2& velocity, float smoothTime, float dt, float maxSpeed) {
    return {SmoothDamp(current.x, target.x, velocity.x, smoothTime, dt, maxSpeed),
            SmoothDamp(current.y, target.y, velocity.y, smoothTime, dt, maxSpeed)};
}

Routine MoveTo(Node& node, Vec2 target, float speed, TimeMode mode) {
    while (true) {
        Vec2 p = node.LocalPosition().XY();
        if (p == target) co_return;
        co_await NextFrame();
        // The position is read again after the wait, so a move made by other code in between is
        // kept.
        node.SetLocalPosition(MoveTowards(node.LocalPosition().XY(), target, speed * Dt(mode)));
        if (node.LocalPosition().XY() == target) co_return;
    }
}

Routine MoveToWorld(Node& node, Vec2 target, float speed, TimeMode mode) {
    while (true) {
        if (node.WorldPosition().XY() == target) co_return;
        co_await NextFrame();
        Vec2 next = MoveTowards(node.WorldPosition().XY(), target, speed * Dt(mode));
        node.SetWorldPosition(next);
        // Tests the computed point, not one read back from the node, and snaps within 0.001 so
        // that rounding can't keep the routine running.
        if (Vec2::Distance(next, target) < 1e-3f) {
            node.SetWorldPosition(target);
            co_return;
        }
    }
}

Routine ScaleTo(Node& node, Vec2 target, float duration, TimeMode mode) {
    Vec2 from = node.LocalScale();
    float t = 0.0f;
    // A duration of 0 or less skips the loop, and the target is set at once without waiting for a
    // frame.
    while (t < duration) {
        co_await NextFrame();
        t += Dt(mode);
        node.SetLocalScale(Vec2::Lerp(from, target, duration > 0 ? Clamp01(t / duration) : 1.0f));
    }
    node.SetLocalScale(target);
}

Routine FadeTo(Node& node, float alpha, float duration, TimeMode mode) {
    float from = node.Alpha();
    float t = 0.0f;
    while (t < duration) {
        co_await NextFrame();
        t += Dt(mode);
        node.SetAlpha(Lerp(from, alpha, duration > 0 ? Clamp01(t / duration) : 1.0f));
    }
    node.SetAlpha(alpha);
}

Routine FadeGraphic(Graphic& g, float alpha, float duration, TimeMode mode) {
    float from = g.color.a;
    float t = 0.0f;
    while (t < duration) {
        co_await NextFrame();
        t += Dt(mode);
        g.color.a = Lerp(from, alpha, duration > 0 ? Clamp01(t / duration) : 1.0f);
    }
    g.color.a = alpha;
}

Routine Wait(float seconds, TimeMode mode) {
    if (mode == TimeMode::Scaled) co_await WaitSeconds(seconds);
    else co_await WaitSecondsUnscaled(seconds);
}

}  // namespace engine
