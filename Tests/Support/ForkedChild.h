#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace ruvo::testing {

// The process's resident anonymous memory (heap and stacks), in KiB: what its allocations hold, without the
// pages of code that a first use of a function reads in.
inline long anonymousKiB() {
    long kib = 0;
    if (std::FILE* rollup = std::fopen("/proc/self/smaps_rollup", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, rollup))
            if (std::sscanf(line, "Anonymous: %ld", &kib) == 1) break;
        std::fclose(rollup);
    }
    return kib;
}

// Runs `body` in a forked child, whose memory the test's own allocations do not disturb, and gives what it
// returned, or how it ended otherwise.
inline std::string inAForkedChild(const std::function<std::string()>& body) {
    int ends[2];
    // Closed on exec, so that a program the body starts cannot hold the pipe open after the child has ended.
    if (::pipe2(ends, O_CLOEXEC) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::string said;
        try {
            said = body();
        } catch (...) {
            said = "threw";
        }
        for (size_t done = 0; done < said.size();) {
            const ssize_t written = ::write(ends[1], said.data() + done, said.size() - done);
            if (written <= 0) break;
            done += static_cast<size_t>(written);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) break;
        said.append(buffer, static_cast<size_t>(got));
    }
    ::close(ends[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return "no child";
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return said;
}

} // namespace ruvo::testing
