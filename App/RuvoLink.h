#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// A "ruvo:" link as the URL handler reads it: its host and its path's components, percent-decoded.
struct RuvoLink {
    std::string host; // as the URL parser gives it (lower case)
    // The root "/" first when the path begins with one, then each non-empty segment decoded:
    // "ruvo://session/abc" has {"/", "abc"}.
    std::vector<std::string> pathComponents;

    // Absent for text that is not a well-formed URL of the scheme "ruvo" (any case).
    static std::optional<RuvoLink> parse(std::string_view text);

    bool operator==(const RuvoLink&) const = default;
};

} // namespace ruvo
