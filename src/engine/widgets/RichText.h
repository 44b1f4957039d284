#pragma once
// Rich-text markup: <color=#RRGGBB[AA]>...</color>, <b>...</b>, also <i>, <size=N> (stripped).
// Unknown or malformed tags stay in the text as written.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct TextRun {
    std::string text;
    Color color;
    bool bold = false;
    bool operator==(const TextRun&) const = default;
};

// Splits marked-up text into runs of one colour and weight. Adjacent runs with equal style are merged.
std::vector<TextRun> ParseRichText(std::string_view text, Color baseColor, bool baseBold);
// The text without its tags.
std::string StripRichText(std::string_view text);
// Number of Unicode characters (code points) in UTF-8 text.
std::size_t Utf8Length(std::string_view text);
// Decodes the code point at `i` and moves `i` past it (invalid bytes give U+FFFD and advance by one).
char32_t Utf8Next(std::string_view text, std::size_t& i);
void Utf8Append(std::string& out, char32_t cp);
// The first `count` characters of UTF-8 text.
std::string Utf8Prefix(std::string_view text, std::size_t count);
// Removes the last character.
void Utf8PopBack(std::string& text);

}  // namespace engine
