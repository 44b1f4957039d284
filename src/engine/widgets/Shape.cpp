/*
 * Draws a filled shape with an optional outline, normally by copying a picture of it painted
 * beforehand. Draw works out the tinted colours and a pixel size near the on-screen one, hashes
 * them with the other look settings into a key and searches for a picture under that key. On a
 * miss DrawShape paints one through a software renderer; the same DrawShape paints straight to the
 * target when no usable picture size exists. The map shared by the shapes holds weak pointers, so
 * a picture lives as long as some Shape keeps it in cache_.
 */
#include "engine/widgets/Shape.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/Renderer.h"

namespace engine {

namespace {

// The result depends on the order of the calls, so a 10 by 20 picture and a 20 by 10 one get
// different keys.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}
// Hashes the exact bit pattern, so even the smallest change of a value feeds a different number
// into the key.
std::uint64_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
std::uint64_t HashColor(std::uint64_t h, Color c) {
    return Mix(Mix(Mix(Mix(h, Bits(c.r)), Bits(c.g)), Bits(c.b)), Bits(c.a));
}

// Shared pictures of shapes by look; entries die with their last user.
std::unordered_map<std::uint64_t, std::weak_ptr<Texture>>& Cache() {
    static std::unordered_map<std::uint64_t, std::weak_ptr<Texture>> cache;
    return cache;
}

}  // namespace

void Shape::DrawShape(Renderer& r, const Affine2D& xf, const Rect& rc, Color top, Color bottom, Color outline,
                      float outlineW, float radius) const {
    // An opaque fill covers the middle of a full outline-coloured shape drawn first. A see-through fill
    // must not show the outline colour behind it, so then only the outline band is drawn.
    const bool ringOnly = top.a < 1.0f || bottom.a < 1.0f;
    switch (kind) {
        case Kind::Rect:
            if (outlineW > 0 && !ringOnly) {
                r.FillRect(xf, rc, outline);
            } else if (outlineW > 0) {
                // Limited to half the shorter side so that opposite bands meet but do not overlap:
                // an outline of 8 on a rect 10 high becomes 5.
                float w = std::min(outlineW, std::min(rc.w, rc.h) * 0.5f);
                r.FillRect(xf, {rc.x, rc.y, rc.w, w}, outline);
                r.FillRect(xf, {rc.x, rc.y + rc.h - w, rc.w, w}, outline);
                // The side bands leave out the corners, which the top and bottom bands already
                // cover; a see-through outline would otherwise be blended twice there.
                r.FillRect(xf, {rc.x, rc.y + w, w, rc.h - 2 * w}, outline);
                r.FillRect(xf, {rc.x + rc.w - w, rc.y + w, w, rc.h - 2 * w}, outline);
            }
            {
                Rect inner{rc.x + outlineW, rc.y + outlineW, rc.w - 2 * outlineW, rc.h - 2 * outlineW};
                if (gradient) r.FillGradientRect(xf, inner, top, bottom);
                else r.FillRect(xf, inner, top);
            }
            break;
        case Kind::Ellipse: {
            Vec2 radii = rc.Size() * 0.5f - Vec2{outlineW, outlineW};
            if (outlineW > 0 && !ringOnly) r.FillEllipse(xf, rc.Center(), rc.Size() * 0.5f, outline);
            else if (outlineW > 0) r.FillEllipseRing(xf, rc.Center(), rc.Size() * 0.5f, radii, outline);
            // An ellipse has no gradient fill here, so a gradient is flattened to the average of
            // its two colours.
            Color mid = gradient ? Color((top.r + bottom.r) * 0.5f, (top.g + bottom.g) * 0.5f,
                                         (top.b + bottom.b) * 0.5f, (top.a + bottom.a) * 0.5f)
                                 : top;
            r.FillEllipse(xf, rc.Center(), radii, mid);
            break;
        }
        case Kind::RoundedRect: {
            // A 100 by 20 rect with radius 12 gets 10, at which its short ends are half circles.
            float rad = std::min(radius, std::min(rc.w, rc.h) * 0.5f);
            if (outlineW > 0 && !ringOnly) r.FillRoundedRect(xf, rc, rad, outline);
            else if (outlineW > 0) r.FillRoundedRectRing(xf, rc, rad, outlineW, outline);
            Rect inner{rc.x + outlineW, rc.y + outlineW, rc.w - 2 * outlineW, rc.h - 2 * outlineW};
            // Taking the outline off the radius keeps the band equally wide around the corners:
            // radius 12 with outline 3 gives 9 inside. An outline wider than the radius gives
            // square inner corners.
            float irad = std::max(0.0f, rad - outlineW);
            if (!gradient) r.FillRoundedRect(xf, inner, irad, top);
            else r.FillRoundedGradientRect(xf, inner, irad, top, bottom);
            break;
        }
    }
}

void Shape::Draw(Renderer& r, const DrawContext& ctx) {
    Color top = color * stateTint;
    Color bottom = gradient ? bottomColor * stateTint : top;
    Color outline = outlineColor;
    if (top.a <= 0.0f && bottom.a <= 0.0f && outlineWidth <= 0.0f) return;
    if (ctx.alpha <= 0.0f) return;
    if (const Rect* clip = r.CurrentClip(); clip && !clip->Overlaps(ctx.ScreenBounds())) return;
    const Affine2D& xf = ctx.toScreen;
    const Rect& rc = ctx.localRect;
    // The picture is made near the on-screen pixel size and then drawn with the full transform. The size
    // is rounded in quarter steps of log2 so that a node pulsing in scale keeps one picture.
    float sx = std::sqrt(xf.a * xf.a + xf.b * xf.b), sy = std::sqrt(xf.c * xf.c + xf.d * xf.d);
    auto quantise = [](float v) {
        if (v <= 0.0f) return 0.0f;
        return std::exp2(std::round(std::log2(v) * 4.0f) / 4.0f);
    };
    float scale = quantise(std::min(sx, sy));
    float ratio = std::min(sx, sy) > 0 ? std::max(sx, sy) / std::min(sx, sy) : 1.0f;
    // The smaller axis gets the rounded scale and the larger one follows by ratio, which keeps the
    // proportions: sx 2 and sy 1 give qx 2 and qy 1. For example, a scale of 1.05 rounds to 1, and
    // 1.1 to about 1.19.
    float qx = sx <= sy ? scale : scale * ratio, qy = sy <= sx ? scale : scale * ratio;
    int pw = static_cast<int>(std::lround(rc.w * qx)), ph = static_cast<int>(std::lround(rc.h * qy));
    if (xf.b == 0.0f && xf.c == 0.0f && std::fabs(qx - sx) < 1e-4f && std::fabs(qy - sy) < 1e-4f) {
        // Unscaled on screen: exactly the size of the (pixel-snapped) place it is copied to, so the copy is 1:1.
        Vec2 sa = xf.Apply(rc.Min()), sb = xf.Apply(rc.Max());
        // The edges are rounded one by one, not the width: from 0.3 to 10.7 they land on 0 and 11,
        // giving 11 pixels, where rounding the width 10.4 would give 10.
        pw = static_cast<int>(std::fabs(std::round(sb.x) - std::round(sa.x)));
        ph = static_cast<int>(std::fabs(std::round(sb.y) - std::round(sa.y)));
    }
    // Without a usable picture size the shape is painted directly. No picture tint is applied on
    // this path, so the context's alpha has to go into the colours themselves.
    if (pw <= 0 || ph <= 0 || pw > 4096 || ph > 4096 || !r.Native()) {
        auto fade = [&](Color c) { return c.WithAlpha(c.a * ctx.alpha); };
        DrawShape(r, xf, rc, fade(top), fade(bottom), fade(outline), outlineWidth, cornerRadius);
        return;
    }
    // ctx.alpha is left out of the key because it is applied when the picture is copied; a fading
    // node therefore keeps one picture. Tints are part of the colours, so a change of stateTint
    // selects another.
    std::uint64_t key = Mix(Mix(Mix(static_cast<std::uint64_t>(pw), static_cast<std::uint64_t>(ph)),
                                static_cast<std::uint64_t>(kind)),
                            Mix(Bits(cornerRadius * scale), Bits(outlineWidth * scale)));
    key = HashColor(HashColor(HashColor(Mix(key, gradient ? 1 : 0), top), bottom), outline);
    if (!cache_ || key != cacheKey_) {
        auto& cache = Cache();
        std::shared_ptr<Texture> tex;
        // An entry may outlive its picture; lock() then gives null and the picture is painted
        // again under the same key.
        if (auto it = cache.find(key); it != cache.end()) tex = it->second.lock();
        if (!tex) {
            SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!surf) return;
            SDL_FillRect(surf, nullptr, 0);
            if (SDL_Renderer* sw = SDL_CreateSoftwareRenderer(surf)) {
                {
                    Renderer pr(sw);
                    pr.SetOverwrite(true);
                    Affine2D px{1, 0, 0, -1, 0, static_cast<float>(ph)};  // y up, origin bottom-left
                    Rect local{0, 0, static_cast<float>(pw), static_cast<float>(ph)};
                    DrawShape(pr, px, local, top, bottom, outline, outlineWidth * scale, cornerRadius * scale);
                }
                SDL_RenderPresent(sw);
                SDL_DestroyRenderer(sw);
            }
            tex = MakeTexture(surf);
            // Dead entries are swept out only when the map has grown past 4096; entries still in
            // use stay.
            if (cache.size() > 4096) {
                std::erase_if(cache, [](const auto& kv) { return kv.second.expired(); });
            }
            cache[key] = tex;
        }
        cache_ = tex;
        cacheKey_ = key;
    }
    r.DrawTexture(xf, *cache_, rc, Color(1, 1, 1, ctx.alpha));
}

}  // namespace engine
