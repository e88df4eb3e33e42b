/*
 * Runs a cluster tool through the login shell with its error output appended to a log, and turns a
 * failure into a ProviderError carrying a line from that log. `run` notes where the log ends
 * before the tool starts, `runShell` blocks until the tool exits, `readFrom` reads back only the
 * bytes from that offset, and `errorLine` picks the line to report.
 */
#include "ProcessCore/Kubernetes/ClusterTool.h"

#include "Base/LineText.h"
#include "Base/UniqueFd.h"
#include "Base/Utf8.h"
#include "ProcessCore/Classification/ShellQuote.h"
#include "ProcessCore/Control/LoginShellLauncher.h"
#include "ProcessCore/Model/ProcessProvider.h"
#include "ProcessCore/System/Subprocess.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace ruvo {
namespace {

// The tool runs until it ends, as long as that takes; the helper wants some limit.
constexpr std::chrono::hours toolTimeLimit{24};

// Runs the script through the login shell in `home`, standard error to `errorOutput`.
Subprocess::Result runShell(const std::string& body, const std::string& home, int errorOutput) {
    Subprocess shell;
    shell.executable = LoginShellLauncher::userShell();
    // The login shell reads the user's profile, then replaces itself with a plain shell running
    // the quoted script, so the tool runs with what the profile sets up.
    shell.arguments = {"-l", "-c", "exec /bin/sh -c " + ShellQuote::quote(body)};
    shell.environment = Subprocess::currentEnvironment();
    shell.workingDirectory = home;
    shell.errorOutputFile = errorOutput;
    shell.timeLimit = toolTimeLimit;
    try {
        return shell.run();
    } catch (const std::system_error& error) {
        throw ProviderError::launchFailed(error.code().message());
    }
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
        // A read error discards what was read so far and gives the same empty result as a log that
        // cannot be opened.
        if (count < 0) return {};
        if (count == 0) return out;
        out.append(buffer, static_cast<size_t>(count));
        offset += count;
    }
}

} // namespace

std::string ClusterTool::script(const std::vector<std::string>& arguments) {
    // Homebrew's folders come after the inherited PATH, so folders already on the login shell's
    // PATH are searched first.
    return "PATH=\"$PATH:" + std::string(appendedPath) + "\"; export PATH\nexec " + ShellQuote::join(arguments);
}

void ClusterTool::run(const std::vector<std::string>& arguments, const std::string& home, const std::string& log) {
    std::filesystem::create_directories(std::filesystem::path(log).parent_path());
    // Appending, so runs that share a log never write over each other.
    UniqueFd output(::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644));
    if (!output) throw std::system_error(errno, std::generic_category(), "cannot open " + log);
    // This is the log's size before this run. Only what is appended after it is read back for the
    // message.
    const off_t start = ::lseek(output.get(), 0, SEEK_END);
    if (start < 0) throw std::system_error(errno, std::generic_category(), "cannot seek in " + log);

    const Subprocess::Result result = runShell(script(arguments), home, output.get());
    output.reset();
    if (result.succeeded()) return;
    // This is the exit status when the tool exited, else the number of the signal that ended it.
    const int code = result.exitStatus ? *result.exitStatus : result.signal;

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
    // When no line is left the result is absent, and `run` falls back to the exit code.
    if (lines.empty()) return std::nullopt;
    // Lines are searched from the end, with the whole marker list tried on each line, so the
    // latest matching line wins. For the lines "ERRO a" then "info b" it gives "ERRO a"; with no
    // marker anywhere it gives "info b".
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        for (std::string_view marker : markers)
            if (it->find(marker) != std::string_view::npos) return std::string(*it);
    return std::string(lines.back());
}

} // namespace ruvo
