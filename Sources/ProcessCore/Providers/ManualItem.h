#pragma once

#include "ProcessCore/Model/ProcessCategory.h"
#include "ProcessCore/Model/ProcessSignature.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// What the add-item panel needs to turn a typed command into an item whose identity matches the
// one the providers give the same command once it runs.
namespace ManualItem {

// The text split into words as a shell would: white space outside quotes separates, single and
// double quotes group, a backslash outside single quotes makes the next character literal.
std::vector<std::string> words(std::string_view command);
ProcessCategory suggestedCategory(std::string_view command, bool directoryHasPackageJSON);
// The type name of the provider that owns hand-added items of the category.
std::string providerID(const ProcessCategory& category);
ProcessSignature signature(std::string_view command, const std::string& directory, const ProcessCategory& category,
                           const std::string& home);
// "name (summary)", the name alone, or the summary alone when the name is empty.
std::string defaultTitle(std::string_view command, const std::string& directory,
                         const std::optional<std::string>& projectName);
// The package manager whose lock file the folder holds; "npm" when none.
std::string packageManager(const std::string& directory);

} // namespace ManualItem

} // namespace ruvo
