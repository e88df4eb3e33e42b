/*
 * Walks up from a working directory toward the home folder, looking in each folder for the first
 * readable marker file, and turns that file's bytes into a ProjectManifest. manifest() is the
 * entry point: it answers from cache_ while an entry is unexpired, otherwise calls locate().
 * locate() reads through the FileReading source and hands the first hit to parse(). parse() picks
 * JSON, go.mod or TOML name reading by the marker's kind. Absent results are cached too, so a
 * directory with no project is not scanned again until its entry expires.
 */
#include "ProcessCore/Classification/ProjectLocator.h"

#include "Base/LineText.h"
#include "Base/Utf8.h"
#include "ProcessCore/Model/PathTail.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace ruvo {
namespace {

// Bounds the walk: at most eight folders are examined, the starting one included, so a directory
// more than seven levels below its project's folder finds nothing.
constexpr size_t maximumFolders = 8;

// Trailing slashes are stripped first, keeping a lone "/". So "/home/dev/app/" gives "/home/dev",
// "/x" gives "/", and a path with no slash gives an empty string.
std::string parentFolder(std::string_view path) {
    while (path.size() >= 2 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string();
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

// Takes the last path component of the first "module " line, so "module example.com/tools/server"
// names the project "server".
std::optional<std::string> goModuleName(std::string_view bytes) {
    std::string text = Utf8::repaired(bytes);
    for (std::string_view line : nonEmptyLines(text)) {
        if (!line.starts_with("module ")) continue;
        std::string name = pathTail(trimmingSpacesAndTabs(line.substr(7)));
        // A bare "module" line declares nothing; the folder's name serves better than an empty one.
        if (name.empty()) return std::nullopt;
        return name;
    }
    return std::nullopt;
}

} // namespace

const std::array<ProjectLocator::Marker, 9>& ProjectLocator::markers() {
    using Kind = ProjectManifest::Kind;
    // Order matters: a folder holding both package.json and compose.yaml is a node project.
    static const std::array<Marker, 9> table{{
        {"package.json", Kind::node},
        {"go.mod", Kind::go},
        {"Cargo.toml", Kind::rust},
        {"pyproject.toml", Kind::python},
        {"requirements.txt", Kind::python},
        {"Gemfile", Kind::ruby},
        {"compose.yaml", Kind::compose},
        {"docker-compose.yml", Kind::compose},
        {"docker-compose.yaml", Kind::compose},
    }};
    return table;
}

ProjectLocator::ProjectLocator(std::string home, std::shared_ptr<const FileReading> files, double lifetime,
                               std::function<Date()> now)
    : files_(std::move(files)), home_(std::move(home)), lifetime_(lifetime), now_(std::move(now)) {
    // "/home/dev/" names the same folder as "/home/dev"; without this every lookup would miss.
    while (home_.size() >= 2 && home_.back() == '/') home_.pop_back();
}

// The kinds filter is applied after the cache, so one cached entry serves callers that ask for
// different kinds.
std::optional<ProjectManifest> ProjectLocator::manifest(const std::optional<std::string>& directory,
                                                        const std::optional<std::set<ProjectManifest::Kind>>& kinds) {
    if (!directory) return std::nullopt;
    const Date now = now_();
    std::optional<ProjectManifest> found;
    // An entry whose expiry equals now counts as stale and is located again.
    if (auto cached = cache_.find(*directory); cached != cache_.end() && cached->second.expires > now) {
        found = cached->second.manifest;
    } else {
        found = locate(*directory);
        // Absent results are stored too, each valid for lifetime_ seconds from now. Entries are
        // only replaced here, never removed.
        cache_[*directory] = Entry{found, now.adding(lifetime_)};
    }
    if (found && kinds && !kinds->contains(found->kind)) return std::nullopt;
    return found;
}

std::optional<ProjectManifest> ProjectLocator::locate(const std::string& directory) const {
    // Without a file source nothing is found, and that absence is still cached by manifest().
    if (!files_) return std::nullopt;
    const std::string prefix = home_ + "/";
    std::string folder = directory;
    for (size_t examined = 0; examined < maximumFolders; ++examined) {
        // The walk ends once the folder leaves the home tree. The home folder itself is never
        // examined, because "/home/dev" does not start with "/home/dev/".
        if (!folder.starts_with(prefix)) return std::nullopt;
        for (const Marker& marker : markers()) {
            // The first marker that can be read decides, even if its contents don't parse; parse
            // still returns a manifest for that folder.
            if (auto bytes = files_->contents(folder + "/" + std::string(marker.fileName)))
                return parse(*bytes, marker.kind, folder);
        }
        // From "/home/dev/app" this gives "/home/dev", which then fails the prefix test on the
        // next pass.
        folder = parentFolder(folder);
    }
    return std::nullopt;
}

ProjectManifest ProjectLocator::parse(std::string_view bytes, ProjectManifest::Kind kind,
                                      const std::string& directory) {
    ProjectManifest manifest{kind, directory, std::nullopt, {}};
    switch (kind) {
    case ProjectManifest::Kind::node: {
        // Parsed without exceptions: malformed JSON yields a discarded value, and the manifest
        // keeps only its kind and folder.
        auto document = nlohmann::json::parse(bytes, nullptr, false);
        if (document.is_discarded() || !document.is_object()) break;
        // An empty or non-string name leaves the name absent, so displayName falls back to the
        // folder's name.
        if (auto name = document.find("name");
            name != document.end() && name->is_string() && !name->get_ref<const std::string&>().empty())
            manifest.name = name->get<std::string>();
        if (auto scripts = document.find("scripts"); scripts != document.end() && scripts->is_object()) {
            std::map<std::string, std::string> found;
            // Scripts are all or nothing: one non-string value, such as a nested object, drops
            // every script.
            bool allText = true;
            for (auto it = scripts->begin(); it != scripts->end(); ++it) {
                if (!it->is_string()) {
                    allText = false;
                    break;
                }
                found[it.key()] = it->get<std::string>();
            }
            if (allText) manifest.scripts = std::move(found);
        }
        break;
    }
    case ProjectManifest::Kind::go: manifest.name = goModuleName(bytes); break;
    case ProjectManifest::Kind::rust:
    case ProjectManifest::Kind::python: manifest.name = tomlName(bytes); break;
    case ProjectManifest::Kind::ruby:
    // No name is read for these kinds; displayName uses the folder's last component.
    case ProjectManifest::Kind::compose: break;
    }
    return manifest;
}

// Any key starting with "name" qualifies, and tables are not tracked, so the first such line wins
// wherever it sits. For example, `name = "web-api"` gives web-api.
std::optional<std::string> ProjectLocator::tomlName(std::string_view bytes) {
    std::string text = Utf8::repaired(bytes);
    for (std::string_view line : nonEmptyLines(text)) {
        std::string_view trimmed = trimmingSpacesAndTabs(line);
        if (!trimmed.starts_with("name")) continue;
        auto equals = trimmed.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view value = trimmingSpacesAndTabs(trimmed.substr(equals + 1));
        while (!value.empty() && (value.front() == '"' || value.front() == '\'')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.remove_suffix(1);
        // A value made only of quotes, such as "", is skipped and the search goes on.
        if (!value.empty()) return std::string(value);
    }
    return std::nullopt;
}

} // namespace ruvo
