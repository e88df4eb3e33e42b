/*
 * Turns dates, durations, percentages, counts and byte sizes into display text. Relative times go
 * through elapsedSeconds and Localization. Numbers go through ICU number formatters for the
 * DisplayLocale. Clock times go through an ICU pattern, which formatDate applies in the Calendar's
 * time zone. A failure gives an empty string, the missing mark for an absent CPU value, or an
 * absent result.
 */
#include "Base/Format.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <memory>

namespace ruvo::Format {
namespace {

const std::string missing = "\u2014";

// Whole seconds from `from` to `now`, the fraction dropped towards zero and held to the range of
// the result (converting a double beyond it is undefined); absent when either date is not a number.
std::optional<int64_t> elapsedSeconds(Date from, Date now) {
    // A NaN from either date survives trunc and the subtraction, so this one check covers both
    // dates. Infinities pass this check and are clamped below.
    double seconds = std::trunc(now.since(from));
    if (std::isnan(seconds)) return std::nullopt;
    // 2^63: the first double above the range; -2^63 is its lowest value.
    constexpr double limit = 9223372036854775808.0;
    // For example, 1e19 seconds or an infinite span becomes INT64_MAX. The value -2^63 itself fits
    // and is converted unchanged.
    if (seconds >= limit) return std::numeric_limits<int64_t>::max();
    if (seconds < -limit) return std::numeric_limits<int64_t>::min();
    return int64_t(seconds);
}

// Dates that a calendar places: finite and within about three million years of 1970. ICU's
// calendar pins those beyond its range to its ends and reads no number as a garbled time.
bool isCalendarDate(Date date) { return std::abs(date.secondsSince1970) <= 1e14; }

std::string number(int64_t value) { return std::to_string(value); }

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::Locale icuLocale(const DisplayLocale& locale) { return icu::Locale::createFromName(locale.name.c_str()); }

// An ICU failure at either step gives an empty string rather than partial text.
std::string formatted(const icu::number::LocalizedNumberFormatter& formatter, double value) {
    UErrorCode status = U_ZERO_ERROR;
    auto result = formatter.formatDouble(value, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text = result.toString(status);
    return U_FAILURE(status) ? std::string() : utf8(text);
}

// Out-of-range dates give empty text before ICU sees them. The formatter adopts a zone made from
// the calendar's ID, so the time appears in the calendar's zone rather than the process default.
std::string formatDate(const icu::UnicodeString& pattern, Date date, const DisplayLocale& locale,
                       const Calendar& calendar) {
    if (!isCalendarDate(date)) return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(pattern, icuLocale(locale), status);
    if (U_FAILURE(status)) return {};
    formatter.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
    icu::UnicodeString out;
    formatter.format(date.secondsSince1970 * 1000.0, out);
    return utf8(out);
}

} // namespace

// The thresholds are in whole seconds: 59 s gives 'agora', 3599 s gives 59 min, 3600 s gives 1 h 0
// min, and 90061 s gives 1 d 1 h. A negative span, meaning a date in the future, also gives
// 'agora'.
std::optional<std::string> uptime(std::optional<Date> since, Date now, Language language) {
    if (!since) return std::nullopt;
    auto elapsed = elapsedSeconds(*since, now);
    if (!elapsed) return std::nullopt;
    int64_t s = *elapsed;
    if (s < 60) return Localization::text("agora", language);
    if (s < 3600) return Localization::format("%lld min", language, {number(s / 60)});
    if (s < 86400) return Localization::format("%lld h %lld min", language, {number(s / 3600), number(s % 3600 / 60)});
    return Localization::format("%lld d %lld h", language, {number(s / 86400), number(s % 86400 / 3600)});
}

// Uses the same steps as uptime but shows a single unit: 7200 s gives 'há 2 h', and 2 days 23
// hours gives 'há 2 d'.
std::optional<std::string> ago(std::optional<Date> date, Date now, Language language) {
    if (!date) return std::nullopt;
    auto elapsed = elapsedSeconds(*date, now);
    if (!elapsed) return std::nullopt;
    int64_t s = *elapsed;
    if (s < 60) return Localization::text("agora", language);
    if (s < 3600) return Localization::format("há %lld min", language, {number(s / 60)});
    if (s < 86400) return Localization::format("há %lld h", language, {number(s / 3600)});
    return Localization::format("há %lld d", language, {number(s / 86400)});
}

std::string cpu(std::optional<double> percent, const DisplayLocale& locale) {
    // Formats with one decimal in the locale's style, then appends '%': 12.345 becomes 12.3% in
    // English and 12,3% in Brazilian Portuguese.
    if (!percent || !std::isfinite(*percent)) return missing;
    using namespace icu::number;
    auto formatter = NumberFormatter::withLocale(icuLocale(locale)).precision(Precision::fixedFraction(1));
    return formatted(formatter, *percent) + "%";
}

std::string compactNumber(int64_t value, const DisplayLocale& locale) {
    using namespace icu::number;
    auto formatter = NumberFormatter::withLocale(icuLocale(locale));
    // Numbers below 1000 in magnitude are written whole. Larger ones use compact short notation
    // with at most one decimal, except from 100000 to 999999, which get none, so 123456 reads 123K
    // rather than 123.5K.
    int64_t magnitude = value < 0 ? -value : value;
    if (magnitude < 1000) return formatted(formatter.precision(Precision::integer()), double(value));
    auto precision = magnitude >= 100000 && magnitude <= 999999 ? Precision::integer() : Precision::maxFraction(1);
    return formatted(formatter.notation(Notation::compactShort()).precision(precision), double(value));
}

std::string memory(uint64_t bytes, const DisplayLocale& locale) {
    using namespace icu::number;
    struct Step {
        icu::MeasureUnit unit;
        int fractionDigits;
    };
    const Step steps[] = {
        {icu::MeasureUnit::getByte(), 0},     {icu::MeasureUnit::getKilobyte(), 0},
        {icu::MeasureUnit::getMegabyte(), 1}, {icu::MeasureUnit::getGigabyte(), 2},
        {icu::MeasureUnit::getTerabyte(), 2}, {icu::MeasureUnit::getPetabyte(), 2},
    };
    // Divides by 1024 until the value drops below 1024 or the petabyte step is reached. Kilobytes
    // allow no decimal, so 1536 bytes, which is 1.5 at that step, rounds to 2 kB.
    double value = double(bytes);
    std::size_t step = 0;
    while (step + 1 < std::size(steps) && value >= 1024) {
        value /= 1024;
        ++step;
    }
    auto formatter = NumberFormatter::withLocale(icuLocale(locale))
                         .unit(steps[step].unit)
                         // "bytes" in full: the short form reads "512 byte" in English.
                         .unitWidth(step == 0 ? UNUM_UNIT_WIDTH_FULL_NAME : UNUM_UNIT_WIDTH_SHORT)
                         .precision(Precision::maxFraction(steps[step].fractionDigits));
    return formatted(formatter, value);
}

std::string timeOfDay(Date date, const DisplayLocale& locale, const Calendar& calendar) {
    // Takes the locale's short time pattern and formats it through formatDate, so that the
    // calendar's zone applies. A formatter that is not pattern-based gives empty text.
    std::unique_ptr<icu::DateFormat> style(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icuLocale(locale)));
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(style.get());
    if (!simple) return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return formatDate(pattern, date, locale, calendar);
}

std::string weekdayAndTime(Date date, const DisplayLocale& locale, const Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status)) return {};
    // Abbreviated weekday, the locale's own hour cycle with an abbreviated day period, minutes.
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"EEEjmm"), status);
    if (U_FAILURE(status)) return {};
    return formatDate(pattern, date, locale, calendar);
}

// Compares the local midnights of both dates in the calendar's zone. Either date outside the
// calendar range, or an absent first midnight, gives false.
bool isToday(Date date, Date now, const Calendar& calendar) {
    if (!isCalendarDate(date) || !isCalendarDate(now)) return false;
    auto day = calendar.startOfDay(date);
    return day && day == calendar.startOfDay(now);
}

} // namespace ruvo::Format
