/*
 * Starts a program through posix_spawnp with its standard input and output on pipes. A test can
 * then write lines to the program, read its lines back with a time limit through LineReader, and
 * wait for its exit status. The child gets the test's own environment, with any variable named in
 * the given map replaced by the map's value. On destruction the child is killed with SIGKILL and
 * reaped unless wait already collected it. Copying is deleted, so one object alone kills and reaps
 * a given child.
 */
#pragma once

#include "Base/UniqueFd.h"
#include "Support/LineReader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace ruvo::testing {

// A program the test starts, with its standard input and output on pipes; killed and collected
// when it goes away unless already collected.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment = {}) {
        // Both pipes are close-on-exec, so only the two ends duplicated onto descriptors 0 and 1
        // survive into the child; dup2 clears the flag on the copies.
        auto toChild = makePipe(O_CLOEXEC);
        auto fromChild = makePipe(O_CLOEXEC);
        if (!toChild || !fromChild) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild->readEnd.get(), 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild->writeEnd.get(), 1);
        std::vector<std::string> variables;
        // A variable's name is the text before its first '='. With "PATH=/x" in the map, an
        // inherited "PATH=/bin" is dropped here and the map's entry is appended below.
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (!environment.contains(entry.substr(0, entry.find('=')))) variables.push_back(entry);
        }
        for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
        std::vector<char*> argv;
        // posix_spawnp takes char* arrays; the strings are not modified and outlive the call.
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        // argv[0] is looked up on PATH, since this is the p variant.
        int error = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent keeps the write end toward the child and the read end from it. The other two
        // ends close when the pipe objects leave scope, so reads see end of output once the child
        // closes its standard output.
        in_ = std::move(toChild->writeEnd);
        out_ = std::move(fromChild->readEnd);
        lines_ = LineReader(out_.get());
        // A failed spawn throws after the descriptors are stored.
        if (error != 0) {
            pid_ = -1;
            throw std::runtime_error("could not start " + arguments[0]);
        }
    }
    ~ChildProcess() {
        if (pid_ > 0 && !collected_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    void send(const std::string& line) {
        std::string text = line + "\n";
        // One write call; a short or failed write throws rather than retrying.
        if (::write(in_.get(), text.data(), text.size()) != ssize_t(text.size()))
            throw std::runtime_error("write failed");
    }

    // The next line of output, or nothing when none came within `limit` or the output ended.
    std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return lines_.next(limit);
    }

    // The exit status once it has ended (waiting for it), as waitpid reports it.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Marks the child reaped so the destructor neither kills nor waits on a pid that may since
        // have been reused.
        collected_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    UniqueFd in_;
    UniqueFd out_;
    bool collected_ = false;
    LineReader lines_;
};

} // namespace ruvo::testing
