/*
 * Checks Subprocess by running small /bin/sh scripts and the env tool, then reading what run()
 * returns: captured output and error text, the exit status or ending signal, and whether the time
 * limit was hit. script() gives each program both streams captured, a fixed PATH and a 30-second
 * limit, so each test changes only the fields it is about. ended() asks LibProc about a pid that a
 * script printed, which lets the timeout tests check that the program's own children ended too.
 */
#include "ProcessCore/System/LibProc.h"
#include "ProcessCore/System/Subprocess.h"

#include "Support/Eventually.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <system_error>

namespace ruvo {
namespace {

using namespace std::chrono_literals;

// A small script run by /bin/sh as the program itself; `words` become "$1", "$2", ...
Subprocess script(const std::string& text, std::vector<std::string> words = {}) {
    Subprocess program;
    program.executable = "/bin/sh";
    // "sh" fills $0 for the -c text, so the first of `words` becomes $1; without it that word
    // would be taken as $0 and be missing from "$@".
    program.arguments = {"-c", text, "sh"};
    program.arguments.insert(program.arguments.end(), words.begin(), words.end());
    // The environment is passed exactly as given, so PATH must be set here for the scripts to find
    // head, tr, sleep and readlink.
    program.environment = {{"PATH", "/usr/bin:/bin"}};
    program.output = Subprocess::Stream::capture;
    program.errorOutput = Subprocess::Stream::capture;
    program.timeLimit = 30s;
    return program;
}

// Gone, or left only as a zombie for its new parent to collect.
bool ended(pid_t pid) {
    auto info = LibProc::bsdInfo(pid);
    return !info || info->isZombie;
}

TEST(Subprocess, CapturesBothStreamsAndTheExitStatus) {
    auto result = script("echo out; echo err >&2; exit 3").run();
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.signal, 0);
    EXPECT_FALSE(result.timedOut);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.output, "out\n");
    EXPECT_EQ(result.errorOutput, "err\n");
    EXPECT_TRUE(script("true").run().succeeded());
}

TEST(Subprocess, WordsReachTheProgramUnchangedWithoutAShell) {
    // Each word would change if a shell parsed it: the space splits, $HOME expands, the quote ends
    // a string, * globs, the empty word vanishes and the newline ends a command.
    const std::vector<std::string> words = {"a b", "$HOME", "'; rm -rf x", "*", "", "line\nbreak"};
    auto result = script(R"(for word in "$@"; do printf '[%s]' "$word"; done)", words).run();
    EXPECT_EQ(result.output, "[a b][$HOME]['; rm -rf x][*][][line\nbreak]");
}

TEST(Subprocess, TheEnvironmentIsExactlyTheOneGiven) {
    Subprocess program;
    program.executable = "/usr/bin/env";
    // The expected output drops the name holding '=' and the empty name, and lists A before B
    // although B was given first.
    program.environment = {{"B", "2"}, {"A", "one two"}, {"BAD=NAME", "x"}, {"", "y"}};
    program.output = Subprocess::Stream::capture;
    EXPECT_EQ(program.run().output, "A=one two\nB=2\n");
}

TEST(Subprocess, StandardInputAndDiscardedStreamsAreTheNullDevice) {
    // cat reads standard input; from the null device it meets end of file at once, so "done"
    // follows straight after.
    auto program = script("readlink /proc/self/fd/0; readlink /proc/self/fd/2; cat; echo done");
    program.errorOutput = Subprocess::Stream::discard;
    EXPECT_EQ(program.run().output, "/dev/null\n/dev/null\ndone\n");

    // fd 3 keeps the program's own standard output while readlink writes to the captured error stream.
    program = script("readlink /proc/self/fd/3 3>&1 >&2; echo lost");
    program.output = Subprocess::Stream::discard;
    auto result = program.run();
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errorOutput, "/dev/null\n");
}

TEST(Subprocess, OutputPastTheLimitIsDrainedNotKept) {
    // Far more than a pipe holds: a program that is not drained would stall on its writes.
    auto program = script("head -c 1048576 /dev/zero | tr '\\0' x >&2; echo finished");
    program.captureLimit = 1000;
    auto result = program.run();
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.errorOutput, std::string(1000, 'x'));
    EXPECT_EQ(result.output, "finished\n");
}

TEST(Subprocess, AProgramPastItsLimitGetsTerminatedWithItsChildren) {
    // The program reports its child, then both wait; SIGTERM ends them.
    auto program = script("sleep 1000 & echo $!; wait");
    program.timeLimit = 200ms;
    auto result = program.run();
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.exitStatus, std::nullopt);
    EXPECT_EQ(result.signal, SIGTERM);
    pid_t child = std::stoi(result.output);
    EXPECT_TRUE(testing::eventually([&] { return ended(child); })) << "the program's own child was left running";
}

TEST(Subprocess, AProgramThatIgnoresTerminationIsKilledAfterTheGrace) {
    // trap '' TERM makes the shell ignore SIGTERM, so only the SIGKILL sent after the 200 ms grace
    // can end it.
    auto program = script("trap '' TERM; echo ready; while :; do sleep 1; done");
    program.timeLimit = 200ms;
    program.terminationGrace = 200ms;
    auto result = program.run();
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_EQ(result.output, "ready\n");
}

TEST(Subprocess, AnEndedProgramIsNotWaitedForWhileItsChildHoldsTheOutput) {
    // The background sleep keeps the output pipe open after the shell exits; run must still return
    // with status 0 rather than wait out the 30-second limit.
    auto result = script("sleep 1000 & echo $!").run();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    pid_t child = std::stoi(result.output);
    // A pid above 1 guards the kill below, since kill with 0 or -1 would signal a whole process
    // group or every process.
    ASSERT_GT(child, 1);
    ::kill(child, SIGKILL);
}

TEST(Subprocess, ASignalEndingTheProgramIsReported) {
    auto result = script("kill -KILL $$").run();
    EXPECT_EQ(result.exitStatus, std::nullopt);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_FALSE(result.timedOut);
}

TEST(Subprocess, AProgramThatCannotStartIsAnError) {
    Subprocess program;
    program.executable = "/nonexistent/ruvo-tool";
    try {
        program.run();
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
    program.executable = "relative-name";
    EXPECT_THROW(program.run(), std::system_error) << "no search along PATH";
}

TEST(Subprocess, CurrentEnvironmentReadsThisProcess) {
    ::setenv("RUVO_SUBPROCESS_TEST", "a=b", 1);
    // The value contains '=', so the entry must be split at its first '=' for the value to read
    // back whole.
    auto environment = Subprocess::currentEnvironment();
    ::unsetenv("RUVO_SUBPROCESS_TEST");
    EXPECT_EQ(environment["RUVO_SUBPROCESS_TEST"], "a=b");
}

} // namespace
} // namespace ruvo
