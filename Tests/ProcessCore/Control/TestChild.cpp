// A child process for the control tests. It reports "ready <pid> [<grandchild pid>]" on descriptor
// 3 once its signal handling is in place, then waits to be signalled.
//
//   ignore-term               SIGTERM is ignored
//   record-term <file>        each SIGTERM appends "TERM" to the file; the process keeps running
//   exit-on-term <ms>         exits with status 0 that many milliseconds after a SIGTERM
//   own-group-with-child      leads a new process group and forks a grandchild into it
//   shared-group-with-child   forks a grandchild into its own, inherited, process group
//   own-group-with-children <n> ignore-term | exit-on-term <ms>
//                             leads a new process group and forks n grandchildren into it that
//                             behave as the mode of that name; the leader itself dies on SIGTERM
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

const char* recordPath = nullptr;
volatile sig_atomic_t termSeen = 0;

void recordTerm(int) {
    int fd = ::open(recordPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ssize_t ignored = ::write(fd, "TERM\n", 5);
        (void)ignored;
        ::close(fd);
    }
}

void noteTerm(int) { termSeen = 1; }

// SIGTERM is held back from before its handler is set until `awaitTerm` waits for it: one that came between the look
// at `termSeen` and a plain pause() would leave the process waiting for good.
void holdTerm(bool held) {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::sigprocmask(held ? SIG_BLOCK : SIG_UNBLOCK, &term, nullptr);
}

void awaitTerm() {
    sigset_t waiting;
    ::sigprocmask(SIG_SETMASK, nullptr, &waiting);
    sigdelset(&waiting, SIGTERM);
    while (!termSeen) ::sigsuspend(&waiting);
}

void ready(pid_t grandchild = 0) {
    std::string line = "ready " + std::to_string(::getpid());
    if (grandchild > 0) line += " " + std::to_string(grandchild);
    line += "\n";
    ssize_t ignored = ::write(3, line.data(), line.size());
    (void)ignored;
    ::close(3);
}

[[noreturn]] void waitForever() {
    for (;;) ::pause();
}

pid_t forkWaiter() {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(3);
        waitForever();
    }
    return pid;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string mode = argv[1];
    if (mode == "ignore-term") {
        std::signal(SIGTERM, SIG_IGN);
        ready();
        waitForever();
    }
    if (mode == "record-term" && argc >= 3) {
        recordPath = argv[2];
        struct sigaction action {};
        action.sa_handler = recordTerm;
        ::sigaction(SIGTERM, &action, nullptr);
        ready();
        waitForever();
    }
    if (mode == "exit-on-term" && argc >= 3) {
        long delay = std::atol(argv[2]);
        holdTerm(true);
        struct sigaction action {};
        action.sa_handler = noteTerm;
        ::sigaction(SIGTERM, &action, nullptr);
        ready();
        awaitTerm();
        timespec pause{delay / 1000, (delay % 1000) * 1000000};
        while (::nanosleep(&pause, &pause) != 0) {}
        return 0;
    }
    if (mode == "own-group-with-child") {
        ::setpgid(0, 0);
        pid_t grandchild = forkWaiter();
        ready(grandchild);
        waitForever();
    }
    if (mode == "own-group-with-children" && argc >= 4) {
        ::setpgid(0, 0);
        int count = std::atoi(argv[2]);
        std::string behaviour = argv[3];
        long delay = argc >= 5 ? std::atol(argv[4]) : 0;
        // Set before the forks, so no grandchild is ever without it.
        holdTerm(true);
        struct sigaction action {};
        action.sa_handler = behaviour == "ignore-term" ? SIG_IGN : noteTerm;
        ::sigaction(SIGTERM, &action, nullptr);
        pid_t first = 0;
        for (int i = 0; i < count; ++i) {
            pid_t pid = ::fork();
            if (pid == 0) {
                ::close(3);
                awaitTerm();
                timespec pause{delay / 1000, (delay % 1000) * 1000000};
                while (::nanosleep(&pause, &pause) != 0) {}
                return 0;
            }
            if (first == 0) first = pid;
        }
        std::signal(SIGTERM, SIG_DFL);
        holdTerm(false);
        ready(first);
        waitForever();
    }
    if (mode == "shared-group-with-child") {
        pid_t grandchild = forkWaiter();
        ready(grandchild);
        waitForever();
    }
    return 2;
}
