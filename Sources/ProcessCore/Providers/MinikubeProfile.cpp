/*
 * Reads minikube's layout: where profiles live, what a profile's config.json holds, and which
 * profile a VM process belongs to. profile depends on stripNodeSuffix, so the machine of a second
 * node maps back to its cluster's profile. parse returns nothing for malformed JSON instead of
 * throwing.
 */
#include "ProcessCore/Providers/MinikubeProfile.h"

#include "Base/HashCombine.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace ruvo {

bool MinikubeProfile::runsAsUserVM() const { return driver == "qemu2" || driver == "qemu" || driver == "vfkit"; }

std::string MinikubeProfile::profilesDirectory(const std::string& home,
                                               const std::map<std::string, std::string>& environment) {
    auto configured = environment.find("MINIKUBE_HOME");
    // An unset or empty MINIKUBE_HOME falls back to the home folder.
    if (configured == environment.end() || configured->second.empty()) return home + "/.minikube/profiles";
    const std::string& value = configured->second;
    // "/opt/mk" becomes "/opt/mk/.minikube". "/opt/.minikube/" is kept as is, and its trailing
    // slash is trimmed below.
    std::string base = value.ends_with(".minikube") || value.ends_with(".minikube/") ? value : value + "/.minikube";
    // One "/" at the join, as a path-component join makes it.
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base == "/" ? "/profiles" : base + "/profiles";
}

std::optional<MinikubeProfile> MinikubeProfile::parse(std::string_view bytes, const std::string& directoryName) {
    // With exceptions turned off, bad JSON parses to a discarded value. That value is not an
    // object, so the function returns nullopt.
    nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
    if (!document.is_object()) return std::nullopt;
    MinikubeProfile profile;
    auto name = document.find("Name");
    if (name != document.end() && name->is_string() && !name->get_ref<const std::string&>().empty())
        profile.name = name->get<std::string>();
    else
        profile.name = directoryName;
    // A Driver that is not a string is ignored, leaving the driver empty.
    if (auto driver = document.find("Driver"); driver != document.end() && driver->is_string())
        profile.driver = driver->get<std::string>();
    return profile;
}

std::optional<std::string> MinikubeProfile::profile(const std::vector<std::string>& vmArguments) {
    constexpr std::string_view marker = "/.minikube/machines/";
    for (const auto& argument : vmArguments) {
        size_t found = argument.find(marker);
        if (found == std::string::npos) continue;
        std::string_view rest = std::string_view(argument).substr(found + marker.size());
        // The machine name runs to the next "/" or ",". For example,
        // ".../.minikube/machines/dev-m02/disk" gives "dev-m02", which becomes "dev". An empty
        // name lets later arguments try.
        std::string_view machine = rest.substr(0, rest.find_first_of("/,"));
        if (!machine.empty()) return stripNodeSuffix(machine);
    }
    return std::nullopt;
}

std::string MinikubeProfile::stripNodeSuffix(std::string_view machine) {
    std::vector<std::string_view> pieces;
    // Splits at dashes and drops empty pieces; the loop ends once start passes the end of the
    // name.
    for (size_t start = 0; start <= machine.size();) {
        size_t dash = machine.find('-', start);
        size_t end = dash == std::string_view::npos ? machine.size() : dash;
        if (end > start) pieces.push_back(machine.substr(start, end - start));
        start = end + 1;
    }
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (pieces.size() >= 2) {
        std::string_view last = pieces.back();
        // The suffix must end the name: "dev-m02-" is no second node's machine.
        bool endsName = machine.ends_with(last);
        // Removes exactly four characters, the dash plus the three-character suffix. "dev-m02"
        // gives "dev", while "m02" alone or "dev-m2" stay unchanged.
        if (endsName && last.size() == 3 && last[0] == 'm' && digit(last[1]) && digit(last[2]))
            return std::string(machine.substr(0, machine.size() - 4));
    }
    return std::string(machine);
}

} // namespace ruvo

size_t std::hash<ruvo::MinikubeProfile>::operator()(const ruvo::MinikubeProfile& profile) const noexcept {
    // Hashes the same two fields that operator== compares, so equal profiles hash alike.
    return ruvo::hashValues(profile.name, profile.driver);
}
