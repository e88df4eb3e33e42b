#include "ProcessCore/Model/PathTail.h"

namespace ruvo {

std::string pathTail(std::string_view path) {
    while (path.size() >= 2 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash != std::string_view::npos && path.size() >= 2) return std::string(path.substr(slash + 1));
    return std::string(path);
}

std::string homeAbbreviated(const std::string& path, const std::string& home) {
    std::string_view base = home;
    while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
    // Without a home, or with "/" as home, every path would start with it.
    if (base.empty() || base == "/") return path;
    if (path == base) return "~";
    // Only at a folder boundary: "/home/al" is not the beginning of "/home/alex".
    if (path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/')
        return "~" + path.substr(base.size());
    return path;
}

} // namespace ruvo
