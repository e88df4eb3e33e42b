#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// One minikube profile, read from its "config.json".
struct MinikubeProfile {
    std::string name;
    std::string driver; // empty when the file gives none

    bool operator==(const MinikubeProfile&) const = default;

    bool runsInDocker() const { return driver == "docker"; }
    // A virtual machine that runs as a process of the user.
    bool runsAsUserVM() const;

    // $MINIKUBE_HOME's ".minikube" folder (or the folder itself when it is one), else the home's,
    // with "profiles" appended.
    static std::string profilesDirectory(const std::string& home,
                                         const std::map<std::string, std::string>& environment);
    // Absent unless the bytes are a JSON object; a missing or empty "Name" gives the folder's name.
    static std::optional<MinikubeProfile> parse(std::string_view bytes, const std::string& directoryName);
    // The profile whose machine the arguments of a virtual-machine process name.
    static std::optional<std::string> profile(const std::vector<std::string>& vmArguments);
    // "dev-m02", the machine of a second node, to "dev"; any other name unchanged.
    static std::string stripNodeSuffix(std::string_view machine);
};

} // namespace ruvo

template <>
struct std::hash<ruvo::MinikubeProfile> {
    size_t operator()(const ruvo::MinikubeProfile& profile) const noexcept;
};
