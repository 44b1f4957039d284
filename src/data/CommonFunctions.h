// Common functions shared by every part of the game: random draws, the MD5 digest, the text
// scrambling that protects saved values and server payloads, enumeration descriptions and the pure
// arithmetic of a few user-interface helpers.
//
// All members are static. The random draws come from one shared GameRandom (see GameRandom.h) that
// start-up seeds from the clock and tests seed with SetRandomSeed; it belongs to the main thread.
// MD5Code, XOR, EnCrypt and DeCrypt keep no state and may be called from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "data/Enums.h"
#include "data/GameRandom.h"

class CommonFunctions {
public:
    // The scrambling key: 16 ASCII characters, shared with the game server. The default is the build
    // setting; start-up may replace it from the settings before anything is scrambled.
    static std::string CryptKey;

    // ---- random draws -------------------------------------------------------------------------
    static void SetRandomSeed(std::uint64_t seed);
    static GameRandom& Random();

    // Uniform integer in [min, max], both ends included.
    static int RandomInt(int min, int max);
    // Draws r uniformly in [1, 1000000]; hits when prob * 1000000 >= r (0 never, 1 always hits).
    static bool RandomHit(double prob);
    // Weighted pick of an index over fractions of 1: draws r in [1, 1000000] and returns the first
    // index whose running bound reaches r; index 0 when the fractions add up to less than r / 1000000.
    static int RandomHit(std::span<const double> probs);
    // The two RandomHit rules for a given draw r in [1, 1000000].
    static bool HitForDraw(double prob, int r);
    // The draws of RandomHit run from 1 to this many.
    static constexpr int kHitScale = 1000000;
    static int PickForDraw(std::span<const double> probs, int r);
    // Uniform integer in [min, maxExclusive); min itself when the range is empty.
    static int RandomRange(int min, int maxExclusive);
    // Uniform float in [0, 1], both ends included.
    static float RandomValue();

    // ---- digest and scrambling ----------------------------------------------------------------
    // MD5 of the UTF-8 bytes as 32 upper-case hexadecimal digits.
    static std::string MD5Code(std::string_view text);
    // Byte i of the result = source byte i XOR key byte (i mod n), where the key bytes are the key
    // text in UTF-16 little-endian (n = 2 x its UTF-16 length). An empty key leaves the source as is.
    static std::string XOR(std::string_view source, std::string_view key);
    // XOR with CryptKey, then every byte as three decimal digits ("000" to "255").
    static std::string EnCrypt(std::string_view source);
    // Inverse of EnCrypt. Returns the empty text when the length is not a multiple of 3 or a group is
    // not a number from 000 to 255 (damaged text). Bytes that are not valid UTF-8 come back as U+FFFD.
    static std::string DeCrypt(std::string_view scrambled);
    // Both with an explicit key (the server link passes the configured key).
    static std::string EnCrypt(std::string_view source, std::string_view key);
    static std::string DeCrypt(std::string_view scrambled, std::string_view key);

    // ---- enumerations ---------------------------------------------------------------------------
    // The member's Chinese description, else its member name (empty for an undeclared value).
    template <GameEnum E>
    static std::string GetEnumDescription(E value) {
        return std::string(EnumDescription(value));
    }

    // ---- user-interface arithmetic --------------------------------------------------------------
    struct Vector2 {
        float x = 0;
        float y = 0;
        friend bool operator==(const Vector2&, const Vector2&) = default;
    };

    // Height of a grid with a fixed column count that fits childCount cells:
    // rows = ceil(childCount / columns), height = cellHeight x rows + verticalSpacing x (rows - 1).
    // An empty grid (no rows, or no columns) is 0 high.
    static float SetGridHeight(int childCount, int columnCount, float cellHeight, float verticalSpacing);

    // A screen point in the local coordinates of an unrotated rectangle: rectPivotOnScreen is where
    // the rectangle's pivot lies on the screen, screenPixelsPerUnit the canvas scale.
    static Vector2 ScreenPointToUIPoint(Vector2 screenPoint, Vector2 rectPivotOnScreen,
                                        float screenPixelsPerUnit);

    // The direction rotated counter-clockwise by the angle in degrees.
    static Vector2 DirectionRotate(Vector2 direction, float angleDegrees);
};
