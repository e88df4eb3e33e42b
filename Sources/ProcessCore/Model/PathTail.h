#pragma once

#include <string>
#include <string_view>

namespace ruvo {

// The last path component after trailing slashes are dropped; "/" stays "/".
std::string pathTail(std::string_view path);

// The path with the home folder written as "~": "~" for the home itself, "~/rest" below it,
// anything else unchanged. Detected and hand-added items both use it, so their ids agree.
std::string homeAbbreviated(const std::string& path, const std::string& home);

} // namespace ruvo
