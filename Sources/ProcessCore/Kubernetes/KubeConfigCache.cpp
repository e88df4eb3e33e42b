#include "ProcessCore/Kubernetes/KubeConfigCache.h"

#include "Base/CoreLog.h"
#include "Base/FileIO.h"
#include "Base/Utf8.h"

#include <algorithm>
#include <cerrno>

namespace ruvo {
namespace {

const std::shared_ptr<const KubeConfig>& emptyConfig() {
    static const auto empty = std::make_shared<const KubeConfig>();
    return empty;
}

// The text is given up as soon as it is parsed, before anything else is made of the result.
KubeConfig parseAndRelease(std::string bytes) {
    if (Utf8::isValid(bytes)) return KubeConfig::parse(bytes);
    std::string text = Utf8::repaired(bytes);
    bytes = std::string();
    return KubeConfig::parse(text);
}

} // namespace

std::shared_ptr<const KubeConfig> KubeConfigCache::config(const std::vector<std::string>& paths) {
    std::vector<std::shared_ptr<const KubeConfig>> loaded;
    for (const auto& path : paths)
        if (auto config = load(path)) loaded.push_back(std::move(config));
    if (loaded.empty()) return emptyConfig();
    // An entry has no repeated names left, so one file, however often listed, merges to itself.
    if (std::all_of(loaded.begin(), loaded.end(), [&](const auto& config) { return config == loaded.front(); }))
        return loaded.front();

    Merge& merge = merges_[paths];
    if (merge.parts != loaded) {
        merge.config = KubeConfig::mergingShared(loaded);
        merge.parts = std::move(loaded);
    }
    return merge.config;
}

std::shared_ptr<const KubeConfig> KubeConfigCache::load(const std::string& path) {
    // The stamp of what the path leads to, so a linked file that changes is read again.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (auto it = entries_.find(path); it != entries_.end()) {
            forgetMerges(it->second.config);
            entries_.erase(it);
        }
        refused_.erase(path);
        return nullptr;
    }
    const FileVersion stamp = FileVersion::of(info);
    auto it = entries_.find(path);
    if (it != entries_.end() && it->second.stamp == stamp) return it->second.config;
    if (S_ISREG(info.st_mode) && static_cast<uintmax_t>(info.st_size) > maximumFileSize) {
        refuse(path, stamp);
        return nullptr;
    }

    auto file = openRegularFile(path);
    if (!file) return nullptr;
    // The stamp of the file as opened: one put in its place since the stat above is read again next time.
    struct stat opened {};
    if (::fstat(file->get(), &opened) != 0) return nullptr;
    auto bytes = readAtMost(file->get(), maximumFileSize);
    if (!bytes) {
        if (bytes.error() == EFBIG) refuse(path, FileVersion::of(opened));
        return nullptr;
    }
    file->reset();
    auto config = KubeConfig::mergingShared({std::make_shared<const KubeConfig>(parseAndRelease(std::move(*bytes)))});

    if (it != entries_.end()) forgetMerges(it->second.config);
    entries_.insert_or_assign(path, Entry{FileVersion::of(opened), config});
    refused_.erase(path);
    return config;
}

void KubeConfigCache::refuse(const std::string& path, const FileVersion& stamp) {
    auto [it, added] = refused_.try_emplace(path, stamp);
    if (!added && it->second == stamp) return;
    it->second = stamp;
    CoreLog::warning("kubeconfig " + CoreLog::quoted(path) + " holds more than " +
                     std::to_string(maximumFileSize >> 20) + " MiB, more than any real configuration: left unread");
}

void KubeConfigCache::forgetMerges(const std::shared_ptr<const KubeConfig>& config) {
    std::erase_if(merges_, [&](const auto& item) {
        const auto& parts = item.second.parts;
        return std::find(parts.begin(), parts.end(), config) != parts.end();
    });
}

} // namespace ruvo
