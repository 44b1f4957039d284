/*
 * Draws the game's pictures in code, so a resource path can be answered without an image file.
 * RegisterGameArt ties path prefixes to functions; each receives the path and the part behind the
 * prefix, checks that part, and returns a new surface or null for a name it does not accept. The
 * drawing helpers layer shapes on a Painter from back to front, taking colours and labels from the
 * item, hero and skill tables. Variation comes from ids, indexes and hashes, not from a random
 * source, so a path keeps its look. The registered functions hold a reference to the
 * PlaceholderArt, which must exist whenever they run.
 */
#include "shell/GameArt.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "battle/UnitLooks.h"
#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/media/AnimationView.h"
#include "engine/media/ArtKit.h"
#include "engine/media/Painter.h"
#include "engine/media/PlaceholderArt.h"

using namespace engine;
using namespace engine::art;

namespace {


// Paints from back to front: shadow, bevelled frame, dark rim, well, speckle, gloss, gems. The
// frame rectangle is {4, 3, 120, 119} in a 128 picture, which leaves 6 pixels below it against 3
// above, room for the shadow that is shifted down by 3.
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
    // The rim is the well's shape grown by 1.5 and painted first; the well then covers all of it
    // but a thin dark line. The same trick outlines the stars, cards and badges further down.
    p.Fill(sdf::Grow(inner, 1.5f), Paint::Solid(Shade(c, -0.75f)));
    p.Fill(inner, Paint::Radial({s / 2, s * 0.4f}, s * 0.62f, Mix(c, kNavy, 0.5f), Mix(kNight, c, 0.1f)));
    p.Speckle(inner, 0x1234u + static_cast<unsigned>(q), 7.0f, Color::White(), 0.08f);
    // The gloss ellipse is centred on the frame's top edge, so its upper half lies outside and has
    // to be clipped away. It is wider than the frame (radius 74.4 against a half width of 60), so
    // the light reaches both sides before it fades out downwards.
    p.FillClipped(sdf::Ellipse({s / 2, outer.y}, {outer.w * 0.62f, outer.h * 0.45f}), frame,
                  Paint::Vertical(outer.y, Color(1, 1, 1, 0.3f), outer.y + outer.h * 0.45f, Color(1, 1, 1, 0)));
    // Higher qualities carry more gems: 2 gives two, at the top left and bottom right, while 3 and
    // above give one in each corner. Clamping keeps a quality beyond 5 at four gems.
    const int gems = std::clamp(q, 0, 5) >= 3 ? 4 : 2;
    Gem(p, {outer.x + 12, outer.y + 12}, 5);
    Gem(p, {outer.x + outer.w - 12, outer.y + outer.h - 12}, 5);
    if (gems == 4) {
        Gem(p, {outer.x + outer.w - 12, outer.y + 12}, 5);
        Gem(p, {outer.x + 12, outer.y + outer.h - 12}, 5);
    }
    return p.ToSurface();
}

// Tiers above 5 share the last colour, so tier 9 looks like tier 5. Tier 0 uses its table colour
// just for the dark rim, because the branch below paints its body in fixed greys.
SDL_Surface* StarPicture(int tier) {
    static const Color kTier[6] = {Hex(0x55606E), kGold, Hex(0xFF9A2E), Hex(0xFF4F4F), Hex(0xC06BFF), Hex(0x8FE6FF)};
    const Color c = kTier[std::clamp(tier, 0, 5)];
    Painter p(48, 48);
    const Sdf star = sdf::Star({24, 25.5f}, 21, 9.5f, 5);
    p.Shadow(star, {0, 1.5f}, 2, kShadow);
    p.Fill(sdf::Grow(star, 1.6f), Paint::Solid(Shade(c, -0.7f)));
    // Zero stands for a star not yet earned: a dark hollow with a lighter inset star and no gloss,
    // in the same outline as the coloured ones, so a row of stars lines up.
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

// One attribute badge: the text that follows "HeroDetailImages/ic_" in the path, the character
// drawn on the disc, and the disc's colour as 0xRRGGBB for Hex.
struct AttributeIcon {
    const char* key;
    const char* label;
    unsigned colour;
};
// Searched by key, so the order of rows is free. The comparison is exact and case-sensitive, and a
// key without a row yields no picture; a new attribute therefore needs a row here.
const AttributeIcon kAttributeIcons[] = {
    {"Attack", "攻", 0xE0533F},        {"MaxBlood", "血", 0xD93552},       {"CriticalProb", "暴", 0xF08A24},
    {"CriticalDamage", "伤", 0xE8B93A}, {"AttackSpeed", "速", 0x9BCB3C},    {"MoveSpeed", "移", 0x36B9D6},
    {"AttackDistance", "距", 0x4A86E8}, {"AttackRestoreBlood", "吸", 0xA45CE6},
};

// Labels and colours are read with the same index, 0 to 3, and the role badge function rejects
// numbers outside that range before it uses them. A new role needs an entry in both arrays and a
// wider check there.
const char* const kRoleLabels[4] = {"防", "攻", "疗", "战"};
const unsigned kRoleColours[4] = {0x4A86E8, 0xE0533F, 0x3DCB7A, 0xF08A24};

// Map palettes: ground, snow, sky top, sky bottom, mountains, accent.
struct MapPalette {
    // The rows of kMaps fill these fields by position, with groundDark second, so a field added or
    // moved here shifts the colours of each row.
    unsigned ground, groundDark, snow, skyTop, skyBottom, mountain, accent;
};
// MapItemImages picks a row by the map index modulo 10, so the array must keep ten rows. Map 13
// shares the colours of row 3, but its own seed gives it different shapes.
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

// A 128 by 128 tile that is laid side by side on the field. The filled rectangle runs from -1 to
// 129, past the picture on each side, so its softened edge falls outside and leaves no line
// between tiles. The 128 passed to Speckle equals the tile's side, and 32, 16 and 4 divide it
// evenly; change these together.
SDL_Surface* GroundTile(const MapPalette& m, unsigned seed) {
    Painter p(128, 128);
    const Sdf all = sdf::RoundedRect({-1, -1, 130, 130}, 0);
    p.Fill(all, Paint::Solid(Hex(m.ground)));
    p.Speckle(all, seed, 32.0f, Hex(m.groundDark), 0.45f, 128);
    // Each layer gets its own offset on the seed, so the light flecks do not fall on the same
    // spots as the dark ones.
    p.Speckle(all, seed + 3u, 16.0f, Hex(m.snow), 0.55f, 128);
    p.Speckle(all, seed + 5u, 4.0f, Color::White(), 0.25f, 128);
    return p.ToSurface();
}

// Draws one of ten field objects on a canvas of its own size. Pass a kind from 0 to 9, as the map
// pictures do: some kinds share a case and differ by a test on kind itself, such as 7, which adds
// a second rock to 0. Most start with a soft dark ellipse at the foot, painted first so that the
// object stands on it.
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
            // The snow is a plain ellipse clipped to the rock, so its upper edge follows the
            // rock's outline without needing a matching polygon.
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
            // Each shard is centre x, top, half width and bottom. The first gives a tip at (40,
            // 8), shoulders at (50, 26) and (30, 26), and a foot from 32 to 48 at y 88. Kind 6
            // stops after this one; kind 1 draws the two shorter shards after it, so they stand in
            // front.
            const float shards[3][4] = {{40, 8, 10, 88}, {22, 34, 8, 88}, {60, 28, 8, 88}};
            for (int i = kind == 6 ? 0 : 0; i < (kind == 6 ? 1 : 3); ++i) {
                const float x = shards[i][0], top = shards[i][1], hw = shards[i][2], bottom = shards[i][3];
                const Sdf s = sdf::Polygon({{x, top}, {x + hw, top + 18}, {x + hw * 0.8f, bottom}, {x - hw * 0.8f, bottom},
                                            {x - hw, top + 18}});
                p.Fill(sdf::Grow(s, 1), Paint::Solid(Shade(ice, -0.5f).WithAlpha(0.8f)));
                p.Fill(s, Paint::Linear({x - hw, top}, Mix(ice, Color::White(), 0.75f), {x + hw, bottom},
                                        Shade(ice, -0.2f).WithAlpha(0.85f)));
                // A lighter polygon over the right half, from the tip to the middle of the foot,
                // makes the flat shape look like two facets.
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
            // Nine blades stand at x 14 to 58 in steps of 5.5 and lean from -10 to +10, so the
            // tuft opens like a fan with blade 4 upright. Shifting the seed by i gives each blade
            // other bits for its height, with tops between y 10 and 23.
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
            // The tiers are drawn from the top down and widen from 14 to 28 on each side. They
            // span y 6 to 42, 30 to 66 and 54 to 90, so each lower one overlaps the one above by
            // 12. The trunk was painted earlier and starts at 86, which hides its top behind the
            // last tier.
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
            // Joining the ellipses into one shape gives the drift a single shadow and one
            // continuous gradient; drawn separately, the second would show its edge and shadow on
            // the first.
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
            // The snow follows the main branch about 3 pixels higher with half its thickness, so
            // it lies along the upper side and leaves the wood visible below.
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
    // Each remainder from 0 to 9 has a case above, so only a negative kind can get here.
    return nullptr;
}

// The height of a hill line at x, with y growing downwards. The three weights add up to 1, so the
// result stays within amplitude of base. The slowest wave is about 1047 pixels long, roughly one
// swell across a 1024 picture, and the faster two add the detail. The seed shifts each wave by a
// different amount, so seeds change the shape as well as the position. The same arguments give the
// same height, which ProspectLayer relies on to place its posts.
float Ridge(float x, unsigned seed, float amplitude, float base) {
    const float s = static_cast<float>(seed % 97u) * 0.37f;
    return base - amplitude * (0.55f * std::sin(x * 0.006f + s) + 0.3f * std::sin(x * 0.017f + s * 2.1f) +
                               0.15f * std::sin(x * 0.041f + s * 3.3f));
}

// The distant backdrop, painted from far to near: sky, far range, near range, mist. With a height
// of 300 the far range has base 165 and amplitude 90, the near one 216 and 54, so the near hills
// sit lower and are flatter. Their seeds differ by 31 to keep the outlines from running parallel.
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
        // The area reaches 2 pixels past the left, right and lower edges, so the softened border
        // of the shape is never seen at the picture's rim.
        const Sdf hills = sdf::Below(top, {-2, 0, w + 4, h + 2});
        // The far range is mixed 45 percent towards the lower sky colour, which makes it look hazy
        // and further away; the near one keeps the palette's mountain colour.
        const Color mc = range == 0 ? Mix(Hex(m.mountain), Hex(m.skyBottom), 0.45f) : Hex(m.mountain);
        p.Fill(hills, Paint::Vertical(base - amp, Mix(mc, Hex(m.snow), 0.35f), h, mc));
        // Snow falls where the hills rise above a fixed height: the rectangle ends at y 133.5 for
        // the far range and 197.1 for the near one, and clipping to the hills leaves just their
        // tops. Lower summits stay bare.
        p.FillClipped(sdf::RoundedRect({0, 0, w, base - amp * 0.35f}, 0), hills,
                      Paint::Vertical(0, Color::White(), base, Hex(m.snow).WithAlpha(0.4f)));
    }
    // Mist at the foot, fading into the field below.
    p.Fill(sdf::RoundedRect({0, h * 0.7f, w, h * 0.3f}, 0), Paint::Vertical(h * 0.7f, Hex(m.snow).WithAlpha(0.0f), h,
                                                                               Hex(m.snow).WithAlpha(0.85f)));
    return p.ToSurface();
}

// The near snowbank, transparent above its ridge so that the layer behind shows through. With a
// base of 75.6 and an amplitude of 34, the ridge runs between y 41.6 and 109.6 of the 180 pixels.
// Its shadow is shifted upwards by 6, onto what lies behind the bank.
SDL_Surface* ProspectLayer(const MapPalette& m, unsigned seed) {
    const int W = 1024, H = 180;
    Painter p(W, H);
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    const Sdf drift = sdf::Below([seed, h](float x) { return Ridge(x, seed, 34, h * 0.42f); }, {-2, 0, w + 4, h + 2});
    p.Shadow(drift, {0, -6}, 10, Color(0.1f, 0.2f, 0.4f, 0.25f));
    p.Fill(drift, Paint::Vertical(h * 0.2f, Color::White(), h, Hex(m.snow)));
    // Tints the lower part towards the ground colour, from nothing at 55 percent of the height to
    // 45 percent strength at the bottom edge, so the bank blends into the field beneath it.
    p.FillClipped(sdf::RoundedRect({0, h * 0.55f, w, h * 0.45f}, 0), drift,
                  Paint::Vertical(h * 0.55f, Hex(m.ground).WithAlpha(0.0f), h, Hex(m.ground).WithAlpha(0.45f)));
    p.Speckle(drift, seed + 11u, 6, Color::White(), 0.5f);
    // A few icicle posts of an old fence.
    for (int i = 0; i < 6; ++i) {
        // Spreads six posts over x 80 to 979, which keeps them clear of the picture's sides. The
        // sum is unsigned, so a large seed wraps round in a defined way before the remainder is
        // taken.
        const float x = 80 + static_cast<float>((seed * 37u + static_cast<unsigned>(i) * 167u) % 900u);
        // Uses the same seed, amplitude and base as the drift, so each post follows the snow line.
        // It starts 34 above the ridge and is 44 long, which plants its foot 10 pixels deep;
        // change both calls together or the posts will float or sink.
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
        // One hash per patch supplies the position and the size from different bits. For r =
        // 1050000, x is 0 + 12 = 12, y is 1025 % 560 + 20 = 485, and rx is 1 + 40 = 41. Overall x
        // lies in 12 to 1011, y in 20 to 579 and rx in 40 to 129; ry is 0.3 of rx, so the patches
        // lie flat.
        const unsigned r = StableHash(std::to_string(seed) + ":" + std::to_string(i));
        const float x = static_cast<float>(r % 1000u) + 12;
        const float y = static_cast<float>((r >> 10) % 560u) + 20;
        const float rx = 40 + static_cast<float>((r >> 20) % 90u), ry = rx * 0.3f;
        const Sdf patch = sdf::Ellipse({x, y}, {rx, ry});
        // Patches 0, 4, 8 and 12 are ice in the accent colour, the other ten are snow. Both fade
        // to nothing at their edge, so the tiled ground stays visible between and under them.
        if (i % 4 == 0) {
            p.Fill(patch, Paint::Radial({x, y}, rx, Hex(m.accent).WithAlpha(0.35f), Hex(m.accent).WithAlpha(0.0f)), 6);
        } else {
            p.Fill(patch, Paint::Radial({x, y}, rx, Hex(m.snow).WithAlpha(0.7f), Hex(m.snow).WithAlpha(0.0f)), 8);
        }
    }
    // Clear in the centre and 25 percent dark at a radius of about 635. The corners are about 593
    // from the centre, so they come close to the full darkness while the middle of the field is
    // untouched.
    p.Fill(sdf::RoundedRect({0, 0, w, h}, 0), Paint::Radial({w / 2, h / 2}, w * 0.62f, Color(0, 0, 0, 0),
                                                              Hex(0x0A1426).WithAlpha(0.25f)));
    return p.ToSurface();
}

// One character of a floating battle number. A kind without a case is drawn as damage, so an
// unexpected number in the path still gives a readable glyph. Critical hits use size 34 against
// 26, which makes their pictures larger than the others.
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

// One body with two marks, so switching between pause and continue does not move or resize the
// button. The bars span x 29 to 38 and 46 to 55, evenly about the disc's centre at 42.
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
        // The corners average to (42, 41), the centre of the disc. Centring the triangle by its
        // left and right edges would make it look shifted to the left.
        const Sdf tri = sdf::Polygon({{33, 24}, {60, 41}, {33, 58}});
        p.Shadow(tri, {0, 2}, 2, kShadow);
        p.Fill(tri, Paint::Solid(mark));
    }
    return p.ToSurface();
}

// The hash of the ballistic's id chooses the look: even gives an arrow, odd an orb, which is
// violet when divisible by 3. So 8 is an arrow, 9 a violet orb and 7 an ice-coloured one. Arrow
// and orb differ in canvas size, 56 by 14 against 36 by 36.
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
    // Skull and jaw are joined into one shape, so they fill as one piece; the eyes are painted
    // over it afterwards.
    const Sdf head = sdf::Union(sdf::Circle({24, 21}, 11), sdf::RoundedRect({17, 24, 14, 10}, 3));
    p.Fill(head, Paint::Solid(bone));
    p.Fill(sdf::Circle({20, 21}, 3.2f), Paint::Solid(Hex(0x1A1F28)));
    p.Fill(sdf::Circle({28, 21}, 3.2f), Paint::Solid(Hex(0x1A1F28)));
    // The cross comes last so that it strikes through the whole badge. Together with the grey bone
    // and dark disc it tells a defeated boss from a living one at small size.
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
    // The character is fitted into a 24 pixel box inside the inner ring, which has a radius of 15.
    // FitText takes the PlaceholderArt as well as the painter, which is why this helper needs it
    // and VideoIcon does not.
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

// A card without its hero, in two sizes: 240 by 320 with the quality name for the summon screen,
// 220 by 300 without it for the temple. The measurements derive from w and h or from the card's
// edges, so both sizes share one layout. The glow and the snowflake have the same centre, at 42
// percent of the height.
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
    // Darkens the lower fifth of the face gradually, reaching 45 percent black at the bottom;
    // clipping keeps the square strip inside the rounded corners.
    p.FillClipped(sdf::RoundedRect({face.x, face.y + face.h * 0.8f, face.w, face.h * 0.2f}, 0), inner,
                  Paint::Vertical(face.y + face.h * 0.8f, Color(0, 0, 0, 0.0f), face.y + face.h, Color(0, 0, 0, 0.45f)));
    if (summon) {
        // The name index is clamped because kQualityName is read directly as an array; the colour
        // lookup gets the quality as it came.
        FitText(art, p, kQualityName[std::clamp(q, 0, 5)], {face.x, face.y + 8, face.w, 56}, 48,
                LabelStyle(c, face.y + 8, face.y + 64));
    }
    Gem(p, {outer.x + 14, outer.y + 14}, 6);
    Gem(p, {outer.x + outer.w - 14, outer.y + 14}, 6);
    Gem(p, {outer.x + 14, outer.y + outer.h - 14}, 6);
    Gem(p, {outer.x + outer.w - 14, outer.y + outer.h - 14}, 6);
    return p.ToSurface();
}

// A round stand seen from slightly above. The side joins a strip from y 30 to 44 with an ellipse
// at its lower end, which gives a rounded foot; the top ellipse is painted afterwards and hides
// the strip's straight upper edge. The quality colour is strongest in the glow behind and is only
// mixed into the metal.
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


// ---- labels from the game's tables ----

// Buff pictures by the buff's kind: a character and a colour for each member of enBuffType.
struct BuffLook {
    enBuffType type;
    const char* label;
    unsigned colour;
};
// Found by the type field, not by position, so rows may be moved freely. NULL_ has its own row and
// therefore its own picture. A buff type without a row gets none, so a new member of enBuffType
// needs an entry here.
const BuffLook kBuffLooks[] = {
    {enBuffType::NULL_, "益", 0x7C8CA0},        {enBuffType::Attack, "攻", 0xE0533F},
    {enBuffType::MaxBlood, "血", 0xD93552},     {enBuffType::CriticalProb, "暴", 0xF08A24},
    {enBuffType::CriticalDamage, "伤", 0xE8B93A}, {enBuffType::AttackSpeed, "速", 0x9BCB3C},
    {enBuffType::MoveSpeed, "移", 0x36B9D6},    {enBuffType::AttackDistance, "距", 0x4A86E8},
    {enBuffType::MulTarget, "多", 0xF5A623},    {enBuffType::Stun, "晕", 0x8A63D2},
    {enBuffType::DecreasesDamage, "减", 0x4F8FBF}, {enBuffType::Revive, "复", 0x53C27A},
    {enBuffType::Invincible, "免", 0xF2D255},   {enBuffType::Restore, "吸", 0xA45CE6},
    {enBuffType::Damage, "毒", 0x6E9E2E},       {enBuffType::Cure, "疗", 0x3DCB7A},
};
// Takes the plain number from the path and compares it with the enum values, so an unknown number
// never has to be cast to the enum. Null means no look is defined, and BuffImages then returns no
// picture.
const BuffLook* FindBuffLook(int value) {
    for (const BuffLook& b : kBuffLooks) {
        if (static_cast<int>(b.type) == value) return &b;
    }
    return nullptr;
}

// The first character of an equipment slot's name ("武器" -> "武").
std::string SlotLabel(int slot) {
    // The slot is cast to the enum without a check here; the caller has already limited it to 0 to
    // 5.
    return FirstCharacter(std::string(EnumDescription(static_cast<enEquipmentPosition>(slot))));
}

// The skill of a skill-effect id (the first skill that shows it), from "GameDatas/SkillIdToSkillEffectId".
const SkillData* SkillOfEffect(int effectId) {
    // Filled on the first call and kept for the rest of the run, so the frames of an effect do not
    // read the file again.
    static std::map<int, int> effectToSkill;
    static bool loaded = false;
    if (!loaded) {
        // Set before the read, so a missing file is tried just once; the map then stays empty and
        // lookups return null.
        loaded = true;
        if (const auto text = GameDatas::ReadTextResource("GameDatas/SkillIdToSkillEffectId")) {
            std::size_t start = 0;
            while (start < text->size()) {
                std::size_t end = text->find('\n', start);
                if (end == std::string::npos) end = text->size();
                const std::string line = text->substr(start, end - start);
                // For a last line without a newline, end is the text's size, so start moves past
                // it and the loop stops.
                start = end + 1;
                const auto comma = line.find(',');
                if (comma == std::string::npos) continue;
                const int skill = ParseIndex(line.substr(0, comma));
                std::string rest = line.substr(comma + 1);
                while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
                const int effect = ParseIndex(rest);
                // emplace leaves an existing entry alone: with "12,305" followed by "40,305",
                // effect 305 stays with skill 12. The line's order is skill then effect, and the
                // map turns it round. Lines without a comma or with a negative number on either
                // side are skipped.
                if (skill >= 0 && effect >= 0) effectToSkill.emplace(effect, skill);
            }
        }
    }
    const auto it = effectToSkill.find(effectId);
    // Null has two causes, an effect missing from the mapping and a skill missing from the table;
    // callers have to handle both the same way.
    return it == effectToSkill.end() ? nullptr : GameDatas::skillDatas.find(it->second);
}

// Shared by skill buttons, name ribbons and effect frames, so a skill keeps one colour family in
// all three. Results other than damage and cure, buffs among them, take the default blue.
Color ResultColour(enSkillResultType result) {
    switch (result) {
        case enSkillResultType::Damage: return Hex(0xFF7A3C);
        case enSkillResultType::Cure: return Hex(0x6CFF9A);
        default: return Hex(0x9EE6FF);
    }
}

// ---- item icons by kind ----

// The item's emblem drawn into the well: coin, potion, stone, scroll, fragment, equipment by slot.
void ItemEmblem(Painter& p, const ItemData& item, Rect well, Color colour) {
    const Vec2 c = Centre(well);
    // Positions and shape sizes below are fractions of the well's width, so the emblem scales with
    // its well. Outline widths are given in pixels and do not scale.
    const float s = well.w;
    const Color ink = Hex(0x0A1426);
    // Paints the shape grown by w in dark ink and then the shape itself, which leaves a dark
    // contour. Parts drawn later cover the contours of earlier ones, so the order of calls decides
    // what lies in front.
    auto outlined = [&](const Sdf& shape, const Paint& paint, float w = 2.5f) {
        p.Fill(sdf::Grow(shape, w), Paint::Solid(ink.WithAlpha(0.85f)));
        p.Fill(shape, paint);
    };
    switch (item.itemType) {
        case enItemType::Gold: {  // a small stack of coins
            // Counts down so that the rear coin comes first: i = 2 sits up and to the right, at
            // +0.08 and -0.14 of the width, and i = 0 down and to the left in front of the others.
            for (int i = 2; i >= 0; --i) {
                const Vec2 at{c.x - s * 0.08f + static_cast<float>(i) * s * 0.08f, c.y + s * 0.14f - static_cast<float>(i) * s * 0.14f};
                const Sdf coin = sdf::Ellipse(at, {s * 0.26f, s * 0.2f});
                outlined(coin, Paint::Linear({at.x - s * 0.2f, at.y - s * 0.2f}, Hex(0xFFE9A0), {at.x + s * 0.2f, at.y + s * 0.2f}, kGoldDeep));
                p.Fill(sdf::Outline(sdf::Ellipse(at, {s * 0.18f, s * 0.13f}), 2), Paint::Solid(kGoldDark.WithAlpha(0.7f)));
            }
            return;
        }
        case enItemType::ExpPotion: {  // a round flask
            const Sdf body = sdf::Union(sdf::Circle({c.x, c.y + s * 0.1f}, s * 0.27f),
                                        sdf::RoundedRect({c.x - s * 0.08f, c.y - s * 0.34f, s * 0.16f, s * 0.3f}, 3));
            outlined(body, Paint::Solid(Color(0.85f, 0.95f, 1.0f, 0.9f)));
            // The liquid is a smaller circle cut off at the well's middle, which gives it a level
            // surface. Its radius of 0.23 inside the flask's 0.27 leaves a strip of glass visible
            // all round.
            p.FillClipped(sdf::Circle({c.x, c.y + s * 0.1f}, s * 0.23f), sdf::RoundedRect({well.x, c.y, well.w, well.h}, 0),
                          Paint::Vertical(c.y, Hex(0x7CF29A), c.y + s * 0.35f, Hex(0x2E9E55)));
            p.Fill(sdf::RoundedRect({c.x - s * 0.1f, c.y - s * 0.4f, s * 0.2f, s * 0.08f}, 2), Paint::Solid(Hex(0x8A5A3A)));
            p.Fill(sdf::Ellipse({c.x - s * 0.1f, c.y + s * 0.02f}, {s * 0.05f, s * 0.08f}), Paint::Solid(Color(1, 1, 1, 0.6f)));
            return;
        }
        case enItemType::UpgradeHeroStar:
        case enItemType::UpgradeEquipmentStar: {  // a star stone
            outlined(sdf::Star(c, s * 0.36f, s * 0.16f, 5), Paint::Linear({c.x - s * 0.3f, c.y - s * 0.3f}, Hex(0xFFF1A8), {c.x + s * 0.3f, c.y + s * 0.3f}, kGoldDeep));
            return;
        }
        case enItemType::UpgradeEquipmentLevel:
        case enItemType::EquipmentEssence: {  // a cut stone
            const Sdf stone = sdf::Polygon({{c.x - s * 0.3f, c.y - s * 0.05f}, {c.x - s * 0.12f, c.y - s * 0.3f},
                                            {c.x + s * 0.16f, c.y - s * 0.28f}, {c.x + s * 0.32f, c.y},
                                            {c.x + s * 0.1f, c.y + s * 0.3f}, {c.x - s * 0.2f, c.y + s * 0.24f}});
            outlined(stone, Paint::Linear({c.x - s * 0.3f, c.y - s * 0.3f}, Mix(colour, Color::White(), 0.55f), {c.x + s * 0.3f, c.y + s * 0.3f}, Shade(colour, -0.45f)));
            p.Fill(sdf::Polygon({{c.x - s * 0.12f, c.y - s * 0.3f}, {c.x + s * 0.16f, c.y - s * 0.28f}, {c.x, c.y - s * 0.05f}}),
                   Paint::Solid(Color(1, 1, 1, 0.35f)));
            return;
        }
        case enItemType::HeroFragments: {  // a shard in the hero's colour
            Color hero = colour;
            // For fragments itemValue holds the hero's id. The shard takes the hero's quality
            // colour, which may differ from that of the item's frame; if the hero is unknown, the
            // item's colour stays.
            if (const HeroData* h = GameDatas::FindHeroData(static_cast<int>(item.itemValue))) {
                hero = QualityColour(static_cast<int>(h->itemQuality));
            }
            const Sdf shard = sdf::Polygon({{c.x - s * 0.06f, c.y - s * 0.36f}, {c.x + s * 0.26f, c.y - s * 0.08f},
                                            {c.x + s * 0.08f, c.y + s * 0.36f}, {c.x - s * 0.28f, c.y + s * 0.12f}});
            outlined(shard, Paint::Linear({c.x, c.y - s * 0.36f}, Mix(hero, Color::White(), 0.4f), {c.x, c.y + s * 0.36f}, Shade(hero, -0.5f)));
            p.Fill(sdf::Outline(sdf::Polygon({{c.x - s * 0.06f, c.y - s * 0.36f}, {c.x + s * 0.02f, c.y + s * 0.02f},
                                              {c.x + s * 0.08f, c.y + s * 0.36f}}), 1.5f),
                   Paint::Solid(Color(1, 1, 1, 0.5f)));
            return;
        }
        case enItemType::Equipment: {
            int slot = 0;
            // Equipment missing from the table keeps slot 0 and is drawn as a sword, so it still
            // gets an icon.
            if (const EquipmentData* e = GameDatas::FindEquipmentData(item.itemId)) slot = static_cast<int>(e->position);
            const Paint metal = Paint::Linear({c.x - s * 0.3f, c.y - s * 0.3f}, Hex(0xE8F2FA), {c.x + s * 0.3f, c.y + s * 0.3f}, Hex(0x6F8093));
            const Paint trim = Paint::Solid(colour);
            switch (slot) {
                case 0:  // weapon: a sword
                    outlined(sdf::Polygon({{c.x + s * 0.3f, c.y - s * 0.34f}, {c.x + s * 0.36f, c.y - s * 0.36f},
                                           {c.x + s * 0.34f, c.y - s * 0.3f}, {c.x - s * 0.1f, c.y + s * 0.14f},
                                           {c.x - s * 0.14f, c.y + s * 0.1f}}), metal);
                    outlined(sdf::Capsule({c.x - s * 0.24f, c.y + s * 0.0f}, {c.x - s * 0.0f, c.y + s * 0.24f}, s * 0.04f), trim, 2);
                    outlined(sdf::Capsule({c.x - s * 0.14f, c.y + s * 0.14f}, {c.x - s * 0.3f, c.y + s * 0.3f}, s * 0.035f), Paint::Solid(Hex(0x6B4A2E)), 2);
                    break;
                case 1:  // helmet
                    // The rectangle ends just below the circle's centre, so the intersection
                    // leaves a dome; the band drawn next covers the straight cut.
                    outlined(sdf::Intersect(sdf::Circle({c.x, c.y + s * 0.08f}, s * 0.32f),
                                            sdf::RoundedRect({c.x - s * 0.4f, c.y - s * 0.3f, s * 0.8f, s * 0.44f}, 0)), metal);
                    outlined(sdf::RoundedRect({c.x - s * 0.34f, c.y + s * 0.1f, s * 0.68f, s * 0.1f}, 3), trim, 2);
                    break;
                case 2:  // armour: a breastplate
                    outlined(ShieldShape({c.x - s * 0.3f, c.y - s * 0.32f, s * 0.6f, s * 0.66f}), metal);
                    p.Fill(sdf::Capsule({c.x, c.y - s * 0.2f}, {c.x, c.y + s * 0.2f}, s * 0.04f), trim);
                    break;
                case 3:  // ring
                    outlined(sdf::Outline(sdf::Circle({c.x, c.y + s * 0.06f}, s * 0.22f), s * 0.09f), Paint::Solid(kGold));
                    outlined(sdf::Polygon({{c.x, c.y - s * 0.34f}, {c.x + s * 0.1f, c.y - s * 0.2f}, {c.x, c.y - s * 0.1f}, {c.x - s * 0.1f, c.y - s * 0.2f}}), trim, 2);
                    break;
                case 4:  // pendant on a chain
                    p.Fill(sdf::Outline(sdf::Ellipse({c.x, c.y - s * 0.14f}, {s * 0.26f, s * 0.2f}), 2.5f), Paint::Solid(kGold));
                    outlined(sdf::Polygon({{c.x, c.y + s * 0.02f}, {c.x + s * 0.16f, c.y + s * 0.18f}, {c.x, c.y + s * 0.36f}, {c.x - s * 0.16f, c.y + s * 0.18f}}),
                             Paint::Linear({c.x, c.y}, Mix(colour, Color::White(), 0.5f), {c.x, c.y + s * 0.36f}, Shade(colour, -0.4f)));
                    break;
                // Slot 5 is drawn here, and so is a slot number without a case of its own.
                default:  // wrist guard
                    outlined(sdf::RoundedRect({c.x - s * 0.28f, c.y - s * 0.2f, s * 0.56f, s * 0.4f}, s * 0.12f), metal);
                    p.Fill(sdf::RoundedRect({c.x - s * 0.28f, c.y - s * 0.04f, s * 0.56f, s * 0.08f}, 2), trim);
                    break;
            }
            return;
        }
        case enItemType::TalentPoints:
            Snowflake(p, c, s * 0.32f, kIceLight, s * 0.07f);
            return;
        case enItemType::Item:
        // Kinds without a case above get the scroll, so a new item type has a picture from the
        // start. ItemIcon's corner character is what tells such items apart.
        default: {  // a scroll (washing, locking, skill books, tickets and the other props)
            const Rect paper{c.x - s * 0.26f, c.y - s * 0.26f, s * 0.52f, s * 0.52f};
            outlined(sdf::RoundedRect(paper, 4), Paint::Vertical(paper.y, Hex(0xF6EBCF), paper.y + paper.h, Hex(0xD9C28F)));
            // The two rods are drawn after the paper, at its upper and lower edge, and stick out
            // on both sides; they carry the quality colour.
            for (float y : {paper.y, paper.y + paper.h}) {
                outlined(sdf::Capsule({paper.x - s * 0.04f, y}, {paper.x + paper.w + s * 0.04f, y}, s * 0.05f),
                         Paint::Solid(Shade(colour, -0.2f)), 2);
            }
            return;
        }
    }
}

// Builds the icon in layers: frame, well, emblem, corner character. At 128 pixels the frame is
// 117.76 wide, the well 98.56 and the emblem's area 88.32, which is the width ItemEmblem scales
// to. The item's quality sets the colour of the frame and tints the well.
SDL_Surface* ItemIcon(PlaceholderArt& art, const ItemData& item) {
    const Color colour = QualityColour(static_cast<int>(item.itemQuality));
    const int size = 128;
    Painter p(size, size);
    const float s = static_cast<float>(size);
    const Rect outer{s * 0.04f, s * 0.04f, s * 0.92f, s * 0.92f};
    const Sdf frame = sdf::RoundedRect(outer, s * 0.14f);
    p.Shadow(frame, {0, 2}, 3, kShadow);
    p.Fill(frame, Paint::Vertical(outer.y, Mix(colour, Color::White(), 0.25f), outer.y + outer.h, Shade(colour, -0.45f)));
    const Rect well = Inset(outer, s * 0.075f);
    const Sdf inner = sdf::RoundedRect(well, s * 0.09f);
    p.Fill(inner, Paint::Radial({Centre(well).x, well.y + well.h * 0.35f}, well.w * 0.75f, Mix(colour, kNavy, 0.55f), kNight));
    ItemEmblem(p, item, Inset(well, s * 0.04f), colour);
    // A props' kind is told by its first character in a corner (the emblem says scroll, stone ...).
    if (item.itemType != enItemType::Gold && item.itemType != enItemType::Equipment && !item.itemName.empty()) {
        FitText(art, p, FirstCharacter(item.itemName), {well.x + well.w * 0.58f, well.y + well.h * 0.6f, well.w * 0.4f, well.h * 0.38f},
                static_cast<int>(s * 0.2f), LabelStyle(colour, well.y + well.h * 0.6f, well.y + well.h));
    }
    return p.ToSurface();
}

// ---- hero heads from the figure ----

// The head and shoulders of the hero's figure (the same shapes and colours as on the field), facing
// right, in a round frame.
SDL_Surface* HeroHead(int size, const FigureAppearance& look, Color ring) {
    // The portrait is built from simple parts in figure units and clipped to the disc, so the same
    // code serves sizes 96, 128 and 160. Body parts come first, then the head, eye, helmet and
    // plume, each covering what lies behind it.
    Painter p(size, size);
    const float s = static_cast<float>(size);
    const Vec2 c{s / 2, s / 2};
    const Sdf disc = sdf::Circle(c, s * 0.46f);
    p.Shadow(disc, {0, s * 0.02f}, s * 0.03f, kShadow);
    p.Fill(sdf::Grow(disc, s * 0.03f), Paint::Solid(Shade(ring, -0.5f)));
    p.Fill(disc, Paint::Radial({c.x, c.y - s * 0.1f}, s * 0.6f, Mix(look.primary, Color::White(), 0.35f), Mix(look.primary, kNight, 0.7f)));
    // Figure units to picture pixels: the head bone at (cx, cy), y up in the figure.
    const float k = s / 56.0f;
    const float cx = c.x - 1.0f * k, cy = c.y + 16.0f * k;
    // Subtracts fy because the figure's y grows upwards and the picture's downwards.
    auto at = [&](float fx, float fy) { return Vec2{cx + fx * k, cy - fy * k}; };
    auto poly = [&](std::initializer_list<std::pair<float, float>> pts) {
        std::vector<Vec2> v;
        for (const auto& [x, y] : pts) v.push_back(at(x, y));
        return sdf::Polygon(std::move(v));
    };
    const Color outline = look.outline;
    // Contour and fill are both clipped to the disc, so shoulders and plume end at the frame. The
    // contour width is in figure units and is scaled by k, which keeps its proportion at each
    // size.
    auto part = [&](const Sdf& shape, Color fill, float w) {
        p.FillClipped(sdf::Grow(shape, w * k), disc, Paint::Solid(outline));
        p.FillClipped(shape, disc, Paint::Solid(fill));
    };
    // Shoulders and chest (torso box and the front shoulder plate).
    part(sdf::RoundedRect({at(-18, 0).x, at(0, 0).y, 36 * k, 40 * k}, 9 * k), look.primary, 2.5f);
    // A rectangle takes its top left corner through at() and its size times k, so it extends
    // downwards: this belt begins at figure y -4 and covers 6 units below it.
    part(sdf::RoundedRect({at(-16, -4).x, at(0, -4).y, 32 * k, 6 * k}, 2 * k), look.accent, 1.5f);
    part(sdf::Circle(at(7, -3), 8 * k), look.metal, 2.0f);
    // Head, eye, helmet and plume.
    part(sdf::Circle(at(1, 14), 14 * k), look.skin, 2.5f);
    p.FillClipped(sdf::Circle(at(7, 9.5f), 2.3f * k), disc, Paint::Solid(Hex(0x1A2230)));
    part(poly({{-15, 14}, {-13, 25}, {-6, 31}, {6, 31}, {14, 24}, {16, 17}}), look.metal, 2.0f);
    part(poly({{-4, 30}, {4, 31}, {-10, 44}, {-16, 40}}), look.accent, 1.5f);
    // The ring is painted last and hides the edge where the parts were cut by the disc.
    p.Fill(sdf::Outline(disc, s * 0.025f), Paint::Solid(ring));
    return p.ToSurface();
}

// ---- skill effects ----

constexpr int kEffectFrames = 8;

// One frame of a skill effect: its colour from what the skill does (damage, cure, buff), its shape from
// where it lands (a ring round the target, a band along the field, a pillar), varied by the id.
SDL_Surface* SkillEffectFrame(int effectId, int frame) {
    // An effect without a known skill is drawn as damage on a circular enemy target, so a missing
    // table entry still gives a complete animation.
    const SkillData* skill = SkillOfEffect(effectId);
    const enSkillResultType result = skill ? skill->resultType : enSkillResultType::Damage;
    const enSkillRangeType range = skill ? skill->rangeType : enSkillRangeType::TargetCircularEnemy;
    // The hash depends on the effect id and not on the frame, so number of spikes, rotation and
    // tint stay fixed while the animation runs. Different bits feed each: spikes are 5 to 9, the
    // turn is 0 to 359 degrees, and the tint's share is 0.15, 0.25 or 0.35.
    const std::uint32_t h = StableHash("effect:" + std::to_string(effectId));
    // What the skill does sets the colour; the id tints it, so two effects never look the same.
    const Color colour = Mix(ResultColour(result), HashColour(h >> 16), 0.15f + 0.1f * static_cast<float>((h >> 20) % 3u));
    const int spikes = 5 + static_cast<int>(h % 5u);
    const float turn = static_cast<float>((h >> 8) % 360u) * kPi / 180.0f;
    // Runs from 0 at frame 0 to 1 at frame 7 and drives growth and fading. The divisor is the
    // frame count less one, so kEffectFrames must stay above 1.
    const float t = static_cast<float>(frame) / static_cast<float>(kEffectFrames - 1);
    // Squaring keeps the first frames bright: frame 4 has t about 0.57 and fade about 0.74, and
    // the last frame still shows at 0.2.
    const float fade = 1.0f - 0.8f * t * t;
    const int size = 192;
    Painter p(size, size);
    const float s = static_cast<float>(size);
    // The centre lies at 62 percent of the height, about y 119, to leave space above it for the
    // pillar, the crosses and the halo.
    const Vec2 c{s / 2, s * 0.62f};
    const Color core = Mix(colour, Color::White(), 0.55f);
    switch (range) {
        case enSkillRangeType::AxisXTeammate:
        case enSkillRangeType::AxisXEnemy: {  // a wave along the field
            // The half length grows from 48 to about 92 pixels, which stays inside the 96
            // available on each side of the centre.
            const float len = s * (0.25f + 0.23f * t);
            p.Fill(sdf::Ellipse(c, {len, s * (0.08f + 0.04f * t)}), Paint::Radial(c, len, core.WithAlpha(0.9f * fade), colour.WithAlpha(0.0f)), 6);
            const int streaks = 2 + spikes % 3;
            for (int i = 0; i < streaks; ++i) {
                // Spreads the streaks evenly about the centre line: three of them lie at -9.6, 0
                // and +9.6 pixels, two at -4.8 and +4.8.
                const float y = c.y + (static_cast<float>(i) - static_cast<float>(streaks - 1) / 2) * s * 0.05f;
                p.Fill(sdf::Capsule({c.x - len * 0.9f, y}, {c.x + len * 0.9f, y}, s * 0.012f), Paint::Solid(core.WithAlpha(0.7f * fade)));
            }
            break;
        }
        case enSkillRangeType::AxisYTeammate:
        case enSkillRangeType::AxisYEnemy: {  // a pillar of light
            // Half the pillar's width, which is also its corner radius and so rounds both ends. It
            // grows from about 15 to 27 pixels, while the gradient leaves the upper end
            // transparent and the foot bright.
            const float w = s * (0.08f + 0.06f * t);
            p.Fill(sdf::RoundedRect({c.x - w, s * 0.04f, 2 * w, c.y - s * 0.04f + s * 0.04f}, w), 
                   Paint::Vertical(s * 0.04f, colour.WithAlpha(0.0f), c.y, core.WithAlpha(0.9f * fade)), 4);
            p.Fill(sdf::Ellipse(c, {s * (0.2f + 0.1f * t), s * 0.06f}), Paint::Radial(c, s * 0.3f, core.WithAlpha(0.9f * fade), colour.WithAlpha(0.0f)), 4);
            break;
        }
        default: {  // a ring and its burst round the target
            // The ring widens from about 23 to 81 pixels while its line thins from 0.05 to 0.02 of
            // the picture, so it seems to spend itself as it spreads. Its height is 0.45 of its
            // width, like a circle lying on the ground.
            const float r = s * (0.12f + 0.3f * t);
            p.Fill(sdf::Outline(sdf::Ellipse(c, {r, r * 0.45f}), s * (0.05f - 0.03f * t)), Paint::Solid(colour.WithAlpha(0.85f * fade)), 2);
            p.Fill(sdf::Circle(c, s * 0.16f * (1.0f - 0.5f * t)), Paint::Radial(c, s * 0.18f, core.WithAlpha(fade), colour.WithAlpha(0.0f)), 4);
            for (int i = 0; i < spikes; ++i) {
                const float a = turn + static_cast<float>(i) * 2.0f * kPi / static_cast<float>(spikes);
                // The vertical part is reduced to 0.6 so that the burst lies at an angle similar
                // to the ring's. The spikes move outwards and grow longer as t rises, and their
                // far ends stay within 0.46 of the picture's width.
                const Vec2 dir{std::cos(a), std::sin(a) * 0.6f};
                const Vec2 from = c + dir * (s * (0.06f + 0.2f * t));
                const Vec2 to = c + dir * (s * (0.16f + 0.3f * t));
                // The added 0.5 keeps a spike visible as a thin line when fade has shrunk its
                // thickness.
                p.Fill(sdf::Capsule(from, to, s * 0.018f * fade + 0.5f), Paint::Solid(core.WithAlpha(fade)));
            }
            break;
        }
    }
    if (result == enSkillResultType::Cure) {  // rising crosses
        for (int i = 0; i < 3; ++i) {
            const float x = c.x + (static_cast<float>(i) - 1.0f) * s * 0.22f;
            // The middle cross rides 0.08 of the height above its neighbours. In the last frame
            // its centre is at 0.07 and its arm is 0.05 long, so it ends just below the picture's
            // upper edge.
            const float y = c.y - s * (0.12f + 0.35f * t) - static_cast<float>(i % 2) * s * 0.08f;
            const float a = s * 0.05f;
            p.Fill(sdf::Union(sdf::RoundedRect({x - a * 0.35f, y - a, a * 0.7f, a * 2}, 2), sdf::RoundedRect({x - a, y - a * 0.35f, a * 2, a * 0.7f}, 2)),
                   Paint::Solid(core.WithAlpha(fade)));
        }
    } else if (result == enSkillResultType::Buff) {  // a rising halo
        // The halo climbs from about y 109 to 33 during the animation; it is gold whatever the
        // effect's own colour, which marks buffs clearly.
        const float y = c.y - s * (0.05f + 0.4f * t);
        p.Fill(sdf::Outline(sdf::Ellipse({c.x, y}, {s * 0.22f, s * 0.07f}), s * 0.015f), Paint::Solid(Hex(0xF5C85C).WithAlpha(fade)));
    }
    return p.ToSurface();
}

}  // namespace

// Call this once the PlaceholderArt exists; the functions registered here run later, when a
// picture is asked for, and read the game tables at that moment. Nothing is drawn during
// registration.
void RegisterGameArt(engine::PlaceholderArt& art) {
    auto icon = [&art](const std::string& path, const std::string& fallbackLabel, Color fallbackColour) {
        // A label and colour registered for the exact path win over the fallback. The pair holds
        // copies, so callers may change the colour. Both returns must have the same pair type,
        // because the lambda's return type is deduced from them.
        if (const PlaceholderArt::Icon* i = art.FindIcon(path)) return std::make_pair(i->label, i->colour);
        return std::make_pair(fallbackLabel, fallbackColour);
    };

    // Item, hero and fragment icons.
    // By the item's kind from the tables (coin, potion, stone, scroll, fragment in the hero's colour,
    // equipment by slot); a registered label wins, an id the tables do not know shows its number.
    art.RegisterPrefix("ItemImages/", [&art, icon](const std::string& path, const std::string& id) -> SDL_Surface* {
        if (id.empty()) return nullptr;
        if (art.FindIcon(path) == nullptr) {
            if (const ItemData* item = GameDatas::FindItemData(ParseIndex(id))) {
                // Items of type Hero show the hero's head, the same drawing as the portraits. If
                // the hero table lacks the id, the item falls through to the ordinary icon.
                if (const HeroData* hero = item->itemType == enItemType::Hero ? GameDatas::FindHeroData(item->itemId) : nullptr) {
                    return HeroHead(128, unitlooks::HeroLook(hero->itemId, hero->battleUnitItemType),
                                    QualityColour(static_cast<int>(hero->itemQuality)));
                }
                return ItemIcon(art, *item);
            }
        }
        // Reached for registered icons and for ids unknown to the item table. The latter show the
        // id text itself on a colour hashed from it, so two missing items can be told apart.
        auto [label, colour] = icon(path, id, HashColour(StableHash(id)));
        return art.FramedIcon(128, label, colour);
    });
    // Quality frames behind icons and cells.
    for (const char* prefix : {"HeroDetailImages/imgkuang_", "ArrayPanelHeroImages/kuang_"}) {
        art.RegisterPrefix(prefix, [](const std::string&, const std::string& q) -> SDL_Surface* {
            const int v = ParseIndex(q);
            // A negative index means the rest of the path was not a usable number, and no frame is
            // drawn.
            return v < 0 ? nullptr : QualityFrame(v);
        });
    }
    art.RegisterPrefix("HeroDetailImages/star_", [](const std::string&, const std::string& t) -> SDL_Surface* {
        const int v = ParseIndex(t);
        return v < 0 ? nullptr : StarPicture(v);
    });
    for (const char* prefix : {"HeroDetailImages/Quality_", "ArrayPanelHeroImages/pinzhi_"}) {
        art.RegisterPrefix(prefix, [&art](const std::string&, const std::string& q) -> SDL_Surface* {
            const int v = ParseIndex(q);
            if (v < 0) return nullptr;
            // Just the name needs clamping, since it is an array lookup: quality 7 shows the name
            // of quality 5.
            return art.Tag(84, 44, kQualityName[std::clamp(v, 0, 5)], QualityColour(v));
        });
    }
    art.RegisterPrefix("HeroDetailImages/ic_", [&art](const std::string&, const std::string& key) -> SDL_Surface* {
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
                FitText(art, p, a.label, {8, 8, 32, 32}, 26, {Paint::Solid(Color::White()), Shade(c, -0.75f), 1, true});
                return p.ToSurface();
            }
        }
        return nullptr;
    });
    art.RegisterPrefix("HeroDetailImages/EquipmentPosition", [&art](const std::string&, const std::string& s) -> SDL_Surface* {
        const int v = ParseIndex(s);
        // Six slots exist, 0 to 5; the check also protects SlotLabel, which casts the number to
        // the enum.
        if (v < 0 || v > 5) return nullptr;
        Painter p(112, 112);
        const Rect r{5, 4, 102, 102};
        const Sdf slot = sdf::RoundedRect(r, 16);
        p.Shadow(slot, {0, 2}, 3, kShadow);
        p.Fill(slot, Paint::Vertical(4, kSteelDark, 106, kSteelDeep));
        p.Fill(sdf::RoundedRect(Inset(r, 5), 12), Paint::Radial({56, 50}, 70, Hex(0x25406A), Hex(0x0E1A2E)));
        p.Fill(sdf::Outline(sdf::RoundedRect(Inset(r, 5), 12), 1.5f), Paint::Solid(kIce.WithAlpha(0.45f)));
        FitText(art, p, SlotLabel(v), Inset(r, 24), 48,
                {Paint::Solid(kIceLight.WithAlpha(0.55f)), Hex(0x0A1426, 0.6f), 1, false});
        return p.ToSurface();
    });
    // Hero portraits and heads.
    for (const auto& [prefix, size] : std::initializer_list<std::pair<const char*, int>>{
             {"ArrayPanelHeroImages/ic_", 128}, {"CallHeroPanel/ic_", 160}, {"BattlePanel/HeroHeadImage/", 96}}) {
        // The function runs long after this loop has ended, so it keeps its own copy of the size
        // and not a reference to the loop's pair.
        const int sz = size;
        art.RegisterPrefix(prefix, [&art, icon, sz](const std::string& path, const std::string& id) -> SDL_Surface* {
            if (id.empty()) return nullptr;
            // The hero's own head, as its figure on the field shows it, ringed in its quality colour.
            if (art.FindIcon(path) == nullptr) {
                // The hero's head is drawn when no icon is registered and the id is in the hero
                // table; otherwise a round badge with a label takes its place.
                if (const HeroData* hero = GameDatas::FindHeroData(ParseIndex(id))) {
                    return HeroHead(sz, unitlooks::HeroLook(hero->itemId, hero->battleUnitItemType),
                                    QualityColour(static_cast<int>(hero->itemQuality)));
                }
            }
            auto [label, colour] = icon(path, "战", HashColour(StableHash(id)));
            return art.RoundHead(sz, label, colour);
        });
    }
    art.RegisterPrefix("EnemyImages/", [&art, icon](const std::string& path, const std::string& id) -> SDL_Surface* {
        if (id.empty()) return nullptr;
        // Enemies are not looked up in a table: without a registered icon they share one character
        // and one red.
        auto [label, colour] = icon(path, "敌", Hex(0xA8323A));
        return art.RoundHead(128, label, colour);
    });
    // Role badges.
    for (const char* prefix : {"ArrayPanelHeroImages/position_", "TempleItemImages/Location"}) {
        art.RegisterPrefix(prefix, [&art](const std::string&, const std::string& s) -> SDL_Surface* {
            const int v = ParseIndex(s);
            // The number indexes kRoleColours and kRoleLabels below, so this range has to match
            // their length.
            if (v < 0 || v > 3) return nullptr;
            const Color c = Hex(kRoleColours[v]);
            Painter p(52, 56);
            const Sdf shield = ShieldShape({5, 4, 42, 48});
            p.Shadow(shield, {0, 2}, 2, kShadow);
            p.Fill(sdf::Grow(shield, 1.5f), Paint::Solid(kGoldDark));
            p.Fill(shield, Paint::Vertical(4, Shade(c, 0.35f), 52, Shade(c, -0.45f)));
            p.Fill(sdf::Inset(shield, 2.5f), Paint::Solid(kGold.WithAlpha(0.8f)));
            FitText(art, p, kRoleLabels[v], {10, 10, 32, 32}, 26, {Paint::Solid(Color::White()), Shade(c, -0.75f), 1, true});
            return p.ToSurface();
        });
    }
    art.RegisterPrefix("TempleItemImages/CellBk", [&art](const std::string&, const std::string& q) -> SDL_Surface* {
        const int v = ParseIndex(q);
        return v < 0 ? nullptr : CardBackground(v, false, art);
    });
    art.RegisterPrefix("TempleItemImages/CellDz", [](const std::string&, const std::string& q) -> SDL_Surface* {
        const int v = ParseIndex(q);
        return v < 0 ? nullptr : Pedestal(v);
    });
    art.RegisterPrefix("TempleItemImages/NEW", [&art](const std::string&, const std::string& rest) -> SDL_Surface* {
        // A prefix also matches longer paths; requiring an empty rest accepts
        // "TempleItemImages/NEW" and turns away names that merely begin with it.
        return rest.empty() ? art.Tag(64, 30, "NEW", kRed) : nullptr;
    });
    art.RegisterPrefix("TempleItemImages/Battle", [&art](const std::string&, const std::string& rest) -> SDL_Surface* {
        return rest.empty() ? art.Tag(72, 34, "出战", kIceMid) : nullptr;
    });
    art.RegisterPrefix("CallHeroPanel/car_", [&art](const std::string&, const std::string& q) -> SDL_Surface* {
        // The path spells the quality as a name in lower case, not as a number, so each known name
        // is lowered and compared; its position becomes the quality for the card. A rest
        // containing capitals matches nothing.
        for (int i = 0; i < 6; ++i) {
            std::string lower = kQualityName[i];
            for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (q == lower) return CardBackground(i, true, art);
        }
        return nullptr;
    });
    // Battle field and HUD.
    art.RegisterPrefix("BattlePanel/Number/", [&art](const std::string&, const std::string& rest) -> SDL_Surface* {
        // The rest is kind, slash, character: "1/5" is the critical 5. Exactly one character is
        // allowed, a digit, plus or minus, so "1/12" and "1/" give no picture; longer numbers are
        // put together from single glyphs.
        const auto slash = rest.find('/');
        if (slash == std::string::npos) return nullptr;
        const int kind = ParseIndex(rest.substr(0, slash));
        const std::string ch = rest.substr(slash + 1);
        if (kind < 0 || ch.size() != 1) return nullptr;
        if (!((ch[0] >= '0' && ch[0] <= '9') || ch[0] == '+' || ch[0] == '-')) return nullptr;
        return NumberGlyph(art, kind, ch);
    });
    art.RegisterPrefix("BattlePanel/GameOverPanel/", [&art](const std::string&, const std::string& d) -> SDL_Surface* {
        if (d.size() != 1 || d[0] < '0' || d[0] > '9') return nullptr;
        return art.Glyph(d, 72, kGold, Hex(0x3A2206));
    });
    art.RegisterPrefix("BattlePanel/TowerSkin/TowerSkinStatus", [&art](const std::string&, const std::string& s) -> SDL_Surface* {
        // The rest is compared as a whole name, so each state has a fixed colour and an unknown
        // state gives null.
        if (s == "YellowButton") return art.Button(180, 64, Hex(0xE0A630));
        if (s == "GreyButton") return art.Button(180, 64, Hex(0x7C8796));
        if (s == "BlueButton") return art.Button(180, 64, kIceMid);
        return nullptr;
    });
    art.RegisterPrefix("BattlePanel/TowerSkin/SkinUnlockIcon", [&art](const std::string&, const std::string& s) -> SDL_Surface* {
        if (s == "0") return Coin(art);
        if (s == "1") return VideoIcon();
        return nullptr;
    });
    art.RegisterPrefix("BattlePanel/TowerSkin/", [&art](const std::string&, const std::string& id) -> SDL_Surface* {
        // The status and unlock icon paths begin with this prefix too; requiring a number keeps
        // such names from being drawn as towers.
        const int v = ParseIndex(id);
        return v < 0 ? nullptr : art.Tower(v);
    });
    art.RegisterPrefix("BattlePanel/BattleUnitBallistic/", [](const std::string&, const std::string& id) -> SDL_Surface* {
        return id.empty() ? nullptr : Projectile(StableHash(id));
    });
    art.RegisterPrefix("BattlePanel/SkillButtonImages/", [&art, icon](const std::string& path, const std::string& id) -> SDL_Surface* {
        if (id.empty()) return nullptr;
        // The table may not know the id. The label then falls back to a fixed character and the
        // colour to a hash of the id, so unknown skills still differ from each other. A registered
        // icon overrides both.
        const SkillData* skill = GameDatas::skillDatas.find(ParseIndex(id));
        auto [label, colour] = icon(path, skill && !skill->skillName.empty() ? FirstCharacter(skill->skillName) : "技",
                                    skill ? ResultColour(skill->resultType) : HashColour(StableHash(id) >> 3));
        return art.RoundHead(112, label, Shade(colour, -0.25f));
    });
    art.RegisterPrefix("BattlePanel/SkillEffectNameImages/", [&art, icon](const std::string& path, const std::string& id) -> SDL_Surface* {
        if (id.empty()) return nullptr;
        // The skill's name on a ribbon in the colour of what it does.
        const SkillData* skill = GameDatas::skillDatas.find(ParseIndex(id));
        // The ribbon carries the complete skill name, unlike the button, which has room for its
        // first character. The colour is darkened by 0.45 as a background for the text.
        auto [label, colour] = icon(path, skill && !skill->skillName.empty() ? skill->skillName : "技能",
                                    skill ? Shade(ResultColour(skill->resultType), -0.45f) : kIceDeep);
        return art.Banner(360, 96, label, colour);
    });
    // Frames of a skill effect without art: "Aminations/SkillEffectAnimations/<effect id>/<frame>".
    art.RegisterPrefix("Aminations/SkillEffectAnimations/", [](const std::string&, const std::string& rest) -> SDL_Surface* {
        const auto slash = rest.find('/');
        if (slash == std::string::npos) return nullptr;
        const int effect = ParseIndex(rest.substr(0, slash));
        const int frame = ParseIndex(rest.substr(slash + 1));
        // "305/7" is the last frame of effect 305 and "305/8" gives null, so the paths offer
        // exactly kEffectFrames frames for an effect, whether or not a skill uses it.
        if (effect < 0 || frame < 0 || frame >= kEffectFrames) return nullptr;
        return SkillEffectFrame(effect, frame);
    });
    art.RegisterPrefix("BattlePanel/x", [&art](const std::string&, const std::string& s) -> SDL_Surface* {
        if (s != "1" && s != "2") return nullptr;
        return art.Button(112, 64, s == "2" ? Hex(0xE0A630) : kIceMid, "x" + s);
    });
    // A picture with one exact path and nothing to parse: the path and a function that draws it
    // when asked.
    struct Fixed {
        const char* path;
        std::function<SDL_Surface*()> make;
    };
    // A local list used just to register its entries. The makers that need the PlaceholderArt
    // capture it by reference, which stays valid after the list is gone.
    const std::vector<Fixed> fixed = {
        {"BattlePanel/AutoSkillButtonBg", [&art] { return art.Button(140, 60, kIceMid); }},
        {"BattlePanel/ManualSkillButtonBg", [&art] { return art.Button(140, 60, Hex(0x6F8093)); }},
        {"BattlePanel/PauseMenuButton", [] { return RoundButton(true); }},
        {"BattlePanel/ContinueMenuButton", [] { return RoundButton(false); }},
        {"BattlePanel/Victory", [&art] { return art.Banner(640, 200, "胜利", Hex(0xC88A1E)); }},
        {"BattlePanel/Defeat", [&art] { return art.Banner(640, 200, "失败", Hex(0x4B5B70)); }},
        {"BattlePanel/BossDeadIcon", [] { return Skull(true); }},
        {"BattlePanel/BossIcon", [] { return Skull(false); }},
        {"BattlePanel/EnemyBattleUnitBloodValue", [&art] { return art.Bar(120, 14, kRed); }},
        {"BattlePanel/HeroBattleUnitBloodValue", [&art] { return art.Bar(120, 14, kGreen); }},
        {"BattlePanel/BloodBarBg", [&art] { return art.Bar(124, 18, Hex(0x1A2130)); }},
        {"RoadOfGuidImages/btn_qianwang", [&art] { return art.Button(180, 64, kIceMid); }},
        {"RoadOfGuidImages/btn_lingqujiangliv", [&art] { return art.Button(180, 64, Hex(0xE0A630)); }},
        {"RoadOfGuidImages/btn_wancheng", [&art] { return art.Button(180, 64, Hex(0x7C8796)); }},
        {"RoadOfGuidImages/试炼", [&art] { return art.Tag(96, 48, "试炼", Hex(0x8E5CE0)); }},
        {"RoadOfGuidImages/日常", [&art] { return art.Tag(96, 48, "日常", Hex(0x3FA56A)); }},
        {"RoadOfGuidImages/挑战", [&art] { return art.Tag(96, 48, "挑战", Hex(0xC9503F)); }},
        {"SanctuaryPanel/TalentIcon/已满级", [&art] { return art.Button(150, 150, Hex(0xE0A630)); }},
        {"SanctuaryPanel/TalentIcon/已解锁", [&art] { return art.Button(150, 150, kIceMid); }},
        {"SanctuaryPanel/TalentIcon/未解锁", [&art] { return art.Button(150, 150, Hex(0x59606B)); }},
    };
    for (const auto& f : fixed) {
        // make is copied into the registered function because the list is destroyed when
        // RegisterGameArt returns. Binding f by reference would leave the function pointing at a
        // dead entry.
        art.RegisterPrefix(f.path, [make = f.make](const std::string&, const std::string& rest) -> SDL_Surface* {
            return rest.empty() ? make() : nullptr;
        });
    }
    art.RegisterPrefix("BuffImages/", [&art](const std::string&, const std::string& s) -> SDL_Surface* {
        // The number is the value of enBuffType, not a row in the table; one that matches no row
        // ends in null.
        const BuffLook* look = FindBuffLook(ParseIndex(s));
        if (look == nullptr) return nullptr;
        const Color c = Hex(look->colour);
        Painter p(44, 44);
        const Sdf box = sdf::RoundedRect({3, 2, 38, 38}, 9);
        p.Shadow(box, {0, 1.5f}, 2, kShadow);
        p.Fill(sdf::Grow(box, 1.2f), Paint::Solid(Shade(c, -0.7f)));
        p.Fill(box, Paint::Vertical(2, Shade(c, 0.35f), 40, Shade(c, -0.4f)));
        p.FillClipped(sdf::Ellipse({22, 6}, {18, 10}), box, Paint::Vertical(2, Color(1, 1, 1, 0.45f), 18, Color(1, 1, 1, 0)));
        FitText(art, p, look->label, {7, 6, 30, 30}, 24, {Paint::Solid(Color::White()), Shade(c, -0.8f), 1, true});
        return p.ToSurface();
    });
    art.RegisterPrefix("SanctuaryPanel/TalentIcon/", [&art, icon](const std::string& path, const std::string& id) -> SDL_Surface* {
        // The three talent state names in the fixed list begin with this prefix as well. Requiring
        // a number restricts this function to talent ids.
        if (ParseIndex(id) < 0) return nullptr;
        auto [label, colour] = icon(path, "天", HashColour(StableHash(id) >> 5));
        return art.RoundHead(112, label, colour);
    });
    // Map pictures: "MapItemImages/<index>/<part>".
    art.RegisterPrefix("MapItemImages/", [](const std::string&, const std::string& rest) -> SDL_Surface* {
        const auto slash = rest.find('/');
        if (slash == std::string::npos) return nullptr;
        const int index = ParseIndex(rest.substr(0, slash));
        if (index < 0) return nullptr;
        // Taken after the check for a negative index, because the remainder of a negative number
        // would be negative and fall outside the array.
        const MapPalette& m = kMaps[index % 10];
        // The same seed goes to all parts of a map and differs between maps that share a palette.
        // For map 13 it is 24301 + 13 * 977 = 37002.
        const unsigned seed = 0x5eedu + static_cast<unsigned>(index) * 977u;
        const std::string part = rest.substr(slash + 1);
        // Compared as a whole before the general "Item" test below, since "ItemBg" begins with
        // "Item" too.
        if (part == "ItemBg") return GroundTile(m, seed);
        if (part == "ProspectLayer") return ProspectLayer(m, seed);
        if (part == "VisionLayer") return VisionLayer(m, seed);
        if (part == "SurfaceLayer") return SurfaceLayer(m, seed);
        if (part.rfind("Item", 0) == 0) {
            const int n = ParseIndex(part.substr(4));
            // Adding the map index shifts the selection, so the same item number shows another
            // object on the next map. "13/Item4" gives (4 + 13) % 10 = 7, the pair of rocks, with
            // seed 37006.
            if (n >= 0 && n <= 9) return Decoration(m, (n + index) % 10, seed + static_cast<unsigned>(n));
        }
        return nullptr;
    });
}
