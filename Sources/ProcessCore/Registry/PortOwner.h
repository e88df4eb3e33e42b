#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ruvo {

// The process that listens on a TCP port, and the item that counts it among its members.
struct PortOwner {
    int32_t pid = 0;
    std::string name; // the process's executable name
    std::optional<std::string> itemID;

    bool operator==(const PortOwner&) const = default;
};

} // namespace ruvo
