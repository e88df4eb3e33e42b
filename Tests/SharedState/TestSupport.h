#pragma once

#include "Support/ChildProcess.h"
#include "Support/Eventually.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ruvo::test {

// Runs the helper program with the arguments and returns its exit code (-1 when it did not exit).
inline int runHelper(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{RUVO_SHARED_STATE_HELPER};
    all.insert(all.end(), arguments.begin(), arguments.end());
    testing::ChildProcess helper({.arguments = std::move(all)});
    if (!helper.started()) return -1;
    int status = helper.wait();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool runningAsRoot() { return ::geteuid() == 0; }

} // namespace ruvo::test
