#pragma once

#include "Base/UniqueFd.h"
#include "Support/ChildProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::bench {

// A long sleep that calls itself `name`, with our environment and the `extra` variables, in `directory`
// when one is given; killed when it goes away. Aborts when it cannot start.
inline testing::ChildProcess startSleep(std::string name, std::map<std::string, std::string> extra,
                                        std::optional<std::string> directory = std::nullopt) {
    testing::ChildProcess sleep({.program = "/bin/sleep",
                                 .arguments = {std::move(name), "100000"},
                                 .environment = std::move(extra),
                                 .directory = std::move(directory)});
    if (!sleep.started()) std::abort();
    return sleep;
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
            // Forked, not started through the child-process helper: hundreds of copies of this
            // process that only wait for a pipe's end cost no program start each.
            pid_t pid = fork();
            if (pid < 0) std::abort();
            if (pid == 0) {
                ends->writeEnd.reset();
                if (i % listenerEvery == 0) listenOnLoopback();
                char byte;
                while (read(ends->readEnd.get(), &byte, 1) != 0) {}
                _exit(0);
            }
            forked_.push_back(pid);
        }
        keepAlive_ = std::move(ends->writeEnd);
    }

    ~Population() {
        keepAlive_.reset();
        // The sleeps hold the pipe's end too (they inherit it), so they go first.
        named_.clear();
        for (pid_t pid : forked_) waitpid(pid, nullptr, 0);
    }

    Population(const Population&) = delete;
    Population& operator=(const Population&) = delete;

    // Starts a sleep that calls itself `name`, with our environment and the `extra` variables.
    void spawnSleep(const std::string& name, const std::map<std::string, std::string>& extra) {
        named_.push_back(startSleep(name, extra));
    }

    // Sleeps named like node scripts that npm runs and like a database server.
    void spawnScriptsAndDatabases(int scripts, int databases) {
        for (int i = 0; i < scripts; ++i) spawnSleep("node", {{"npm_lifecycle_event", "dev"}});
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
    std::vector<testing::ChildProcess> named_;
    UniqueFd keepAlive_;
};

} // namespace ruvo::bench
