/*
 * Gives a manifest its display name, maps each kind to and from a lower-case text value, and
 * hashes a manifest over all of its fields. Because the hash covers every field, it agrees with
 * the defaulted equality and can key unordered containers.
 */
#include "ProcessCore/Classification/ProjectManifest.h"

#include "Base/HashCombine.h"
#include "ProcessCore/Model/PathTail.h"

namespace ruvo {

std::string ProjectManifest::displayName() const { return name ? *name : pathTail(directory); }

std::string_view rawValue(ProjectManifest::Kind kind) {
    switch (kind) {
    case ProjectManifest::Kind::node: return "node";
    case ProjectManifest::Kind::go: return "go";
    case ProjectManifest::Kind::rust: return "rust";
    case ProjectManifest::Kind::python: return "python";
    case ProjectManifest::Kind::ruby: return "ruby";
    case ProjectManifest::Kind::compose: return "compose";
    }
    return "";
}

// A linear search over every kind through rawValue keeps the two functions inverse: "rust" gives
// Kind::rust, but "Rust" gives nothing.
std::optional<ProjectManifest::Kind> projectKindFromRaw(std::string_view raw) {
    for (auto kind : {ProjectManifest::Kind::node, ProjectManifest::Kind::go, ProjectManifest::Kind::rust,
                      ProjectManifest::Kind::python, ProjectManifest::Kind::ruby, ProjectManifest::Kind::compose})
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

} // namespace ruvo

size_t std::hash<ruvo::ProjectManifest>::operator()(const ruvo::ProjectManifest& manifest) const noexcept {
    size_t seed = ruvo::hashValues(manifest.kind, manifest.directory, manifest.name);
    // Scripts are combined in the map's sorted key order, so equal manifests hash equally.
    for (const auto& [key, value] : manifest.scripts) ruvo::hashCombine(seed, ruvo::hashValues(key, value));
    return seed;
}
