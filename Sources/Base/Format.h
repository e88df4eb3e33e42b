#pragma once

#include "Base/Calendar.h"
#include "Base/Date.h"
#include "Base/DisplayLocale.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ruvo {

// The short display texts of the numbers and times the views show, in the interface language.
namespace Format {

// How long something has run: "agora", "%lld min", "%lld h %lld min", "%lld d %lld h". Absent without
// a start or when a date is not a number; an interval beyond 64 bits of seconds counts as the largest.
std::optional<std::string> uptime(std::optional<Date> since, Date now, Language language);
// How long ago something happened: "agora", "há %lld min", "há %lld h", "há %lld d"; absent as above.
std::optional<std::string> ago(std::optional<Date> date, Date now, Language language);
// A percentage with one fraction digit and "%" ("12,3%"); "—" when there is none.
std::string cpu(std::optional<double> percent, const DisplayLocale& locale);

// A count in the locale's short compact notation ("1,2 mil", "1.2K"): values below 1 000 in full,
// at most one fraction digit, none from 100 000 through 999 999.
std::string compactNumber(int64_t value, const DisplayLocale& locale);
// A memory size in binary units ("512 MB", "1,5 GB").
std::string memory(uint64_t bytes, const DisplayLocale& locale);
// The time of day in the locale's short style ("15:45", "3:45 PM"); empty for a date that is not a
// number or lies beyond 1e14 s (about three million years) of 1970.
std::string timeOfDay(Date date, const DisplayLocale& locale, const Calendar& calendar);
// The abbreviated weekday with hour and minute ("ter., 15:45", "Tue 3:45 PM"); empty as above.
std::string weekdayAndTime(Date date, const DisplayLocale& locale, const Calendar& calendar);
// Whether `date` falls on the calendar day of `now`; false when either is beyond a calendar as above.
bool isToday(Date date, Date now, const Calendar& calendar);

} // namespace Format

} // namespace ruvo
