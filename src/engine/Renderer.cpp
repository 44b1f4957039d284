#include "engine/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace engine {

namespace detail {
std::unordered_set<std::uint64_t>& LiveRenderers();
}

namespace {
std::uint64_t g_nextSerial = 0;
constexpr float kPi = 3.14159265358979323846f;
constexpr float kSnapBias = 0.00417f;  // about 1/240 px
// Coordinates up to this size are written directly; larger ones (far off any surface) go to SDL.
constexpr float kFarPixel = 16777216.0f;

// The pixel SDL writes for a colour into an ARGB8888 surface when it does not blend.
std::uint32_t PixelOf(SDL_Color c) {
    return (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
}

SDL_Color ToSdl(Color c) { return {Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b), Color::ToByte(c.a)}; }

SDL_Vertex Vert(Vec2 p, SDL_Color c, Vec2 uv = {}) {
    SDL_Vertex v;
    v.position = {p.x, p.y};
    v.color = c;
    v.tex_coord = {uv.x, uv.y};
    return v;
}

// Whole pixel for a screen coordinate. Neighbouring pictures reach a shared edge through different
// transforms, so the two values differ by rounding noise (1e-4 px). Plain rounding splits at exact half
// pixels, and edges land on half pixels all the time (odd screen sizes, halves of the canvas, 64 px from a
// tile's centre), sending one side up and the other down: a 1-px gap. Moving the split a little off the
// half pixel, to a place no layout puts an edge on, makes both sides land on the same pixel.
float SnapToPixel(float v) { return std::floor(v + (0.5f - kSnapBias)); }

int SegmentsFor(float screenRadius) {
    int n = static_cast<int>(screenRadius * 0.6f);
    return std::clamp(n, 12, 96);
}

float ScreenRadius(const Affine2D& xf, Vec2 radii) {
    float sx = std::sqrt(xf.a * xf.a + xf.b * xf.b);
    float sy = std::sqrt(xf.c * xf.c + xf.d * xf.d);
    return std::max(radii.x * sx, radii.y * sy);
}
}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, SDL_Surface* target) : renderer_(renderer), serial_(++g_nextSerial) {
    detail::LiveRenderers().insert(serial_);
    if (renderer_) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_RendererInfo info;
        software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    if (software_ && target && target->format && target->format->format == SDL_PIXELFORMAT_ARGB8888 &&
        !SDL_MUSTLOCK(target)) {
        target_ = target;
    }
    opaqueMode_ = false;
}

Renderer::~Renderer() {
    detail::LiveRenderers().erase(serial_);
    if (blendScratch_) SDL_FreeSurface(blendScratch_);
}

Vec2 Renderer::OutputSize() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void Renderer::Clear(Color c) {
    if (!renderer_) return;
    SDL_Color s = ToSdl(c);
    if (probing_) {
        Mix(&s, sizeof s);
        clips_.clear();
        return;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    clipSet_ = false;
    clips_.clear();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (DirectBounds(x0, y0, x1, y1)) {
        // Plain stores keep the new frame in the caches, where the drawing that follows finds it (SDL's
        // clear streams past them).
        DirectFill(x0, y0, x1, y1, PixelOf(s));
    } else {
        SDL_SetRenderDrawColor(renderer_, s.r, s.g, s.b, s.a);
        SDL_RenderClear(renderer_);
    }
    SetOpaque(false);
    clips_.clear();
}

void Renderer::SetOverwrite(bool on) {
    overwrite_ = on;
    opaqueMode_ = !on;  // force the next SetOpaque to apply
    SetOpaque(on);
}

void Renderer::SetOpaque(bool opaque) {
    if (overwrite_) opaque = true;
    if (opaque == opaqueMode_) return;
    opaqueMode_ = opaque;
    // Opaque colours need no blending, which the software renderer does far faster.
    SDL_SetRenderDrawBlendMode(renderer_, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

namespace {
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    std::int64_t q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

// Writes `pixel` into n pixels from p on (wide stores where the compiler can merge them).
void FillPixels(std::uint32_t* p, std::ptrdiff_t n, std::uint32_t pixel) {
    const std::uint64_t two = (std::uint64_t{pixel} << 32) | pixel;
    std::ptrdiff_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::memcpy(p + i, &two, 8);
        std::memcpy(p + i + 2, &two, 8);
    }
    for (; i < n; ++i) p[i] = pixel;
}

// The bound one sloped edge of a triangle puts on the pixels of a row: x >= -q (a left edge) or x <= q (a
// right edge), q the exact floor of the edge test's value over its change per pixel m. Quotient and remainder
// are carried from row to row, so no row divides.
struct EdgeBound {
    std::int64_t q = 0, r = 0, m = 1, dq = 0, dr = 0;

    void Start(std::int64_t value, std::int64_t perPixel, std::int64_t perRow) {
        m = perPixel;
        q = FloorDiv(value, m);
        r = value - q * m;
        dq = FloorDiv(perRow, m);
        dr = perRow - dq * m;
    }
    void NextRow() {
        r += dr;
        const std::int64_t carry = r >= m ? 1 : 0;
        r -= carry * m;
        q += dq + carry;
    }
};

// Fills a triangle the way SDL's software renderer decides which pixels it covers: vertices on whole pixels,
// a pixel is in when its centre is inside or on an edge that counts (the top-left rule, with SDL's choice of
// which edges count for each winding), inside the triangle's bounding box cut by `x0..x1` x `y0..y1`. Row by
// row the three edge tests give one run of pixels, found from the edges instead of testing every pixel.
// Pixel (x, y) is written at pixels[(y - oy) * pitch + (x - ox)].
void SolidTriangle(std::uint32_t* pixels, int pitch, int ox, int oy, int x0, int y0, int x1, int y1,
                   const int (&vx)[3], const int (&vy)[3], std::uint32_t pixel) {
    // Half-pixel units: vertices at even values, pixel centres at odd ones.
    const std::int64_t px[3] = {2 * std::int64_t{vx[0]}, 2 * std::int64_t{vx[1]}, 2 * std::int64_t{vx[2]}};
    const std::int64_t py[3] = {2 * std::int64_t{vy[0]}, 2 * std::int64_t{vy[1]}, 2 * std::int64_t{vy[2]}};
    const std::int64_t area = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
    if (area == 0) return;
    const bool clockwise = area > 0;
    const std::int64_t sign = clockwise ? 1 : -1;
    x0 = std::max(x0, std::min({vx[0], vx[1], vx[2]}));
    x1 = std::min(x1, std::max({vx[0], vx[1], vx[2]}));
    y0 = std::max(y0, std::min({vy[0], vy[1], vy[2]}));
    y1 = std::min(y1, std::max({vy[0], vy[1], vy[2]}));
    if (x0 >= x1 || y0 >= y1) return;
    // Edge k runs from vertex k+1 to vertex k+2 (the edge facing vertex k). A pixel (x, y) passes it when
    // value = sign * (ex * (cy - ay) - ey * (cx - ax)) + bias >= 0 at its centre cx = 2x + 1, cy = 2y + 1.
    // Two edges bound each side at most; a bound that is not there never binds.
    constexpr std::int64_t kFar = std::int64_t{1} << 40;
    EdgeBound left[2], right[2];
    int lefts = 0, rights = 0;
    for (auto* e : {&left[0], &left[1], &right[0], &right[1]}) e->Start(kFar, 1, 0);
    std::int64_t rowLo = y0, rowHi = y1 - 1;
    const std::int64_t cy0 = 2 * std::int64_t{y0} + 1;
    for (int k = 0; k < 3; ++k) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        const std::int64_t ex = px[b] - px[a], ey = py[b] - py[a];
        const bool topLeft = clockwise ? ((py[a] == py[b] && px[a] < px[b]) || py[b] < py[a])
                                       : ((py[a] == py[b] && px[b] < px[a]) || py[a] < py[b]);
        const std::int64_t value = sign * (ex * (cy0 - py[a]) - ey * (1 - px[a])) + (topLeft ? 0 : -1);
        const std::int64_t perPixel = -2 * sign * ey, perRow = 2 * sign * ex;
        if (perPixel > 0) {
            left[lefts++].Start(value, perPixel, perRow);
        } else if (perPixel < 0) {
            // x <= floor(value / -perPixel)
            right[rights++].Start(value, -perPixel, perRow);
        } else if (perRow > 0) {
            // A level edge passes the rows from one on: value + perRow * (y - y0) >= 0.
            rowLo = std::max(rowLo, y0 - FloorDiv(value, perRow));
        } else if (perRow < 0) {
            rowHi = std::min(rowHi, y0 + FloorDiv(value, -perRow));
        } else if (value < 0) {
            return;
        }
    }
    for (std::int64_t y = y0; y < rowLo; ++y) {
        for (auto* e : {&left[0], &left[1], &right[0], &right[1]}) e->NextRow();
    }
    for (std::int64_t y = rowLo; y <= rowHi; ++y) {
        const std::int64_t lo = std::max({std::int64_t{x0}, -left[0].q, -left[1].q});
        const std::int64_t hi = std::min({std::int64_t{x1} - 1, right[0].q, right[1].q});
        if (lo <= hi) FillPixels(pixels + (y - oy) * pitch + (lo - ox), hi - lo + 1, pixel);
        left[0].NextRow();
        left[1].NextRow();
        right[0].NextRow();
        right[1].NextRow();
    }
}
}  // namespace

bool Renderer::DirectBounds(int& x0, int& y0, int& x1, int& y1) {
    if (!target_ || probing_ || !renderer_ || SDL_GetRenderTarget(renderer_) != nullptr) return false;
    x0 = 0, y0 = 0, x1 = target_->w, y1 = target_->h;
    if (!clips_.empty()) {
        // The same whole-pixel clip ApplyClip gives SDL.
        const Rect& r = clips_.back();
        const int cx0 = static_cast<int>(std::floor(r.x)), cy0 = static_cast<int>(std::floor(r.y));
        const int cx1 = static_cast<int>(std::ceil(r.x + r.w)), cy1 = static_cast<int>(std::ceil(r.y + r.h));
        x0 = std::max(x0, cx0);
        y0 = std::max(y0, cy0);
        x1 = std::min(x1, cx0 + std::max(1, cx1 - cx0));
        y1 = std::min(y1, cy0 + std::max(1, cy1 - cy0));
    }
    // Whatever SDL still holds back goes into the surface first.
    SDL_RenderFlush(renderer_);
    return true;
}

void Renderer::DirectFill(int x0, int y0, int x1, int y1, std::uint32_t pixel) {
    if (x0 >= x1 || y0 >= y1) return;
    auto* pixels = static_cast<std::uint32_t*>(target_->pixels);
    const int pitch = target_->pitch / 4;
    for (int y = y0; y < y1; ++y) {
        FillPixels(pixels + static_cast<std::ptrdiff_t>(y) * pitch + x0, x1 - x0, pixel);
    }
}

bool Renderer::DirectTriangles(const SDL_Vertex* verts, int count, const int* indices, int indexCount) {
    const int n = indices ? indexCount : count;
    if (!target_ || n < 3 || n % 3 != 0) return false;
    const SDL_Color c = verts[0].color;
    // One colour only (a shaded triangle goes to SDL).
    for (int i = 0; i < count; ++i) {
        const SDL_Color& o = verts[i].color;
        if (o.r != c.r || o.g != c.g || o.b != c.b || o.a != c.a) return false;
        // Positions far outside any surface (or not numbers) are left to SDL.
        if (!(std::fabs(verts[i].position.x) <= kFarPixel && std::fabs(verts[i].position.y) <= kFarPixel)) return false;
    }
    if (indices) {
        for (int i = 0; i < indexCount; ++i) {
            if (indices[i] < 0 || indices[i] >= count) return false;
        }
    }
    const bool blend = c.a != 255 && !overwrite_;
    if (blend) {
        // SDL's software renderer draws two triangles in a row that make an upright rectangle as one
        // rectangle fill, which blends a little differently from its triangles. A shape with any triangle
        // that could be half of one (a right angle with upright sides) is left to SDL.
        for (int t = 0; t < n; t += 3) {
            const SDL_FPoint& a = verts[indices ? indices[t] : t].position;
            const SDL_FPoint& b = verts[indices ? indices[t + 1] : t + 1].position;
            const SDL_FPoint& d = verts[indices ? indices[t + 2] : t + 2].position;
            const auto corner = [](const SDL_FPoint& p, const SDL_FPoint& q, const SDL_FPoint& r) {
                return (p.x == q.x && p.y == r.y) || (p.x == r.x && p.y == q.y);
            };
            if (corner(a, b, d) || corner(b, a, d) || corner(d, a, b)) return false;
        }
    }
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!DirectBounds(x0, y0, x1, y1)) return false;
    if (x0 >= x1 || y0 >= y1) return true;
    // A triangle's pixel corners from its vertices; its bounding box cut by the clip.
    const auto corners = [&](int t, int (&vx)[3], int (&vy)[3]) {
        for (int k = 0; k < 3; ++k) {
            const SDL_Vertex& v = verts[indices ? indices[t + k] : t + k];
            vx[k] = static_cast<int>(v.position.x);
            vy[k] = static_cast<int>(v.position.y);
        }
    };
    struct Box {
        int x0, y0, x1, y1;
    };
    const auto box = [&](const int (&vx)[3], const int (&vy)[3]) {
        return Box{std::max(x0, std::min({vx[0], vx[1], vx[2]})), std::max(y0, std::min({vy[0], vy[1], vy[2]})),
                        std::min(x1, std::max({vx[0], vx[1], vx[2]})), std::min(y1, std::max({vy[0], vy[1], vy[2]}))};
    };
    if (blend) {
        // The scratch picture is made large enough for every triangle before the first is drawn, so a failed
        // allocation leaves the whole shape to SDL.
        int w = 0, h = 0;
        for (int t = 0; t < n; t += 3) {
            int vx[3], vy[3];
            corners(t, vx, vy);
            const Box b = box(vx, vy);
            w = std::max(w, b.x1 - b.x0);
            h = std::max(h, b.y1 - b.y0);
        }
        if (!blendScratch_ || blendScratch_->w < w || blendScratch_->h < h) {
            const int sw = std::max(w, blendScratch_ ? blendScratch_->w : 0);
            const int sh = std::max(h, blendScratch_ ? blendScratch_->h : 0);
            if (blendScratch_) SDL_FreeSurface(blendScratch_);
            blendScratch_ = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!blendScratch_) return false;
            SDL_SetSurfaceBlendMode(blendScratch_, SDL_BLENDMODE_BLEND);
        }
    }
    auto* pixels = static_cast<std::uint32_t*>(target_->pixels);
    const int pitch = target_->pitch / 4;
    const std::uint32_t pixel = PixelOf(c);
    for (int t = 0; t < n; t += 3) {
        int vx[3], vy[3];
        corners(t, vx, vy);
        if (!blend) {
            SolidTriangle(pixels, pitch, 0, 0, x0, y0, x1, y1, vx, vy, pixel);
            continue;
        }
        // Blended as SDL blends its own triangles: the triangle goes into a cleared picture of its bounding
        // box, which SDL's blit then blends onto the target. Only finding the covered pixels is done here.
        if ((vx[1] - vx[0]) * std::int64_t{vy[2] - vy[0]} == (vy[1] - vy[0]) * std::int64_t{vx[2] - vx[0]}) continue;
        const Box b = box(vx, vy);
        const int bx0 = b.x0, by0 = b.y0, bx1 = b.x1, by1 = b.y1;
        if (bx0 >= bx1 || by0 >= by1) continue;
        const int w = bx1 - bx0, h = by1 - by0;
        auto* scratch = static_cast<std::uint32_t*>(blendScratch_->pixels);
        const int spitch = blendScratch_->pitch / 4;
        for (int y = 0; y < h; ++y) FillPixels(scratch + y * spitch, w, 0);
        SolidTriangle(scratch, spitch, bx0, by0, bx0, by0, bx1, by1, vx, vy, pixel);
        SDL_Rect from{0, 0, w, h}, to{bx0, by0, w, h};
        SDL_SetClipRect(target_, nullptr);  // `to` is already inside the clip; SDL sets its own before it draws
        SDL_BlitSurface(blendScratch_, &from, target_, &to);
    }
    return true;
}

void Renderer::SubmitTexturedApart(const SDL_Vertex* verts, int count, const int* indices, int indexCount,
                                   const Texture* tex) {
    // SDL's software renderer draws two textured triangles that make an upright rectangle with one plain
    // copy, reading the picture's corners as if it were upright too: a quarter-turned picture would come
    // out unturned. A zero-area triangle between every pair keeps each one a triangle.
    if (count <= 0 || indexCount < 3) return;
    apart_.assign(verts, verts + count);
    apart_.push_back(verts[0]);
    apartIdx_.clear();
    for (int i = 0; i + 2 < indexCount; i += 3) {
        if (i > 0) apartIdx_.insert(apartIdx_.end(), {count, count, count});
        apartIdx_.insert(apartIdx_.end(), {indices[i], indices[i + 1], indices[i + 2]});
    }
    Submit(apart_.data(), count + 1, apartIdx_.data(), static_cast<int>(apartIdx_.size()), tex);
}

SDL_Texture* Renderer::SolidTexture(SDL_Color c) {
    std::uint32_t key = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
    if (auto it = solid_.find(key); it != solid_.end()) return it->second;
    if (solid_.size() >= 512) {
        for (auto& kv : solid_) SDL_DestroyTexture(kv.second);
        solid_.clear();
    }
    SDL_Surface* one = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!one) return nullptr;
    *static_cast<std::uint32_t*>(one->pixels) = 0xFF000000u | key;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, one);
    SDL_FreeSurface(one);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    solid_[key] = t;
    return t;
}

void Renderer::SetTint(SDL_Texture* t, SDL_Color c) {
    // The modulation stays on the texture between draws; most pictures are drawn untinted every frame,
    // so only a change is passed on.
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetTextureColorMod(t, &r, &g, &b);
    if (r != c.r || g != c.g || b != c.b) SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_GetTextureAlphaMod(t, &a);
    if (a != c.a) SDL_SetTextureAlphaMod(t, c.a);
}

void Renderer::Submit(SDL_Vertex* verts, int count, const int* indices, int indexCount, const Texture* tex) {
    if (!renderer_ || count <= 0 || ClipEmpty()) return;
    if (software_) {
        // The software rasteriser cuts vertex positions down to whole pixels, so two quads whose shared
        // edge came out as 503.99998 and 504.00002 would leave row 503 empty. Snap them the same way the
        // rectangle path does.
        for (int i = 0; i < count; ++i) {
            verts[i].position.x = SnapToPixel(verts[i].position.x);
            verts[i].position.y = SnapToPixel(verts[i].position.y);
        }
    }
    if (probing_) {
        Mix(verts, sizeof(SDL_Vertex) * static_cast<std::size_t>(count));
        if (indices) Mix(indices, sizeof(int) * static_cast<std::size_t>(indexCount));
        MixTexture(tex);
        ++drawCalls_;
        return;
    }
    if (!tex && DirectTriangles(verts, count, indices, indexCount)) {
        ++drawCalls_;
        return;
    }
    SDL_Texture* t = nullptr;
    if (tex) {
        t = tex->Get(renderer_, serial_);
        if (!t) return;
        SetTint(t, {255, 255, 255, 255});  // geometry carries its tint in the vertex colours
    } else {
        bool opaque = true;
        for (int i = 0; i < count && opaque; ++i) opaque = verts[i].color.a == 255;
        SetOpaque(opaque);
    }
    SDL_RenderGeometry(renderer_, t, verts, count, indices, indexCount);
    ++drawCalls_;
}

namespace {
bool AxisAligned(const Affine2D& xf) { return xf.b == 0.0f && xf.c == 0.0f; }
const int kQuad[6] = {0, 1, 2, 0, 2, 3};

// Screen rect of a local rect under an axis-aligned transform. Edges are snapped to whole pixels one by one,
// so rectangles that share an edge neither overlap nor leave a gap.
SDL_FRect ScreenRectOf(const Affine2D& xf, const Rect& r) {
    Vec2 p0 = xf.Apply(r.Min()), p1 = xf.Apply(r.Max());
    float x0 = SnapToPixel(std::min(p0.x, p1.x)), x1 = SnapToPixel(std::max(p0.x, p1.x));
    float y0 = SnapToPixel(std::min(p0.y, p1.y)), y1 = SnapToPixel(std::max(p0.y, p1.y));
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

void Renderer::FillRect(const Affine2D& xf, const Rect& r, Color c) {
    if (c.a <= 0.0f) return;
    SDL_Color s = ToSdl(c);
    if (AxisAligned(xf)) {
        // Fast path: the software renderer fills rectangles far faster than triangles.
        if (!renderer_ || ClipEmpty()) return;
        SDL_FRect fr = ScreenRectOf(xf, r);
        if (fr.w <= 0 || fr.h <= 0) return;
        if (probing_) {
            Mix(&fr, sizeof fr);
            Mix(&s, sizeof s);
            ++drawCalls_;
            return;
        }
        if (s.a == 255 || overwrite_) {
            // Written as it is (no blending): straight into the target surface where there is one.
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            const bool near = std::fabs(fr.x) <= kFarPixel && std::fabs(fr.y) <= kFarPixel && fr.w <= kFarPixel &&
                              fr.h <= kFarPixel;
            if (near && DirectBounds(x0, y0, x1, y1)) {
                const int rx0 = static_cast<int>(fr.x), ry0 = static_cast<int>(fr.y);
                DirectFill(std::max(x0, rx0), std::max(y0, ry0), std::min(x1, rx0 + static_cast<int>(fr.w)),
                           std::min(y1, ry0 + static_cast<int>(fr.h)), PixelOf(s));
                ++drawCalls_;
                return;
            }
        }
        if (s.a == 255 && software_ && fr.w >= 16) {
            // SDL's software fill for wide rows uses streaming stores that stall on every row's unaligned
            // tail; stretching a one-pixel picture of the colour writes the same pixels about 5x faster.
            if (SDL_Texture* solid = SolidTexture(s)) {
                SDL_RenderCopyF(renderer_, solid, nullptr, &fr);
                ++drawCalls_;
                return;
            }
        }
        SetOpaque(s.a == 255);
        SDL_SetRenderDrawColor(renderer_, s.r, s.g, s.b, s.a);
        SDL_RenderFillRectF(renderer_, &fr);
        ++drawCalls_;
        return;
    }
    SDL_Vertex v[4] = {Vert(xf.Apply(r.Min()), s), Vert(xf.Apply({r.x + r.w, r.y}), s),
                       Vert(xf.Apply(r.Max()), s), Vert(xf.Apply({r.x, r.y + r.h}), s)};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    Submit(v, 4, idx, 6, nullptr);
}

void Renderer::FillGradientRect(const Affine2D& xf, const Rect& r, Color top, Color bottom) {
    SDL_Color t = ToSdl(top), b = ToSdl(bottom);
    SDL_Vertex v[4] = {Vert(xf.Apply(r.Min()), b), Vert(xf.Apply({r.x + r.w, r.y}), b),
                       Vert(xf.Apply(r.Max()), t), Vert(xf.Apply({r.x, r.y + r.h}), t)};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    Submit(v, 4, idx, 6, nullptr);
}

void Renderer::DrawLine(const Affine2D& xf, Vec2 a, Vec2 b, Color c, float thickness) {
    if (c.a <= 0.0f) return;
    Vec2 pa = xf.Apply(a), pb = xf.Apply(b);
    Vec2 d = pb - pa;
    float len = d.Length();
    if (len < 1e-4f) return;
    Vec2 n = Vec2{-d.y, d.x} * (0.5f * std::max(thickness, 0.5f) / len);
    SDL_Color s = ToSdl(c);
    SDL_Vertex v[4] = {Vert(pa + n, s), Vert(pb + n, s), Vert(pb - n, s), Vert(pa - n, s)};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    Submit(v, 4, idx, 6, nullptr);
}

void Renderer::DrawRect(const Affine2D& xf, const Rect& r, Color c, float thickness) {
    Vec2 p[4] = {r.Min(), {r.x + r.w, r.y}, r.Max(), {r.x, r.y + r.h}};
    for (int i = 0; i < 4; ++i) DrawLine(xf, p[i], p[(i + 1) % 4], c, thickness);
}

void Renderer::FillTriangle(const Affine2D& xf, Vec2 a, Vec2 b, Vec2 c, Color col) {
    if (col.a <= 0.0f) return;
    SDL_Color s = ToSdl(col);
    SDL_Vertex v[3] = {Vert(xf.Apply(a), s), Vert(xf.Apply(b), s), Vert(xf.Apply(c), s)};
    Submit(v, 3, nullptr, 0, nullptr);
}

void Renderer::FillPolygon(const Affine2D& xf, std::span<const Vec2> points, Color c) {
    if (points.size() < 3 || c.a <= 0.0f) return;
    SDL_Color s = ToSdl(c);
    scratch_.clear();
    scratchIdx_.clear();
    for (auto& p : points) scratch_.push_back(Vert(xf.Apply(p), s));
    for (int i = 1; i + 1 < static_cast<int>(points.size()); ++i) {
        scratchIdx_.push_back(0);
        scratchIdx_.push_back(i);
        scratchIdx_.push_back(i + 1);
    }
    Submit(scratch_.data(), static_cast<int>(scratch_.size()), scratchIdx_.data(),
           static_cast<int>(scratchIdx_.size()), nullptr);
}

void Renderer::FillPolygon(const Affine2D& xf, std::span<const Vec2> points, std::span<const Color> colors) {
    if (points.size() < 3 || colors.size() != points.size()) return;
    scratch_.clear();
    scratchIdx_.clear();
    for (std::size_t i = 0; i < points.size(); ++i) scratch_.push_back(Vert(xf.Apply(points[i]), ToSdl(colors[i])));
    for (int i = 1; i + 1 < static_cast<int>(points.size()); ++i) {
        scratchIdx_.push_back(0);
        scratchIdx_.push_back(i);
        scratchIdx_.push_back(i + 1);
    }
    Submit(scratch_.data(), static_cast<int>(scratch_.size()), scratchIdx_.data(),
           static_cast<int>(scratchIdx_.size()), nullptr);
}

namespace {
// Outline of a rounded rectangle, counter-clockwise from the bottom edge, `per` steps a corner.
void RoundedOutline(std::vector<Vec2>& pts, const Rect& r, float radius, int per) {
    Vec2 centers[4] = {{r.x + r.w - radius, r.y + radius},
                       {r.x + r.w - radius, r.y + r.h - radius},
                       {r.x + radius, r.y + r.h - radius},
                       {r.x + radius, r.y + radius}};
    float start[4] = {-0.5f * kPi, 0.0f, 0.5f * kPi, kPi};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i <= per; ++i) {
            float ang = start[k] + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(per);
            pts.push_back({centers[k].x + std::cos(ang) * radius, centers[k].y + std::sin(ang) * radius});
        }
    }
}
}  // namespace

void Renderer::FillRoundedGradientRect(const Affine2D& xf, const Rect& r, float radius, Color top, Color bottom) {
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    int per = std::clamp(SegmentsFor(ScreenRadius(xf, {radius, radius})) / 4, 3, 24);
    std::vector<Vec2>& pts = scratchPts_;
    pts.clear();
    RoundedOutline(pts, r, radius, per);
    static thread_local std::vector<Color> cols;
    cols.clear();
    for (auto& p : pts) {
        float t = r.h > 0 ? std::clamp((p.y - r.y) / r.h, 0.0f, 1.0f) : 0.0f;
        cols.push_back({Lerp(bottom.r, top.r, t), Lerp(bottom.g, top.g, t), Lerp(bottom.b, top.b, t),
                        Lerp(bottom.a, top.a, t)});
    }
    FillPolygon(xf, std::span<const Vec2>(pts), std::span<const Color>(cols));
}

void Renderer::FillCircle(const Affine2D& xf, Vec2 center, float radius, Color c) {
    FillEllipse(xf, center, {radius, radius}, c);
}

void Renderer::FillEllipse(const Affine2D& xf, Vec2 center, Vec2 radii, Color c) {
    if (c.a <= 0.0f || radii.x <= 0 || radii.y <= 0) return;
    int n = SegmentsFor(ScreenRadius(xf, radii));
    scratchPts_.clear();
    for (int i = 0; i < n; ++i) {
        float ang = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        scratchPts_.push_back({center.x + std::cos(ang) * radii.x, center.y + std::sin(ang) * radii.y});
    }
    FillPolygon(xf, scratchPts_, c);
}

void Renderer::DrawEllipse(const Affine2D& xf, Vec2 center, Vec2 radii, Color c, float thickness) {
    if (c.a <= 0.0f) return;
    int n = SegmentsFor(ScreenRadius(xf, radii));
    Vec2 prev{center.x + radii.x, center.y};
    for (int i = 1; i <= n; ++i) {
        float ang = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        Vec2 p{center.x + std::cos(ang) * radii.x, center.y + std::sin(ang) * radii.y};
        DrawLine(xf, prev, p, c, thickness);
        prev = p;
    }
}

void Renderer::FillBand(std::span<const Vec2> outer, std::span<const Vec2> inner, const Affine2D& xf, Color c) {
    // Closed loops of equal length, point i of one facing point i of the other.
    if (outer.size() < 3 || outer.size() != inner.size() || c.a <= 0.0f) return;
    SDL_Color s = ToSdl(c);
    scratch_.clear();
    scratchIdx_.clear();
    const int n = static_cast<int>(outer.size());
    for (int i = 0; i < n; ++i) {
        scratch_.push_back(Vert(xf.Apply(outer[static_cast<std::size_t>(i)]), s));
        scratch_.push_back(Vert(xf.Apply(inner[static_cast<std::size_t>(i)]), s));
    }
    for (int i = 0; i < n; ++i) {
        int o0 = 2 * i, i0 = 2 * i + 1, o1 = 2 * ((i + 1) % n), i1 = o1 + 1;
        for (int k : {o0, o1, i1, o0, i1, i0}) scratchIdx_.push_back(k);
    }
    Submit(scratch_.data(), static_cast<int>(scratch_.size()), scratchIdx_.data(),
           static_cast<int>(scratchIdx_.size()), nullptr);
}

void Renderer::FillEllipseRing(const Affine2D& xf, Vec2 center, Vec2 outerRadii, Vec2 innerRadii, Color c) {
    if (c.a <= 0.0f || outerRadii.x <= 0 || outerRadii.y <= 0) return;
    if (innerRadii.x <= 0 || innerRadii.y <= 0) {
        FillEllipse(xf, center, outerRadii, c);
        return;
    }
    int n = SegmentsFor(ScreenRadius(xf, outerRadii));
    scratchPts_.clear();
    for (int i = 0; i < n; ++i) {
        float ang = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        scratchPts_.push_back({center.x + std::cos(ang) * outerRadii.x, center.y + std::sin(ang) * outerRadii.y});
    }
    for (int i = 0; i < n; ++i) {
        float ang = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        scratchPts_.push_back({center.x + std::cos(ang) * innerRadii.x, center.y + std::sin(ang) * innerRadii.y});
    }
    std::span<const Vec2> all(scratchPts_);
    FillBand(all.first(static_cast<std::size_t>(n)), all.subspan(static_cast<std::size_t>(n)), xf, c);
}


void Renderer::FillRoundedRectRing(const Affine2D& xf, const Rect& r, float radius, float thickness, Color c) {
    if (c.a <= 0.0f || r.w <= 0 || r.h <= 0 || thickness <= 0) return;
    Rect inner{r.x + thickness, r.y + thickness, r.w - 2 * thickness, r.h - 2 * thickness};
    if (inner.w <= 0 || inner.h <= 0) {
        FillRoundedRect(xf, r, radius, c);
        return;
    }
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    float irad = std::clamp(radius - thickness, 0.0f, std::min(inner.w, inner.h) * 0.5f);
    int per = std::clamp(SegmentsFor(ScreenRadius(xf, {radius, radius})) / 4, 3, 24);
    scratchPts_.clear();
    RoundedOutline(scratchPts_, r, radius, per);
    std::size_t n = scratchPts_.size();
    RoundedOutline(scratchPts_, inner, irad, per);
    std::span<const Vec2> all(scratchPts_);
    FillBand(all.first(n), all.subspan(n), xf, c);
}

void Renderer::FillRoundedRect(const Affine2D& xf, const Rect& r, float radius, Color c) {
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    if (radius <= 0.5f) {
        FillRect(xf, r, c);
        return;
    }
    int per = std::clamp(SegmentsFor(ScreenRadius(xf, {radius, radius})) / 4, 3, 24);
    std::vector<Vec2>& pts = scratchPts_;
    pts.clear();
    RoundedOutline(pts, r, radius, per);
    FillPolygon(xf, pts, c);
}

void Renderer::DrawTexture(const Affine2D& xf, const Texture& tex, const Rect& dst, Color tint) {
    DrawTexture(xf, tex, dst, Rect{0, 0, static_cast<float>(tex.Width()), static_cast<float>(tex.Height())}, tint);
}

void Renderer::DrawTexture(const Affine2D& xf, const Texture& tex, const Rect& dst, const Rect& src, Color tint) {
    if (tex.Empty() || tint.a <= 0.0f) return;
    SDL_Color s = ToSdl(tint);
    // Where a plain (possibly mirrored) blit can do: an axis-aligned transform, or, on the software
    // renderer, one turned by less than a pixel over the picture (rounding noise of a parent's rotation).
    // Then each edge is taken from one corner it shares with the neighbour on that side (left and top from
    // the top-left corner, right from the top-right, bottom from the bottom-left), so pictures laid edge to
    // edge still meet exactly.
    bool blit = AxisAligned(xf);
    SDL_FRect fr{};
    if (blit) {
        fr = ScreenRectOf(xf, dst);
    } else if (software_ && std::fabs(xf.a) > std::fabs(xf.c) && std::fabs(xf.d) > std::fabs(xf.b)) {
        Vec2 bl = xf.Apply(dst.Min()), tr = xf.Apply(dst.Max()), tl = xf.Apply({dst.x, dst.y + dst.h});
        if (std::fabs(tr.y - tl.y) < 1.0f && std::fabs(bl.x - tl.x) < 1.0f) {
            float x0 = SnapToPixel(tl.x), x1 = SnapToPixel(tr.x), y0 = SnapToPixel(tl.y), y1 = SnapToPixel(bl.y);
            blit = true;
            fr = {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
        }
    }
    if (blit && renderer_ && probing_) {
        if (ClipEmpty() || fr.w <= 0 || fr.h <= 0) return;
        Mix(&fr, sizeof fr);
        Mix(&src, sizeof src);
        Mix(&s, sizeof s);
        const float flips[2] = {xf.a, xf.d};
        Mix(flips, sizeof flips);
        MixTexture(&tex);
        ++drawCalls_;
        return;
    }
    if (blit && renderer_) {
        if (ClipEmpty()) return;
        SDL_Texture* t = tex.Get(renderer_, serial_);
        if (!t) return;
        if (fr.w <= 0 || fr.h <= 0) return;
        int flip = SDL_FLIP_NONE;
        if ((xf.a < 0) != (dst.w < 0)) flip |= SDL_FLIP_HORIZONTAL;
        if ((xf.d > 0) != (dst.h < 0)) flip |= SDL_FLIP_VERTICAL;  // y up in local space, y down on screen
        SDL_Rect sr{static_cast<int>(std::lround(src.x)), static_cast<int>(std::lround(src.y)),
                    static_cast<int>(std::lround(src.w)), static_cast<int>(std::lround(src.h))};
        if (sr.w <= 0 || sr.h <= 0) return;
        SetTint(t, s);
        if (flip == SDL_FLIP_NONE) SDL_RenderCopyF(renderer_, t, &sr, &fr);
        else SDL_RenderCopyExF(renderer_, t, &sr, &fr, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
        ++drawCalls_;
        return;
    }
    float tw = static_cast<float>(tex.Width()), th = static_cast<float>(tex.Height());
    float u0 = src.x / tw, u1 = (src.x + src.w) / tw;
    float v0 = src.y / th, v1 = (src.y + src.h) / th;  // v0 = top of the picture
    SDL_Vertex v[4] = {Vert(xf.Apply(dst.Min()), s, {u0, v1}), Vert(xf.Apply({dst.x + dst.w, dst.y}), s, {u1, v1}),
                       Vert(xf.Apply(dst.Max()), s, {u1, v0}), Vert(xf.Apply({dst.x, dst.y + dst.h}), s, {u0, v0})};
    if (software_) {
        SubmitTexturedApart(v, 4, kQuad, 6, &tex);
        return;
    }
    Submit(v, 4, kQuad, 6, &tex);
}

void Renderer::DrawTexturedTriangles(const Affine2D& xf, const Texture& tex, std::span<const TexVertex> verts,
                                     std::span<const int> indices, Color tint) {
    if (tex.Empty() || verts.empty() || tint.a <= 0.0f) return;
    SDL_Color s = ToSdl(tint);
    scratch_.clear();
    for (auto& tv : verts) scratch_.push_back(Vert(xf.Apply(tv.pos), s, tv.uv));
    if (software_ && !AxisAligned(xf)) {
        if (indices.empty()) {
            scratchIdx_.clear();
            for (int i = 0; i < static_cast<int>(verts.size()); ++i) scratchIdx_.push_back(i);
            indices = scratchIdx_;
        }
        SubmitTexturedApart(scratch_.data(), static_cast<int>(scratch_.size()), indices.data(),
                            static_cast<int>(indices.size()), &tex);
        return;
    }
    Submit(scratch_.data(), static_cast<int>(scratch_.size()), indices.empty() ? nullptr : indices.data(),
           static_cast<int>(indices.size()), &tex);
}

void Renderer::PushClip(const Rect& screenRect) {
    Rect r = screenRect;
    if (!clips_.empty()) r = Rect::Intersect(clips_.back(), r);
    clips_.push_back(r);
    ApplyClip();
}

void Renderer::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
    ApplyClip();
}

bool Renderer::ClipEmpty() const { return !clips_.empty() && clips_.back().Empty(); }

void Renderer::ApplyClip() {
    if (!renderer_) return;
    if (probing_) {
        if (!clips_.empty()) Mix(&clips_.back(), sizeof(Rect));
        else Mix("noclip", 6);
        return;
    }
    if (clips_.empty()) {
        if (clipSet_) SDL_RenderSetClipRect(renderer_, nullptr);
        clipSet_ = false;
        return;
    }
    const Rect& r = clips_.back();
    if (r.Empty()) return;  // nothing is drawn while the clip is empty (see Submit)
    int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
    int x1 = static_cast<int>(std::ceil(r.x + r.w)), y1 = static_cast<int>(std::ceil(r.y + r.h));
    int w = std::max(1, x1 - x0), h = std::max(1, y1 - y0);
    // Lists push and pop the same clip for every item; the renderer only hears of real changes.
    if (clipSet_ && clipX_ == x0 && clipY_ == y0 && clipW_ == w && clipH_ == h) return;
    SDL_Rect sr{x0, y0, w, h};
    SDL_RenderSetClipRect(renderer_, &sr);
    clipSet_ = true;
    clipX_ = x0, clipY_ = y0, clipW_ = w, clipH_ = h;
}

void Renderer::BeginProbe() {
    probing_ = true;
    probeHash_ = 1469598103934665603ull;
}

std::uint64_t Renderer::EndProbe() {
    probing_ = false;
    clips_.clear();
    // The SDL renderer's clip is unknown after a probe: the next real draw sets it again.
    clipSet_ = true;
    clipX_ = clipY_ = clipW_ = clipH_ = -1;
    return probeHash_;
}

void Renderer::Mix(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        probeHash_ ^= p[i];
        probeHash_ *= 1099511628211ull;
    }
}

void Renderer::MixTexture(const Texture* tex) {
    const std::uint64_t id = tex ? tex->Serial() : 0;
    Mix(&id, sizeof id);
    if (tex) {
        const int size[2] = {tex->Width(), tex->Height()};
        Mix(size, sizeof size);
    }
}

SDL_Surface* Renderer::ReadPixels() const {
    if (!renderer_) return nullptr;
    Vec2 size = OutputSize();
    int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

}  // namespace engine
