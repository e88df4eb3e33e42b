#pragma once

#include "Base/Date.h"
#include "ProcessCore/Model/LaunchSpec.h"
#include "ProcessCore/Model/ProcessReference.h"
#include "ProcessCore/Model/ProcessSignature.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {

// One item as detected or pinned.
struct DetectedItem {
    std::string id; // the signature's id; the registry may add a suffix to keep ids unique
    ProcessSignature signature;
    std::string title;
    std::optional<std::string> projectName;
    std::vector<std::string> commandLine;
    std::vector<uint16_t> ports;
    std::optional<Date> startDate;
    std::optional<ProcessReference> root;
    std::vector<ProcessReference> members;
    std::optional<int32_t> processGroupID;
    std::optional<LaunchSpec> launch;
    std::optional<std::string> handle;
    std::optional<std::string> providerID;
    std::optional<std::string> claudeSessionID; // set only by the registry
    bool isRunning = false;

    DetectedItem() = default;
    // `isRunning` defaults to whether there are members; the title is made printable (printableTitle).
    DetectedItem(ProcessSignature signature, std::string title, std::optional<std::string> projectName,
                 std::vector<std::string> commandLine, std::vector<uint16_t> ports, std::optional<Date> startDate,
                 std::optional<ProcessReference> root, std::vector<ProcessReference> members,
                 std::optional<int32_t> processGroupID, std::optional<LaunchSpec> launch,
                 std::optional<std::string> handle, std::optional<std::string> providerID,
                 std::optional<bool> isRunning = std::nullopt);

    bool canStart() const { return launch.has_value() || handle.has_value(); }
    // The title, with " :<first port>" when the item listens.
    std::string displayName() const;

    bool operator==(const DetectedItem&) const = default;
};

} // namespace ruvo
