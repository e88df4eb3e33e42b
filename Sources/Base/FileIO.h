#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ruvo {

// Replaces `path` with `contents` through a temporary file in the same folder, created with
// `mode` from the start, flushed, then renamed over the target. False when any step failed;
// the target is then unchanged.
bool writeFileAtomically(const std::string& path, const std::string& contents, mode_t mode = 0600);

// The whole regular file, or absent when it cannot be opened or read or is no regular file.
std::optional<std::string> readWholeFile(const std::string& path);

// Creates the folder and its missing parents with `mode`; true when it exists as a folder afterwards.
bool makeDirectories(const std::string& path, mode_t mode = 0755);

// Whether `name` is `prefix` followed by the six letters or digits that mkstemp puts in place of
// "XXXXXX": the temporary files of an atomic write (writeFileAtomically uses "." + the file's
// name + "." as the prefix).
bool isTemporaryName(std::string_view name, std::string_view prefix);

// Removes the regular files directly in `folder` whose names `isOurs` accepts and that were last
// modified at least `minimumAge` seconds ago: what writes interrupted by a kill left behind. A
// younger file may be a write in progress; links and folders are never touched.
void removeStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& isOurs,
                            double minimumAge = 60);

} // namespace ruvo
