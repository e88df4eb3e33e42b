#pragma once

#include <optional>
#include <string>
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

} // namespace ruvo
