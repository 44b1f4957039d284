/*
 * Converts between calendar dates and a count of seconds from the start of year 1, and supplies
 * the player's current time. The date accessors shift the count to Unix time, floor it to whole
 * days and turn those into a civil date. Building from parts runs the other way after a range
 * check, and ParseIso ends in that same check. PlayerClock keeps one replaceable source for the
 * whole process and falls back to the device clock.
 */
#include "player/DateTime.h"

#include <chrono>
#include <cstdio>

#include "text/Digits.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kUnixEpochFromYear1 = 62135596800LL;  // 719162 days

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil calendar algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last.
    y -= m <= 2 ? 1 : 0;
    // Integer division truncates toward zero; subtracting 399 first makes negative years round
    // down to the right 400-year era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0. For 1970-01-01 the year is 1969, era 4, yoe 369, doy
    // 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil CivilFromDays(std::int64_t z) {
    // Moves day 0 from 1970-01-01 to 0000-03-01, where an era begins; this undoes the subtraction
    // in DaysFromCivil.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days so that dividing by 365 gives the year. For day 0, doe is 135080 and
    // (135080 - 92 + 3 - 0) / 365 gives 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0: doy 306 gives 10, which becomes January below and moves the
    // year on by one.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2 ? 1 : 0), m, d};
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // Rounds down instead of toward zero, so one second before 1970 is day -1, not day 0. A zero
    // divisor is not allowed.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(std::int64_t y, int m) {
    // The month must be 1 to 12, since it indexes the table directly.
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

using text::ReadDigits;

}  // namespace

DateTime DateTime::FromUnixSeconds(std::int64_t unixSeconds) {
    return DateTime(unixSeconds + kUnixEpochFromYear1);
}

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second) {
    // The month is tested before DaysInMonth uses it as an index, so the order of these conditions
    // matters. A leap second (60) is refused.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return DateTime(days * kSecondsPerDay + hour * 3600 + minute * 60 + second + kUnixEpochFromYear1);
}

std::int64_t DateTime::ToUnixSeconds() const { return seconds_ - kUnixEpochFromYear1; }

int DateTime::Year() const {
    return static_cast<int>(CivilFromDays(FloorDiv(ToUnixSeconds(), kSecondsPerDay)).year);
}
int DateTime::Month() const {
    return static_cast<int>(CivilFromDays(FloorDiv(ToUnixSeconds(), kSecondsPerDay)).month);
}
int DateTime::Day() const {
    return static_cast<int>(CivilFromDays(FloorDiv(ToUnixSeconds(), kSecondsPerDay)).day);
}
int DateTime::Hour() const {
    // Whole hours minus the hours of the whole days. The year 1 count serves without a shift
    // because both epochs start at midnight.
    return static_cast<int>(FloorDiv(seconds_, 3600) - FloorDiv(seconds_, kSecondsPerDay) * 24);
}
int DateTime::Minute() const { return static_cast<int>(FloorDiv(seconds_, 60) - FloorDiv(seconds_, 3600) * 60); }
int DateTime::Second() const { return static_cast<int>(seconds_ - FloorDiv(seconds_, 60) * 60); }

std::string DateTime::ToIsoString() const {
    const Civil c = CivilFromDays(FloorDiv(ToUnixSeconds(), kSecondsPerDay));
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02d:%02d:%02d", static_cast<long long>(c.year), c.month,
                  c.day, Hour(), Minute(), Second());
    return buffer;
}

std::string DateTime::ToGeneralString() const {
    const Civil c = CivilFromDays(FloorDiv(ToUnixSeconds(), kSecondsPerDay));
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02u/%02u/%04lld %02d:%02d:%02d", c.month, c.day,
                  static_cast<long long>(c.year), Hour(), Minute(), Second());
    return buffer;
}

std::optional<DateTime> DateTime::ParseIso(std::string_view text) {
    text::DateTimeFields f;
    if (!text::ReadDateTimeFields(text, f)) return std::nullopt;
    // The length of "yyyy-MM-ddTHH:mm:ss"; what may follow is a fraction and a zone.
    std::size_t pos = 19;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        // A point needs at least one digit after it. Fraction digits are skipped at any length and
        // do not affect the result.
        if (pos == start) return std::nullopt;
    }
    if (pos < text.size()) {
        if (text[pos] == 'Z' && pos + 1 == text.size()) {
            pos = text.size();
        } else if ((text[pos] == '+' || text[pos] == '-') && text.size() == pos + 6 && text[pos + 3] == ':') {
            int oh = 0, om = 0;
            if (!ReadDigits(text, pos + 1, 2, oh) || !ReadDigits(text, pos + 4, 2, om)) return std::nullopt;
            pos = text.size();
        } else {
            return std::nullopt;
        }
    }
    // Impossible dates such as 30 February are turned away here as nullopt.
    return FromParts(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

PlayerClock::Source& PlayerClock::source() {
    // A local static is built on first use, so a source can be set even during another file's
    // static initialisation.
    static Source s;
    return s;
}

void PlayerClock::SetSource(Source s) { source() = std::move(s); }

DateTime PlayerClock::Now() {
    const Source& s = source();
    // An empty source means the device clock, so passing an empty function to SetSource restores
    // it.
    return s ? s() : DeviceUtcNow();
}

DateTime PlayerClock::DeviceUtcNow() {
    const auto now = std::chrono::system_clock::now();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return DateTime::FromUnixSeconds(static_cast<std::int64_t>(secs));
}
