/*
 * Converts date-times to and from their fixed text form. Values inside years 1 to 9999 survive a
 * trip through both functions unchanged, because the fraction is written and read down to the
 * millisecond.
 */
#include "net/WebDateTime.h"

#include <algorithm>
#include <cstdio>

#include "text/Digits.h"

namespace {

using namespace std::chrono;

using text::ReadDigits;

}  // namespace

std::string FormatWebDateTime(WebDateTime value) {
    value = std::clamp(value, kWebDateTimeMin, kWebDateTimeMax);
    // floor rounds towards the past, which keeps the time of day positive before 1970: -1 ms
    // becomes day -1 plus 86399999 ms, or 1969-12-31T23:59:59.999.
    const sys_days day = floor<days>(value);
    const year_month_day ymd{day};
    const milliseconds inDay = value - day;
    const hh_mm_ss<milliseconds> hms{inDay};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    std::string out = buffer;
    const int millis = static_cast<int>(hms.subseconds().count());
    if (millis != 0) {
        std::snprintf(buffer, sizeof buffer, ".%03d", millis);
        // 250 gives ".250" and then ".25". The loop ends at a digit because millis is not zero.
        std::string fraction = buffer;
        while (fraction.back() == '0') fraction.pop_back();
        out += fraction;
    }
    return out;
}

std::optional<WebDateTime> ParseWebDateTime(std::string_view text) {
    // yyyy-MM-ddTHH:mm:ss
    text::DateTimeFields f;
    if (!text::ReadDateTimeFields(text, f)) return std::nullopt;
    const int y = f.year, mo = f.month, d = f.day, h = f.hour, mi = f.minute, s = f.second;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // The year test is separate because ok() accepts year 0. A leap second written as 60 is
    // refused.
    if (y < 1 || !ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;

    std::size_t pos = 19;
    int millis = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::size_t digits = 0;
        // ".25" adds 2*100 and 5*10 to make 250; digits after the third are counted but cut off,
        // not rounded.
        int scale = 100;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (digits < 3) {
                millis += (text[pos] - '0') * scale;
                scale /= 10;
            }
            ++digits;
            ++pos;
        }
        if (digits == 0 || digits > 7) return std::nullopt;
    }
    if (pos < text.size()) {
        const std::string_view zone = text.substr(pos);
        int zh = 0, zm = 0;
        const bool offset = zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') &&
                            ReadDigits(zone, 1, 2, zh) && zone[3] == ':' && ReadDigits(zone, 4, 2, zm) &&
                            zh <= 23 && zm <= 59;
        // Anything else after the time rejects the text, even though an accepted offset does not
        // change the result.
        if (zone != "Z" && !offset) return std::nullopt;
    }
    return WebDateTime{sys_days{ymd}.time_since_epoch() + hours{h} + minutes{mi} + seconds{s} +
                       milliseconds{millis}};
}
