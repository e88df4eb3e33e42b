/*
 * Creates and checks a folder only the effective user can use. `open` makes it and opens it
 * without following a link, then checks the open descriptor, not the path. `runtimeFolder` puts
 * such a folder in /tmp only when no runtime directory is known.
 */
#include "Platform/PrivateFolder.h"

#include "Platform/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo::PrivateFolder {

std::expected<UniqueFd, int> open(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::unexpected(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::unexpected(EPERM);
    // The mode is tightened through the descriptor that was just checked, so it lands on that same
    // folder; for example, 0755 becomes 0700.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) return std::unexpected(EPERM);
    return fd;
}

std::expected<std::string, int> runtimeFolder() {
    std::string runtime = Paths::runtimeDirectory();
    if (!runtime.empty()) return runtime;
    std::string fallback = "/tmp/ruvo-" + std::to_string(::geteuid());
    auto folder = open(fallback);
    if (!folder) return std::unexpected(folder.error());
    return fallback;
}

} // namespace ruvo::PrivateFolder
