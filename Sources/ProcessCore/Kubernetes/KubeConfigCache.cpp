#include "ProcessCore/Kubernetes/KubeConfigCache.h"

#include "Base/FileIO.h"
#include "Base/Utf8.h"

#include <sys/stat.h>

namespace ruvo {

KubeConfig KubeConfigCache::config(const std::vector<std::string>& paths) {
    std::vector<KubeConfig> loaded;
    for (const auto& path : paths)
        if (auto config = load(path)) loaded.push_back(std::move(*config));
    return KubeConfig::merging(loaded);
}

std::optional<KubeConfig> KubeConfigCache::load(const std::string& path) {
    // The date of what the path leads to, so a linked file that changes is read again.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        entries_.erase(path);
        return std::nullopt;
    }
    auto it = entries_.find(path);
    if (it != entries_.end() && it->second.modified.tv_sec == info.st_mtim.tv_sec &&
        it->second.modified.tv_nsec == info.st_mtim.tv_nsec)
        return it->second.config;

    auto bytes = readWholeFile(path);
    if (!bytes) return std::nullopt;
    KubeConfig config = KubeConfig::parse(Utf8::repaired(*bytes));
    entries_.insert_or_assign(path, Entry{info.st_mtim, config});
    return config;
}

} // namespace ruvo
