/*
 * Checks ISO 8601 parsing and formatting, calendar days per time zone and day arithmetic, the
 * current calendar's zone taken from TZ, and round trips of UUID text.
 */
#include "Base/Calendar.h"
#include "Base/Iso8601.h"
#include "Base/Uuid.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ruvo {
namespace {

TEST(Iso8601, ParsesTheForms) {
    // Each text is paired with its seconds since 1970, or with nullopt when it must be refused: a
    // space instead of T, no zone, a month or day that does not exist, or 29 February outside a
    // leap year. Offsets with or without a colon are accepted; 02:00 at +02:00 is the same instant
    // as midnight UTC.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"2001-01-01T00:00:00Z", 978307200.0},
        {"2001-01-01T00:00:00.250Z", 978307200.25},
        {"2001-01-01T02:00:00+02:00", 978307200.0},
        {"2001-01-01T02:00:00+0200", 978307200.0},
        {"2000-12-31T23:00:00-01:00", 978307200.0},
        {"2001-01-01 00:00:00Z", std::nullopt},
        {"2001-01-01T00:00:00", std::nullopt},
        {"2001-13-01T00:00:00Z", std::nullopt},
        {"2001-02-29T00:00:00Z", std::nullopt},
        {"2001-04-31T00:00:00Z", std::nullopt},
        {"2000-02-29T00:00:00Z", 951782400.0},
        {"garbage", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) {
        auto parsed = parseIso8601(text);
        ASSERT_EQ(parsed.has_value(), seconds.has_value()) << text;
        if (seconds) {
            EXPECT_DOUBLE_EQ(parsed->secondsSince1970, *seconds) << text;
        }
    }
    // With false as the second argument, a time with fractional seconds is refused.
    EXPECT_FALSE(parseIso8601("2001-01-01T00:00:00.5Z", false));
    EXPECT_EQ(formatIso8601(Date{978307200.25}, true), "2001-01-01T00:00:00.250Z");
}

TEST(Calendar, DayStringsFollowTheZone) {
    Date lateUTC = *parseIso8601("2026-03-07T23:30:00Z");
    EXPECT_EQ(Calendar::withTimeZone("UTC").dayString(lateUTC), "2026-03-07");
    // 23:30 UTC is already past midnight in a zone ahead of UTC, and still the same evening in a
    // zone behind it.
    EXPECT_EQ(Calendar::withTimeZone("Europe/Athens").dayString(lateUTC), "2026-03-08");
    EXPECT_EQ(Calendar::withTimeZone("America/Sao_Paulo").dayString(lateUTC), "2026-03-07");
    // Thirteen days back from 7 March crosses into February: 7 - 13 = -6, which gives 22 February
    // in a 28-day month.
    auto back = Calendar::withTimeZone("UTC").addingDays(-13, lateUTC);
    ASSERT_TRUE(back);
    EXPECT_EQ(Calendar::withTimeZone("UTC").dayString(*back), "2026-02-22");
}

TEST(Calendar, CurrentFollowsTZ) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    // TZ is restored after the check so other tests see the value they started with; EXPECT does
    // not return early, so the restore always runs.
    setenv("TZ", "Asia/Tokyo", 1);
    EXPECT_EQ(Calendar::current().timeZoneID(), "Asia/Tokyo");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
}

TEST(Uuid, RoundTripsUpperCase) {
    Uuid a = Uuid::random();
    std::string text = a.string();
    EXPECT_EQ(text.size(), 36u);
    // Position 14 holds the version digit, which is 4 for a random UUID.
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(Uuid::parse(text), a);
    auto lower = Uuid::parse("0f8e6c1a-0000-4000-8000-00000000abcd");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->string(), "0F8E6C1A-0000-4000-8000-00000000ABCD");
    // Refused: a hyphen out of its place, and a character that is not hexadecimal.
    EXPECT_FALSE(Uuid::parse("0f8e6c1a00000-4000-8000-00000000abcd"));
    EXPECT_FALSE(Uuid::parse("zf8e6c1a-0000-4000-8000-00000000abcd"));
}

} // namespace
} // namespace ruvo
