/*
 * Drives History::recording and History::suggestion through hand-built items and calendars.
 * recording takes detected items, the previous map of entries, an instant and a calendar, and
 * returns a new map only when something changed: a running item with a launch spec or a handle
 * gains the local day, keeping the newest 30. suggestion returns the entry seen on the most days
 * from 13 days before today onward, needing at least three, and skips items whose id is pinned or
 * dismissed. Most tests run once per zone, chosen for their offsets and New York's clock change.
 */
#include "Persistence/History.h"

#include <gtest/gtest.h>

#include <ctime>

namespace ruvo {
namespace {

// A UTC instant from its parts.
Date utc(int year, int month, int day, int hour = 0, int minute = 0) {
    // timegm reads the fields as UTC; tm_year counts from 1900 and tm_mon from 0, so March 2026 is
    // 126 and 2.
    tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    return Date{static_cast<double>(timegm(&parts))};
}

// The instant that shows the given wall-clock time in the calendar's zone.
Date local(const Calendar& calendar, int year, int month, int day, int hour, int minute) {
    // Noon UTC falls on the same calendar date in all three zones, so its start of day is local
    // midnight of the wanted date.
    Date midnight = calendar.startOfDay(utc(year, month, day, 12)).value();
    // Adding elapsed seconds can miss the wall-clock time on a day with a clock change; the check
    // below fails in that case.
    Date result = midnight.adding(hour * 3600.0 + minute * 60.0);
    Calendar::Components c = calendar.components(result);
    EXPECT_EQ((Calendar::Components{year, month, day, hour, minute, 0}), c) << calendar.timeZoneID();
    return result;
}

DetectedItem item(const std::string& word, bool running = true, bool launch = true,
                  std::optional<std::string> handle = std::nullopt, std::string title = "") {
    std::optional<LaunchSpec> spec;
    // The command is the word plus " start" in /srv/<word>, which later tests compare or edit.
    if (launch) spec = LaunchSpec{word + " start", "/srv/" + word, {}, std::nullopt};
    return DetectedItem({ProcessCategory::server, {word}, "~/" + word}, title.empty() ? word : title, std::nullopt,
                        {word}, {}, std::nullopt, std::nullopt, {}, std::nullopt, spec, handle,
                        "ListeningServerProvider", running);
}

// Sao Paulo sits behind UTC, Tokyo ahead of it, and New York changes its clocks during March 2026.
const char* const zones[] = {"America/Sao_Paulo", "Asia/Tokyo", "America/New_York"};

class HistoryInZone : public ::testing::TestWithParam<const char*> {
protected:
    // Each instance builds its calendar from the zone it was instantiated with.
    Calendar calendar = Calendar::withTimeZone(GetParam());
};

INSTANTIATE_TEST_SUITE_P(Zones, HistoryInZone, ::testing::ValuesIn(zones));

TEST(History, DayStringIsTheLocalDate) {
    struct Case {
        const char* zone;
        Date date;
        const char* expected;
    };
    // Sao Paulo is three hours behind and Tokyo nine ahead, so 02:30 UTC is still the 6th in Sao
    // Paulo and 16:00 UTC already the 8th in Tokyo; New York is five hours behind in January and
    // four in July.
    const Case cases[] = {
        {"UTC", utc(2026, 3, 7, 12), "2026-03-07"},
        {"America/Sao_Paulo", utc(2026, 3, 7, 2, 30), "2026-03-06"},
        {"Asia/Tokyo", utc(2026, 3, 7, 2, 30), "2026-03-07"},
        {"America/Sao_Paulo", utc(2026, 3, 7, 16), "2026-03-07"},
        {"Asia/Tokyo", utc(2026, 3, 7, 16), "2026-03-08"},
        {"America/Sao_Paulo", Date::fromReferenceSeconds(0), "2000-12-31"},
        {"Asia/Tokyo", Date::fromReferenceSeconds(0), "2001-01-01"},
        {"America/New_York", utc(2026, 1, 1, 4, 59), "2025-12-31"},
        {"America/New_York", utc(2026, 7, 1, 4, 0), "2026-07-01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(History::dayString(c.date, Calendar::withTimeZone(c.zone)), c.expected) << c.zone;
}

TEST_P(HistoryInZone, FirstSightingStartsAnEntryFromTheRunningItem) {
    Date now = local(calendar, 2026, 3, 20, 9, 15);
    DetectedItem api = item("api");
    // Bracketing with the clock shows pinnedAt comes from the real time of recording, not from the
    // passed instant.
    Date before = Date::now();
    auto result = History::recording({api}, {}, now, calendar);
    Date after = Date::now();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 1u);
    const HistoryEntry& entry = result->at(api.id);
    EXPECT_EQ(entry.days, std::vector<std::string>{"2026-03-20"});
    EXPECT_EQ(entry.lastSeen, now);
    EXPECT_EQ(entry.item.signature, api.signature);
    EXPECT_EQ(entry.item.title, "api");
    EXPECT_EQ(entry.item.launch, api.launch);
    EXPECT_EQ(entry.item.providerID, "ListeningServerProvider");
    EXPECT_FALSE(entry.item.customName);
    EXPECT_TRUE(entry.item.isListed);
    EXPECT_LE(before, entry.item.pinnedAt);
    EXPECT_LE(entry.item.pinnedAt, after);
}

TEST_P(HistoryInZone, SameDayAgainChangesNothingEvenWhenTheItemDid) {
    Date morning = local(calendar, 2026, 3, 20, 8, 0);
    auto history = History::recording({item("api")}, {}, morning, calendar).value();
    DetectedItem renamed = item("api", true, true, "handle", "api (renamed)");
    renamed.launch->command = "other";
    Date evening = local(calendar, 2026, 3, 20, 23, 59);
    // An already recorded day returns nullopt, so neither the new title nor the changed command
    // reaches the entry.
    EXPECT_FALSE(History::recording({renamed}, history, evening, calendar));

    // A new item on the same day changes only its own entry.
    auto withWeb = History::recording({renamed, item("web")}, history, evening, calendar);
    ASSERT_TRUE(withWeb);
    // The existing entry comes back equal to the stored one, keeping the first sighting's title
    // and command.
    EXPECT_EQ(withWeb->at(renamed.id), history.at(renamed.id));
    EXPECT_EQ(withWeb->at(item("web").id).days, std::vector<std::string>{"2026-03-20"});
}

TEST_P(HistoryInZone, MidnightSeparatesTwoDays) {
    Date lateEvening = local(calendar, 2026, 3, 20, 23, 59);
    Date justAfter = local(calendar, 2026, 3, 21, 0, 1);
    auto first = History::recording({item("api")}, {}, lateEvening, calendar).value();
    DetectedItem renamed = item("api", true, true, std::nullopt, "api v2");
    auto second = History::recording({renamed}, first, justAfter, calendar);
    ASSERT_TRUE(second);
    const HistoryEntry& entry = second->at(renamed.id);
    // A new day appends, and refreshes lastSeen and the stored item with it.
    EXPECT_EQ(entry.days, (std::vector<std::string>{"2026-03-20", "2026-03-21"}));
    EXPECT_EQ(entry.lastSeen, justAfter);
    EXPECT_EQ(entry.item.title, "api v2");
}

TEST_P(HistoryInZone, KeepsTheNewestThirtyDays) {
    std::map<std::string, HistoryEntry> history;
    Date day = local(calendar, 2026, 1, 1, 12, 0);
    DetectedItem api = item("api");
    std::vector<std::string> expected;
    // Thirty-one consecutive local days: the count grows to 30 and then stays there as each new
    // day drops the oldest from the front.
    for (int i = 0; i < 31; ++i) {
        Date now = calendar.addingDays(i, day).value();
        expected.push_back(History::dayString(now, calendar));
        history = History::recording({api}, history, now, calendar).value();
        ASSERT_EQ(history.at(api.id).days.size(), std::min<size_t>(i + 1, 30));
    }
    expected.erase(expected.begin());
    EXPECT_EQ(history.at(api.id).days, expected);
    // Day 0 was 2026-01-01, so after 31 days it is gone and 01-02 to 01-31 remain.
    EXPECT_EQ(history.at(api.id).days.front(), "2026-01-02");
    EXPECT_EQ(history.at(api.id).days.back(), "2026-01-31");
}

TEST_P(HistoryInZone, OnlyRunningStartableItemsAreRecorded) {
    struct Case {
        const char* name;
        DetectedItem detected;
        bool recorded;
    };
    // Recording needs a running item that has a launch spec or a handle.
    const Case cases[] = {
        {"running with a launch spec", item("a"), true},
        {"running with only a handle", item("b", true, false, "formula"), true},
        {"running with neither", item("c", true, false), false},
        {"stopped with a launch spec", item("d", false), false},
    };
    Date now = local(calendar, 2026, 3, 20, 10, 0);
    for (const auto& c : cases) {
        auto result = History::recording({c.detected}, {}, now, calendar);
        EXPECT_EQ(result.has_value(), c.recorded) << c.name;
    }
    std::map<std::string, HistoryEntry> old{
        {"zzz", HistoryEntry{PinnedItem(item("z"), std::nullopt), {"2026-01-01"}, Date{1}}}};
    // Existing history makes no change by itself: with no qualifying item the result is nullopt.
    EXPECT_FALSE(History::recording({}, old, now, calendar));
    EXPECT_FALSE(History::recording({item("c", true, false), item("d", false)}, old, now, calendar));

    // Old entries pass through untouched and a stopped item gains no entry.
    auto result = History::recording({item("a"), item("d", false)}, old, now, calendar).value();
    EXPECT_EQ(result.at("zzz"), old.at("zzz"));
    EXPECT_FALSE(result.contains(item("d").id));
}

TEST_P(HistoryInZone, EntriesAreKeyedByTheIdTheItemWasSeenUnder) {
    DetectedItem second = item("api");
    // A suffix gives a second detected id for the same item data.
    second.id += "-2";
    auto result = History::recording({item("api"), second}, {}, local(calendar, 2026, 3, 20, 10, 0), calendar);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), 2u);
    // The key is the detected id, yet the stored item's own id matches the unsuffixed item's.
    EXPECT_EQ(result->at(second.id).item.id(), item("api").id);
}

TEST_P(HistoryInZone, ClockSetBackAndForwardAgain) {
    DetectedItem api = item("api");
    Date later = local(calendar, 2026, 3, 21, 10, 0);
    Date earlier = local(calendar, 2026, 3, 20, 10, 0);
    auto history = History::recording({api}, {}, later, calendar).value();
    history = History::recording({api}, history, earlier, calendar).value();
    history = History::recording({api}, history, later, calendar).value();
    // Days are kept in the order seen, so going back a day and forward again records 03-21 twice.
    EXPECT_EQ(history.at(api.id).days, (std::vector<std::string>{"2026-03-21", "2026-03-20", "2026-03-21"}));
}

// Days of an entry as counts of calendar days before `now` (negative: after it).
struct Sighting {
    // Zero is today; 13 is the oldest day inside the suggestion window.
    std::vector<int> daysAgo;
    double lastSeenOffset; // seconds after now
    std::string key;       // history key; the item's own id when empty
};

Sighting seen(std::vector<int> daysAgo, double lastSeenOffset = 0, std::string key = "") {
    return Sighting{std::move(daysAgo), lastSeenOffset, std::move(key)};
}

// Entry i holds item "item<i>", its days turned into local day strings by stepping whole calendar
// days back from now.
std::map<std::string, HistoryEntry> historyOf(const std::vector<Sighting>& sightings, Date now,
                                              const Calendar& calendar) {
    std::map<std::string, HistoryEntry> history;
    for (size_t i = 0; i < sightings.size(); ++i) {
        HistoryEntry entry{
            PinnedItem(item("item" + std::to_string(i)), std::nullopt), {}, now.adding(sightings[i].lastSeenOffset)};
        for (int ago : sightings[i].daysAgo)
            entry.days.push_back(History::dayString(calendar.addingDays(-ago, now).value(), calendar));
        // A given key replaces the item's id as the map key, while the entry's item keeps its own
        // id.
        history[sightings[i].key.empty() ? entry.item.id() : sightings[i].key] = entry;
    }
    return history;
}

TEST_P(HistoryInZone, SuggestionCountsDaysInTheFourteenDayWindow) {
    struct Case {
        const char* name;
        std::vector<Sighting> sightings;
        std::set<int> pinned;    // indexes of sightings whose item is stored
        std::set<int> dismissed; // indexes of sightings whose suggestion was dismissed
        std::optional<int> expected;
        std::set<std::string> pinnedKeys = {};
    };
    // Items are numbered by position; days at 0, 5 and 13 suffice, 14 falls outside, and days
    // after today still count.
    const Case cases[] = {
        {"today, 5 and 13 days ago", {seen({0, 5, 13})}, {}, {}, 0},
        {"oldest day outside the window", {seen({0, 5, 14})}, {}, {}, std::nullopt},
        {"two days are too few", {seen({0, 1})}, {}, {}, std::nullopt},
        {"only old days", {seen({14, 15, 16, 20, 29})}, {}, {}, std::nullopt},
        {"days after today count", {seen({-2, -1, 3})}, {}, {}, 0},
        {"stored items are never suggested", {seen({0, 1, 2, 3}), seen({0, 1, 2})}, {0}, {}, 1},
        {"dismissed items are never suggested", {seen({0, 1, 2, 3}), seen({0, 1, 2})}, {}, {0}, 1},
        {"stored and dismissed", {seen({0, 1, 2, 3}), seen({0, 1, 2})}, {0}, {1}, std::nullopt},
        {"the item's id decides, not the history key", {seen({0, 1, 2}, 0, "item0-2")}, {0}, {}, std::nullopt},
        {"a pinned history key alone does not hide it", {seen({0, 1, 2}, 0, "item0-2")}, {}, {}, 0, {"item0-2"}},
        {"equal counts: later lastSeen wins",
         {seen({0, 1, 2, 3}, -60), seen({0, 4, 5, 6}, -30), seen({1, 2, 3, 4}, -90)},
         {},
         {},
         1},
        {"more days beat a later lastSeen", {seen({0, 1, 2, 3, 4}, -3600), seen({0, 1, 2, 3})}, {}, {}, 0},
        {"days outside the window do not count", {seen({0, 1, 2, 20, 21, 22}), seen({0, 1, 2, 3}, -10)}, {}, {}, 1},
        {"empty history", {}, {}, {}, std::nullopt},
    };
    // Half past midnight: the window edge lies near a day boundary, and in New York across a change of offset.
    Date now = local(calendar, 2026, 3, 20, 0, 30);
    // In the equal-count case each item has four days in the window, so item 1, last seen 30 s
    // before now, beats −60 and −90; with days outside the window, item 0 counts only 3 against
    // item 1's 4.
    for (const auto& c : cases) {
        auto history = historyOf(c.sightings, now, calendar);
        std::set<std::string> pinned = c.pinnedKeys, dismissed;
        // Pinned and dismissed sets hold item ids; the pinnedKeys case adds a history key instead,
        // which hides nothing.
        for (int i : c.pinned) pinned.insert(item("item" + std::to_string(i)).id);
        for (int i : c.dismissed) dismissed.insert(item("item" + std::to_string(i)).id);
        auto suggested = History::suggestion(history, pinned, dismissed, now, calendar);
        if (!c.expected) {
            EXPECT_FALSE(suggested) << c.name;
            continue;
        }
        ASSERT_TRUE(suggested) << c.name;
        EXPECT_EQ(suggested->item.id(), item("item" + std::to_string(*c.expected)).id) << c.name;
        // The whole entry is compared, found under the history key its sighting was stored under.
        const auto& stored = c.sightings[*c.expected].key.empty() ? suggested->item.id() : c.sightings[*c.expected].key;
        EXPECT_EQ(*suggested, history.at(stored)) << c.name;
    }
}

TEST(History, SuggestionWindowFollowsTheCalendarsOwnDays) {
    // 2026-03-19 16:00 UTC is already the 20th in Tokyo (window from the 7th) but still the 19th in
    // Sao Paulo (window from the 6th).
    Date now = utc(2026, 3, 19, 16);
    std::map<std::string, HistoryEntry> history{
        {"k", HistoryEntry{PinnedItem(item("api"), std::nullopt), {"2026-03-06", "2026-03-10", "2026-03-19"}, now}}};
    // Tokyo's window starts on the 7th, leaving only 03-10 and 03-19, too few; Sao Paulo's starts
    // on the 6th and counts three days.
    EXPECT_FALSE(History::suggestion(history, {}, {}, now, Calendar::withTimeZone("Asia/Tokyo")));
    EXPECT_TRUE(History::suggestion(history, {}, {}, now, Calendar::withTimeZone("America/Sao_Paulo")));

    // New York moves its clocks on 2026-03-08: 13 days before 03-20 00:30 is 03-07 00:30 there, not 03-06.
    Calendar newYork = Calendar::withTimeZone("America/New_York");
    // Stepping back 13 × 24 hours from 00:30 EDT would reach 23:30 EST on 03-06 and wrongly admit
    // that day; the window steps by calendar days.
    Date nyNow = local(newYork, 2026, 3, 20, 0, 30);
    history["k"].days = {"2026-03-06", "2026-03-10", "2026-03-19"};
    EXPECT_FALSE(History::suggestion(history, {}, {}, nyNow, newYork));
    history["k"].days = {"2026-03-07", "2026-03-10", "2026-03-19"};
    EXPECT_TRUE(History::suggestion(history, {}, {}, nyNow, newYork));
}

} // namespace
} // namespace ruvo
