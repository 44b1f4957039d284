/*
 * Lays out styled text, paints it into one picture and draws that picture aligned in the node's
 * rect. Draw turns the transform into a pixel scale and a Key, and calls Rebuild when the key or
 * the text differs from the cached one. Rebuild parses the markup into runs, breaks them into
 * lines with LayoutLines, sizes the block with MeasureBlock and paints it run by run. The
 * measuring methods use the same layout steps at scale 1, without touching the picture. Opened
 * fonts and glyph advances live in one FontState shared by the Text objects.
 */
#include "engine/widgets/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/widgets/RichText.h"

namespace engine {

namespace {

// Font settings together with what was loaded under them. The cached fonts and advances hold only
// for the current paths and face, so a change of these must go through Clear first.
struct FontState {
    std::string regular = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    std::string boldPath = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
    int face = 2;  // Noto Sans CJK SC in the collection
    std::map<std::pair<int, bool>, TTF_Font*> fonts;
    std::unordered_map<std::uint64_t, int> advances;  // (size, bold, code point) -> advance
    bool warned = false;
    ~FontState() { Clear(); }
    void Clear() {
        // SDL_ttf must still be running when a font is closed. If it has been shut down already,
        // for instance before this static object is destroyed, the pointers are just dropped.
        if (TTF_WasInit()) {
            for (auto& [k, f] : fonts) {
                if (f) TTF_CloseFont(f);
            }
        }
        fonts.clear();
        advances.clear();
    }
};

FontState& F() {
    static FontState s;
    return s;
}

// Returns the shared font for a size and weight, opening it on first use. The font stays owned by
// FontState, so callers must not close it or keep it beyond Clear. A null result means that it
// could not be opened.
TTF_Font* GetFont(int px, bool bold) {
    px = std::clamp(px, 4, 512);
    auto& st = F();
    auto key = std::make_pair(px, bold);
    if (auto it = st.fonts.find(key); it != st.fonts.end()) return it->second;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        LogError(std::string("font system could not start: ") + TTF_GetError());
        st.fonts[key] = nullptr;
        return nullptr;
    }
    const std::string& path = bold ? st.boldPath : st.regular;
    TTF_Font* f = TTF_OpenFontIndex(path.c_str(), px, st.face);
    // If the bold file does not open, bold text falls back to the regular one.
    if (!f && bold) f = TTF_OpenFontIndex(st.regular.c_str(), px, st.face);
    if (!f && !st.warned) {
        st.warned = true;
        LogError("font could not be opened: " + path + " (" + TTF_GetError() + ")");
    }
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    // A failure is stored as null too, so a missing file is not opened again for each glyph or
    // frame until the cache is cleared.
    st.fonts[key] = f;
    return f;
}

int Advance(TTF_Font* f, int px, bool bold, char32_t cp) {
    auto& st = F();
    // Size, weight and code point occupy separate bits: bold 'A' at size 28 gives 28 << 40 | 1 <<
    // 32 | 0x41. A code point fits in the lower 32 bits, so the parts cannot collide.
    std::uint64_t key = (static_cast<std::uint64_t>(px) << 40) | (static_cast<std::uint64_t>(bold) << 32) | cp;
    if (auto it = st.advances.find(key); it != st.advances.end()) return it->second;
    int adv = 0;
    // A glyph without metrics takes no room, and that zero is cached like any other advance.
    if (TTF_GlyphMetrics32(f, static_cast<Uint32>(cp), nullptr, nullptr, nullptr, nullptr, &adv) != 0) adv = 0;
    st.advances[key] = adv;
    return adv;
}

// Line-breaking rules of Chinese text: closing punctuation never starts a line and opening
// punctuation never ends one.
bool NoLineStart(char32_t c) {
    static constexpr std::u32string_view kClosing =
        U"、。，．：；！？）」』》〉】〕〗”’…‥·ー々～,.:;!?)]}%";
    return kClosing.find(c) != std::u32string_view::npos;
}

bool NoLineEnd(char32_t c) {
    static constexpr std::u32string_view kOpening = U"（「『《〈【〔〖“‘([{";
    return kOpening.find(c) != std::u32string_view::npos;
}

// Characters beside which a line may break without a space: Chinese and Japanese script, Hangul
// syllables and full-width forms.
bool IsWide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F);
}

// One placed character. run indexes the vector of runs given to LayoutLines, and x is the pixel
// offset from the start of its line, before alignment.
struct Glyph {
    char32_t cp;
    int run;
    int x;
    int adv;
};

struct Line {
    std::vector<Glyph> glyphs;
    int width = 0;
};

// Breaks styled runs into lines (explicit breaks and wrapping at maxWidth pixels; 0 = no wrapping).
std::vector<Line> LayoutLines(const std::vector<TextRun>& runs, int px, int maxWidth) {
    // There is one line from the start, so empty text still counts as a line and MeasureBlock can
    // subtract one from the count.
    std::vector<Line> lines(1);
    for (int ri = 0; ri < static_cast<int>(runs.size()); ++ri) {
        const std::string& t = runs[static_cast<std::size_t>(ri)].text;
        bool b = runs[static_cast<std::size_t>(ri)].bold;
        TTF_Font* f = GetFont(px, b);
        if (!f) continue;
        for (std::size_t i = 0; i < t.size();) {
            char32_t cp = Utf8Next(t, i);
            if (cp == '\r') {
                // "\r\n" counts as one break, and a lone "\r" breaks as well.
                if (i < t.size() && t[i] == '\n') ++i;
                lines.emplace_back();
                continue;
            }
            if (cp == '\n') {
                lines.emplace_back();
                continue;
            }
            if (cp == '\t') cp = ' ';
            int adv = Advance(f, px, b, cp);
            Line& ln = lines.back();
            // A space never triggers a wrap; it may hang over the edge. A character on an empty
            // line is placed even if it is too wide, so a very narrow width cannot produce endless
            // empty lines.
            if (maxWidth > 0 && ln.width + adv > maxWidth && !ln.glyphs.empty() && cp != ' ') {
                // find a break opportunity: after a space or around a wide character
                int brk = -1;
                // Searches backwards for the last break place; k is the glyph that would open the
                // new line. With "ab cd" on the line and 'e' arriving, k = 3 follows the space, so
                // "cd" moves down and 'e' joins it. Stopping above zero leaves at least one glyph
                // behind.
                for (int k = static_cast<int>(ln.glyphs.size()) - 1; k > 0; --k) {
                    char32_t prev = ln.glyphs[static_cast<std::size_t>(k - 1)].cp;
                    char32_t curc = ln.glyphs[static_cast<std::size_t>(k)].cp;
                    if (prev == ' ' || IsWide(prev) || IsWide(curc)) {
                        brk = k;
                        break;
                    }
                }
                // A wide character may itself start the next line, so the break goes right before
                // it. The same happens to a word with no break place before it: it is cut where
                // the room ends.
                if (IsWide(cp) || brk < 0) brk = static_cast<int>(ln.glyphs.size());
                // Move the break back (a few characters at most) so that the new line does not open
                // with closing punctuation and the old one does not end with opening punctuation.
                for (int moved = 0; moved < 3 && brk > 1; ++moved) {
                    const std::size_t b = static_cast<std::size_t>(brk);
                    // When the break is at the end of the line, the character that opens the new
                    // line is cp, which has not been placed yet. With 你好 on the line and 。
                    // arriving, the break moves from 2 to 1, so 好。 goes down together.
                    const char32_t first = b < ln.glyphs.size() ? ln.glyphs[b].cp : cp;
                    if (!NoLineStart(first) && !NoLineEnd(ln.glyphs[b - 1].cp)) break;
                    --brk;
                }
                Line next;
                for (std::size_t k = static_cast<std::size_t>(brk); k < ln.glyphs.size(); ++k) {
                    Glyph g = ln.glyphs[k];
                    // Carried glyphs are placed again from zero, because their old x belonged to
                    // the line they left.
                    g.x = next.width;
                    next.width += g.adv;
                    next.glyphs.push_back(g);
                }
                ln.glyphs.resize(static_cast<std::size_t>(brk));
                // trailing spaces do not count
                int w = 0;
                for (auto& g : ln.glyphs) w = g.x + g.adv;
                ln.width = w;
                while (!next.glyphs.empty() && next.glyphs.front().cp == ' ') {
                    int a = next.glyphs.front().adv;
                    next.glyphs.erase(next.glyphs.begin());
                    for (auto& g : next.glyphs) g.x -= a;
                    next.width -= a;
                }
                lines.push_back(std::move(next));
            }
            // The line is fetched again because push_back above may have moved the vector's
            // storage, which leaves ln dangling.
            Line& cur = lines.back();
            cur.glyphs.push_back({cp, ri, cur.width, adv});
            cur.width += adv;
        }
    }
    return lines;
}

// Copies src onto dst keeping the stronger alpha (glyph boxes may overlap at their edges).
void BlitMax(SDL_Surface* src, SDL_Surface* dst, int ox, int oy) {
    SDL_LockSurface(src);
    SDL_LockSurface(dst);
    // Both surfaces must be 32-bit ARGB8888, since pixels are read as Uint32 with alpha in the top
    // byte. Rows and columns outside dst are skipped, so offsets may be negative.
    for (int y = 0; y < src->h; ++y) {
        int dy = oy + y;
        if (dy < 0 || dy >= dst->h) continue;
        auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
        auto* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + dy * dst->pitch);
        for (int x = 0; x < src->w; ++x) {
            int dx = ox + x;
            if (dx < 0 || dx >= dst->w) continue;
            // The whole pixel is taken over, colour included, without blending. Empty parts of a
            // later glyph box thus cannot erase an earlier glyph, and on equal alpha the pixel
            // already there stays.
            if ((s[x] >> 24) > (d[dx] >> 24)) d[dx] = s[x];
        }
    }
    SDL_UnlockSurface(dst);
    SDL_UnlockSurface(src);
}

struct Measure {
    int width = 0;
    int height = 0;
};

// The regular font sets the line height even where runs are bold. The spacing applies between
// lines only: three lines with a step of 40 and a font height of 41 make 2 * 40 + 41 = 121.
// Without a font the size is zero.
Measure MeasureBlock(const std::vector<Line>& lines, int px, float spacing) {
    Measure m;
    TTF_Font* f = GetFont(px, false);
    if (!f) return m;
    int skip = static_cast<int>(std::lround(TTF_FontLineSkip(f) * spacing));
    for (auto& l : lines) m.width = std::max(m.width, l.width);
    m.height = skip * static_cast<int>(lines.size() - 1) + TTF_FontHeight(f);
    return m;
}

}  // namespace

void Fonts::SetPaths(std::string regular, std::string bold, int faceIndex) {
    // Clearing comes first, so that no font or advance from the old files is found under the same
    // size and weight later. Resetting warned lets a bad new path be logged once again.
    F().Clear();
    F().regular = std::move(regular);
    F().boldPath = std::move(bold);
    F().face = faceIndex;
    F().warned = false;
}
const std::string& Fonts::RegularPath() { return F().regular; }
const std::string& Fonts::BoldPath() { return F().boldPath; }
int Fonts::FaceIndex() { return F().face; }
// Failed fonts get another try after this. Pictures that Text objects already hold are kept,
// because their Key contains no font path.
void Fonts::ClearCache() { F().Clear(); }

Text::Key Text::MakeKey(float pixelScale, float width) const {
    Key k;  // the text itself is compared separately (no copy per frame)
    k.pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * pixelScale)));
    k.bold = bold;
    k.rich = richText;
    // Alpha is fixed at 1 so that fading does not rebuild the picture; Draw applies it as a tint.
    k.color = color.WithAlpha(1.0f);
    k.align = static_cast<int>(alignment);
    // The small addition absorbs float error, so 299.995 still counts as 300 pixels. The minimum
    // of 1 matters because 0 would switch wrapping off.
    k.wrapWidth = wrap ? std::max(1, static_cast<int>(std::floor(width * pixelScale + 0.01f))) : 0;
    k.spacing = lineSpacing;
    return k;
}

// Lays out at scale 1, where one pixel stands for one layout unit, and with no wrap width, so only
// explicit breaks end a line.
float Text::PreferredWidth() const {
    auto runs = richText ? ParseRichText(text_, color, bold) : std::vector<TextRun>{{text_, color, bold}};
    auto lines = LayoutLines(runs, std::max(1, fontSize), 0);
    return static_cast<float>(MeasureBlock(lines, std::max(1, fontSize), lineSpacing).width);
}

// Uses the owner's current width, so the size must be set before asking. Without an owner the
// width is 0, which wraps at one pixel when wrap is on.
float Text::PreferredHeight() const {
    float width = Owner() ? Owner()->Size().x : 0.0f;
    auto runs = richText ? ParseRichText(text_, color, bold) : std::vector<TextRun>{{text_, color, bold}};
    int maxW = wrap ? std::max(1, static_cast<int>(std::floor(width + 0.01f))) : 0;
    auto lines = LayoutLines(runs, std::max(1, fontSize), maxW);
    return static_cast<float>(MeasureBlock(lines, std::max(1, fontSize), lineSpacing).height);
}

std::vector<std::string> Text::WrappedLines() const {
    float width = Owner() ? Owner()->Size().x : 0.0f;
    auto runs = richText ? ParseRichText(text_, color, bold) : std::vector<TextRun>{{text_, color, bold}};
    int maxW = wrap ? std::max(1, static_cast<int>(std::floor(width + 0.01f))) : 0;
    std::vector<std::string> out;
    for (const Line& line : LayoutLines(runs, std::max(1, fontSize), maxW)) {
        std::string& text = out.emplace_back();
        // Built from the placed glyphs rather than the source text, so a tab comes back as a
        // space.
        for (const Glyph& g : line.glyphs) Utf8Append(text, g.cp);
    }
    return out;
}

// Includes the padding that Rebuild puts on each side, so it is somewhat larger than the measured
// text. It is zero while there is no picture.
Vec2 Text::RenderedSize() const {
    if (!cached_) return {};
    return {static_cast<float>(cached_->Width()) / cachedScale_, static_cast<float>(cached_->Height()) / cachedScale_};
}

void Text::Rebuild(const Key& key) {
    ++rebuilds_;
    cached_.reset();
    // Key and text are recorded before anything can fail. An empty or unpaintable text then counts
    // as cached with no picture, and Draw does not try again each frame.
    cachedKey_ = key;
    cachedText_ = text_;
    hasCache_ = true;
    if (text_.empty()) return;
    auto runs = key.rich ? ParseRichText(text_, key.color, key.bold)
                         : std::vector<TextRun>{{text_, key.color, key.bold}};
    auto lines = LayoutLines(runs, key.pixelSize, key.wrapWidth);
    Measure m = MeasureBlock(lines, key.pixelSize, key.spacing);
    if (m.width <= 0 || m.height <= 0) return;
    TTF_Font* regular = GetFont(key.pixelSize, false);
    if (!regular) return;
    int skip = static_cast<int>(std::lround(TTF_FontLineSkip(regular) * key.spacing));
    int pad = std::max(2, key.pixelSize / 8);  // room for glyphs that reach past their advance
    SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, m.width + 2 * pad, m.height + 2 * pad, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!block) return;
    SDL_FillRect(block, nullptr, 0);
    // The alignment values run in rows of three, so the remainder is the column and the quotient
    // the row: MiddleRight is 5, which gives column 2 and row 1.
    int hAlign = key.align % 3;
    std::string segment;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& ln = lines[li];
        int lineX = hAlign == 0 ? 0 : hAlign == 1 ? (m.width - ln.width) / 2 : m.width - ln.width;
        int y = pad + static_cast<int>(li) * skip;
        std::size_t g = 0;
        while (g < ln.glyphs.size()) {
            int run = ln.glyphs[g].run;
            int x0 = ln.glyphs[g].x;
            segment.clear();
            // Neighbouring glyphs of one run are painted as one string, starting at the first
            // glyph's x. This loop also advances g, so the continue statements below cannot repeat
            // the same segment.
            while (g < ln.glyphs.size() && ln.glyphs[g].run == run) {
                Utf8Append(segment, ln.glyphs[g].cp);
                ++g;
            }
            const TextRun& tr = runs[static_cast<std::size_t>(run)];
            TTF_Font* f = GetFont(key.pixelSize, tr.bold);
            if (!f) continue;
            SDL_Color c{Color::ToByte(tr.color.r), Color::ToByte(tr.color.g), Color::ToByte(tr.color.b),
                        Color::ToByte(tr.color.a)};
            SDL_Surface* s = TTF_RenderUTF8_Blended(f, segment.c_str(), c);
            if (!s) continue;
            SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(s);
            if (!conv) continue;
            if (tr.color.a < 1.0f) {
                SDL_LockSurface(conv);
                for (int yy = 0; yy < conv->h; ++yy) {
                    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(conv->pixels) + yy * conv->pitch);
                    for (int xx = 0; xx < conv->w; ++xx) {
                        Uint32 a = static_cast<Uint32>(std::lround((row[xx] >> 24) * tr.color.a));
                        row[xx] = (row[xx] & 0x00FFFFFFu) | (a << 24);
                    }
                }
                SDL_UnlockSurface(conv);
            }
            BlitMax(conv, block, pad + lineX + x0, y);
            SDL_FreeSurface(conv);
        }
    }
    cached_ = MakeTexture(block);
}

void Text::Draw(Renderer& r, const DrawContext& ctx) {
    if (text_.empty()) return;
    Color c = DrawColor(ctx);
    if (c.a <= 0.0f) return;
    if (const Rect* clip = r.CurrentClip(); clip && !clip->Overlaps(ctx.ScreenBounds())) return;
    // Render at the on-screen pixel size so the glyphs stay crisp.
    float sy = std::sqrt(ctx.toScreen.c * ctx.toScreen.c + ctx.toScreen.d * ctx.toScreen.d);
    // Rounding to eighths lets small scale changes reuse the picture: 1.3 becomes 1.25, and the
    // transform makes up the difference when drawing.
    float scale = std::clamp(std::round(sy * 8.0f) / 8.0f, 0.125f, 8.0f);
    Key key = MakeKey(scale, ctx.localRect.w);
    if (!hasCache_ || !(key == cachedKey_) || text_ != cachedText_) {
        // Changes only together with the picture, because the picture's pixels are divided by it
        // below to get layout units.
        cachedScale_ = scale;
        Rebuild(key);
    }
    if (!cached_) return;
    float w = static_cast<float>(cached_->Width()) / cachedScale_;
    float h = static_cast<float>(cached_->Height()) / cachedScale_;
    // Must be the same formula as in Rebuild, or the text would sit off its alignment by the
    // difference.
    float pad = static_cast<float>(std::max(2, key.pixelSize / 8)) / cachedScale_;
    const Rect& rc = ctx.localRect;
    int ha = static_cast<int>(alignment) % 3, va = static_cast<int>(alignment) / 3;
    float innerW = w - 2 * pad, innerH = h - 2 * pad;
    float x = ha == 0 ? rc.x : ha == 1 ? rc.x + (rc.w - innerW) * 0.5f : rc.x + rc.w - innerW;
    // The upper edge of the text without padding, with y pointing up. In a rect from 0 to 100,
    // text 40 high gets 100, 70 or 40 for upper, middle and lower.
    float top = va == 0 ? rc.y + rc.h : va == 1 ? rc.y + (rc.h + innerH) * 0.5f : rc.y + innerH;
    Rect dst{x - pad, top - innerH - pad, w, h};
    // Snap to whole screen pixels when the transform is a plain scale (keeps glyphs sharp).
    if (std::fabs(ctx.toScreen.b) < 1e-6f && std::fabs(ctx.toScreen.c) < 1e-6f) {
        // The upper left corner is the one that is rounded; it is then taken back through the
        // inverse transform, since dst is in layout units.
        Vec2 p = ctx.toScreen.Apply({dst.x, dst.y + dst.h});
        Vec2 snapped{std::round(p.x), std::round(p.y)};
        Vec2 back = ctx.toScreen.Inverse().Apply(snapped);
        dst.x = back.x;
        dst.y = back.y - dst.h;
    }
    // The run colours are already in the picture, so the tint is white and carries only the alpha.
    Color tint{1, 1, 1, c.a};
    if (shadow) {
        Rect sd = dst;
        sd.x += shadowOffset.x;
        sd.y += shadowOffset.y;
        // The glyph picture multiplied by the shadow colour (black shadows stay black).
        Color st = shadowColor;
        // The shadow fades with the text: 0.6 at half alpha gives 0.3.
        st.a *= c.a;
        r.DrawTexture(ctx.toScreen, *cached_, sd, Color(0, 0, 0, st.a) * Color(1, 1, 1, 1));
    }
    r.DrawTexture(ctx.toScreen, *cached_, dst, tint);
}

}  // namespace engine
