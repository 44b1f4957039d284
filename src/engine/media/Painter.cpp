/*
 * Draws shapes and text in software into a float RGBA buffer and exports the result as an SDL
 * surface. A shape is a function giving the signed distance to its edge in pixels, negative
 * inside, paired with a box that limits which pixels are visited; the sdf functions build such
 * shapes and combine them. Filling samples the distance at pixel centres, turns it into coverage,
 * asks the Paint for a colour and passes both to Blend. Text takes its coverage from SDL_ttf
 * glyphs but ends in the same Blend. Colours are stored multiplied by alpha until ToSurface
 * divides it out, and later calls cover earlier ones, so shadows must be drawn before their
 * shapes.
 */
#include "engine/media/Painter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;

Rect Grown(Rect r, float by) { return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; }
// Gives the smallest box around both. An empty rectangle is not skipped: its corner still
// stretches the result.
Rect Union(Rect a, Rect b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Eases 0..1 with zero slope at both ends, so blended areas show no crease: 0.25 gives 0.15625 and
// 0.5 stays 0.5.
float Smooth01(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Hash of integer lattice coordinates to 0..1.
float Hash(int x, int y, unsigned seed) {
    // The arithmetic is unsigned so that overflow wraps in a defined way and negative coordinates
    // are valid input.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Only the low 24 bits are used because a float holds them exactly; both 0 and 1 can occur.
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0xFFFFFFu);
}

int Wrap(int v, int period) {
    if (period <= 0) return v;
    // The remainder takes the sign of `v`, so negatives need shifting: Wrap(-1, 8) gets -1 and
    // returns 7. Without this, the pattern would not join up left of or above the origin.
    const int m = v % period;
    return m < 0 ? m + period : m;
}

// Hashes the four lattice corners around the point and blends them with eased weights, so the
// value is continuous from cell to cell.
float ValueNoise(Vec2 p, float cell, unsigned seed, int period) {
    const float fx = p.x / cell, fy = p.y / cell;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float tx = Smooth01(fx - static_cast<float>(x0)), ty = Smooth01(fy - static_cast<float>(y0));
    // The period is given in pixels but wrapping works on whole cells: 64 pixels with cell 8 gives
    // 8 cells, so column 8 hashes like column 0. The repeat is exactly `period` pixels when the
    // cell size divides it. Zero cells means no wrapping.
    const int cells = period > 0 ? std::max(1, static_cast<int>(std::lround(static_cast<float>(period) / cell))) : 0;
    auto h = [&](int x, int y) { return Hash(Wrap(x, cells), Wrap(y, cells), seed); };
    const float a = h(x0, y0), b = h(x0 + 1, y0), c = h(x0, y0 + 1), d = h(x0 + 1, y0 + 1);
    return Lerp(Lerp(a, b, tx), Lerp(c, d, tx), ty);
}

}  // namespace

namespace sdf {

Sdf RoundedRect(Rect r, float radius) {
    // Limiting the radius to half the shorter side keeps `half` from going negative: a 100x40 box
    // with radius 30 uses 20, leaving a core with half extents 30 and 0.
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    const Vec2 c = r.Center();
    const Vec2 half{r.w * 0.5f - radius, r.h * 0.5f - radius};
    return {[c, half, radius](Vec2 p) {
                const float qx = std::fabs(p.x - c.x) - half.x, qy = std::fabs(p.y - c.y) - half.y;
                const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
                // The root is the distance outside the core and the min term the negative depth
                // inside it. At most one of them is nonzero; subtracting the radius then rounds
                // the corners.
                return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
            },
            r};
}

Sdf Circle(Vec2 centre, float radius) {
    return {[centre, radius](Vec2 p) { return (p - centre).Length() - radius; },
            {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}};
}

Sdf Ellipse(Vec2 centre, Vec2 radii) {
    radii.x = std::max(radii.x, 0.01f);
    radii.y = std::max(radii.y, 0.01f);
    // First-order distance: the implicit function divided by its gradient length.
    return {[centre, radii](Vec2 p) {
                const Vec2 d = p - centre;
                const float k0 = Vec2(d.x / radii.x, d.y / radii.y).Length();
                const float k1 = Vec2(d.x / (radii.x * radii.x), d.y / (radii.y * radii.y)).Length();
                // At the centre the gradient vanishes and the division below would fail, so the
                // depth to the nearest edge is returned directly.
                if (k1 < 1e-6f) return -std::min(radii.x, radii.y);
                // `k0` is 1 on the edge, which makes the result zero there. With radii 20 and 10,
                // the point 30 right of the centre has k0 1.5 and k1 0.075, giving 10.
                return k0 * (k0 - 1.0f) / k1;
            },
            {centre.x - radii.x, centre.y - radii.y, 2 * radii.x, 2 * radii.y}};
}

Sdf Polygon(std::vector<Vec2> points) {
    Rect b{};
    if (!points.empty()) {
        Vec2 mn = points[0], mx = points[0];
        for (auto& q : points) {
            mn = {std::min(mn.x, q.x), std::min(mn.y, q.y)};
            mx = {std::max(mx.x, q.x), std::max(mx.y, q.y)};
        }
        b = Rect::FromMinMax(mn, mx);
    }
    return {[pts = std::move(points)](Vec2 p) {
                const size_t n = pts.size();
                // With fewer than three points the distance is huge, so filling the shape paints
                // nothing.
                if (n < 3) return std::numeric_limits<float>::max();
                float d = (p - pts[0]).LengthSquared();
                bool inside = false;
                // `j` trails `i` and starts at the last vertex, so the closing edge is covered
                // without repeating the first point.
                for (size_t i = 0, j = n - 1; i < n; j = i++) {
                    const Vec2 e = pts[j] - pts[i];
                    const Vec2 w = p - pts[i];
                    // `t` is the nearest position along the edge, held between its ends. The tiny
                    // minimum avoids dividing by zero when two neighbouring points coincide.
                    const float t = std::clamp(Vec2::Dot(w, e) / std::max(e.LengthSquared(), 1e-9f), 0.0f, 1.0f);
                    d = std::min(d, (w - e * t).LengthSquared());
                    // Counts edges crossed by a ray to the right; an odd count means inside,
                    // whatever the winding. The test is strict on one side only, so a vertex at
                    // ray height is not counted twice, and horizontal edges never reach the
                    // division.
                    if ((pts[i].y > p.y) != (pts[j].y > p.y)) {
                        const float x = pts[i].x + (p.y - pts[i].y) * (pts[j].x - pts[i].x) / (pts[j].y - pts[i].y);
                        if (p.x < x) inside = !inside;
                    }
                }
                const float dist = std::sqrt(d);
                return inside ? -dist : dist;
            },
            b};
}

Sdf Capsule(Vec2 a, Vec2 b, float radius) {
    const Vec2 mn{std::min(a.x, b.x), std::min(a.y, b.y)}, mx{std::max(a.x, b.x), std::max(a.y, b.y)};
    return {[a, b, radius](Vec2 p) {
                const Vec2 e = b - a, w = p - a;
                // When both ends coincide `t` becomes 0 and the capsule is simply a circle.
                const float t = std::clamp(Vec2::Dot(w, e) / std::max(e.LengthSquared(), 1e-9f), 0.0f, 1.0f);
                return (w - e * t).Length() - radius;
            },
            Grown(Rect::FromMinMax(mn, mx), radius)};
}

Sdf Below(std::function<float(float)> top, Rect bounds) {
    // The curve is sampled once per pixel column and interpolated.
    const int first = static_cast<int>(std::floor(bounds.x)) - 2;
    // The extra columns leave samples beyond both sides of the box for soft edges. A box at x 10.5
    // with width 20 samples columns 8 to 32. `top` is called only while the shape is built, so
    // whatever it refers to need not outlive this call.
    const int count = static_cast<int>(std::ceil(bounds.w)) + 5;
    std::vector<float> ys(static_cast<size_t>(std::max(count, 2)));
    for (size_t i = 0; i < ys.size(); ++i) ys[i] = top(static_cast<float>(first + static_cast<int>(i)));
    return {[ys = std::move(ys), first, bounds](Vec2 p) {
                // Stopping at the last but one sample keeps `i + 1` within the array.
                const float fx = std::clamp(p.x - static_cast<float>(first), 0.0f, static_cast<float>(ys.size() - 2));
                const size_t i = static_cast<size_t>(fx);
                const float t = fx - static_cast<float>(i);
                const float y = ys[i] + (ys[i + 1] - ys[i]) * t;
                const float slope = ys[i + 1] - ys[i];
                // Converts the vertical gap into the distance to the sloped line; a gap of 10 at
                // slope 1 is about 7.07. Without it, edge softness would vary with steepness.
                const float curve = (y - p.y) / std::sqrt(1.0f + slope * slope);
                // Also bounded by the box, so the shape ends at its sides and bottom.
                const float box = std::max({bounds.x - p.x, p.x - (bounds.x + bounds.w), p.y - (bounds.y + bounds.h)});
                return std::max(curve, box);
            },
            bounds};
}

Sdf Star(Vec2 centre, float outerRadius, float innerRadius, int points) {
    std::vector<Vec2> pts;
    points = std::max(points, 3);
    for (int i = 0; i < points * 2; ++i) {
        const float r = (i % 2 == 0) ? outerRadius : innerRadius;
        // Starts at minus a quarter turn, which is straight up because y grows downwards. Five
        // points give ten vertices 36 degrees apart, alternating between outer and inner radius.
        const float ang = -kPi / 2 + static_cast<float>(i) * kPi / static_cast<float>(points);
        pts.push_back({centre.x + r * std::cos(ang), centre.y + r * std::sin(ang)});
    }
    return Polygon(std::move(pts));
}

Sdf Union(Sdf a, Sdf b) {
    // The qualifier is needed because the shape version of Union hides the rectangle version
    // inside this namespace.
    const Rect r = engine::Union(a.bounds, b.bounds);
    return {[a = std::move(a.fn), b = std::move(b.fn)](Vec2 p) { return std::min(a(p), b(p)); }, r};
}

Sdf Intersect(Sdf a, Sdf b) {
    const Rect r = Rect::Intersect(a.bounds, b.bounds);
    return {[a = std::move(a.fn), b = std::move(b.fn)](Vec2 p) { return std::max(a(p), b(p)); }, r};
}

Sdf Subtract(Sdf a, Sdf b) {
    const Rect r = a.bounds;
    // Negating `b` swaps its inside and outside, so the max keeps what is in `a` but not in `b`.
    // Removing area cannot enlarge the shape, so the box of `a` still holds.
    return {[a = std::move(a.fn), b = std::move(b.fn)](Vec2 p) { return std::max(a(p), -b(p)); }, r};
}

Sdf Grow(Sdf a, float by) {
    // A negative `by` shrinks the shape but leaves the box as it was, which still encloses it.
    const Rect r = Grown(a.bounds, std::max(by, 0.0f));
    return {[a = std::move(a.fn), by](Vec2 p) { return a(p) - by; }, r};
}

Sdf Outline(Sdf a, float width) {
    // The band is centred on the edge, so half its width lies outside and the box must grow by
    // that much.
    const Rect r = Grown(a.bounds, width * 0.5f);
    return {[a = std::move(a.fn), width](Vec2 p) { return std::fabs(a(p)) - width * 0.5f; }, r};
}

Sdf Inset(Sdf a, float width) {
    const Rect r = a.bounds;
    // The band lies wholly inside the shape. For width 4 the result is 0 at depths 0 and 4 and -2
    // midway, so the box needs no growth.
    return {[a = std::move(a.fn), width](Vec2 p) { return std::fabs(a(p) + width * 0.5f) - width * 0.5f; }, r};
}

}  // namespace sdf

Color Mix(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

Color Hex(unsigned rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

Color Shade(Color c, float amount) {
    // The target takes the alpha of `c`, so only the colour shifts: 0.25 goes a quarter of the way
    // to white, -0.25 a quarter of the way to black.
    const Color target = amount >= 0 ? Color(1, 1, 1, c.a) : Color(0, 0, 0, c.a);
    return Mix(c, target, std::fabs(amount));
}

Color Paint::At(Vec2 p) const {
    switch (kind) {
        case Kind::Solid:
            return c0;
        case Kind::Linear: {
            const Vec2 e = p1 - p0;
            const float len2 = e.LengthSquared();
            // Projects the point onto the line from `p0` to `p1`: 0 at the start, 1 at the end.
            // Coinciding ends give plain `c0` instead of a division by zero.
            const float t = len2 > 1e-9f ? Vec2::Dot(p - p0, e) / len2 : 0.0f;
            return Mix(c0, c1, Clamp01(t));
        }
        case Kind::Radial: {
            // A radial paint keeps its radius in `p1.x`; `p0` is the centre.
            const float r = std::max(p1.x, 1e-3f);
            return Mix(c0, c1, Clamp01((p - p0).Length() / r));
        }
    }
    return c0;
}

Painter::Painter(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)),
      px_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4u, 0.0f) {}

// Lays the colour over the stored pixel. White at alpha 0.5 on an empty pixel stores 0.5 in all
// four channels; a second time gives 0.75. The position is not checked, so callers must keep x and
// y on the canvas.
void Painter::Blend(int x, int y, Color c, float coverage) {
    const float a = Clamp01(c.a * coverage);
    if (a <= 0.0f) return;
    float* p = &px_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4u];
    const float keep = 1.0f - a;
    p[0] = c.r * a + p[0] * keep;
    p[1] = c.g * a + p[1] * keep;
    p[2] = c.b * a + p[2] * keep;
    p[3] = a + p[3] * keep;
}

void Painter::FillClipped(const Sdf& shape, const Sdf& clip, const Paint& paint, float softness) {
    softness = std::max(softness, 0.01f);
    Rect box = Grown(shape.bounds, softness);
    // A shape without a function means no clipping. The one pixel margin keeps the antialiased rim
    // of the clip inside the visited area.
    if (clip.fn) box = Rect::Intersect(box, Grown(clip.bounds, 1.0f));
    const int x0 = std::max(0, static_cast<int>(std::floor(box.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(box.y)));
    const int x1 = std::min(width_, static_cast<int>(std::ceil(box.x + box.w)));
    const int y1 = std::min(height_, static_cast<int>(std::ceil(box.y + box.h)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const float d = shape(p);
            // Up to softness 1 the edge is a one pixel ramp: full at distance -0.5, half at 0,
            // none at 0.5. Above that it fades smoothly over both sides; softness 4 runs from full
            // at -4 to none at 4, which is why the box was grown by the softness.
            float cov = softness <= 1.0f ? Clamp01(0.5f - d) : 1.0f - Smooth01((d + softness) / (2.0f * softness));
            if (cov <= 0.0f) continue;
            if (clip.fn) cov *= Clamp01(0.5f - clip(p));
            if (cov <= 0.0f) continue;
            Blend(x, y, paint.At(p), cov);
        }
    }
}

void Painter::Fill(const Sdf& shape, const Paint& paint, float softness) {
    FillClipped(shape, Sdf{}, paint, softness);
}

void Painter::Shadow(const Sdf& shape, Vec2 offset, float blur, Color colour) {
    // Sampling at `p - offset` moves the shape by `offset`, and the box must move with it or the
    // shadow would be cut off. The function is copied, so the caller can still fill the original
    // shape.
    Sdf moved{[fn = shape.fn, offset](Vec2 p) { return fn(p - offset); },
              {shape.bounds.x + offset.x, shape.bounds.y + offset.y, shape.bounds.w, shape.bounds.h}};
    Fill(moved, Paint::Solid(colour), std::max(blur, 1.0f));
}

void Painter::Speckle(const Sdf& shape, unsigned seed, float cell, Color colour, float amount, int period) {
    cell = std::max(cell, 0.5f);
    const Rect box = Grown(shape.bounds, 1.0f);
    const int x0 = std::max(0, static_cast<int>(std::floor(box.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(box.y)));
    const int x1 = std::min(width_, static_cast<int>(std::ceil(box.x + box.w)));
    const int y1 = std::min(height_, static_cast<int>(std::ceil(box.y + box.h)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const float cov = Clamp01(0.5f - shape(p));
            if (cov <= 0.0f) continue;
            // Two octaves; only the brighter part of the noise shows.
            const float n = 0.65f * ValueNoise(p, cell, seed, period) +
                            0.35f * ValueNoise(p, cell * 0.5f, seed + 7u, period);
            // Noise up to 0.45 disappears, 0.7 gives 0.55, and from about 0.905 the speckle is at
            // full strength.
            const float v = Clamp01((n - 0.45f) * 2.2f);
            Blend(x, y, colour, cov * v * amount);
        }
    }
}

Vec2 Painter::MeasureText(TTF_Font* font, const std::string& utf8) {
    int w = 0, h = 0;
    if (font == nullptr || utf8.empty() || TTF_SizeUTF8(font, utf8.c_str(), &w, &h) != 0) return {0, 0};
    return {static_cast<float>(w), static_cast<float>(h)};
}

// Uses only the alpha of the glyphs as coverage; the colour comes from the paint. The caller keeps
// ownership of `glyphs`, and just the converted copy is freed here.
void Painter::BlendSurfaceAlpha(SDL_Surface* glyphs, int left, int top, const Paint& paint) {
    SDL_Surface* s = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
    if (s == nullptr) return;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const int py = top + y;
        if (py < 0 || py >= height_) continue;
        // Rows are stepped by the pitch in bytes, since a surface row may be padded beyond its
        // pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                                 static_cast<size_t>(y) * static_cast<size_t>(s->pitch));
        for (int x = 0; x < s->w; ++x) {
            const int px = left + x;
            if (px < 0 || px >= width_) continue;
            const float a = static_cast<float>((row[x] >> 24) & 0xFF) / 255.0f;
            // The paint is evaluated in canvas coordinates, so gradient points must be given on
            // the canvas, not relative to the text.
            if (a > 0.0f) Blend(px, py, paint.At({static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f}), a);
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
}

void Painter::Text(TTF_Font* font, const std::string& utf8, Vec2 centre, const Paint& fill, Color outlineColour,
                   int outline, Vec2 shadowOffset, Color shadow) {
    if (font == nullptr || utf8.empty()) return;
    const SDL_Color white{255, 255, 255, 255};
    const int previousOutline = TTF_GetFontOutline(font);
    // The body is rendered without an outline so that its size alone decides the position; adding
    // a rim does not shift the letters.
    TTF_SetFontOutline(font, 0);
    SDL_Surface* body = TTF_RenderUTF8_Blended(font, utf8.c_str(), white);
    if (body == nullptr) return;
    // The visual centre of CJK and digit glyphs sits a little above the middle of the line box.
    const int left = static_cast<int>(std::lround(centre.x - static_cast<float>(body->w) * 0.5f));
    const int top = static_cast<int>(std::lround(centre.y - static_cast<float>(body->h) * 0.5f +
                                                 static_cast<float>(TTF_FontHeight(font)) * 0.04f));
    SDL_Surface* rim = nullptr;
    if (outline > 0) {
        TTF_SetFontOutline(font, outline);
        rim = TTF_RenderUTF8_Blended(font, utf8.c_str(), white);
    }
    if (shadow.a > 0.0f) {
        const int sx = left + static_cast<int>(std::lround(shadowOffset.x));
        const int sy = top + static_cast<int>(std::lround(shadowOffset.y));
        // With a rim the shadow takes the wider outlined silhouette. If there is none, or
        // rendering it failed, the body casts it.
        if (rim != nullptr) {
            BlendSurfaceAlpha(rim, sx - outline, sy - outline, Paint::Solid(shadow));
        } else {
            BlendSurfaceAlpha(body, sx, sy, Paint::Solid(shadow));
        }
    }
    // The rim surface extends `outline` pixels further on each side, hence the shift back. The
    // body is drawn afterwards so the fill ends up on top.
    if (rim != nullptr) BlendSurfaceAlpha(rim, left - outline, top - outline, Paint::Solid(outlineColour));
    BlendSurfaceAlpha(body, left, top, fill);
    if (rim != nullptr) SDL_FreeSurface(rim);
    SDL_FreeSurface(body);
    TTF_SetFontOutline(font, previousOutline);
}

// The caller owns the returned surface and must free it. A null result means SDL could not create
// it.
SDL_Surface* Painter::ToSurface() const {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < height_; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                     static_cast<size_t>(y) * static_cast<size_t>(s->pitch));
        for (int x = 0; x < width_; ++x) {
            const float* p = &px_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4u];
            const float a = Clamp01(p[3]);
            std::uint32_t r = 0, g = 0, b = 0;
            // Divides the stored colour by alpha, as the surface expects plain colour:
            // half-covered white holds 0.5 and comes out as 1. Fully transparent pixels stay
            // black, avoiding a division by zero.
            if (a > 0.0f) {
                r = Color::ToByte(p[0] / a);
                g = Color::ToByte(p[1] / a);
                b = Color::ToByte(p[2] / a);
            }
            row[x] = (static_cast<std::uint32_t>(Color::ToByte(a)) << 24) | (r << 16) | (g << 8) | b;
        }
    }
    SDL_UnlockSurface(s);
    return s;
}

}  // namespace engine
