#pragma once

#include "Persistence/HistoryEntry.h"
#include "Persistence/ItemGroup.h"
#include "Persistence/PinnedItem.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ruvo {

// The whole document of the store file.
struct StoredData {
    int64_t version = 1; // kept as read, never compared
    std::vector<PinnedItem> pinned;
    std::vector<ItemGroup> groups;
    std::map<std::string, HistoryEntry> history; // by item id
    std::set<std::string> dismissedSuggestions;  // signature ids

    bool operator==(const StoredData&) const = default;
};

nlohmann::json toJson(const StoredData& data);
// All or nothing: throws StoreDecodingError at the first bad value anywhere. Unknown keys are dropped.
StoredData storedDataFromJson(const nlohmann::json& json);

} // namespace ruvo
