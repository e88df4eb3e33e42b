#pragma once

#include <time.h>

namespace ruvo::bench {

// CPU seconds this process has used, so that other work on the machine does not enter a figure.
inline double processCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace ruvo::bench
