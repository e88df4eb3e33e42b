/*
 * Tests the grouping of container records into local Kubernetes clusters and the reading of
 * minikube profile data. A small builder makes a DockerContainer from an id, a name, labels and a
 * state. Two helpers pull the handles and node names out of results, so each expectation can be a
 * plain list of strings. The cases cover which label decides membership, how clusters and their
 * nodes are sorted, when a cluster counts as running, the start order of nodes, and tool names
 * read back from their raw values. They also cover minikube's profiles folder, profile JSON,
 * machine names and VM arguments.
 */
#include "ProcessCore/Providers/LocalCluster.h"
#include "ProcessCore/Providers/MinikubeProfile.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace ruvo {
namespace {

// Gives the container a single name with a leading slash, the form Docker uses when it lists
// names.
DockerContainer container(std::string id, std::string name, std::map<std::string, std::string> labels,
                          std::string state = "running") {
    DockerContainer c;
    c.id = std::move(id);
    c.names = {"/" + std::move(name)};
    c.state = std::move(state);
    c.labels = std::move(labels);
    return c;
}

// Keeps the cluster order, so one comparison checks both which clusters exist and how they are
// sorted.
std::vector<std::string> handlesOf(const std::vector<LocalCluster>& clusters) {
    std::vector<std::string> handles;
    for (const auto& cluster : clusters) handles.push_back(cluster.handle());
    return handles;
}

std::vector<std::string> namesOf(const std::vector<LocalCluster::Node>& nodes) {
    std::vector<std::string> names;
    for (const auto& node : nodes) names.push_back(node.name);
    return names;
}

// isClusterNode must agree with whether membership returns a value, so each case checks both
// calls.
TEST(LocalCluster, MembershipTakesTheFirstNonEmptyLabelInToolOrder) {
    using Tool = LocalCluster::Tool;
    using Membership = LocalCluster::Membership;
    struct Case {
        const char* name;
        std::map<std::string, std::string> labels;
        std::optional<Membership> expected;
    };
    // When several cluster labels are present, the tool order decides, with kind ahead of
    // minikube. An empty value counts as absent, so the next label wins. A role label alone gives
    // no membership.
    const Case cases[] = {
        {"kind beats minikube",
         {{"io.x-k8s.kind.cluster", "dev"}, {"name.minikube.sigs.k8s.io", "mk"}},
         Membership{Tool::kind, "dev"}},
        {"empty kind label counts as absent",
         {{"io.x-k8s.kind.cluster", ""}, {"k3d.cluster", "edge"}},
         Membership{Tool::k3d, "edge"}},
        {"minikube alone", {{"name.minikube.sigs.k8s.io", "minikube"}}, Membership{Tool::minikube, "minikube"}},
        {"only an empty label", {{"k3d.cluster", ""}}, std::nullopt},
        {"a role label is no membership", {{"io.x-k8s.kind.role", "control-plane"}}, std::nullopt},
        {"no labels", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto node = container("id", "n", c.labels);
        EXPECT_EQ(LocalCluster::membership(node), c.expected) << c.name;
        EXPECT_EQ(LocalCluster::isClusterNode(node), c.expected.has_value()) << c.name;
    }
}

// Of six containers, the unlabelled "web" is dropped. The rest form four clusters, sorted first by
// tool (k3d, kind, minikube) and then by name ("dev" before "z").
TEST(LocalCluster, ContainersGroupIntoClustersSortedByToolThenName) {
    DockerContainer b = container("b1", "dev-worker", {{"io.x-k8s.kind.cluster", "dev"}});
    DockerContainer a = container("a1", "dev-control-plane",
                                  {{"io.x-k8s.kind.cluster", "dev"}, {"io.x-k8s.kind.role", "control-plane"}});
    // Only the second number of this port entry, 50000, shows up in the node's port list below.
    a.ports = {{6443, 50000, "tcp"}};
    std::vector<DockerContainer> containers = {
        container("m1", "x", {{"name.minikube.sigs.k8s.io", "x"}}),
        b,
        container("plain", "web", {}),
        container("k1", "k3d-z-server-0", {{"k3d.cluster", "z"}, {"k3d.role", "server"}}, "exited"),
        a,
        container("k2", "k3d-dev-server-0", {{"k3d.cluster", "dev"}}),
    };
    auto clusters = LocalCluster::clusters(containers);
    EXPECT_EQ(handlesOf(clusters), (std::vector<std::string>{"k3d:dev", "k3d:z", "kind:dev", "minikube:x"}));

    // Index 2 is kind:dev in the sorted handle list above.
    const LocalCluster& kind = clusters[2];
    EXPECT_EQ(kind.tool, LocalCluster::Tool::kind);
    EXPECT_EQ(kind.name, "dev");
    ASSERT_EQ(kind.nodes.size(), 2u);
    // a1 comes before b1. Its role comes from the kind role label and its ports from the entry
    // above; the worker has no role label, so its role is empty.
    EXPECT_EQ(kind.nodes[0], (LocalCluster::Node{"a1", "dev-control-plane", "control-plane", true, {50000}}));
    EXPECT_EQ(kind.nodes[1], (LocalCluster::Node{"b1", "dev-worker", "", true, {}}));
    EXPECT_TRUE(kind.processes.empty());

    // clusters[1] is k3d:z, whose only container was built with the state "exited".
    EXPECT_FALSE(clusters[1].isRunning()) << "every node exited, no processes";
    // Here the k3d role label gives the node its role, as the kind role label did above.
    EXPECT_EQ(clusters[1].nodes[0].role, "server");

    // Reversing the input and comparing whole results shows that both cluster order and node order
    // come from sorting, not from arrival order.
    std::reverse(containers.begin(), containers.end());
    EXPECT_EQ(LocalCluster::clusters(containers), clusters) << "the input order does not matter";
}

// isRunning is true if any node runs or any process is attached. handle joins the tool's raw name
// and the cluster name with a colon.
TEST(LocalCluster, AClusterRunsWhenAnyNodeOrProcessRuns) {
    LocalCluster cluster{
        LocalCluster::Tool::minikube, "mk", {{"1", "a", "", false, {}}, {"2", "b", "", false, {}}}, {}};
    EXPECT_FALSE(cluster.isRunning());
    cluster.nodes[1].isRunning = true;
    EXPECT_TRUE(cluster.isRunning());
    cluster.nodes[1].isRunning = false;
    // With both nodes stopped, one attached process is enough to make the cluster run.
    cluster.processes.push_back(RawProcess(7, 1, 7, "/usr/bin/qemu", {}, {}, std::nullopt, Date{1}, {}));
    EXPECT_TRUE(cluster.isRunning());
    EXPECT_EQ(cluster.handle(), "minikube:mk");
}

// The tool is part of a cluster's identity: the same name under kind and k3d gives two handles and
// two entries in a hash set, which needs std::hash for LocalCluster.
TEST(LocalCluster, SameNameUnderTwoToolsIsTwoClusters) {
    auto clusters = LocalCluster::clusters(
        {container("1", "a", {{"io.x-k8s.kind.cluster", "dev"}}), container("2", "b", {{"k3d.cluster", "dev"}})});
    EXPECT_EQ(handlesOf(clusters), (std::vector<std::string>{"k3d:dev", "kind:dev"}));
    std::unordered_set<LocalCluster> set(clusters.begin(), clusters.end());
    EXPECT_EQ(set.size(), 2u);
}

// The external load balancer comes first, then the control planes by name (cp-a before cp-b), then
// the others, here "none" ahead of "w".
TEST(LocalCluster, StartOrderPutsLoadBalancerThenControlPlanesFirst) {
    std::vector<LocalCluster::Node> nodes = {
        {"1", "w", "worker", false, {}},
        {"2", "cp-b", "control-plane", false, {}},
        {"3", "none", "", false, {}},
        {"4", "lb", "external-load-balancer", false, {}},
        {"5", "cp-a", "control-plane", false, {}},
    };
    EXPECT_EQ(namesOf(LocalCluster::startOrder(nodes)), (std::vector<std::string>{"lb", "cp-a", "cp-b", "none", "w"}));
}

// rawValue and toolFromRaw undo each other for every tool. The lookup is case-sensitive, so "Kind"
// and an empty string give no tool.
TEST(LocalCluster, ToolRawValuesRoundTrip) {
    for (auto tool : {LocalCluster::Tool::kind, LocalCluster::Tool::k3d, LocalCluster::Tool::minikube})
        EXPECT_EQ(LocalCluster::toolFromRaw(LocalCluster::rawValue(tool)), tool);
    EXPECT_EQ(LocalCluster::toolFromRaw("Kind"), std::nullopt);
    EXPECT_EQ(LocalCluster::toolFromRaw(""), std::nullopt);
}

// HOME in the environment is ignored in favour of the home passed in. An unset or empty
// MINIKUBE_HOME means that home. A set one gets ".minikube" appended unless it already ends in it,
// with or without a trailing slash.
TEST(MinikubeProfile, ProfilesDirectoryFollowsMinikubeHome) {
    struct Case {
        std::optional<std::string> minikubeHome;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, "/Users/u/.minikube/profiles"},
        {"", "/Users/u/.minikube/profiles"},
        {"/opt/mk", "/opt/mk/.minikube/profiles"},
        {"/opt/mk/.minikube", "/opt/mk/.minikube/profiles"},
        {"/opt/mk/.minikube/", "/opt/mk/.minikube/profiles"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> environment = {{"HOME", "/elsewhere"}};
        if (c.minikubeHome) environment["MINIKUBE_HOME"] = *c.minikubeHome;
        EXPECT_EQ(MinikubeProfile::profilesDirectory("/Users/u", environment), c.expected)
            << c.minikubeHome.value_or("(unset)");
    }
}

// parse needs a JSON object. A missing, empty or non-string Name falls back to the folder name
// passed in, and a non-string Driver becomes empty. An array, truncated JSON or empty input gives
// nothing.
TEST(MinikubeProfile, ParseReadsNameAndDriver) {
    struct Case {
        const char* bytes;
        std::optional<MinikubeProfile> expected;
    };
    const Case cases[] = {
        {R"({"Name":"dev","Driver":"docker","Nodes":[]})", MinikubeProfile{"dev", "docker"}},
        {R"({"Name":"","Driver":"qemu2"})", MinikubeProfile{"folder", "qemu2"}},
        {R"({"Driver":7})", MinikubeProfile{"folder", ""}},
        {R"({"Name":3,"Driver":"vfkit"})", MinikubeProfile{"folder", "vfkit"}},
        {R"([{"Name":"dev"}])", std::nullopt},
        {R"({"Name":"dev")", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MinikubeProfile::parse(c.bytes, "folder"), c.expected) << c.bytes;

    // runsAsUserVM holds only for qemu2, qemu and vfkit, compared case by case, so "QEMU" and
    // hyperkit do not count.
    EXPECT_TRUE((MinikubeProfile{"a", "docker"}).runsInDocker());
    for (const char* driver : {"qemu2", "qemu", "vfkit"}) EXPECT_TRUE((MinikubeProfile{"a", driver}).runsAsUserVM());
    for (const char* driver : {"docker", "", "hyperkit", "QEMU"})
        EXPECT_FALSE((MinikubeProfile{"a", driver}).runsAsUserVM());
}

// A trailing "-m" with two digits, as in "-m02" or "-m10", is removed. One digit, a letter after
// the m, an upper-case M, a trailing dash, or a name with no dash before the m all leave the name
// unchanged.
TEST(MinikubeProfile, MachineNamesLoseOnlyANodeSuffix) {
    const std::pair<const char*, const char*> cases[] = {
        {"dev-m02", "dev"}, {"dev-m2", "dev-m2"}, {"dev-mx1", "dev-mx1"}, {"m02", "m02"},
        {"a-b-m10", "a-b"}, {"dev", "dev"},       {"dev-M02", "dev-M02"}, {"dev-m02-", "dev-m02-"},
    };
    for (const auto& [machine, profile] : cases)
        EXPECT_EQ(MinikubeProfile::stripNodeSuffix(machine), profile) << machine;
}

// The profile is the first non-empty segment after ".minikube/machines/", ending at a slash or a
// comma, with any node suffix stripped. It is found anywhere in an argument, even after "file=";
// empty segments such as "machines//" or "machines/," are skipped.
TEST(MinikubeProfile, VMArgumentsNameTheMachine) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{"qemu-system-aarch64", "-drive", "file=/Users/u/.minikube/machines/dev-m02/disk.qcow2,if=virtio"}, "dev"},
        {{"vfkit", "--device", "virtio-serial,logFilePath=/Users/u/.minikube/machines/mk,x"}, "mk"},
        {{"qemu", "/Users/u/.minikube/machines/", "-x", "/Users/u/.minikube/machines//y",
          "/Users/u/.minikube/machines/,z", "/h/.minikube/machines/second/boot"},
         "second"},
        {{"qemu", "-m", "2048"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MinikubeProfile::profile(c.arguments), c.expected);
}

} // namespace
} // namespace ruvo
