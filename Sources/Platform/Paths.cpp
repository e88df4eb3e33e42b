/*
 * Resolves the user's folders from the environment on every call. An XDG variable is used only
 * when it holds an absolute path; otherwise a fixed folder under the home directory is used. The
 * home directory comes from HOME, then the password database, then "/". runtimeDirectory has no
 * fallback.
 */
#include "Platform/Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace ruvo {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give "", and every caller treats them the same.
    return value ? std::string(value) : std::string();
}

// XDG says relative values are invalid and must be ignored.
std::string xdg(const char* name, const char* fallbackUnderHome) {
    std::string value = variable(name);
    // For example, XDG_CONFIG_HOME="cfg" is ignored and configHome gives "$HOME/.config".
    if (!value.empty() && value.front() == '/') return value;
    return Paths::homeDirectory() + "/" + fallbackUnderHome;
}

} // namespace

std::string Paths::homeDirectory() {
    std::string home = variable("HOME");
    if (!home.empty()) return home;
    if (passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    // "/" is the last resort when HOME is empty and the password database has no entry.
    return "/";
}

std::string Paths::dataHome() { return xdg("XDG_DATA_HOME", ".local/share"); }
std::string Paths::configHome() { return xdg("XDG_CONFIG_HOME", ".config"); }
std::string Paths::cacheHome() { return xdg("XDG_CACHE_HOME", ".cache"); }
std::string Paths::stateHome() { return xdg("XDG_STATE_HOME", ".local/state"); }

std::string Paths::runtimeDirectory() {
    std::string value = variable("XDG_RUNTIME_DIR");
    // An empty result leaves the fallback to the caller, as NotifyCenter::folderPath does with
    // /tmp.
    return !value.empty() && value.front() == '/' ? value : std::string();
}

} // namespace ruvo
