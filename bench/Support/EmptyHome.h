#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <system_error>

namespace ruvo::bench {

// An empty home for what a benchmark runs, so that nothing of the machine's user is read (the
// Claude scan finds no transcripts); made on first use, removed at exit.
inline const std::string& emptyHome() {
    static const struct Home {
        std::string path;
        Home() {
            path = (std::filesystem::temp_directory_path() / "ruvo-bench-XXXXXX").string();
            if (mkdtemp(path.data()) == nullptr) std::abort();
        }
        ~Home() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } home;
    return home.path;
}

} // namespace ruvo::bench
