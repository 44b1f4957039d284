/*
 * Checks the shared helpers for random draws, MD5 digests, text scrambling, enum descriptions and
 * UI arithmetic against worked values. Draws made through CommonFunctions come from one shared
 * generator, so those tests seed it first and repeat exactly on each run. Chance logic is tested
 * in two layers: HitForDraw and PickForDraw take a chosen draw, which makes the boundaries
 * testable, and RandomHit then runs on the shared source. Scrambling reads the shared CryptKey,
 * which KeyGuard swaps for the length of one scope so that later tests see the old key again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "data/CommonFunctions.h"
#include "data/GameRandom.h"

namespace {

// Restores the scrambling key after a test changes it.
class KeyGuard {
public:
    // The old key is copied in the initializer list, which runs before the body overwrites it.
    // Saving it inside the body after the assignment would keep the new key instead.
    explicit KeyGuard(std::string key) : saved_(CommonFunctions::CryptKey) { CommonFunctions::CryptKey = std::move(key); }
    // Runs on scope exit, so the key comes back even when a failed ASSERT returns early from the
    // test.
    ~KeyGuard() { CommonFunctions::CryptKey = saved_; }

private:
    std::string saved_;
};

// Uses its own generator object rather than the shared one, so neither the seed nor the draws of
// other tests can affect it.
TEST(GameRandom, MatchesTheReferenceGeneratorOutput) {
    // First outputs of the reference PCG32 for seed 42, stream 54.
    GameRandom random(42, 54);
    const std::uint32_t expected[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (std::uint32_t e : expected) EXPECT_EQ(random.NextUInt32(), e);
}

// Seeding has to reset the whole generator state: the second run of 50 draws must repeat the first
// one in order, not merely stay in range.
TEST(GameRandom, SameSeedGivesSameDraws) {
    CommonFunctions::SetRandomSeed(7);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(CommonFunctions::RandomInt(-1000, 1000));
    CommonFunctions::SetRandomSeed(7);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(CommonFunctions::RandomInt(-1000, 1000), first[static_cast<std::size_t>(i)]);
}

// Both ends are inclusive, so RandomInt(0, 9) has ten possible results. With a fixed seed the 2000
// draws are the same each time, and the set of seen values must reach all ten.
TEST(RandomInt, IncludesBothEndsAndNothingOutside) {
    CommonFunctions::SetRandomSeed(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = CommonFunctions::RandomInt(0, 9);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 9);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 10u);  // 0 and 9 included
    // Equal ends leave a range of one value, which must be returned rather than treated as an
    // empty range.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(CommonFunctions::RandomInt(3, 3), 3);
}

TEST(RandomInt, FullIntRangeAndSwappedEnds) {
    CommonFunctions::SetRandomSeed(2);
    for (int i = 0; i < 100; ++i) {
        // The ends may come in either order: (5, -5) draws from -5 to 5.
        const int v = CommonFunctions::RandomInt(5, -5);
        EXPECT_GE(v, -5);
        EXPECT_LE(v, 5);
    }
    // The widest range must not overflow.
    bool negative = false, positive = false;
    for (int i = 0; i < 100; ++i) {
        // This range holds 2^32 values, one more than a 32-bit unsigned count can express, and its
        // width does not fit in an int either.
        const int v = CommonFunctions::RandomInt(INT32_MIN, INT32_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

// Unlike RandomInt, the upper end is left out: (-2, 2) gives -2, -1, 0 and 1. Equal ends would
// leave nothing to draw, and the call then returns that end, as with (4, 4).
TEST(RandomRange, ExcludesTheUpperEnd) {
    CommonFunctions::SetRandomSeed(3);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) seen.insert(CommonFunctions::RandomRange(-2, 2));
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1}));
    EXPECT_EQ(CommonFunctions::RandomRange(4, 4), 4);
}

// Both 0 and 1 are accepted results, so callers that scale the value to an index must allow for
// exactly 1.
TEST(RandomValue, StaysInTheUnitInterval) {
    CommonFunctions::SetRandomSeed(4);
    for (int i = 0; i < 1000; ++i) {
        const float v = CommonFunctions::RandomValue();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

// One probability with a fixed draw r. The draws in the table run from 1 to 1000000, so one step
// stands for a millionth.
struct HitCase {
    double prob;
    int r;
    bool hit;
};

TEST(RandomHit, ChanceAgainstTheDraw) {
    const HitCase cases[] = {
        {0.5, 1, true},       {0.5, 500000, true}, {0.5, 500001, false}, {1.0, 1000000, true},
        {0.0, 1, false},      {0.000001, 1, true}, {0.000001, 2, false}, {1.5, 1000000, true},
        {-0.1, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommonFunctions::HitForDraw(c.prob, c.r), c.hit) << "prob " << c.prob << " r " << c.r;
}

// The certain outcomes depend on the range of the draw as well as on the comparison. At
// probability 0 the lowest draw, 1, is already above the bound, and at probability 1 the highest
// draw, 1000000, just meets it.
TEST(RandomHit, ZeroNeverAndOneAlwaysHitWithTheSharedSource) {
    CommonFunctions::SetRandomSeed(5);
    for (int i = 0; i < 500; ++i) {
        EXPECT_FALSE(CommonFunctions::RandomHit(0.0));
        EXPECT_TRUE(CommonFunctions::RandomHit(1.0));
    }
}

// A weight list, a fixed draw and the index that must be picked.
struct PickCase {
    std::vector<double> probs;
    int r;
    int index;
};

// The weights are added into a running bound and the first index whose bound reaches the draw
// wins. For {0.2, 0.2} the bounds are 200000 and 400000, so 200001 picks index 1, while 400001
// passes both and gives 0. An empty list gives 0 too, so the result alone does not tell a real
// first pick from the fallback. In the last case each weight is worth half a step; cutting the
// first bound to 0 leaves the second at 0.5, below the draw of 1.
TEST(RandomHit, WeightedPickTiesToTheLowestIndexAndFallsBackToTheFirst) {
    const PickCase cases[] = {
        {{0.5, 0.5}, 1, 0},
        {{0.5, 0.5}, 500000, 0},
        {{0.5, 0.5}, 500001, 1},
        {{0.5, 0.5}, 1000000, 1},
        {{0.2, 0.2}, 200000, 0},
        {{0.2, 0.2}, 200001, 1},
        {{0.2, 0.2}, 400000, 1},
        {{0.2, 0.2}, 400001, 0},  // the fractions add up to less than the draw: first index
        {{0.0, 0.0, 1.0}, 1, 2},
        {{}, 10, 0},
        // The running bound keeps only the whole part: 0.1234567 x 1e6 = 123456.7 -> bound 123456,
        // so the second bound is 246912.7, not 246913.4.
        {{0.1234567, 0.1234567}, 123456, 0},
        {{0.1234567, 0.1234567}, 123457, 1},
        {{0.1234567, 0.1234567}, 246912, 1},
        {{0.1234567, 0.1234567}, 246913, 0},
        {{0.0000005, 0.0000005}, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommonFunctions::PickForDraw(c.probs, c.r), c.index) << "r " << c.r;
}

// Zero weights must not be picked: the bounds are 0, 1000000 and 1000000, so a draw of at least 1
// passes index 0 and stops at index 1 before reaching the last entry.
TEST(RandomHit, WeightedPickWithTheSharedSourceFollowsTheWeights) {
    CommonFunctions::SetRandomSeed(6);
    const std::vector<double> probs = {0.0, 1.0, 0.0};
    for (int i = 0; i < 100; ++i) EXPECT_EQ(CommonFunctions::RandomHit(probs), 1);
}

struct Md5Case {
    const char* text;
    const char* digest;
};

// The comparison is an exact string match, so the 32 hex digits must be in upper case. The Chinese
// texts fix the byte encoding that is hashed, since another encoding would give another digest.
TEST(MD5Code, KnownDigestsInUpperCaseHex) {
    const Md5Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6"},
        {"指挥官", "5E2EACC564B78EBC50B0D0E44569460C"},
        {"霜原白骑士", "A1EC95F27CD14291B2ED95A261B49F54"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommonFunctions::MD5Code(c.text), c.digest) << c.text;
}

// Source bytes are combined with the key bytes in turn: '1' (31) with 41 gives 70, '2' (32) with
// 00 stays 32, '3' (33) with 42 gives 71.
TEST(Scrambling, XorUsesTheUtf16KeyBytes) {
    // Key "AB" is the bytes 41 00 42 00: odd bytes of the source stay as they are.
    EXPECT_EQ(CommonFunctions::XOR("1234", "AB"), std::string("\x70\x32\x71\x34", 4));
    // The fifth byte starts the four key bytes over: '5' (35) with 41 gives 74.
    EXPECT_EQ(CommonFunctions::XOR("12345", "AB"), std::string("\x70\x32\x71\x34\x74", 5));
    EXPECT_EQ(CommonFunctions::XOR("abc", ""), "abc");
    // A key character beyond ASCII gives two non-zero bytes (U+4E2D "中" = 2D 4E).
    EXPECT_EQ(CommonFunctions::XOR("ab", "中"), std::string("\x4c\x2c", 2));
}

// Each XORed byte is written as a decimal number padded to three digits, which lets DeCrypt split
// the text without separators. With key "AB", '1' becomes 0x70 = 112 and '2' stays 0x32 = 50,
// written 050.
TEST(Scrambling, EnCryptWritesThreeDigitsPerByte) {
    KeyGuard key("AB");
    EXPECT_EQ(CommonFunctions::EnCrypt("12"), "112050");
    EXPECT_EQ(CommonFunctions::EnCrypt(""), "");
    EXPECT_EQ(CommonFunctions::EnCrypt("100").size(), 9u);
    EXPECT_EQ(CommonFunctions::EnCrypt("-7"), "108055");
}

// Sizes count bytes, not characters: the eight Chinese characters take 24 bytes and so 72 digits.
// The output holds digits only, so scrambled text cannot contain the comma or line break that the
// source text may have.
TEST(Scrambling, RoundTripsEveryText) {
    for (const std::string key : {"TestKeyForTests!", "0123456789abcdef", "AB"}) {
        // Built inside the loop, so each key is undone before the next one is set.
        KeyGuard guard(key);
        for (const std::string text : {"0", "-1", "123456789", "0.1666667", "指挥官霜原白骑士", "a,b\r\nc", ""}) {
            const std::string scrambled = CommonFunctions::EnCrypt(text);
            EXPECT_EQ(scrambled.size(), text.size() * 3);
            EXPECT_EQ(scrambled.find_first_not_of("0123456789"), std::string::npos);
            EXPECT_EQ(CommonFunctions::DeCrypt(scrambled), text) << key << " " << text;
        }
    }
}

// Damaged input is reported by an empty result, not by an exception. Scrambled empty text also
// decodes to empty, so a caller cannot tell the two apart from the result.
TEST(Scrambling, DamagedTextDecodesToEmpty) {
    KeyGuard key("TestKeyForTests!");
    const std::string good = CommonFunctions::EnCrypt("42");
    const std::string cases[] = {
        "12",                 // not a multiple of 3
        good.substr(0, 5),    // cut short
        "25a001",             // not digits
        "256000",             // a group above 255
    };
    for (const auto& c : cases) EXPECT_EQ(CommonFunctions::DeCrypt(c), "") << c;
}

// The result is U+FFFD, three bytes in UTF-8, put in place of the one invalid byte. Only valid
// UTF-8 text therefore survives a round trip unchanged.
TEST(Scrambling, BytesThatAreNotUtf8DecodeToReplacementCharacters) {
    // 255 XOR 'A'(0x41) = 0xBE: a lone continuation byte.
    KeyGuard key("AB");
    EXPECT_EQ(CommonFunctions::DeCrypt("255"), "\xEF\xBF\xBD");
}

// Passing a key must give the same text as setting it as the shared key, in both directions. The
// last check shows that the argument is really used and not overridden by CryptKey.
TEST(Scrambling, ExplicitKeyOverloadsMatchTheSharedKey) {
    KeyGuard key("0123456789abcdef");
    EXPECT_EQ(CommonFunctions::EnCrypt("987", "0123456789abcdef"), CommonFunctions::EnCrypt("987"));
    EXPECT_EQ(CommonFunctions::DeCrypt(CommonFunctions::EnCrypt("987"), "0123456789abcdef"), "987");
    EXPECT_NE(CommonFunctions::EnCrypt("987", "fedcba9876543210"), CommonFunctions::EnCrypt("987"));
}

// Takes no KeyGuard because it reads the key as it was at start-up, which holds only as long as
// the other tests put it back.
TEST(Scrambling, DefaultKeyIsTheSixteenCharacterBuildSetting) {
    EXPECT_EQ(CommonFunctions::CryptKey.size(), 16u);
}

// The lookup falls back in steps: the description, then the member name as with RareShop, then an
// empty string for a number that no member has, such as 200.
TEST(EnumDescription, DescriptionElseMemberName) {
    EXPECT_EQ(CommonFunctions::GetEnumDescription(enItemType::Hero), "战神");
    EXPECT_EQ(CommonFunctions::GetEnumDescription(enItemType::EquipmentEssence), "装备精华");
    EXPECT_EQ(CommonFunctions::GetEnumDescription(enBattleType::Dungeons), "副本挑战");
    EXPECT_EQ(CommonFunctions::GetEnumDescription(enSkillResultType::Buff), "Buff技");
    EXPECT_EQ(CommonFunctions::GetEnumDescription(enPropUseType::SpecifyHeroInstance), "指定战神副本");
    EXPECT_EQ(CommonFunctions::GetEnumDescription(enShopType::RareShop), "RareShop");
    EXPECT_EQ(CommonFunctions::GetEnumDescription(enBuffType::NULL_), "NULL");
    EXPECT_EQ(CommonFunctions::GetEnumDescription(static_cast<enItemType>(200)), "");
}

struct GridCase {
    int children;
    int columns;
    float height;
};

// The rows are children / columns rounded up, with spacing only between rows: 5 children in 4
// columns need 2 rows, 2 x 100 + 10 = 210. No children or no columns gives 0, which also avoids
// dividing by zero.
TEST(UiArithmetic, GridHeightFitsTheRows) {
    const GridCase cases[] = {
        {0, 4, 0.0f}, {1, 4, 100.0f}, {4, 4, 100.0f}, {5, 4, 210.0f}, {9, 4, 320.0f}, {3, 0, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CommonFunctions::SetGridHeight(c.children, c.columns, 100.0f, 10.0f), c.height)
            << c.children << " children, " << c.columns << " columns";
}

// Angles are in degrees, a negative angle turns clockwise, and the length is kept: (2, 0) turned
// by -90 becomes (0, -2).
TEST(UiArithmetic, DirectionRotatesCounterClockwise) {
    using V = CommonFunctions::Vector2;
    const struct {
        V in;
        float angle;
        V out;
    } cases[] = {
        {{1, 0}, 90, {0, 1}}, {{1, 0}, 180, {-1, 0}}, {{0, 1}, 90, {-1, 0}}, {{2, 0}, -90, {0, -2}},
        {{1, 1}, 0, {1, 1}},
    };
    for (const auto& c : cases) {
        const V r = CommonFunctions::DirectionRotate(c.in, c.angle);
        // Sine and cosine of a rounded angle rarely give an exact 0 or 1, hence the tolerance.
        EXPECT_NEAR(r.x, c.out.x, 1e-6f);
        EXPECT_NEAR(r.y, c.out.y, 1e-6f);
    }
}

TEST(UiArithmetic, ScreenPointIntoRectangleCoordinates) {
    using V = CommonFunctions::Vector2;
    // The second point is subtracted before the division by the scale: (600 - 500) / 2 = 50 and
    // (400 - 300) / 2 = 50.
    EXPECT_EQ(CommonFunctions::ScreenPointToUIPoint(V{600, 400}, V{500, 300}, 2.0f), (V{50, 50}));
    EXPECT_EQ(CommonFunctions::ScreenPointToUIPoint(V{400, 300}, V{500, 300}, 1.0f), (V{-100, 0}));
    // A scale of 0 gives the origin instead of a division by zero.
    EXPECT_EQ(CommonFunctions::ScreenPointToUIPoint(V{400, 300}, V{500, 300}, 0.0f), (V{0, 0}));
}

}  // namespace
