#pragma once
// A text block: Noto Sans CJK SC, size, colour, alignment, "\r\n"/"\n" breaks, wrapping in the rect's width,
// rich text (<color=#RRGGBBAA>, <b>), preferred width/height. The rendered picture is cached and remade only
// when the text or its look changes.
#include <string>
#include <vector>

#include "engine/Texture.h"
#include "engine/widgets/Graphic.h"

namespace engine {

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// Font files (overridable for tests or other platforms).
struct Fonts {
    static void SetPaths(std::string regular, std::string bold, int faceIndex);
    static const std::string& RegularPath();
    static const std::string& BoldPath();
    static int FaceIndex();
    static void ClearCache();
};

class Text : public ComponentOf<Text, Graphic> {
public:
    int fontSize = 28;  // layout units
    bool bold = false;
    TextAlign alignment = TextAlign::MiddleCenter;
    bool richText = true;
    bool wrap = true;           // wrap at the rect's width
    float lineSpacing = 1.0f;
    bool shadow = false;        // soft drop shadow under the glyphs
    Color shadowColor{0, 0, 0, 0.6f};
    Vec2 shadowOffset{2.0f, -2.0f};

    Text() { raycastTarget = false; }
    explicit Text(std::string text, int size = 28) : fontSize(size) {
        raycastTarget = false;
        text_ = std::move(text);
    }

    void SetText(std::string text) { text_ = std::move(text); }
    const std::string& GetText() const { return text_; }

    // Width of the longest line without wrapping, and the height of the block wrapped at the current width.
    float PreferredWidth() const;
    float PreferredHeight() const;
    // The lines as they are laid out at the current width (rich tags removed), for tests and tools.
    std::vector<std::string> WrappedLines() const;
    // Size of the drawn block in layout units (after the last draw or measure).
    Vec2 RenderedSize() const;

    void Draw(Renderer& r, const DrawContext& ctx) override;
    const char* TypeName() const override { return "Text"; }
    // How many times the picture was rebuilt (for tests of the cache).
    int RebuildCount() const { return rebuilds_; }

private:
    struct Key {
        int pixelSize = 0;
        bool bold = false;
        bool rich = true;
        Color color;
        int align = 0;
        int wrapWidth = 0;  // pixels; 0: no wrapping
        float spacing = 1.0f;
        bool operator==(const Key&) const = default;
    };
    Key MakeKey(float pixelScale, float width) const;
    void Rebuild(const Key& key);

    std::string text_;
    std::string cachedText_;
    Key cachedKey_;
    TexturePtr cached_;
    bool hasCache_ = false;
    float cachedScale_ = 1.0f;
    int rebuilds_ = 0;
};

}  // namespace engine
