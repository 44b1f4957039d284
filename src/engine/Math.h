/*
 * Provides the geometry and colour arithmetic as plain values: operations return new objects,
 * apart from the compound assignments and Decompose, which fills its out parameters. Transforms
 * act on column vectors, so in a product the right-hand one applies first. Angles are in degrees,
 * counter-clockwise when y points up. Normalized, Inverse and MoveTowards return a fixed fallback
 * where they would otherwise divide by zero or nearly so.
 */
#pragma once
// Small value types shared by the whole engine: vectors, colours, rectangles and 2D affine transforms.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xv, float yv) : x(xv), y(yv) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Exact comparison without tolerance, so results of different calculations may differ by
    // rounding.
    constexpr bool operator==(const Vec2&) const = default;

    float Length() const { return std::sqrt(x * x + y * y); }
    constexpr float LengthSquared() const { return x * x + y * y; }
    Vec2 Normalized() const {
        float len = Length();
        // A vector too short to have a usable direction gives {0, 0} instead of huge or NaN
        // components. {3, 4} has length 5 and gives {0.6, 0.8}.
        return len > 1e-9f ? Vec2{x / len, y / len} : Vec2{};
    }
    static constexpr Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    // t is not clamped: between 0 and 10, a t of 1.5 gives 15.
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
};

constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xv, float yv, float zv = 0.0f) : x(xv), y(yv), z(zv) {}
    // Not explicit, so a Vec2 converts silently to a Vec3 with z 0.
    constexpr Vec3(Vec2 v, float zv = 0.0f) : x(v.x), y(v.y), z(zv) {}
    constexpr Vec2 XY() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
};

// RGBA colour with components in 0..1.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float rv, float gv, float bv, float av = 1.0f) : r(rv), g(gv), b(bv), a(av) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    // 0xRRGGBBAA
    static constexpr Color FromRGBA(std::uint32_t v) {
        // Red sits in the top byte: 0xFF8000FF splits into 255, 128, 0, 255 and gives about {1,
        // 0.502, 0, 1}.
        return FromBytes(int((v >> 24) & 0xFF), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
    }
    constexpr Color WithAlpha(float av) const { return {r, g, b, av}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
    static std::uint8_t ToByte(float v) {
        // Clamped first, because a value outside 0..255 would wrap in the cast to a byte. Rounding
        // rather than truncating brings FromBytes values back to the same byte; 0.5 gives 127.5
        // and so 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }
};

// Axis-aligned rectangle: x, y is the minimum corner.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float xv, float yv, float wv, float hv) : x(xv), y(yv), w(wv), h(hv) {}
    constexpr Vec2 Min() const { return {x, y}; }
    constexpr Vec2 Max() const { return {x + w, y + h}; }
    constexpr Vec2 Size() const { return {w, h}; }
    constexpr Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    // All four edges count as inside, so a point on the border shared by two rects is in both.
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    constexpr bool Empty() const { return w <= 0.0f || h <= 0.0f; }
    constexpr bool Overlaps(const Rect& o) const {
        // Strict comparisons: rects that only touch do not overlap. {0, 0, 10, 10} and {10, 0, 5,
        // 5} fail on 10 < 10.
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    static Rect Intersect(const Rect& a, const Rect& b) {
        float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
        // Rects that lie apart give a zero size instead of a negative one, so Empty() holds. {0,
        // 0, 10, 10} with {20, 0, 5, 5} has x0 = 20 and x1 = 10, hence width 0.
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    static constexpr Rect FromMinMax(Vec2 mn, Vec2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }
    constexpr bool operator==(const Rect&) const = default;
};

// 2D affine transform: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine2D {
    // (a, b) is where the x axis goes and (c, d) where the y axis goes. The brace initialisers
    // below rely on this field order.
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    static constexpr Affine2D Identity() { return {}; }
    static constexpr Affine2D Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static constexpr Affine2D Scaling(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    static Affine2D Rotation(float degrees) {
        float r = degrees * 3.14159265358979323846f / 180.0f;
        float cs = std::cos(r), sn = std::sin(r);
        // At 90 degrees this takes {1, 0} to {0, 1}.
        return {cs, sn, -sn, cs, 0, 0};
    }
    // Translation * Rotation * Scale.
    static Affine2D TRS(Vec2 t, float degrees, Vec2 s) {
        Affine2D m = Rotation(degrees);
        // Scaling the columns makes the scale act before the rotation. TRS({5, 0}, 90, {2, 1})
        // takes {1, 0} to {2, 0}, turns it to {0, 2} and moves it to {5, 2}.
        m.a *= s.x; m.b *= s.x;
        m.c *= s.y; m.d *= s.y;
        m.tx = t.x; m.ty = t.y;
        return m;
    }
    constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Leaves out the translation, as fits directions and offsets rather than points.
    constexpr Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // (m * o).Apply(p) equals m.Apply(o.Apply(p)), up to rounding. Translation({10, 0}) *
    // Scaling({2, 2}) takes {1, 1} to {12, 2}; swapping the factors gives {22, 2}.
    constexpr Affine2D operator*(const Affine2D& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,
                a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    constexpr float Determinant() const { return a * d - b * c; }
    Affine2D Inverse() const {
        float det = Determinant();
        // A collapsed transform, such as one with a zero scale, has no inverse; callers get the
        // identity and no error.
        if (std::fabs(det) < 1e-12f) return Identity();
        float id = 1.0f / det;
        Affine2D r{d * id, -b * id, -c * id, a * id, 0, 0};
        // Undoes the translation through the inverted linear part, so r.a to r.d must be set
        // first. For scale 2 and tx 10, r.a is 0.5 and r.tx is -5, which takes 12 back to 1.
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
    Vec2 Translation() const { return {tx, ty}; }
    // Decomposes into translation, rotation (degrees) and scale; a negative determinant becomes a negative x scale.
    void Decompose(Vec2& t, float& degrees, Vec2& s) const {
        t = {tx, ty};
        // The column lengths are the scales. Shear has no place in the result and is lost, and
        // signs may move: a scale of {1, -1} comes back as a half turn with {-1, 1}.
        float sx = std::sqrt(a * a + b * b);
        float sy = std::sqrt(c * c + d * d);
        if (Determinant() < 0) {
            // mirror in x: the y axis keeps its direction, x flips
            degrees = std::atan2(-c, d) * 180.0f / 3.14159265358979323846f;
            s = {-sx, sy};
        } else {
            degrees = std::atan2(b, a) * 180.0f / 3.14159265358979323846f;
            s = {sx, sy};
        }
    }
};

inline float MoveTowards(float current, float target, float maxDelta) {
    // Returning the target itself ends the movement exactly, without overshoot or rounding drift.
    // From 3 to 10 in steps of 4 the values are 7, then 10. maxDelta must not be negative, or the
    // value moves away.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

inline Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDistance) {
    Vec2 d = target - current;
    float dist = d.Length();
    // The zero test still matters when maxDistance is negative, since the division below would
    // then be by 0. Otherwise, {0, 0} towards {30, 40} with a limit of 10 has distance 50 and
    // moves by a fifth, to {6, 8}.
    if (dist <= maxDistance || dist == 0.0f) return target;
    return current + d * (maxDistance / dist);
}

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Extrapolates for t outside 0..1; pass t through Clamp01 to stay between a and b.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace engine
