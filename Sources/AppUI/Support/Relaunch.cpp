/*
 * Starts a detached shell helper that waits for a given process to end and then execs a program,
 * so the application can quit and come back. relaunch uses spawnHelper with the current process
 * id, and calls the quit callback only after the helper has started; if spawning fails, nothing
 * quits.
 */
#include "AppUI/Support/Relaunch.h"

#include "AppUI/Support/PopoverLog.h"
#include "Base/SpawnSetup.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

// The helper inherits this process's environment.
extern char** environ;

namespace ruvo {
namespace {

// A zombie has ended too: its parent may not have collected it yet.
constexpr const char* script = "while read -r stat 2>/dev/null < \"/proc/$1/stat\"; do\n"
                               "  state=${stat##*) }; state=${state%% *}\n"
                               "  if [ \"$state\" = Z ] || [ \"$state\" = X ]; then break; fi\n"
                               "  sleep 0.1\n"
                               "done\n"
                               "exec \"$0\"\n";

} // namespace

namespace Relaunch {

const char* const helperScript = script;

std::expected<pid_t, std::string> spawnHelper(const std::string& program, pid_t waitFor, const std::string& shell) {
    SpawnSetup setup(SpawnSetup::Detach::session);
    if (setup.error() != 0) return std::unexpected(std::string("posix_spawn: ") + std::strerror(setup.error()));
    // The helper reads stdin from /dev/null, and every descriptor from 3 upwards is closed in it,
    // so it keeps none of this process's files open.
    posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3);

    std::string pidText = std::to_string(waitFor);
    // After -c and the script text, the shell assigns the next arguments to $0 and $1: the program
    // path and the id of the process it waits on.
    char* argv[] = {const_cast<char*>(shell.c_str()),   const_cast<char*>("-c"), const_cast<char*>(script),
                    const_cast<char*>(program.c_str()), pidText.data(),          nullptr};
    pid_t child = 0;
    int error = posix_spawn(&child, shell.c_str(), setup.actions(), setup.attributes(), argv, environ);
    if (error != 0) return std::unexpected(shell + ": " + std::strerror(error));
    return child;
}

bool relaunch(const std::string& program, const std::function<void()>& quit, const std::string& shell) {
    if (program.empty()) {
        qCWarning(popoverLog) << "Relaunch: the program's own path is unknown; staying open";
        return false;
    }
    auto helper = spawnHelper(program, ::getpid(), shell);
    if (!helper) {
        qCWarning(popoverLog) << "Relaunch: could not start the helper:" << helper.error().c_str() << "; staying open";
        return false;
    }
    // Quit runs only once the helper exists; an empty quit function is skipped but still counts as
    // success.
    if (quit) quit();
    return true;
}

bool relaunch() {
    return relaunch(QCoreApplication::applicationFilePath().toStdString(), [] { QCoreApplication::quit(); });
}

} // namespace Relaunch

} // namespace ruvo
