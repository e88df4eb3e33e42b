#pragma once

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace ruvo::bench {

// The process's resident memory, in KiB.
inline double residentKiB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmRSS:")) return std::atof(line.c_str() + 6);
    return 0;
}

// What the heap holds in use, in KiB.
inline double heapKiB() {
    struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1024;
}

} // namespace ruvo::bench
