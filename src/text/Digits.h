// Reading the digits of dates and times ("yyyy-MM-ddTHH:mm:ss" and their parts), the one reader the
// player's DateTime and the protocol's WebDateTime share.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// Exactly `count` decimal digits at text[pos] (no sign, no space); false when the text is shorter or
// holds anything else there.
bool ReadDigits(std::string_view text, std::size_t pos, std::size_t count, int& out);

// The fields of "yyyy-MM-ddTHH:mm:ss" at the start of the text (only the form is checked, not the date).
struct DateTimeFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool ReadDateTimeFields(std::string_view text, DateTimeFields& out);

}  // namespace text
