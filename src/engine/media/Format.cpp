/*
 * Turns numbers into text whose digits, rounding and exponent style are fixed by this code and not
 * by the C library's locale. Ordinary values pass through ToDecimal, which gets digits from
 * std::to_chars, then where needed through RoundDigits, and finally through Layout, which picks
 * fixed or E notation. NaN, infinities and zero are answered beforehand by SpecialText, because
 * the digit code expects finite, non-zero input. Numeric rounding, zero padding and filling of
 * indexed patterns stand beside this path.
 */
#include "engine/media/Format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace engine {
namespace {

// A finite, non-zero number as significant decimal digits (no leading or trailing zeros) and the
// decimal exponent of the first digit: value = 0.d1d2d3... * 10^(exponent + 1).
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Splits the output of to_chars(..., chars_format::scientific[, precision]) ("-1.2345e+06").
Decimal ParseScientific(const char* first, const char* last) {
    Decimal d;
    const char* p = first;
    if (p < last && *p == '-') {
        d.negative = true;
        ++p;
    }
    for (; p < last && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
    }
    if (p < last && *p == 'e') {
        ++p;
        int sign = 1;
        if (p < last && (*p == '+' || *p == '-')) {
            if (*p == '-') sign = -1;
            ++p;
        }
        int e = 0;
        for (; p < last; ++p) e = e * 10 + (*p - '0');
        d.exponent = sign * e;
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

template <typename T>
Decimal ToDecimal(T value, int precision /* -1 = shortest round trip */) {
    // Room for the longest request: sign, first digit, point, 767 decimals and an exponent such as
    // "e-308" come to 775 characters.
    char buf[800];
    std::to_chars_result r;
    if (precision < 0) {
        // The shortest text depends on T: 0.1f as a float gives the single digit 1, but widened to
        // double it would need many more. Callers must pass the original type.
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    } else {
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision);
    }
    if (r.ec != std::errc()) return Decimal{value < 0, "0", 0};
    return ParseScientific(buf, r.ptr);
}

// Keeps `keep` leading digits; `halfEven` chooses the tie rule (else halves go away from zero).
// A carry that runs out of digits raises the exponent ("999" -> "1", exponent + 1).
void RoundDigits(Decimal& d, int keep, bool halfEven) {
    if (keep >= static_cast<int>(d.digits.size())) return;
    // The cut lies above the first digit's neighbour, so the value is under half a unit. Example:
    // 0.004 to one decimal has exponent -3 and keep -1, giving zero.
    if (keep < 0) {
        d.digits.assign(1, '0');
        return;
    }
    const char next = d.digits[static_cast<size_t>(keep)];
    bool up = false;
    if (next > '5') {
        up = true;
    } else if (next == '5') {
        bool beyond = false;
        for (size_t i = static_cast<size_t>(keep) + 1; i < d.digits.size(); ++i) {
            if (d.digits[i] != '0') {
                beyond = true;
                break;
            }
        }
        if (beyond || !halfEven) {
            up = true;
        } else {
            // With no digits kept, the digit before the cut counts as an even 0. So 0.5 to no
            // decimals gives 0, while 1.5 and 2.5 both give 2.
            const int last = keep > 0 ? d.digits[static_cast<size_t>(keep) - 1] - '0' : 0;
            up = (last % 2) == 1;
        }
    }
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            char& c = d.digits[static_cast<size_t>(i)];
            if (c == '9') {
                c = '0';
            } else {
                ++c;
                break;
            }
        }
        // Reached when the kept digits were nines, or when none were kept. "996" cut to two digits
        // becomes "00", then "100" with the exponent raised, and trimming leaves "1"; 0.6 to no
        // decimals becomes 1 the same way.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.exponent += 1;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.digits.assign(1, '0');
}

bool IsZero(const Decimal& d) { return d.digits == "0"; }

// Fixed notation while -5 < exponent < threshold, otherwise "d.dddE+XX".
std::string Layout(const Decimal& d, int threshold) {
    // Tested before the sign is written, so a negative value rounded to nothing prints as "0", not
    // "-0".
    if (IsZero(d)) return "0";
    std::string out;
    if (d.negative) out.push_back('-');
    const int n = static_cast<int>(d.digits.size());
    // With threshold 7, 1234567 (exponent 6) stays fixed and 12345678 rounded to seven digits
    // prints as "1.234568E+07". At the small end 0.0001 stays fixed and 0.00001 becomes "1E-05".
    if (d.exponent > -5 && d.exponent < threshold) {
        if (d.exponent >= 0) {
            for (int i = 0; i <= d.exponent; ++i) out.push_back(i < n ? d.digits[static_cast<size_t>(i)] : '0');
            if (n > d.exponent + 1) {
                out.push_back('.');
                out.append(d.digits, static_cast<size_t>(d.exponent) + 1, std::string::npos);
            }
        } else {
            out += "0.";
            out.append(static_cast<size_t>(-d.exponent - 1), '0');
            out += d.digits;
        }
        return out;
    }
    out.push_back(d.digits[0]);
    if (n > 1) {
        out.push_back('.');
        out.append(d.digits, 1, std::string::npos);
    }
    out.push_back('E');
    out.push_back(d.exponent < 0 ? '-' : '+');
    const int e = std::abs(d.exponent);
    if (e < 10) out.push_back('0');
    out += std::to_string(e);
    return out;
}

const char* SpecialText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero compares equal to zero, so it prints without a sign.
    if (value == 0) return "0";
    return nullptr;
}

std::string RoundDecimalText(Decimal d, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    // Digits kept: those before the point (exponent + 1) plus `decimals` after it.
    RoundDigits(d, d.exponent + 1 + decimals, /*halfEven=*/true);
    if (IsZero(d)) return "0";
    // Written like the double that holds the rounded number (at most 16 digits, so exact).
    std::string text;
    if (d.negative) text.push_back('-');
    text += d.digits;
    text += 'e';
    // The digits are written as a whole number, so the exponent moves by their count: 12.34 has
    // digits "1234" and exponent 1, which gives "1234e-2".
    text += std::to_string(d.exponent - static_cast<int>(d.digits.size()) + 1);
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return FormatShortest(rounded);
}

}  // namespace

std::string FormatGeneral(double value, int significantDigits) {
    if (const char* s = SpecialText(value)) return s;
    if (significantDigits < 1) significantDigits = 1;
    if (significantDigits > 17) significantDigits = 17;
    // 40 correctly rounded digits decide the rounding unless what follows the kept digits looks like an
    // exact half; then the full expansion (767 digits hold every double exactly) settles it.
    Decimal d = ToDecimal(value, 40);
    if (static_cast<int>(d.digits.size()) > significantDigits) {
        const std::string tail = d.digits.substr(static_cast<size_t>(significantDigits));
        // The tail is a 5 followed by zeros or a 4 followed by nines, the two ways a value at or
        // beside a half can look after 40 decimals.
        const bool nearHalf = (tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos) ||
                              (tail[0] == '4' && tail.find_first_not_of('9', 1) == std::string::npos);
        if (nearHalf) d = ToDecimal(value, 767);
    }
    // Works on the stored value, not the typed one: 0.15 is held as 0.14999999999999999444..., so
    // one digit gives 0.1, while an exact 2.5 gives 3.
    RoundDigits(d, significantDigits, /*halfEven=*/false);
    return Layout(d, significantDigits);
}

std::string FormatSingle(float value) { return FormatGeneral(static_cast<double>(value), 7); }

std::string FormatShortest(double value) {
    if (const char* s = SpecialText(value)) return s;
    return Layout(ToDecimal(value, -1), 15);
}

std::string FormatShortestSingle(float value) {
    if (const char* s = SpecialText(static_cast<double>(value))) return s;
    return Layout(ToDecimal(value, -1), 7);
}

std::string FormatRounded(double value, int decimals) {
    if (const char* s = SpecialText(value)) return s;
    // Fourteen decimals in scientific form are 15 significant digits, which removes binary noise
    // before the decimal rounding: 2.675 is stored slightly low but reads as 2.675 here, a tie
    // that goes to 2.68. The float version does the same with 7 digits.
    return RoundDecimalText(ToDecimal(value, 14), decimals);
}

std::string FormatRoundedSingle(float value, int decimals) {
    if (const char* s = SpecialText(static_cast<double>(value))) return s;
    return RoundDecimalText(ToDecimal(value, 6), decimals);
}

double RoundHalfEven(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    if (std::fabs(value) >= 1e16) return value;  // no fraction left to round
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double p = kPowers[decimals];
    const double scaled = value * p;
    // Ties to even without depending on the floating-point environment.
    double r = std::floor(scaled);
    const double diff = scaled - r;
    // Works for negatives too: -2.5 has floor -3 and diff 0.5, and since -3 is odd the result is
    // -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return r / p;
}

std::int32_t RoundHalfEvenToInt(double value) {
    if (std::isnan(value)) return 0;
    const double r = RoundHalfEven(value, 0);
    // Limits are tested before the cast, because converting an out-of-range double to an integer
    // is undefined. Infinities come through RoundHalfEven unchanged and end at the limits as well.
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(r);
}

std::string PadZeros(std::int64_t value, int minDigits) {
    const bool negative = value < 0;
    const std::uint64_t magnitude =
            negative ? static_cast<std::uint64_t>(-(value + 1)) + 1u : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    if (minDigits > 64) minDigits = 64;
    std::string out;
    if (negative) out.push_back('-');
    // The sign is not counted, so -5 with three digits gives "-005", and longer numbers are not
    // cut. Comparing as int makes a negative minDigits mean no padding.
    if (static_cast<int>(digits.size()) < minDigits) {
        out.append(static_cast<size_t>(minDigits) - digits.size(), '0');
    }
    out += digits;
    return out;
}

// Month comes before day, and the fields are padded but not checked for range; year 5 appears as
// "0005".
std::string FormatInvariantDateTime(int year, int month, int day, int hour, int minute, int second) {
    return PadZeros(month, 2) + "/" + PadZeros(day, 2) + "/" + PadZeros(year, 4) + " " + PadZeros(hour, 2) + ":" +
           PadZeros(minute, 2) + ":" + PadZeros(second, 2);
}

std::string FormatIndexed(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    const std::string_view* argv = args.begin();
    const size_t argc = args.size();
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // Doubled braces are handled before placeholders, so "{{0}}" yields the text "{0}" and
        // "{{{0}}}" yields the first argument inside braces.
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            out.push_back('}');
            i += 2;
            continue;
        }
        if (c == '{') {
            size_t j = i + 1;
            size_t index = 0;
            bool any = false;
            // Stops after nine digits, so the index cannot overflow; a longer number fails the
            // closing-brace test and stays as text.
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && j - i < 10) {
                index = index * 10 + static_cast<size_t>(pattern[j] - '0');
                any = true;
                ++j;
            }
            if (any && j < pattern.size() && pattern[j] == '}' && index < argc) {
                // The argument goes straight to the output and scanning resumes after the brace,
                // so braces inside an argument are not expanded.
                out.append(argv[index]);
                i = j + 1;
                continue;
            }
        }
        // Anything that is not a complete placeholder with a matching argument is copied as it
        // stands: "{5}" with two arguments, "{0:00}" or a lone brace.
        out.push_back(c);
        ++i;
    }
    return out;
}

}  // namespace engine
