/*
 * Answers calendar questions for one time zone by building a fresh ICU Gregorian calendar on each
 * call. makeCalendar turns the stored zone ID and a Date into a calendar set to that moment, and
 * each public method either reads fields from it or moves it and reads the time back. A Calendar
 * keeps only the zone ID string, so no ICU object outlives a call. ICU failures become zeroed
 * components or an absent date, not exceptions.
 */
#include "Base/Calendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <cstdlib>

namespace ruvo {
namespace {

// The calendar adopts the zone. Date counts seconds and ICU counts milliseconds, so 1.5 s becomes
// 1500.0. Returns null when construction or setTime reports a failure, which leaves status set.
std::unique_ptr<icu::Calendar> makeCalendar(const std::string& zoneID, Date date, UErrorCode& status) {
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID));
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
    if (U_FAILURE(status)) return nullptr;
    calendar->setTime(date.secondsSince1970 * 1000.0, status);
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

// TZ wins when it is set and not empty, with one leading ':' dropped, so ':Europe/Lisbon' gives
// 'Europe/Lisbon'; the value is passed on unchecked. Otherwise the host zone that ICU detects is
// used, and 'UTC' when that yields nothing.
std::string systemZoneID() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string id = tz[0] == ':' ? tz + 1 : tz;
        return id;
    }
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    std::string id;
    if (zone) {
        icu::UnicodeString name;
        zone->getID(name);
        name.toUTF8String(id);
    }
    return id.empty() ? "UTC" : id;
}

} // namespace

Calendar::Calendar(std::string zoneID) : zoneID_(std::move(zoneID)) {}
Calendar::Calendar(const Calendar&) = default;
Calendar& Calendar::operator=(const Calendar&) = default;
Calendar::~Calendar() = default;

Calendar Calendar::current() { return Calendar(systemZoneID()); }
Calendar Calendar::withTimeZone(const std::string& zoneID) { return Calendar(zoneID); }

std::string Calendar::timeZoneID() const { return zoneID_; }

// Each field is read on its own. A field ICU cannot give reads 0, and a calendar that cannot be
// built gives all zeros. UCAL_MONTH counts from 0, hence the +1: January is 0 and becomes 1.
// UCAL_EXTENDED_YEAR counts on through year 0 instead of using an era, so 1 BCE reads 0.
Calendar::Components Calendar::components(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = makeCalendar(zoneID_, date, status);
    Components result;
    if (!calendar) return result;
    auto field = [&](UCalendarDateFields f) {
        UErrorCode s = U_ZERO_ERROR;
        int32_t value = calendar->get(f, s);
        return U_FAILURE(s) ? 0 : value;
    };
    result.year = field(UCAL_EXTENDED_YEAR);
    result.month = field(UCAL_MONTH) + 1;
    result.day = field(UCAL_DATE);
    result.hour = field(UCAL_HOUR_OF_DAY);
    result.minute = field(UCAL_MINUTE);
    result.second = field(UCAL_SECOND);
    return result;
}

// Steps by calendar days, not by 86400-second blocks, so ICU keeps the wall-clock time across a
// daylight-saving change. The moment read back is converted from milliseconds to seconds.
std::optional<Date> Calendar::addingDays(int days, Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = makeCalendar(zoneID_, date, status);
    if (!calendar) return std::nullopt;
    calendar->add(UCAL_DATE, days, status);
    if (U_FAILURE(status)) return std::nullopt;
    UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return Date{millis / 1000.0};
}

// Sets the local time fields to midnight in this calendar's zone and reads the moment back. set()
// reports no error itself; any problem surfaces in getTime's status.
std::optional<Date> Calendar::startOfDay(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = makeCalendar(zoneID_, date, status);
    if (!calendar) return std::nullopt;
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return Date{millis / 1000.0};
}

// Built on components, so a date whose calendar cannot be made prints as 0000-00-00. Year 2024,
// month 3, day 7 gives 2024-03-07.
std::string Calendar::dayString(Date date) const {
    Components c = components(date);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", c.year, c.month, c.day);
    return buffer;
}

} // namespace ruvo
