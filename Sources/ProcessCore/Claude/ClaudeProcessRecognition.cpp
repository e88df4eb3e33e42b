/*
 * Recognizes Claude Code processes in a refresh's process table and finds the terminal application
 * that hosts each one. isClaudeCode judges a single process by its executable path, name and
 * arguments. descendsFromClaude and isInsideClaudeApp walk the parent chain through the
 * DetectionContext, which lets the scanner drop processes that run under another Claude Code
 * process or inside the desktop app. terminalApp walks up from the parent and uses an
 * AncestorLookup for pids the table does not hold. Every walk is capped by a fixed step count, so
 * a cycle in parent pids cannot loop forever.
 */
#include "ProcessCore/Claude/ClaudeSessionScanner.h"

#include "ProcessCore/Model/PathTail.h"

#include <algorithm>
#include <array>

namespace ruvo {
namespace {

// Step bounds for the three ancestor walks; a walk gives up at its bound even when more ancestors
// exist.
constexpr int claudeAncestors = 16;
constexpr int claudeAppProcesses = 8;
constexpr int terminalSteps = 12;

// Linux terminal emulators have no application bundle; they are known by name.
constexpr std::array<std::string_view, 10> terminalEmulators = {
    "gnome-terminal-server", "konsole", "xterm", "kitty",          "alacritty", "foot",
    "wezterm-gui",           "ghostty", "tilix", "xfce4-terminal",
};

// Only the last path component is compared, exactly and case-sensitively, so "/usr/bin/kitty" and
// "kitty" both match.
bool isTerminalEmulator(std::string_view path) {
    std::string name = pathTail(path);
    return std::ranges::find(terminalEmulators, name) != terminalEmulators.end();
}

} // namespace

bool ClaudeSessionScanner::isClaudeCode(const RawProcess& process) {
    // A terminal carries the command it runs in its own arguments (xterm -e claude); the command runs in
    // its child, and the terminal is that child's terminal.
    if (isTerminalEmulator(process.executablePath) || isTerminalEmulator(process.executableName)) return false;
    // Any executable under a "/claude/versions/" folder counts, whatever its own name.
    if (process.executablePath.find("/claude/versions/") != std::string::npos) return true;
    if (process.executableName == "claude") return true;
    // The first argument's last component is tested, so argv[0] "/usr/local/bin/claude" matches
    // even when the executable name is something else.
    if (!process.arguments.empty() && pathTail(process.arguments.front()) == "claude") return true;
    // Any argument naming the package matches, such as a script path inside it.
    for (const auto& argument : process.arguments)
        if (argument.find("@anthropic-ai/claude-code") != std::string::npos) return true;
    return false;
}

// The walk starts at the parent, so a process is never its own Claude ancestor; it stops early at
// a pid the context does not know.
bool ClaudeSessionScanner::descendsFromClaude(const RawProcess& process, const DetectionContext& context) {
    const RawProcess* ancestor = context.process(process.parentPID);
    for (int step = 0; step < claudeAncestors && ancestor; ++step) {
        if (isClaudeCode(*ancestor)) return true;
        ancestor = context.process(ancestor->parentPID);
    }
    return false;
}

// Unlike descendsFromClaude, step 0 tests the process itself, so a process whose own path lies
// inside "/Claude.app/" is caught.
bool ClaudeSessionScanner::isInsideClaudeApp(const RawProcess& process, const DetectionContext& context) {
    const RawProcess* current = &process;
    for (int step = 0; step < claudeAppProcesses && current; ++step) {
        if (current->executablePath.find("/Claude.app/") != std::string::npos) return true;
        current = context.process(current->parentPID);
    }
    return false;
}

bool ClaudeSessionScanner::isTerminalExecutable(std::string_view path) {
    if (DetectionContext::isAppBundleExecutable(path)) return true;
    return isTerminalEmulator(path);
}

std::optional<int32_t> ClaudeSessionScanner::terminalApp(const RawProcess& process, const DetectionContext& context,
                                                         const AncestorLookup& lookup) {
    int32_t pid = process.parentPID;
    for (int step = 0; step < terminalSteps; ++step) {
        // Pids below 2 end the walk without a terminal: there is no real ancestor left to test.
        if (pid < 2) return std::nullopt;
        const RawProcess* known = context.process(pid);
        // An unknown ancestor whose path the lookup cannot give is tested as the empty string.
        std::string path;
        if (known)
            path = known->executablePath;
        else if (lookup.executablePath)
            path = lookup.executablePath(pid).value_or("");
        if (isTerminalExecutable(path)) return pid;
        if (known) {
            pid = known->parentPID;
        } else {
            // A pid that is neither in the table nor resolvable through lookup.parentPID ends the
            // walk.
            auto parent = lookup.parentPID ? lookup.parentPID(pid) : std::nullopt;
            if (!parent) return std::nullopt;
            pid = *parent;
        }
    }
    return std::nullopt;
}

} // namespace ruvo
