/*
 * Turns JSON text into a tree of values by recursive descent, and builds compact JSON text. Parse
 * makes one forward pass: the parser keeps a single byte position, each helper picks up where the
 * one before it stopped, and the first problem throws JsonFormatError. Numbers stay as text in the
 * tree and are converted only when a typed read asks for them. The writer appends to one string
 * and relies on its caller for the order: a key, then exactly one value. Number formatting and
 * typed reads are matched, so a written number reads back as the number it was.
 */
#include "player/JsonLite.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "text/Utf8.h"

namespace jsonlite {

namespace {

// For the typed reads, which work on a finished tree and no longer know an offset; they name the
// value through `what` instead. Errors during parsing go through Parser::Error.
[[noreturn]] void Fail(std::string_view what, std::string_view problem) {
    throw JsonFormatError(std::string(what) + ": " + std::string(problem));
}

// Good for one document, since pos_ is not set back. It holds only a view, so the text must
// outlive the parser; the values it returns own their strings.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Value ParseDocument() {
        Value v = ParseValue(0);
        SkipSpace();
        // Only white space may follow the value. For "1 2" the value ends at offset 1, the space
        // is skipped, and the error names offset 2.
        if (pos_ != text_.size()) Error("unexpected text after the value");
        return v;
    }

private:
    // The offset is the zero-based byte where the parser stands, which can lie just past the
    // offending text.
    [[noreturn]] void Error(std::string_view problem) const {
        throw JsonFormatError("JSON " + std::string(problem) + " at offset " + std::to_string(pos_));
    }

    void SkipSpace() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++pos_;
        }
    }

    bool Consume(std::string_view word) {
        // substr cuts the piece off at the end of the text, so a word longer than the rest
        // compares unequal. Only the prefix is tested: after "truex" the "x" is left over, and the
        // caller rejects it.
        if (text_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    Value ParseValue(int depth) {
        // Bounds the recursion, and with it the stack that a deeply nested text can use. The
        // outermost value has depth 0, so 65 nested levels pass and the 66th throws.
        if (depth > 64) Error("nested too deeply");
        SkipSpace();
        if (pos_ >= text_.size()) Error("ends early");
        Value v;
        const char c = text_[pos_];
        if (c == '{') {
            v.kind = Value::Kind::Object;
            v.members.reserve(16);
            ++pos_;
            SkipSpace();
            // The empty object is settled before the loop, so the loop can insist on a member name
            // after each comma; {"a":1,} therefore fails.
            if (pos_ < text_.size() && text_[pos_] == '}') {
                ++pos_;
                return v;
            }
            for (;;) {
                SkipSpace();
                if (pos_ >= text_.size() || text_[pos_] != '"') Error("expects a member name");
                std::string name = ParseString();
                SkipSpace();
                if (pos_ >= text_.size() || text_[pos_] != ':') Error("expects ':'");
                ++pos_;
                // A repeated name is not rejected; both members stay in the list.
                v.members.emplace_back(std::move(name), ParseValue(depth + 1));
                SkipSpace();
                if (pos_ < text_.size() && text_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < text_.size() && text_[pos_] == '}') {
                    ++pos_;
                    return v;
                }
                Error("expects ',' or '}'");
            }
        }
        if (c == '[') {
            v.kind = Value::Kind::Array;
            ++pos_;
            SkipSpace();
            if (pos_ < text_.size() && text_[pos_] == ']') {
                ++pos_;
                return v;
            }
            for (;;) {
                // After a comma a value must follow. In [1,] the recursive call meets ']' and
                // throws.
                v.items.push_back(ParseValue(depth + 1));
                SkipSpace();
                if (pos_ < text_.size() && text_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < text_.size() && text_[pos_] == ']') {
                    ++pos_;
                    return v;
                }
                Error("expects ',' or ']'");
            }
        }
        if (c == '"') {
            v.kind = Value::Kind::String;
            v.text = ParseString();
            return v;
        }
        if (Consume("true")) {
            v.kind = Value::Kind::Bool;
            v.boolean = true;
            return v;
        }
        if (Consume("false")) {
            v.kind = Value::Kind::Bool;
            return v;
        }
        // A fresh Value already has the kind Null.
        if (Consume("null")) return v;
        // This only checks the shape and keeps the characters as written. A whole number such as
        // 9007199254740993, which a double cannot hold, thus still reaches AsInt64 exactly.
        if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t start = pos_;
            if (text_[pos_] == '-') ++pos_;
            const std::size_t digits = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            if (pos_ == digits) Error("has a bad number");
            if (pos_ < text_.size() && text_[pos_] == '.') {
                ++pos_;
                const std::size_t frac = pos_;
                while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
                if (pos_ == frac) Error("has a bad number");
            }
            if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
                ++pos_;
                if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
                const std::size_t exp = pos_;
                while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
                if (pos_ == exp) Error("has a bad number");
            }
            v.kind = Value::Kind::Number;
            v.text.assign(text_.substr(start, pos_ - start));
            return v;
        }
        Error("has an unexpected character");
    }

    static void AppendUtf8(std::string& out, std::uint32_t cp) { text::AppendUtf8(out, static_cast<char32_t>(cp)); }

    // Expects pos_ just behind the 'u' and moves it past four hex digits, each adding four bits:
    // "00e9" gives 14 after the third digit, then 14 * 16 + 9 = 233.
    std::uint32_t ParseHex4() {
        if (pos_ + 4 > text_.size()) Error("has a bad escape");
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else Error("has a bad escape");
        }
        return v;
    }

    // Callers must have checked that pos_ is on the opening quote. Stretches without escapes are
    // copied in one piece, and only the character that ends a stretch is examined.
    std::string ParseString() {
        ++pos_;  // opening quote
        std::string out;
        for (;;) {
            const std::size_t start = pos_;
            // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character
            // would be negative there and be taken for control characters.
            while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\\' &&
                   static_cast<unsigned char>(text_[pos_]) >= 0x20) {
                ++pos_;
            }
            out.append(text_.substr(start, pos_ - start));
            if (pos_ >= text_.size()) Error("has an unterminated string");
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            // End of text and closing quote are ruled out by now, so anything but a backslash is a
            // byte below 0x20, which JSON allows only in escaped form.
            if (c != '\\') Error("has a control character in a string");
            ++pos_;
            if (pos_ >= text_.size()) Error("has a bad escape");
            const char e = text_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t cp = ParseHex4();
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (!Consume("\\u")) Error("has a lone surrogate");
                        const std::uint32_t low = ParseHex4();
                        if (low < 0xDC00 || low > 0xDFFF) Error("has a lone surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        Error("has a lone surrogate");
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default: Error("has a bad escape");
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Tries an exact integer read first, since going through double would round large 64-bit values.
// "1e3" stops that read at the 'e', so it is read again as the double 1000 and accepted; "2.5"
// fails the floor test, and 3000000000 fails the range test for int.
template <class T>
T ParseIntegral(const Value& v, std::string_view what) {
    if (v.kind != Value::Kind::Number) Fail(what, "is not a number");
    T out{};
    const char* first = v.text.data();
    const char* last = first + v.text.size();
    auto [ptr, ec] = std::from_chars(first, last, out);
    if (ec == std::errc() && ptr == last) return out;
    // A whole number written with a fraction or exponent ("5.0") is accepted.
    double d = 0;
    auto [p2, ec2] = std::from_chars(first, last, d);
    if (ec2 != std::errc() || p2 != last || d != std::floor(d) ||
        d < static_cast<double>(std::numeric_limits<T>::min()) ||
        d > static_cast<double>(std::numeric_limits<T>::max())) {
        Fail(what, "is not a whole number in range");
    }
    return static_cast<T>(d);
}

// Shortest round-trip digits and decimal exponent of a finite value, e.g. 0.25 -> ("25", -1).
template <class T>
void ShortestDigits(T value, std::string& digits, int& exponent, bool& negative) {
    // The shortest scientific form of a float or double is far below 64 characters, so the
    // conversion cannot run out of room.
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;
    std::string_view s(buffer, static_cast<std::size_t>(ptr - buffer));
    negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    const std::size_t e = s.find('e');
    digits.clear();
    for (char c : s.substr(0, e)) {
        if (c != '.') digits += c;
    }
    // to_chars writes the exponent with its sign, as in "e+09" or "e-01"; stoi accepts both.
    exponent = std::stoi(std::string(s.substr(e + 1)));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

template <class T>
std::string FormatShortest(T value, int scientificFrom) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Zero compares equal to negative zero, so the sign has to be taken from the sign bit to
    // survive a round trip.
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    std::string digits;
    int exp = 0;
    bool negative = false;
    ShortestDigits(value, digits, exp, negative);
    std::string out = negative ? "-" : "";
    if (exp >= scientificFrom || exp < -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        char e[16];
        // The exponent has at least two digits, as in "E-06" or "E+15", and grows to three where
        // needed.
        std::snprintf(e, sizeof e, "E%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
        out += e;
        return out;
    }
    if (exp < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += digits;
        return out;
    }
    // Digits before the decimal point. 1200 has digits "12" and exponent 3, so two zeros are
    // filled in for "1200.0"; 123.5 has digits "1235" and exponent 2, so the point goes after the
    // third digit.
    const std::size_t intDigits = static_cast<std::size_t>(exp) + 1;
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
        out += ".0";
    } else {
        out.append(digits, 0, intDigits);
        out += '.';
        out.append(digits, intDigits);
    }
    return out;
}

}  // namespace

const std::string& Value::AsString(std::string_view what) const {
    if (kind != Kind::String) Fail(what, "is not a text");
    return text;
}

bool Value::AsBool(std::string_view what) const {
    if (kind != Kind::Bool) Fail(what, "is not true or false");
    return boolean;
}

int Value::AsInt(std::string_view what) const { return ParseIntegral<int>(*this, what); }
std::int64_t Value::AsInt64(std::string_view what) const { return ParseIntegral<std::int64_t>(*this, what); }

// The writer puts a number that is not finite into the text as "NaN", "Infinity" or "-Infinity";
// those three texts read back as that number.
namespace {
// Returns false and leaves `out` alone for any other value, so the caller goes on to its kind
// check and an ordinary string still fails as not being a number.
template <class T>
bool NonFiniteFromText(const Value& v, T& out) {
    if (v.kind != Value::Kind::String) return false;
    if (v.text == "NaN") {
        out = std::numeric_limits<T>::quiet_NaN();
    } else if (v.text == "Infinity") {
        out = std::numeric_limits<T>::infinity();
    } else if (v.text == "-Infinity") {
        out = -std::numeric_limits<T>::infinity();
    } else {
        return false;
    }
    return true;
}
}  // namespace

float Value::AsFloat(std::string_view what) const {
    if (float named = 0; NonFiniteFromText(*this, named)) return named;
    if (kind != Kind::Number) Fail(what, "is not a number");
    float out = 0;
    // Read straight into a float, not through a double, which could round twice. A number too
    // large for a float, such as 1e39, is an error here and does not become infinity.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || ptr != text.data() + text.size()) Fail(what, "is not a single-precision number");
    return out;
}

double Value::AsDouble(std::string_view what) const {
    if (double named = 0; NonFiniteFromText(*this, named)) return named;
    if (kind != Kind::Number) Fail(what, "is not a number");
    double out = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || ptr != text.data() + text.size()) Fail(what, "is not a number");
    return out;
}

const Value& Value::AsObject(std::string_view what) const {
    if (kind != Kind::Object) Fail(what, "is not an object");
    return *this;
}

Value Parse(std::string_view text) { return Parser(text).ParseDocument(); }

// The two types switch to scientific form at different sizes: 1e9 is "1E+09" as a float but
// "1000000000.0" as a double.
std::string FormatFloat(float value) { return FormatShortest(value, 9); }
std::string FormatDouble(double value) { return FormatShortest(value, 15); }

// Uses up the pending key. No comma is placed here, because Key writes it in front of the next
// member.
void Writer::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
}

void Writer::BeginObject() {
    BeforeValue();
    out_ += '{';
    // Each open object has its own flag, so closing a nested object brings back the comma state of
    // the one around it.
    first_.push_back(true);
}

void Writer::EndObject() {
    out_ += '}';
    first_.pop_back();
}

void Writer::Key(std::string_view name) {
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
    String(name);
    out_ += ':';
    // Must come after String(name), which calls BeforeValue and would clear the flag again.
    afterKey_ = true;
}

void Writer::Int(std::int64_t value) {
    BeforeValue();
    // The longest 64-bit value, sign included, has 20 characters.
    char buffer[24];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out_.append(buffer, ptr);
}

void Writer::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
}

void Writer::String(std::string_view value) {
    BeforeValue();
    out_ += '"';
    for (const char ch : value) {
        // Unsigned, so that UTF-8 bytes from 0x80 up fail the control-character test and are
        // copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out_ += buffer;
                } else {
                    out_ += ch;
                }
        }
    }
    out_ += '"';
}

void Writer::Float(float value) {
    BeforeValue();
    if (!std::isfinite(value)) {
        String(FormatFloat(value));  // non-finite numbers are written as text, which reads back
        return;
    }
    out_ += FormatFloat(value);
}

void Writer::Double(double value) {
    BeforeValue();
    if (!std::isfinite(value)) {
        String(FormatDouble(value));
        return;
    }
    out_ += FormatDouble(value);
}

// The text goes in unchecked and unescaped, so it must be exactly one complete JSON value.
void Writer::Raw(std::string_view json) {
    BeforeValue();
    out_ += json;
}

}  // namespace jsonlite
