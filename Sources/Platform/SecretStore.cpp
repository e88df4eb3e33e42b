/*
 * Looks up a secret by spawning secret-tool in a process group of its own, with its output on a
 * pipe. It reads to end of file and then waits for the exit. One deadline, fixed before the spawn,
 * bounds both the reading and the waiting. A read that ends early, an overrun or a failed exit
 * kills the group, reaps the child and wipes what was read.
 */
#include "Platform/SecretStore.h"

#include "Base/FileIO.h"
#include "Base/SpawnSetup.h"
#include "Base/UniqueFd.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ruvo::SecretStore {
namespace {

// A secret longer than this is not a credential; the lookup is abandoned.
constexpr size_t maximumSecretSize = 1 << 20;

using Clock = std::chrono::steady_clock;

int remainingMilliseconds(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The result is capped at a minute so the int that poll takes cannot overflow; the loops call
    // again, so a later deadline is still reached.
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// Waits for the child until the deadline; true with its status when it exited in time.
bool waitUntil(pid_t pid, Clock::time_point deadline, int& status) {
    UniqueFd pidfd = processDescriptor(pid);
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) return false;
        if (Clock::now() >= deadline) return false;
        if (pidfd.get() < 0) {
            // Without a process descriptor the output has already ended, so the exit is at hand.
            if (::waitpid(pid, &status, 0) == pid) return true;
            if (errno != EINTR) return false;
            continue;
        }
        // The descriptor becomes readable when the child exits; poll's result is not checked
        // because the waitpid at the top of the loop decides.
        pollfd entry{pidfd.get(), POLLIN, 0};
        ::poll(&entry, 1, remainingMilliseconds(deadline));
    }
}

void killAndReap(pid_t pid) {
    // The child leads its own process group, which holds only what it started.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

void wipe(std::string& text) {
    // Zeroing the bytes before clear matters, since clear leaves the old bytes in the buffer.
    if (!text.empty()) explicit_bzero(text.data(), text.size());
    text.clear();
}

} // namespace

std::optional<std::string> genericPassword(const std::string& service, const std::optional<std::string>& account,
                                           std::chrono::milliseconds timeLimit) {
    auto tool = findOnPath("secret-tool");
    if (!tool) return std::nullopt;
    const auto deadline = Clock::now() + timeLimit;

    std::vector<std::string> arguments{*tool, "lookup", "service", service};
    if (account) {
        arguments.push_back("account");
        arguments.push_back(*account);
    }
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    auto pipe = makePipe(O_CLOEXEC);
    if (!pipe) return std::nullopt;
    UniqueFd& readEnd = pipe->readEnd;
    UniqueFd& writeEnd = pipe->writeEnd;

    pid_t pid = -1;
    {
        SpawnSetup setup(SpawnSetup::Detach::processGroup);
        if (setup.error() != 0) return std::nullopt;
        posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(setup.actions(), writeEnd.get(), STDOUT_FILENO);
        posix_spawn_file_actions_addopen(setup.actions(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        int spawned = ::posix_spawn(&pid, tool->c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
        // The parent's copy of the write end must close here, or the read below would never see
        // end of file.
        writeEnd.reset();
        if (spawned != 0) return std::nullopt;
    }

    std::string secret;
    char chunk[4096];
    bool complete = false;
    for (;;) {
        pollfd entry{readEnd.get(), POLLIN, 0};
        int ready = ::poll(&entry, 1, remainingMilliseconds(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        ssize_t n = ::read(readEnd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (n == 0) {
            complete = true;
            break;
        }
        secret.append(chunk, static_cast<size_t>(n));
        // Past the limit, `complete` stays false, so the child is killed and the partial text
        // wiped.
        if (secret.size() > maximumSecretSize) break;
    }
    explicit_bzero(chunk, sizeof chunk);
    readEnd.reset();

    int status = 0;
    // The wait comes only after end of file, so a child blocked on a full pipe never stalls it.
    if (!complete || !waitUntil(pid, deadline, status)) {
        killAndReap(pid);
        wipe(secret);
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        wipe(secret);
        return std::nullopt;
    }
    return secret;
}

} // namespace ruvo::SecretStore
