#pragma once

#include "Base/Date.h"
#include "Persistence/PinnedItem.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <vector>

namespace ruvo {

// The calendar days on which one startable item was seen running.
struct HistoryEntry {
    static constexpr size_t maximumDays = 30;

    PinnedItem item;               // the item as it was on the newest recorded day
    std::vector<std::string> days; // "YYYY-MM-DD", oldest first, never the same day twice in a row
    Date lastSeen;                 // the recording that added the newest day

    bool operator==(const HistoryEntry&) const = default;
};

nlohmann::json toJson(const HistoryEntry& entry);
// Throws StoreDecodingError.
HistoryEntry historyEntryFromJson(const nlohmann::json& json);

} // namespace ruvo

template <>
struct std::hash<ruvo::HistoryEntry> {
    size_t operator()(const ruvo::HistoryEntry& entry) const noexcept;
};
