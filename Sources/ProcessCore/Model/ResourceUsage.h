#pragma once

#include <cstdint>
#include <optional>

namespace ruvo {

// CPU percent of one CPU (absent on a first measurement) and resident memory of an item's processes.
struct ResourceUsage {
    std::optional<double> cpuPercent;
    uint64_t residentBytes = 0;

    bool operator==(const ResourceUsage&) const = default;
};

} // namespace ruvo
