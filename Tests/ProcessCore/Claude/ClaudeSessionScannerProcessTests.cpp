/*
 * Drives the scanner against real processes: copies of a shell named claude run in temporary work
 * folders, and transcripts are written under a temporary home. Each scan reads the live table of
 * this test's descendant processes. One session is walked through needsApproval, working and ended
 * by changing file modification times, the scan's clock and the real children started through the
 * shell's input. shellChild starts each session, ourProcesses and commandLine rebuild the table
 * for every scan, and modified turns a file time into the Date the scanner reports.
 */
#include "ProcessCore/Claude/ClaudeSessionScanner.h"

#include "Base/Iso8601.h"
#include "ClaudeTestSupport.h"
#include "ProcessCore/System/LibProc.h"
#include "Support/ChildProcess.h"
#include "Support/Eventually.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace ruvo {

namespace {

using ruvo::testing::ChildProcess;
using ruvo::testing::eventually;
using ruvo::testing::TemporaryFolder;
using ruvo::testing::writeFile;
using State = ClaudeSession::State;

// A shell started under another name, in a process group of its own, that runs the lines it is sent.
ChildProcess shellChild(const std::string& executable, const std::string& folder) {
    // argv[0] is "claude" while the program is the copied executable. The loop evals each line
    // read from standard input, so the test can later start and kill children; stderr goes to
    // /dev/null.
    ChildProcess shell({.program = executable,
                        .arguments = {"claude", "-c", "exec 2>/dev/null; while read -r line; do eval \"$line\"; done"},
                        .environment = {{"PATH", "/usr/bin:/bin"}},
                        .onlyGivenEnvironment = true,
                        .directory = folder,
                        .ownGroup = true,
                        .input = true});
    EXPECT_EQ(shell.error(), 0);
    // Waits until the kernel reports the copied executable as the path and the folder as the
    // working directory, before any scan reads them.
    EXPECT_TRUE(eventually([&] {
        return LibProc::executablePath(shell.pid()) == executable && LibProc::workingDirectory(shell.pid()) == folder;
    }));
    return shell;
}

// Arguments are NUL-separated in /proc/<pid>/cmdline. An unreadable file gives an empty list.
std::vector<std::string> commandLine(int32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(in, argument, '\0')) arguments.push_back(argument);
    return arguments;
}

// The live processes below this test program, read from the kernel as a scan would.
std::vector<RawProcess> ourProcesses() {
    // Holds the current user's non-zombie processes, keyed by pid so that parents can be looked
    // up.
    std::map<int32_t, LibProc::BSDInfo> infos;
    for (int32_t pid : LibProc::userPIDs(getuid()))
        if (auto info = LibProc::bsdInfo(pid); info && !info->isZombie) infos.emplace(pid, *info);
    std::vector<RawProcess> table;
    for (const auto& [pid, info] : infos) {
        // Follows parent links for at most 32 steps toward this test's pid. A parent missing from
        // the map sets the link to 0.
        int32_t up = info.parentPID;
        for (int step = 0; step < 32 && up != getpid(); ++step) {
            auto parent = infos.find(up);
            up = parent == infos.end() ? 0 : parent->second.parentPID;
        }
        // Skips every process that is not below this program, so the user's other processes never
        // enter the table.
        if (up != getpid()) continue;
        // The environment and the last list are left empty. The executable path becomes an empty
        // string when it cannot be read.
        table.emplace_back(pid, info.parentPID, info.processGroupID, LibProc::executablePath(pid).value_or(""),
                           commandLine(pid), std::map<std::string, std::string>{}, LibProc::workingDirectory(pid),
                           info.startDate, std::vector<uint16_t>{});
    }
    return table;
}

bool hasChildNamed(int32_t parent, const std::string& name) {
    for (const auto& process : ourProcesses())
        if (process.parentPID == parent && process.executableName == name) return true;
    return false;
}

const ClaudeSession* find(const std::vector<ClaudeSession>& sessions, const std::string& id) {
    for (const auto& session : sessions)
        if (session.id == id) return &session;
    return nullptr;
}

// Converts the file's modification time to seconds since 1970 as a double, the form Date holds, so
// it can be compared with lastActivity.
Date modified(const std::string& path) {
    auto time = std::filesystem::last_write_time(path);
    auto since = std::chrono::file_clock::to_sys(time).time_since_epoch();
    return Date{std::chrono::duration<double>(since).count()};
}

TEST(ClaudeSessionScannerProcesses, FollowsARealSessionFromWorkToEnd) {
    TemporaryFolder home;
    const std::string bin = home / "bin";
    std::filesystem::create_directories(bin);
    // Copies of /bin/sh and /bin/sleep under the names claude and caffeinate, so the processes
    // carry those executable paths and names.
    std::filesystem::copy_file("/bin/sh", bin + "/claude");
    std::filesystem::copy_file("/bin/sleep", bin + "/caffeinate");
    // Canonical paths resolve symlinks in the temporary folder, so these strings match the working
    // directories the kernel reports.
    const std::string shop = std::filesystem::canonical(home.path()).string() + "/work/shop";
    const std::string api = std::filesystem::canonical(home.path()).string() + "/work/api";
    std::filesystem::create_directories(shop);
    std::filesystem::create_directories(api);

    ChildProcess shopSession = shellChild(bin + "/claude", shop);
    ChildProcess apiSession = shellChild(bin + "/claude", api);

    const std::string id = "5f0c2c1e-8a8b-4c1a-9e0a-3b2f4d5e6a7b";
    // The transcript sits under .claude/projects, in the folder projectDirectoryName gives for
    // shop, and is named by the session id.
    const std::string transcript =
        home / (".claude/projects/" + ClaudeSessionScanner::projectDirectoryName(shop) + "/" + id + ".jsonl");
    // The assistant's usage of 10 input and 3 output tokens gives the 13 tokens checked below. Its
    // pending tool_use block makes the state depend on freshness and on children.
    writeFile(
        transcript,
        R"({"type":"ai-title","sessionId":")" + id +
            R"(","aiTitle":"Fix the login form"})"
            "\n"
            R"({"type":"last-prompt","sessionId":")" +
            id +
            R"(","lastPrompt":"make the button blue"})"
            "\n"
            R"({"type":"user","sessionId":")" +
            id +
            R"(","message":{"content":"make the button blue"}})"
            "\n"
            R"({"type":"assistant","sessionId":")" +
            id +
            R"(","message":{"id":"m1","content":[{"type":"tool_use","id":"t1","name":"Edit","input":{}}],"usage":{"input_tokens":10,"output_tokens":3}},"timestamp":")" +
            formatIso8601(Date::now()) + "\"}\n");
    const std::string apiTranscript =
        home / (".claude/projects/" + ClaudeSessionScanner::projectDirectoryName(api) + "/api-session.jsonl");
    // There is no ai-title record here, so the title falls back to the last prompt. The final
    // assistant text reply leaves this session waiting for input.
    writeFile(apiTranscript,
              R"({"type":"last-prompt","sessionId":"api-1","lastPrompt":"explain the router"})"
              "\n"
              R"({"type":"assistant","sessionId":"api-1","message":{"content":[{"type":"text","text":"It routes."}]}})"
              "\n");

    ClaudeSessionScanner scanner(home.path());
    // Each scan rebuilds the process table, so children started or killed between scans are seen.
    auto scanAt = [&](Date now) { return scanner.scan(DetectionContext(ourProcesses(), home.path(), getpgrp()), now); };

    // Ten seconds after the last write, with nothing running below it: the tool call waits for approval.
    Date written = modified(transcript);
    auto sessions = scanAt(written.adding(10));
    ASSERT_EQ(sessions.size(), 2u);
    const ClaudeSession* shopFound = find(sessions, id);
    ASSERT_NE(shopFound, nullptr);
    EXPECT_EQ(shopFound->state, State::needsApproval);
    EXPECT_EQ(shopFound->title, "Fix the login form");
    EXPECT_EQ(shopFound->workingDirectory, shop);
    EXPECT_EQ(shopFound->process->pid, shopSession.pid());
    EXPECT_NEAR(shopFound->lastActivity->secondsSince1970, written.secondsSince1970, 1e-6);
    EXPECT_EQ(shopFound->tokens, 13);
    EXPECT_EQ(shopFound->resumeInvocation(), "claude --resume " + id);
    const ClaudeSession* apiFound = find(sessions, "api-1");
    ASSERT_NE(apiFound, nullptr);
    EXPECT_EQ(apiFound->state, State::waitingForInput);
    EXPECT_EQ(apiFound->title, "explain the router"); // no title: the last prompt stands in
    EXPECT_EQ(apiFound->process->pid, apiSession.pid());
    // Running sessions come out ordered by process start date.
    EXPECT_EQ(sessions[0].process->startDate <= sessions[1].process->startDate, true);

    // Touched just now: fresh, so the tool is taken to be running.
    std::filesystem::last_write_time(transcript, std::filesystem::file_time_type::clock::now());
    // Touching the transcript to now makes it fresh, so the pending tool call counts as running.
    EXPECT_EQ(find(scanAt(Date::now()), id)->state, State::working);
    // Ten seconds past the touched modification time, where freshness no longer applies.
    Date later = modified(transcript).adding(10);
    EXPECT_EQ(find(scanAt(later), id)->state, State::needsApproval);

    // A busy child moves it back to work; a caffeinate child alone does not.
    ASSERT_TRUE(shopSession.send("sleep 300 & busy=$!"));
    ASSERT_TRUE(eventually([&] { return hasChildNamed(shopSession.pid(), "sleep"); }));
    EXPECT_EQ(find(scanAt(later), id)->state, State::working);
    // wait reaps the killed sleep before caffeinate is started in the background, so only
    // caffeinate is left below the shell.
    ASSERT_TRUE(shopSession.send("kill $busy; wait $busy; " + bin + "/caffeinate 300 &"));
    ASSERT_TRUE(eventually(
        [&] { return !hasChildNamed(shopSession.pid(), "sleep") && hasChildNamed(shopSession.pid(), "caffeinate"); }));
    EXPECT_EQ(find(scanAt(later), id)->state, State::needsApproval);

    // Ended: the transcript now stands for a recently ended session, after the running ones.
    shopSession.end();
    // Jumping past recentIndexLifetime forces the recent transcript index to be rebuilt, so the
    // now unclaimed transcript shows up as ended.
    sessions = scanAt(later.adding(ClaudeSessionScanner::recentIndexLifetime + 1)); // a new index
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].id, "api-1");
    EXPECT_TRUE(sessions[0].isActive());
    EXPECT_EQ(sessions[1].id, id);
    EXPECT_EQ(sessions[1].state, State::ended);
    EXPECT_FALSE(sessions[1].isActive());
    EXPECT_EQ(sessions[1].title, "Fix the login form");
    EXPECT_NEAR(sessions[1].lastActivity->secondsSince1970, modified(transcript).secondsSince1970, 1e-6);
    // An ended session has no terminal.
    EXPECT_EQ(sessions[1].terminalPID, std::nullopt);
}

} // namespace
} // namespace ruvo
