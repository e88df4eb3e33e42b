#pragma once

#include <compare>
#include <ctime>

namespace ruvo {

// A moment as seconds since 1970-01-01 UTC.
struct Date {
    double secondsSince1970 = 0;

    // 2001-01-01 00:00:00 UTC, the epoch of the store file's dates.
    static constexpr double referenceDateOffset = 978307200.0;

    static Date now();
    static constexpr Date fromTimespec(const timespec& time) {
        return Date{static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9};
    }
    static constexpr Date distantPast() { return Date{-62135769600.0}; }
    static constexpr Date fromReferenceSeconds(double seconds) { return Date{seconds + referenceDateOffset}; }
    constexpr double secondsSinceReferenceDate() const { return secondsSince1970 - referenceDateOffset; }

    constexpr Date adding(double seconds) const { return Date{secondsSince1970 + seconds}; }
    constexpr double since(Date other) const { return secondsSince1970 - other.secondsSince1970; }

    auto operator<=>(const Date&) const = default;
};

// How a JSON document writes its dates: each file format fixes one.
enum class DateCoding { secondsSince1970, secondsSinceReferenceDate };

constexpr double encodeDate(Date date, DateCoding coding) {
    return coding == DateCoding::secondsSince1970 ? date.secondsSince1970 : date.secondsSinceReferenceDate();
}

constexpr Date decodeDate(double value, DateCoding coding) {
    return coding == DateCoding::secondsSince1970 ? Date{value} : Date::fromReferenceSeconds(value);
}

} // namespace ruvo
