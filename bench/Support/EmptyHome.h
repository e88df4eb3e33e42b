#pragma once

#include "Support/TemporaryFolder.h"

#include <string>

namespace ruvo::bench {

// An empty home for what a benchmark runs, so that nothing of the machine's user is read (the
// Claude scan finds no transcripts); made on first use, removed at exit.
inline const std::string& emptyHome() {
    static const testing::TemporaryFolder home("ruvo-bench");
    return home.path();
}

} // namespace ruvo::bench
