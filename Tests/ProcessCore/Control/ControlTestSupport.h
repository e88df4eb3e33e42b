#pragma once

#include "Base/UniqueFd.h"
#include "ProcessCore/Model/ProcessReference.h"
#include "ProcessCore/System/LibProc.h"
#include "Support/Eventually.h"
#include "Support/LineReader.h"
#include "Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ruvo::testing {

inline std::optional<ProcessReference> referenceOf(pid_t pid) {
    auto info = LibProc::bsdInfo(pid);
    if (!info) return std::nullopt;
    return ProcessReference{pid, info->startDate};
}

// One run of the test child program; killed and reaped at the end of the test if still there.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), RUVO_CONTROL_TEST_CHILD);
        auto channel = makePipe(O_CLOEXEC);
        if (!channel) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, channel->writeEnd.get(), 3);
        std::vector<char*> argv;
        for (auto& word : arguments) argv.push_back(word.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        channel->writeEnd.reset();
        if (rc != 0) {
            pid_ = -1;
            return;
        }
        readyLine_ = LineReader(channel->readEnd.get()).next().value_or("");
        std::istringstream words(readyLine_);
        std::string tag;
        pid_t self = 0;
        words >> tag >> self >> grandchild_;
        if (grandchild_ > 0) grandchildReference_ = referenceOf(grandchild_);
    }
    ~ChildProcess() {
        // The grandchild is not ours to reap; kill it only while it is still the same process.
        if (auto now = grandchild_ > 0 ? referenceOf(grandchild_) : std::nullopt;
            now && grandchildReference_ && *now == *grandchildReference_)
            ::kill(grandchild_, SIGKILL);
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool isReady() const { return readyLine_.starts_with("ready "); }
    pid_t pid() const { return pid_; }
    pid_t grandchild() const { return grandchild_; }
    ProcessReference reference() const { return referenceOf(pid_).value_or(ProcessReference{pid_, Date{0}}); }
    const std::optional<ProcessReference>& grandchildReference() const { return grandchildReference_; }

    // Reaps the child and returns its wait status.
    int reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return status;
    }
    // True while the child has not exited (a zombie counts as exited).
    bool isRunning() const {
        auto info = LibProc::bsdInfo(pid_);
        return info && !info->isZombie;
    }

private:
    pid_t pid_ = -1;
    pid_t grandchild_ = 0;
    std::optional<ProcessReference> grandchildReference_;
    std::string readyLine_;
    bool reaped_ = false;
};

} // namespace ruvo::testing
