#include "Base/SpawnSetup.h"

#include "Base/UniqueFd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ruvo {
namespace {

// The lines of the child's /proc status, by name; the last column where a line has several.
std::map<std::string, std::string> childStatus(SpawnSetup::Detach detach) {
    SpawnSetup setup(detach);
    EXPECT_EQ(setup.error(), 0);
    auto pipe = makePipe(O_CLOEXEC);
    EXPECT_TRUE(pipe.has_value());
    posix_spawn_file_actions_adddup2(setup.actions(), pipe->writeEnd.get(), STDOUT_FILENO);
    char program[] = "/bin/cat";
    char file[] = "/proc/self/status";
    char* argv[] = {program, file, nullptr};
    pid_t pid = -1;
    // Spawned by hand: the set-up under test is what the child starts with.
    EXPECT_EQ(::posix_spawn(&pid, program, setup.actions(), setup.attributes(), argv, environ), 0);
    pipe->writeEnd.reset();

    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe->readEnd.get(), buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}

    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream values(line.substr(colon + 1));
        std::string value;
        for (std::string word; values >> word;) value = word;
        fields[line.substr(0, colon)] = value;
    }
    return fields;
}

// Signals 1 to 31 as bits of a /proc signal mask.
constexpr unsigned long long standardSignals = 0x7fffffffULL;

// Ignores one signal and blocks another in this thread for the test's length.
class SpawnSetupUnderDisturbedSignals : public ::testing::Test {
protected:
    void SetUp() override {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGUSR1, &ignore, &previousAction_);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR2);
        ::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask_);
    }
    void TearDown() override {
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        ::sigaction(SIGUSR1, &previousAction_, nullptr);
    }

private:
    struct sigaction previousAction_ {};
    sigset_t previousMask_{};
};

TEST_F(SpawnSetupUnderDisturbedSignals, ChildStartsWithDefaultSignalsInItsOwnGroupOrSession) {
    const std::string pgid = std::to_string(::getpgrp());
    const std::string sid = std::to_string(::getsid(0));
    struct Case {
        SpawnSetup::Detach detach;
        bool ownSession;
    };
    for (auto [detach, ownSession] :
         {Case{SpawnSetup::Detach::processGroup, false}, Case{SpawnSetup::Detach::session, true}}) {
        SCOPED_TRACE(ownSession ? "session" : "process group");
        auto fields = childStatus(detach);
        ASSERT_TRUE(fields.contains("NSpid"));
        // The C library keeps its own real-time signals past the standard ones ignored.
        EXPECT_EQ(std::stoull(fields["SigIgn"], nullptr, 16) & standardSignals, 0u) << fields["SigIgn"];
        EXPECT_EQ(std::stoull(fields["SigBlk"], nullptr, 16), 0u) << fields["SigBlk"];
        EXPECT_EQ(fields["NSpgid"], fields["NSpid"]);
        EXPECT_NE(fields["NSpgid"], pgid);
        if (ownSession)
            EXPECT_EQ(fields["NSsid"], fields["NSpid"]);
        else
            EXPECT_EQ(fields["NSsid"], sid);
    }
}

} // namespace
} // namespace ruvo
