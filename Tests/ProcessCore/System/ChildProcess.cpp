/*
 * Starts a helper program through posix_spawn with its stdin and stdout swapped for pipes, then
 * talks to it one line at a time. send writes a command line, readLine waits up to 20 seconds for
 * an answer line, and request and requestPort put the two together. When the options say the
 * program answers, the constructor waits for its "ready" line. The destructor closes both pipes
 * and then kills and collects the child, unless reap has already collected it.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace ruvo::test {

ChildProcess::ChildProcess() : ChildProcess(Options{{"ruvo_system_test_child"}, {}, std::nullopt}) {}

ChildProcess::ChildProcess(Options options) {
    // Both pipes are close-on-exec, so the child keeps only the copies that dup2 places on
    // descriptors 0 and 1.
    auto toChild = makePipe(O_CLOEXEC);
    auto fromChild = makePipe(O_CLOEXEC);
    if (!toChild || !fromChild) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild->readEnd.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild->writeEnd.get(), 1);
    if (options.directory) posix_spawn_file_actions_addchdir_np(&actions, options.directory->c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.ownGroup) {
        // A process group of 0 makes the child the leader of a new group numbered by its own pid.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    std::vector<char*> argv;
    for (auto& argument : options.arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : options.environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // An empty environment list means the child inherits this process's environment, not an empty
    // one.
    int error = posix_spawn(&pid_, options.program.c_str(), &actions, &attributes, argv.data(),
                            options.environment.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    input_ = std::move(toChild->writeEnd);
    output_ = std::move(fromChild->readEnd);
    lines_ = testing::LineReader(output_.get());
    // Dropping the parent's copies of the child's ends lets reads see end of output once the child
    // exits.
    toChild->readEnd.reset();
    fromChild->writeEnd.reset();
    // posix_spawn returns its error code rather than setting errno.
    if (error != 0) {
        pid_ = -1;
        throw std::runtime_error(std::string("spawn: ") + std::strerror(error));
    }
    if (options.answers) {
        std::string ready = readLine();
        if (ready != "ready") ADD_FAILURE() << "child did not start: " << ready;
    }
}

ChildProcess::~ChildProcess() {
    // Closing the pipes first gives a child that is blocked reading its input an end of file.
    input_.reset();
    output_.reset();
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::string ChildProcess::readLine() {
    auto line = lines_.next(std::chrono::seconds(20));
    if (!line) ADD_FAILURE() << "no answer from child " << pid_ << " before its output ended or time ran out";
    return line.value_or("");
}

void ChildProcess::send(const std::string& command) {
    std::string line = command + "\n";
    if (write(input_.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) ADD_FAILURE() << "write";
}

std::string ChildProcess::request(const std::string& command) {
    send(command);
    return readLine();
}

uint16_t ChildProcess::requestPort(const std::string& command) {
    std::string answer = request(command);
    // "port 8080" passes this check, and substr(5) yields "8080", so the result is 8080.
    if (answer.rfind("port ", 0) != 0) {
        ADD_FAILURE() << command << " answered " << answer;
        return 0;
    }
    return static_cast<uint16_t>(std::stoi(answer.substr(5)));
}

void ChildProcess::reap() {
    if (pid_ > 0 && !reaped_) {
        // reaped_ stops the destructor from signalling a pid that has already been collected.
        waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }
}

} // namespace ruvo::test
