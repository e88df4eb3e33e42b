#include "ProcessCore/Kubernetes/ClusterTool.h"

#include "Base/UniqueFd.h"
#include "Base/Utf8.h"
#include "ProcessCore/Classification/ShellQuote.h"
#include "ProcessCore/Control/LoginShellLauncher.h"
#include "ProcessCore/Kubernetes/LineText.h"
#include "ProcessCore/Model/ProcessProvider.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace ruvo {
namespace {

std::string errorText(int number) { return std::generic_category().message(number); }

// Frees what posix_spawn needed on every path out.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    bool attributesReady = false;
    bool actionsReady = false;
    ~SpawnSetup() {
        if (actionsReady) posix_spawn_file_actions_destroy(&actions);
        if (attributesReady) posix_spawnattr_destroy(&attributes);
    }
};

// Starts the login shell on the script and waits for it; the wait status.
int runShell(const std::string& body, const std::string& home, int errorOutput) {
    std::vector<std::string> words = {LoginShellLauncher::userShell(), "-l", "-c",
                                      "exec /bin/sh -c " + ShellQuote::quote(body)};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (int rc = posix_spawnattr_init(&setup.attributes); rc != 0) throw ProviderError::launchFailed(errorText(rc));
    setup.attributesReady = true;
    sigset_t everySignal;
    sigset_t noSignal;
    sigfillset(&everySignal);
    sigemptyset(&noSignal);
    posix_spawnattr_setsigdefault(&setup.attributes, &everySignal);
    posix_spawnattr_setsigmask(&setup.attributes, &noSignal);
    posix_spawnattr_setflags(&setup.attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
    if (int rc = posix_spawn_file_actions_init(&setup.actions); rc != 0)
        throw ProviderError::launchFailed(errorText(rc));
    setup.actionsReady = true;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, errorOutput, 2);
    posix_spawn_file_actions_addchdir_np(&setup.actions, home.c_str());
    // No other descriptor of the application may reach the tool.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    pid_t pid = 0;
    if (int rc = posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ); rc != 0)
        throw ProviderError::launchFailed(errorText(rc));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// What the log holds from `offset` on; empty when it cannot be read.
std::string readFrom(const std::string& path, off_t offset) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return {};
    std::string out;
    char buffer[65536];
    for (;;) {
        ssize_t count = ::pread(fd.get(), buffer, sizeof buffer, offset);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return {};
        if (count == 0) return out;
        out.append(buffer, static_cast<size_t>(count));
        offset += count;
    }
}

} // namespace

std::string ClusterTool::script(const std::vector<std::string>& arguments) {
    return "PATH=\"$PATH:" + std::string(appendedPath) + "\"; export PATH\nexec " + ShellQuote::join(arguments);
}

void ClusterTool::run(const std::vector<std::string>& arguments, const std::string& home, const std::string& log) {
    std::filesystem::create_directories(std::filesystem::path(log).parent_path());
    // Appending, so runs that share a log never write over each other.
    UniqueFd output(::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644));
    if (!output) throw std::system_error(errno, std::generic_category(), "cannot open " + log);
    const off_t start = ::lseek(output.get(), 0, SEEK_END);
    if (start < 0) throw std::system_error(errno, std::generic_category(), "cannot seek in " + log);

    const int status = runShell(script(arguments), home, output.get());
    output.reset();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : status;
    if (WIFEXITED(status) && code == 0) return;

    if (auto line = errorLine(Utf8::repaired(readFrom(log, start)))) throw ProviderError::launchFailed(*line);
    const std::string tool = arguments.empty() ? "tool" : arguments.front();
    throw ProviderError::launchFailed(tool + " exited with " + std::to_string(code));
}

std::optional<std::string> ClusterTool::errorLine(std::string_view output) {
    static constexpr std::string_view markers[] = {"FATA", "ERRO", "Exiting due to", "error", "Error"};
    std::vector<std::string_view> lines;
    for (std::string_view line : nonEmptyLines(output)) {
        std::string_view trimmed = trimmingBlanks(line);
        if (!trimmed.empty()) lines.push_back(trimmed);
    }
    if (lines.empty()) return std::nullopt;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        for (std::string_view marker : markers)
            if (it->find(marker) != std::string_view::npos) return std::string(*it);
    return std::string(lines.back());
}

} // namespace ruvo
