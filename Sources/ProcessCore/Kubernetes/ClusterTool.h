#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Runs one command of a local-cluster tool (k3d, minikube) to its end through the user's login
// shell, in `home`, with Homebrew's folders appended to the search path. The tool's error output is
// appended to `log`, its normal output discarded. Blocks until the tool has exited.
namespace ruvo::ClusterTool {

// The folders appended to the login shell's search path, Homebrew's on macOS and Linux.
inline constexpr std::string_view appendedPath = "/opt/homebrew/bin:/usr/local/bin:/home/linuxbrew/.linuxbrew/bin";

// Throws std::filesystem::filesystem_error when the log's folder cannot be made,
// std::system_error when the log cannot be opened, and ProviderError::launchFailed when the shell
// cannot be started or the tool exits with a status other than 0 (with the error line of what
// this run wrote, else "<tool> exited with <status>").
void run(const std::vector<std::string>& arguments, const std::string& home, const std::string& log);

// The script the plain shell runs: extend the search path, then exec the quoted words.
std::string script(const std::vector<std::string>& arguments);

// The last line that looks like an error ("FATA", "ERRO", "Exiting due to", "error", "Error"),
// else the last non-blank line, trimmed; absent when there is none.
std::optional<std::string> errorLine(std::string_view output);

} // namespace ruvo::ClusterTool
