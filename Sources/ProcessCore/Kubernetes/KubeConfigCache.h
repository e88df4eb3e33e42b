#pragma once

#include "ProcessCore/Kubernetes/KubeConfig.h"

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {

// Parsed kubeconfig files by path, each read again only when its modification date changes.
// Has no lock: it belongs to one provider, which uses it under its own.
class KubeConfigCache {
public:
    // The merged configuration of the files that can be read; none gives an empty configuration.
    KubeConfig config(const std::vector<std::string>& paths);

private:
    struct Entry {
        timespec modified;
        KubeConfig config;
    };

    // One file through the cache; absent when it cannot be read.
    std::optional<KubeConfig> load(const std::string& path);

    // Keyed by the path as it was asked for, not canonicalised.
    std::map<std::string, Entry> entries_;
};

} // namespace ruvo
