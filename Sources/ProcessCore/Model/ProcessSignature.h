#pragma once

#include "ProcessCore/Model/ProcessCategory.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace ruvo {

// The stable identity of an item across restarts. Its id is stored in the user's files, so the
// hash input layout must never change.
struct ProcessSignature {
    ProcessCategory category;
    std::vector<std::string> command;
    std::optional<std::string> workingDirectory;

    // 16 lower-case hex digits of FNV-1a 64 over category, directory and words joined by U+001F.
    std::string id() const;

    bool operator==(const ProcessSignature&) const = default;
};

void to_json(nlohmann::json& json, const ProcessSignature& signature);
void from_json(const nlohmann::json& json, ProcessSignature& signature);

} // namespace ruvo

template <>
struct std::hash<ruvo::ProcessSignature> {
    size_t operator()(const ruvo::ProcessSignature& signature) const noexcept;
};
