/*
 * Paints a node's rect with a picture or, when no picture path is set, with a flat colour. Setting
 * a path only records it; Resolve loads the texture when it is first drawn, measured or asked for,
 * which is why it is const and works on mutable fields. Draw settles the colour, texture and
 * destination rect, then either paints the whole rect or hands them to DrawFilled for a partial
 * bar or radial sweep.
 */
#include "engine/widgets/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"

namespace engine {

void Image::SetPicture(const std::string& path) {
    path_ = path;
    texture_ = nullptr;
    pending_ = !path.empty();
}

void Image::Resolve() const {
    if (!pending_) return;
    // Cleared before loading, so a picture that fails to load is tried once, not on each draw;
    // SetPicture with a non-empty path arms it again.
    pending_ = false;
    texture_ = Resources::LoadPicture(path_);
}

void Image::SetTexture(TexturePtr tex, std::string pathLabel) {
    texture_ = std::move(tex);
    path_ = std::move(pathLabel);
    pending_ = false;
}

void Image::SetNativeSize() {
    Resolve();
    if (!texture_ || !Owner()) return;
    Owner()->SetSize({static_cast<float>(texture_->Width()), static_cast<float>(texture_->Height())});
}

void Image::Draw(Renderer& r, const DrawContext& ctx) {
    Color c = DrawColor(ctx);
    if (c.a <= 0.0f) return;
    // Tested before Resolve, so a picture outside the clip is not loaded by drawing until it comes
    // into view.
    if (const Rect* clip = r.CurrentClip(); clip && !clip->Overlaps(ctx.ScreenBounds())) return;
    Resolve();
    if (!path_.empty() && !texture_) return;  // a missing picture stays empty
    const Texture* tex = texture_.get();
    if (tex && grey) {
        if (auto g = texture_->Grey()) tex = g.get();
    }
    Rect dst = ctx.localRect;
    if (tex && preserveAspect && tex->Width() > 0 && tex->Height() > 0 && dst.w > 0 && dst.h > 0) {
        float ar = static_cast<float>(tex->Width()) / static_cast<float>(tex->Height());
        // A 200x100 picture has ratio 2; in a 300x100 rect the ratio is 3, so the height decides,
        // the width becomes 200 and x moves by 50 to centre it.
        if (dst.w / dst.h > ar) {
            float w = dst.h * ar;
            dst.x += (dst.w - w) * 0.5f;
            dst.w = w;
        } else {
            float h = dst.w / ar;
            dst.y += (dst.h - h) * 0.5f;
            dst.h = h;
        }
    }
    if (fillMethod != FillMethod::None && fillAmount < 1.0f) {
        DrawFilled(r, ctx, tex, c, dst);
        return;
    }
    if (tex) r.DrawTexture(ctx.toScreen, *tex, dst, c);
    else if (grey) {
        float l = c.r * 0.299f + c.g * 0.587f + c.b * 0.114f;
        r.FillRect(ctx.toScreen, dst, Color(l, l, l, c.a));
    } else {
        r.FillRect(ctx.toScreen, dst, c);
    }
}

void Image::DrawFilled(Renderer& r, const DrawContext& ctx, const Texture* tex, Color c, const Rect& dst) {
    float amount = Clamp01(fillAmount);
    if (amount <= 0.0f) return;
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        Rect part = dst;
        float u0 = 0, u1 = 1, v0 = 0, v1 = 1;  // v measured from the bottom here
        if (fillMethod == FillMethod::Horizontal) {
            part.w = dst.w * amount;
            if (fillOrigin == 1) part.x = dst.x + dst.w - part.w, u0 = 1 - amount;
            else u1 = amount;
        } else {
            part.h = dst.h * amount;
            if (fillOrigin == 1) part.y = dst.y + dst.h - part.h, v0 = 1 - amount;
            else v1 = amount;
        }
        if (!tex) {
            r.FillRect(ctx.toScreen, part, c);
            return;
        }
        float tw = static_cast<float>(tex->Width()), th = static_cast<float>(tex->Height());
        // Source rows count from the top while v counts from the bottom, hence 1 - v1. For a
        // picture 100 high with a quarter fill from the bottom, the source starts at row 75 and is
        // 25 high, so the picture is uncovered rather than squeezed.
        Rect src{u0 * tw, (1 - v1) * th, (u1 - u0) * tw, (v1 - v0) * th};
        r.DrawTexture(ctx.toScreen, *tex, part, src, c);
        return;
    }
    // Radial: a fan from the centre over the rect's outline, from the origin direction.
    const float kPi = 3.14159265358979323846f;
    float startDeg[4] = {270.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left (counter-clockwise degrees)
    float start = startDeg[std::clamp(fillOrigin, 0, 3)];
    float sweep = 360.0f * amount * (fillClockwise ? -1.0f : 1.0f);
    Vec2 center = dst.Center();
    auto boundary = [&](float deg) {
        float a = deg * kPi / 180.0f;
        Vec2 d{std::cos(a), std::sin(a)};
        float hx = dst.w * 0.5f, hy = dst.h * 0.5f;
        float tx = std::fabs(d.x) > 1e-6f ? hx / std::fabs(d.x) : 1e30f;
        float ty = std::fabs(d.y) > 1e-6f ? hy / std::fabs(d.y) : 1e30f;
        // The ray ends at whichever side it meets first. In a 100x50 rect at 45 degrees, tx is
        // about 70.7 and ty about 35.4, so it stops on a horizontal edge. The 1e30 covers rays
        // parallel to a side, where dividing would fail.
        float t = std::min(tx, ty);
        return center + d * t;
    };
    // Angles of the corners relative to the centre.
    float cornerDeg[4];
    {
        float ax = std::atan2(dst.h * 0.5f, dst.w * 0.5f) * 180.0f / kPi;
        cornerDeg[0] = ax;
        cornerDeg[1] = 180.0f - ax;
        cornerDeg[2] = 180.0f + ax;
        cornerDeg[3] = 360.0f - ax;
    }
    // Scratch lists kept between draws (the frame path does not allocate once warm).
    static thread_local std::vector<float> angles;
    static thread_local std::vector<Renderer::TexVertex> verts;
    static thread_local std::vector<int> idx;
    angles.clear();
    verts.clear();
    idx.clear();
    angles.push_back(0.0f);
    float total = std::fabs(sweep);
    float dir = sweep < 0 ? -1.0f : 1.0f;
    for (int turn = 0; turn < 2; ++turn) {
        for (float cd : cornerDeg) {
            // offset of this corner from the start, walking in the sweep direction
            float off = std::fmod((cd - start) * dir + 720.0f, 360.0f) + 360.0f * static_cast<float>(turn);
            // Corners strictly inside the sweep become rim points, otherwise the fan would cut
            // straight across them. In a square filled a quarter clockwise from the bottom, total
            // is 90 and the corner at 225 degrees has offset 45, so it is kept; the one at 315 has
            // offset 315 and is dropped.
            if (off > 0.0f && off < total) angles.push_back(off);
        }
    }
    angles.push_back(total);
    // Corners are collected in a fixed order, not the walking order, so they must be sorted before
    // the rim is built.
    std::sort(angles.begin(), angles.end());
    auto uvOf = [&](Vec2 p) {
        return Vec2{dst.w > 0 ? (p.x - dst.x) / dst.w : 0.0f, dst.h > 0 ? 1.0f - (p.y - dst.y) / dst.h : 0.0f};
    };
    verts.push_back({center, uvOf(center)});
    for (float off : angles) {
        Vec2 p = boundary(start + off * dir);
        verts.push_back({p, uvOf(p)});
    }
    // Vertex 0 is the centre and is shared by each triangle, so it has to be pushed first.
    for (int i = 1; i + 1 < static_cast<int>(verts.size()); ++i) {
        idx.push_back(0);
        idx.push_back(i);
        idx.push_back(i + 1);
    }
    if (tex) {
        r.DrawTexturedTriangles(ctx.toScreen, *tex, verts, idx, c);
    } else {
        // The fan from the centre is exactly how a polygon starting at the centre is filled: one draw.
        static thread_local std::vector<Vec2> fan;
        fan.clear();
        for (const auto& v : verts) fan.push_back(v.pos);
        r.FillPolygon(ctx.toScreen, fan, c);
    }
}

}  // namespace engine
