#include "net/WebDateTime.h"

#include <algorithm>
#include <cstdio>

namespace {

using namespace std::chrono;

bool ReadDigits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

std::string FormatWebDateTime(WebDateTime value) {
    value = std::clamp(value, kWebDateTimeMin, kWebDateTimeMax);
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
        std::string fraction = buffer;
        while (fraction.back() == '0') fraction.pop_back();
        out += fraction;
    }
    return out;
}

std::optional<WebDateTime> ParseWebDateTime(std::string_view text) {
    // yyyy-MM-ddTHH:mm:ss
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (text.size() < 19) return std::nullopt;
    if (!ReadDigits(text, 0, 4, y) || text[4] != '-' || !ReadDigits(text, 5, 2, mo) || text[7] != '-' ||
        !ReadDigits(text, 8, 2, d) || text[10] != 'T' || !ReadDigits(text, 11, 2, h) || text[13] != ':' ||
        !ReadDigits(text, 14, 2, mi) || text[16] != ':' || !ReadDigits(text, 17, 2, s))
        return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (y < 1 || !ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;

    std::size_t pos = 19;
    int millis = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::size_t digits = 0;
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
        if (zone != "Z" && !offset) return std::nullopt;
    }
    return WebDateTime{sys_days{ymd}.time_since_epoch() + hours{h} + minutes{mi} + seconds{s} +
                       milliseconds{millis}};
}
