#pragma once
// A picture (or a plain colour rectangle when no picture path is set) filling the node's rect, with an
// optional fill amount (horizontal, vertical or radial: cool-down sweeps) and a grey material.
#include <string>

#include "engine/Texture.h"
#include "engine/widgets/Graphic.h"

namespace engine {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
// Where the fill starts: Horizontal 0 left / 1 right; Vertical 0 bottom / 1 top;
// Radial360 0 bottom, 1 right, 2 top, 3 left.
class Image : public ComponentOf<Image, Graphic> {
public:
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool grey = false;            // draw in grey (the "disabled" material)
    bool preserveAspect = false;  // fit the picture inside the rect keeping its proportions

    // Names a picture by resource path; a missing picture draws nothing. An empty path clears it.
    // The picture is loaded (or painted, for generated art) when it is first needed: drawn, measured
    // or asked for, so screens built hidden cost nothing until they are shown.
    void SetPicture(const std::string& path);
    const std::string& PicturePath() const { return path_; }
    void SetTexture(TexturePtr tex, std::string pathLabel = {});
    const TexturePtr& GetTexture() const {
        Resolve();
        return texture_;
    }
    bool HasPicture() const { return GetTexture() != nullptr; }
    // Whether the named picture has been loaded yet.
    bool PictureLoaded() const { return !pending_; }
    // Sizes the node to the picture's pixel size.
    void SetNativeSize();
    void SetFillAmount(float v) { fillAmount = Clamp01(v); }

    void Draw(Renderer& r, const DrawContext& ctx) override;
    const char* TypeName() const override { return "Image"; }

private:
    void DrawFilled(Renderer& r, const DrawContext& ctx, const Texture* tex, Color c, const Rect& dst);
    void Resolve() const;
    std::string path_;
    mutable TexturePtr texture_;
    mutable bool pending_ = false;
};

}  // namespace engine
