#include "engine/media/PlaceholderArt.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/media/Painter.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// The house palette: ice blue, snow white, steel and gold accents on deep night blue.
const Color kIceLight = Hex(0xC4ECFF);
const Color kIce = Hex(0x7CC8F2);
const Color kIceMid = Hex(0x3A8AD2);
const Color kIceDeep = Hex(0x1C4C8A);
const Color kNavy = Hex(0x14284A);
const Color kNight = Hex(0x0A1426);
const Color kSnow = Hex(0xF3F9FF);
const Color kSteel = Hex(0x8EA2B8);
const Color kSteelDark = Hex(0x4B5B70);
const Color kSteelDeep = Hex(0x2A3547);
const Color kGold = Hex(0xF5C85C);
const Color kGoldDeep = Hex(0xC88A1E);
const Color kGoldDark = Hex(0x6E450C);
const Color kRed = Hex(0xE2483C);
const Color kGreen = Hex(0x4CCF78);
const Color kShadow{0.0f, 0.02f, 0.08f, 0.45f};

// Qualities N, R, SR, SSR, SP, LG.
const Color kQuality[6] = {Hex(0xC5D0DC), Hex(0x4FD06E), Hex(0x3D8BFF), Hex(0xB35CFF), Hex(0xF5A623), Hex(0xF2542D)};
const char* const kQualityName[6] = {"N", "R", "SR", "SSR", "SP", "LG"};

Color QualityColour(int q) { return kQuality[std::clamp(q, 0, 5)]; }

// Parses a whole non-negative number; -1 when the text is not one.
int ParseIndex(const std::string& s) {
    if (s.empty() || s.size() > 9) return -1;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

Color HashColour(std::uint32_t h) {
    static const Color kChoices[] = {kIceMid, kGoldDeep, Hex(0x8E5CE0), Hex(0x3FA57A), Hex(0xC9503F), Hex(0x4A78C8),
                                     Hex(0x2F9DB0), Hex(0xB0652A)};
    return kChoices[h % (sizeof kChoices / sizeof kChoices[0])];
}

Rect Inset(Rect r, float by) { return {r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by}; }

Vec2 Centre(Rect r) { return r.Center(); }

// A raised plate: shadow, dark rim, gradient body, bevel light along the top and a soft gloss.
void Plate(Painter& p, Rect r, float radius, Color base, bool shadow = true) {
    const Sdf outer = sdf::RoundedRect(r, radius);
    if (shadow) p.Shadow(outer, {0, std::max(1.5f, r.h * 0.05f)}, std::max(2.0f, r.h * 0.06f), kShadow);
    p.Fill(outer, Paint::Vertical(r.y, Shade(base, -0.35f), r.y + r.h, Shade(base, -0.7f)));
    const float rim = std::max(1.5f, std::min(r.w, r.h) * 0.05f);
    const Rect ir = Inset(r, rim);
    const Sdf inner = sdf::RoundedRect(ir, std::max(0.0f, radius - rim));
    p.Fill(inner, Paint::Vertical(ir.y, Shade(base, 0.3f), ir.y + ir.h, Shade(base, -0.25f)));
    p.FillClipped(sdf::Inset(inner, std::max(1.0f, rim * 0.6f)), sdf::RoundedRect({r.x, r.y, r.w, r.h * 0.45f}, 0),
                  Paint::Solid(Color(1, 1, 1, 0.35f)));
    p.FillClipped(sdf::Ellipse({Centre(ir).x, ir.y + ir.h * 0.12f}, {ir.w * 0.55f, ir.h * 0.38f}), inner,
                  Paint::Vertical(ir.y, Color(1, 1, 1, 0.30f), ir.y + ir.h * 0.5f, Color(1, 1, 1, 0.0f)));
}

// Small gold diamond.
void Gem(Painter& p, Vec2 c, float s, Color colour = kGold) {
    const Sdf d = sdf::Polygon({{c.x, c.y - s}, {c.x + s, c.y}, {c.x, c.y + s}, {c.x - s, c.y}});
    p.Fill(sdf::Grow(d, 1.0f), Paint::Solid(Shade(colour, -0.65f)));
    p.Fill(d, Paint::Linear({c.x - s, c.y - s}, Shade(colour, 0.5f), {c.x + s, c.y + s}, Shade(colour, -0.3f)));
}

// Six-armed snowflake emblem.
void Snowflake(Painter& p, Vec2 c, float r, Color colour, float width) {
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * kPi / 3.0f - kPi / 2.0f;
        const Vec2 dir{std::cos(a), std::sin(a)};
        const Vec2 tip = c + dir * r;
        p.Fill(sdf::Capsule(c, tip, width * 0.5f), Paint::Solid(colour));
        for (float t : {0.5f, 0.75f}) {
            const Vec2 base = c + dir * (r * t);
            for (float side : {-1.0f, 1.0f}) {
                const float b = a + side * kPi / 4.0f;
                p.Fill(sdf::Capsule(base, base + Vec2{std::cos(b), std::sin(b)} * (r * 0.28f), width * 0.4f),
                       Paint::Solid(colour));
            }
        }
    }
}

// A shield outline in a box.
Sdf ShieldShape(Rect r) {
    const float x0 = r.x, x1 = r.x + r.w, y0 = r.y, y1 = r.y + r.h, cx = r.x + r.w / 2;
    std::vector<Vec2> pts{{x0, y0 + r.h * 0.12f}, {cx, y0}, {x1, y0 + r.h * 0.12f}, {x1, y0 + r.h * 0.5f}};
    for (int i = 1; i < 8; ++i) {  // curve down to the point
        const float t = static_cast<float>(i) / 8.0f;
        pts.push_back({x1 - (x1 - cx) * t, y0 + r.h * 0.5f + (y1 - (y0 + r.h * 0.5f)) * std::sin(t * kPi / 2)});
    }
    pts.push_back({cx, y1});
    for (int i = 7; i >= 1; --i) {
        const float t = static_cast<float>(i) / 8.0f;
        pts.push_back({x0 + (cx - x0) * t, y0 + r.h * 0.5f + (y1 - (y0 + r.h * 0.5f)) * std::sin(t * kPi / 2)});
    }
    pts.push_back({x0, y0 + r.h * 0.5f});
    return sdf::Polygon(std::move(pts));
}

std::string FirstCharacter(const std::string& s) {
    if (s.empty()) return s;
    const auto c = static_cast<unsigned char>(s[0]);
    size_t n = 1;
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    return s.substr(0, std::min(n, s.size()));
}

}  // namespace

std::uint32_t StableHash(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// ---------------------------------------------------------------------------------------------------------
// Text helpers

namespace {

struct TextStyle {
    Paint fill = Paint::Solid(Color::White());
    Color outline = Hex(0x0A1426);
    int outlineWidth = 2;
    bool shadow = true;
};

}  // namespace

TTF_Font* PlaceholderArt::Font(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 6, 400);
    if (auto it = fonts_.find(pixelSize); it != fonts_.end()) return it->second;
    TTF_Font* f = nullptr;
    if (ttfStarted_) f = TTF_OpenFontIndex(fontFile_.c_str(), pixelSize, fontFace_);
    if (f == nullptr && ttfStarted_) f = TTF_OpenFont(fontFile_.c_str(), pixelSize);
    if (f != nullptr) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts_[pixelSize] = f;
    return f;
}

namespace {

// Draws the text centred in the box, shrinking the font until it fits.
void FitText(PlaceholderArt& art, Painter& p, const std::string& text, Rect box, int startPx, const TextStyle& st) {
    if (text.empty()) return;
    int px = std::max(6, startPx);
    TTF_Font* font = art.Font(px);
    while (font != nullptr && px > 6) {
        const Vec2 size = Painter::MeasureText(font, text);
        if (size.x + 2.0f * static_cast<float>(st.outlineWidth) <= box.w &&
            size.y * 0.8f <= box.h + 2.0f * static_cast<float>(st.outlineWidth)) {
            break;
        }
        px = std::max(6, static_cast<int>(static_cast<float>(px) * 0.88f));
        font = art.Font(px);
    }
    if (font == nullptr) return;
    const float sh = std::max(1.0f, static_cast<float>(px) * 0.05f);
    p.Text(font, text, Centre(box), st.fill, st.outline, st.outlineWidth, {0, sh},
           st.shadow ? Color(0, 0, 0, 0.45f) : Color::Clear());
}

TextStyle LabelStyle(Color colour, float top, float bottom) {
    TextStyle st;
    st.fill = Paint::Vertical(top, Color::White(), bottom, Mix(Color::White(), colour, 0.35f));
    st.outline = Shade(colour, -0.78f);
    return st;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Generic pictures

SDL_Surface* PlaceholderArt::FramedIcon(int size, const std::string& label, Color colour) {
    size = std::max(size, 16);
    const float s = static_cast<float>(size);
    Painter p(size, size);
    const Rect outer{s * 0.04f, s * 0.03f, s * 0.92f, s * 0.9f};
    const Sdf frame = sdf::RoundedRect(outer, s * 0.16f);
    p.Shadow(frame, {0, s * 0.025f}, s * 0.03f, kShadow);
    p.Fill(frame, Paint::Linear({outer.x, outer.y}, Shade(colour, 0.55f), {outer.x + outer.w, outer.y + outer.h},
                                Shade(colour, -0.45f)));
    p.Fill(sdf::Inset(frame, std::max(1.0f, s * 0.012f)), Paint::Solid(Shade(colour, -0.7f)));
    const Rect well = Inset(outer, s * 0.075f);
    const Sdf inner = sdf::RoundedRect(well, s * 0.1f);
    p.Fill(sdf::Grow(inner, std::max(1.0f, s * 0.012f)), Paint::Solid(Shade(colour, -0.75f)));
    p.Fill(inner, Paint::Radial({Centre(well).x, well.y + well.h * 0.35f}, well.w * 0.75f, Mix(colour, kNavy, 0.45f),
                                Mix(kNight, colour, 0.12f)));
    p.Speckle(inner, StableHash(label) ^ 0x51u, s * 0.06f, Color(1, 1, 1, 1), 0.10f);
    p.Fill(sdf::Inset(inner, std::max(1.0f, s * 0.015f)), Paint::Solid(Shade(colour, 0.2f).WithAlpha(0.45f)));
    // Gloss over the upper part of the frame and well.
    p.FillClipped(sdf::Ellipse({Centre(outer).x, outer.y}, {outer.w * 0.62f, outer.h * 0.46f}), frame,
                  Paint::Vertical(outer.y, Color(1, 1, 1, 0.28f), outer.y + outer.h * 0.46f, Color(1, 1, 1, 0)));
    const float g = s * 0.045f;
    Gem(p, {outer.x + s * 0.1f, outer.y + s * 0.1f}, g);
    Gem(p, {outer.x + outer.w - s * 0.1f, outer.y + s * 0.1f}, g);
    Gem(p, {outer.x + s * 0.1f, outer.y + outer.h - s * 0.1f}, g);
    Gem(p, {outer.x + outer.w - s * 0.1f, outer.y + outer.h - s * 0.1f}, g);
    const bool shortLabel = label.size() <= 4;
    const Rect textBox = Inset(well, s * 0.06f);
    FitText(*this, p, label, textBox, static_cast<int>(s * (shortLabel ? 0.5f : 0.3f)),
            {Paint::Vertical(textBox.y + textBox.h * 0.2f, Color::White(), textBox.y + textBox.h * 0.8f,
                             Mix(Color::White(), colour, 0.45f)),
             Shade(colour, -0.8f), std::max(1, size / 40), true});
    return p.ToSurface();
}

SDL_Surface* PlaceholderArt::RoundHead(int size, const std::string& label, Color colour) {
    size = std::max(size, 16);
    const float s = static_cast<float>(size);
    Painter p(size, size);
    const Vec2 c{s * 0.5f, s * 0.48f};
    const float r = s * 0.44f;
    const Sdf disc = sdf::Circle(c, r);
    p.Shadow(disc, {0, s * 0.025f}, s * 0.03f, kShadow);
    p.Fill(sdf::Grow(disc, s * 0.035f), Paint::Linear({0, c.y - r}, kGold, {0, c.y + r}, kGoldDeep));
    p.Fill(sdf::Outline(sdf::Grow(disc, s * 0.035f), std::max(1.0f, s * 0.012f)), Paint::Solid(kGoldDark));
    p.Fill(disc, Paint::Radial({c.x, c.y - r * 0.3f}, r * 1.3f, Mix(colour, kIceLight, 0.35f), Shade(colour, -0.6f)));
    // Head and shoulders silhouette, cut by the disc.
    const Color body = Shade(colour, -0.55f).WithAlpha(0.85f);
    p.FillClipped(sdf::Ellipse({c.x, c.y + r * 0.95f}, {r * 0.78f, r * 0.5f}), disc, Paint::Solid(body));
    p.FillClipped(sdf::Circle({c.x, c.y - r * 0.05f}, r * 0.36f), disc, Paint::Solid(body));
    p.FillClipped(sdf::Ellipse({c.x, c.y - r * 0.62f}, {r * 0.9f, r * 0.4f}), disc,
                  Paint::Vertical(c.y - r, Color(1, 1, 1, 0.3f), c.y - r * 0.3f, Color(1, 1, 1, 0)));
    const Rect box{c.x - r * 0.75f, c.y - r * 0.55f, r * 1.5f, r * 1.2f};
    FitText(*this, p, label, box, static_cast<int>(s * (label.size() <= 4 ? 0.46f : 0.26f)),
            LabelStyle(colour, box.y, box.y + box.h));
    return p.ToSurface();
}

SDL_Surface* PlaceholderArt::Button(int width, int height, Color colour, const std::string& label) {
    width = std::max(width, 8);
    height = std::max(height, 8);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Painter p(width, height);
    const Rect r{2, 1, w - 4, h - 4};
    Plate(p, r, std::min(h * 0.3f, 18.0f), colour);
    if (!label.empty()) {
        FitText(*this, p, label, Inset(r, h * 0.14f), static_cast<int>(h * 0.46f), LabelStyle(colour, r.y, r.y + r.h));
    }
    return p.ToSurface();
}

SDL_Surface* PlaceholderArt::Tag(int width, int height, const std::string& label, Color colour) {
    width = std::max(width, 8);
    height = std::max(height, 8);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Painter p(width, height);
    const Rect r{1, 1, w - 2, h - 3};
    Plate(p, r, h * 0.35f, colour, false);
    FitText(*this, p, label, Inset(r, h * 0.1f), static_cast<int>(h * 0.62f),
            {Paint::Solid(Color::White()), Shade(colour, -0.75f), 1, false});
    return p.ToSurface();
}

SDL_Surface* PlaceholderArt::Panel(int width, int height, Color tint) {
    width = std::max(width, 32);
    height = std::max(height, 32);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Painter p(width, height);
    const Rect outer{4, 3, w - 8, h - 9};
    const float radius = std::min(22.0f, std::min(w, h) * 0.1f);
    const Sdf frame = sdf::RoundedRect(outer, radius);
    p.Shadow(frame, {0, 4}, 5, kShadow);
    p.Fill(frame, Paint::Vertical(outer.y, kSteel, outer.y + outer.h, kSteelDeep));
    p.Fill(sdf::Inset(frame, 1.5f), Paint::Solid(Hex(0x101A2A)));
    const Rect body = Inset(outer, 6);
    const Sdf inner = sdf::RoundedRect(body, std::max(2.0f, radius - 6));
    p.Fill(inner, Paint::Vertical(body.y, Mix(Hex(0x22416A), tint, 0.25f), body.y + body.h, Mix(Hex(0x0E1B31), tint, 0.1f)));
    p.Speckle(inner, 0x9a11u, 22.0f, kIceLight, 0.06f);
    // Header glow and a thin ice line inside the frame.
    p.FillClipped(sdf::Ellipse({Centre(body).x, body.y}, {body.w * 0.6f, std::min(90.0f, body.h * 0.3f)}), inner,
                  Paint::Vertical(body.y, Color(0.75f, 0.9f, 1.0f, 0.22f), body.y + std::min(90.0f, body.h * 0.3f),
                                  Color(0.75f, 0.9f, 1.0f, 0.0f)));
    p.Fill(sdf::Inset(inner, 1.5f), Paint::Solid(kIce.WithAlpha(0.35f)));
    const float g = std::min(9.0f, std::min(w, h) * 0.04f);
    for (Vec2 c : {Vec2{outer.x + radius * 0.55f, outer.y + radius * 0.55f},
                   Vec2{outer.x + outer.w - radius * 0.55f, outer.y + radius * 0.55f},
                   Vec2{outer.x + radius * 0.55f, outer.y + outer.h - radius * 0.55f},
                   Vec2{outer.x + outer.w - radius * 0.55f, outer.y + outer.h - radius * 0.55f}}) {
        Gem(p, c, g);
    }
    return p.ToSurface();
}

SDL_Surface* PlaceholderArt::Frame(int width, int height, Color colour) {
    width = std::max(width, 16);
    height = std::max(height, 16);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Painter p(width, height);
    const Rect r{3, 3, w - 6, h - 6};
    const float radius = std::min(16.0f, std::min(w, h) * 0.12f);
    const float band = std::max(3.0f, std::min(w, h) * 0.045f);
    const Sdf ring = sdf::Inset(sdf::RoundedRect(r, radius), band);
    p.Shadow(ring, {0, 2}, 3, kShadow);
    p.Fill(ring, Paint::Vertical(r.y, Shade(colour, 0.45f), r.y + r.h, Shade(colour, -0.4f)));
    p.Fill(sdf::Outline(sdf::RoundedRect(r, radius), 1.2f), Paint::Solid(Shade(colour, -0.7f)));
    p.Fill(sdf::Outline(sdf::RoundedRect(Inset(r, band), std::max(0.0f, radius - band)), 1.2f),
           Paint::Solid(Shade(colour, -0.7f)));
    const float g = band * 1.2f;
    Gem(p, {r.x + band * 0.5f, r.y + band * 0.5f}, g);
    Gem(p, {r.x + r.w - band * 0.5f, r.y + band * 0.5f}, g);
    Gem(p, {r.x + band * 0.5f, r.y + r.h - band * 0.5f}, g);
    Gem(p, {r.x + r.w - band * 0.5f, r.y + r.h - band * 0.5f}, g);
    return p.ToSurface();
}

SDL_Surface* PlaceholderArt::Glyph(const std::string& character, int height, Color fill, Color outline) {
    height = std::max(height, 8);
    const int px = static_cast<int>(static_cast<float>(height) * 1.05f);
    TTF_Font* font = Font(px);
    const int rim = std::max(2, height / 9);
    Vec2 size = Painter::MeasureText(font, character);
    if (size.x <= 0) size = {static_cast<float>(height) * 0.6f, static_cast<float>(height)};
    const int width = static_cast<int>(size.x) + rim * 2 + 2;
    Painter p(width, height + rim);
    const float h = static_cast<float>(height);
    TextStyle st;
    st.fill = Paint::Vertical(h * 0.2f, Mix(Color::White(), fill, 0.25f), h * 0.85f, fill);
    st.outline = outline;
    st.outlineWidth = rim;
    if (font != nullptr) {
        p.Text(font, character, {static_cast<float>(width) * 0.5f, h * 0.5f}, st.fill, st.outline, rim,
               {0, static_cast<float>(rim) * 0.6f}, Color(0, 0, 0, 0.5f));
    }
    return p.ToSurface();
}

SDL_Surface* PlaceholderArt::Bar(int width, int height, Color colour) {
    width = std::max(width, 4);
    height = std::max(height, 4);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Painter p(width, height);
    const Rect r{0, 0, w, h};
    p.Fill(sdf::RoundedRect(r, h * 0.3f), Paint::Vertical(0, Shade(colour, 0.35f), h, Shade(colour, -0.35f)));
    p.Fill(sdf::RoundedRect({1, 1, w - 2, h * 0.35f}, h * 0.2f), Paint::Solid(Color(1, 1, 1, 0.3f)));
    return p.ToSurface();
}

SDL_Surface* PlaceholderArt::Banner(int width, int height, const std::string& text, Color colour) {
    width = std::max(width, 32);
    height = std::max(height, 16);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Painter p(width, height);
    // Ribbon: a centre band with notched tails.
    const float cy = h * 0.5f, bh = h * 0.62f;
    for (float side : {-1.0f, 1.0f}) {
        const float x0 = side < 0 ? w * 0.02f : w * 0.98f;
        const float x1 = side < 0 ? w * 0.16f : w * 0.84f;
        const Sdf tail = sdf::Polygon({{x0, cy - bh * 0.42f}, {x1, cy - bh * 0.42f}, {x1, cy + bh * 0.58f},
                                       {x0, cy + bh * 0.58f}, {x0 + side * -w * 0.04f, cy + bh * 0.08f}});
        p.Shadow(tail, {0, 2}, 3, kShadow);
        p.Fill(tail, Paint::Vertical(cy - bh * 0.4f, Shade(colour, -0.25f), cy + bh * 0.6f, Shade(colour, -0.6f)));
    }
    const Rect band{w * 0.1f, cy - bh * 0.55f, w * 0.8f, bh};
    Plate(p, band, bh * 0.18f, colour);
    p.Fill(sdf::Outline(sdf::RoundedRect(Inset(band, bh * 0.1f), bh * 0.1f), 1.5f), Paint::Solid(kGold.WithAlpha(0.8f)));
    Gem(p, {band.x + bh * 0.3f, cy - bh * 0.05f}, bh * 0.1f);
    Gem(p, {band.x + band.w - bh * 0.3f, cy - bh * 0.05f}, bh * 0.1f);
    const Rect tb = Inset(band, bh * 0.12f);
    FitText(*this, p, text, {tb.x + bh * 0.35f, tb.y, tb.w - bh * 0.7f, tb.h}, static_cast<int>(bh * 0.62f),
            {Paint::Vertical(tb.y, Hex(0xFFF7D6), tb.y + tb.h, kGold), Hex(0x3A2206), std::max(2, height / 36), true});
    return p.ToSurface();
}

SDL_Surface* PlaceholderArt::Tower(int variant) {
    static const Color kAccent[] = {kIce, kGold, Hex(0xE0524A), Hex(0xA77BFF), Hex(0x4FD08E), Hex(0xE6EEF6)};
    const Color accent = kAccent[static_cast<unsigned>(variant) % 6u];
    const int W = 240, H = 320;
    Painter p(W, H);
    const float cx = 120;
    // Ground shadow and a snow mound.
    p.Fill(sdf::Ellipse({cx, 300}, {104, 16}), Paint::Solid(Color(0, 0.03f, 0.1f, 0.35f)), 6);
    p.Fill(sdf::Ellipse({cx, 296}, {96, 14}), Paint::Vertical(282, kSnow, 310, kIceLight));
    // Base (wide, tapered) and body.
    const Sdf base = sdf::Polygon({{40, 300}, {200, 300}, {188, 238}, {52, 238}});
    const Sdf body = sdf::Polygon({{62, 242}, {178, 242}, {168, 92}, {72, 92}});
    const Paint stone = Paint::Linear({40, 0}, Hex(0x9AAABD), {200, 0}, Hex(0x4F5E73));
    p.Shadow(body, {4, 0}, 4, kShadow);
    p.Fill(base, stone);
    p.Fill(body, stone);
    p.Speckle(sdf::Union(base, body), 0x7a11u + static_cast<unsigned>(variant), 7.0f, Hex(0x1E2836), 0.25f);
    // Brick courses.
    for (float y = 104; y < 300; y += 16) {
        const Sdf line = sdf::Intersect(sdf::RoundedRect({30, y, 180, 1.6f}, 0), sdf::Union(base, body));
        p.Fill(line, Paint::Solid(Hex(0x2C3646, 0.6f)));
        const float off = (static_cast<int>(y) / 16) % 2 == 0 ? 0.0f : 14.0f;
        for (float x = 50 + off; x < 200; x += 28) {
            p.Fill(sdf::Intersect(sdf::RoundedRect({x, y, 1.6f, 16}, 0), sdf::Union(base, body)),
                   Paint::Solid(Hex(0x2C3646, 0.45f)));
        }
    }
    // Ice veins.
    p.Fill(sdf::Capsule({88, 120}, {100, 170}, 2.2f), Paint::Solid(kIceLight.WithAlpha(0.75f)));
    p.Fill(sdf::Capsule({100, 170}, {92, 215}, 1.8f), Paint::Solid(kIceLight.WithAlpha(0.6f)));
    p.Fill(sdf::Capsule({150, 140}, {142, 200}, 1.8f), Paint::Solid(kIceLight.WithAlpha(0.55f)));
    // Door.
    const Sdf door = sdf::Union(sdf::RoundedRect({102, 256, 36, 44}, 2), sdf::Circle({120, 258}, 18));
    p.Fill(sdf::Grow(door, 3), Paint::Solid(Hex(0x3A4556)));
    p.Fill(door, Paint::Vertical(240, Hex(0x0C1322), 300, Hex(0x1B2638)));
    // Window with a glowing crystal.
    p.Fill(sdf::Circle({120, 150}, 30), Paint::Radial({120, 150}, 30, accent.WithAlpha(0.55f), accent.WithAlpha(0.0f)), 2);
    p.Fill(sdf::Union(sdf::RoundedRect({107, 136, 26, 34}, 3), sdf::Circle({120, 138}, 13)), Paint::Solid(Hex(0x141C2A)));
    const Sdf crystal = sdf::Polygon({{120, 128}, {129, 148}, {120, 168}, {111, 148}});
    p.Fill(crystal, Paint::Linear({111, 128}, Mix(accent, Color::White(), 0.7f), {129, 168}, Shade(accent, -0.2f)));
    // Battlements with snow caps.
    const Sdf rampart = sdf::RoundedRect({56, 70, 128, 26}, 3);
    p.Fill(rampart, Paint::Vertical(70, Hex(0xA9B8C9), 96, Hex(0x5B6A7F)));
    for (int i = 0; i < 5; ++i) {
        const float x = 58 + static_cast<float>(i) * 26;
        const Sdf merlon = sdf::RoundedRect({x, 48, 20, 26}, 2);
        p.Fill(merlon, Paint::Vertical(48, Hex(0xB4C2D2), 74, Hex(0x66768B)));
        p.Fill(sdf::Ellipse({x + 10, 49}, {12, 5}), Paint::Vertical(44, Color::White(), 54, kIceLight));
    }
    p.Fill(sdf::Ellipse({cx, 92}, {62, 5}), Paint::Vertical(88, Color::White(), 97, kIceLight));
    p.Fill(sdf::Ellipse({cx, 240}, {60, 6}), Paint::Vertical(235, Color::White(), 246, kIceLight));
    // Flag pole and banner.
    p.Fill(sdf::Capsule({120, 48}, {120, 8}, 2), Paint::Solid(Hex(0x3A3020)));
    p.Fill(sdf::Circle({120, 7}, 3.5f), Paint::Solid(kGold));
    const Sdf flag = sdf::Polygon({{122, 10}, {166, 16}, {156, 24}, {168, 33}, {122, 30}});
    p.Fill(flag, Paint::Linear({122, 10}, Shade(accent, 0.2f), {166, 30}, Shade(accent, -0.35f)));
    Snowflake(p, {136, 20}, 6, Color(1, 1, 1, 0.9f), 1.6f);
    return p.ToSurface();
}

// ---------------------------------------------------------------------------------------------------------
// Families of the game's pictures

namespace {

SDL_Surface* QualityFrame(int q) {
    const Color c = QualityColour(q);
    const int size = 128;
    const float s = 128;
    Painter p(size, size);
    const Rect outer{4, 3, s - 8, s - 9};
    const Sdf frame = sdf::RoundedRect(outer, 18);
    p.Shadow(frame, {0, 3}, 4, kShadow);
    p.Fill(frame, Paint::Linear({0, 0}, Shade(c, 0.5f), {s, s}, Shade(c, -0.5f)));
    const Rect well = Inset(outer, 9);
    const Sdf inner = sdf::RoundedRect(well, 11);
    p.Fill(sdf::Grow(inner, 1.5f), Paint::Solid(Shade(c, -0.75f)));
    p.Fill(inner, Paint::Radial({s / 2, s * 0.4f}, s * 0.62f, Mix(c, kNavy, 0.5f), Mix(kNight, c, 0.1f)));
    p.Speckle(inner, 0x1234u + static_cast<unsigned>(q), 7.0f, Color::White(), 0.08f);
    p.FillClipped(sdf::Ellipse({s / 2, outer.y}, {outer.w * 0.62f, outer.h * 0.45f}), frame,
                  Paint::Vertical(outer.y, Color(1, 1, 1, 0.3f), outer.y + outer.h * 0.45f, Color(1, 1, 1, 0)));
    const int gems = std::clamp(q, 0, 5) >= 3 ? 4 : 2;
    Gem(p, {outer.x + 12, outer.y + 12}, 5);
    Gem(p, {outer.x + outer.w - 12, outer.y + outer.h - 12}, 5);
    if (gems == 4) {
        Gem(p, {outer.x + outer.w - 12, outer.y + 12}, 5);
        Gem(p, {outer.x + 12, outer.y + outer.h - 12}, 5);
    }
    return p.ToSurface();
}

SDL_Surface* StarPicture(int tier) {
    static const Color kTier[6] = {Hex(0x55606E), kGold, Hex(0xFF9A2E), Hex(0xFF4F4F), Hex(0xC06BFF), Hex(0x8FE6FF)};
    const Color c = kTier[std::clamp(tier, 0, 5)];
    Painter p(48, 48);
    const Sdf star = sdf::Star({24, 25.5f}, 21, 9.5f, 5);
    p.Shadow(star, {0, 1.5f}, 2, kShadow);
    p.Fill(sdf::Grow(star, 1.6f), Paint::Solid(Shade(c, -0.7f)));
    if (tier <= 0) {
        p.Fill(star, Paint::Vertical(6, Hex(0x3A4352), 44, Hex(0x222833)));
        p.Fill(sdf::Inset(star, 2), Paint::Solid(Hex(0x6B7686, 0.8f)));
    } else {
        p.Fill(star, Paint::Linear({10, 6}, Mix(c, Color::White(), 0.6f), {38, 44}, Shade(c, -0.3f)));
        p.FillClipped(sdf::Ellipse({20, 12}, {16, 10}), star,
                      Paint::Vertical(4, Color(1, 1, 1, 0.55f), 22, Color(1, 1, 1, 0)));
    }
    return p.ToSurface();
}

struct AttributeIcon {
    const char* key;
    const char* label;
    unsigned colour;
};
const AttributeIcon kAttributeIcons[] = {
    {"Attack", "攻", 0xE0533F},        {"MaxBlood", "血", 0xD93552},       {"CriticalProb", "暴", 0xF08A24},
    {"CriticalDamage", "伤", 0xE8B93A}, {"AttackSpeed", "速", 0x9BCB3C},    {"MoveSpeed", "移", 0x36B9D6},
    {"AttackDistance", "距", 0x4A86E8}, {"AttackRestoreBlood", "吸", 0xA45CE6},
};

const char* const kBuffLabels[16] = {"益", "攻", "血", "暴", "伤", "速", "移", "距",
                                     "多", "晕", "减", "复", "免", "吸", "毒", "疗"};
const unsigned kBuffColours[16] = {0x7C8CA0, 0xE0533F, 0xD93552, 0xF08A24, 0xE8B93A, 0x9BCB3C, 0x36B9D6, 0x4A86E8,
                                   0xF5A623, 0x8A63D2, 0x4F8FBF, 0x53C27A, 0xF2D255, 0xA45CE6, 0x6E9E2E, 0x3DCB7A};

const char* const kEquipLabels[6] = {"武", "盔", "甲", "戒", "坠", "腕"};
const char* const kRoleLabels[4] = {"防", "攻", "疗", "战"};
const unsigned kRoleColours[4] = {0x4A86E8, 0xE0533F, 0x3DCB7A, 0xF08A24};

// Map palettes: ground, snow, sky top, sky bottom, mountains, accent.
struct MapPalette {
    unsigned ground, groundDark, snow, skyTop, skyBottom, mountain, accent;
};
const MapPalette kMaps[10] = {
    {0x9FB9CF, 0x6E8AA6, 0xF2F8FF, 0x5E8FC8, 0xCFE6F7, 0x7B93B0, 0x7CC8F2},  // clear frost plain
    {0x98AFC6, 0x647C97, 0xEEF5FD, 0x3E5F96, 0xB9CBE6, 0x61769A, 0x9FB4FF},  // overcast
    {0xA8B8CA, 0x7A8BA0, 0xF5F7FB, 0x7B6FA8, 0xE9C9D3, 0x80789C, 0xF2B8C6},  // dawn
    {0x8CA5BF, 0x5B7590, 0xE6F0FA, 0x1F3563, 0x5D7FB3, 0x3D5175, 0x6FD3FF},  // night
    {0xAFC3D4, 0x7F97AD, 0xF8FBFF, 0x88B6E0, 0xE8F4FC, 0x94A8BF, 0xFFFFFF},  // blizzard white
    {0x9DB2C0, 0x6A8292, 0xEDF4F8, 0x4C7A8C, 0xC3DDE0, 0x5E7F8A, 0x7FE0D0},  // glacier teal
    {0xB3B8C6, 0x858B9C, 0xF4F4F8, 0x8A7A9A, 0xE7D6C9, 0x8F8597, 0xF5C85C},  // dusk gold
    {0x92A7BE, 0x61778F, 0xE9F1FA, 0x2E4A7A, 0x8FB0D8, 0x4F6488, 0xB3A0FF},  // aurora
    {0xA3B4C4, 0x72869A, 0xF1F6FB, 0x6A88A8, 0xD8E5EE, 0x7D8FA3, 0x9ED0E8},  // ridge
    {0x8FA2B6, 0x5E7186, 0xE4EDF6, 0x28395C, 0x6C84A8, 0x44536E, 0xE2483C},  // the last watch
};

SDL_Surface* GroundTile(const MapPalette& m, unsigned seed) {
    Painter p(128, 128);
    const Sdf all = sdf::RoundedRect({-1, -1, 130, 130}, 0);
    p.Fill(all, Paint::Solid(Hex(m.ground)));
    p.Speckle(all, seed, 32.0f, Hex(m.groundDark), 0.45f, 128);
    p.Speckle(all, seed + 3u, 16.0f, Hex(m.snow), 0.55f, 128);
    p.Speckle(all, seed + 5u, 4.0f, Color::White(), 0.25f, 128);
    return p.ToSurface();
}

SDL_Surface* Decoration(const MapPalette& m, int kind, unsigned seed) {
    const Color snow = Hex(m.snow), rock = Hex(0x6F7E91), rockDark = Hex(0x3C4757), ice = Hex(m.accent);
    switch (kind % 10) {
        case 0:
        case 7: {  // snow-capped rocks
            Painter p(112, 80);
            p.Fill(sdf::Ellipse({56, 70}, {48, 8}), Paint::Solid(Color(0, 0.02f, 0.1f, 0.3f)), 4);
            const Sdf big = sdf::Polygon({{14, 70}, {24, 38}, {46, 22}, {70, 26}, {88, 44}, {96, 70}});
            p.Fill(big, Paint::Linear({20, 20}, Shade(rock, 0.25f), {96, 70}, rockDark));
            p.Speckle(big, seed, 6, rockDark, 0.35f);
            p.FillClipped(sdf::Ellipse({52, 24}, {36, 14}), big, Paint::Vertical(10, Color::White(), 38, snow));
            if (kind == 7) {
                const Sdf small = sdf::Polygon({{80, 72}, {88, 54}, {102, 50}, {110, 72}});
                p.Fill(small, Paint::Linear({80, 50}, rock, {110, 72}, rockDark));
                p.FillClipped(sdf::Ellipse({96, 50}, {14, 6}), small, Paint::Solid(snow));
            }
            return p.ToSurface();
        }
        case 1:
        case 6: {  // ice crystals
            Painter p(80, 96);
            p.Fill(sdf::Ellipse({40, 88}, {30, 6}), Paint::Solid(Color(0, 0.02f, 0.1f, 0.3f)), 4);
            const float shards[3][4] = {{40, 8, 10, 88}, {22, 34, 8, 88}, {60, 28, 8, 88}};
            for (int i = kind == 6 ? 0 : 0; i < (kind == 6 ? 1 : 3); ++i) {
                const float x = shards[i][0], top = shards[i][1], hw = shards[i][2], bottom = shards[i][3];
                const Sdf s = sdf::Polygon({{x, top}, {x + hw, top + 18}, {x + hw * 0.8f, bottom}, {x - hw * 0.8f, bottom},
                                            {x - hw, top + 18}});
                p.Fill(sdf::Grow(s, 1), Paint::Solid(Shade(ice, -0.5f).WithAlpha(0.8f)));
                p.Fill(s, Paint::Linear({x - hw, top}, Mix(ice, Color::White(), 0.75f), {x + hw, bottom},
                                        Shade(ice, -0.2f).WithAlpha(0.85f)));
                p.FillClipped(sdf::Polygon({{x, top}, {x + hw, top + 18}, {x, bottom}}), s,
                              Paint::Solid(Color(1, 1, 1, 0.25f)));
            }
            return p.ToSurface();
        }
        case 2:
        case 9: {  // frosted grass tufts / bush
            Painter p(72, 56);
            p.Fill(sdf::Ellipse({36, 50}, {28, 5}), Paint::Solid(Color(0, 0.02f, 0.1f, 0.25f)), 3);
            const Color blade = kind == 2 ? Hex(0x8DA37A) : Hex(0x6F8B7B);
            for (int i = 0; i < 9; ++i) {
                const float x = 14 + static_cast<float>(i) * 5.5f;
                const float lean = (static_cast<float>(i) - 4.0f) * 2.5f;
                const float top = 10 + static_cast<float>((seed >> i) % 14);
                p.Fill(sdf::Capsule({x, 50}, {x + lean, top}, 1.8f), Paint::Vertical(top, snow, 50, blade));
            }
            return p.ToSurface();
        }
        case 3: {  // small pine with snow
            Painter p(72, 110);
            p.Fill(sdf::Ellipse({36, 104}, {26, 5}), Paint::Solid(Color(0, 0.02f, 0.1f, 0.3f)), 3);
            p.Fill(sdf::RoundedRect({32, 86, 8, 20}, 2), Paint::Solid(Hex(0x5A4430)));
            for (int i = 0; i < 3; ++i) {
                const float y = 20 + static_cast<float>(i) * 24, hw = 14 + static_cast<float>(i) * 7;
                const Sdf tier = sdf::Polygon({{36, y - 14}, {36 + hw, y + 22}, {36 - hw, y + 22}});
                p.Fill(tier, Paint::Linear({20, y}, Hex(0x3F6E5E), {56, y + 22}, Hex(0x1F3E3A)));
                p.FillClipped(sdf::Ellipse({36, y - 4}, {hw * 0.7f, 10}), tier, Paint::Solid(snow));
                p.Fill(sdf::Ellipse({36, y + 21}, {hw, 3}), Paint::Solid(snow.WithAlpha(0.9f)));
            }
            return p.ToSurface();
        }
        case 4: {  // snow drift
            Painter p(120, 48);
            const Sdf drift = sdf::Union(sdf::Ellipse({50, 34}, {44, 14}), sdf::Ellipse({80, 38}, {34, 10}));
            p.Shadow(drift, {0, 3}, 4, Color(0.1f, 0.2f, 0.4f, 0.25f));
            p.Fill(drift, Paint::Vertical(18, Color::White(), 48, Hex(m.ground)));
            p.Speckle(drift, seed, 5, Color::White(), 0.4f);
            return p.ToSurface();
        }
        case 5: {  // dead branch
            Painter p(96, 48);
            const Color wood = Hex(0x5E4A3A);
            p.Fill(sdf::Capsule({10, 38}, {86, 30}, 3.2f), Paint::Solid(wood));
            p.Fill(sdf::Capsule({40, 35}, {56, 14}, 2.2f), Paint::Solid(wood));
            p.Fill(sdf::Capsule({66, 32}, {80, 18}, 1.8f), Paint::Solid(wood));
            p.Fill(sdf::Capsule({12, 35}, {84, 27}, 1.6f), Paint::Solid(snow.WithAlpha(0.9f)));
            return p.ToSurface();
        }
        case 8: {  // frozen puddle
            Painter p(120, 56);
            const Sdf pond = sdf::Ellipse({60, 28}, {54, 22});
            p.Fill(sdf::Grow(pond, 3), Paint::Solid(snow));
            p.Fill(pond, Paint::Linear({10, 6}, Mix(ice, Color::White(), 0.55f), {110, 50}, Shade(ice, -0.25f)));
            p.Fill(sdf::Capsule({30, 20}, {56, 30}, 1), Paint::Solid(Color(1, 1, 1, 0.7f)));
            p.Fill(sdf::Capsule({56, 30}, {80, 24}, 1), Paint::Solid(Color(1, 1, 1, 0.6f)));
            p.Fill(sdf::Capsule({56, 30}, {64, 44}, 0.8f), Paint::Solid(Color(1, 1, 1, 0.5f)));
            return p.ToSurface();
        }
    }
    return nullptr;
}

float Ridge(float x, unsigned seed, float amplitude, float base) {
    const float s = static_cast<float>(seed % 97u) * 0.37f;
    return base - amplitude * (0.55f * std::sin(x * 0.006f + s) + 0.3f * std::sin(x * 0.017f + s * 2.1f) +
                               0.15f * std::sin(x * 0.041f + s * 3.3f));
}

SDL_Surface* VisionLayer(const MapPalette& m, unsigned seed) {
    const int W = 1024, H = 300;
    Painter p(W, H);
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    p.Fill(sdf::RoundedRect({0, 0, w, h}, 0), Paint::Vertical(0, Hex(m.skyTop), h * 0.85f, Hex(m.skyBottom)));
    // Far and near ranges with snow caps.
    for (int range = 0; range < 2; ++range) {
        const float base = range == 0 ? h * 0.55f : h * 0.72f;
        const float amp = range == 0 ? h * 0.3f : h * 0.18f;
        const unsigned rs = seed + static_cast<unsigned>(range) * 31u;
        auto top = [rs, amp, base, range](float x) {
            // Peaks: a sharpened ridge line.
            const float peak = std::fabs(std::sin(x * 0.011f + static_cast<float>(range)));
            return Ridge(x, rs, amp, base) - peak * peak * amp * 0.35f;
        };
        const Sdf hills = sdf::Below(top, {-2, 0, w + 4, h + 2});
        const Color mc = range == 0 ? Mix(Hex(m.mountain), Hex(m.skyBottom), 0.45f) : Hex(m.mountain);
        p.Fill(hills, Paint::Vertical(base - amp, Mix(mc, Hex(m.snow), 0.35f), h, mc));
        p.FillClipped(sdf::RoundedRect({0, 0, w, base - amp * 0.35f}, 0), hills,
                      Paint::Vertical(0, Color::White(), base, Hex(m.snow).WithAlpha(0.4f)));
    }
    // Mist at the foot, fading into the field below.
    p.Fill(sdf::RoundedRect({0, h * 0.7f, w, h * 0.3f}, 0), Paint::Vertical(h * 0.7f, Hex(m.snow).WithAlpha(0.0f), h,
                                                                               Hex(m.snow).WithAlpha(0.85f)));
    return p.ToSurface();
}

SDL_Surface* ProspectLayer(const MapPalette& m, unsigned seed) {
    const int W = 1024, H = 180;
    Painter p(W, H);
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    const Sdf drift = sdf::Below([seed, h](float x) { return Ridge(x, seed, 34, h * 0.42f); }, {-2, 0, w + 4, h + 2});
    p.Shadow(drift, {0, -6}, 10, Color(0.1f, 0.2f, 0.4f, 0.25f));
    p.Fill(drift, Paint::Vertical(h * 0.2f, Color::White(), h, Hex(m.snow)));
    p.FillClipped(sdf::RoundedRect({0, h * 0.55f, w, h * 0.45f}, 0), drift,
                  Paint::Vertical(h * 0.55f, Hex(m.ground).WithAlpha(0.0f), h, Hex(m.ground).WithAlpha(0.45f)));
    p.Speckle(drift, seed + 11u, 6, Color::White(), 0.5f);
    // A few icicle posts of an old fence.
    for (int i = 0; i < 6; ++i) {
        const float x = 80 + static_cast<float>((seed * 37u + static_cast<unsigned>(i) * 167u) % 900u);
        const float top = Ridge(x, seed, 34, h * 0.42f) - 34;
        p.Fill(sdf::RoundedRect({x - 4, top, 8, 44}, 2), Paint::Vertical(top, Hex(0x7A6650), top + 44, Hex(0x3E3328)));
        p.Fill(sdf::Ellipse({x, top + 1}, {6, 3}), Paint::Solid(Color::White()));
    }
    return p.ToSurface();
}

SDL_Surface* SurfaceLayer(const MapPalette& m, unsigned seed) {
    const int W = 1024, H = 600;
    Painter p(W, H);
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    // Mostly clear: snow patches and ice sheets over the tiled ground, and a light vignette.
    for (int i = 0; i < 14; ++i) {
        const unsigned r = StableHash(std::to_string(seed) + ":" + std::to_string(i));
        const float x = static_cast<float>(r % 1000u) + 12;
        const float y = static_cast<float>((r >> 10) % 560u) + 20;
        const float rx = 40 + static_cast<float>((r >> 20) % 90u), ry = rx * 0.3f;
        const Sdf patch = sdf::Ellipse({x, y}, {rx, ry});
        if (i % 4 == 0) {
            p.Fill(patch, Paint::Radial({x, y}, rx, Hex(m.accent).WithAlpha(0.35f), Hex(m.accent).WithAlpha(0.0f)), 6);
        } else {
            p.Fill(patch, Paint::Radial({x, y}, rx, Hex(m.snow).WithAlpha(0.7f), Hex(m.snow).WithAlpha(0.0f)), 8);
        }
    }
    p.Fill(sdf::RoundedRect({0, 0, w, h}, 0), Paint::Radial({w / 2, h / 2}, w * 0.62f, Color(0, 0, 0, 0),
                                                              Hex(0x0A1426).WithAlpha(0.25f)));
    return p.ToSurface();
}

SDL_Surface* NumberGlyph(PlaceholderArt& art, int kind, const std::string& ch) {
    switch (kind) {
        case 1:
            return art.Glyph(ch, 34, Hex(0xFFB21E), Hex(0x4A1E00));  // critical
        case 2:
            return art.Glyph(ch, 26, Hex(0x3DDC6A), Hex(0x0A3518));  // cure
        default:
            return art.Glyph(ch, 26, Hex(0xFF6B45), Hex(0x3E0B0B));  // damage
    }
}

SDL_Surface* RoundButton(bool pauseIcon) {
    Painter p(84, 84);
    const Sdf disc = sdf::Circle({42, 41}, 36);
    p.Shadow(disc, {0, 3}, 3, kShadow);
    p.Fill(sdf::Grow(disc, 3), Paint::Vertical(2, kSteel, 80, kSteelDeep));
    p.Fill(disc, Paint::Vertical(6, kIce, 78, kIceDeep));
    p.FillClipped(sdf::Ellipse({42, 14}, {30, 20}), disc, Paint::Vertical(4, Color(1, 1, 1, 0.45f), 34, Color(1, 1, 1, 0)));
    const Color mark = kSnow;
    if (pauseIcon) {
        p.Shadow(sdf::RoundedRect({29, 25, 9, 32}, 2), {0, 2}, 2, kShadow);
        p.Shadow(sdf::RoundedRect({46, 25, 9, 32}, 2), {0, 2}, 2, kShadow);
        p.Fill(sdf::RoundedRect({29, 25, 9, 32}, 2), Paint::Solid(mark));
        p.Fill(sdf::RoundedRect({46, 25, 9, 32}, 2), Paint::Solid(mark));
    } else {
        const Sdf tri = sdf::Polygon({{33, 24}, {60, 41}, {33, 58}});
        p.Shadow(tri, {0, 2}, 2, kShadow);
        p.Fill(tri, Paint::Solid(mark));
    }
    return p.ToSurface();
}

SDL_Surface* Projectile(unsigned h) {
    if (h % 2 == 0) {  // arrow, pointing right
        Painter p(56, 14);
        p.Fill(sdf::Capsule({4, 7}, {44, 7}, 1.6f), Paint::Solid(Hex(0x8A6A44)));
        p.Fill(sdf::Polygon({{42, 2}, {55, 7}, {42, 12}}), Paint::Linear({42, 2}, kIceLight, {55, 12}, kSteel));
        p.Fill(sdf::Polygon({{2, 2}, {12, 7}, {2, 12}, {6, 7}}), Paint::Solid(kSnow));
        return p.ToSurface();
    }
    const Color c = h % 3 == 0 ? Hex(0xB07CFF) : kIce;  // frost orb
    Painter p(36, 36);
    p.Fill(sdf::Circle({18, 18}, 16), Paint::Radial({18, 18}, 16, c.WithAlpha(0.7f), c.WithAlpha(0.0f)), 3);
    p.Fill(sdf::Circle({18, 18}, 8), Paint::Radial({16, 16}, 9, Color::White(), c));
    return p.ToSurface();
}

SDL_Surface* Skull(bool dead) {
    Painter p(48, 48);
    const Color bone = dead ? Hex(0x8893A0) : Hex(0xF1EDE4);
    const Color ring = dead ? kSteelDark : kRed;
    const Sdf disc = sdf::Circle({24, 24}, 21);
    p.Shadow(disc, {0, 2}, 2, kShadow);
    p.Fill(disc, Paint::Vertical(3, Shade(ring, 0.2f), 45, Shade(ring, -0.5f)));
    const Sdf head = sdf::Union(sdf::Circle({24, 21}, 11), sdf::RoundedRect({17, 24, 14, 10}, 3));
    p.Fill(head, Paint::Solid(bone));
    p.Fill(sdf::Circle({20, 21}, 3.2f), Paint::Solid(Hex(0x1A1F28)));
    p.Fill(sdf::Circle({28, 21}, 3.2f), Paint::Solid(Hex(0x1A1F28)));
    if (dead) {
        p.Fill(sdf::Capsule({12, 12}, {36, 36}, 2.5f), Paint::Solid(kRed));
        p.Fill(sdf::Capsule({36, 12}, {12, 36}, 2.5f), Paint::Solid(kRed));
    }
    return p.ToSurface();
}

SDL_Surface* Coin(PlaceholderArt& art) {
    Painter p(48, 48);
    const Sdf disc = sdf::Circle({24, 24}, 20);
    p.Shadow(disc, {0, 2}, 2, kShadow);
    p.Fill(sdf::Grow(disc, 1.5f), Paint::Solid(kGoldDark));
    p.Fill(disc, Paint::Linear({8, 6}, Hex(0xFFE9A0), {40, 42}, kGoldDeep));
    p.Fill(sdf::Outline(sdf::Circle({24, 24}, 15), 1.5f), Paint::Solid(kGoldDark.WithAlpha(0.6f)));
    FitText(art, p, "金", {12, 12, 24, 24}, 20, {Paint::Solid(Hex(0xFFF4CC)), kGoldDark, 1, false});
    return p.ToSurface();
}

SDL_Surface* VideoIcon() {
    Painter p(48, 48);
    const Sdf body = sdf::RoundedRect({4, 9, 40, 30}, 7);
    p.Shadow(body, {0, 2}, 2, kShadow);
    p.Fill(body, Paint::Vertical(9, Hex(0x5FB0F0), 39, kIceDeep));
    p.Fill(sdf::Polygon({{19, 16}, {32, 24}, {19, 32}}), Paint::Solid(kSnow));
    return p.ToSurface();
}

SDL_Surface* CardBackground(int q, bool summon, PlaceholderArt& art) {
    const Color c = QualityColour(q);
    const int W = summon ? 240 : 220, H = summon ? 320 : 300;
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    Painter p(W, H);
    const Rect outer{5, 4, w - 10, h - 11};
    const Sdf card = sdf::RoundedRect(outer, 16);
    p.Shadow(card, {0, 4}, 5, kShadow);
    p.Fill(card, Paint::Linear({0, 0}, Shade(c, 0.45f), {w, h}, Shade(c, -0.55f)));
    const Rect face = Inset(outer, 8);
    const Sdf inner = sdf::RoundedRect(face, 10);
    p.Fill(sdf::Grow(inner, 1.5f), Paint::Solid(Shade(c, -0.75f)));
    p.Fill(inner, Paint::Radial({w / 2, h * 0.42f}, h * 0.6f, Mix(c, kIceDeep, 0.4f), Mix(kNight, c, 0.15f)));
    p.FillClipped(sdf::Circle({w / 2, h * 0.42f}, w * 0.42f), inner,
                  Paint::Radial({w / 2, h * 0.42f}, w * 0.42f, Mix(c, Color::White(), 0.4f).WithAlpha(0.45f),
                                c.WithAlpha(0.0f)),
                  4);
    Snowflake(p, {w / 2, h * 0.42f}, w * 0.2f, Color(1, 1, 1, 0.28f), 3.0f);
    p.Speckle(inner, 0x77u + static_cast<unsigned>(q), 9, Color::White(), 0.1f);
    p.FillClipped(sdf::RoundedRect({face.x, face.y + face.h * 0.8f, face.w, face.h * 0.2f}, 0), inner,
                  Paint::Vertical(face.y + face.h * 0.8f, Color(0, 0, 0, 0.0f), face.y + face.h, Color(0, 0, 0, 0.45f)));
    if (summon) {
        FitText(art, p, kQualityName[std::clamp(q, 0, 5)], {face.x, face.y + 8, face.w, 56}, 48,
                LabelStyle(c, face.y + 8, face.y + 64));
    }
    Gem(p, {outer.x + 14, outer.y + 14}, 6);
    Gem(p, {outer.x + outer.w - 14, outer.y + 14}, 6);
    Gem(p, {outer.x + 14, outer.y + outer.h - 14}, 6);
    Gem(p, {outer.x + outer.w - 14, outer.y + outer.h - 14}, 6);
    return p.ToSurface();
}

SDL_Surface* Pedestal(int q) {
    const Color c = QualityColour(q);
    Painter p(200, 64);
    p.Fill(sdf::Ellipse({100, 38}, {94, 22}), Paint::Radial({100, 38}, 94, c.WithAlpha(0.55f), c.WithAlpha(0.0f)), 6);
    const Sdf top = sdf::Ellipse({100, 30}, {76, 16});
    const Sdf side = sdf::Union(sdf::RoundedRect({24, 30, 152, 14}, 0), sdf::Ellipse({100, 44}, {76, 16}));
    p.Fill(side, Paint::Vertical(30, kSteelDark, 60, kSteelDeep));
    p.Fill(top, Paint::Radial({100, 26}, 80, Mix(kIceLight, c, 0.3f), Mix(kSteel, c, 0.2f)));
    p.Fill(sdf::Outline(top, 2), Paint::Solid(Mix(kGold, c, 0.4f)));
    return p.ToSurface();
}

std::string UnpackSize(const std::string& suffix, int& w, int& h) {
    // "<name>_<W>x<H>" names a size; the name alone keeps the default.
    const auto us = suffix.rfind('_');
    if (us == std::string::npos) return suffix;
    const std::string dims = suffix.substr(us + 1);
    const auto x = dims.find('x');
    if (x == std::string::npos) return suffix;
    const int pw = ParseIndex(dims.substr(0, x)), ph = ParseIndex(dims.substr(x + 1));
    if (pw <= 0 || ph <= 0 || pw > 1024 || ph > 1024) return suffix;  // keeps generated pictures small
    w = pw;
    h = ph;
    return suffix.substr(0, us);
}

Color NamedColour(const std::string& name, Color fallback) {
    static const std::pair<const char*, unsigned> kNames[] = {
        {"blue", 0x3A8AD2}, {"ice", 0x7CC8F2}, {"gold", 0xE0A630}, {"yellow", 0xF2C341}, {"red", 0xD9473B},
        {"green", 0x43B86B}, {"grey", 0x7C8796}, {"gray", 0x7C8796}, {"steel", 0x6F8093}, {"purple", 0x9A5CE0},
        {"white", 0xE8F2FA}, {"orange", 0xF08A24}, {"navy", 0x1C3A66}, {"dark", 0x25303F},
    };
    for (const auto& [n, c] : kNames) {
        if (name.find(n) != std::string::npos) return Hex(c);
    }
    return fallback;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------

PlaceholderArt::PlaceholderArt(std::string fontFile, int fontFace) : fontFile_(std::move(fontFile)), fontFace_(fontFace) {
    if (TTF_Init() == 0) {
        ttfStarted_ = true;
    } else {
        LogError(std::string("font library unavailable, generated pictures carry no text: ") + TTF_GetError());
    }
    RegisterDefaults();
}

PlaceholderArt::~PlaceholderArt() {
    if (installed_) Resources::SetMissingPictureProvider(nullptr);
    for (auto& [size, font] : fonts_) {
        if (font != nullptr) TTF_CloseFont(font);
    }
    fonts_.clear();
    // The font library stays up: text widgets keep their own fonts open in a process-wide cache, and
    // shutting the library down under them would leave those fonts dangling.
}

void PlaceholderArt::Install() {
    Resources::SetMissingPictureProvider([this](const std::string& path) { return Make(path); });
    installed_ = true;
}

void PlaceholderArt::RegisterIcon(const std::string& path, std::string label, Color colour) {
    icons_[path] = Icon{std::move(label), colour};
    if (installed_) Resources::ClearCache();  // pictures made before show the new label from now on
}

void PlaceholderArt::SetIconLookup(IconLookup lookup) {
    lookup_ = std::move(lookup);
    if (installed_) Resources::ClearCache();
}

const PlaceholderArt::Icon* PlaceholderArt::FindIcon(const std::string& path) {
    if (auto it = icons_.find(path); it != icons_.end()) return &it->second;
    if (lookup_) {
        Icon answer{"", Color::White()};
        if (lookup_(path, answer)) {
            looked_ = std::move(answer);
            return &looked_;
        }
    }
    return nullptr;
}

void PlaceholderArt::RegisterPrefix(const std::string& prefix, Generator generator) {
    RemovePrefix(prefix);
    if (installed_) Resources::ClearCache();
    if (!generator) return;
    auto pos = std::find_if(families_.begin(), families_.end(),
                            [&](const Family& f) { return f.prefix.size() < prefix.size(); });
    families_.insert(pos, Family{prefix, std::move(generator)});
}

void PlaceholderArt::RemovePrefix(const std::string& prefix) {
    std::erase_if(families_, [&](const Family& f) { return f.prefix == prefix; });
}

bool PlaceholderArt::Knows(const std::string& path) const {
    if (icons_.count(path) != 0) return true;
    Icon probe{"", Color::White()};
    if (lookup_ && lookup_(path, probe)) return true;
    return std::any_of(families_.begin(), families_.end(),
                       [&](const Family& f) { return path.compare(0, f.prefix.size(), f.prefix) == 0; });
}

std::vector<std::string> PlaceholderArt::Prefixes() const {
    std::vector<std::string> out;
    for (const auto& f : families_) out.push_back(f.prefix);
    return out;
}

SDL_Surface* PlaceholderArt::Make(const std::string& path) {
    for (const auto& f : families_) {
        if (path.compare(0, f.prefix.size(), f.prefix) == 0) {
            return f.generator(path, path.substr(f.prefix.size()));
        }
    }
    // A registered picture outside every family: an item-style icon.
    if (const Icon* icon = FindIcon(path)) return FramedIcon(128, icon->label, icon->colour);
    return nullptr;
}

void PlaceholderArt::RegisterDefaults() {
    auto icon = [this](const std::string& path, const std::string& fallbackLabel, Color fallbackColour) {
        if (const Icon* i = FindIcon(path)) return std::make_pair(i->label, i->colour);
        return std::make_pair(fallbackLabel, fallbackColour);
    };

    // Item, hero and fragment icons.
    RegisterPrefix("ItemImages/", [this, icon](const std::string& path, const std::string& id) -> SDL_Surface* {
        if (id.empty()) return nullptr;
        auto [label, colour] = icon(path, id, HashColour(StableHash(id)));
        return FramedIcon(128, label, colour);
    });
    // Quality frames behind icons and cells.
    for (const char* prefix : {"HeroDetailImages/imgkuang_", "ArrayPanelHeroImages/kuang_"}) {
        RegisterPrefix(prefix, [](const std::string&, const std::string& q) -> SDL_Surface* {
            const int v = ParseIndex(q);
            return v < 0 ? nullptr : QualityFrame(v);
        });
    }
    RegisterPrefix("HeroDetailImages/star_", [](const std::string&, const std::string& t) -> SDL_Surface* {
        const int v = ParseIndex(t);
        return v < 0 ? nullptr : StarPicture(v);
    });
    for (const char* prefix : {"HeroDetailImages/Quality_", "ArrayPanelHeroImages/pinzhi_"}) {
        RegisterPrefix(prefix, [this](const std::string&, const std::string& q) -> SDL_Surface* {
            const int v = ParseIndex(q);
            if (v < 0) return nullptr;
            return Tag(84, 44, kQualityName[std::clamp(v, 0, 5)], QualityColour(v));
        });
    }
    RegisterPrefix("HeroDetailImages/ic_", [this](const std::string&, const std::string& key) -> SDL_Surface* {
        for (const auto& a : kAttributeIcons) {
            if (key == a.key) {
                Painter p(48, 48);
                const Color c = Hex(a.colour);
                const Sdf disc = sdf::Circle({24, 23.5f}, 20);
                p.Shadow(disc, {0, 1.5f}, 2, kShadow);
                p.Fill(sdf::Grow(disc, 1.5f), Paint::Solid(Shade(c, -0.65f)));
                p.Fill(disc, Paint::Vertical(4, Shade(c, 0.35f), 44, Shade(c, -0.35f)));
                p.FillClipped(sdf::Ellipse({24, 10}, {17, 11}), disc,
                              Paint::Vertical(3, Color(1, 1, 1, 0.45f), 22, Color(1, 1, 1, 0)));
                FitText(*this, p, a.label, {8, 8, 32, 32}, 26, {Paint::Solid(Color::White()), Shade(c, -0.75f), 1, true});
                return p.ToSurface();
            }
        }
        return nullptr;
    });
    RegisterPrefix("HeroDetailImages/EquipmentPosition", [this](const std::string&, const std::string& s) -> SDL_Surface* {
        const int v = ParseIndex(s);
        if (v < 0 || v > 5) return nullptr;
        Painter p(112, 112);
        const Rect r{5, 4, 102, 102};
        const Sdf slot = sdf::RoundedRect(r, 16);
        p.Shadow(slot, {0, 2}, 3, kShadow);
        p.Fill(slot, Paint::Vertical(4, kSteelDark, 106, kSteelDeep));
        p.Fill(sdf::RoundedRect(Inset(r, 5), 12), Paint::Radial({56, 50}, 70, Hex(0x25406A), Hex(0x0E1A2E)));
        p.Fill(sdf::Outline(sdf::RoundedRect(Inset(r, 5), 12), 1.5f), Paint::Solid(kIce.WithAlpha(0.45f)));
        FitText(*this, p, kEquipLabels[v], Inset(r, 24), 48,
                {Paint::Solid(kIceLight.WithAlpha(0.55f)), Hex(0x0A1426, 0.6f), 1, false});
        return p.ToSurface();
    });
    // Hero portraits and heads.
    for (const auto& [prefix, size] : std::initializer_list<std::pair<const char*, int>>{
             {"ArrayPanelHeroImages/ic_", 128}, {"CallHeroPanel/ic_", 160}, {"BattlePanel/HeroHeadImage/", 96}}) {
        const int sz = size;
        RegisterPrefix(prefix, [this, icon, sz](const std::string& path, const std::string& id) -> SDL_Surface* {
            if (id.empty()) return nullptr;
            auto [label, colour] = icon(path, "战", HashColour(StableHash(id)));
            return RoundHead(sz, label, colour);
        });
    }
    RegisterPrefix("EnemyImages/", [this, icon](const std::string& path, const std::string& id) -> SDL_Surface* {
        if (id.empty()) return nullptr;
        auto [label, colour] = icon(path, "敌", Hex(0xA8323A));
        return RoundHead(128, label, colour);
    });
    // Role badges.
    for (const char* prefix : {"ArrayPanelHeroImages/position_", "TempleItemImages/Location"}) {
        RegisterPrefix(prefix, [this](const std::string&, const std::string& s) -> SDL_Surface* {
            const int v = ParseIndex(s);
            if (v < 0 || v > 3) return nullptr;
            const Color c = Hex(kRoleColours[v]);
            Painter p(52, 56);
            const Sdf shield = ShieldShape({5, 4, 42, 48});
            p.Shadow(shield, {0, 2}, 2, kShadow);
            p.Fill(sdf::Grow(shield, 1.5f), Paint::Solid(kGoldDark));
            p.Fill(shield, Paint::Vertical(4, Shade(c, 0.35f), 52, Shade(c, -0.45f)));
            p.Fill(sdf::Inset(shield, 2.5f), Paint::Solid(kGold.WithAlpha(0.8f)));
            FitText(*this, p, kRoleLabels[v], {10, 10, 32, 32}, 26, {Paint::Solid(Color::White()), Shade(c, -0.75f), 1, true});
            return p.ToSurface();
        });
    }
    RegisterPrefix("TempleItemImages/CellBk", [this](const std::string&, const std::string& q) -> SDL_Surface* {
        const int v = ParseIndex(q);
        return v < 0 ? nullptr : CardBackground(v, false, *this);
    });
    RegisterPrefix("TempleItemImages/CellDz", [](const std::string&, const std::string& q) -> SDL_Surface* {
        const int v = ParseIndex(q);
        return v < 0 ? nullptr : Pedestal(v);
    });
    RegisterPrefix("TempleItemImages/NEW", [this](const std::string&, const std::string& rest) -> SDL_Surface* {
        return rest.empty() ? Tag(64, 30, "NEW", kRed) : nullptr;
    });
    RegisterPrefix("TempleItemImages/Battle", [this](const std::string&, const std::string& rest) -> SDL_Surface* {
        return rest.empty() ? Tag(72, 34, "出战", kIceMid) : nullptr;
    });
    RegisterPrefix("CallHeroPanel/car_", [this](const std::string&, const std::string& q) -> SDL_Surface* {
        for (int i = 0; i < 6; ++i) {
            std::string lower = kQualityName[i];
            for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (q == lower) return CardBackground(i, true, *this);
        }
        return nullptr;
    });
    // Battle field and HUD.
    RegisterPrefix("BattlePanel/Number/", [this](const std::string&, const std::string& rest) -> SDL_Surface* {
        const auto slash = rest.find('/');
        if (slash == std::string::npos) return nullptr;
        const int kind = ParseIndex(rest.substr(0, slash));
        const std::string ch = rest.substr(slash + 1);
        if (kind < 0 || ch.size() != 1) return nullptr;
        if (!((ch[0] >= '0' && ch[0] <= '9') || ch[0] == '+' || ch[0] == '-')) return nullptr;
        return NumberGlyph(*this, kind, ch);
    });
    RegisterPrefix("BattlePanel/GameOverPanel/", [this](const std::string&, const std::string& d) -> SDL_Surface* {
        if (d.size() != 1 || d[0] < '0' || d[0] > '9') return nullptr;
        return Glyph(d, 72, kGold, Hex(0x3A2206));
    });
    RegisterPrefix("BattlePanel/TowerSkin/TowerSkinStatus", [this](const std::string&, const std::string& s) -> SDL_Surface* {
        if (s == "YellowButton") return Button(180, 64, Hex(0xE0A630));
        if (s == "GreyButton") return Button(180, 64, Hex(0x7C8796));
        if (s == "BlueButton") return Button(180, 64, kIceMid);
        return nullptr;
    });
    RegisterPrefix("BattlePanel/TowerSkin/SkinUnlockIcon", [this](const std::string&, const std::string& s) -> SDL_Surface* {
        if (s == "0") return Coin(*this);
        if (s == "1") return VideoIcon();
        return nullptr;
    });
    RegisterPrefix("BattlePanel/TowerSkin/", [this](const std::string&, const std::string& id) -> SDL_Surface* {
        const int v = ParseIndex(id);
        return v < 0 ? nullptr : Tower(v);
    });
    RegisterPrefix("BattlePanel/BattleUnitBallistic/", [](const std::string&, const std::string& id) -> SDL_Surface* {
        return id.empty() ? nullptr : Projectile(StableHash(id));
    });
    RegisterPrefix("BattlePanel/SkillButtonImages/", [this, icon](const std::string& path, const std::string& id) -> SDL_Surface* {
        if (id.empty()) return nullptr;
        auto [label, colour] = icon(path, "技", HashColour(StableHash(id) >> 3));
        return RoundHead(112, label, colour);
    });
    RegisterPrefix("BattlePanel/SkillEffectNameImages/", [this, icon](const std::string& path, const std::string& id) -> SDL_Surface* {
        if (id.empty()) return nullptr;
        auto [label, colour] = icon(path, "技能", kIceDeep);
        return Banner(360, 96, label, colour);
    });
    RegisterPrefix("BattlePanel/x", [this](const std::string&, const std::string& s) -> SDL_Surface* {
        if (s != "1" && s != "2") return nullptr;
        return Button(112, 64, s == "2" ? Hex(0xE0A630) : kIceMid, "x" + s);
    });
    struct Fixed {
        const char* path;
        std::function<SDL_Surface*()> make;
    };
    const std::vector<Fixed> fixed = {
        {"BattlePanel/AutoSkillButtonBg", [this] { return Button(140, 60, kIceMid); }},
        {"BattlePanel/ManualSkillButtonBg", [this] { return Button(140, 60, Hex(0x6F8093)); }},
        {"BattlePanel/PauseMenuButton", [] { return RoundButton(true); }},
        {"BattlePanel/ContinueMenuButton", [] { return RoundButton(false); }},
        {"BattlePanel/Victory", [this] { return Banner(640, 200, "胜利", Hex(0xC88A1E)); }},
        {"BattlePanel/Defeat", [this] { return Banner(640, 200, "失败", Hex(0x4B5B70)); }},
        {"BattlePanel/BossDeadIcon", [] { return Skull(true); }},
        {"BattlePanel/BossIcon", [] { return Skull(false); }},
        {"BattlePanel/EnemyBattleUnitBloodValue", [this] { return Bar(120, 14, kRed); }},
        {"BattlePanel/HeroBattleUnitBloodValue", [this] { return Bar(120, 14, kGreen); }},
        {"BattlePanel/BloodBarBg", [this] { return Bar(124, 18, Hex(0x1A2130)); }},
        {"RoadOfGuidImages/btn_qianwang", [this] { return Button(180, 64, kIceMid); }},
        {"RoadOfGuidImages/btn_lingqujiangliv", [this] { return Button(180, 64, Hex(0xE0A630)); }},
        {"RoadOfGuidImages/btn_wancheng", [this] { return Button(180, 64, Hex(0x7C8796)); }},
        {"RoadOfGuidImages/试炼", [this] { return Tag(96, 48, "试炼", Hex(0x8E5CE0)); }},
        {"RoadOfGuidImages/日常", [this] { return Tag(96, 48, "日常", Hex(0x3FA56A)); }},
        {"RoadOfGuidImages/挑战", [this] { return Tag(96, 48, "挑战", Hex(0xC9503F)); }},
        {"SanctuaryPanel/TalentIcon/已满级", [this] { return Button(150, 150, Hex(0xE0A630)); }},
        {"SanctuaryPanel/TalentIcon/已解锁", [this] { return Button(150, 150, kIceMid); }},
        {"SanctuaryPanel/TalentIcon/未解锁", [this] { return Button(150, 150, Hex(0x59606B)); }},
    };
    for (const auto& f : fixed) {
        RegisterPrefix(f.path, [make = f.make](const std::string&, const std::string& rest) -> SDL_Surface* {
            return rest.empty() ? make() : nullptr;
        });
    }
    RegisterPrefix("BuffImages/", [this](const std::string&, const std::string& s) -> SDL_Surface* {
        const int v = ParseIndex(s);
        if (v < 0) return nullptr;
        const Color c = Hex(kBuffColours[v % 16]);
        Painter p(44, 44);
        const Sdf box = sdf::RoundedRect({3, 2, 38, 38}, 9);
        p.Shadow(box, {0, 1.5f}, 2, kShadow);
        p.Fill(sdf::Grow(box, 1.2f), Paint::Solid(Shade(c, -0.7f)));
        p.Fill(box, Paint::Vertical(2, Shade(c, 0.35f), 40, Shade(c, -0.4f)));
        p.FillClipped(sdf::Ellipse({22, 6}, {18, 10}), box, Paint::Vertical(2, Color(1, 1, 1, 0.45f), 18, Color(1, 1, 1, 0)));
        FitText(*this, p, kBuffLabels[v % 16], {7, 6, 30, 30}, 24, {Paint::Solid(Color::White()), Shade(c, -0.8f), 1, true});
        return p.ToSurface();
    });
    RegisterPrefix("SanctuaryPanel/TalentIcon/", [this, icon](const std::string& path, const std::string& id) -> SDL_Surface* {
        if (ParseIndex(id) < 0) return nullptr;
        auto [label, colour] = icon(path, "天", HashColour(StableHash(id) >> 5));
        return RoundHead(112, label, colour);
    });
    // Map pictures: "MapItemImages/<index>/<part>".
    RegisterPrefix("MapItemImages/", [](const std::string&, const std::string& rest) -> SDL_Surface* {
        const auto slash = rest.find('/');
        if (slash == std::string::npos) return nullptr;
        const int index = ParseIndex(rest.substr(0, slash));
        if (index < 0) return nullptr;
        const MapPalette& m = kMaps[index % 10];
        const unsigned seed = 0x5eedu + static_cast<unsigned>(index) * 977u;
        const std::string part = rest.substr(slash + 1);
        if (part == "ItemBg") return GroundTile(m, seed);
        if (part == "ProspectLayer") return ProspectLayer(m, seed);
        if (part == "VisionLayer") return VisionLayer(m, seed);
        if (part == "SurfaceLayer") return SurfaceLayer(m, seed);
        if (part.rfind("Item", 0) == 0) {
            const int n = ParseIndex(part.substr(4));
            if (n >= 0 && n <= 9) return Decoration(m, (n + index) % 10, seed + static_cast<unsigned>(n));
        }
        return nullptr;
    });
    // Generic UI pictures for layouts: "UI/<kind>/<colour name>[_<W>x<H>]".
    RegisterPrefix("UI/Panel/", [this](const std::string&, const std::string& s) -> SDL_Surface* {
        int w = 512, h = 512;
        const std::string name = UnpackSize(s, w, h);
        return Panel(w, h, NamedColour(name, kIceDeep));
    });
    RegisterPrefix("UI/Frame/", [this](const std::string&, const std::string& s) -> SDL_Surface* {
        int w = 256, h = 256;
        const std::string name = UnpackSize(s, w, h);
        return Frame(w, h, NamedColour(name, kSteel));
    });
    RegisterPrefix("UI/Button/", [this](const std::string&, const std::string& s) -> SDL_Surface* {
        int w = 200, h = 72;
        const std::string name = UnpackSize(s, w, h);
        return Button(w, h, NamedColour(name, kIceMid));
    });
    // A filled ellipse (masks and sweeps that take a round button's shape).
    RegisterPrefix("UI/Round/", [](const std::string&, const std::string& s) -> SDL_Surface* {
        int w = 128, h = 128;
        const std::string name = UnpackSize(s, w, h);
        Painter p(w, h);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        p.Fill(sdf::Ellipse({fw / 2, fh / 2}, {fw / 2 - 0.5f, fh / 2 - 0.5f}), Paint::Solid(NamedColour(name, Color::White())));
        return p.ToSurface();
    });
    RegisterPrefix("UI/Bar/", [this](const std::string&, const std::string& s) -> SDL_Surface* {
        int w = 256, h = 20;
        const std::string name = UnpackSize(s, w, h);
        return Bar(w, h, NamedColour(name, kGreen));
    });
    RegisterPrefix("UI/Icon/", [this, icon](const std::string& path, const std::string& s) -> SDL_Surface* {
        if (s.empty()) return nullptr;
        auto [label, colour] = icon(path, FirstCharacter(s), HashColour(StableHash(s)));
        return FramedIcon(128, label, colour);
    });
}

}  // namespace engine
