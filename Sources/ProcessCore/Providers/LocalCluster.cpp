/*
 * Groups Docker containers into local Kubernetes clusters run by kind, k3d or minikube, based on
 * their labels. `membership` finds a container's tool and cluster name. `clusters` builds one
 * cluster per tool and name, sorts the nodes by name and sorts the clusters by tool, then by name.
 * `startOrder` sorts nodes by their role, load balancer first. The hash specialisations combine
 * every field, the ports and the processes included.
 */
#include "ProcessCore/Providers/LocalCluster.h"

#include "Base/HashCombine.h"

#include <algorithm>
#include <functional>

namespace ruvo {
namespace {

int startRank(const std::string& role) {
    // Roles outside the two named here, and the empty role, share the last rank.
    if (role == "external-load-balancer") return 0;
    if (role == "control-plane") return 1;
    return 2;
}

} // namespace

// For tool k3d and name "dev" the handle is "k3d:dev", the same key that `clusters` groups by.
std::string LocalCluster::handle() const { return std::string(rawValue(tool)) + ":" + name; }

bool LocalCluster::isRunning() const {
    // A cluster counts as running if it has any process or any running node.
    return !processes.empty() || std::ranges::any_of(nodes, [](const Node& node) { return node.isRunning; });
}

std::string_view LocalCluster::rawValue(Tool tool) {
    switch (tool) {
    case Tool::kind: return "kind";
    case Tool::k3d: return "k3d";
    case Tool::minikube: return "minikube";
    }
    // Reached only for a value outside the three enumerators, which then reads as "kind".
    return "kind";
}

std::optional<LocalCluster::Tool> LocalCluster::toolFromRaw(std::string_view raw) {
    // The inverse of `rawValue`. The comparison is exact, so "Kind" gives no tool.
    for (Tool tool : {Tool::kind, Tool::k3d, Tool::minikube})
        if (rawValue(tool) == raw) return tool;
    return std::nullopt;
}

const std::vector<std::pair<std::string, LocalCluster::Tool>>& LocalCluster::clusterLabels() {
    static const std::vector<std::pair<std::string, Tool>> labels = {
        {"io.x-k8s.kind.cluster", Tool::kind},
        {"k3d.cluster", Tool::k3d},
        {"name.minikube.sigs.k8s.io", Tool::minikube},
    };
    return labels;
}

const std::map<LocalCluster::Tool, std::string>& LocalCluster::roleLabels() {
    static const std::map<Tool, std::string> labels = {
        {Tool::kind, "io.x-k8s.kind.role"},
        {Tool::k3d, "k3d.role"},
        {Tool::minikube, "role.minikube.sigs.k8s.io"},
    };
    return labels;
}

std::optional<LocalCluster::Membership> LocalCluster::membership(const DockerContainer& container) {
    // The labels are checked in table order. The first label that is present with a non-empty
    // value decides the tool; an empty value counts as absent.
    for (const auto& [label, tool] : clusterLabels()) {
        auto found = container.labels.find(label);
        if (found != container.labels.end() && !found->second.empty()) return Membership{tool, found->second};
    }
    return std::nullopt;
}

bool LocalCluster::isClusterNode(const DockerContainer& container) { return membership(container).has_value(); }

std::vector<LocalCluster> LocalCluster::clusters(const std::vector<DockerContainer>& containers) {
    std::map<std::string, LocalCluster> byHandle;
    for (const auto& container : containers) {
        auto member = membership(container);
        if (!member) continue;
        Node node;
        node.containerID = container.id;
        node.name = container.name();
        // `roleLabels` has an entry for every tool, so `at` finds the tool that `membership`
        // returned. A missing role label leaves the role as it was default-constructed.
        if (auto role = container.labels.find(roleLabels().at(member->tool)); role != container.labels.end())
            node.role = role->second;
        node.isRunning = container.isRunning();
        node.publishedPorts = container.publishedPorts();
        // The first node to reach a handle sets that cluster's tool and name.
        LocalCluster& cluster = byHandle[std::string(rawValue(member->tool)) + ":" + member->cluster];
        if (cluster.nodes.empty()) {
            cluster.tool = member->tool;
            cluster.name = member->cluster;
        }
        cluster.nodes.push_back(std::move(node));
    }
    std::vector<LocalCluster> result;
    result.reserve(byHandle.size());
    for (auto& [handle, cluster] : byHandle) {
        // The stable sort keeps the listing order for nodes with equal names.
        std::ranges::stable_sort(cluster.nodes, std::less{}, &Node::name);
        result.push_back(std::move(cluster));
    }
    std::ranges::stable_sort(result, [](const LocalCluster& a, const LocalCluster& b) {
        // Tools compare by their raw names, so the order is "k3d", "kind", "minikube".
        if (rawValue(a.tool) != rawValue(b.tool)) return rawValue(a.tool) < rawValue(b.tool);
        return a.name < b.name;
    });
    return result;
}

std::vector<LocalCluster::Node> LocalCluster::startOrder(std::vector<Node> nodes) {
    // Example: nodes "c" as external-load-balancer, "b" as control-plane and "a" as worker start
    // in the order c, b, a. Within one rank, nodes start in name order.
    std::ranges::stable_sort(nodes, [](const Node& a, const Node& b) {
        int rankA = startRank(a.role), rankB = startRank(b.role);
        if (rankA != rankB) return rankA < rankB;
        return a.name < b.name;
    });
    return nodes;
}

} // namespace ruvo

size_t std::hash<ruvo::LocalCluster::Node>::operator()(const ruvo::LocalCluster::Node& node) const noexcept {
    // The ports are folded in their stored order, so the same ports in a different order give a
    // different hash.
    size_t seed = ruvo::hashValues(node.containerID, node.name, node.role, node.isRunning);
    for (uint16_t port : node.publishedPorts) ruvo::hashCombine(seed, std::hash<uint16_t>{}(port));
    return seed;
}

size_t std::hash<ruvo::LocalCluster>::operator()(const ruvo::LocalCluster& cluster) const noexcept {
    // The tool is hashed through its raw name, like the handle.
    size_t seed = ruvo::hashValues(ruvo::LocalCluster::rawValue(cluster.tool), cluster.name);
    for (const auto& node : cluster.nodes) ruvo::hashCombine(seed, std::hash<ruvo::LocalCluster::Node>{}(node));
    for (const auto& process : cluster.processes) ruvo::hashCombine(seed, std::hash<ruvo::RawProcess>{}(process));
    return seed;
}
