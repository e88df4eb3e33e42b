/*
 * Converts between seconds since 1970 and timestamp text of the form YYYY-MM-DDTHH:MM:SS.
 * parseIso8601 checks the fixed layout with digits, then range-checks the fields and the day
 * within its month. It then reads an optional fraction and a required "Z" or numeric offset,
 * demands that nothing follows, and turns the date into days through daysFromCivil. formatIso8601
 * goes the other way through gmtime_r and always writes UTC.
 */
#include "Base/Iso8601.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace ruvo {
namespace {

// Reads exactly `count` ASCII digits from `at`; on a short text or a non-digit it fails and leaves
// `out` unchanged. For example, "2026-..." at 0 with count 4 gives 2026.
bool digits(std::string_view text, size_t at, size_t count, int& out) {
    if (at + count > text.size()) return false;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Counts years from March, so that a leap day is the last day of its year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Floors toward minus infinity for negative years, so every 400-year cycle starts on the same
    // weekday and day count.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March: March gives (0+2)/5 = 0 and January (153*10+2)/5 =
    // 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Traced for 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and 584388+135080 =
    // 719468, so the result is 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

} // namespace

std::optional<Date> parseIso8601(std::string_view text, bool allowFractionalSeconds) {
    int year, month, day, hour, minute, second;
    // digits guards its own bounds, but the separator reads need the whole 19-character prefix, so
    // its length is checked before them.
    if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, month) ||
        text[7] != '-' || !digits(text, 8, 2, day) || text[10] != 'T' || !digits(text, 11, 2, hour) ||
        text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second))
        return std::nullopt;
    // A second of 60 passes, so a leap second is accepted; hours and minutes cannot be negative
    // because digits reads no sign.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    // No rolling of 31 February into March.
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The leap rule allows 2024-02-29 and rejects 2023-02-29 and 1900-02-29.
    if (day > monthDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    size_t at = 19;
    double fraction = 0;
    // Takes any number of fraction digits, each scaled by the next power of ten: ".123" adds 0.1 +
    // 0.02 + 0.003.
    if (at < text.size() && text[at] == '.') {
        if (!allowFractionalSeconds) return std::nullopt;
        ++at;
        double scale = 0.1;
        size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        // A dot with no digit after it is rejected.
        if (at == start) return std::nullopt;
    }
    int offsetSeconds = 0;
    // A zone designator is required; text that ends right after the seconds or the fraction is
    // rejected.
    if (at >= text.size()) return std::nullopt;
    if (text[at] == 'Z') {
        ++at;
    } else if (text[at] == '+' || text[at] == '-') {
        int sign = text[at] == '-' ? -1 : 1;
        int oh, om;
        if (!digits(text, at + 1, 2, oh)) return std::nullopt;
        size_t next = at + 3;
        // The colon is optional, so "+02:00" and "+0200" both reach the minutes at the same place.
        if (next < text.size() && text[next] == ':') ++next;
        if (!digits(text, next, 2, om)) return std::nullopt;
        at = next + 2;
        // "-03:30" gives -12600; subtracting it below turns 12:00 local time into 15:30 UTC.
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    double seconds =
        static_cast<double>(days) * 86400.0 + hour * 3600 + minute * 60 + second + fraction - offsetSeconds;
    return Date{seconds};
}

std::string formatIso8601(Date date, bool fractional) {
    // Floor rather than truncation keeps the fraction non-negative: -0.5 s becomes whole -1 and
    // fraction 0.5.
    double whole = std::floor(date.secondsSince1970);
    time_t t = static_cast<time_t>(whole);
    tm parts{};
    gmtime_r(&t, &parts);
    // Room for any int fields, so the compiler can prove no truncation.
    char buffer[96];
    if (fractional) {
        int millis = static_cast<int>(std::lround((date.secondsSince1970 - whole) * 1000.0));
        // Rounding can reach 1000 (for example, .9996 s), which would need a carry into the
        // seconds; it is held at 999 instead.
        if (millis > 999) millis = 999;
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                      parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                      parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    }
    return buffer;
}

} // namespace ruvo
