#pragma once

#include <string>

namespace ruvo {

// Where the user's files live, read from the environment on every call so tests can point
// the XDG variables at temporary folders.
namespace Paths {

std::string homeDirectory();    // $HOME, else the password database
std::string dataHome();         // $XDG_DATA_HOME or ~/.local/share
std::string configHome();       // $XDG_CONFIG_HOME or ~/.config
std::string cacheHome();        // $XDG_CACHE_HOME or ~/.cache
std::string stateHome();        // $XDG_STATE_HOME or ~/.local/state
std::string runtimeDirectory(); // $XDG_RUNTIME_DIR, else /tmp/ruvo-<uid> style callers decide

} // namespace Paths

} // namespace ruvo
