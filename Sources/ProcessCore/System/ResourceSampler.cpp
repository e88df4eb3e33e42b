/*
 * Sums resident memory over a set of processes and works out their CPU share since the previous
 * call. The default constructor pairs `read`, which uses the process's stat and statm files, with
 * the monotonic clock; the other constructor takes both as parameters. `usage` reads each
 * reference once and checks its CPU time against the sample kept from the previous call for that
 * reference. It then replaces all kept samples with this call's. So a reference seen for the first
 * time, or skipped once, gives no CPU share until the next call.
 */
#include "ProcessCore/System/ResourceSampler.h"

#include "ProcessCore/System/ProcFS.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace ruvo {

ResourceSampler::ResourceSampler() : ResourceSampler(&ResourceSampler::read, &ResourceSampler::monotonicNanoseconds) {}

ResourceSampler::ResourceSampler(Probe probe, Clock clock) : probe_(std::move(probe)), clock_(std::move(clock)) {}

uint64_t ResourceSampler::monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds scaled to nanoseconds plus the nanosecond part: 3 s and 250 ns give
    // 3000000250.
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

std::optional<ResourceSampler::Reading> ResourceSampler::read(const ProcessReference& reference) {
    if (reference.pid < 1) return std::nullopt;
    // The longest int takes 11 characters, so "-2147483648/statm" plus its terminator fits in 32
    // bytes.
    char path[32];
    char text[2048];
    std::snprintf(path, sizeof path, "%d/stat", reference.pid);
    ssize_t length = ProcFS::readSmall(path, text, sizeof text);
    // Catches both a failed read (negative) and an empty file.
    if (length < 1) return std::nullopt;
    auto stat = ProcFS::parseStat(std::string_view(text, static_cast<size_t>(length)));
    // A pid that now belongs to another process must not be charged to this one.
    if (!stat || stat->isZombie() || !reference.startedAt(Date{ProcFS::startDate(stat->startTicks)}))
        return std::nullopt;
    std::snprintf(path, sizeof path, "%d/statm", reference.pid);
    length = ProcFS::readSmall(path, text, sizeof text);
    if (length < 1) return std::nullopt;
    // "size resident shared ...", in pages.
    std::string_view statm(text, static_cast<size_t>(length));
    // Skips the first field, the total size, to reach the resident count: "2500 812 300 …" leaves
    // "812 300 …".
    size_t space = statm.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    statm.remove_prefix(space + 1);
    uint64_t residentPages = 0;
    // from_chars stops at the next space, so the later fields are ignored.
    auto parsed = std::from_chars(statm.data(), statm.data() + statm.size(), residentPages);
    if (parsed.ec != std::errc()) return std::nullopt;
    uint64_t ticks = stat->userTicks + stat->systemTicks;
    auto perSecond = static_cast<uint64_t>(ProcFS::clockTicksPerSecond());
    // For example, 250 ticks at 100 per second give 2 × 10^9 + 50 × 10^9 / 100 = 2.5 × 10^9 ns.
    Reading reading;
    // Whole seconds and the remainder apart: the same result as ticks * 10^9 / perSecond, without
    // its overflow.
    reading.cpuNanoseconds = ticks / perSecond * 1'000'000'000u + ticks % perSecond * 1'000'000'000u / perSecond;
    // 812 pages of 4096 bytes give 3325952 bytes.
    reading.residentBytes = residentPages * ProcFS::pageSize();
    return reading;
}

ResourceUsage ResourceSampler::usage(const std::vector<ProcessReference>& references) {
    // One clock reading serves every process of this call, so all new samples share the same wall
    // time.
    const uint64_t wall = clock_();
    std::unordered_map<ProcessReference, Sample> samples;
    uint64_t residentBytes = 0;
    double cpuTotal = 0;
    bool measured = false;
    for (const auto& reference : references) {
        auto reading = probe_(reference);
        if (!reading) continue;
        // A reference listed twice is read and counted twice in both sums.
        residentBytes += reading->residentBytes;
        samples[reference] = Sample{reading->cpuNanoseconds, wall};
        auto before = previous_.find(reference);
        // The wall time must have moved on, or the division below would be by zero. The CPU time
        // must not have dropped, or the unsigned subtraction would wrap.
        if (before != previous_.end() && wall > before->second.wallNanoseconds &&
            reading->cpuNanoseconds >= before->second.cpuNanoseconds) {
            // 50 ms of CPU over 100 ms of wall time adds 50; several busy processes can sum past
            // 100.
            cpuTotal += static_cast<double>(reading->cpuNanoseconds - before->second.cpuNanoseconds) /
                        static_cast<double>(wall - before->second.wallNanoseconds) * 100.0;
            measured = true;
        }
    }
    // Samples of references not read this time are dropped here.
    previous_ = std::move(samples);
    ResourceUsage usage;
    // With no earlier sample for any process, cpuPercent keeps ResourceUsage's default.
    if (measured) usage.cpuPercent = cpuTotal;
    usage.residentBytes = residentBytes;
    return usage;
}

} // namespace ruvo
