#pragma once

#include "Base/FileVersion.h"
#include "ProcessCore/Kubernetes/KubeConfig.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ruvo {

// Parsed kubeconfig files by path, each read again only when the file changes. What it hands out it
// shares, never copies, so an unchanged file costs one stat. Has no lock: it belongs to one provider,
// which uses it under its own.
class KubeConfigCache {
public:
    // Real configurations hold kilobytes, a large fleet's a few megabytes; a file above this is no
    // configuration and is left unread, as a file that cannot be read is. Within it, reading costs
    // memory in proportion to the file: its size for the text, and up to about twelve times that
    // for a file of nothing but tiny contexts.
    static constexpr size_t maximumFileSize = size_t{128} << 20;

    // The merged configuration of the files that can be read; none gives an empty configuration.
    // Never null.
    std::shared_ptr<const KubeConfig> config(const std::vector<std::string>& paths);

private:
    struct Entry {
        FileVersion stamp;
        std::shared_ptr<const KubeConfig> config; // repeated names already merged away
    };
    struct Merge {
        std::vector<std::shared_ptr<const KubeConfig>> parts;
        std::shared_ptr<const KubeConfig> config;
    };

    // One file through the cache; null when it cannot be read.
    std::shared_ptr<const KubeConfig> load(const std::string& path);
    // An oversized file: left unread, and said so once for each version of it.
    void refuse(const std::string& path, const FileVersion& stamp);
    // Drops the merges that hold a configuration the cache no longer has.
    void forgetMerges(const std::shared_ptr<const KubeConfig>& config);

    // Keyed by the path as it was asked for, not canonicalised.
    std::map<std::string, Entry> entries_;
    // The version of each oversized file last said to be so.
    std::map<std::string, FileVersion> refused_;
    // The merged configurations of lists of several files, by the list.
    std::map<std::vector<std::string>, Merge> merges_;
};

} // namespace ruvo
