#pragma once
// Drawing primitives over SDL2's renderer. The same code draws into a window and, headless, into a software
// surface. Every primitive takes a transform from its local coordinates to screen pixels (y down); pass
// Affine2D::Identity() to draw in screen pixels directly. Colours carry alpha and are blended.
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/Texture.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Vertex;
struct SDL_Texture;
struct SDL_Color;

namespace engine {

class Renderer {
public:
    // Wraps an SDL renderer (not owned). `target` is the ARGB8888 surface a software renderer made with
    // SDL_CreateSoftwareRenderer draws into (not owned; full-surface viewport, no render scale): opaque
    // fills and solid shapes are then written into it directly, pixel for pixel what SDL would write, without
    // SDL's per-triangle scan of the whole bounding box.
    explicit Renderer(SDL_Renderer* renderer, SDL_Surface* target = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SDL_Renderer* Native() const { return renderer_; }
    std::uint64_t Serial() const { return serial_; }
    // Output size in pixels.
    Vec2 OutputSize() const;

    void Clear(Color c);

    // ---- shapes ----
    void FillRect(const Affine2D& xf, const Rect& r, Color c);
    void DrawRect(const Affine2D& xf, const Rect& r, Color c, float thickness = 1.0f);
    void DrawLine(const Affine2D& xf, Vec2 a, Vec2 b, Color c, float thickness = 1.0f);
    void FillTriangle(const Affine2D& xf, Vec2 a, Vec2 b, Vec2 c, Color col);
    // Convex polygon, points in order (either winding).
    void FillPolygon(const Affine2D& xf, std::span<const Vec2> points, Color c);
    void FillCircle(const Affine2D& xf, Vec2 center, float radius, Color c);
    void FillEllipse(const Affine2D& xf, Vec2 center, Vec2 radii, Color c);
    void DrawEllipse(const Affine2D& xf, Vec2 center, Vec2 radii, Color c, float thickness = 1.0f);
    // The band between two ellipses around one centre (an outline ring; the inside stays untouched).
    void FillEllipseRing(const Affine2D& xf, Vec2 center, Vec2 outerRadii, Vec2 innerRadii, Color c);
    // Rounded rectangle (corner radius in local units).
    void FillRoundedRect(const Affine2D& xf, const Rect& r, float radius, Color c);
    // The band of a rounded rectangle `thickness` wide along its edge (the inside stays untouched).
    void FillRoundedRectRing(const Affine2D& xf, const Rect& r, float radius, float thickness, Color c);
    // Rectangle with a vertical gradient (top colour, bottom colour; "top" is local max y).
    void FillGradientRect(const Affine2D& xf, const Rect& r, Color top, Color bottom);
    void FillRoundedGradientRect(const Affine2D& xf, const Rect& r, float radius, Color top, Color bottom);
    // Convex polygon with a colour per point (blended across the inside).
    void FillPolygon(const Affine2D& xf, std::span<const Vec2> points, std::span<const Color> colors);

    // ---- pictures ----
    // Draws the whole texture (or `src`, in texture pixels with y down) into local rect `dst` (y up: the
    // top of the picture goes to dst's max y). Tint multiplies the pixels.
    void DrawTexture(const Affine2D& xf, const Texture& tex, const Rect& dst, Color tint = Color::White());
    void DrawTexture(const Affine2D& xf, const Texture& tex, const Rect& dst, const Rect& src, Color tint);
    // Triangles with texture coordinates (u, v in 0..1, v down), local positions.
    struct TexVertex {
        Vec2 pos;
        Vec2 uv;
    };
    void DrawTexturedTriangles(const Affine2D& xf, const Texture& tex, std::span<const TexVertex> verts,
                               std::span<const int> indices, Color tint);

    // ---- clipping (screen pixels; nested clips intersect) ----
    void PushClip(const Rect& screenRect);
    void PopClip();
    bool ClipEmpty() const;  // the current clip rect has no area: drawing can be skipped
    const Rect* CurrentClip() const { return clips_.empty() ? nullptr : &clips_.back(); }

    // A texture from a surface (takes ownership).
    TexturePtr CreateTexture(SDL_Surface* surface) { return MakeTexture(surface); }

    // Reads the current output into a new ARGB8888 surface (caller frees it).
    SDL_Surface* ReadPixels() const;

    // Overwrite mode: pixels are written as they are, alpha included, without blending (for drawing into
    // pictures that are blended later).
    void SetOverwrite(bool on);

    // Probe: between BeginProbe and EndProbe nothing is drawn; every drawing call only adds what it
    // would draw (positions, colours, pictures, clips) to a hash. Two probes of the same picture give
    // the same hash, so a frame loop can tell that nothing on the screen changed and skip drawing it.
    void BeginProbe();
    std::uint64_t EndProbe();
    bool Probing() const { return probing_; }

    // Frame statistics.
    std::uint64_t DrawCalls() const { return drawCalls_; }
    void ResetStats() { drawCalls_ = 0; }

private:
    // Draws triangles; may snap the vertex positions in place.
    void Submit(SDL_Vertex* verts, int count, const int* indices, int indexCount, const Texture* tex);
    void ApplyClip();
    void SetTint(SDL_Texture* t, SDL_Color c);
    SDL_Texture* SolidTexture(SDL_Color c);
    void SubmitTexturedApart(const SDL_Vertex* verts, int count, const int* indices, int indexCount,
                             const Texture* tex);
    void FillBand(std::span<const Vec2> outer, std::span<const Vec2> inner, const Affine2D& xf, Color c);
    void SetOpaque(bool opaque);
    // Direct writes into the target surface: the pixel rect they may touch (surface cut by the clip), or
    // false when they cannot be used now (no target, probing, an empty clip).
    bool DirectBounds(int& x0, int& y0, int& x1, int& y1);
    void DirectFill(int x0, int y0, int x1, int y1, std::uint32_t pixel);
    // Triangles of one colour (snapped vertices): true when drawn directly.
    bool DirectTriangles(const SDL_Vertex* verts, int count, const int* indices, int indexCount);
    void Mix(const void* data, std::size_t bytes);
    void MixTexture(const Texture* tex);
    bool probing_ = false;
    std::uint64_t probeHash_ = 0;
    bool opaqueMode_ = false;
    bool overwrite_ = false;
    bool software_ = false;  // SDL's software renderer (headless, or a window without a GPU)

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* target_ = nullptr;
    SDL_Surface* blendScratch_ = nullptr;  // blended triangles are drawn into it before SDL blends them
    std::uint64_t serial_ = 0;
    std::vector<Rect> clips_;
    bool clipSet_ = false;  // the clip rect the SDL renderer has now
    int clipX_ = 0, clipY_ = 0, clipW_ = 0, clipH_ = 0;
    std::vector<SDL_Vertex> scratch_;
    std::vector<int> scratchIdx_;
    std::vector<Vec2> scratchPts_;
    std::vector<SDL_Vertex> apart_;
    std::vector<int> apartIdx_;
    // One-pixel pictures of opaque colours (software renderer); they go with the SDL renderer.
    std::unordered_map<std::uint32_t, SDL_Texture*> solid_;
    std::uint64_t drawCalls_ = 0;
};

}  // namespace engine
