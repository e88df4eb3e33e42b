#include "ProcessCore/Control/LoginShellLauncher.h"

#include "Base/FileIO.h"
#include "Base/SpawnSetup.h"
#include "Platform/Paths.h"
#include "ProcessCore/Classification/ShellQuote.h"
#include "ProcessCore/Model/ProcessProvider.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ruvo {
namespace {

bool isRunnable(const std::string& path) { return !path.empty() && path.front() == '/' && isExecutableFile(path); }

std::optional<std::string> passwordDatabaseShell() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (size_t{1} << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr || found->pw_shell == nullptr) return std::nullopt;
        return std::string(found->pw_shell);
    }
}

std::string errorText(int number) { return std::generic_category().message(number); }

// A relaunch captures the PATH that the previous launch built (the login shell's own followed by
// the captured one), so repeats are dropped: lookups find the same folders first, and the
// variable stops growing with every restart. An empty entry (the current folder) counts too.
std::string withoutRepeatedFolders(std::string_view path) {
    std::vector<std::string_view> kept;
    size_t start = 0;
    for (;;) {
        size_t colon = path.find(':', start);
        std::string_view folder = path.substr(start, colon == std::string_view::npos ? colon : colon - start);
        if (std::find(kept.begin(), kept.end(), folder) == kept.end()) kept.push_back(folder);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    std::string joined;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) joined += ':';
        joined += kept[i];
    }
    return joined;
}

} // namespace

const std::string& LoginShellLauncher::defaultLogDirectory() {
    static const std::string folder = Paths::stateHome() + "/Ruvo/Logs";
    return folder;
}

std::string LoginShellLauncher::shellOrFallback(const std::optional<std::string>& candidate) {
    if (candidate && isRunnable(*candidate)) return *candidate;
    if (isRunnable("/bin/zsh")) return "/bin/zsh";
    return "/bin/sh";
}

std::string LoginShellLauncher::userShell() { return shellOrFallback(passwordDatabaseShell()); }

bool LoginShellLauncher::isShellIdentifier(std::string_view name) {
    if (name.empty() || (name.front() >= '0' && name.front() <= '9')) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string LoginShellLauncher::script(const LaunchSpec& spec) {
    std::string text = "cd " + ShellQuote::quote(spec.workingDirectory) + " || exit 127";
    if (spec.capturedPath && !spec.capturedPath->empty())
        text += "\nPATH=\"$PATH:\"" + ShellQuote::quote(withoutRepeatedFolders(*spec.capturedPath)) + "; export PATH";
    // The key is written unquoted, so it must be a plain name or it could run anything.
    for (const auto& [key, value] : spec.environment) {
        if (!isShellIdentifier(key)) throw ProviderError::launchFailed("invalid environment variable name: " + key);
        text += "\nexport " + key + "=" + ShellQuote::quote(value);
    }
    text += "\nexec " + spec.command;
    return text;
}

std::string LoginShellLauncher::logURL(const std::string& name) const { return logDirectory_ + "/" + name + ".log"; }

void LoginShellLauncher::launch(const LaunchSpec& spec, const std::string& logName) const {
    const std::string body = script(spec);
    std::filesystem::create_directories(logDirectory_);
    const std::string logPath = logURL(logName);
    const std::string loginShell = shell_ ? *shell_ : userShell();

    // The outer shell puts the login shell in the background and exits at once; the login shell
    // reads the user's profile and replaces itself with a plain shell that runs the script.
    std::vector<std::string> words = {
        "/bin/sh", "-c", "\"$@\" &", "sh", loginShell, "-l", "-c", "exec /bin/sh -c " + ShellQuote::quote(body),
    };
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    SpawnSetup setup(SpawnSetup::Detach::session);
    if (setup.error() != 0) throw ProviderError::launchFailed(errorText(setup.error()));
    posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(setup.actions(), 1, logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(setup.actions(), 1, 2);
    // No other descriptor of the application may reach the program.
    posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3);

    pid_t pid = 0;
    if (int rc = posix_spawn(&pid, "/bin/sh", setup.actions(), setup.attributes(), argv.data(), environ); rc != 0)
        throw ProviderError::launchFailed(errorText(rc));

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

} // namespace ruvo
