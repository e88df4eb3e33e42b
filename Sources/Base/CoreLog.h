#pragma once

#include <functional>
#include <string_view>

// Log lines of the libraries that link no Qt. The program hands them to a logging category of its
// own; until it does, and in programs that never do, they go to standard error.
namespace ruvo::CoreLog {

using Handler = std::function<void(std::string_view message)>;

// Where warnings go from now on, from every thread; an empty handler restores standard error.
// Returns the handler it replaces. A handler must not log through CoreLog itself.
Handler setHandler(Handler handler);

void warning(std::string_view message) noexcept;

} // namespace ruvo::CoreLog
