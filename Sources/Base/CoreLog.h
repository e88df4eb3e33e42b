#pragma once

#include <functional>
#include <string>
#include <string_view>

// The core libraries link no Qt, so their few log lines pass through here: the application points
// the sink at its logging category; without a sink a line goes to standard error.
namespace ruvo::CoreLog {

using Sink = std::function<void(std::string_view line)>;

// Replaces the sink for every thread; an empty one restores standard error.
void setSink(Sink sink);

// One warning line; text from outside belongs in it only through quoted().
void warning(std::string_view line);

// The text in double quotes, invalid UTF-8 repaired and quotes, backslashes and control characters
// escaped, so that a file name cannot forge or split log lines.
std::string quoted(std::string_view text);

} // namespace ruvo::CoreLog
