#pragma once
// The drawing kit of the placeholder pictures, shared by the engine's generic pictures and the game's
// own families (src/shell/GameArt): the house palette, the plate, gem and snowflake ornaments, and
// text fitted into a box.
#include <cstdint>
#include <string>

#include "engine/Math.h"
#include "engine/media/Painter.h"

namespace engine {
class PlaceholderArt;

namespace art {

inline constexpr float kPi = 3.14159265358979323846f;
inline const Color kIceLight = Hex(0xC4ECFF);
inline const Color kIce = Hex(0x7CC8F2);
inline const Color kIceMid = Hex(0x3A8AD2);
inline const Color kIceDeep = Hex(0x1C4C8A);
inline const Color kNavy = Hex(0x14284A);
inline const Color kNight = Hex(0x0A1426);
inline const Color kSnow = Hex(0xF3F9FF);
inline const Color kSteel = Hex(0x8EA2B8);
inline const Color kSteelDark = Hex(0x4B5B70);
inline const Color kSteelDeep = Hex(0x2A3547);
inline const Color kGold = Hex(0xF5C85C);
inline const Color kGoldDeep = Hex(0xC88A1E);
inline const Color kGoldDark = Hex(0x6E450C);
inline const Color kRed = Hex(0xE2483C);
inline const Color kGreen = Hex(0x4CCF78);
inline const Color kShadow{0.0f, 0.02f, 0.08f, 0.45f};
inline const Color kQuality[6] = {Hex(0xC5D0DC), Hex(0x4FD06E), Hex(0x3D8BFF), Hex(0xB35CFF), Hex(0xF5A623), Hex(0xF2542D)};
inline const char* const kQualityName[6] = {"N", "R", "SR", "SSR", "SP", "LG"};

// The colour of a quality (N, R, SR, SSR, SP, LG: 0..5, clamped).
Color QualityColour(int q);
// Parses a whole non-negative number; -1 when the text is not one.
int ParseIndex(const std::string& s);
// One of a few house colours, by a hash.
Color HashColour(std::uint32_t h);
Rect Inset(Rect r, float by);
Vec2 Centre(Rect r);
// A raised plate: shadow, dark rim, gradient body, bevel light along the top and a soft gloss.
void Plate(Painter& p, Rect r, float radius, Color base, bool shadow = true);
// Small diamond.
void Gem(Painter& p, Vec2 c, float s, Color colour = kGold);
// Six-armed snowflake emblem.
void Snowflake(Painter& p, Vec2 c, float r, Color colour, float width);
// A shield outline in a box.
Sdf ShieldShape(Rect r);
// The first UTF-8 character of a text.
std::string FirstCharacter(const std::string& s);

struct TextStyle {
    Paint fill = Paint::Solid(Color::White());
    Color outline = Hex(0x0A1426);
    int outlineWidth = 2;
    bool shadow = true;
};
// Draws the text centred in the box, shrinking the font until it fits.
void FitText(PlaceholderArt& art, Painter& p, const std::string& text, Rect box, int startPx, const TextStyle& st);
// White text fading into the colour, outlined in its dark shade.
TextStyle LabelStyle(Color colour, float top, float bottom);
// "<name>_<W>x<H>": the name, with w and h set when the suffix names a size (at most 1024 each).
std::string UnpackSize(const std::string& suffix, int& w, int& h);
// A colour named in a picture path ("blue", "gold", "grey" ...), or the fallback.
Color NamedColour(const std::string& name, Color fallback);

}  // namespace art
}  // namespace engine
