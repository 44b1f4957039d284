#pragma once
// Culture-independent number formatting for texts shown to the player.
// Every function is pure and gives the same text on every machine and locale.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// General number form with at most `significantDigits` significant digits (1..17), like "G7"/"G15":
// no trailing zeros, '.' as decimal point, fixed notation while the decimal exponent lies in
// [-4, significantDigits), otherwise an exponent with a sign and at least two digits ("1E+07",
// "1.5E-05"; 0.0001 stays "0.0001"). The exact binary value is rounded to the digits with halves away from zero.
// NaN and infinities give "NaN", "Infinity", "-Infinity"; -0 gives "0".
std::string FormatGeneral(double value, int significantDigits);

// A single-precision value in general form with at most 7 significant digits (FormatGeneral(v, 7)).
// This is the form in which floating-point values are stored as text and shown by default.
std::string FormatSingle(float value);

// The shortest text that reads back as the same double (round trip); exponent form from 1E+15
// upwards and below 1E-05, as FormatGeneral does.
std::string FormatShortest(double value);

// The shortest text that reads back as the same float; exponent form from 1E+07 upwards and below
// 1E-05 ("16777216" is written "1.6777216E+07").
std::string FormatShortestSingle(float value);

// Rounds the decimal value of `value` (its 15 significant digits) to `decimals` places (0..15), a
// half going to the even neighbour, and writes it with no trailing zeros: 57.25 -> "57.2",
// 57.35 -> "57.4", 2.5 (0 places) -> "2", 0.125 (2 places) -> "0.12".
// Taking the decimal value means that a number the player reads as 1.015 rounds as 1.015 does,
// whatever the nearest binary fraction is.
std::string FormatRounded(double value, int decimals);

// The same for a single-precision value, whose decimal value has 7 significant digits
// (1.015f is 1.01499999... in binary but reads and rounds as 1.015 -> "1.02").
std::string FormatRoundedSingle(float value, int decimals);

// Binary rounding to `decimals` places (0..15) with halves to even: the value is scaled by
// 10^decimals in double precision, rounded to the nearest integer (ties to even) and scaled back.
// RoundHalfEven(2.5, 0) == 2, RoundHalfEven(3.5, 0) == 4, RoundHalfEven(-2.5, 0) == -2.
double RoundHalfEven(double value, int decimals = 0);

// Rounds to the nearest integer with halves to even and clamps to the 32-bit range
// (NaN gives 0). Used for whole seconds of a clock.
std::int32_t RoundHalfEvenToInt(double value);

// Decimal integer with at least `minDigits` digits, zero padded after the sign ("D2": 5 -> "05",
// -5 -> "-05", 123 -> "123").
std::string PadZeros(std::int64_t value, int minDigits);

// A date and time in the culture-independent general form "MM/dd/yyyy HH:mm:ss" ("12/03/2026 07:05:09").
// Out-of-range fields are written as given (zero padded), never rejected.
std::string FormatInvariantDateTime(int year, int month, int day, int hour, int minute, int second);

// Replaces "{0}", "{1}", ... in `pattern` by the arguments ("金币:{0}"). "{{" and "}}" give
// literal braces; a placeholder without an argument, or a malformed one, is kept as written.
std::string FormatIndexed(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace engine
