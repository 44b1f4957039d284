#pragma once
// A small software painter for generated pictures: anti-aliased shapes described by signed distance
// functions, solid, linear and radial paints, soft shadows and outlined text, drawn into an RGBA
// buffer that becomes an SDL_Surface. Pixel coordinates have y down; (0, 0) is the top-left corner of
// the top-left pixel. The result depends only on the calls made, so the same calls give the same bytes.
#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace engine {

// A shape: the signed distance in pixels from a point to its outline (negative inside), and the
// pixel box outside which it is certainly empty.
struct Sdf {
    std::function<float(Vec2)> fn;
    Rect bounds;
    float operator()(Vec2 p) const { return fn(p); }
};

namespace sdf {
Sdf RoundedRect(Rect r, float radius);
Sdf Circle(Vec2 centre, float radius);
Sdf Ellipse(Vec2 centre, Vec2 radii);
// Any simple polygon (either winding).
Sdf Polygon(std::vector<Vec2> points);
// A segment with round ends.
Sdf Capsule(Vec2 a, Vec2 b, float radius);
// Everything below a curve y = top(x) (y down) within `bounds`: hills, drifts, horizons. Much cheaper
// than a polygon with many points.
Sdf Below(std::function<float(float)> top, Rect bounds);
// A star with `points` tips, the first pointing up.
Sdf Star(Vec2 centre, float outerRadius, float innerRadius, int points);
Sdf Union(Sdf a, Sdf b);
Sdf Intersect(Sdf a, Sdf b);
Sdf Subtract(Sdf a, Sdf b);  // a without b
Sdf Grow(Sdf a, float by);   // negative shrinks
Sdf Outline(Sdf a, float width);  // a band of `width` centred on a's outline
Sdf Inset(Sdf a, float width);    // a band of `width` just inside a's outline
}  // namespace sdf

struct Paint {
    enum class Kind { Solid, Linear, Radial };
    Kind kind = Kind::Solid;
    Color c0 = Color::White();
    Color c1 = Color::White();
    Vec2 p0;  // linear: where c0 is; radial: the centre
    Vec2 p1;  // linear: where c1 is; radial: x is the radius at which c1 is reached

    static Paint Solid(Color c) { return {Kind::Solid, c, c, {}, {}}; }
    static Paint Linear(Vec2 from, Color c0, Vec2 to, Color c1) { return {Kind::Linear, c0, c1, from, to}; }
    // Top-to-bottom gradient over [top, bottom].
    static Paint Vertical(float top, Color c0, float bottom, Color c1) {
        return {Kind::Linear, c0, c1, {0, top}, {0, bottom}};
    }
    static Paint Radial(Vec2 centre, float radius, Color inner, Color outer) {
        return {Kind::Radial, inner, outer, centre, {radius, 0}};
    }
    Color At(Vec2 p) const;
};

// Mixes two colours (t = 0 gives a).
Color Mix(Color a, Color b, float t);
// Colour from 0xRRGGBB with alpha.
Color Hex(unsigned rgb, float alpha = 1.0f);
// Brighter (amount > 0) or darker (amount < 0), keeping alpha.
Color Shade(Color c, float amount);

class Painter {
public:
    Painter(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Paints where the shape is. `softness` is the width of the edge blend in pixels: 1 for a crisp
    // anti-aliased edge, more for a soft one (shadows, glows).
    void Fill(const Sdf& shape, const Paint& paint, float softness = 1.0f);
    // The same, limited to a clip shape.
    void FillClipped(const Sdf& shape, const Sdf& clip, const Paint& paint, float softness = 1.0f);
    // A soft shadow of the shape, moved by `offset`.
    void Shadow(const Sdf& shape, Vec2 offset, float blur, Color colour);
    // Value-noise speckle inside the shape (deterministic from the seed): stone, snow, frost textures.
    // `period` > 0 makes the noise wrap every `period` pixels (seamless tiles).
    void Speckle(const Sdf& shape, unsigned seed, float cell, Color colour, float amount, int period = 0);

    // Text centred on `centre` (UTF-8), with an outline of `outline` pixels and a drop shadow.
    // `font` must be a valid SDL_ttf font; its outline setting is restored afterwards.
    void Text(TTF_Font* font, const std::string& utf8, Vec2 centre, const Paint& fill, Color outlineColour,
              int outline, Vec2 shadowOffset = {0, 0}, Color shadow = Color::Clear());
    // Text size in pixels (0, 0 when it cannot be measured).
    static Vec2 MeasureText(TTF_Font* font, const std::string& utf8);

    // The picture as a new ARGB8888 surface (the caller owns it); null when SDL cannot make it.
    SDL_Surface* ToSurface() const;

private:
    void Blend(int x, int y, Color c, float coverage);
    void BlendSurfaceAlpha(SDL_Surface* glyphs, int left, int top, const Paint& paint);

    int width_;
    int height_;
    std::vector<float> px_;  // premultiplied RGBA
};

}  // namespace engine
