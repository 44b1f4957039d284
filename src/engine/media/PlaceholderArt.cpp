/*
 * Generates pictures in code for resource paths, as SDL surfaces drawn with Painter. A request
 * enters through Make, which Install hands to Resources; it tries the disk cache if one is set,
 * then PaintPicture, which picks the generator with the longest matching prefix or falls back to a
 * framed icon. Generators call drawing methods such as Panel and Button, which share the art
 * helpers and take fonts from Font. Labels and colours set from outside reach both the picture and
 * its cache file name through FindIcon. Once installed, registering an icon, a lookup or a prefix
 * clears the Resources cache, so later requests are painted anew.
 */
#include "engine/media/PlaceholderArt.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/media/ArtKit.h"
#include "engine/media/Painter.h"

namespace engine {
namespace art {


// The house palette: ice blue, snow white, steel and gold accents on deep night blue.

// Qualities N, R, SR, SSR, SP, LG.

Color QualityColour(int q) { return kQuality[std::clamp(q, 0, 5)]; }

// Parses a whole non-negative number; -1 when the text is not one.
int ParseIndex(const std::string& s) {
    // Nine digits give at most 999999999, which fits an int, so the loop below cannot overflow.
    if (s.empty() || s.size() > 9) return -1;
    int v = 0;
    for (char c : s) {
        // A sign, a space or a decimal point also ends here, so "-5" and "3.5" both give -1.
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Picks one of eight fixed colours by remainder. The same hash keeps its colour as long as the
// table keeps its length and order; adding an entry recolours most pictures.
Color HashColour(std::uint32_t h) {
    static const Color kChoices[] = {kIceMid, kGoldDeep, Hex(0x8E5CE0), Hex(0x3FA57A), Hex(0xC9503F), Hex(0x4A78C8),
                                     Hex(0x2F9DB0), Hex(0xB0652A)};
    return kChoices[h % (sizeof kChoices / sizeof kChoices[0])];
}

// Moves all four sides inwards by the same amount, so the size shrinks by twice that: a 100 x 40
// box with 6 becomes 88 x 28. Nothing stops a negative size, so callers pass margins small against
// the box.
Rect Inset(Rect r, float by) { return {r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by}; }

Vec2 Centre(Rect r) { return r.Center(); }

// A raised plate: shadow, dark rim, gradient body, bevel light along the top and a soft gloss.
void Plate(Painter& p, Rect r, float radius, Color base, bool shadow) {
    // The layers go from back to front. The dark outer shape is painted whole and the lighter
    // inner one over it, so what stays visible of the outer one is the rim.
    const Sdf outer = sdf::RoundedRect(r, radius);
    if (shadow) p.Shadow(outer, {0, std::max(1.5f, r.h * 0.05f)}, std::max(2.0f, r.h * 0.06f), kShadow);
    p.Fill(outer, Paint::Vertical(r.y, Shade(base, -0.35f), r.y + r.h, Shade(base, -0.7f)));
    // The rim is a twentieth of the shorter side, at least 1.5 pixels: a 196 x 68 plate gets 3.4.
    const float rim = std::max(1.5f, std::min(r.w, r.h) * 0.05f);
    const Rect ir = Inset(r, rim);
    // Taking the rim off the radius keeps the inner and outer corner arcs around the same centre,
    // so the rim stays equally wide in the corners. The floor of 0 covers plates whose radius is
    // smaller than their rim.
    const Sdf inner = sdf::RoundedRect(ir, std::max(0.0f, radius - rim));
    p.Fill(inner, Paint::Vertical(ir.y, Shade(base, 0.3f), ir.y + ir.h, Shade(base, -0.25f)));
    // The band runs all round the inner shape; the clip to the top 45% of the plate leaves just
    // its upper part lit.
    p.FillClipped(sdf::Inset(inner, std::max(1.0f, rim * 0.6f)), sdf::RoundedRect({r.x, r.y, r.w, r.h * 0.45f}, 0),
                  Paint::Solid(Color(1, 1, 1, 0.35f)));
    // The ellipse ends at 0.12 + 0.38 = 0.5 of the inner height, where the gradient also reaches
    // alpha 0, so the gloss has no visible lower edge. The clip keeps it off the rim.
    p.FillClipped(sdf::Ellipse({Centre(ir).x, ir.y + ir.h * 0.12f}, {ir.w * 0.55f, ir.h * 0.38f}), inner,
                  Paint::Vertical(ir.y, Color(1, 1, 1, 0.30f), ir.y + ir.h * 0.5f, Color(1, 1, 1, 0.0f)));
}

// Small gold diamond.
void Gem(Painter& p, Vec2 c, float s, Color colour) {
    const Sdf d = sdf::Polygon({{c.x, c.y - s}, {c.x + s, c.y}, {c.x, c.y + s}, {c.x - s, c.y}});
    // A diamond grown by one pixel goes first; the brighter one covers all but a thin dark edge.
    p.Fill(sdf::Grow(d, 1.0f), Paint::Solid(Shade(colour, -0.65f)));
    p.Fill(d, Paint::Linear({c.x - s, c.y - s}, Shade(colour, 0.5f), {c.x + s, c.y + s}, Shade(colour, -0.3f)));
}

// Six-armed snowflake emblem.
void Snowflake(Painter& p, Vec2 c, float r, Color colour, float width) {
    for (int i = 0; i < 6; ++i) {
        // Arms stand 60 degrees apart. With y down, minus 90 degrees points up, so the first arm
        // is upright.
        const float a = static_cast<float>(i) * kPi / 3.0f - kPi / 2.0f;
        const Vec2 dir{std::cos(a), std::sin(a)};
        const Vec2 tip = c + dir * r;
        p.Fill(sdf::Capsule(c, tip, width * 0.5f), Paint::Solid(colour));
        // Each arm carries two pairs of twigs, at half and three quarters of its length. They lean
        // 45 degrees to either side of the arm and are 0.28 of the radius long.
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
    // The points run round the outline in one direction: top edge, right side, tip, then the left
    // side back up. Polygon needs them in this order, or the edges would cross.
    std::vector<Vec2> pts{{x0, y0 + r.h * 0.12f}, {cx, y0}, {x1, y0 + r.h * 0.12f}, {x1, y0 + r.h * 0.5f}};
    for (int i = 1; i < 8; ++i) {  // curve down to the point
        const float t = static_cast<float>(i) / 8.0f;
        // x moves evenly to the centre while y follows a quarter sine, which gives a bulging side.
        // In a 100 x 100 box at t = 0.5 the point is x = 75, y = 50 + 50 * 0.707, about 85.4.
        pts.push_back({x1 - (x1 - cx) * t, y0 + r.h * 0.5f + (y1 - (y0 + r.h * 0.5f)) * std::sin(t * kPi / 2)});
    }
    pts.push_back({cx, y1});
    // Counts down so that the left side climbs from the tip. The ends t = 0 and t = 1 are left out
    // of both loops because they are added as separate points.
    for (int i = 7; i >= 1; --i) {
        const float t = static_cast<float>(i) / 8.0f;
        pts.push_back({x0 + (cx - x0) * t, y0 + r.h * 0.5f + (y1 - (y0 + r.h * 0.5f)) * std::sin(t * kPi / 2)});
    }
    pts.push_back({x0, y0 + r.h * 0.5f});
    return sdf::Polygon(std::move(pts));
}

// Reads the UTF-8 lead byte to learn how many bytes the first character has, so a multi-byte
// letter is not cut in half. For a three-byte character the lead byte is 0xE0 to 0xEF and the
// result has three bytes.
std::string FirstCharacter(const std::string& s) {
    if (s.empty()) return s;
    const auto c = static_cast<unsigned char>(s[0]);
    size_t n = 1;
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    // The smaller of the two lengths covers text that ends in the middle of a character.
    return s.substr(0, std::min(n, s.size()));
}



// Draws the text centred in the box at the largest tried size that fits. It starts at startPx and
// shrinks by 12% per step, rounding down: 20, 17, 14, 12, 10, 8, 7, 6. At 6 pixels it stops
// measuring and draws, even if the text still sticks out of the box.
void FitText(PlaceholderArt& art, Painter& p, const std::string& text, Rect box, int startPx, const TextStyle& st) {
    if (text.empty()) return;
    int px = std::max(6, startPx);
    TTF_Font* font = art.Font(px);
    while (font != nullptr && px > 6) {
        const Vec2 size = Painter::MeasureText(font, text);
        // Width counts the outline on both sides. Height is judged more loosely: four fifths of
        // the measured height may fill the box plus the outline on both sides. With an outline of
        // 2 and a 100 x 20 box, text up to 96 wide and 30 tall passes.
        if (size.x + 2.0f * static_cast<float>(st.outlineWidth) <= box.w &&
            size.y * 0.8f <= box.h + 2.0f * static_cast<float>(st.outlineWidth)) {
            break;
        }
        // Rounding down makes every step at least one pixel smaller, so the loop must end; the
        // floor of 6 matches the smallest size Font opens.
        px = std::max(6, static_cast<int>(static_cast<float>(px) * 0.88f));
        font = art.Font(px);
    }
    // Without a usable font the picture is kept and simply has no text.
    if (font == nullptr) return;
    // The shadow drop is taken from the final size, not the starting one, so shrunken text does
    // not get an oversized shadow.
    const float sh = std::max(1.0f, static_cast<float>(px) * 0.05f);
    p.Text(font, text, Centre(box), st.fill, st.outline, st.outlineWidth, {0, sh},
           st.shadow ? Color(0, 0, 0, 0.45f) : Color::Clear());
}

// White text fading to a light tint of the colour, with a very dark shade of it as outline. top
// and bottom are picture coordinates, so they must match the box the text goes into, or the
// gradient falls outside the letters. The other fields keep the defaults of TextStyle.
TextStyle LabelStyle(Color colour, float top, float bottom) {
    TextStyle st;
    st.fill = Paint::Vertical(top, Color::White(), bottom, Mix(Color::White(), colour, 0.35f));
    st.outline = Shade(colour, -0.78f);
    return st;
}


// Splits "blue_300x80" into the returned name "blue" and w = 300, h = 80. Whenever the last part
// is not a valid size, the whole suffix comes back and w and h keep the values the caller put in,
// so callers set their defaults first.
std::string UnpackSize(const std::string& suffix, int& w, int& h) {
    // "<name>_<W>x<H>" names a size; the name alone keeps the default.
    const auto us = suffix.rfind('_');
    // Searching from the end lets the name itself hold underscores: "dark_blue_64x64" gives
    // "dark_blue".
    if (us == std::string::npos) return suffix;
    const std::string dims = suffix.substr(us + 1);
    const auto x = dims.find('x');
    if (x == std::string::npos) return suffix;
    // ParseIndex gives -1 for anything but digits, so "64x" or "ax64" fails the range test below
    // and counts as part of the name.
    const int pw = ParseIndex(dims.substr(0, x)), ph = ParseIndex(dims.substr(x + 1));
    if (pw <= 0 || ph <= 0 || pw > 1024 || ph > 1024) return suffix;  // keeps generated pictures small
    w = pw;
    h = ph;
    return suffix.substr(0, us);
}

// Finds a colour word anywhere in the name; the first table entry that occurs wins, not the first
// word in the name. "dark_blue" therefore gives blue, because blue stands before dark in the
// table. Reordering the table can recolour existing pictures.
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

}  // namespace art

using namespace art;

// The 32-bit FNV-1a hash, with overflow wrapping as unsigned arithmetic defines it. It is spelled
// out because std::hash may differ between libraries, while label colours and speckle patterns
// drawn from this value must stay the same everywhere.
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


TTF_Font* PlaceholderArt::Font(int pixelSize) {
    // Clamping comes before the lookup, so all requests above 400 share one entry, and so do those
    // below 6.
    pixelSize = std::clamp(pixelSize, 6, 400);
    if (auto it = fonts_.find(pixelSize); it != fonts_.end()) return it->second;
    TTF_Font* f = nullptr;
    if (ttfStarted_) f = TTF_OpenFontIndex(fontFile_.c_str(), pixelSize, fontFace_);
    // If the wanted face of the font file does not open, its first face is tried instead.
    if (f == nullptr && ttfStarted_) f = TTF_OpenFont(fontFile_.c_str(), pixelSize);
    if (f != nullptr) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    // A failure is stored as null too, so a size that cannot be opened is not tried again on every
    // call. The fonts stay owned by this object and are closed in the destructor; callers must not
    // close them.
    fonts_[pixelSize] = f;
    return f;
}


// ---------------------------------------------------------------------------------------------------------
// Generic pictures

SDL_Surface* PlaceholderArt::FramedIcon(int size, const std::string& label, Color colour) {
    // Small or negative sizes are raised to 16, which keeps the nested insets below positive.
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
    // Painted before the well and slightly larger, so just a dark line around the well remains.
    p.Fill(sdf::Grow(inner, std::max(1.0f, s * 0.012f)), Paint::Solid(Shade(colour, -0.75f)));
    p.Fill(inner, Paint::Radial({Centre(well).x, well.y + well.h * 0.35f}, well.w * 0.75f, Mix(colour, kNavy, 0.45f),
                                Mix(kNight, colour, 0.12f)));
    // The seed comes from the label, so two labels get different grain while the same label always
    // gets the same picture.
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
    // This counts bytes, not characters: "ABCD" is short, but two three-byte characters make 6 and
    // count as long. At size 128 a short label starts at 64 pixels and a long one at 38; FitText
    // shrinks either if needed.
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
    // The gold ring is the part of this larger disc that the coloured disc below leaves uncovered.
    // Its radius is 0.475 of the size around a centre 0.48 from the top, so there is hardly room
    // to enlarge it before the edge of the picture cuts it.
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
    // The label comes last, over the silhouette and the gloss, so that it stays readable.
    FitText(*this, p, label, box, static_cast<int>(s * (label.size() <= 4 ? 0.46f : 0.26f)),
            LabelStyle(colour, box.y, box.y + box.h));
    return p.ToSurface();
}

SDL_Surface* PlaceholderArt::Button(int width, int height, Color colour, const std::string& label) {
    width = std::max(width, 8);
    height = std::max(height, 8);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Painter p(width, height);
    // The plate leaves two pixels free at each side, one above and three below, since its shadow
    // falls downwards.
    const Rect r{2, 1, w - 4, h - 4};
    Plate(p, r, std::min(h * 0.3f, 18.0f), colour);
    // An empty label gives a bare button, for layouts that put their own text on top.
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
    // Less margin than a button has, because this plate is drawn without a shadow.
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
    // Six pixels stay free below against three above, as room for the shadow that is moved down by
    // 4.
    const Rect outer{4, 3, w - 8, h - 9};
    // A tenth of the shorter side, at most 22: a panel 100 high gets 10, one of 512 x 512 gets 22.
    const float radius = std::min(22.0f, std::min(w, h) * 0.1f);
    const Sdf frame = sdf::RoundedRect(outer, radius);
    p.Shadow(frame, {0, 4}, 5, kShadow);
    p.Fill(frame, Paint::Vertical(outer.y, kSteel, outer.y + outer.h, kSteelDeep));
    p.Fill(sdf::Inset(frame, 1.5f), Paint::Solid(Hex(0x101A2A)));
    const Rect body = Inset(outer, 6);
    const Sdf inner = sdf::RoundedRect(body, std::max(2.0f, radius - 6));
    p.Fill(inner, Paint::Vertical(body.y, Mix(Hex(0x22416A), tint, 0.25f), body.y + body.h, Mix(Hex(0x0E1B31), tint, 0.1f)));
    // The fixed seed gives every panel the same grain, whatever its tint.
    p.Speckle(inner, 0x9a11u, 22.0f, kIceLight, 0.06f);
    // Header glow and a thin ice line inside the frame.
    p.FillClipped(sdf::Ellipse({Centre(body).x, body.y}, {body.w * 0.6f, std::min(90.0f, body.h * 0.3f)}), inner,
                  Paint::Vertical(body.y, Color(0.75f, 0.9f, 1.0f, 0.22f), body.y + std::min(90.0f, body.h * 0.3f),
                                  Color(0.75f, 0.9f, 1.0f, 0.0f)));
    p.Fill(sdf::Inset(inner, 1.5f), Paint::Solid(kIce.WithAlpha(0.35f)));
    const float g = std::min(9.0f, std::min(w, h) * 0.04f);
    // The gems sit on the diagonal of each rounded corner, 0.55 of the radius in from both sides:
    // 12.1 pixels for a radius of 22.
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
    // Only this band is filled, so the middle stays open and whatever lies behind the frame shows
    // through.
    const Sdf ring = sdf::Inset(sdf::RoundedRect(r, radius), band);
    p.Shadow(ring, {0, 2}, 3, kShadow);
    p.Fill(ring, Paint::Vertical(r.y, Shade(colour, 0.45f), r.y + r.h, Shade(colour, -0.4f)));
    p.Fill(sdf::Outline(sdf::RoundedRect(r, radius), 1.2f), Paint::Solid(Shade(colour, -0.7f)));
    // Traces the inner edge of the band. It uses the same inset and reduced radius as the band
    // has, so the dark line follows its corners.
    p.Fill(sdf::Outline(sdf::RoundedRect(Inset(r, band), std::max(0.0f, radius - band)), 1.2f),
           Paint::Solid(Shade(colour, -0.7f)));
    const float g = band * 1.2f;
    Gem(p, {r.x + band * 0.5f, r.y + band * 0.5f}, g);
    Gem(p, {r.x + r.w - band * 0.5f, r.y + band * 0.5f}, g);
    Gem(p, {r.x + band * 0.5f, r.y + r.h - band * 0.5f}, g);
    Gem(p, {r.x + r.w - band * 0.5f, r.y + r.h - band * 0.5f}, g);
    return p.ToSurface();
}

// Draws one character on a picture just wide enough for it, so widths differ from character to
// character. The picture is taller than asked by the outline width: height 90 gives an outline of
// 10 and a picture 100 high.
SDL_Surface* PlaceholderArt::Glyph(const std::string& character, int height, Color fill, Color outline) {
    height = std::max(height, 8);
    const int px = static_cast<int>(static_cast<float>(height) * 1.05f);
    TTF_Font* font = Font(px);
    const int rim = std::max(2, height / 9);
    Vec2 size = Painter::MeasureText(font, character);
    // When nothing can be measured, a width of 0.6 of the height is assumed, so a picture of
    // sensible size still comes back, though it may be empty.
    if (size.x <= 0) size = {static_cast<float>(height) * 0.6f, static_cast<float>(height)};
    // Room for the outline on both sides, plus one spare pixel each for the soft edge.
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
    // A pale strip over the upper part makes the bar look rounded. It stays one pixel inside the
    // left, right and top edges.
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
    // The tails go first because the band, painted later, covers their inner ends: the left tail
    // reaches 0.16 of the width and the band starts at 0.1.
    for (float side : {-1.0f, 1.0f}) {
        const float x0 = side < 0 ? w * 0.02f : w * 0.98f;
        const float x1 = side < 0 ? w * 0.16f : w * 0.84f;
        // The fifth point is the notch. The sign of side moves it towards the middle in both
        // cases: at width 500 the left tail starts at x = 10 and its notch lies at 30.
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
    // The box is narrowed by 0.35 of the band height at each end, which keeps long text clear of
    // the two gems.
    FitText(*this, p, text, {tb.x + bh * 0.35f, tb.y, tb.w - bh * 0.7f, tb.h}, static_cast<int>(bh * 0.62f),
            {Paint::Vertical(tb.y, Hex(0xFFF7D6), tb.y + tb.h, kGold), Hex(0x3A2206), std::max(2, height / 36), true});
    return p.ToSurface();
}

SDL_Surface* PlaceholderArt::Tower(int variant) {
    static const Color kAccent[] = {kIce, kGold, Hex(0xE0524A), Hex(0xA77BFF), Hex(0x4FD08E), Hex(0xE6EEF6)};
    // The unsigned cast keeps the index in range for negative variants as well: -1 becomes
    // 4294967295, and the remainder by 6 is 3.
    const Color accent = kAccent[static_cast<unsigned>(variant) % 6u];
    // The size is fixed, and the coordinates below are plain pixels of this 240 x 320 picture, so
    // changing W or H would not scale the tower.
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
    // Adding the variant to the seed gives each variant its own stone grain.
    p.Speckle(sdf::Union(base, body), 0x7a11u + static_cast<unsigned>(variant), 7.0f, Hex(0x1E2836), 0.25f);
    // Brick courses.
    for (float y = 104; y < 300; y += 16) {
        // Cutting the lines with the tower shape lets them be simple wide rectangles that still
        // end at the sloping walls.
        const Sdf line = sdf::Intersect(sdf::RoundedRect({30, y, 180, 1.6f}, 0), sdf::Union(base, body));
        p.Fill(line, Paint::Solid(Hex(0x2C3646, 0.6f)));
        // Every other course is shifted by 14, half the 28-pixel brick length. y = 104 gives 6,
        // which is even, so no shift; y = 120 gives 7 and a shift of 14. This relies on the course
        // step being 16.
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
        // Five merlons 20 wide at a step of 26 run from 58 to 182, which leaves 2 pixels at each
        // end of the rampart. Their feet reach down to 74, past its top at 70, so no gap shows.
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

PlaceholderArt::PlaceholderArt(std::string fontFile, int fontFace) : fontFile_(std::move(fontFile)), fontFace_(fontFace) {
    if (TTF_Init() == 0) {
        ttfStarted_ = true;
    } else {
        // Not fatal: Font then gives null, and FitText and Glyph skip the text.
        LogError(std::string("font library unavailable, generated pictures carry no text: ") + TTF_GetError());
    }
    // The default families go in first, so a later RegisterPrefix with the same prefix replaces
    // them.
    RegisterDefaults();
}

PlaceholderArt::~PlaceholderArt() {
    // The provider set by Install holds a pointer to this object, so it has to be taken out before
    // the object goes.
    if (installed_) Resources::SetMissingPictureProvider(nullptr);
    for (auto& [size, font] : fonts_) {
        // Sizes that failed to open are stored as null and have nothing to close.
        if (font != nullptr) TTF_CloseFont(font);
    }
    fonts_.clear();
    // The font library stays up: text widgets keep their own fonts open in a process-wide cache, and
    // shutting the library down under them would leave those fonts dangling.
}

void PlaceholderArt::Install() {
    // The lambda captures this, so the object must stay at the same address for as long as it is
    // installed.
    Resources::SetMissingPictureProvider([this](const std::string& path) { return Make(path); });
    installed_ = true;
}

void PlaceholderArt::RegisterIcon(const std::string& path, std::string label, Color colour) {
    // A second registration of the same path replaces the first.
    icons_[path] = Icon{std::move(label), colour};
    if (installed_) Resources::ClearCache();  // pictures made before show the new label from now on
}

void PlaceholderArt::SetIconLookup(IconLookup lookup) {
    lookup_ = std::move(lookup);
    if (installed_) Resources::ClearCache();
}

// Explicitly registered icons win over the lookup. An answer from the lookup is kept in looked_,
// so the pointer is good only until the next FindIcon call that asks the lookup; use or copy it
// before then. Null means that neither source knows the path.
const PlaceholderArt::Icon* PlaceholderArt::FindIcon(const std::string& path) {
    if (auto it = icons_.find(path); it != icons_.end()) return &it->second;
    if (lookup_) {
        // A fresh answer for each question, so leftovers of an earlier path cannot show up in this
        // one.
        Icon answer{"", Color::White()};
        if (lookup_(path, answer)) {
            looked_ = std::move(answer);
            return &looked_;
        }
    }
    return nullptr;
}

void PlaceholderArt::RegisterPrefix(const std::string& prefix, Generator generator) {
    // Removing first means that registering a prefix twice replaces its generator. An empty
    // generator therefore just removes the family.
    RemovePrefix(prefix);
    if (installed_) Resources::ClearCache();
    if (!generator) return;
    // Inserting before the first shorter prefix keeps families_ sorted from longest to shortest.
    // PaintPicture depends on this: it takes the first match, so "UI/Icon/" must come before a
    // plain "UI/".
    auto pos = std::find_if(families_.begin(), families_.end(),
                            [&](const Family& f) { return f.prefix.size() < prefix.size(); });
    families_.insert(pos, Family{prefix, std::move(generator)});
}

void PlaceholderArt::RemovePrefix(const std::string& prefix) {
    std::erase_if(families_, [&](const Family& f) { return f.prefix == prefix; });
}

bool PlaceholderArt::Knows(const std::string& path) const {
    // Tells whether some source claims the path, without painting. Painting can still give null:
    // "UI/Icon/" with nothing after it matches a family, but its generator refuses it.
    if (icons_.count(path) != 0) return true;
    // The lookup must have somewhere to write its answer; a local one leaves looked_ alone, so a
    // pointer from FindIcon is not disturbed.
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

namespace {

// Turns text into the 64-bit number that names recipe folders and cache files. Any change to it
// renames them all, so every stored picture would have to be painted again.
std::uint64_t Fnv64(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Writes sixteen lower-case digits with leading zeros, filling from the right: 0x2f becomes
// "000000000000002f". IsRecipeFolderName recognises exactly this form, so the two must change
// together.
std::string Hex64(std::uint64_t v) {
    static const char* kDigits = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = kDigits[v & 15u];
    return out;
}

// Decides what SetDiskCache may delete. Folders with other names in the cache folder are left
// alone.
bool IsRecipeFolderName(const std::string& name) {
    return name.size() == 16 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

// Switches the disk cache to a subfolder named after recipeKey, or off when folder is empty.
// recipeKey has to change whenever the drawing code or its tables do, because cached files are
// otherwise taken as they are.
void PlaceholderArt::SetDiskCache(const std::string& folder, const std::string& recipeKey) {
    // Cleared first and set again at the very end, so a failure on the way leaves the cache off
    // and pictures are simply painted.
    cacheFolder_.clear();
    if (folder.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string recipe = Hex64(Fnv64(recipeKey));
    const fs::path dir = fs::path(folder) / recipe;
    fs::create_directories(dir, ec);
    if (ec) {
        LogError("picture cache folder cannot be made: " + dir.string() + " (" + ec.message() + ")");
        return;
    }
    // Pictures of other recipes (older builds, other tables) are of no more use.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Three conditions guard the removal: not the current recipe, a name in the form Hex64
        // writes, and a real folder. A folder that cannot be removed is left, without failing the
        // call.
        if (name != recipe && IsRecipeFolderName(name) && entry.is_directory(ec)) fs::remove_all(entry.path(), ec);
    }
    cacheFolder_ = dir.string();
}

// The file name is a hash of the path plus the label and colour FindIcon gives, so a renamed or
// recoloured icon gets a new file instead of the old picture. Anything else that a generator draws
// from is not covered here and belongs in the recipe key.
std::string PlaceholderArt::CacheFile(const std::string& path) {
    std::string key = path;
    if (const Icon* icon = FindIcon(path)) {
        const Color c = icon->colour;
        key += '\n' + icon->label + '\n' + std::to_string(c.r) + ',' + std::to_string(c.g) + ',' + std::to_string(c.b) +
               ',' + std::to_string(c.a);
    }
    return cacheFolder_ + "/" + Hex64(Fnv64(key)) + ".png";
}

// Serves a picture from the disk cache or paints it, and stores it when painting was slow. Trouble
// with the cache never costs the picture: a bad file is painted again, and a failed save still
// returns the surface. Null means the path has no generator or icon, or painting failed.
SDL_Surface* PlaceholderArt::Make(const std::string& path) {
    if (cacheFolder_.empty()) return PaintPicture(path);
    const std::string file = CacheFile(path);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
        if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
            // Brings the loaded file to the format Painter::ToSurface produces, so callers get the
            // same kind of surface either way. The conversion makes a new surface, hence the
            // loaded one is freed.
            SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(loaded);
            // An empty or oversized picture is treated like an unreadable one: freed, deleted and
            // painted again.
            if (argb != nullptr && argb->w > 0 && argb->h > 0 && argb->w <= 4096 && argb->h <= 4096) {
                ++cacheHits_;
                return argb;
            }
            if (argb != nullptr) SDL_FreeSurface(argb);
        }
        std::filesystem::remove(file, ec);  // unreadable: painted again below
    }
    const std::uint64_t start = SDL_GetPerformanceCounter();
    SDL_Surface* painted = PaintPicture(path);
    const double ms = 1000.0 * static_cast<double>(SDL_GetPerformanceCounter() - start) /
                      static_cast<double>(SDL_GetPerformanceFrequency());
    // Pictures that paint quickly are not stored, since reading the file would save little.
    if (painted != nullptr && ms >= kCacheMinMilliseconds) {
        // Written beside and renamed, so a reader never sees half a file.
        const std::string temp = file + ".part" + std::to_string(SDL_GetPerformanceCounter() & 0xFFFFFF);
        if (IMG_SavePNG(painted, temp.c_str()) == 0) {
            std::filesystem::rename(temp, file, ec);
        }
        // After a successful rename the temporary file is gone; if it is still there, saving or
        // renaming failed and the remains are cleared away.
        if (ec || std::filesystem::exists(temp)) std::filesystem::remove(temp, ec);
    }
    return painted;
}

SDL_Surface* PlaceholderArt::PaintPicture(const std::string& path) {
    // Counts attempts, including those that end with null.
    ++painted_;
    for (const auto& f : families_) {
        if (path.compare(0, f.prefix.size(), f.prefix) == 0) {
            // The first match decides. Even if its generator returns null, neither a shorter
            // prefix nor the icon below is tried. A generator must not add or remove families
            // while it runs, since that could move or destroy the function being called.
            return f.generator(path, path.substr(f.prefix.size()));
        }
    }
    // A registered picture outside every family: an item-style icon.
    if (const Icon* icon = FindIcon(path)) return FramedIcon(128, icon->label, icon->colour);
    return nullptr;
}

void PlaceholderArt::RegisterDefaults() {
    // Gives the label and colour registered for a path, or else the fallbacks. It returns copies,
    // so the short life of the pointer from FindIcon does not matter to the caller.
    auto icon = [this](const std::string& path, const std::string& fallbackLabel, Color fallbackColour) {
        if (const Icon* i = FindIcon(path)) return std::make_pair(i->label, i->colour);
        return std::make_pair(fallbackLabel, fallbackColour);
    };
    // Only the generic families live here; the game registers its own (src/shell/GameArt).
    // Generic UI pictures for layouts: "UI/<kind>/<colour name>[_<W>x<H>]".
    RegisterPrefix("UI/Panel/", [this](const std::string&, const std::string& s) -> SDL_Surface* {
        // Default size, which UnpackSize overwrites if the path names one: "UI/Panel/blue_300x200"
        // gives a blue-tinted panel of 300 x 200, while "UI/Panel/blue" stays at 512 x 512.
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
        // The radii stop half a pixel short of the border to leave room for the soft edge.
        p.Fill(sdf::Ellipse({fw / 2, fh / 2}, {fw / 2 - 0.5f, fh / 2 - 0.5f}), Paint::Solid(NamedColour(name, Color::White())));
        return p.ToSurface();
    });
    RegisterPrefix("UI/Bar/", [this](const std::string&, const std::string& s) -> SDL_Surface* {
        int w = 256, h = 20;
        const std::string name = UnpackSize(s, w, h);
        return Bar(w, h, NamedColour(name, kGreen));
    });
    // The icon helper is captured by value because it is a local of RegisterDefaults and is gone
    // by the time the generator runs.
    RegisterPrefix("UI/Icon/", [this, icon](const std::string& path, const std::string& s) -> SDL_Surface* {
        if (s.empty()) return nullptr;
        // With nothing registered, "UI/Icon/sword" shows an "s" in a colour picked by the hash of
        // "sword". Size suffixes are not read here; the icon is 128 pixels in any case.
        auto [label, colour] = icon(path, FirstCharacter(s), HashColour(StableHash(s)));
        return FramedIcon(128, label, colour);
    });
}

}  // namespace engine
