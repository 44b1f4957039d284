// Culture-independent number text: the decimal forms the game stores in scrambled numbers and reads
// from its data tables. No locale is consulted ('.' is always the decimal point).
//
// FormatFloat writes a float in general notation with at most 7 significant digits, trailing zeros
// dropped, scientific form ("1E+07", "1.5E-05") only for exponents below -4 or from 7 up - the text a
// .NET float prints, which round-trips every value of 7 or fewer significant digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace numbertext {

std::string FormatInt(long long value);
std::string FormatFloat(float value);
// Shortest text that reads back as exactly the same double.
std::string FormatDouble(double value);

// The whole text must be the number (surrounding ASCII blanks are allowed); otherwise nullopt.
// Fractions read not-a-number and the infinities only as "NaN", "Infinity" and "-Infinity".
std::optional<int> ParseInt(std::string_view text);
std::optional<long long> ParseInt64(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);

}  // namespace numbertext
