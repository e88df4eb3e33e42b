/*
 * Converts the whole store document between StoredData and JSON. toJson writes pinned items and
 * groups as arrays, history as an object keyed by item id, and dismissed suggestions as an array.
 * storedDataFromJson requires every one of these keys and passes each element to its own decoder.
 */
#include "Persistence/StoredData.h"

#include "Persistence/StoreJson.h"

#include <nlohmann/json.hpp>

namespace ruvo {

nlohmann::json toJson(const StoredData& data) {
    nlohmann::json pinned = nlohmann::json::array();
    for (const auto& item : data.pinned) pinned.push_back(toJson(item));
    nlohmann::json groups = nlohmann::json::array();
    for (const auto& group : data.groups) groups.push_back(toJson(group));
    // Both the std::map and nlohmann's default objects keep keys sorted, so the history is written
    // in the same order on every save.
    nlohmann::json history = nlohmann::json::object();
    for (const auto& [id, entry] : data.history) history[id] = toJson(entry);
    nlohmann::json dismissed = nlohmann::json::array();
    // The set yields the ids sorted and without duplicates, so the array comes out in the same
    // order each time.
    for (const auto& id : data.dismissedSuggestions) dismissed.push_back(id);
    return nlohmann::json{
        {"version", data.version},
        {"pinned", std::move(pinned)},
        {"groups", std::move(groups)},
        {"history", std::move(history)},
        {"dismissedSuggestions", std::move(dismissed)},
    };
}

StoredData storedDataFromJson(const nlohmann::json& json) {
    StoreFields::object(json, "document");
    StoredData data;
    data.version = StoreFields::integer(StoreFields::required(json, "version"), "version");

    const nlohmann::json& pinned = StoreFields::required(json, "pinned");
    // The element decoders throw on their own bad values, so one bad pinned item or group fails
    // the whole document rather than being skipped.
    if (!pinned.is_array()) throw StoreDecodingError("\"pinned\": not an array");
    for (const auto& item : pinned) data.pinned.push_back(pinnedItemFromJson(item));

    const nlohmann::json& groups = StoreFields::required(json, "groups");
    if (!groups.is_array()) throw StoreDecodingError("\"groups\": not an array");
    for (const auto& group : groups) data.groups.push_back(itemGroupFromJson(group));

    const nlohmann::json& history = StoreFields::object(StoreFields::required(json, "history"), "history");
    for (const auto& [id, entry] : history.items()) data.history.emplace(id, historyEntryFromJson(entry));

    // Duplicate ids in the file collapse in the set: ["a","a"] reads back as one id and is written
    // again as ["a"].
    for (auto& id : StoreFields::strings(StoreFields::required(json, "dismissedSuggestions"), "dismissedSuggestions"))
        data.dismissedSuggestions.insert(std::move(id));
    return data;
}

} // namespace ruvo
