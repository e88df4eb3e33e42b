#pragma once

#include "ProcessCore/System/ProcFS.h"

#include <cstdio>
#include <optional>
#include <string_view>

namespace ruvo::bench {

// CPU seconds another process has used, user and system, in all its threads, also those that ended; zero when they
// cannot be read.
inline double processCPUSeconds(long long pid) {
    char path[32];
    char text[2048];
    std::snprintf(path, sizeof path, "%lld/stat", pid);
    ssize_t length = ProcFS::readSmall(path, text, sizeof text);
    auto stat = length > 0 ? ProcFS::parseStat(std::string_view(text, static_cast<size_t>(length))) : std::nullopt;
    if (!stat) return 0;
    return static_cast<double>(stat->userTicks + stat->systemTicks) /
           static_cast<double>(ProcFS::clockTicksPerSecond());
}

} // namespace ruvo::bench
