/*
 * Carries out `Subprocess::run`. Owned argument and environment strings are turned into argv and
 * envp. Spawn file actions point standard input at /dev/null, and each output stream at /dev/null,
 * a given descriptor or the write end of a non-blocking pipe. The program is spawned as a group
 * leader and watched by `Child`, which reaps it on every exit path, throws included. A loop then
 * reaps without blocking and polls the pipes and any process descriptor. At the time limit it
 * sends SIGTERM, then SIGKILL after the grace. Each pipe's `Capture` appends into the Result's
 * strings up to the capture limit.
 */
#include "ProcessCore/System/Subprocess.h"

#include "Base/SpawnSetup.h"
#include "Base/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace ruvo {
namespace {

using Clock = std::chrono::steady_clock;

// The reading end of one captured stream.
struct Capture {
    UniqueFd fd;
    // Points into the Result being built in run, which outlives every Capture.
    std::string* text;
    size_t limit;

    // Takes what the pipe holds now, keeping bytes up to the limit; false once the stream has ended.
    bool drain() {
        char buffer[16384];
        for (;;) {
            ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
            if (count > 0) {
                // Bytes beyond the limit are still read and thrown away, so the pipe keeps
                // emptying. With a limit of 65536, 65000 held and 1000 read, 536 are kept.
                size_t room = limit > text->size() ? limit - text->size() : 0;
                text->append(buffer, std::min(room, static_cast<size_t>(count)));
                continue;
            }
            // End of file: the writers have all closed.
            if (count == 0) return false;
            if (errno == EINTR) continue;
            // EAGAIN means the pipe is empty for now; any other error also ends the stream.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }
};

[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Reaps the child on every way out, killing its group first when it has not ended yet.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    // A reaped child needs nothing. Otherwise it is killed and waited for without WNOHANG,
    // retrying on EINTR, so no zombie is left behind.
    ~Child() {
        if (reaped_) return;
        signal(SIGKILL);
        int status;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Until the child is reaped neither its pid nor its group id can name another process.
    void signal(int number) const {
        ::kill(-pid_, number);
        ::kill(pid_, number);
    }
    // With `wait` false, WNOHANG makes a running child return 0 and give false. Only collecting
    // this pid gives true and marks it reaped, so the destructor does nothing after that.
    bool reap(int& status, bool wait) {
        for (;;) {
            pid_t result = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
            if (result == pid_) return reaped_ = true;
            if (result < 0 && errno == EINTR) continue;
            if (result < 0) fail(errno, "waitpid");
            return false;
        }
    }

private:
    pid_t pid_;
    bool reaped_ = false;
};

// -1 tells poll to wait without limit. Rounding up keeps poll from waking just short of the
// deadline: 1.2 ms left gives 2, and a passed deadline gives 0.
int millisecondsUntil(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max()) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

} // namespace

Subprocess::Environment Subprocess::currentEnvironment() {
    Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        size_t equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        // The split is at the first "=", so "A=b=c" gives name A and value "b=c". emplace keeps an
        // earlier value for a repeated name.
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

Subprocess::Result Subprocess::run() const {
    // argv and envp point into `words` and `entries`, which must stay alive until posix_spawn
    // returns.
    std::vector<std::string> words{executable};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment)
        if (!name.empty() && name.find('=') == std::string::npos) entries.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    Result result;
    std::vector<Capture> captures;
    // Write ends, closed in this process once the child holds its copies.
    std::vector<UniqueFd> writeEnds;
    // A group of its own, so that a time-out also ends what the program started.
    SpawnSetup setup(SpawnSetup::Detach::processGroup);
    if (setup.error() != 0) fail(setup.error(), "posix_spawn");
    posix_spawn_file_actions_t* actions = setup.actions();
    posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::pair<Stream, int> streams[] = {{output, STDOUT_FILENO}, {errorOutput, STDERR_FILENO}};
    for (const auto& [mode, target] : streams) {
        // A given descriptor for standard error wins over the errorOutput mode.
        if (target == STDERR_FILENO && errorOutputFile) {
            posix_spawn_file_actions_adddup2(actions, *errorOutputFile, target);
            continue;
        }
        if (mode == Stream::discard) {
            posix_spawn_file_actions_addopen(actions, target, "/dev/null", O_WRONLY, 0);
            continue;
        }
        // O_CLOEXEC keeps both ends out of the child except for the dup2 copy on its stream. The
        // read end is then made non-blocking so that drain returns once the pipe is empty.
        auto pipe = makePipe(O_CLOEXEC);
        if (!pipe) fail(pipe.error(), "pipe");
        ::fcntl(pipe->readEnd.get(), F_SETFL, O_NONBLOCK);
        posix_spawn_file_actions_adddup2(actions, pipe->writeEnd.get(), target);
        writeEnds.push_back(std::move(pipe->writeEnd));
        captures.push_back(Capture{std::move(pipe->readEnd),
                                   target == STDOUT_FILENO ? &result.output : &result.errorOutput, captureLimit});
    }

    if (workingDirectory) posix_spawn_file_actions_addchdir_np(actions, workingDirectory->c_str());

    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, executable.c_str(), actions, setup.attributes(), argv.data(), envp.data());
    // Our write ends close right after the spawn. The pipes reach end of file once the child and
    // whatever inherited its streams have closed theirs.
    writeEnds.clear();
    if (spawned != 0) fail(spawned, "cannot start " + executable);

    // From here on, every way out of run, a throw included, reaps the child.
    Child child(pid);
    // Without pidfd support the exit is noticed by polling.
    UniqueFd exitNotice = processDescriptor(pid);
    // Milliseconds between reap checks when no process descriptor tells of the exit.
    constexpr int pollingInterval = 20;

    enum class Phase { running, terminating, killed } phase = Phase::running;
    Clock::time_point deadline = Clock::now() + timeLimit;
    int status = 0;
    while (!child.reap(status, false)) {
        // The first deadline starts the SIGTERM grace. The second sends SIGKILL and sets no
        // further deadline, so there is no third escalation.
        if (Clock::now() >= deadline) {
            if (phase == Phase::running) {
                result.timedOut = true;
                child.signal(SIGTERM);
                phase = Phase::terminating;
                deadline = Clock::now() + terminationGrace;
            } else {
                child.signal(SIGKILL);
                phase = Phase::killed;
                deadline = Clock::time_point::max();
            }
            // Goes straight back to try reaping after each signal.
            continue;
        }
        std::vector<pollfd> watched;
        for (const auto& capture : captures) watched.push_back(pollfd{capture.fd.get(), POLLIN, 0});
        if (exitNotice) watched.push_back(pollfd{exitNotice.get(), POLLIN, 0});
        int timeout = millisecondsUntil(deadline);
        // Without a process descriptor, poll never sleeps past 20 ms: 5000 ms left still becomes
        // 20, so the exit is noticed soon after it happens.
        if (!exitNotice && (timeout < 0 || timeout > pollingInterval)) timeout = pollingInterval;
        int ready = ::poll(watched.data(), watched.size(), timeout);
        if (ready < 0 && errno != EINTR) fail(errno, "poll");
        // A time-out or EINTR goes back to the reap check.
        if (ready <= 0) continue;
        for (size_t i = 0; i < captures.size(); ++i) {
            if (watched[i].revents == 0) continue;
            // A stream that ended or failed is closed and dropped from the watched set.
            if (!captures[i].drain()) captures[i].fd.reset();
        }
        std::erase_if(captures, [](const Capture& capture) { return !capture.fd; });
    }
    // What the program wrote before it ended is in the pipes now; its children's later output is not waited for.
    for (auto& capture : captures) capture.drain();

    // Without WUNTRACED, waitpid returns only for an exit or a fatal signal.
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace ruvo
