#pragma once

#include "Base/UniqueFd.h"

#include <cstddef>
#include <expected>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ruvo {

// Failures are error numbers (errno values).

enum class LinkPolicy {
    follow,
    refuse, // a link at the last component fails with ELOOP
};

// A regular file opened for reading, without blocking (see readRegularFile); EINVAL for anything
// but a regular file.
std::expected<UniqueFd, int> openRegularFile(const std::string& path, LinkPolicy links = LinkPolicy::follow,
                                             int folder = AT_FDCWD);

// The whole content of a regular file. The open never blocks (a pipe or device put where a file is
// expected must not hang the reader): anything but a regular file fails with EINVAL. A relative
// `path` is taken from the folder `folder` (AT_FDCWD: the working folder).
std::expected<std::string, int> readRegularFile(const std::string& path, LinkPolicy links = LinkPolicy::follow,
                                                int folder = AT_FDCWD);

// readRegularFile of a file that may hold at most `maximumSize` bytes: EFBIG, with at most `maximumSize` + 1 bytes
// read, for a larger one (also one that grows while it is read), so that no file costs more than the bound.
std::expected<std::string, int> readRegularFileUpTo(const std::string& path, size_t maximumSize,
                                                    LinkPolicy links = LinkPolicy::follow, int folder = AT_FDCWD);
// What is left to read of an open file, as long as that is at most `limit` bytes; EFBIG once it is
// more. No more than `limit` + 1 bytes are ever read, so a huge or endless file costs nothing.
std::expected<std::string, int> readAtMost(int fd, size_t limit);

// readRegularFile, absent on any failure.
std::optional<std::string> readWholeFile(const std::string& path);

struct AtomicWriteOptions {
    mode_t mode = 0600;
    // Where the temporary file is made; it must be on the target's file system. Empty: the
    // target's own folder.
    std::string stagingFolder;
};

// Replaces `path` with `contents` through a temporary file created with the final mode from the
// start, written, flushed to disk, then renamed over the target, so a reader sees the old or the
// new file and never a part. On failure the target is unchanged and the temporary file removed.
std::expected<void, int> writeFileAtomically(const std::string& path, std::string_view contents,
                                             const AtomicWriteOptions& options = {});
std::expected<void, int> writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode);

// Temporary files of writeFileAtomically are named "<temporaryFilePrefix>XXXXXX"; a kill during a
// write can leave one behind.
inline constexpr std::string_view temporaryFilePrefix = ".ruvo-write-";
bool isAtomicWriteTemporary(std::string_view fileName);

// Whether `path` names a regular file (links followed) that this process may execute.
bool isExecutableFile(const std::string& path);

// The first executable regular file called `name` in an absolute folder of $PATH
// ("/usr/local/bin:/usr/bin:/bin" when PATH is unset). Empty and relative entries are skipped so that
// the current folder never supplies the program; a name holding "/" is never looked up.
std::optional<std::string> findOnPath(const std::string& name);

// Creates the folder and its missing parents with `mode`; true when it exists as a folder afterwards.
bool makeDirectories(const std::string& path, mode_t mode = 0755);

// Whether `name` is `prefix` followed by the six letters or digits that mkstemp puts in place of
// "XXXXXX".
bool isTemporaryName(std::string_view name, std::string_view prefix);

// Removes the regular files directly in `folder` whose names `isOurs` accepts and that were last
// modified at least `minimumAge` seconds ago: what writes interrupted by a kill left behind. A
// younger file may be a write in progress; links and folders are never touched.
void removeStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& isOurs,
                            double minimumAge = 60);

} // namespace ruvo
