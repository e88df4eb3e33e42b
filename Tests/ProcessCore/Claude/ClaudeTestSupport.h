/*
 * Shared helpers for the Claude tests. They give readable state names in gtest failures, set a
 * file's timestamps to an exact `Date`, and locate and copy fixture files into a test folder.
 */
#pragma once

#include "Base/Date.h"
#include "ProcessCore/Claude/ClaudeSession.h"
#include "Support/Files.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

namespace ruvo {

// Readable states in failure messages.
inline void PrintTo(ClaudeSession::State state, std::ostream* out) { *out << toString(state); }

} // namespace ruvo

namespace ruvo::testing {

// Sets both the access and the modification time. Whole seconds go in `tv_sec` and the fraction
// goes in nanoseconds, so 12.25 gives 12 and 250000000. Flooring keeps `tv_nsec` non-negative for
// times before 1970: -0.5 gives -1 and 500000000.
inline void setModified(const std::string& path, Date date) {
    double whole = std::floor(date.secondsSince1970);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(whole);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((date.secondsSince1970 - whole) * 1e9);
    // A failing `ASSERT` here returns only from this helper, and the calling test goes on.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Joins the fixture root given by `RUVO_FIXTURES` with a relative path.
inline std::string fixture(const std::string& relative) { return std::string(RUVO_FIXTURES) + "/" + relative; }

inline void copyFixture(const std::string& relative, const std::string& to) {
    // `copy` does not create missing parent folders, so they are made first. `overwrite_existing`
    // lets the copy replace files already at the target.
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy(fixture(relative), to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

} // namespace ruvo::testing
