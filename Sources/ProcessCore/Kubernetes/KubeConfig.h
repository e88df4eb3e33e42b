#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ruvo {

// The little of a Kubernetes client configuration that Ruvo needs: the current context and, for
// each context, its cluster and namespace. Read by a small line reader of its own, not a YAML
// reader: only the top-level "current-context" key and the entries of the top-level "contexts"
// list count; every other section, and every line the reader does not understand, is skipped.
struct KubeConfig {
    struct Context {
        std::string name;
        std::optional<std::string> cluster;
        std::optional<std::string> namespaceName; // "namespace"

        bool operator==(const Context&) const = default;
    };

    std::optional<std::string> currentContext;
    std::vector<Context> contexts; // file order; unique by name after merging

    bool operator==(const KubeConfig&) const = default;

    // The files a kubectl command reads: a non-empty explicit path alone; else the non-empty pieces
    // of the KUBECONFIG value split at ":", in order and repeats kept; else home + "/.kube/config".
    static std::vector<std::string> paths(const std::optional<std::string>& explicitPath,
                                          const std::optional<std::string>& environment, const std::string& home);
    // Never fails: text that is no kubeconfig gives an empty configuration.
    static KubeConfig parse(std::string_view text);
    // Earlier configurations win: the first current context, and the first context of each name.
    static KubeConfig merging(const std::vector<KubeConfig>& configs);
    // merging() of shared configurations (none null), none copied first. What would only repeat one of them
    // (one configuration with no repeated name, or the same one again) is that configuration itself.
    static std::shared_ptr<const KubeConfig>
    mergingShared(const std::vector<std::shared_ptr<const KubeConfig>>& configs);

    // The first context of that name; absent for an absent name.
    const Context* context(const std::optional<std::string>& name) const;

    // The line without its comment: a "#" outside quotes that follows a space (or starts the line).
    static std::string_view stripComment(std::string_view line);
    // Without one pair of matching outer quotes, single or double; escapes stay as written.
    static std::string_view unquote(std::string_view text);
    // "key: value" split at the first ":"; absent without a colon or with an empty key. The value
    // is absent when nothing follows the colon.
    static std::optional<std::pair<std::string, std::optional<std::string>>> keyValue(std::string_view line);
};

} // namespace ruvo
