#pragma once

#include "ProcessCore/Classification/ProjectLocator.h"
#include "ProcessCore/Model/DetectedItem.h"
#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Model/RawProcess.h"

#include <set>
#include <string>
#include <vector>

namespace ruvo {

// The catch-all: every still unclaimed process that listens on a TCP port becomes an item, apart
// from system processes, application bundles, virtual-machine plumbing and containers.
namespace ServerClassifier {

// Executables below these folders belong to the system.
const std::vector<std::string>& systemPrefixes();
// The only variables a launch spec takes over from the running server.
const std::set<std::string>& launchEnvironmentKeys();

// The items of one refresh in ascending order of their root's pid.
std::vector<DetectedItem> classify(const DetectionContext& context, ProjectLocator& locator);
// The topmost unclaimed ancestor reached through processes of the same executable.
const RawProcess& root(const RawProcess& process, const DetectionContext& context);
bool isVirtualMachinePlumbing(const RawProcess& process);

} // namespace ServerClassifier

} // namespace ruvo
