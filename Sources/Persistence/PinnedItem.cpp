/*
 * Builds pinned items from detected items and turns them back into stopped detected items. It also
 * reads and writes them as the JSON objects of the store file and hashes them over every field. In
 * the JSON, optional fields appear only when set, while the reader accepts absent keys and reports
 * every failure as `StoreDecodingError`.
 */
#include "Persistence/PinnedItem.h"

#include "Base/HashCombine.h"
#include "Persistence/StoreJson.h"

#include <nlohmann/json.hpp>

namespace ruvo {

// Every item built here is listed. An item kept only for a group must have `isListed` cleared
// afterwards.
PinnedItem::PinnedItem(ProcessSignature signature, std::string title, std::optional<std::string> customName,
                       std::optional<LaunchSpec> launch, std::optional<std::string> handle,
                       std::optional<std::string> providerID, Date pinnedAt)
    : signature(std::move(signature)), title(std::move(title)), customName(std::move(customName)),
      launch(std::move(launch)), handle(std::move(handle)), providerID(std::move(providerID)), pinnedAt(pinnedAt),
      isListed(true) {}

// `pinnedAt` is the moment of construction, not a time taken from the detected item.
PinnedItem::PinnedItem(const DetectedItem& item, std::optional<std::string> customName)
    : PinnedItem(item.signature, item.title, std::move(customName), item.launch, item.handle, item.providerID,
                 Date::now()) {}

// Only the signature, title, launch, handle and provider id carry over. The remaining arguments
// are left empty, absent or false.
DetectedItem PinnedItem::detectedItem() const {
    return DetectedItem(signature, title, std::nullopt, {}, {}, std::nullopt, std::nullopt, {}, std::nullopt, launch,
                        handle, providerID, false);
}

nlohmann::json toJson(const PinnedItem& item) {
    nlohmann::json json = nlohmann::json::object();
    // The signature and launch use their own JSON conversions, found through nlohmann's `to_json`
    // lookup.
    json["signature"] = item.signature;
    json["title"] = item.title;
    if (item.customName) json["customName"] = *item.customName;
    if (item.launch) json["launch"] = *item.launch;
    if (item.handle) json["handle"] = *item.handle;
    if (item.providerID) json["providerID"] = *item.providerID;
    json["pinnedAt"] = StoreJson::encode(item.pinnedAt);
    json["isListed"] = item.isListed;
    return json;
}

PinnedItem pinnedItemFromJson(const nlohmann::json& json) {
    StoreFields::object(json, "pinned item");
    PinnedItem item;
    // Library errors from converting the signature become `StoreDecodingError` prefixed with the
    // key, so callers catch a single type.
    try {
        item.signature = StoreFields::required(json, "signature").get<ProcessSignature>();
    } catch (const nlohmann::json::exception& error) {
        throw StoreDecodingError(std::string("\"signature\": ") + error.what());
    }
    item.title = StoreFields::string(StoreFields::required(json, "title"), "title");
    // A missing key leaves the optional strings absent.
    item.customName = StoreFields::optionalString(json, "customName");
    // `launch` is converted only when the key is given. Its library errors are rewrapped like the
    // signature's.
    if (const nlohmann::json* launch = StoreFields::optional(json, "launch")) {
        try {
            item.launch = launch->get<LaunchSpec>();
        } catch (const nlohmann::json::exception& error) {
            throw StoreDecodingError(std::string("\"launch\": ") + error.what());
        }
    }
    item.handle = StoreFields::optionalString(json, "handle");
    item.providerID = StoreFields::optionalString(json, "providerID");
    item.pinnedAt = StoreJson::date(StoreFields::required(json, "pinnedAt"), "pinnedAt");
    const nlohmann::json* listed = StoreFields::optional(json, "isListed");
    // A file without the key reads every item as listed.
    item.isListed = listed ? StoreFields::boolean(*listed, "isListed") : true;
    return item;
}

} // namespace ruvo

size_t std::hash<ruvo::PinnedItem>::operator()(const ruvo::PinnedItem& item) const noexcept {
    // Hashes every field that `==` compares, with the date reduced to its seconds.
    return ruvo::hashValues(item.signature, item.title, item.customName, item.launch, item.handle, item.providerID,
                            item.pinnedAt.secondsSince1970, item.isListed);
}
