/*
 * Converts numbers to text and back through to_chars and from_chars. The four parsers share
 * ParseWhole, which accepts a text only if all of it is consumed. ParseFloat and ParseDouble match
 * the three special names first, because ParseWhole refuses letters other than the exponent's. A
 * failed parse gives nullopt, which callers can tell from a parsed 0.
 */
#include "data/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace numbertext {
namespace {

std::string_view TrimBlanks(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

template <class T>
std::optional<T> ParseWhole(std::string_view text) {
    text = TrimBlanks(text);
    if (text.empty()) return std::nullopt;
    // from_chars accepts a leading minus but no plus, so one plus is removed here. The check after
    // it refuses "+-5", which would otherwise read as -5.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    }
    T value{};
    const char* first = text.data();
    const char* last = text.data() + text.size();
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>) {
        // Digits, a point, a sign and an exponent only: the library would also take "inf" and "nan"
        // in any case, which the game never writes (its own names are handled by the callers).
        for (const char c : text)
            if (c != 'e' && c != 'E' && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::nullopt;
        r = std::from_chars(first, last, value, std::chars_format::general);
    } else {
        r = std::from_chars(first, last, value);
    }
    // The error code covers missing digits and overflow, such as "3000000000" for int. The pointer
    // test refuses leftovers, such as "1.5" for int.
    if (r.ec != std::errc{} || r.ptr != last) return std::nullopt;
    return value;
}

}  // namespace

std::string FormatInt(long long value) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string FormatFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero also compares equal here, so it loses its sign.
    if (value == 0.0f) return "0";
    char buf[48];
    // Seven digits can lose precision: 16777216 becomes "1.677722E+07", which reads back as
    // 16777220.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    std::string out(buf, r.ptr);
    for (char& c : out)
        if (c == 'e') c = 'E';
    return out;
}

std::string FormatDouble(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // Unlike FormatFloat, this keeps the lowercase "e" and writes negative zero as "-0".
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::optional<int> ParseInt(std::string_view text) { return ParseWhole<int>(text); }
std::optional<long long> ParseInt64(std::string_view text) { return ParseWhole<long long>(text); }

std::optional<float> ParseFloat(std::string_view text) {
    // Trimming comes first so that a name with blanks around it still matches. The match is
    // case-sensitive: "nan" goes on to ParseWhole and gives nullopt.
    text = TrimBlanks(text);
    if (text == "NaN") return std::nanf("");
    if (text == "Infinity") return HUGE_VALF;
    if (text == "-Infinity") return -HUGE_VALF;
    return ParseWhole<float>(text);
}

std::optional<double> ParseDouble(std::string_view text) {
    text = TrimBlanks(text);
    if (text == "NaN") return std::nan("");
    if (text == "Infinity") return HUGE_VAL;
    if (text == "-Infinity") return -HUGE_VAL;
    return ParseWhole<double>(text);
}

}  // namespace numbertext
