#pragma once

#include "Base/Date.h"
#include "ProcessCore/Classification/FileReading.h"
#include "ProcessCore/Classification/ProjectManifest.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace ruvo {

// Finds the project that encloses a working directory below the home folder and reads its name
// (and a node project's scripts) from the marker file. Results, absent ones included, are cached
// per directory for `lifetime` seconds. Not thread-safe: each owner keeps its own locator.
class ProjectLocator {
public:
    struct Marker {
        std::string_view fileName;
        ProjectManifest::Kind kind;
    };
    // Tried in this order in every folder; the first file that can be read decides.
    static const std::array<Marker, 9>& markers();

    // `now` is the clock for cache expiry (tests pass their own).
    ProjectLocator(std::string home, std::shared_ptr<const FileReading> files, double lifetime,
                   std::function<Date()> now = Date::now);

    // Absent for an absent directory, when no project encloses it, or when `kinds` is given and
    // does not hold the project's kind.
    std::optional<ProjectManifest> manifest(const std::optional<std::string>& directory,
                                            const std::optional<std::set<ProjectManifest::Kind>>& kinds = std::nullopt);

    // Always a manifest of this kind and folder; the name and scripts only when the bytes hold them.
    static ProjectManifest parse(std::string_view bytes, ProjectManifest::Kind kind, const std::string& directory);
    // The value of the first line that starts with "name" and holds "=", quotes dropped.
    static std::optional<std::string> tomlName(std::string_view bytes);

    const std::string& home() const { return home_; }
    double lifetime() const { return lifetime_; }

private:
    struct Entry {
        std::optional<ProjectManifest> manifest;
        Date expires;
    };

    std::optional<ProjectManifest> locate(const std::string& directory) const;

    std::shared_ptr<const FileReading> files_;
    std::string home_;
    double lifetime_;
    std::function<Date()> now_;
    std::map<std::string, Entry> cache_;
};

} // namespace ruvo
