#pragma once

#include <QUrl>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// Hands work to other desktop programs: a terminal in a folder, a command in a new terminal window
// through a script file, a local port in the browser, a file, a folder in the file manager. Nothing is reported:
// whatever fails ends the operation silently. Main thread only.
namespace DesktopActions {

// The terminals tried after $TERMINAL, in order, by their executable names on PATH.
inline constexpr std::array<std::string_view, 8> terminals = {
    "ghostty", "warp-terminal", "kitty", "x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "xterm",
};

// One program start: the program's path, its arguments as separate words, and the working folder
// the child starts in (empty: the caller's).
struct Launch {
    std::string program;
    std::vector<std::string> arguments;
    std::string workingFolder;
    bool operator==(const Launch&) const = default;
};

// The path of the first terminal found: $TERMINAL when it is set and found, then `terminals`.
// With `toRunScript`, terminals that have no known way of running a program are passed over.
std::optional<std::string> chooseTerminal(bool toRunScript = false);

// How the terminal at `terminal` opens a window in `folder`.
Launch openFolderLaunch(const std::string& terminal, const std::string& folder);
// How it runs the script file `script` in a new window; absent when it has no known way.
std::optional<Launch> runScriptLaunch(const std::string& terminal, const std::string& script,
                                      const std::string& folder);

// $XDG_CACHE_HOME/Ruvo/Launch.
std::string scriptFolder();
// A name usable as a file name: not empty, no "/" or NUL, not made of dots only.
bool isScriptName(std::string_view name);
// The four lines that enter the folder, run the command through the user's login shell and then
// stay in an interactive login shell. `fallbackShell` stands in when SHELL is unset or empty.
std::string scriptText(const std::string& command, const std::string& folder, const std::string& fallbackShell);

void openTerminal(const std::string& folder);
void runInTerminal(const std::string& command, const std::string& folder, const std::string& name);
void openBrowser(std::uint16_t port);
// Opens the file or folder with its default program; when nothing is there, reveals its folder.
void open(const QUrl& url);
// Shows the folder selected in its parent in the desktop's file manager (org.freedesktop.FileManager1 on the session
// bus); when no file manager answers, opens the folder itself with its default program. `done`, when given, hears
// whether the file manager took it.
void reveal(const std::string& folder, std::function<void(bool shown)> done = {});

} // namespace DesktopActions

} // namespace ruvo
