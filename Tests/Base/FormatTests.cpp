/*
 * Tests Format's texts for intervals, CPU percentages, compact numbers, memory sizes, times of day
 * and weekdays, along with the today check and how DisplayLocale picks a locale name from the
 * environment. Most tests hand a table of values to expectInBothLanguages, which checks the
 * Portuguese and English text of each. Interval tests measure from the fixed date now, so their
 * results do not depend on the clock.
 */
#include "Base/Format.h"

#include "Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {
namespace {

// A fixed instant used as the present; the cases below expect it to fall on a Sunday at 12:06 in
// São Paulo.
const Date now{1'750'000'000.0};

// A value and how it reads in each language.
template <typename Value>
struct Bilingual {
    Value value;
    std::string portuguese;
    std::string english;
};

// Formats every case in both languages; `format` takes the value and the language.
template <typename Value, typename Formatter>
void expectInBothLanguages(const std::vector<Bilingual<Value>>& cases, Formatter format) {
    for (const auto& c : cases) {
        // Names the value in any failure, since one loop covers every case.
        SCOPED_TRACE(::testing::PrintToString(c.value));
        EXPECT_EQ(format(c.value, Language::portuguese), c.portuguese);
        EXPECT_EQ(format(c.value, Language::english), c.english);
    }
}

TEST(Format, UptimeInBothLanguages) {
    // Each value is seconds before now. Under a minute reads as now; below an hour, minutes; then
    // hours and minutes. From a day on only days and hours are shown, so 90061 = 86400 + 3600 + 61
    // reads 1 d 1 h and the extra minute is dropped.
    expectInBothLanguages<double>(
        {
            {0, "agora", "now"},
            {59.9, "agora", "now"},
            {60, "1 min", "1 min"},
            {3'599, "59 min", "59 min"},
            {3'600, "1 h 0 min", "1 h 0 min"},
            {86'399, "23 h 59 min", "23 h 59 min"},
            {86'400, "1 d 0 h", "1 d 0 h"},
            {90'061, "1 d 1 h", "1 d 1 h"},
            {-5, "agora", "now"}, // a start after now
            {40 * 86'400 + 7'300, "40 d 2 h", "40 d 2 h"},
        },
        [](double secondsBefore, Language language) {
            return Format::uptime(now.adding(-secondsBefore), now, language);
        });
    // No start time gives no text.
    EXPECT_EQ(Format::uptime(std::nullopt, now, Language::portuguese), std::nullopt);
}

TEST(Format, ElapsedTimeInBothLanguages) {
    // ago shows only the largest unit and rounds down, so 7199 s (1 h 59 min 59 s) reads 1 h;
    // times under a minute or in the future read as now.
    expectInBothLanguages<double>(
        {
            {59, "agora", "now"},
            {-3'000, "agora", "now"},
            {60, "há 1 min", "1 min ago"},
            {3'599, "há 59 min", "59 min ago"},
            {3'600, "há 1 h", "1 h ago"},
            {7'199, "há 1 h", "1 h ago"},
            {86'399, "há 23 h", "23 h ago"},
            {86'400, "há 1 d", "1 d ago"},
            {172'800, "há 2 d", "2 d ago"},
        },
        [](double secondsBefore, Language language) { return Format::ago(now.adding(-secondsBefore), now, language); });
    EXPECT_EQ(Format::ago(std::nullopt, now, Language::english), std::nullopt);
}

// Every text that takes a date, for dates from the ordinary to beyond any range: each gives a defined
// text. An interval beyond 64 bits of seconds counts as the largest one; a date that is not a number
// gives no interval; a date no calendar holds gives no time of day and is not today.
TEST(Format, EveryDateGivesADefinedText) {
    const auto saoPaulo = Calendar::withTimeZone("America/Sao_Paulo");
    const auto portuguese = DisplayLocale::of(Language::portuguese);
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Date date;
        std::optional<std::string> uptime;
        std::optional<std::string> ago;
        std::string timeOfDay;
        std::string weekdayAndTime;
        bool today;
    };
    // Dates below the 64-bit range of seconds (-1e308 and -infinity) read as the largest interval:
    // 9223372036854775807 s / 86400 = 106751991167300 d with 55807 s left over, which is 15 h.
    // Dates after now read as now. The year 10000 still has a time of day, while 1e308 and
    // infinity do not.
    const Case cases[] = {
        {"now", now, "agora", "agora", "12:06", "dom., 12:06", true},
        {"a day and an hour ago", now.adding(-90'061), "1 d 1 h", "há 1 d", "11:05", "sáb., 11:05", false},
        {"in five seconds", now.adding(5), "agora", "agora", "12:06", "dom., 12:06", true},
        {"the distant past", Date::distantPast(), "739418 d 15 h", "há 739418 d", "20:53", "sex., 20:53", false},
        {"the year 10000", Date{253'402'300'800.0}, "agora", "agora", "21:00", "sex., 21:00", false},
        {"-1e308", Date{-1e308}, "106751991167300 d 15 h", "há 106751991167300 d", "", "", false},
        {"1e308", Date{1e308}, "agora", "agora", "", "", false},
        {"-infinity", Date{-infinity}, "106751991167300 d 15 h", "há 106751991167300 d", "", "", false},
        {"infinity", Date{infinity}, "agora", "agora", "", "", false},
        {"not a number", Date{std::numeric_limits<double>::quiet_NaN()}, std::nullopt, std::nullopt, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Format::uptime(c.date, now, Language::portuguese), c.uptime);
        EXPECT_EQ(Format::ago(c.date, now, Language::portuguese), c.ago);
        EXPECT_EQ(Format::timeOfDay(c.date, portuguese, saoPaulo), c.timeOfDay);
        EXPECT_EQ(Format::weekdayAndTime(c.date, portuguese, saoPaulo), c.weekdayAndTime);
        // A date no calendar holds is never today, even when it reads as now.
        EXPECT_EQ(Format::isToday(c.date, now, saoPaulo), c.today);
    }
}

TEST(Format, CpuPercentages) {
    // One rounded decimal, so 99.96 becomes 100.0. Portuguese uses a comma for decimals and a dot
    // for thousands, and English the reverse. A missing value shows an em dash, and a small
    // negative keeps its sign as -0.0.
    expectInBothLanguages<std::optional<double>>(
        {
            {std::nullopt, "\u2014", "\u2014"},
            {12.34, "12,3%", "12.3%"},
            {0, "0,0%", "0.0%"},
            {1'234.56, "1.234,6%", "1,234.6%"},
            {99.96, "100,0%", "100.0%"},
            {-0.04, "-0,0%", "-0.0%"},
        },
        [](std::optional<double> value, Language language) { return Format::cpu(value, DisplayLocale::of(language)); });
}

TEST(Format, CompactNumbers) {
    // Below a thousand the number is shown exactly. Above it, the cases show one decimal below ten
    // units and none from ten up, with a zero decimal left out (1 mil, 2 bi). 99960 rounds to 100K
    // instead of moving on to millions, and Portuguese puts a no-break space before its suffix.
    expectInBothLanguages<int64_t>(
        {
            {0, "0", "0"},
            {999, "999", "999"},
            {1'000, "1\u00a0mil", "1K"},
            {1'234, "1,2\u00a0mil", "1.2K"},
            {99'960, "100\u00a0mil", "100K"},
            {123'456, "123\u00a0mil", "123K"},
            {150'000, "150\u00a0mil", "150K"},
            {1'234'567, "1,2\u00a0mi", "1.2M"},
            {1'500'000, "1,5\u00a0mi", "1.5M"},
            {2'000'000'000, "2\u00a0bi", "2B"},
        },
        [](int64_t value, Language language) { return Format::compactNumber(value, DisplayLocale::of(language)); });
}

TEST(Format, MemorySizes) {
    // Sizes step by 1024: 1536 × 1024 bytes is 1.5 MB, and 1610612736 is 1.5 × 2^30, or 1.5 GB.
    // 1234 GiB is 1.205 TiB and is shown as 1.21 TB. Under 1024 the size is given in bytes with
    // digit grouping.
    expectInBothLanguages<uint64_t>(
        {
            {0, "0 byte", "0 bytes"}, // Portuguese counts zero as singular
            {1, "1 byte", "1 byte"},
            {512, "512 bytes", "512 bytes"},
            {1'023, "1.023 bytes", "1,023 bytes"},
            {1'024, "1 kB", "1 kB"},
            {1'536 * 1'024, "1,5 MB", "1.5 MB"},
            {512ull * 1'024 * 1'024, "512 MB", "512 MB"},
            {1'610'612'736, "1,5 GB", "1.5 GB"},
            {1'234ull * 1'024 * 1'024 * 1'024, "1,21 TB", "1.21 TB"},
        },
        [](uint64_t bytes, Language language) { return Format::memory(bytes, DisplayLocale::of(language)); });
}

TEST(Format, TimesOfDayAndWeekdays) {
    const auto portuguese = DisplayLocale::of(Language::portuguese);
    const auto english = DisplayLocale::of(Language::english);
    const auto saoPaulo = Calendar::withTimeZone("America/Sao_Paulo");
    // Tuesday 2025-06-10 15:45:30 in São Paulo (UTC-3).
    const Date afternoon{1'749'581'130.0};
    EXPECT_EQ(Format::timeOfDay(afternoon, portuguese, saoPaulo), "15:45");
    // English uses a 12-hour clock with a narrow no-break space before PM; Portuguese uses a
    // 24-hour clock.
    EXPECT_EQ(Format::timeOfDay(afternoon, english, saoPaulo), "3:45\u202fPM");
    EXPECT_EQ(Format::weekdayAndTime(afternoon, portuguese, saoPaulo), "ter., 15:45");
    EXPECT_EQ(Format::weekdayAndTime(afternoon, english, saoPaulo), "Tue 3:45\u202fPM");
    // The same moment is Wednesday morning in Tokyo.
    const auto tokyo = Calendar::withTimeZone("Asia/Tokyo");
    // Tokyo is twelve hours ahead of São Paulo in June, so Tuesday 15:45 in São Paulo is Wednesday
    // 03:45 in Tokyo.
    EXPECT_EQ(Format::weekdayAndTime(afternoon, english, tokyo), "Wed 3:45\u202fAM");
}

TEST(Format, TodayFollowsTheCalendarDay) {
    const auto saoPaulo = Calendar::withTimeZone("America/Sao_Paulo");
    const Date noon{1'749'567'600.0};                                                // 2025-06-10 12:00 in São Paulo
    // A day runs from its own midnight, which counts, to the next midnight, which does not: 00:00
    // and 23:50 are today, but the next 00:00 and the second before the first midnight are not.
    EXPECT_TRUE(Format::isToday(noon.adding(-12 * 3'600), noon, saoPaulo));          // 00:00 the same day
    EXPECT_TRUE(Format::isToday(noon.adding(11 * 3'600 + 50 * 60), noon, saoPaulo)); // 23:50
    EXPECT_FALSE(Format::isToday(noon.adding(12 * 3'600), noon, saoPaulo));          // midnight after
    EXPECT_FALSE(Format::isToday(noon.adding(-12 * 3'600 - 1), noon, saoPaulo));     // a second before
    // In Tokyo that noon is already 00:00 of the next day.
    EXPECT_FALSE(Format::isToday(noon.adding(-3'600), noon, Calendar::withTimeZone("Asia/Tokyo")));
}

TEST(DisplayLocale, KeepsTheUsersRegionWhenItsLanguageMatches) {
    // LC_ALL and LC_NUMERIC are cleared so that LANG alone decides, until LC_NUMERIC is set at the
    // end.
    testing::ScopedEnvironment environment;
    environment.unset("LC_ALL");
    environment.unset("LC_NUMERIC");
    struct Case {
        std::string lang;
        Language language;
        std::string expected;
    };
    // The region in LANG is kept when its language matches the one asked for, with the encoding
    // and @modifier dropped. Otherwise the language takes its default region, pt_BR or en_US, and
    // the same happens for C, an empty LANG, or a name with no region.
    const Case cases[] = {
        {"en_GB.UTF-8", Language::english, "en_GB"},
        {"en_GB.UTF-8", Language::portuguese, "pt_BR"},
        {"pt_PT.UTF-8@euro", Language::portuguese, "pt_PT"},
        {"pt_PT.UTF-8", Language::english, "en_US"},
        {"C.UTF-8", Language::english, "en_US"},
        {"", Language::portuguese, "pt_BR"},
        {"english", Language::english, "en_US"},
    };
    for (const auto& c : cases) {
        environment.set("LANG", c.lang);
        EXPECT_EQ(DisplayLocale::current(c.language).name, c.expected) << c.lang;
    }
    environment.set("LC_NUMERIC", "en_IE.UTF-8");
    // LC_NUMERIC outranks LANG, which here is still "english".
    EXPECT_EQ(DisplayLocale::current(Language::english).name, "en_IE");
}

} // namespace
} // namespace ruvo
