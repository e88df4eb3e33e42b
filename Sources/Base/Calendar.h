#pragma once

#include "Base/Date.h"

#include <memory>
#include <optional>
#include <string>

namespace ruvo {

// A Gregorian calendar in one time zone (ICU underneath).
class Calendar {
public:
    struct Components {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        bool operator==(const Components&) const = default;
    };

    // The user's calendar: the zone named by TZ when set, else the system's zone.
    static Calendar current();
    // A calendar in a named zone ("UTC", "Europe/Lisbon", "America/Sao_Paulo").
    static Calendar withTimeZone(const std::string& zoneID);

    Calendar(const Calendar&);
    Calendar& operator=(const Calendar&);
    ~Calendar();

    std::string timeZoneID() const;
    Components components(Date date) const;
    // The same time of day `days` calendar days away; absent when ICU cannot step.
    std::optional<Date> addingDays(int days, Date date) const;
    std::optional<Date> startOfDay(Date date) const;
    // "%04d-%02d-%02d" of the date's local year, month and day.
    std::string dayString(Date date) const;

private:
    explicit Calendar(std::string zoneID);
    std::string zoneID_;
};

} // namespace ruvo
