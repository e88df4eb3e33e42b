#pragma once

#include <string>
#include <string_view>

namespace ruvo {

// The path without the extension of its last component ("/p/abc.jsonl" gives "/p/abc"); a name
// that only starts with a dot has no extension.
std::string deletingPathExtension(std::string_view path);

} // namespace ruvo
