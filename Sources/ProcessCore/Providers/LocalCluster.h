#pragma once

#include "DockerClient/DockerContainer.h"
#include "ProcessCore/Model/RawProcess.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ruvo {

// A local Kubernetes cluster made by kind, k3d or minikube. Node containers are recognised by the
// labels these tools put on them; nothing here reads a file or a socket.
struct LocalCluster {
    enum class Tool { kind, k3d, minikube };

    struct Node {
        std::string containerID;
        std::string name;
        std::string role; // the tool's role label, empty when the container has none
        bool isRunning = false;
        std::vector<uint16_t> publishedPorts;

        bool operator==(const Node&) const = default;
    };

    struct Membership {
        Tool tool = Tool::kind;
        std::string cluster;

        bool operator==(const Membership&) const = default;
    };

    Tool tool = Tool::kind;
    std::string name;
    std::vector<Node> nodes;
    // Always empty from `clusters`; the Kubernetes provider adds a minikube machine's processes.
    std::vector<RawProcess> processes;

    bool operator==(const LocalCluster&) const = default;

    // The tool's raw value, ":" and the name, as in "kind:dev".
    std::string handle() const;
    bool isRunning() const;

    static std::string_view rawValue(Tool tool);
    static std::optional<Tool> toolFromRaw(std::string_view raw);

    // Label name and tool, in the order membership is decided.
    static const std::vector<std::pair<std::string, Tool>>& clusterLabels();
    static const std::map<Tool, std::string>& roleLabels();

    // The first cluster label the container holds with a non-empty value.
    static std::optional<Membership> membership(const DockerContainer& container);
    static bool isClusterNode(const DockerContainer& container);
    // Every labelled container as a node of its cluster, whatever its state; nodes by name,
    // clusters by tool and name, so the input order does not matter.
    static std::vector<LocalCluster> clusters(const std::vector<DockerContainer>& containers);
    // External load balancers first, then control planes, then the rest; by name within a rank.
    static std::vector<Node> startOrder(std::vector<Node> nodes);
};

} // namespace ruvo

template <>
struct std::hash<ruvo::LocalCluster::Node> {
    size_t operator()(const ruvo::LocalCluster::Node& node) const noexcept;
};

template <>
struct std::hash<ruvo::LocalCluster> {
    size_t operator()(const ruvo::LocalCluster& cluster) const noexcept;
};
