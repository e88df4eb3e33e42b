#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// The decoded argument block of one process: executable path, argument vector and environment.
struct ProcArgs {
    using KeySet = std::set<std::string, std::less<>>;

    std::string executablePath;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;

    bool operator==(const ProcArgs&) const = default;

    // Parses the kernel's argument block (argument count, executable path, padding, arguments,
    // environment); absent when there is no count or no executable path.
    static std::optional<ProcArgs> parse(std::span<const char> bytes);

    // The strings of /proc/<pid>/cmdline: each ends at a zero byte or at the end of the bytes.
    static std::vector<std::string> argumentsFromCommandLine(std::span<const char> bytes);
    // The environment strings of /proc/<pid>/environ, read by the rules of the argument block;
    // only the keys in `keep` are taken when it is given.
    static std::map<std::string, std::string> environmentFrom(std::span<const char> bytes,
                                                              const KeySet* keep = nullptr);
};

} // namespace ruvo
