#pragma once
// The root of a UI tree: fits a reference resolution to the screen and converts screen <-> world.
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// Scales the layout so that a reference resolution fits the screen. The scale factor blends, in log space,
// between fitting the width (match 0) and fitting the height (match 1).
struct CanvasScaler {
    Vec2 referenceResolution{1920.0f, 1080.0f};
    float matchWidthOrHeight = 0.0f;
    // Chooses the match from the screen's shape instead: a screen relatively wider than the reference
    // matches the height, any other the width (equality matches the width). The whole reference area
    // then always fits, and the extra room of a wider or taller screen is added at the edges.
    bool matchByAspect = false;

    // The match in use for that screen (matchWidthOrHeight, or 0/1 by the shape with matchByAspect).
    float MatchFor(Vec2 screenPixels) const;
    float ScaleFactor(Vec2 screenPixels) const;
    // Canvas size in layout units for that screen.
    Vec2 LogicalSize(Vec2 screenPixels) const;
};

// Sits on the root node. Keeps the root sized to the screen in layout units and centred on the screen.
class Canvas : public ComponentOf<Canvas> {
public:
    CanvasScaler scaler;

    void SetScreenSize(Vec2 pixels);
    Vec2 ScreenSize() const { return screen_; }
    float ScaleFactor() const { return scaler.ScaleFactor(screen_); }
    Vec2 LogicalSize() const { return scaler.LogicalSize(screen_); }
    // Re-applies scale, size and position to the root node (the App does this at the start of every
    // frame; call it to see a scaler change at once).
    void Apply();

    Vec2 ScreenToWorld(Vec2 screen) const { return {screen.x, screen_.y - screen.y}; }
    Vec2 WorldToScreen(Vec2 world) const { return {world.x, screen_.y - world.y}; }

    void OnAttach() override { Apply(); }
    const char* TypeName() const override { return "Canvas"; }

private:
    Vec2 screen_{1920.0f, 1080.0f};
};

}  // namespace engine
