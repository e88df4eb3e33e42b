#pragma once

#include "Base/UniqueFd.h"

#include <expected>
#include <string>

namespace ruvo {

// A folder only the current user may use: what the notification folder and the single-instance
// socket live in, since anyone who can write there could post or speak for the user.
namespace PrivateFolder {

// Makes the folder (0700) when missing and opens it without following a link at its last component.
// Refused with EPERM unless it is a folder owned by the effective user; group or other permissions
// are taken away. The error number otherwise.
std::expected<UniqueFd, int> open(const std::string& path);

// $XDG_RUNTIME_DIR when it is set to an absolute path, else /tmp/ruvo-<uid>, made and checked with
// `open` in the second case (the runtime folder is the session's own).
std::expected<std::string, int> runtimeFolder();

} // namespace PrivateFolder

} // namespace ruvo
