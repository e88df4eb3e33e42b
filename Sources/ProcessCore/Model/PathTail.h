#pragma once

#include <string>
#include <string_view>

namespace ruvo {

// The last path component after trailing slashes are dropped; "/" stays "/".
std::string pathTail(std::string_view path);

} // namespace ruvo
