// The Kubernetes provider over hand-made process tables, files in temporary folders and fake
// cluster tools; no Docker provider.
#include "Platform/Preferences.h"
#include "ProcessCore/Kubernetes/KubernetesProvider.h"

#include "KubernetesTestSupport.h"
#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Providers/ProviderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ruvo {
namespace {

using namespace ruvo::testing;
using Words = std::vector<std::string>;
using Ports = std::vector<uint16_t>;
using Tool = LocalCluster::Tool;
using std::nullopt;

// Process control with a terminator over the default preferences and a login-shell launcher that
// logs into folder.
LocalProcessControl controlLoggingTo(const std::string& folder) {
    return LocalProcessControl(ProcessTerminator(std::make_shared<const Preferences>(Preferences::defaultPath())),
                               LoginShellLauncher(folder));
}

Words titles(const std::vector<DetectedItem>& items) {
    Words result;
    for (const auto& item : items) result.push_back(item.title);
    return result;
}

// Providers over kubeconfig files in a temporary folder: KUBECONFIG of the application names "app".
class PortForwardDetection : public ::testing::Test {
protected:
    std::string kubeconfig(const std::string& name, const std::string& text) { return folder.write(name, text); }
    // A null Docker provider, so no kind clusters appear; environment is the application's own,
    // and its KUBECONFIG gives the default configuration.
    KubernetesProvider provider(std::map<std::string, std::string> environment) {
        return KubernetesProvider(nullptr, controlLoggingTo(folder / "logs"), folder.path(), std::move(environment));
    }

    TemporaryFolder folder{"ruvo-kube-pf"};
};

TEST_F(PortForwardDetection, TitlesFromOptionsAndKubeconfig) {
    // Context dev has namespace team; context plain has namespace default, which the titles below
    // leave out.
    const std::string app = kubeconfig("app", "current-context: dev\ncontexts:\n"
                                              "- name: dev\n  context:\n    namespace: team\n"
                                              "- name: plain\n  context:\n    namespace: default\n");
    const std::string empty = kubeconfig("empty", "");
    struct Case {
        Words arguments;
        std::map<std::string, std::string> environment; // of the kubectl process
        std::string title;
        std::optional<std::string> projectName;
    };
    // Traced: with no options the title takes dev and its namespace team; -n shop overrides team;
    // -n default drops the namespace from the title; --context plain shows only plain since its
    // namespace is default; an unknown context still names the title and the project. A bare
    // resource becomes pod/web, and an empty kubeconfig gives no context and no projectName.
    const Case cases[] = {
        {{"kubectl", "port-forward", "svc/web", "8080:80"}, {}, "svc/web (dev \xC2\xB7 team)", "dev"},
        {{"kubectl", "port-forward", "svc/web", "8080:80", "-n", "shop"}, {}, "svc/web (dev \xC2\xB7 shop)", "dev"},
        {{"kubectl", "port-forward", "svc/web", "8080:80", "-n", "default"}, {}, "svc/web (dev)", "dev"},
        {{"kubectl", "port-forward", "svc/web", "8080:80", "--context", "plain"}, {}, "svc/web (plain)", "plain"},
        {{"kubectl", "port-forward", "svc/web", "8080:80", "--context", "gone"}, {}, "svc/web (gone)", "gone"},
        {{"kubectl", "port-forward", "web", "8080"}, {{"KUBECONFIG", empty}}, "pod/web", nullopt},
        {{"kubectl", "port-forward", "web", "8080", "-n", "x"}, {{"KUBECONFIG", empty}}, "pod/web (x)", nullopt},
        {{"kubectl", "port-forward", "web", "8080", "--kubeconfig", empty}, {}, "pod/web", nullopt},
        // The application's own KUBECONFIG on the process: the default configuration.
        {{"kubectl", "port-forward", "web", "8080"}, {{"KUBECONFIG", app}}, "pod/web (dev \xC2\xB7 team)", "dev"},
    };
    // The application's KUBECONFIG is app, so cases with no KUBECONFIG and no --kubeconfig of
    // their own read app.
    auto kubernetes = provider({{"KUBECONFIG", app}});
    for (const auto& c : cases) {
        auto items = kubernetes.detect(contextOf({{.pid = 10,
                                                   .exe = "/usr/local/bin/kubectl",
                                                   .args = c.arguments,
                                                   .cwd = folder.path(),
                                                   .env = c.environment}}));
        ASSERT_EQ(items.size(), 1u) << c.title;
        EXPECT_EQ(items[0].title, c.title);
        EXPECT_EQ(items[0].projectName, c.projectName) << c.title;
    }
}

TEST_F(PortForwardDetection, KubeconfigOfTheProcess) {
    // A config in project, found only when rel.yaml is resolved against the process's working
    // directory.
    kubeconfig("project/rel.yaml", "current-context: relative\n");
    const std::string own = kubeconfig("own.yaml", "current-context: own\n");
    const std::string explicitFile = kubeconfig("explicit.yaml", "current-context: explicit\n");
    // folder is the provider's home, so .kube/config here is what the last case falls back to.
    kubeconfig(".kube/config", "current-context: home\n");
    const std::string project = folder / "project";
    struct Case {
        Words extra;
        std::optional<std::string> cwd;
        std::map<std::string, std::string> environment;
        std::string title;
    };
    // The cases show the precedence: --kubeconfig, in either spelling, beats the process's
    // KUBECONFIG, which beats the home's .kube/config.
    const Case cases[] = {
        {{"--kubeconfig", "rel.yaml"}, project, {}, "pod/web (relative)"},
        // Without a working directory the relative path stays relative and is not found here.
        {{"--kubeconfig", "rel.yaml"}, nullopt, {}, "pod/web"},
        {{}, project, {{"KUBECONFIG", own}}, "pod/web (own)"},
        {{"--kubeconfig=" + explicitFile}, project, {{"KUBECONFIG", own}}, "pod/web (explicit)"},
        {{}, project, {}, "pod/web (home)"},
    };
    auto kubernetes = provider({}); // the application has no KUBECONFIG: the home's file is the default
    for (const auto& c : cases) {
        Words arguments = {"kubectl", "port-forward", "web", "8080"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        auto items = kubernetes.detect(
            contextOf({{.pid = 10, .exe = "/usr/bin/kubectl", .args = arguments, .cwd = c.cwd, .env = c.environment}}));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].title, c.title) << c.title;
    }
}

TEST_F(PortForwardDetection, ItemFields) {
    // A KUBECONFIG that doesn't exist, so no context enters the title and only the namespace
    // shows.
    auto kubernetes = provider({{"KUBECONFIG", folder / "none"}});
    // A versioned program name in an unusual folder is still taken as a kubectl forward.
    const Words arguments = {"/opt/k/kubectl.1.30", "port-forward", "svc/web", "8080:80", ":9090", "-n", "shop"};
    auto context = contextOf({
        {.pid = 10,
         .exe = "/opt/k/kubectl.1.30",
         .args = arguments,
         .cwd = "/home/dev/proj",
         .env = {{"KUBECONFIG", "/k/it's config"}, {"PATH", "/opt/k:/usr/bin"}, {"PORT", "1"}}},
        {.pid = 11, .parent = 10, .exe = "/usr/bin/helper", .args = {"helper"}, .ports = {9091, 8080}, .group = 10},
        {.pid = 12, .parent = 11, .exe = "/usr/bin/helper", .args = {"helper"}, .ports = {8080}, .group = 10},
    });
    auto items = kubernetes.detect(context);
    ASSERT_EQ(items.size(), 1u);
    const DetectedItem& item = items[0];
    // The signature holds a normalised command: the program reduced to kubectl and the namespace
    // option moved right after port-forward, so the path and wording don't change the id.
    EXPECT_EQ(item.signature,
              (ProcessSignature{ProcessCategory::kubernetes,
                                {"kubectl", "port-forward", "-n", "shop", "svc/web", "8080:80", ":9090"},
                                nullopt}));
    EXPECT_EQ(item.id, item.signature.id());
    EXPECT_EQ(item.title, "svc/web (shop)");
    EXPECT_EQ(item.commandLine, arguments);
    // Ports come from the listening members, merged and sorted: 9091 and 8080 from pid 11, 8080
    // again from pid 12, giving 8080 and 9091; the argument port 9090 is absent while members
    // listen.
    EXPECT_EQ(item.ports, (Ports{8080, 9091}));
    EXPECT_EQ(item.startDate, Date{1010.0});
    EXPECT_EQ(item.root, (ProcessReference{10, Date{1010.0}}));
    // Members are the root and its descendants 11 and 12.
    EXPECT_EQ(pidsOf(item.members), (std::vector<int32_t>{10, 11, 12}));
    EXPECT_EQ(item.processGroupID, 10);
    ASSERT_TRUE(item.launch);
    EXPECT_EQ(item.launch->command, "/opt/k/kubectl.1.30 port-forward svc/web 8080:80 :9090 -n shop");
    EXPECT_EQ(item.launch->workingDirectory, "/home/dev/proj");
    // Only KUBECONFIG survives in the launch environment, its quote kept as is; PATH is kept apart
    // as capturedPath and PORT is dropped.
    EXPECT_EQ(item.launch->environment, (std::map<std::string, std::string>{{"KUBECONFIG", "/k/it's config"}}));
    EXPECT_EQ(item.launch->capturedPath, "/opt/k:/usr/bin");
    // Forwards carry no handle or provider id, unlike cluster items.
    EXPECT_EQ(item.handle, nullopt);
    EXPECT_EQ(item.providerID, nullopt);
    EXPECT_TRUE(item.isRunning);

    // Without listening processes and without a working directory: the local ports, and the home.
    auto quiet = kubernetes.detect(contextOf(
        {{.pid = 20, .exe = "/usr/bin/kubectl", .args = {"kubectl", "port-forward", "db", "5432", "5432", ":1"}}}));
    ASSERT_EQ(quiet.size(), 1u);
    // Without listeners the ports come from the arguments in order, duplicate included: 5432 from
    // "5432" twice, and nothing from ":1", which names no local port.
    EXPECT_EQ(quiet[0].ports, (Ports{5432, 5432}));
    EXPECT_EQ(quiet[0].launch->workingDirectory, home);
    EXPECT_TRUE(quiet[0].launch->environment.empty());
    EXPECT_EQ(quiet[0].launch->capturedPath, nullopt);
    // With no group in the table, the group is the root's pid.
    EXPECT_EQ(quiet[0].processGroupID, 20);
}

TEST_F(PortForwardDetection, SameForwardSameIdWhateverTheWording) {
    auto kubernetes = provider({{"KUBECONFIG", folder / "none"}});
    // pid 10 puts -n before the verb and says svc; pid 11 says services and --namespace=; the ids
    // still match.
    auto items = kubernetes.detect(contextOf({
        {.pid = 10, .exe = "/usr/bin/kubectl", .args = {"kubectl", "-n", "shop", "port-forward", "svc/web", "8080:80"}},
        {.pid = 11,
         .exe = "/usr/local/bin/kubectl",
         .args = {"kubectl", "port-forward", "services/web", "--namespace=shop", "8080:80"}},
    }));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, items[1].id);
    EXPECT_EQ(rootsOf(items), (std::vector<int32_t>{10, 11}));
}

TEST_F(PortForwardDetection, OnlyUnclaimedKubectlForwards) {
    auto kubernetes = provider({{"KUBECONFIG", folder / "none"}});
    // 12 is passed as claimed, and its forward is left out.
    auto items = kubernetes.detect(contextOf(
        {
            {.pid = 10, .exe = "/usr/bin/kubectl", .args = {"kubectl", "port-forward", "svc/a", "1"}},
            {.pid = 11, .exe = "/usr/bin/kubectl", .args = {"kubectl", "get", "pods"}},
            {.pid = 12, .exe = "/usr/bin/kubectl", .args = {"kubectl", "port-forward", "svc/claimed", "2"}},
            {.pid = 13, .exe = "/usr/bin/socat", .args = {"socat", "port-forward", "svc/x", "3"}},
            {.pid = 14, .exe = "/usr/bin/python3", .args = {"/usr/bin/kubectl", "port-forward", "svc/b", "4"}},
        },
        {12}));
    // svc/a stays; get is no forward; 12 is claimed; socat's first word isn't kubectl though it
    // says port-forward; pid 14 counts by its first argument although its executable is python3.
    EXPECT_EQ(titles(items), (Words{"svc/a", "svc/b"}));
}

TEST(KubernetesClusterItems, Fields) {
    using Node = LocalCluster::Node;
    // Nodes are given as id, container name, role, running flag and ports; the load balancer is
    // the stopped one.
    LocalCluster kind{Tool::kind,
                      "dev",
                      {Node{"c-w", "dev-worker", "worker", true, {30080}},
                       Node{"c-cp", "dev-control-plane", "control-plane", true, {6443}},
                       Node{"c-lb", "dev-external-load-balancer", "external-load-balancer", false, {80}}},
                      {}};
    const std::map<std::string, Date> startedAt = {{"c-w", Date{500}}, {"c-cp", Date{400}}, {"c-lb", Date{100}}};
    DetectedItem item = KubernetesProvider::item(kind, startedAt);
    EXPECT_EQ(item.signature, (ProcessSignature{ProcessCategory::kubernetes, {"kind", "dev"}, nullopt}));
    EXPECT_EQ(item.id, item.signature.id());
    EXPECT_EQ(item.title, "dev (kind)");
    EXPECT_EQ(item.projectName, "kind");
    // The start command names every node, the stopped one too: load balancer first, then
    // control-plane, then worker, not the order listed.
    EXPECT_EQ(item.commandLine,
              (Words{"docker", "start", "dev-external-load-balancer", "dev-control-plane", "dev-worker"}));
    // Only running nodes' ports, sorted: 6443 and 30080; the stopped load balancer's 80 is left
    // out.
    EXPECT_EQ(item.ports, (Ports{6443, 30080}));
    EXPECT_EQ(item.startDate, Date{400}); // a stopped node's date does not count
    // A cluster has no process of its own: no root, members, group or launch spec; it is
    // controlled through its handle.
    EXPECT_EQ(item.root, nullopt);
    EXPECT_TRUE(item.members.empty());
    EXPECT_EQ(item.processGroupID, nullopt);
    EXPECT_EQ(item.launch, nullopt);
    EXPECT_EQ(item.handle, "kind:dev");
    EXPECT_TRUE(item.isRunning);

    // A cluster named like its tool is titled with the name alone, not "kind (kind)".
    LocalCluster stopped{Tool::kind, "kind", {Node{"c", "kind-control-plane", "control-plane", false, {6443}}}, {}};
    // Its only node is stopped, so the date in startedAt is ignored and no ports are listed.
    DetectedItem stoppedItem = KubernetesProvider::item(stopped, {{"c", Date{1}}});
    EXPECT_EQ(stoppedItem.title, "kind");
    EXPECT_FALSE(stoppedItem.isRunning);
    EXPECT_TRUE(stoppedItem.ports.empty());
    EXPECT_EQ(stoppedItem.startDate, nullopt);

    EXPECT_EQ(KubernetesProvider::item(LocalCluster{Tool::k3d, "web", {}, {}}, {}).commandLine,
              (Words{"k3d", "cluster", "start", "web"}));

    // A minikube machine's processes become the members, sorted by pid; the root is pid 20, the
    // lower one, and ports 22 and 8443 are merged without the duplicate.
    LocalCluster machine{
        Tool::minikube, "minikube", {}, {make({.pid = 30, .ports = {8443}}), make({.pid = 20, .ports = {22, 8443}})}};
    DetectedItem vm = KubernetesProvider::item(machine, {});
    EXPECT_EQ(vm.title, "minikube");
    EXPECT_EQ(vm.commandLine, (Words{"minikube", "start", "-p", "minikube"}));
    EXPECT_EQ(pidsOf(vm.members), (std::vector<int32_t>{20, 30}));
    EXPECT_EQ(vm.root, (ProcessReference{20, Date{1020}}));
    EXPECT_EQ(vm.ports, (Ports{22, 8443}));
    EXPECT_EQ(vm.startDate, Date{1020});
    EXPECT_EQ(vm.handle, "minikube:minikube");
    EXPECT_TRUE(vm.isRunning);
}

TEST(KubernetesMinikubeProfiles, AddedToClusters) {
    using Node = LocalCluster::Node;
    // An existing kind cluster and an existing minikube cluster, both named a.
    std::vector<LocalCluster> clusters = {
        LocalCluster{Tool::kind, "a", {Node{"k", "a-control-plane", "", true, {}}}, {}},
        LocalCluster{Tool::minikube, "a", {Node{"m", "a", "", true, {}}}, {}}};
    // Profile a uses the docker driver and matches the existing minikube cluster; the other three
    // profiles are new.
    const std::vector<MinikubeProfile> profiles = {
        {"a", "docker"}, {"vm", "qemu2"}, {"other", "hyperkit"}, {"mk", "vfkit"}};
    // Machine processes are known by a path under machines/<profile>; pid 41 shows a second node's
    // folder vm-m02, and 43 is passed as claimed.
    auto context = contextOf(
        {
            {.pid = 40, .args = {"qemu-system-aarch64", "-drive", "file=/home/dev/.minikube/machines/vm/disk.qcow2"}},
            {.pid = 41, .args = {"qemu", "-x", "/home/dev/.minikube/machines/vm-m02,if=virtio"}},
            {.pid = 42, .args = {"qemu", "/home/dev/.minikube/machines/a/disk"}},
            {.pid = 43, .args = {"qemu", "/home/dev/.minikube/machines/vm/disk"}},
            {.pid = 44, .args = {"qemu", "/home/dev/.minikube/machines/other/disk"}},
        },
        {43});
    // Existing clusters come first, then one cluster per new profile in profile order: 2 + 3 = 5.
    auto result = KubernetesProvider::addingMinikubeProfiles(profiles, clusters, context);
    ASSERT_EQ(result.size(), 5u);
    EXPECT_EQ(result[0], clusters[0]);
    EXPECT_EQ(result[1].handle(), "minikube:a");
    EXPECT_TRUE(result[1].processes.empty()); // a Docker profile takes no machine processes
    EXPECT_EQ(result[2].handle(), "minikube:vm");
    std::vector<int32_t> pids;
    for (const auto& process : result[2].processes) pids.push_back(process.pid);
    // vm, the qemu2 profile, takes 40 and 41; 43 is claimed and 42 belongs to the docker profile.
    EXPECT_EQ(pids, (std::vector<int32_t>{40, 41}));
    EXPECT_EQ(result[3].handle(), "minikube:other");
    // The hyperkit profile gets none of the qemu processes, even pid 44 naming its folder, so it
    // isn't running.
    EXPECT_TRUE(result[3].processes.empty());
    EXPECT_FALSE(result[3].isRunning());
    EXPECT_EQ(result[4].handle(), "minikube:mk");
    EXPECT_FALSE(result[4].isRunning());
}

TEST(KubernetesHandles, Parse) {
    using Parsed = std::optional<std::pair<Tool, std::string>>;
    // The tool prefix must match exactly, in lowercase, and the name must be non-empty; the name
    // is split off at the first colon, so k3d:a:b keeps a:b. "-p" still parses, since name safety
    // is checked separately.
    const std::pair<std::string, Parsed> cases[] = {
        {"kind:dev", std::pair{Tool::kind, std::string("dev")}},
        {"k3d:a:b", std::pair{Tool::k3d, std::string("a:b")}},
        {"minikube:-p", std::pair{Tool::minikube, std::string("-p")}},
        {"kind", nullopt},
        {"kind:", nullopt},
        {"docker:dev", nullopt},
        {"Kind:dev", nullopt},
        {":dev", nullopt},
        {"", nullopt},
    };
    for (const auto& [handle, expected] : cases) EXPECT_EQ(KubernetesProvider::parseHandle(handle), expected) << handle;
}

TEST(KubernetesHandles, SafeClusterNames) {
    // Empty names and names starting with a dash are refused, so a name is never read as a tool
    // option; newline, tab, DEL and the c1 case are refused, while spaces, the third case's
    // non-ASCII bytes and a trailing dash pass. std::string(1, '\0') puts the NUL inside the
    // string, where a literal would end.
    const std::pair<std::string, bool> cases[] = {
        {"dev", true},         {"my-cluster_2.x", true},
        {"caf\xC3\xA9", true}, {"a b", true},
        {"", false},           {"-p", false},
        {"--help", false},     {"a\nb", false},
        {"tab\there", false},  {"del\x7F", false},
        {"c1\xC2\x85", false}, {"nul" + std::string(1, '\0'), false},
        {"x-", true},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(KubernetesProvider::isSafeClusterName(name), expected) << name;
}

// minikube profiles from a temporary MINIKUBE_HOME, with a clock the test moves.
TEST(KubernetesMinikubeProfiles, ReadFromTheProfilesFolderAndKeptForAMinute) {
    TemporaryFolder folder("ruvo-kube-mk");
    const std::string profiles = folder / "mk/.minikube/profiles";
    // a's config has an empty Name, so its name comes from the folder; list, broken, empty and
    // stray-file hold no readable profile and are skipped.
    folder.write("mk/.minikube/profiles/b/config.json", R"({"Name": "b", "Driver": "qemu2"})");
    folder.write("mk/.minikube/profiles/a/config.json", R"({"Name": "", "Driver": "docker"})");
    folder.write("mk/.minikube/profiles/list/config.json", R"(["not", "an", "object"])");
    folder.write("mk/.minikube/profiles/broken/config.json", "{");
    folder.makeFolder("mk/.minikube/profiles/empty");
    folder.write("mk/.minikube/profiles/stray-file", "x");
    auto now = std::chrono::steady_clock::now();
    // The clock lambda reads now by reference, so moving now moves the provider's clock.
    KubernetesProvider kubernetes(nullptr, controlLoggingTo(folder / "logs"), folder.path(),
                                  {{"MINIKUBE_HOME", folder / "mk"}}, [&] { return now; });

    EXPECT_EQ(kubernetes.profiles(), (std::vector<MinikubeProfile>{{"a", "docker"}, {"b", "qemu2"}}));
    auto items = kubernetes.detect(contextOf({}));
    EXPECT_EQ(titles(items), (Words{"a (minikube)", "b (minikube)"}));
    // The process table is empty, so neither profile runs.
    for (const auto& item : items) EXPECT_FALSE(item.isRunning);

    // The name is taken from Name, minikube, not from the folder c.
    folder.write("mk/.minikube/profiles/c/config.json", R"({"Name": "minikube"})");
    now += std::chrono::seconds(59);
    // 59 seconds on, the list read earlier is still served and c is not yet seen.
    EXPECT_EQ(kubernetes.profiles().size(), 2u);
    now += std::chrono::seconds(2);
    // 61 seconds on, the folder is read again; the minikube profile, named like its tool, is
    // titled alone.
    EXPECT_EQ(titles(kubernetes.detect(contextOf({}))), (Words{"a (minikube)", "b (minikube)", "minikube"}));
}

class KubernetesControl : public ::testing::Test {
protected:
    KubernetesProvider provider() {
        // A null Docker provider, logs in home/Logs and MINIKUBE_HOME under the tool home, whose
        // bin holds the fake tools.
        return KubernetesProvider(nullptr, controlLoggingTo(logs), home.path(), {{"MINIKUBE_HOME", home / "mk"}});
    }
    static DetectedItem clusterItem(const std::string& handle, const std::string& id = "0123456789abcdef") {
        DetectedItem item;
        item.id = id;
        item.handle = handle;
        return item;
    }

    ToolHome home;
    std::string logs = home / "Logs";
};

TEST_F(KubernetesControl, RefusedItems) {
    // Each fake tool leaves a file if it runs, so the end can show that no refused call reached a
    // tool.
    home.writeTool("k3d", "touch " + home / "ran");
    home.writeTool("minikube", "touch " + home / "ran");
    auto kubernetes = provider();
    struct Case {
        DetectedItem item;
        ProviderError::Kind kind;
    };
    // No handle and no launch spec: start lacks a launch spec, and stop finds nothing running.
    DetectedItem notRunning;
    notRunning.id = "a";
    DetectedItem noLaunch = notRunning;
    noLaunch.isRunning = true;
    // Refused: kind with no Docker provider, an unknown tool, an empty name, names read as
    // options, a name with a newline, and ids that are empty or climb out of the log folder.
    const Case starts[] = {
        {clusterItem("kind:dev"), ProviderError::Kind::unsupported}, // no Docker provider
        {clusterItem("nope:dev"), ProviderError::Kind::unsupported},
        {clusterItem("k3d:"), ProviderError::Kind::unsupported},
        {clusterItem("k3d:-rf"), ProviderError::Kind::unsupported},
        {clusterItem("minikube:--help"), ProviderError::Kind::unsupported},
        {clusterItem("minikube:a\nb"), ProviderError::Kind::unsupported},
        {clusterItem("k3d:dev", "../escape"), ProviderError::Kind::unsupported},
        {clusterItem("k3d:dev", ".."), ProviderError::Kind::unsupported},
        {clusterItem("k3d:dev", ""), ProviderError::Kind::unsupported},
        {notRunning, ProviderError::Kind::missingLaunchSpec},
    };
    for (const auto& c : starts) {
        EXPECT_EQ(providerErrorOf([&] { kubernetes.start(c.item); }).kind(), c.kind) << c.item.handle.value_or("-");
        // Stop is tried only for items with a handle; the plain item's stop is checked below with
        // its own error.
        if (c.item.handle) {
            EXPECT_EQ(providerErrorOf([&] { kubernetes.stop(c.item, false); }).kind(), c.kind) << *c.item.handle;
        }
    }
    EXPECT_EQ(providerErrorOf([&] { kubernetes.stop(notRunning, true); }).kind(), ProviderError::Kind::notRunning);
    EXPECT_FALSE(std::filesystem::exists(home / "ran"));
    // "../escape" as a log name under Logs would have landed at home/escape.log.
    EXPECT_FALSE(std::filesystem::exists(home / "escape.log"));
}

TEST_F(KubernetesControl, K3dAndMinikubeThroughTheirTools) {
    // Each fake tool records its words; "fail" makes it complain on standard error and fail.
    const std::string record = home / "calls";
    // The script appends its name and words to calls; any word containing fail sends three lines
    // to standard error and exits 1.
    const std::string body =
        "echo \"$(basename \"$0\") $*\" >> '" + record +
        "'\n"
        "case \"$*\" in *fail*) echo 'INFO preparing' >&2; echo 'ERRO[0003] cluster fail is broken' >&2;"
        " echo 'see the docs' >&2; exit 1;; esac\nexit 0";
    home.writeTool("k3d", body);
    home.writeTool("minikube", body);
    auto kubernetes = provider();

    kubernetes.start(clusterItem("k3d:dev", "id-k3d"));
    kubernetes.stop(clusterItem("k3d:dev", "id-k3d"), true);
    kubernetes.start(clusterItem("minikube:mini", "id-mk"));
    kubernetes.stop(clusterItem("minikube:mini", "id-mk"), false);
    // k3d takes cluster start or stop and the name; minikube takes start or stop and -p with the
    // name.
    EXPECT_EQ(readFile(record),
              "k3d cluster start dev\nk3d cluster stop dev\nminikube start -p mini\nminikube stop -p mini\n");

    ProviderError error = providerErrorOf([&] { kubernetes.start(clusterItem("k3d:fail", "id-fail")); });
    EXPECT_EQ(error.kind(), ProviderError::Kind::launchFailed);
    // Of the three error lines, the message is the middle one, which starts with ERRO.
    EXPECT_EQ(error.message(), "ERRO[0003] cluster fail is broken");
    // The whole standard error is logged under the item's id.
    EXPECT_EQ(readFile(logs + "/id-fail.log"), "INFO preparing\nERRO[0003] cluster fail is broken\nsee the docs\n");
    error = providerErrorOf([&] { kubernetes.stop(clusterItem("minikube:fail", "id-fail"), false); });
    EXPECT_EQ(error.message(), "ERRO[0003] cluster fail is broken");
    // The item's log grows across runs.
    EXPECT_EQ(readFile(logs + "/id-fail.log").size(),
              2 * std::string("INFO preparing\nERRO[0003] cluster fail is broken\nsee the docs\n").size());
}

TEST_F(KubernetesControl, AMinikubeRunThroughTheProviderRereadsTheProfiles) {
    home.writeTool("minikube", "exit 0");
    home.writeTool("k3d", "exit 0");
    home.write("mk/.minikube/profiles/one/config.json", R"({"Name": "one", "Driver": "docker"})");
    auto kubernetes = provider();
    EXPECT_EQ(titles(kubernetes.detect(contextOf({}))), (Words{"one (minikube)"}));

    home.write("mk/.minikube/profiles/two/config.json", R"({"Name": "two", "Driver": "docker"})");
    kubernetes.start(clusterItem("k3d:x"));
    // two exists on disk, but a k3d start keeps the profiles read earlier.
    EXPECT_EQ(titles(kubernetes.detect(contextOf({}))), (Words{"one (minikube)"})); // k3d leaves the profiles be
    kubernetes.start(clusterItem("minikube:two"));
    // A minikube start re-reads the profiles without the minute passing.
    EXPECT_EQ(titles(kubernetes.detect(contextOf({}))), (Words{"one (minikube)", "two (minikube)"}));
}

} // namespace
} // namespace ruvo
