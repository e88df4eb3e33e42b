#pragma once

#include <string_view>
#include <vector>

namespace ruvo {

// The lines of a text, split at every newline character (line feed, carriage return, vertical tab,
// form feed, U+0085, U+2028, U+2029); empty lines are left out. Views into `text`.
std::vector<std::string_view> nonEmptyLines(std::string_view text);

// The first line that nonEmptyLines would give, with `text` moved past it and its line break; empty,
// and `text` used up, when no line is left. Reads a long text line by line without a list of them.
std::string_view takeNonEmptyLine(std::string_view& text);

// The text without tabs and space separators (Unicode category Zs) at either end; line breaks stay.
std::string_view trimmingBlanks(std::string_view text);

// The text without ASCII spaces and tabs at either end, as HTTP and manifest lines are trimmed.
std::string_view trimmingSpacesAndTabs(std::string_view text);

} // namespace ruvo
