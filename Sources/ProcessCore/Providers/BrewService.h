#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// One Homebrew formula service, as its property list describes it.
struct BrewService {
    std::string formula; // the label without its prefix
    std::string label;
    std::string program; // absolute, symbolic links resolved
    bool isRegistered = false;

    bool operator==(const BrewService&) const = default;

    // Label prefixes, in the order they are tried.
    static constexpr std::string_view labelPrefixes[] = {"sh.brew.", "homebrew.mxcl."};

    // Homebrew writes service files of one to a few kilobytes; a larger one is no service file, and
    // refusing it before it is read keeps a huge or sparse file from costing time or memory.
    static constexpr size_t maximumFileSize = 256 * 1024;

    // Absent unless the bytes are a property list (XML or binary) whose top level is a dictionary
    // with a prefixed "Label" longer than its prefix and a program: the first of a non-empty
    // "ProgramArguments" list of strings, else "Program". `resolve` is applied to the program.
    // Bytes beyond maximumFileSize, and lists that PropertyListGuard refuses, never reach the parser.
    static std::optional<BrewService> parse(std::string_view plist, bool registered,
                                            const std::function<std::string(const std::string&)>& resolve);
};

} // namespace ruvo

template <>
struct std::hash<ruvo::BrewService> {
    size_t operator()(const ruvo::BrewService& service) const noexcept;
};
