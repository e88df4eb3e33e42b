/*
 * Reads and writes files through raw POSIX calls and reports failures as errno values. Reads go
 * through openRegular, which opens without blocking and rejects anything but a regular file, then
 * through readAtMost, which caps how much is read. Writes go through a temporary file that is
 * renamed over the target. isTemporaryName recognises those temporary files, and
 * removeStaleTemporaries clears the ones an interrupted write left behind. The remaining functions
 * find executables on PATH and create chains of folders.
 */
#include "Base/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo {

namespace {

// The open of openRegularFile, handing on the status it checked so that no caller stats again.
std::expected<UniqueFd, int> openRegular(const std::string& path, LinkPolicy links, int folder, struct stat& st) {
    // O_NONBLOCK stops an open of a FIFO from waiting for a writer, and O_NOCTTY stops a terminal
    // device from becoming the controlling terminal; the type check below then rejects both.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (links == LinkPolicy::refuse) flags |= O_NOFOLLOW;
    UniqueFd fd(::openat(folder, path.c_str(), flags));
    if (!fd) return std::unexpected(errno);
    // The status comes from the opened descriptor, so the type checked is that of the file
    // actually read, whatever the path points to afterwards.
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno);
    if (!S_ISREG(st.st_mode)) return std::unexpected(EINVAL);
    return fd;
}

} // namespace

std::expected<UniqueFd, int> openRegularFile(const std::string& path, LinkPolicy links, int folder) {
    struct stat st {};
    return openRegular(path, links, folder, st);
}

std::expected<std::string, int> readRegularFile(const std::string& path, LinkPolicy links, int folder) {
    return readRegularFileUpTo(path, SIZE_MAX, links, folder);
}

std::expected<std::string, int> readRegularFileUpTo(const std::string& path, size_t maximumSize, LinkPolicy links,
                                                    int folder) {
    struct stat st {};
    auto opened = openRegular(path, links, folder, st);
    if (!opened) return std::unexpected(opened.error());
    // The size is only a hint: files of /proc say 0, and a file may grow while it is read.
    if (st.st_size > 0 && static_cast<uintmax_t>(st.st_size) > maximumSize) return std::unexpected(EFBIG);
    // readAtMost enforces the bound again, because the size checked above may be 0 or stale.
    return readAtMost(opened->get(), maximumSize);
}

// Reserves space from the file size when it is known, capped at limit + 1. Each read asks for at
// most one byte more than is still allowed, so an overrun is caught after only limit + 1 bytes.
// For example, with limit 10 and 10 bytes already read, room is 0 and the read asks for 1 byte;
// any byte it returns makes the string 11 long, which gives EFBIG.
std::expected<std::string, int> readAtMost(int fd, size_t limit) {
    std::string out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(std::min(static_cast<size_t>(st.st_size), limit) + 1);
    char buffer[65536];
    for (;;) {
        const size_t room = limit - out.size();
        ssize_t n = ::read(fd, buffer, room < sizeof buffer ? room + 1 : sizeof buffer);
        if (n < 0) {
            // An interrupted read is retried instead of failing.
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        if (n == 0) return out;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > limit) return std::unexpected(EFBIG);
    }
}

std::optional<std::string> readWholeFile(const std::string& path) {
    auto contents = readRegularFile(path);
    if (!contents) return std::nullopt;
    return std::move(*contents);
}

std::expected<void, int> writeFileAtomically(const std::string& path, std::string_view contents,
                                             const AtomicWriteOptions& options) {
    // With no staging folder, the temporary goes next to the target so that rename stays within
    // one file system: 'a/b.json' stages in 'a', '/b.json' in '/', and 'b.json' in '.'.
    std::string staging = options.stagingFolder;
    if (staging.empty()) {
        auto slash = path.rfind('/');
        staging = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    }
    std::string temporary = staging + "/" + std::string(temporaryFilePrefix) + "XXXXXX";
    // mkstemp creates the file 0600, so no other user can read it before the mode is set.
    UniqueFd fd(::mkstemp(temporary.data()));
    if (!fd) return std::unexpected(errno);
    // The first error skips every later step, but the descriptor is still closed and the temporary
    // unlinked, and it is that first error that is returned.
    int error = ::fchmod(fd.get(), options.mode) == 0 ? 0 : errno;
    const char* data = contents.data();
    size_t left = contents.size();
    // A short write moves on to the rest of the data, and EINTR retries the write.
    while (error == 0 && left > 0) {
        ssize_t n = ::write(fd.get(), data, left);
        if (n < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    // The data is flushed to disk before the rename makes it visible under the target's name.
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    // close runs in every case, but its result only counts when no earlier step failed.
    if (int closed = fd.close(); error == 0) error = closed;
    // rename replaces the target in one step, so readers see either the old file or the new one.
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return std::unexpected(error);
    }
    return {};
}

std::expected<void, int> writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode) {
    return writeFileAtomically(path, contents, AtomicWriteOptions{mode, {}});
}

bool isAtomicWriteTemporary(std::string_view fileName) { return isTemporaryName(fileName, temporaryFilePrefix); }

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Splits PATH on ':'. Because the loop runs while start <= size, a trailing ':' yields a final
// empty entry, which is then skipped like any relative one.
std::optional<std::string> findOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    const char* value = std::getenv("PATH");
    std::string path = value ? value : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string folder = path.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder.front() != '/') continue;
        std::string candidate = folder + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

// Makes the parent first through recursion, then this folder. For '/a/b' that means '/a' and then
// '/a/b'; a slash at position 0 ends the recursion, so '/' itself is never created. EEXIST is
// tolerated because the folder may appear in between, and the final stat decides the result.
bool makeDirectories(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (auto slash = path.find_last_of('/'); slash != std::string::npos && slash > 0) {
        if (!makeDirectories(path.substr(0, slash), mode)) return false;
    }
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The prefix must be followed by exactly six ASCII letters or digits: '.ruvo-write-a1B2c3'
// matches, while a seventh character or a '-' among the six does not.
bool isTemporaryName(std::string_view name, std::string_view prefix) {
    constexpr size_t uniquePart = 6;
    if (name.size() != prefix.size() + uniquePart || !name.starts_with(prefix)) return false;
    for (char c : name.substr(prefix.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

void removeStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& isOurs,
                            double minimumAge) {
    // fdopendir takes over the descriptor only when it succeeds. Until then UniqueFd owns it and
    // closes it on an early return, and release hands it over only after success.
    UniqueFd owned(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!owned) return;
    DIR* listing = ::fdopendir(owned.get());
    if (listing == nullptr) return;
    const int fd = owned.release(); // the listing owns it now
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The cutoff is the wall-clock time now minus minimumAge, which matches modification times,
    // also wall-clock. With the default of 60, a file modified 59 s ago is kept.
    const double cutoff = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - minimumAge;
    while (dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (!isOurs(name)) continue;
        struct stat st {};
        // fstatat resolves the name against the listing's own descriptor, and AT_SYMLINK_NOFOLLOW
        // makes a link report its own type, so it fails the regular-file check.
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
        if (modified <= cutoff) ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(listing); // closes fd too
}

} // namespace ruvo
