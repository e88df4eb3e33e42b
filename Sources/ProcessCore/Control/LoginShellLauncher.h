#pragma once

#include "ProcessCore/Model/LaunchSpec.h"

#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// Starts a launch spec as a detached program through the user's login shell, in its own session,
// with no input and all output appended to "<name>.log" in the log folder. Returns once the
// intermediate shell has exited; the program itself is never waited for.
class LoginShellLauncher {
public:
    const std::string& logDirectory() const { return logDirectory_; }
    // `shell` is the login shell to start through; absent means the user's own (`userShell()`).
    explicit LoginShellLauncher(std::string logDirectory, std::optional<std::string> shell = std::nullopt)
        : logDirectory_(std::move(logDirectory)), shell_(std::move(shell)) {}

    // $XDG_STATE_HOME/Ruvo/Logs (default ~/.local/state/Ruvo/Logs), fixed at first use.
    static const std::string& defaultLogDirectory();
    // The login shell from the password database; "/bin/zsh" or else "/bin/sh" when it is missing
    // or cannot be run.
    static std::string userShell();
    // `candidate` when it names a program that can be run, else the fallback.
    static std::string shellOrFallback(const std::optional<std::string>& candidate);
    // Letters, digits and "_", not starting with a digit: the only names `export` may write.
    static bool isShellIdentifier(std::string_view name);

    // The script that enters the folder, sets the search path and the variables, and execs the
    // command. Throws ProviderError::launchFailed for a variable name that is no identifier.
    static std::string script(const LaunchSpec& spec);

    // The path of the log file for `name`.
    std::string logURL(const std::string& name) const;

    // Throws std::filesystem::filesystem_error when the log folder cannot be created and
    // ProviderError::launchFailed when the launch spec is unusable or the spawn fails.
    void launch(const LaunchSpec& spec, const std::string& logName) const;

private:
    std::string logDirectory_;
    std::optional<std::string> shell_;
};

} // namespace ruvo
