/*
 * Builds DetectedItem values, derives the id from the signature and the running state from the
 * members, and formats the name shown for an item.
 */
#include "ProcessCore/Model/DetectedItem.h"

#include "ProcessCore/Model/PrintableTitle.h"

namespace ruvo {

// Members are initialized in declaration order, so `id` is taken from the signature before it is
// moved. `isRunning` reads `this->members` because the parameter has already been moved from,
// while the member, declared earlier, is already set.
DetectedItem::DetectedItem(ProcessSignature signature, std::string title, std::optional<std::string> projectName,
                           std::vector<std::string> commandLine, std::vector<uint16_t> ports,
                           std::optional<Date> startDate, std::optional<ProcessReference> root,
                           std::vector<ProcessReference> members, std::optional<int32_t> processGroupID,
                           std::optional<LaunchSpec> launch, std::optional<std::string> handle,
                           std::optional<std::string> providerID, std::optional<bool> isRunning)
    : id(signature.id()), signature(std::move(signature)), title(printableTitle(title)),
      projectName(std::move(projectName)), commandLine(std::move(commandLine)), ports(std::move(ports)),
      startDate(startDate), root(root), members(std::move(members)), processGroupID(processGroupID),
      launch(std::move(launch)), handle(std::move(handle)), providerID(std::move(providerID)),
      isRunning(isRunning.value_or(!this->members.empty())) {}

std::string DetectedItem::displayName() const {
    // Only the first port is shown: ports {3000, 3001} with title "web" give "web :3000".
    if (ports.empty()) return title;
    return title + " :" + std::to_string(ports.front());
}

} // namespace ruvo
