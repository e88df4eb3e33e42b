#pragma once

#include <sys/types.h>

#include <expected>
#include <functional>
#include <string>

namespace ruvo {

// Starting a new instance of the application in place of this one, so a new interface language
// takes effect.
namespace Relaunch {

// What the helper shell runs: it waits until the process whose id is its first argument has ended,
// then starts the program named by $0. Both arrive as arguments, never inside the command text.
extern const char* const helperScript;

// Starts the helper, detached in a session of its own; its process id, or why it could not start.
std::expected<pid_t, std::string> spawnHelper(const std::string& program, pid_t waitFor,
                                              const std::string& shell = "/bin/sh");

// Starts the helper for `program` waiting on this process, then calls `quit`. When the helper
// cannot be started the application stays open: `quit` is not called, the reason is logged, and
// the result is false.
bool relaunch(const std::string& program, const std::function<void()>& quit, const std::string& shell = "/bin/sh");

// This program, quitting through the application's ordinary quit.
bool relaunch();

} // namespace Relaunch

} // namespace ruvo
