/*
 * Turns kubectl port-forward processes and local kind, k3d and minikube clusters into items, and
 * starts or stops them. detect gathers the port-forward processes and a Docker snapshot without
 * the lock, then under mutex_ adds the minikube profiles to the clusters found in containers and
 * resolves each port-forward's kubeconfig through the shared cache. Items are built from those
 * results. start and stop choose their path by the item's handle: no handle sends the item to the
 * process control, kind goes through the Docker provider's node containers, and k3d or minikube go
 * through runTool. After a minikube run, runTool drops the profile index so the next detection
 * reads the profiles again.
 */
#include "ProcessCore/Kubernetes/KubernetesProvider.h"

#include "Base/FileIO.h"
#include "ProcessCore/Classification/CommandNormalizer.h"
#include "ProcessCore/Classification/ShellQuote.h"
#include "ProcessCore/Kubernetes/ClusterTool.h"
#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Providers/DockerProvider.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace ruvo {
namespace {

// Sorts the ports and drops repeats, so {8080, 443, 8080} becomes {443, 8080}.
std::vector<uint16_t> ascendingUnique(std::vector<uint16_t> ports) {
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

// Absent only when the key is missing; a key set to an empty value gives an empty string.
std::optional<std::string> valueOf(const std::map<std::string, std::string>& environment, const std::string& name) {
    auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
}

// A launch log is named by the item id, so the id must be one plain file name.
bool isOneFileName(const std::string& id) {
    // Refuses an empty id, "." and "..", and any id that holds "/" or a NUL byte: "dev-1" passes,
    // "a/b" does not.
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
           id.find('\0') == std::string::npos;
}

} // namespace

KubernetesProvider::KubernetesProvider(std::shared_ptr<DockerProvider> docker, LocalProcessControl control,
                                       std::string home, std::map<std::string, std::string> environment, Clock clock)
    : docker(std::move(docker)), control(std::move(control)), home(std::move(home)),
      environment(std::move(environment)), clock_(std::move(clock)) {}

ProcessCategory KubernetesProvider::category() const { return ProcessCategory::kubernetes; }

std::vector<DetectedItem> KubernetesProvider::detect(const DetectionContext& context) {
    const std::vector<PortForwardProcess> pairs = portForwards(context);
    DockerProvider::Snapshot snapshot;
    // Without a Docker provider the snapshot keeps its default, so no container-based clusters
    // appear and no node start times are known.
    if (docker) snapshot = docker->snapshot();

    std::vector<LocalCluster> clusters = LocalCluster::clusters(snapshot.containers);
    std::vector<DetectedItem> items;
    {
        std::lock_guard lock(mutex_);
        // Profiles are read under the lock because profileIndex_ is guarded by it; the snapshot
        // above was taken first, so Docker is never asked while the lock is held.
        clusters = addingMinikubeProfiles(profilesLocked(), std::move(clusters), context);
        // The default kubeconfig is looked up only when there is a port-forward, so a detection
        // without one touches no kubeconfig file.
        if (!pairs.empty()) {
            const std::shared_ptr<const KubeConfig> defaultConfig =
                kubeConfigs_.config(KubeConfig::paths(std::nullopt, ownKubeconfigVariable(), home));
            for (const auto& pair : pairs) {
                const std::shared_ptr<const KubeConfig> config = resolvedConfigLocked(pair, defaultConfig);
                items.push_back(item(pair.process, pair.forward, context, *config));
            }
        }
    }
    // Cluster items need only the snapshot, so they are built after the lock is released,
    // following the port-forward items.
    for (const auto& cluster : clusters) items.push_back(item(cluster, snapshot.startedAt));
    return items;
}

void KubernetesProvider::start(const DetectedItem& item) {
    // An item without a handle is a port-forward, which the process control relaunches.
    if (!item.handle) return control.start(item);
    auto parsed = parseHandle(*item.handle);
    if (!parsed) throw ProviderError::unsupported();
    const auto& [tool, name] = *parsed;
    if (tool != LocalCluster::Tool::kind) return runTool(item, tool, name, true);

    if (!docker) throw ProviderError::unsupported();
    // The node order comes from the Docker provider's latest snapshot, not from the one the item
    // was built from.
    std::vector<LocalCluster::Node> ordered = LocalCluster::startOrder(nodes(*item.handle));
    if (ordered.empty()) throw ProviderError::launchFailed("kind cluster " + name + " has no nodes");
    std::vector<std::string> ids;
    for (const auto& node : ordered) ids.push_back(node.containerID);
    docker->start(ids);
}

void KubernetesProvider::stop(const DetectedItem& item, bool force) {
    // Only running nodes are stopped; a kind cluster with none running throws notRunning instead
    // of calling Docker.
    if (!item.handle) return control.stop(item, force);
    auto parsed = parseHandle(*item.handle);
    if (!parsed) throw ProviderError::unsupported();
    const auto& [tool, name] = *parsed;
    if (tool != LocalCluster::Tool::kind) return runTool(item, tool, name, false);

    if (!docker) throw ProviderError::unsupported();
    std::vector<std::string> ids;
    for (const auto& node : nodes(*item.handle))
        if (node.isRunning) ids.push_back(node.containerID);
    if (ids.empty()) throw ProviderError::notRunning();
    docker->stop(ids, force);
}

void KubernetesProvider::runTool(const DetectedItem& item, LocalCluster::Tool tool, const std::string& name,
                                 bool starting) {
    // Cluster names come from container labels and profile folders: a word that a tool could read
    // as an option, or that holds a control character, never reaches its command line.
    if (!isSafeClusterName(name) || !isOneFileName(item.id)) throw ProviderError::unsupported();
    std::vector<std::string> words;
    if (tool == LocalCluster::Tool::k3d)
        words = {"k3d", "cluster", starting ? "start" : "stop", name};
    else
        words = {"minikube", starting ? "start" : "stop", "-p", name};
    ClusterTool::run(words, home, control.launcher().logURL(item.id));
    // A minikube start or stop changes profile state. Resetting the index makes the next
    // profilesLocked read the folder again before the lifetime is up. If the tool throws, the
    // index is kept.
    if (tool == LocalCluster::Tool::minikube) {
        std::lock_guard lock(mutex_);
        profileIndex_.reset();
    }
}

// Takes a fresh snapshot on each call and compares handles, so this returns nothing when there is
// no Docker provider or when the cluster has gone.
std::vector<LocalCluster::Node> KubernetesProvider::nodes(const std::string& handle) const {
    if (!docker) return {};
    for (const auto& cluster : LocalCluster::clusters(docker->snapshot().containers))
        if (cluster.handle() == handle) return cluster.nodes;
    return {};
}

std::optional<std::string> KubernetesProvider::ownKubeconfigVariable() const {
    return valueOf(environment, "KUBECONFIG");
}

std::shared_ptr<const KubeConfig>
KubernetesProvider::resolvedConfigLocked(const PortForwardProcess& pair,
                                         const std::shared_ptr<const KubeConfig>& defaultConfig) {
    std::optional<std::string> explicitPath = pair.forward.kubeconfig;
    // A relative --kubeconfig is taken from the process's working directory: "cfg/dev.yaml" run in
    // "/work" becomes "/work/cfg/dev.yaml". Without a known working directory the path stays
    // relative.
    if (explicitPath && !explicitPath->starts_with('/') && pair.process.workingDirectory)
        explicitPath = *pair.process.workingDirectory + "/" + *explicitPath;
    const std::optional<std::string> processValue = valueOf(pair.process.environment, "KUBECONFIG");
    // With no explicit path, a process that has no KUBECONFIG, or the same one as ours, reads what
    // we read, so the default is reused without building a path list.
    if (!explicitPath && (!processValue || processValue == ownKubeconfigVariable())) return defaultConfig;
    // An explicit path here overrides the process's KUBECONFIG inside paths().
    return kubeConfigs_.config(KubeConfig::paths(explicitPath, processValue, home));
}

std::vector<MinikubeProfile> KubernetesProvider::profiles() {
    std::lock_guard lock(mutex_);
    return profilesLocked();
}

std::vector<MinikubeProfile> KubernetesProvider::profilesLocked() {
    const auto now = clock_();
    // A reading stays valid until its expiry, profileLifetime (60 seconds) after it was taken.
    if (profileIndex_ && profileIndex_->expires > now) return profileIndex_->profiles;

    const std::string folder = MinikubeProfile::profilesDirectory(home, environment);
    std::vector<std::string> names;
    std::error_code error;
    // An error while listing ends the listing with what was read so far; a missing folder gives no
    // names.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    // Sorting makes the profile order independent of the order in which the directory lists its
    // entries.
    std::sort(names.begin(), names.end());

    std::vector<MinikubeProfile> found;
    for (const auto& name : names) {
        auto bytes = readWholeFile(folder + "/" + name + "/config.json");
        // A folder without a readable config.json, or one whose file does not parse, is skipped.
        if (!bytes) continue;
        if (auto profile = MinikubeProfile::parse(*bytes, name)) found.push_back(std::move(*profile));
    }
    // An empty result is cached too, so a missing folder is not scanned again on every detection.
    profileIndex_ = ProfileIndex{found, now + profileLifetime};
    return found;
}

std::vector<KubernetesProvider::PortForwardProcess> KubernetesProvider::portForwards(const DetectionContext& context) {
    std::vector<PortForwardProcess> pairs;
    for (const RawProcess* process : context.unclaimedProcesses()) {
        // Only kubectl processes whose arguments parse as a port-forward are kept, each paired
        // with a copy of its process.
        if (!PortForward::isKubectl(*process)) continue;
        if (auto forward = PortForward::parse(process->arguments))
            pairs.push_back(PortForwardProcess{*process, std::move(*forward)});
    }
    return pairs;
}

std::vector<LocalCluster> KubernetesProvider::addingMinikubeProfiles(const std::vector<MinikubeProfile>& profiles,
                                                                     std::vector<LocalCluster> clusters,
                                                                     const DetectionContext& context) {
    std::set<std::string> machineProfiles;
    for (const auto& profile : profiles)
        if (profile.runsAsUserVM()) machineProfiles.insert(profile.name);

    std::map<std::string, std::vector<RawProcess>> machines;
    if (!machineProfiles.empty()) {
        for (const RawProcess* process : context.unclaimedProcesses()) {
            auto name = MinikubeProfile::profile(process->arguments);
            if (name && machineProfiles.contains(*name)) machines[*name].push_back(*process);
        }
    }

    for (const auto& profile : profiles) {
        std::vector<RawProcess> processes;
        // Two profile folders that name one profile share its processes once.
        if (profile.runsAsUserVM())
            if (auto it = machines.find(profile.name); it != machines.end()) processes = std::move(it->second);
        auto existing = std::find_if(clusters.begin(), clusters.end(), [&](const LocalCluster& cluster) {
            return cluster.tool == LocalCluster::Tool::minikube && cluster.name == profile.name;
        });
        // A minikube cluster already found in containers gains the profile's processes; otherwise
        // a cluster with no nodes is added for the profile.
        if (existing != clusters.end()) {
            existing->processes.insert(existing->processes.end(), processes.begin(), processes.end());
        } else {
            LocalCluster cluster;
            cluster.tool = LocalCluster::Tool::minikube;
            cluster.name = profile.name;
            cluster.processes = std::move(processes);
            clusters.push_back(std::move(cluster));
        }
    }
    return clusters;
}

std::optional<std::pair<LocalCluster::Tool, std::string>> KubernetesProvider::parseHandle(const std::string& handle) {
    // Splits at the first colon, so "k3d:a:b" gives (k3d, "a:b").
    size_t colon = handle.find(':');
    if (colon == std::string::npos) return std::nullopt;
    auto tool = LocalCluster::toolFromRaw(std::string_view(handle).substr(0, colon));
    std::string name = handle.substr(colon + 1);
    if (!tool || name.empty()) return std::nullopt;
    return std::pair{*tool, std::move(name)};
}

bool KubernetesProvider::isSafeClusterName(const std::string& name) {
    if (name.empty() || name.front() == '-') return false;
    for (size_t i = 0; i < name.size(); ++i) {
        auto byte = static_cast<unsigned char>(name[i]);
        // C0 controls and DEL.
        if (byte < 0x20 || byte == 0x7F) return false;
        // U+0080 to U+009F, the C1 controls.
        if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(name[i + 1]) >= 0x80)
            return false;
    }
    return true;
}

DetectedItem KubernetesProvider::item(const RawProcess& process, const PortForward& forward,
                                      const DetectionContext& context, const KubeConfig& kubeConfig) {
    // The forwarding process comes first and is followed by its descendants; all of them count
    // toward ports and members.
    std::vector<RawProcess> processes = {process};
    for (auto& descendant : context.descendants(process.pid)) processes.push_back(std::move(descendant));

    // The command's --context wins over the kubeconfig's current context; the namespace below
    // falls back to that context's entry.
    const std::optional<std::string> contextName = forward.context ? forward.context : kubeConfig.currentContext;
    std::optional<std::string> namespaceName = forward.namespaceName;
    if (!namespaceName)
        if (const auto* entry = kubeConfig.context(contextName)) namespaceName = entry->namespaceName;
    // The "default" namespace is left out of the title.
    if (namespaceName == "default") namespaceName.reset();
    const std::string startFolder = process.workingDirectory.value_or(context.homeDirectory());

    std::string title = forward.resource();
    // With context "kind-dev" and namespace "api", the resource's title gets " (kind-dev · api)"
    // appended; with only one of the two, just that one is shown.
    if (contextName || namespaceName) {
        std::string detail = contextName.value_or("");
        if (contextName && namespaceName) detail += " \xC2\xB7 ";
        detail += namespaceName.value_or("");
        title += " (" + detail + ")";
    }

    std::vector<uint16_t> listening;
    std::vector<ProcessReference> members;
    for (const auto& member : processes) {
        listening.insert(listening.end(), member.listeningPorts.begin(), member.listeningPorts.end());
        members.push_back(member.reference());
    }
    // Ports the process tree actually listens on are preferred. The ports named on the command
    // line are used only when none listen yet.
    std::vector<uint16_t> ports = listening.empty() ? forward.localPorts() : ascendingUnique(listening);

    LaunchSpec launch;
    launch.command =
        ShellQuote::join(CommandNormalizer::normalize(process.arguments, startFolder, context.homeDirectory(), false));
    launch.workingDirectory = startFolder;
    // The process's KUBECONFIG and PATH go into the launch spec, so a relaunch reads the same
    // configuration and finds the same tools.
    if (auto value = valueOf(process.environment, "KUBECONFIG")) launch.environment["KUBECONFIG"] = *value;
    launch.capturedPath = valueOf(process.environment, "PATH");

    return DetectedItem(ProcessSignature{ProcessCategory::kubernetes, forward.normalizedCommand(), std::nullopt}, title,
                        contextName, process.arguments, ports, process.startDate, process.reference(), members,
                        context.exclusiveProcessGroup(process, processes), launch, std::nullopt, std::nullopt, true);
}

DetectedItem KubernetesProvider::item(const LocalCluster& cluster, const std::map<std::string, Date>& startedAt) {
    const std::string tool(LocalCluster::rawValue(cluster.tool));
    std::vector<uint16_t> ports;
    std::optional<Date> startDate;
    // Keeps the smallest date seen across running nodes and cluster processes.
    auto earliest = [&](Date date) {
        if (!startDate || date < *startDate) startDate = date;
    };
    for (const auto& node : cluster.nodes) {
        // A stopped node adds neither ports nor a start time.
        if (!node.isRunning) continue;
        ports.insert(ports.end(), node.publishedPorts.begin(), node.publishedPorts.end());
        if (auto it = startedAt.find(node.containerID); it != startedAt.end()) earliest(it->second);
    }
    std::vector<RawProcess> processes = cluster.processes;
    // Sorting by pid makes the lowest-pid process the root below.
    std::sort(processes.begin(), processes.end(),
              [](const RawProcess& a, const RawProcess& b) { return a.pid < b.pid; });
    std::vector<ProcessReference> members;
    for (const auto& process : processes) {
        ports.insert(ports.end(), process.listeningPorts.begin(), process.listeningPorts.end());
        earliest(process.startDate);
        members.push_back(process.reference());
    }

    std::vector<std::string> commandLine;
    switch (cluster.tool) {
    case LocalCluster::Tool::kind:
        commandLine = {"docker", "start"};
        // A kind cluster's command line starts its node containers by name in start order.
        for (const auto& node : LocalCluster::startOrder(cluster.nodes)) commandLine.push_back(node.name);
        break;
    case LocalCluster::Tool::k3d: commandLine = {"k3d", "cluster", "start", cluster.name}; break;
    case LocalCluster::Tool::minikube: commandLine = {"minikube", "start", "-p", cluster.name}; break;
    }

    std::optional<ProcessReference> root;
    if (!processes.empty()) root = processes.front().reference();
    // The title is the bare name when it equals the tool, as with minikube's default profile
    // "minikube"; otherwise it is like "dev (k3d)".
    return DetectedItem(ProcessSignature{ProcessCategory::kubernetes, {tool, cluster.name}, std::nullopt},
                        cluster.name == tool ? cluster.name : cluster.name + " (" + tool + ")", tool, commandLine,
                        ascendingUnique(ports), startDate, root, members, std::nullopt, std::nullopt, cluster.handle(),
                        std::nullopt, cluster.isRunning());
}

} // namespace ruvo
