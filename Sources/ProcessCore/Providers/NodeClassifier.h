#pragma once

#include "ProcessCore/Classification/ProjectLocator.h"
#include "ProcessCore/Model/DetectedItem.h"
#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Model/LaunchSpec.h"
#include "ProcessCore/Model/RawProcess.h"

#include <set>
#include <string>
#include <vector>

namespace ruvo {

// Turns the node, bun and deno scripts of a refresh into items: one per script, rooted at the
// package manager or runtime the user started, with every unclaimed process below it.
namespace NodeClassifier {

// node, bun, deno.
const std::set<std::string>& runtimeNames();
// The shells a package manager runs its scripts in.
const std::set<std::string>& shellNames();
// The only variables a launch spec takes over from the running script.
const std::set<std::string>& restoredEnvironmentKeys();
// Argument fragments of editor support, language servers and other tooling.
const std::vector<std::string>& toolingMarkers();

// The items of one refresh in ascending order of their root's pid.
std::vector<DetectedItem> classify(const DetectionContext& context, ProjectLocator& locator);
// The process that roots a script process: `process` itself or one of its ancestors in `context`.
const RawProcess& root(const RawProcess& process, const DetectionContext& context);
// A runtime by its executable, or a runtime or package manager named by the first argument.
bool isScriptProcess(const RawProcess& process);
bool isTooling(const RawProcess& process, bool hasPorts);
// Whether the process's normalised command starts with a package manager.
bool isPackageManager(const RawProcess& process);
LaunchSpec launchSpec(const RawProcess& root, const std::vector<RawProcess>& members,
                      const std::string& workingDirectory, const std::string& home);

} // namespace NodeClassifier

} // namespace ruvo
