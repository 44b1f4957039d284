// Date-times as they travel between the game and its server.
//
// A WebDateTime is a calendar date and time of day with millisecond precision and no time zone: the
// value counts milliseconds from 1970-01-01 00:00:00 in whatever local time the sender meant. Its
// smallest value, kWebDateTimeMin (0001-01-01 00:00:00), is the default of every date-time field.
//
// Text form: "yyyy-MM-ddTHH:mm:ss" followed by "." and the fraction of the second when it is not zero
// (trailing zeros dropped, as in "2024-05-01T08:30:00.25"). The reader also accepts up to seven
// fractional digits (extra precision is dropped) and a trailing "Z" or "+hh:mm"/"-hh:mm" zone mark,
// which it ignores: date-times are never converted between zones.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using WebDateTime = std::chrono::sys_time<std::chrono::milliseconds>;

inline constexpr WebDateTime kWebDateTimeMin{
    std::chrono::sys_days{std::chrono::year{1} / std::chrono::January / 1}.time_since_epoch()};
inline constexpr WebDateTime kWebDateTimeMax{
    (std::chrono::sys_days{std::chrono::year{9999} / std::chrono::December / 31} + std::chrono::days{1})
        .time_since_epoch() -
    std::chrono::milliseconds{1}};

// The text form above. Values outside years 1 to 9999 are clamped to that range first.
std::string FormatWebDateTime(WebDateTime value);

// Reads the text form; nothing for any other text or an impossible date (2023-02-29, hour 24 ...).
std::optional<WebDateTime> ParseWebDateTime(std::string_view text);
