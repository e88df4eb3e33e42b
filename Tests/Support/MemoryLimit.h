#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace ruvo::testing {

#if !defined(__SANITIZE_ADDRESS__)
// The address space the process has mapped, in bytes.
inline size_t addressSpaceInUse() {
    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}
#endif

// From now on the process may map at most `allowance` bytes more: for a forked child whose reading must
// not cost more. Under AddressSanitizer, whose own mappings come and go, there is no limit.
inline bool allowOnly(size_t allowance) {
#if defined(__SANITIZE_ADDRESS__)
    (void)allowance;
    return true;
#else
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return false;
    limit.rlim_cur = addressSpaceInUse() + allowance;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

} // namespace ruvo::testing
