// Calendar date-time of the game's clocks, to the whole second.
//
// Held as seconds since 0001-01-01 00:00:00 (the smallest date-time, MinValue()). No time zone is
// attached: the server-anchored game clock and the device's local clock both give wall-clock
// values. Saves write the ISO 8601 form "yyyy-MM-ddTHH:mm:ss".
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class DateTime {
public:
    constexpr DateTime() = default;

    static constexpr DateTime MinValue() { return DateTime(0); }
    static DateTime FromSeconds(std::int64_t secondsSinceYear1) { return DateTime(secondsSinceYear1); }
    // Unix time (seconds since 1970-01-01 00:00:00) as a date-time.
    static DateTime FromUnixSeconds(std::int64_t unixSeconds);
    // Fields in the proleptic Gregorian calendar; nullopt for an impossible date or time.
    static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                             int second = 0);

    std::int64_t Seconds() const { return seconds_; }
    std::int64_t ToUnixSeconds() const;

    DateTime AddSeconds(std::int64_t seconds) const { return DateTime(seconds_ + seconds); }
    DateTime AddHours(std::int64_t hours) const { return DateTime(seconds_ + hours * 3600); }
    // (this - earlier) in seconds.
    double SecondsSince(DateTime earlier) const { return static_cast<double>(seconds_ - earlier.seconds_); }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;

    // "yyyy-MM-ddTHH:mm:ss", the form written into saves.
    std::string ToIsoString() const;
    // Reads "yyyy-MM-ddTHH:mm:ss", optionally followed by a fraction of a second (dropped) and a
    // "Z" or "+hh:mm"/"-hh:mm" suffix (ignored: values are wall-clock times). nullopt otherwise.
    static std::optional<DateTime> ParseIso(std::string_view text);
    // Culture-independent general form "MM/dd/yyyy HH:mm:ss".
    std::string ToGeneralString() const;

    friend constexpr auto operator<=>(DateTime, DateTime) = default;

private:
    constexpr explicit DateTime(std::int64_t seconds) : seconds_(seconds) {}
    std::int64_t seconds_ = 0;
};

// The clock the player records read "now" from (new records, remaining times). The game rules
// point it at their server-anchored clock at start-up; until then, and in tests that do not set
// it, it reads the device clock (UTC). Tests set a fixed or stepping source.
class PlayerClock {
public:
    using Source = std::function<DateTime()>;
    static void SetSource(Source source);  // an empty function restores the device clock
    static DateTime Now();
    static DateTime DeviceUtcNow();

private:
    static Source& source();
};
