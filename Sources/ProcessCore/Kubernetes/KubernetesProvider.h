#pragma once

#include "Base/Date.h"
#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/Kubernetes/KubeConfig.h"
#include "ProcessCore/Kubernetes/KubeConfigCache.h"
#include "ProcessCore/Kubernetes/PortForward.h"
#include "ProcessCore/Model/ProcessProvider.h"
#include "ProcessCore/Providers/LocalCluster.h"
#include "ProcessCore/Providers/MinikubeProfile.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ruvo {

class DockerProvider;

// Local Kubernetes clusters (kind, k3d, minikube) and kubectl port-forwards. kind clusters start and
// stop through their node containers on the Docker provider, k3d and minikube clusters through
// their tools, port-forwards through the login shell from their own command line.
class KubernetesProvider : public ProcessProvider {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // How long listed minikube profiles are trusted.
    static constexpr std::chrono::seconds profileLifetime{60};

    struct PortForwardProcess {
        RawProcess process;
        PortForward forward;
    };

    // `docker` may be absent; `environment` is the application's own (KUBECONFIG, MINIKUBE_HOME).
    KubernetesProvider(
        std::shared_ptr<DockerProvider> docker, LocalProcessControl control, std::string home,
        std::map<std::string, std::string> environment, Clock clock = [] { return std::chrono::steady_clock::now(); });

    ProcessCategory category() const override;
    std::string typeName() const override { return "KubernetesProvider"; }
    // The port-forward items, then the cluster items. Never throws; asks the engine for nothing.
    std::vector<DetectedItem> detect(const DetectionContext& context) override;
    // Throw ProviderError (unsupported for a handle this provider cannot use, or a cluster name a
    // tool could misread), or what the Docker provider, the control or the cluster tool throws.
    void start(const DetectedItem& item) override;
    void stop(const DetectedItem& item, bool force) override;

    // The nodes of the cluster with that handle in the Docker provider's latest container list.
    std::vector<LocalCluster::Node> nodes(const std::string& handle) const;
    // The minikube profiles, read again once the last reading is older than the lifetime.
    std::vector<MinikubeProfile> profiles();

    static std::vector<PortForwardProcess> portForwards(const DetectionContext& context);
    static std::vector<LocalCluster> addingMinikubeProfiles(const std::vector<MinikubeProfile>& profiles,
                                                            std::vector<LocalCluster> clusters,
                                                            const DetectionContext& context);
    // "kind:dev" to (kind, "dev"); absent without a known tool or a name.
    static std::optional<std::pair<LocalCluster::Tool, std::string>> parseHandle(const std::string& handle);
    static DetectedItem item(const RawProcess& process, const PortForward& forward, const DetectionContext& context,
                             const KubeConfig& kubeConfig);
    static DetectedItem item(const LocalCluster& cluster, const std::map<std::string, Date>& startedAt);

    // A name that can follow a tool's words on its command line: not empty, no leading "-" (it would
    // read as an option), no control character.
    static bool isSafeClusterName(const std::string& name);

    const std::shared_ptr<DockerProvider> docker;
    const LocalProcessControl control;
    const std::string home;
    const std::map<std::string, std::string> environment;

private:
    struct ProfileIndex {
        std::vector<MinikubeProfile> profiles;
        std::chrono::steady_clock::time_point expires;
    };

    // The kubeconfig a port-forward process uses: its --kubeconfig, else its own KUBECONFIG when
    // that differs from ours, else `defaultConfig`. The caller holds `mutex_`.
    std::shared_ptr<const KubeConfig> resolvedConfigLocked(const PortForwardProcess& pair,
                                                           const std::shared_ptr<const KubeConfig>& defaultConfig);
    std::vector<MinikubeProfile> profilesLocked();
    // Runs k3d or minikube for a cluster item, its error output going to the item's launch log.
    void runTool(const DetectedItem& item, LocalCluster::Tool tool, const std::string& name, bool starting);
    std::optional<std::string> ownKubeconfigVariable() const;

    const Clock clock_;
    // Guards what follows; never held while a tool runs or the Docker provider is asked.
    std::mutex mutex_;
    KubeConfigCache kubeConfigs_;
    std::optional<ProfileIndex> profileIndex_;
};

} // namespace ruvo
