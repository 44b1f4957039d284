/*
 * Arranges children in a grid, scrolls a content node inside a view, clips children to a rectangle
 * and paints a cover with a hole in it. ScrollList moves its content in world space and uses Clamp
 * to bring it back within the view; dragging leaves a velocity that Update then plays out. Clips
 * are pushed in Draw and popped in DrawAfterChildren, so the two calls must stay paired.
 * SpotlightMask keeps its hole in its own local units and uses it for both hit testing and
 * drawing.
 */
#include "engine/widgets/Containers.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "engine/Renderer.h"

namespace engine {

// ---- GridLayout ----

Vec2 GridLayout::ContentSize(int count) const {
    // At least one column, which also keeps the division below from dividing by zero.
    int cols = std::max(1, columns);
    // Rounds up, so 7 children in 3 columns take 3 rows. With cells 100 wide and spacing 10, the
    // width is 3 * 100 + 2 * 10 = 320 plus padding.
    int rows = count <= 0 ? 0 : (count + cols - 1) / cols;
    int usedCols = std::min(count, cols);
    float w = paddingLeft + paddingRight + usedCols * cellSize.x + std::max(0, usedCols - 1) * spacing.x;
    float h = paddingTop + paddingBottom + rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    return {w, h};
}

void GridLayout::Apply() {
    Node* n = Owner();
    if (!n) return;
    int count = 0;
    // Counts by the same rule the placing loop uses to skip children; if the two differed, the
    // fitted size and the centring of the last row would be wrong.
    for (auto& c : n->Children()) count += (c->ActiveSelf() && !c->IsDestroyed()) ? 1 : 0;
    int cols = std::max(1, columns);
    Vec2 content = ContentSize(count);
    if (fitContentHeight || fitContentWidth) {
        Vec2 size = n->Size();
        if (fitContentHeight) size.y = content.y;
        if (fitContentWidth) size.x = content.x;
        n->SetSize(size);
    }
    // Read after the fitting above, because centring needs the final width.
    float width = n->Size().x;
    int i = 0;
    for (auto& cptr : n->Children()) {
        Node* c = cptr.get();
        if (!c->ActiveSelf() || c->IsDestroyed()) continue;
        int row = i / cols, col = i % cols;
        // The last row may be shorter and is centred by its own width: the seventh child in 3
        // columns, with cells of 100, no padding and a width of 320, is shifted by (320 - 100) / 2
        // = 110.
        int inRow = std::min(cols, count - row * cols);
        float rowW = inRow * cellSize.x + std::max(0, inRow - 1) * spacing.x;
        float offX = childAlignment == GridAlign::UpperCenter
                         ? (width - paddingLeft - paddingRight - rowW) * 0.5f
                         : 0.0f;
        float x = paddingLeft + offX + col * (cellSize.x + spacing.x);
        // Local y points up, so rows further down have more negative values.
        float y = -(paddingTop + row * (cellSize.y + spacing.y));
        // Anchoring both corners to the parent's upper left makes the position count from there
        // and the size delta equal the cell size.
        c->SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
        c->SetSizeDelta(cellSize);
        Vec2 p = c->Pivot();
        // x and y are the cell's upper left corner, while the position set here is that of the
        // pivot. A 100 by 100 cell at (0, 0) with a centred pivot goes to (50, -50).
        c->SetAnchoredPosition({x + p.x * cellSize.x, y - (1.0f - p.y) * cellSize.y});
        ++i;
    }
}

// ---- ScrollList ----

Node* ScrollList::Content() const { return Owner() ? Owner()->Find(contentPath) : nullptr; }

void ScrollList::ScrollBy(Vec2 delta) {
    Node* c = Content();
    if (!c) return;
    // The delta is in the list's local units and the content is moved in world units. Absolute
    // values keep the direction when the node is mirrored.
    Vec2 s = Owner()->WorldScale();
    Vec2 d{horizontal ? delta.x * std::fabs(s.x) : 0.0f, vertical ? delta.y * std::fabs(s.y) : 0.0f};
    Vec3 p = c->WorldPosition();
    c->SetWorldPosition(Vec3(p.XY() + d, p.z));
    Clamp();
    onValueChanged.Invoke(NormalizedPosition());
}

void ScrollList::Clamp() {
    Node* c = Content();
    if (!c || !Owner()) return;
    Rect cr = c->WorldRect(), vr = Owner()->WorldRect();
    float dx = 0, dy = 0;
    // World y points up, so the top edge is y + h. Content that fits is held at the view's top;
    // taller content may neither drop below the top edge nor rise above the bottom one. With a
    // view from 0 to 100 and content from 20 to 320, dy is -20.
    if (cr.h <= vr.h) dy = (vr.y + vr.h) - (cr.y + cr.h);
    else if (cr.y + cr.h < vr.y + vr.h) dy = (vr.y + vr.h) - (cr.y + cr.h);
    else if (cr.y > vr.y) dy = vr.y - cr.y;
    // The same rule across, with content that fits held at the left edge.
    if (cr.w <= vr.w) dx = vr.x - cr.x;
    else if (cr.x > vr.x) dx = vr.x - cr.x;
    else if (cr.x + cr.w < vr.x + vr.w) dx = (vr.x + vr.w) - (cr.x + cr.w);
    if (!vertical) dy = 0;
    if (!horizontal) dx = 0;
    if (std::fabs(dx) > 1e-4f || std::fabs(dy) > 1e-4f) {
        Vec3 p = c->WorldPosition();
        c->SetWorldPosition(Vec3(p.x + dx, p.y + dy, p.z));
        // Speed is cleared only on the axis that was corrected, so inertia stops at an edge while
        // the other axis keeps moving.
        if (std::fabs(dx) > 1e-4f) velocity_.x = 0;
        if (std::fabs(dy) > 1e-4f) velocity_.y = 0;
    }
}

Vec2 ScrollList::NormalizedPosition() const {
    Node* c = Content();
    // Without content the answer is the upper left position, as it is for content that fits the
    // view.
    if (!c || !Owner()) return {0, 1};
    Rect cr = c->WorldRect(), vr = Owner()->WorldRect();
    float sh = cr.h - vr.h, sw = cr.w - vr.w;
    // 1 is the top and 0 the bottom. Content 300 high in a view 100 high, with its top 50 above
    // the view's, gives 1 - 50 / 200 = 0.75.
    float y = sh <= 0 ? 1.0f : 1.0f - ((cr.y + cr.h) - (vr.y + vr.h)) / sh;
    float x = sw <= 0 ? 0.0f : (vr.x - cr.x) / sw;
    return {Clamp01(x), Clamp01(y)};
}

void ScrollList::SetNormalizedPosition(Vec2 p) {
    Node* c = Content();
    if (!c || !Owner()) return;
    Rect cr = c->WorldRect(), vr = Owner()->WorldRect();
    float sh = std::max(0.0f, cr.h - vr.h), sw = std::max(0.0f, cr.w - vr.w);
    // The inverse of NormalizedPosition: 0.75 with 200 to scroll puts the content's top 50 above
    // the view's.
    float targetTop = (vr.y + vr.h) + (1.0f - Clamp01(p.y)) * sh;
    float targetLeft = vr.x - Clamp01(p.x) * sw;
    Vec3 pos = c->WorldPosition();
    float dy = vertical ? targetTop - (cr.y + cr.h) : 0.0f;
    float dx = horizontal ? targetLeft - cr.x : 0.0f;
    c->SetWorldPosition(Vec3(pos.x + dx, pos.y + dy, pos.z));
    // Drops leftover momentum, which would otherwise carry the content away from the requested
    // position.
    velocity_ = {};
    Clamp();
    onValueChanged.Invoke(NormalizedPosition());
}

void ScrollList::OnBeginDrag(PointerEvent&) {
    dragging_ = true;
    velocity_ = {};
}

void ScrollList::OnDrag(PointerEvent& e) {
    Node* c = Content();
    if (!c) return;
    Vec2 d{horizontal ? e.delta.x : 0.0f, vertical ? e.delta.y : 0.0f};
    Vec3 p = c->WorldPosition();
    c->SetWorldPosition(Vec3(p.XY() + d, p.z));
    float dt = Time::unscaledDeltaTime();
    // Averages the old velocity with this event's, so one uneven event does not decide the speed
    // at release. A zero frame time is skipped to avoid dividing by it.
    if (dt > 0) velocity_ = Vec2::Lerp(velocity_, d / dt, 0.5f);
    // Comes after the velocity update, so that dragging against an edge leaves no speed on that
    // axis.
    Clamp();
    onValueChanged.Invoke(NormalizedPosition());
}

void ScrollList::OnEndDrag(PointerEvent&) {
    dragging_ = false;
    // With inertia on, the velocity stays for Update to use.
    if (!inertia) velocity_ = {};
}

void ScrollList::OnScroll(PointerEvent& e) {
    velocity_ = {};
    // On a vertical list a positive wheel delta moves the content down, towards its top. The wheel
    // moves a list sideways only when vertical is off.
    Vec2 step = vertical ? Vec2{0.0f, -e.scrollDelta * wheelStep} : Vec2{e.scrollDelta * wheelStep, 0.0f};
    ScrollBy(step);
}

void ScrollList::Update(const FrameTime& t) {
    // Below a speed of 1 unit per second the content counts as stopped, and the branch below
    // clears the rest.
    if (!dragging_ && inertia && velocity_.LengthSquared() > 1.0f && t.unscaledDeltaTime > 0) {
        Node* c = Content();
        if (c) {
            Vec3 p = c->WorldPosition();
            c->SetWorldPosition(Vec3(p.XY() + velocity_ * t.unscaledDeltaTime, p.z));
            // decelerationRate is the share of speed left after one second, so the slowdown does
            // not depend on the frame rate: at 0.25, half a second leaves half the speed.
            velocity_ *= std::pow(decelerationRate, t.unscaledDeltaTime);
            onValueChanged.Invoke(NormalizedPosition());
        }
    } else if (!dragging_) {
        velocity_ = {};
    }
    // Runs even when nothing moves, so a change in the size of the content or the view is
    // corrected too.
    Clamp();
}

void ScrollList::Draw(Renderer& r, const DrawContext& ctx) {
    // Remembers what was really pushed, so that changing clip before DrawAfterChildren cannot
    // unbalance the clip stack.
    pushed_ = clip;
    if (clip) r.PushClip(ctx.ScreenBounds());
}

void ScrollList::DrawAfterChildren(Renderer& r, const DrawContext&) {
    if (pushed_) r.PopClip();
    pushed_ = false;
}

// ---- Mask ----

void Mask::Draw(Renderer& r, const DrawContext& ctx) {
    r.PushClip(ctx.ScreenBounds());
    pushed_ = true;
}

void Mask::DrawAfterChildren(Renderer& r, const DrawContext&) {
    if (pushed_) r.PopClip();
    pushed_ = false;
}

// ---- SpotlightMask ----

void SpotlightMask::SetHoleAround(const Node& target, float padding, Shape s) {
    Node* self = Owner();
    if (!self) return;
    Rect lr = target.LocalRect();
    // Goes from the target's local space to world space and from there into this node's local
    // space, where the hole is kept.
    Affine2D toSelf = self->WorldMatrix().Inverse() * target.WorldMatrix();
    Vec2 p[4] = {toSelf.Apply(lr.Min()), toSelf.Apply({lr.x + lr.w, lr.y}), toSelf.Apply(lr.Max()),
                 toSelf.Apply({lr.x, lr.y + lr.h})};
    // All four corners are measured, because a rotation between the two nodes can make any of them
    // the outermost.
    Vec2 mn = p[0], mx = p[0];
    for (auto& q : p) {
        mn = {std::min(mn.x, q.x), std::min(mn.y, q.y)};
        mx = {std::max(mx.x, q.x), std::max(mx.y, q.y)};
    }
    Rect r = Rect::FromMinMax(mn - Vec2{padding, padding}, mx + Vec2{padding, padding});
    if (s == Shape::Circle) {
        // Half the diagonal, so the circle encloses the whole padded rectangle: 60 by 80 gives a
        // radius of 50.
        float rad = std::sqrt(r.w * r.w + r.h * r.h) * 0.5f;
        SetHoleCircle(r.Center(), rad);
    } else {
        SetHoleRect(r);
    }
}

bool SpotlightMask::InHole(Vec2 local) const {
    if (hole.Empty()) return false;
    if (shape == Shape::Rect) return hole.Contains(local);
    Vec2 c = hole.Center();
    // The circle's radius comes from the hole's width alone.
    float rad = hole.w * 0.5f;
    return (local - c).LengthSquared() <= rad * rad;
}

bool SpotlightMask::RaycastHit(Vec2 worldPoint) const {
    Node* n = Owner();
    if (!n) return false;
    Vec2 local = n->WorldToLocal(worldPoint);
    // Only the cover itself is hit; a point in the hole is not, so the pointer can reach what lies
    // beneath.
    return n->LocalRect().Contains(local) && !InHole(local);
}

void SpotlightMask::Draw(Renderer& r, const DrawContext& ctx) {
    Color c = coverColor.WithAlpha(coverColor.a * ctx.alpha);
    const Rect& full = ctx.localRect;
    Rect h = Rect::Intersect(full, hole);
    if (hole.Empty() || h.Empty()) {
        r.FillRect(ctx.toScreen, full, c);
        return;
    }
    const Affine2D& xf = ctx.toScreen;
    // b and c are the matrix's off-diagonal terms; both are zero when there is no rotation or
    // skew.
    bool axisAligned = xf.b == 0.0f && xf.c == 0.0f;
    // The hole lies wholly inside the cover (it is not cut by the cover's own edges).
    bool holeInside = hole.x >= full.x && hole.y >= full.y && hole.x + hole.w <= full.x + full.w &&
                      hole.y + hole.h <= full.y + full.h;
    if (axisAligned) {
        // Put the hole's edges on whole pixels so the bands and the corner pieces meet without seams.
        Affine2D inv = xf.Inverse();
        Vec2 a = xf.Apply(h.Min()), b = xf.Apply(h.Max());
        Vec2 ra{std::round(a.x), std::round(a.y)}, rb{std::round(b.x), std::round(b.y)};
        Vec2 la = inv.Apply(ra), lb = inv.Apply(rb);
        // Minimum and maximum are taken again because a transform that flips an axis swaps the
        // corners.
        h = Rect::FromMinMax({std::min(la.x, lb.x), std::min(la.y, lb.y)}, {std::max(la.x, lb.x), std::max(la.y, lb.y)});
    }
    // Four bands around the hole's bounding box.
    Rect bands[4] = {{full.x, full.y, full.w, h.y - full.y},                              // below
                     {full.x, h.y + h.h, full.w, full.y + full.h - (h.y + h.h)},          // above
                     {full.x, h.y, h.x - full.x, h.h},                                     // left
                     {h.x + h.w, h.y, full.x + full.w - (h.x + h.w), h.h}};                // right
    // A circle is drawn from a pixel picture only when it is upright and whole; otherwise its
    // surroundings are filled with triangles.
    bool pictureCorner = shape == Shape::Circle && axisAligned && holeInside;
    for (const Rect& b : bands) {
        if (b.w <= 0 || b.h <= 0) continue;
        if (shape == Shape::Circle && !pictureCorner) {
            r.FillTriangle(xf, b.Min(), {b.x + b.w, b.y}, b.Max(), c);
            r.FillTriangle(xf, b.Min(), b.Max(), {b.x, b.y + b.h}, c);
        } else {
            r.FillRect(xf, b, c);
        }
    }
    if (pictureCorner) {
        // The picture has exactly the pixel size of the square on screen (a 1:1 copy, no scaling).
        Vec2 sa = xf.Apply(h.Min()), sb = xf.Apply(h.Max());
        int pw = static_cast<int>(std::fabs(std::round(sb.x) - std::round(sa.x)));
        int ph = static_cast<int>(std::fabs(std::round(sb.y) - std::round(sa.y)));
        if (pw > 0 && ph > 0 && pw <= 4096 && ph <= 4096) {
            Color base = coverColor;
            // Painted again only when the pixel size or the cover colour changes. The node's alpha
            // is left out of the picture and applied when drawing, so a fade does not repaint it.
            if (!corner_ || pw != cornerSize_ || ph != cornerHeight_ || !(base == cornerColor_)) {
                SDL_Surface* sf = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_ARGB8888);
                if (sf) {
                    float rx = static_cast<float>(pw) * 0.5f, ry = static_cast<float>(ph) * 0.5f;
                    std::uint32_t rgb = (std::uint32_t(Color::ToByte(base.r)) << 16) |
                                        (std::uint32_t(Color::ToByte(base.g)) << 8) | Color::ToByte(base.b);
                    for (int y = 0; y < ph; ++y) {
                        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(sf->pixels) + y * sf->pitch);
                        for (int x = 0; x < pw; ++x) {
                            // The added 0.5 samples the middle of each pixel; dividing by the
                            // radii makes the circle's edge lie at distance 1.
                            float dx = (static_cast<float>(x) + 0.5f - rx) / rx, dy = (static_cast<float>(y) + 0.5f - ry) / ry;
                            float dist = std::sqrt(dx * dx + dy * dy) * std::min(rx, ry);  // in pixels, roughly
                            // Gives the edge a ramp one pixel wide: with a radius of 50, a
                            // distance of 49.5 is clear, 50 is half covered and 50.5 is full.
                            float cover = std::clamp(dist - std::min(rx, ry) + 0.5f, 0.0f, 1.0f);
                            std::uint32_t a = Color::ToByte(base.a * cover);
                            row[x] = (a << 24) | rgb;
                        }
                    }
                    corner_ = MakeTexture(sf);
                    cornerSize_ = pw;
                    cornerHeight_ = ph;
                    cornerColor_ = base;
                }
            }
            if (corner_) r.DrawTexture(xf, *corner_, h, Color(1, 1, 1, ctx.alpha));
        }
        if (showHoleEdge) {
            r.DrawEllipse(xf, h.Center(), {h.w * 0.5f, h.h * 0.5f}, edgeColor.WithAlpha(edgeColor.a * ctx.alpha), 3.0f);
        }
        return;
    }
    if (shape == Shape::Circle) {
        // Fill between the circle and its bounding square, one ray at a time (corners are rays too).
        const float kPi = 3.14159265358979323846f;
        Vec2 ctr = h.Center();
        float rad = hole.w * 0.5f;
        Vec2 half{h.w * 0.5f, h.h * 0.5f};
        // Rays are 5.625 degrees apart, so every eighth one lies on a multiple of 45 degrees and a
        // square's corners are met exactly.
        const int n = 64;
        auto onSquare = [&](float ang) {
            Vec2 d{std::cos(ang), std::sin(ang)};
            // The nearer side ends the ray: at 45 degrees with half sizes of 50 it is about 70.7
            // long. A ray parallel to a side never meets it, hence the huge value in place of a
            // division by almost zero.
            float t = std::min(std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : 1e30f,
                               std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : 1e30f);
            return ctr + d * t;
        };
        for (int i = 0; i < n; ++i) {
            float a0 = 2 * kPi * static_cast<float>(i) / n, a1 = 2 * kPi * static_cast<float>(i + 1) / n;
            Vec2 p0 = ctr + Vec2{std::cos(a0), std::sin(a0)} * rad;
            Vec2 p1 = ctr + Vec2{std::cos(a1), std::sin(a1)} * rad;
            Vec2 q0 = onSquare(a0), q1 = onSquare(a1);
            // The piece between two neighbouring rays has four corners, two on the circle and two
            // on the square, and is filled as two triangles.
            r.FillTriangle(ctx.toScreen, p0, q0, q1, c);
            r.FillTriangle(ctx.toScreen, p0, q1, p1, c);
        }
        if (showHoleEdge) r.DrawEllipse(ctx.toScreen, ctr, {rad, rad}, edgeColor.WithAlpha(edgeColor.a * ctx.alpha), 3.0f);
    } else if (showHoleEdge) {
        r.DrawRect(ctx.toScreen, h, edgeColor.WithAlpha(edgeColor.a * ctx.alpha), 3.0f);
    }
}

}  // namespace engine
