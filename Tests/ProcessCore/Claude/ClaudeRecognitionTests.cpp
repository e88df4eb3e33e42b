/*
 * Tests ClaudeSessionScanner's process recognition on hand-built process tables. The cases cover
 * which executables and argument lists count as Claude Code, and how far up the parent chain
 * descendsFromClaude and isInsideClaudeApp look. They also cover which ancestor terminalApp
 * reports as the terminal hosting a session. For pids outside the table, terminalApp asks an
 * AncestorLookup; FakeKernel supplies canned answers, and the system lookup is compared with the
 * test process's own executable and parent.
 */
#include "ProcessCore/Claude/ClaudeSessionScanner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>

namespace ruvo {
namespace {

using Scanner = ClaudeSessionScanner;

// Only pid, parent, executable and arguments vary here; the third constructor argument is set to
// the pid and the rest are fixed.
RawProcess process(int32_t pid, int32_t parent, std::string exe, std::vector<std::string> arguments = {}) {
    return RawProcess(pid, parent, pid, std::move(exe), std::move(arguments), {}, std::nullopt, Date{1}, {});
}

TEST(ClaudeRecognition, IsClaudeCode) {
    // The cases show exact, case-sensitive matching. An executable named claude, or one in a
    // claude/versions folder, counts. So does a node running the claude-code cli.js or a first
    // argument ending in /claude. Names that merely start with claude, a capitalised Claude, an
    // empty path, or claude as a later argument of another program do not.
    const std::pair<RawProcess, bool> cases[] = {
        {process(10, 1, "/Users/u/.local/share/claude/versions/1.0.80"), true},
        {process(10, 1, "/home/u/.local/bin/claude", {"claude"}), true},
        {process(10, 1, "/usr/bin/node", {"node", "/opt/homebrew/lib/node_modules/@anthropic-ai/claude-code/cli.js"}),
         true},
        {process(10, 1, "/usr/bin/node", {"node", "server.js"}), false},
        {process(10, 1, "/usr/bin/node", {"/usr/local/bin/claude", "--resume"}), true},
        {process(10, 1, "/usr/bin/node", {"/usr/local/bin/claude-dev"}), false},
        {process(10, 1, "/usr/bin/claude-desktop"), false},
        {process(10, 1, "/opt/Claude/claude"), true},
        {process(10, 1, "/usr/bin/Claude"), false},
        {process(10, 1, ""), false},
        {process(10, 1, "/usr/bin/python3", {"python3", "-m", "x", "claude"}), false},
        // A terminal names the command it runs in its own arguments; the command is its child.
        {process(10, 1, "/usr/bin/xterm",
                 {"xterm", "-e", "node", "/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"}),
         false},
        {process(10, 1, "/usr/bin/kitty", {"claude"}), false},
        {process(10, 1, "/usr/libexec/gnome-terminal-server", {"/usr/local/bin/claude"}), false},
    };
    for (const auto& [p, expected] : cases)
        EXPECT_EQ(Scanner::isClaudeCode(p), expected) << p.executablePath << " " << p.arguments.size();
}

// 200 is Claude Code; 201 ... 220 descend from it, each the child of the one before.
DetectionContext chain(const std::string& rootExecutable) {
    std::vector<RawProcess> table = {process(200, 1, rootExecutable)};
    for (int32_t pid = 201; pid <= 220; ++pid) table.push_back(process(pid, pid - 1, "/bin/zsh"));
    return DetectionContext(table, "/home/u", 1);
}

// claudeAt(pid) is a claude process whose parent is pid. With parent 215, the ancestors run from
// 215 (1st) down to 200 (16th), the last one examined.
TEST(ClaudeRecognition, DescendsFromClaudeWithinSixteenAncestors) {
    auto context = chain("/home/u/.local/bin/claude");
    auto claudeAt = [&](int32_t pid) { return process(999, pid, "/home/u/.local/bin/claude"); };
    EXPECT_TRUE(Scanner::descendsFromClaude(claudeAt(200), context));
    EXPECT_TRUE(Scanner::descendsFromClaude(claudeAt(215), context));          // 200 is the 16th ancestor
    EXPECT_FALSE(Scanner::descendsFromClaude(claudeAt(216), context));         // 200 would be the 17th
    EXPECT_FALSE(Scanner::descendsFromClaude(*context.process(200), context)); // itself does not count
    EXPECT_FALSE(Scanner::descendsFromClaude(claudeAt(4242), context));        // unknown parent
}

// The first case matches with no ancestor at all, because the process's own path lies inside
// Claude.app. The others depend on the chain's root 200 being the app's executable.
TEST(ClaudeRecognition, InsideClaudeAppWithinSevenAncestors) {
    auto context = chain("/Applications/Claude.app/Contents/MacOS/Claude");
    auto claudeAt = [&](int32_t pid) { return process(999, pid, "/usr/local/bin/claude"); };
    EXPECT_TRUE(
        Scanner::isInsideClaudeApp(process(999, 1, "/Applications/Claude.app/Contents/Resources/claude"), context));
    EXPECT_TRUE(Scanner::isInsideClaudeApp(claudeAt(206), context));  // 200 is the 7th ancestor
    EXPECT_FALSE(Scanner::isInsideClaudeApp(claudeAt(207), context)); // the 8th is not looked at
    EXPECT_FALSE(Scanner::isInsideClaudeApp(claudeAt(4242), context));
}

// Kernel answers for processes the scan's table does not hold.
struct FakeKernel {
    std::map<int32_t, std::pair<std::string, int32_t>> processes; // pid -> (path, parent)
    // Both lambdas capture this, so the lookup must not outlive the FakeKernel; an unknown pid
    // gives nullopt from either.
    Scanner::AncestorLookup lookup() const {
        return {
            [this](int32_t pid) -> std::optional<std::string> {
                auto it = processes.find(pid);
                return it == processes.end() ? std::nullopt : std::optional(it->second.first);
            },
            [this](int32_t pid) -> std::optional<int32_t> {
                auto it = processes.find(pid);
                return it == processes.end() ? std::nullopt : std::optional(it->second.second);
            },
        };
    }
};

TEST(ClaudeRecognition, TerminalApp) {
    FakeKernel kernel;
    // Pid 98 exists only in the fake kernel, so the walk crosses it to reach the terminal 97 in
    // the table.
    kernel.processes[98] = {"/usr/bin/login", 97};
    kernel.processes[60] = {"", 1};
    struct Case {
        const char* name;
        std::vector<RawProcess> table;
        std::optional<int32_t> expected;
    };
    const std::string terminal = "/Applications/Utilities/Terminal.app/Contents/MacOS/Terminal";
    // An executable inside a .framework is passed over in favour of the app that holds it (95). A
    // claude inside its own bundle, or a multiplexer whose parent is 1, gives no answer. A
    // terminal emulator is recognised by name even with parent 2. An ancestor unknown to both the
    // table and the kernel, or with an empty path, ends the walk without an answer.
    const Case cases[] = {
        {"through another user's login",
         {process(100, 99, "/usr/local/bin/claude"), process(99, 98, "/bin/zsh"), process(97, 1, terminal)},
         97},
        {"frameworks are passed over",
         {process(100, 99, "/usr/local/bin/claude"),
          process(99, 95, "/Applications/Editor.app/Contents/Frameworks/Tools.framework/Versions/A/Tools"),
          process(95, 1, "/Applications/Editor.app/Contents/MacOS/Editor")},
         95},
        {"its own bundle does not count", {process(100, 1, "/Applications/X.app/Contents/MacOS/claude")}, std::nullopt},
        {"multiplexer started by launchd",
         {process(100, 99, "/usr/local/bin/claude"), process(99, 90, "/bin/zsh"), process(90, 1, "/usr/bin/tmux")},
         std::nullopt},
        {"terminal emulator by name",
         {process(100, 99, "/usr/local/bin/claude"), process(99, 80, "/usr/bin/bash"),
          process(80, 2, "/usr/libexec/gnome-terminal-server")},
         80},
        {"unknown ancestor without kernel answer",
         {process(100, 99, "/usr/local/bin/claude"), process(99, 55, "/bin/sh")},
         std::nullopt},
        {"unknown ancestor with an empty path", {process(100, 60, "/usr/local/bin/claude")}, std::nullopt},
    };
    for (const auto& c : cases) {
        DetectionContext context(c.table, "/home/u", 1);
        // The kernel outlives the loop, so the lookup's captured pointer stays valid for every
        // case.
        EXPECT_EQ(Scanner::terminalApp(*context.process(100), context, kernel.lookup()), c.expected) << c.name;
    }
}

// build(n) puts n shells between claude (100) and the terminal. With 11 shells the walk visits 101
// to 111 and reaches kitty at 112 on step 12. With 12 shells the terminal sits at 113, step 13,
// and is not reached. Every pid is in the table, so {} serves as the lookup.
TEST(ClaudeRecognition, TerminalWalkStopsAfterTwelveSteps) {
    const std::string terminal = "/usr/bin/kitty";
    auto build = [&](int shells) {
        std::vector<RawProcess> table = {process(100, 101, "/usr/local/bin/claude")};
        for (int i = 0; i < shells; ++i) table.push_back(process(101 + i, 102 + i, "/bin/sh"));
        table.push_back(process(101 + shells, 1, terminal));
        return DetectionContext(table, "/home/u", 1);
    };
    auto eleven = build(11); // the terminal is the 12th step
    EXPECT_EQ(Scanner::terminalApp(*eleven.process(100), eleven, {}), 112);
    auto twelve = build(12);
    EXPECT_EQ(Scanner::terminalApp(*twelve.process(100), twelve, {}), std::nullopt);
}

// Checks the system lookup against /proc/self/exe and getppid for the test process itself; a
// negative pid yields no parent.
TEST(ClaudeRecognition, SystemLookupReadsTheKernel) {
    auto lookup = Scanner::AncestorLookup::system();
    std::error_code error;
    auto own = std::filesystem::read_symlink("/proc/self/exe", error);
    ASSERT_FALSE(error);
    EXPECT_EQ(lookup.executablePath(getpid()), own.string());
    EXPECT_EQ(lookup.parentPID(getpid()), getppid());
    EXPECT_EQ(lookup.parentPID(-5), std::nullopt);
}

} // namespace
} // namespace ruvo
