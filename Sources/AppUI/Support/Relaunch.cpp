#include "AppUI/Support/Relaunch.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace ruvo {
namespace {

Q_LOGGING_CATEGORY(relaunchLog, "com.kesp.ruvo.popover")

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
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigaddset(&signalSet, SIGPIPE);
    sigaddset(&signalSet, SIGINT);
    sigaddset(&signalSet, SIGTERM);
    sigaddset(&signalSet, SIGHUP);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    // A session of its own, so closing this instance's terminal or process group spares it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string pidText = std::to_string(waitFor);
    char* argv[] = {const_cast<char*>(shell.c_str()), const_cast<char*>("-c"), const_cast<char*>(script),
                    const_cast<char*>(program.c_str()), pidText.data(), nullptr};
    pid_t child = 0;
    int error = posix_spawn(&child, shell.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return std::unexpected(shell + ": " + std::strerror(error));
    return child;
}

bool relaunch(const std::string& program, const std::function<void()>& quit, const std::string& shell) {
    if (program.empty()) {
        qCWarning(relaunchLog) << "Relaunch: the program's own path is unknown; staying open";
        return false;
    }
    auto helper = spawnHelper(program, ::getpid(), shell);
    if (!helper) {
        qCWarning(relaunchLog) << "Relaunch: could not start the helper:" << helper.error().c_str()
                               << "; staying open";
        return false;
    }
    if (quit) quit();
    return true;
}

bool relaunch() {
    return relaunch(QCoreApplication::applicationFilePath().toStdString(), [] { QCoreApplication::quit(); });
}

} // namespace Relaunch

} // namespace ruvo
