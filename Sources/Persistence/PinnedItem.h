#pragma once

#include "Base/Date.h"
#include "ProcessCore/Model/DetectedItem.h"
#include "ProcessCore/Model/LaunchSpec.h"
#include "ProcessCore/Model/ProcessSignature.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>

namespace ruvo {

// An item remembered while it is not running: a pin of the user's, or a stopped member of a group.
struct PinnedItem {
    ProcessSignature signature;
    std::string title;
    std::optional<std::string> customName;
    std::optional<LaunchSpec> launch;
    std::optional<std::string> handle;
    std::optional<std::string> providerID;
    Date pinnedAt;
    // False: stored only because a group lists the item.
    bool isListed = true;

    PinnedItem() = default;
    PinnedItem(ProcessSignature signature, std::string title, std::optional<std::string> customName,
               std::optional<LaunchSpec> launch, std::optional<std::string> handle,
               std::optional<std::string> providerID, Date pinnedAt);
    // From a detected item, pinned now.
    PinnedItem(const DetectedItem& item, std::optional<std::string> customName);

    std::string id() const { return signature.id(); }
    const std::string& displayName() const { return customName ? *customName : title; }
    // A stopped item that can be shown and started; it keeps the stored title, not the custom name.
    DetectedItem detectedItem() const;

    bool operator==(const PinnedItem&) const = default;
};

// Absent values are left out; "isListed" is always written.
nlohmann::json toJson(const PinnedItem& item);
// Throws StoreDecodingError; "isListed" missing or null reads as true.
PinnedItem pinnedItemFromJson(const nlohmann::json& json);

} // namespace ruvo

template <>
struct std::hash<ruvo::PinnedItem> {
    size_t operator()(const ruvo::PinnedItem& item) const noexcept;
};
