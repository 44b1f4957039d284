/*
 * Pins down how numbers become text, using tables of a value and its exact expected string. Two
 * rounding styles are kept apart: the general form rounds the exact binary value with halves going
 * away from zero, while the rounded form first reads the value as a short decimal and sends halves
 * to the even digit. The shortest forms keep just enough digits to read the same number back. The
 * remaining tests cover numeric rounding, zero padding, numbered placeholders and a fixed date
 * layout. The functions are called without setup, so the cases do not depend on order.
 */
#include "engine/media/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using engine::FormatGeneral;
using engine::FormatIndexed;
using engine::FormatRounded;
using engine::FormatRoundedSingle;
using engine::FormatShortest;
using engine::FormatShortestSingle;
using engine::FormatSingle;
using engine::PadZeros;
using engine::RoundHalfEven;
using engine::RoundHalfEvenToInt;

// Shared by the two tables of float inputs. Keeping the value a float matters, as widening it to
// double would expose extra binary digits.
struct SingleCase {
    float value;
    const char* text;
};

TEST(FormatSingle, GeneralFormWithSevenSignificantDigits) {
    // Exponent form starts once seven digits cannot hold the whole part, so 1234567 is plain and
    // 1e7 is not. At the small end 0.0001 is plain and 0.00001 is not. The exponent has a sign and
    // at least two digits, trailing zeros are dropped, and negative zero loses its sign.
    const SingleCase cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {1.0f, "1"},
        {-2.5f, "-2.5"},
        {0.1f, "0.1"},
        {0.3f, "0.3"},
        {1.21f, "1.21"},
        {123.456f, "123.456"},
        {1234567.0f, "1234567"},
        {9999999.0f, "9999999"},
        {1e7f, "1E+07"},
        {12345678.0f, "1.234568E+07"},
        {16777216.0f, "1.677722E+07"},
        {9999999.5f, "1E+07"},  // rounds up into the next decade
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {0.000015f, "1.5E-05"},
        {3.4028235e38f, "3.402823E+38"},
        {0.05f, "0.05"},
        {1.0f / 3.0f, "0.3333333"},
        {2.0f / 3.0f, "0.6666667"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSingle(c.value), c.text) << "value " << c.value;
    }
}

TEST(FormatGeneral, HalvesOfTheExactValueGoAwayFromZero) {
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    // 2.5 and 0.125 are exact in binary and therefore true halves, which move away from zero. The
    // digit count also sets where exponent form begins: with 15 digits 123456789012345 stays
    // plain, while 1e15 needs a sixteenth. For 0.1 + 0.2, 15 digits hide the binary error and 17
    // reveal it.
    const Case cases[] = {
        {2.5, 1, "3"},
        {-2.5, 1, "-3"},
        {0.125, 2, "0.13"},
        {0.145, 2, "0.14"},  // 0.14499999999999999 in binary: below the half
        {1e15, 15, "1E+15"},
        {123456789012345.0, 15, "123456789012345"},
        {0.1 + 0.2, 15, "0.3"},
        {0.1 + 0.2, 17, "0.30000000000000004"},
        {99.95, 3, "100"},  // 99.9500000000000028 rounds up and carries
        {1.5e-300, 3, "1.5E-300"},
        {std::numeric_limits<double>::quiet_NaN(), 7, "NaN"},
        {std::numeric_limits<double>::infinity(), 7, "Infinity"},
        {-std::numeric_limits<double>::infinity(), 7, "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatGeneral(c.value, c.digits), c.text) << "value " << c.value << " G" << c.digits;
    }
}

TEST(FormatShortest, RoundTripTexts) {
    struct Case {
        double value;
        const char* text;
    };
    // The float 57.3f widened to double is a different number from 57.3, so its text needs many
    // more digits. Plain form holds up to 100000000000000, and exponent form begins at 1e15.
    const Case cases[] = {
        {0.1 + 0.2, "0.30000000000000004"},
        {57.3, "57.3"},
        {static_cast<double>(57.3f), "57.29999923706055"},
        {100000000000000.0, "100000000000000"},
        {1e15, "1E+15"},
        {123456789012345680.0, "1.2345678901234568E+17"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-1.5, "-1.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatShortest(c.value), c.text) << "value " << c.value;
    }
}

TEST(FormatShortestSingle, RoundTripTextsOfFloats) {
    // Enough digits for a float are fewer than for the same value as a double. One third takes
    // eight, and 16777216 keeps all eight of its digits here where the seven-digit form rounds
    // them.
    const SingleCase cases[] = {
        {1.2f, "1.2"},
        {1.0f / 3.0f, "0.33333334"},  // G7 gives 0.3333333
        {0.1f, "0.1"},
        {1234567.0f, "1234567"},
        {16777216.0f, "1.6777216E+07"},
        {1e7f, "1E+07"},
        {-3.4028235e38f, "-3.4028235E+38"},
        {800.0f, "800"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatShortestSingle(c.value), c.text) << "value " << c.value;
    }
}

TEST(FormatRounded, HalvesOfTheDecimalValueGoToEven) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // 57.25 lies between 57.2 and 57.3 and goes to the even 2, while 57.35 goes to the even 4. The
    // same rule sends 0.005 to 0, but 0.0051 is above the half and gives 0.01. Trailing zeros are
    // dropped, and a negative value that rounds to zero prints no minus sign.
    const Case cases[] = {
        {57.25, 1, "57.2"},
        {57.35, 1, "57.4"},
        {57.3, 1, "57.3"},
        {57.0, 1, "57"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-2.5, 0, "-2"},
        {0.125, 2, "0.12"},
        {0.135, 2, "0.14"},
        {1.005, 2, "1"},     // reads as 1.005: the half goes to the even 1.00
        {2.675, 2, "2.68"},  // 2.67499999... in binary, 2.675 as the player reads it
        {12.3456, 2, "12.35"},
        {99.995, 2, "100"},
        {0.004, 2, "0"},
        {-0.004, 2, "0"},
        {0.005, 2, "0"},
        {0.0051, 2, "0.01"},
        {1234.5, 0, "1234"},
        {1e20, 2, "1E+20"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatRounded(c.value, c.decimals), c.text) << "value " << c.value << " to " << c.decimals;
    }
}

TEST(FormatRoundedSingle, UsesTheSevenDigitDecimalValueOfTheFloat) {
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    // Float noise disappears at seven digits, so ties are judged on the decimal reading: 0.145
    // goes to the even 0.14 and 0.155 to the even 0.16. In 0.123456f * 100 the value reads as
    // 12.3456, which is no tie and rounds up to 12.35.
    const Case cases[] = {
        {57.25f, 1, "57.2"},
        {57.3f, 1, "57.3"},  // 57.2999992 in binary
        {1.015f, 2, "1.02"},  // 1.01499999 in binary, 1.015 as read
        {0.145f, 2, "0.14"},
        {0.155f, 2, "0.16"},
        {0.05f * 100.0f, 2, "5"},
        {0.123456f * 100.0f, 2, "12.35"},
        {150.0f, 2, "150"},
        {12.345f, 2, "12.34"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatRoundedSingle(c.value, c.decimals), c.text) << "value " << c.value << " to " << c.decimals;
    }
}

TEST(RoundHalfEven, BinaryScalingLikeTheRuntimeRound) {
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    // This function scales the binary value and does not go through decimal text. 1.015 × 100
    // comes out just under 101.5, so the result is 1.01, whereas the text-based rounding above
    // turns 1.015f into 1.02.
    const Case cases[] = {
        {2.5, 0, 2.0},   {3.5, 0, 4.0},   {-2.5, 0, -2.0}, {-3.5, 0, -4.0}, {2.4999, 0, 2.0},
        {57.25, 1, 57.2}, {57.35, 1, 57.4}, {1.005, 2, 1.0}, {1.015, 2, 1.01}, {0.0, 3, 0.0},   {1e17, 2, 1e17},
    };
    for (const auto& c : cases) {
        // Compares doubles exactly, so the result must be the very number that the literal
        // denotes, not merely close to it.
        EXPECT_EQ(RoundHalfEven(c.value, c.decimals), c.expected) << "value " << c.value << " to " << c.decimals;
    }
    // NaN does not equal itself, so it cannot go in the table.
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""), 1)));
}

TEST(RoundHalfEvenToInt, WholeSecondsClampedToTheIntRange) {
    // Both inputs are halves: 179.5 goes up to the even 180 and 178.5 goes down to the even 178.
    EXPECT_EQ(RoundHalfEvenToInt(179.5), 180);
    EXPECT_EQ(RoundHalfEvenToInt(178.5), 178);
    EXPECT_EQ(RoundHalfEvenToInt(-0.5), 0);
    // Values beyond the 32-bit range stop at its limits, and NaN becomes 0, so the conversion has
    // a defined result for these inputs.
    EXPECT_EQ(RoundHalfEvenToInt(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(RoundHalfEvenToInt(-1e12), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(RoundHalfEvenToInt(std::nan("")), 0);
}

TEST(PadZeros, LikeTheD2Format) {
    struct Case {
        std::int64_t value;
        int digits;
        const char* text;
    };
    // The width counts digits and not the sign, so -5 at width 2 is "-05". It is a minimum: 123 is
    // not cut. The smallest 64-bit value has no positive counterpart in its own type, so code that
    // simply negated it would overflow.
    const Case cases[] = {
        {5, 2, "05"},   {-5, 2, "-05"}, {123, 2, "123"}, {0, 2, "00"},
        {7, 0, "7"},    {0, 0, "0"},    {42, 5, "00042"},
        {std::numeric_limits<std::int64_t>::min(), 1, "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PadZeros(c.value, c.digits), c.text);
    }
}

TEST(FormatIndexed, ReplacesNumberedPlaceholders) {
    EXPECT_EQ(FormatIndexed("金币:{0}", {"120"}), "金币:120");
    EXPECT_EQ(FormatIndexed("LV{0}（{1}/{2}）", {"3", "40", "100"}), "LV3（40/100）");
    EXPECT_EQ(FormatIndexed("{1}/{0}", {"a", "b"}), "b/a");
    // Doubled braces stand for literal ones, so only the single-braced {0} is replaced.
    EXPECT_EQ(FormatIndexed("{{0}} {0}", {"x"}), "{0} x");
    // An index without an argument, a name that is not a number and an unclosed brace stay in the
    // text unchanged.
    EXPECT_EQ(FormatIndexed("{2} {x} {", {"a"}), "{2} {x} {");
}

}  // namespace

namespace {

TEST(FormatInvariantDateTime, MonthDayYearAndTwentyFourHours) {
    // Day 3 and hour 7 gain a leading zero. Month comes before day, which 12/03 makes visible.
    EXPECT_EQ(engine::FormatInvariantDateTime(2026, 12, 3, 7, 5, 9), "12/03/2026 07:05:09");
    EXPECT_EQ(engine::FormatInvariantDateTime(2027, 1, 31, 23, 59, 0), "01/31/2027 23:59:00");
    // The year is padded to four digits, so 999 becomes 0999.
    EXPECT_EQ(engine::FormatInvariantDateTime(999, 2, 28, 0, 0, 0), "02/28/0999 00:00:00");
}

}  // namespace
