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

// Starts a long sleep that calls itself `name`, with our environment and the extra "KEY=value"
// entries, in `directory` when one is given; its pid. Aborts when it cannot.
inline pid_t startSleep(std::string name, const std::vector<std::string>& extra, const std::string& directory = {}) {
    std::string seconds = "100000";
    std::vector<char*> argv{name.data(), seconds.data(), nullptr};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, "/bin/sleep", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) std::abort();
    return pid;
}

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
    void spawnSleep(const std::string& name, const std::vector<std::string>& extra) {
        named_.push_back(startSleep(name, extra));
    }

    // Sleeps named like node scripts that npm runs and like a database server.
    void spawnScriptsAndDatabases(int scripts, int databases) {
        for (int i = 0; i < scripts; ++i) spawnSleep("node", {"npm_lifecycle_event=dev"});
        for (int i = 0; i < databases; ++i) spawnSleep("redis-server", {});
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
