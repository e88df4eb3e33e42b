/*
 * Finds the last dot after the last slash and cuts the path there.
 */
#include "ProcessCore/Claude/PathExtension.h"

namespace ruvo {

std::string deletingPathExtension(std::string_view path) {
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    // A dot that opens the name or ends the path leaves the path whole.
    if (dot == std::string_view::npos || dot <= nameStart || dot + 1 == path.size()) return std::string(path);
    return std::string(path.substr(0, dot));
}

} // namespace ruvo
