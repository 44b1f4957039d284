/*
 * Parses fixed-width decimal fields by position, without locale or allocation; the date reader is
 * a chain of such fields and their separators.
 */
#include "text/Digits.h"

namespace text {

bool ReadDigits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    // Subtracting after the first test keeps a huge count from wrapping pos + count.
    if (pos > text.size() || count > text.size() - pos) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // Written only on success; a failed read leaves out as it was.
    out = value;
    return true;
}

bool ReadDateTimeFields(std::string_view text, DateTimeFields& f) {
    // The length test comes first because the separators are indexed directly. Fields read before
    // a mismatch keep their new values.
    return text.size() >= 19 && ReadDigits(text, 0, 4, f.year) && text[4] == '-' && ReadDigits(text, 5, 2, f.month) &&
           text[7] == '-' && ReadDigits(text, 8, 2, f.day) && text[10] == 'T' && ReadDigits(text, 11, 2, f.hour) &&
           text[13] == ':' && ReadDigits(text, 14, 2, f.minute) && text[16] == ':' && ReadDigits(text, 17, 2, f.second);
}

}  // namespace text
