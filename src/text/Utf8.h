// UTF-8, the one way the game, its tools and its server read and write it.
//
// A well-formed sequence is the shortest form of a code point up to U+10FFFF that is not a surrogate.
// Anything else is malformed and reads as U+FFFD: a byte that cannot start a sequence, a sequence cut
// short (by the end of the text or by a byte that does not continue it; that byte starts the next
// character), an overlong form, a surrogate or a value above U+10FFFF (the whole sequence).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the character at text[i] and moves i past it; text[i] must exist.
char32_t DecodeUtf8(std::string_view text, std::size_t& i);
// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or a value above U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);
// Whether the whole text is well-formed.
bool IsValidUtf8(std::string_view text);
// The characters of the text, malformed ones as U+FFFD.
std::vector<char32_t> Utf8Characters(std::string_view text);
// The text with every malformed sequence replaced by U+FFFD (well-formed text comes back unchanged).
std::string SanitiseUtf8(std::string_view text);
// Number of characters.
std::size_t Utf8Length(std::string_view text);

}  // namespace text
