#pragma once

#include "Base/UniqueFd.h"
#include "Support/LineReader.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace ruvo::testing {

// A program a test or a benchmark starts and owns: killed (with its process group when it leads
// one) and collected when it goes away unless already collected. It starts clean: every signal at its
// default disposition and none blocked.
class ChildProcess {
public:
    struct Options {
        std::string program = {};                            // the file to run; empty: arguments[0], looked up on PATH
        std::vector<std::string> arguments;                  // argv, the first element included
        std::map<std::string, std::string> environment = {}; // added to or replacing ours
        bool onlyGivenEnvironment = false;                   // none of ours, only `environment`
        std::optional<std::string> directory = std::nullopt;
        bool ownGroup = false; // leads a process group of its own, which is killed with it
        bool input = false;    // a pipe to its standard input for `send`; else /dev/null
        // The descriptor of the child whose lines `readLine` reads (1 is its standard output); its
        // standard output is /dev/null when none or another is read.
        std::optional<int> output = std::nullopt;
    };

    explicit ChildProcess(Options options) : ownGroup_(options.ownGroup) {
        std::optional<Pipe> toChild, fromChild;
        if (!makePipeIf(options.input, toChild) || !makePipeIf(options.output.has_value(), fromChild)) return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (toChild)
            posix_spawn_file_actions_adddup2(&actions, toChild->readEnd.get(), 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (!fromChild || *options.output != 1) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (fromChild) posix_spawn_file_actions_adddup2(&actions, fromChild->writeEnd.get(), *options.output);
        if (options.directory) posix_spawn_file_actions_addchdir_np(&actions, options.directory->c_str());

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t everySignal, noSignal;
        sigfillset(&everySignal);
        sigemptyset(&noSignal);
        posix_spawnattr_setsigdefault(&attributes, &everySignal);
        posix_spawnattr_setsigmask(&attributes, &noSignal);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (options.ownGroup) {
            posix_spawnattr_setpgroup(&attributes, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&attributes, flags);

        std::vector<std::string> variables;
        if (!options.onlyGivenEnvironment)
            for (char** entry = environ; *entry; ++entry) {
                std::string text = *entry;
                if (!options.environment.contains(text.substr(0, text.find('=')))) variables.push_back(text);
            }
        for (const auto& [name, value] : options.environment) variables.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (auto& argument : options.arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const std::string& program = options.program.empty() ? options.arguments.at(0) : options.program;

        error_ = ::posix_spawnp(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (error_ != 0) {
            pid_ = -1;
            return;
        }
        if (toChild) input_ = std::move(toChild->writeEnd);
        if (fromChild) {
            output_ = std::move(fromChild->readEnd);
            lines_ = LineReader(output_.get());
        }
    }
    ~ChildProcess() { end(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }
    ChildProcess& operator=(ChildProcess&& other) noexcept {
        if (this == &other) return *this;
        end();
        pid_ = std::exchange(other.pid_, -1);
        ownGroup_ = other.ownGroup_;
        error_ = other.error_;
        collected_ = std::exchange(other.collected_, false);
        status_ = other.status_;
        input_ = std::move(other.input_);
        output_ = std::move(other.output_);
        lines_ = std::move(other.lines_);
        return *this;
    }

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    // The error number of a start that failed; 0 otherwise.
    int error() const { return error_; }

    // Writes the line and its line break to its standard input; whether all of it went.
    bool send(const std::string& line) {
        std::string text = line + "\n";
        return input_ && ::write(input_.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // The next line of output, or nothing when none came within `limit` or the output ended.
    std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        if (!output_) return std::nullopt;
        return lines_.next(limit);
    }

    // Waits for it to end, collects it, and returns its wait status.
    int wait() {
        if (started() && !collected_) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
            collected_ = true;
            status_ = status;
        }
        return status_;
    }
    // Whether it has ended, collecting it when it has.
    bool hasEnded() {
        if (!started() || collected_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            collected_ = true;
            status_ = status;
        }
        return collected_;
    }
    // The wait status once collected.
    int status() const { return status_; }

    // Sends the signal to it, or to its whole group when it leads one; false once it is collected,
    // since its pid may then be another process's.
    bool signal(int number) {
        if (!started() || collected_) return false;
        return ::kill(ownGroup_ ? -pid_ : pid_, number) == 0;
    }
    // Kills it (and its group when it leads one) and collects it.
    void end() {
        input_.reset();
        signal(SIGKILL);
        wait();
    }

private:
    bool makePipeIf(bool wanted, std::optional<Pipe>& pipe) {
        if (!wanted) return true;
        auto made = makePipe(O_CLOEXEC);
        if (!made) {
            error_ = made.error();
            return false;
        }
        pipe = std::move(*made);
        return true;
    }

    pid_t pid_ = -1;
    bool ownGroup_ = false;
    int error_ = 0;
    bool collected_ = false;
    int status_ = 0;
    UniqueFd input_;
    UniqueFd output_;
    LineReader lines_;
};

} // namespace ruvo::testing
