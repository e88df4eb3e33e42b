/*
 * Records on which calendar days running, startable items were seen, and picks one stored entry to
 * offer for pinning. `recording` works on a copy of the stored map: it appends today's day string
 * to each qualifying item's entry, trims old days, refreshes the item, and hands back the whole
 * new map only when some entry changed. `suggestion` counts each entry's days inside the window
 * and keeps the best one. Both turn dates into strings through `dayString`, so every stored and
 * compared day has the same text format.
 */
#include "Persistence/History.h"

#include <algorithm>

namespace ruvo {

std::string History::dayString(Date date, const Calendar& calendar) { return calendar.dayString(date); }

std::optional<std::map<std::string, HistoryEntry>>
History::recording(const std::vector<DetectedItem>& items, const std::map<std::string, HistoryEntry>& history, Date now,
                   const Calendar& calendar) {
    std::string today = dayString(now, calendar);
    // No detected items means no change, so the caller stores nothing.
    if (items.empty()) return std::nullopt;

    std::map<std::string, HistoryEntry> result = history;
    bool changed = false;
    for (const DetectedItem& item : items) {
        // Items that are stopped or cannot be started are never recorded.
        if (!item.isRunning || !item.canStart()) continue;
        // For an id not yet in the history, `operator[]` inserts an empty entry, which then
        // receives today as its first day.
        HistoryEntry& entry = result[item.id];
        // Only the last day is compared: a clock set back appends an earlier day after a later one.
        if (!entry.days.empty() && entry.days.back() == today) continue;
        entry.days.push_back(today);
        // Keeps only the newest `maximumDays`: with 31 days, the oldest one is erased and 30
        // remain.
        if (entry.days.size() > HistoryEntry::maximumDays)
            entry.days.erase(entry.days.begin(),
                             entry.days.begin() + static_cast<long>(entry.days.size() - HistoryEntry::maximumDays));
        // The item is refreshed once per new day, with no custom name.
        entry.item = PinnedItem(item, std::nullopt);
        entry.lastSeen = now;
        changed = true;
    }
    if (!changed) return std::nullopt;
    return result;
}

std::optional<HistoryEntry> History::suggestion(const std::map<std::string, HistoryEntry>& history,
                                                const std::set<std::string>& pinned,
                                                const std::set<std::string>& dismissed, Date now,
                                                const Calendar& calendar) {
    // With a window of 14 days the start is 13 days before `now`, so today is the 14th. If the
    // calendar gives no date, nothing is suggested.
    std::optional<Date> windowStart = calendar.addingDays(-(suggestionWindowDays - 1), now);
    if (!windowStart) return std::nullopt;
    std::string cutoff = dayString(*windowStart, calendar);

    const HistoryEntry* best = nullptr;
    long bestCount = 0;
    for (const auto& [key, entry] : history) {
        std::string id = entry.item.id();
        // The id comes from the stored item, not from the map key.
        if (pinned.contains(id) || dismissed.contains(id)) continue;
        // Days after today count too: the clock may have been set back.
        long count =
            std::count_if(entry.days.begin(), entry.days.end(), [&](const std::string& day) { return day >= cutoff; });
        // Entries seen on fewer than 3 days of the window are skipped.
        if (count < suggestionMinimumDays) continue;
        // Ties on count go to the later `lastSeen`; with both equal, the entry met first in key
        // order stays.
        if (!best || count > bestCount || (count == bestCount && entry.lastSeen > best->lastSeen)) {
            best = &entry;
            bestCount = count;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

} // namespace ruvo
