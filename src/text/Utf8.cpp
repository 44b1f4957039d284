/*
 * Converts between UTF-8 bytes and code points. DecodeUtf8 holds the rules for malformed input,
 * and validation, splitting, cleaning and counting all loop over it, so they agree on where each
 * character ends. It moves the index by at least one byte per call, which is what ends those
 * loops.
 */
#include "text/Utf8.h"

namespace text {

char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // C0 and C1 are left out because they could start only overlong forms; bytes above F4 would
    // exceed U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    std::size_t j = i + 1;
    for (int k = 1; k < length; ++k, ++j) {
        if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
            // Stops at the byte that does not continue, without consuming it: E4 41 gives U+FFFD
            // and then "A".
            i = j;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
        cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    }
    // Moved before the range test, so a complete but forbidden sequence such as E0 80 80 counts as
    // one U+FFFD, not three.
    i = j;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t cp = DecodeUtf8(text, i);
        // U+FFFD itself is well-formed (EF BF BD); any other way of reading it is not.
        if (cp == kReplacement && !(i - start == 3 && static_cast<unsigned char>(text[start]) == 0xEF)) return false;
    }
    return true;
}

std::vector<char32_t> Utf8Characters(std::string_view text) {
    std::vector<char32_t> out;
    // A character takes at least one byte, so the byte count is always enough room.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) out.push_back(DecodeUtf8(text, i));
    return out;
}

std::string SanitiseUtf8(std::string_view text) {
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Bytes below 0x80 are well-formed on their own, so such text can be copied without decoding.
    if (ascii) return std::string(text);
    std::string out;
    // Only a starting size: a single malformed byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) AppendUtf8(out, DecodeUtf8(text, i));
    return out;
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) DecodeUtf8(text, i);
    return n;
}

}  // namespace text
