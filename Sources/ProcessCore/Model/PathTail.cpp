#include "ProcessCore/Model/PathTail.h"

namespace ruvo {

std::string pathTail(std::string_view path) {
    while (path.size() >= 2 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash != std::string_view::npos && path.size() >= 2) return std::string(path.substr(slash + 1));
    return std::string(path);
}

std::string homeAbbreviated(const std::string& path, const std::string& home) {
    if (path == home) return "~";
    if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

} // namespace ruvo
