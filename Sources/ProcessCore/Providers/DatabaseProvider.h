#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ruvo {

// Database, cache, queue, search and storage servers, recognised by their executable's name.
class DatabaseProvider {
public:
    // Executable name to display name, in a fixed order. Names compare exactly, case included.
    static const std::vector<std::pair<std::string, std::string>>& knownServers();
    // The display name of a known server executable; absent for any other name.
    static std::optional<std::string> knownServerName(std::string_view executableName);
};

} // namespace ruvo
