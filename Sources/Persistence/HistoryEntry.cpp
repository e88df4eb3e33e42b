/*
 * Converts a `HistoryEntry` to and from its JSON object in the store file and hashes it. `toJson`
 * writes the same three keys that the reader requires back.
 */
#include "Persistence/HistoryEntry.h"

#include "Base/HashCombine.h"
#include "Persistence/StoreJson.h"

#include <nlohmann/json.hpp>

namespace ruvo {

nlohmann::json toJson(const HistoryEntry& entry) {
    return nlohmann::json{
        {"item", toJson(entry.item)},
        {"days", entry.days},
        {"lastSeen", StoreJson::encode(entry.lastSeen)},
    };
}

HistoryEntry historyEntryFromJson(const nlohmann::json& json) {
    // A non-object or any missing or ill-typed field ends the read with a decoding error.
    StoreFields::object(json, "history entry");
    HistoryEntry entry;
    entry.item = pinnedItemFromJson(StoreFields::required(json, "item"));
    entry.days = StoreFields::strings(StoreFields::required(json, "days"), "days");
    entry.lastSeen = StoreJson::date(StoreFields::required(json, "lastSeen"), "lastSeen");
    return entry;
}

} // namespace ruvo

size_t std::hash<ruvo::HistoryEntry>::operator()(const ruvo::HistoryEntry& entry) const noexcept {
    // Hashes the item, `lastSeen`'s seconds and every day in order, so the same days in another
    // order hash differently.
    size_t seed = ruvo::hashValues(entry.item, entry.lastSeen.secondsSince1970);
    ruvo::hashCombineRange(seed, entry.days);
    return seed;
}
