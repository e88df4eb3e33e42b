#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// Canonical command words and short labels for a process's argument vector. Canonical words
// keep an item's identity when the same server is started again from another runtime path.
namespace CommandNormalizer {

// npm, pnpm, yarn, bun, npx, pnpx, bunx.
const std::set<std::string>& packageManagers();
// node, bun, deno.
const std::set<std::string>& javaScriptRuntimes();

// With `abbreviatePaths` the words for signatures and titles (tool name only, paths under the
// working directory made relative, the home folder written "~"); without it the words that
// are quoted into a re-runnable command line (the executable keeps its full path).
std::vector<std::string> normalize(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& workingDirectory, const std::string& home,
                                   bool abbreviatePaths);
// The word that tells what runs ("dev" for npm run dev); absent when nothing fits.
std::optional<std::string> summary(const std::vector<std::string>& words);
// A process that retitled itself shows its whole command line as its first argument.
std::vector<std::string> restoringRetitledArguments(const std::vector<std::string>& arguments);
// A process that wrote its title over its whole argument and environment area (redis and
// valkey do): one text with spaces, at least one empty argument after it and nothing else, and
// no environment left. Its own command is lost, so no launch command can be built from it.
bool hasOverwrittenCommand(const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment);
bool isScriptRuntime(std::string_view executableName);
// The tool a script path belongs to (node_modules/.bin/next gives next).
std::optional<std::string> toolName(std::string_view scriptPath);
// Drops .js, .cjs, .mjs and .ts endings, then a final "-cli".
std::string cleanToolName(std::string_view fileName);
// A short word made of letters and digits that names a subcommand (cargo watch).
bool isSubcommand(std::string_view word);

} // namespace CommandNormalizer

} // namespace ruvo
