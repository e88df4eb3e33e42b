#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// The project that encloses a folder, as its marker file describes it.
struct ProjectManifest {
    enum class Kind { node, go, rust, python, ruby, compose };

    Kind kind = Kind::node;
    std::string directory; // the folder that holds the marker file
    std::optional<std::string> name;
    std::map<std::string, std::string> scripts; // node projects only

    // The declared name, else the folder's last component.
    std::string displayName() const;

    bool operator==(const ProjectManifest&) const = default;
};

std::string_view rawValue(ProjectManifest::Kind kind);
std::optional<ProjectManifest::Kind> projectKindFromRaw(std::string_view raw);

} // namespace ruvo

template <>
struct std::hash<ruvo::ProjectManifest> {
    size_t operator()(const ruvo::ProjectManifest& manifest) const noexcept;
};
