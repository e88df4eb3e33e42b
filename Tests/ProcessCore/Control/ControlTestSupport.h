#pragma once

#include "ProcessCore/Model/ProcessReference.h"
#include "ProcessCore/System/LibProc.h"
#include "Support/ChildProcess.h"
#include "Support/Eventually.h"
#include "Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ruvo::testing {

inline std::optional<ProcessReference> referenceOf(pid_t pid) {
    auto info = LibProc::bsdInfo(pid);
    if (!info) return std::nullopt;
    return ProcessReference{pid, info->startDate};
}

// One run of the control test child, which reports "ready <pid> [<grandchild>]" on descriptor 3 (its
// grandchildren must not hold standard output); killed and reaped at the end of the test if still there.
class ControlChild : public ChildProcess {
public:
    explicit ControlChild(std::vector<std::string> arguments)
        : ChildProcess(Options{.arguments = withProgram(std::move(arguments)), .output = 3}) {
        if (!started()) return;
        readyLine_ = readLine().value_or("");
        std::istringstream words(readyLine_);
        std::string tag;
        pid_t self = 0;
        words >> tag >> self >> grandchild_;
        if (grandchild_ > 0) grandchildReference_ = referenceOf(grandchild_);
    }
    ~ControlChild() {
        // The grandchild is not ours to reap; kill it only while it is still the same process.
        if (auto now = grandchild_ > 0 ? referenceOf(grandchild_) : std::nullopt;
            now && grandchildReference_ && *now == *grandchildReference_)
            ::kill(grandchild_, SIGKILL);
    }

    bool isReady() const { return readyLine_.starts_with("ready "); }
    ProcessReference reference() const { return referenceOf(pid()).value_or(ProcessReference{pid(), Date{0}}); }
    const std::optional<ProcessReference>& grandchildReference() const { return grandchildReference_; }

    // Reaps the child and returns its wait status.
    int reap() { return wait(); }
    // True while the child has not exited (a zombie counts as exited).
    bool isRunning() const {
        auto info = LibProc::bsdInfo(pid());
        return info && !info->isZombie;
    }

private:
    static std::vector<std::string> withProgram(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), RUVO_CONTROL_TEST_CHILD);
        return arguments;
    }

    pid_t grandchild_ = 0;
    std::optional<ProcessReference> grandchildReference_;
    std::string readyLine_;
};

} // namespace ruvo::testing
