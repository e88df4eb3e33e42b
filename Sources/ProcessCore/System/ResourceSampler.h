#pragma once

#include "ProcessCore/Model/ProcessReference.h"
#include "ProcessCore/Model/ResourceUsage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ruvo {

// Resident memory of a set of processes and their CPU use since the previous call, as a percentage
// of one CPU. Not thread-safe: one owner calls `usage(of:)`.
class ResourceSampler {
public:
    // What one process costs at one moment.
    struct Reading {
        uint64_t cpuNanoseconds = 0; // user plus system time
        uint64_t residentBytes = 0;
    };
    // Reads one process; absent when it is gone, a zombie, or another process now has its pid.
    using Probe = std::function<std::optional<Reading>(const ProcessReference&)>;
    // Nanoseconds of a monotonic clock.
    using Clock = std::function<uint64_t()>;

    ResourceSampler();
    // Tests replace the process reads and the clock.
    ResourceSampler(Probe probe, Clock clock);

    ResourceUsage usage(const std::vector<ProcessReference>& references);

    static std::optional<Reading> read(const ProcessReference& reference);
    static uint64_t monotonicNanoseconds();

private:
    struct Sample {
        uint64_t cpuNanoseconds = 0;
        uint64_t wallNanoseconds = 0;
    };

    std::unordered_map<ProcessReference, Sample> previous_;
    Probe probe_;
    Clock clock_;
};

} // namespace ruvo
