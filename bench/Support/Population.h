#pragma once

#include "Base/UniqueFd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace ruvo::bench {

// A few hundred children for a benchmark to scan, living until it ends: the forked ones wait for
// the end of a pipe that only the benchmark holds open, and one in `listenerEvery` listens on a
// loopback port, as dev servers would; the named ones are sleeps that the benchmark kills.
class Population {
public:
    static constexpr int childCount = 300;
    static constexpr int listenerEvery = 10;

    Population() {
        auto ends = makePipe(0);
        if (!ends) std::abort();
        for (int i = 0; i < childCount; ++i) {
            pid_t pid = fork();
            if (pid < 0) std::abort();
            if (pid == 0) {
                ends->writeEnd.reset();
                if (i % listenerEvery == 0) listenOnLoopback();
                char byte;
                while (read(ends->readEnd.get(), &byte, 1) != 0) {
                }
                _exit(0);
            }
            forked_.push_back(pid);
        }
        keepAlive_ = std::move(ends->writeEnd);
    }

    ~Population() {
        keepAlive_.reset();
        for (pid_t pid : named_) kill(pid, SIGKILL);
        for (pid_t pid : forked_) waitpid(pid, nullptr, 0);
        for (pid_t pid : named_) waitpid(pid, nullptr, 0);
    }

    Population(const Population&) = delete;
    Population& operator=(const Population&) = delete;

    // Starts a sleep that calls itself `name`, with our environment and the extra "KEY=value" entries.
    void spawnSleep(std::string name, const std::vector<std::string>& extra) {
        std::string seconds = "100000";
        std::vector<char*> argv{name.data(), seconds.data(), nullptr};
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
        environment.insert(environment.end(), extra.begin(), extra.end());
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv.data(), envp.data()) != 0) std::abort();
        named_.push_back(pid);
    }

private:
    // The socket stays open until the child exits.
    static void listenOnLoopback() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) _exit(1);
    }

    std::vector<pid_t> forked_;
    std::vector<pid_t> named_;
    UniqueFd keepAlive_;
};

} // namespace ruvo::bench
