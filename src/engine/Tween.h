#pragma once
// Motion helpers: step functions (move toward, smooth damp) and ready-made routines (move at a speed,
// scale over time, fade). Start the routines on the node they move, so they end with it:
//   node.StartRoutine(engine::MoveTo(node, target, 300.0f));
#include <limits>

#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {

class Node;
class Graphic;

enum class TimeMode { Scaled, Unscaled };

// Critically damped spring toward target (Unity's SmoothDamp); velocity is kept between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed = std::numeric_limits<float>::infinity());
Vec2 SmoothDamp(Vec2 current, Vec2 target, Vec2& velocity, float smoothTime, float dt,
                float maxSpeed = std::numeric_limits<float>::infinity());

// Moves the node's local position (its pivot in the parent) to `target` at `speed` layout units per second.
Routine MoveTo(Node& node, Vec2 target, float speed, TimeMode mode = TimeMode::Scaled);
// Same in world space (pixels per second).
Routine MoveToWorld(Node& node, Vec2 targetWorld, float speed, TimeMode mode = TimeMode::Scaled);
// Linear scale from the current scale to `target` over `duration` seconds.
Routine ScaleTo(Node& node, Vec2 target, float duration, TimeMode mode = TimeMode::Scaled);
// Linear change of the node's group alpha (its whole subtree) over `duration` seconds.
Routine FadeTo(Node& node, float alpha, float duration, TimeMode mode = TimeMode::Scaled);
// Linear change of one widget's colour alpha.
Routine FadeGraphic(Graphic& graphic, float alpha, float duration, TimeMode mode = TimeMode::Scaled);
// Waits `seconds` on the chosen clock.
Routine Wait(float seconds, TimeMode mode = TimeMode::Scaled);

}  // namespace engine
