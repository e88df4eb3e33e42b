#pragma once

#include "Base/Calendar.h"
#include "Base/Date.h"
#include "Persistence/HistoryEntry.h"
#include "ProcessCore/Model/DetectedItem.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ruvo {

// The days on which startable items run, and the one item worth offering for pinning.
// Pure functions; day strings compare as text in calendar order.
namespace History {

inline constexpr int suggestionWindowDays = 14; // today included
inline constexpr int suggestionMinimumDays = 3;

// "YYYY-MM-DD" of the date in the calendar's time zone.
std::string dayString(Date date, const Calendar& calendar);

// Adds today to every running, startable item not yet recorded today. Absent when nothing changed,
// so that storing the result can be skipped.
std::optional<std::map<std::string, HistoryEntry>> recording(const std::vector<DetectedItem>& items,
                                                             const std::map<std::string, HistoryEntry>& history,
                                                             Date now, const Calendar& calendar);

// The entry seen on the most days of the window (at least the minimum), later lastSeen first among
// equals; entries whose item id is pinned or dismissed are left out.
std::optional<HistoryEntry> suggestion(const std::map<std::string, HistoryEntry>& history,
                                       const std::set<std::string>& pinned, const std::set<std::string>& dismissed,
                                       Date now, const Calendar& calendar);

} // namespace History

} // namespace ruvo
