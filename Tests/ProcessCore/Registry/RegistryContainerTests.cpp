// Containers of a real engine under the default providers: podman's API service on a socket of the
// test's own (without podman the test is skipped). A container shows once, as the engine's row:
// neither the engine's plumbing nor what runs inside the container is a server, node or database.
#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Registry/ProcessRegistry.h"
#include "ProcessCore/System/ProcFS.h"

#include "ProcessCore/Registry/RegistryTestSupport.h"
#include "Support/ChildProcess.h"
#include "Support/Eventually.h"
#include "Support/PodmanEngineTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace ruvo {
namespace {

using namespace std::chrono_literals;
using namespace ruvo::testing;

class ContainersUnderDefaultProviders : public PodmanEngineTest {
protected:
    // The pids of a started container's first process and of its monitor, as podman knows them.
    std::vector<int32_t> processesOf(const std::string& id) {
        CommandResult result =
            engine().podman({"podman", "inspect", "--format", "{{.State.Pid}} {{.State.ConmonPid}}", id});
        std::istringstream words(result.output);
        std::vector<int32_t> pids;
        for (int32_t pid; words >> pid;)
            if (pid > 0) pids.push_back(pid);
        return pids;
    }
};

TEST_F(ContainersUnderDefaultProviders, AreNeitherServersNodesNorDatabasesWhileTheUsersOwnProcessesAre) {
    if (setUpFailedOrSkipped()) return;
    TemporaryHome home;
    ScopedEnvironment environment;
    environment.set("DOCKER_HOST", "unix://" + engine().socketPath());
    environment.set("KUBECONFIG", home / "no-kubeconfig");
    environment.set("MINIKUBE_HOME", home / "no-minikube");

    // busybox under the names of a node runtime and of a database server: it runs as its first argument says.
    std::filesystem::create_directories(home / "bin");
    const std::string node = home / "bin/node", redis = home / "bin/redis-server";
    std::filesystem::copy_file("/bin/busybox", node);
    std::filesystem::copy_file("/bin/busybox", redis);
    auto serve = [](const std::string& program, uint16_t port) {
        return "exec -a busybox " + program + " httpd -f -p " + std::to_string(port);
    };

    const uint16_t published = freePort(), nodeInside = freePort(), redisInside = freePort();
    std::string bridged = create({"--name", PodmanEngine::uniqueName("ruvo-published"), "--network", "bridge", "-p",
                                  "127.0.0.1:" + std::to_string(published) + ":80"},
                                 {"/bin/busybox", "httpd", "-f", "-p", "80"});
    // On the host's network, so that the kernel shows their listeners to the scan.
    std::string nodeContainer = create({"--name", PodmanEngine::uniqueName("ruvo-node"), "-v", node + ":/opt/node:ro"},
                                       {"/bin/busybox", "sh", "-c", serve("/opt/node", nodeInside)});
    std::string redisContainer =
        create({"--name", PodmanEngine::uniqueName("ruvo-redis"), "-v", redis + ":/opt/redis-server:ro"},
               {"/bin/busybox", "sh", "-c", serve("/opt/redis-server", redisInside)});
    ASSERT_FALSE(bridged.empty() || nodeContainer.empty() || redisContainer.empty());
    const std::vector<std::string> containers{bridged, nodeContainer, redisContainer};
    for (const auto& id : containers) engine().client().start(id);

    const uint16_t nodePort = freePort(), redisPort = freePort(), serverPort = freePort();
    auto hostServer = [](const std::string& program, uint16_t port) {
        return ChildProcess({.program = program,
                             .arguments = {"busybox", "httpd", "-f", "-p", std::to_string(port)},
                             .ownGroup = true});
    };
    ChildProcess hostNode = hostServer(node, nodePort), hostRedis = hostServer(redis, redisPort),
                 hostPlain = hostServer("/bin/busybox", serverPort);
    ASSERT_TRUE(hostNode.started() && hostRedis.started() && hostPlain.started());
    for (uint16_t port : {published, nodeInside, redisInside, nodePort, redisPort, serverPort})
        ASSERT_TRUE(eventually([&] { return accepts(port); }, patience)) << "port " << port;

    std::set<int32_t> containerPIDs;
    for (const auto& id : containers) {
        std::vector<int32_t> pids = processesOf(id);
        ASSERT_EQ(pids.size(), 2u) << "the process and monitor of " << id;
        containerPIDs.insert(pids.begin(), pids.end());
        // The engine's cgroup names the container, so that it is known without its monitor too.
        std::vector<std::string> groups = DetectionContext::containerGroups(ProcFS::controlGroup(pids[0]).value_or(""));
        EXPECT_TRUE(std::ranges::any_of(groups, [&](const std::string& group) { return group.contains(id); }))
            << ProcFS::controlGroup(pids[0]).value_or("(unreadable)");
    }
    const std::set<uint16_t> containerPorts{published, nodeInside, redisInside};

    ProcessRegistry registry(ProcessRegistry::defaultProviders(), home.path());
    auto rootedAt = [](const RegistrySnapshot& snapshot, int32_t pid) -> const DetectedItem* {
        for (const auto& item : snapshot.items)
            if (item.root && item.root->pid == pid) return &item;
        return nullptr;
    };
    auto rowsOf = [](const RegistrySnapshot& snapshot, const std::string& id) {
        return std::ranges::count_if(snapshot.items, [&](const DetectedItem& item) { return item.handle == id; });
    };
    // The user's own three and the engine's rows of the three containers.
    RegistrySnapshot snapshot;
    ASSERT_TRUE(eventually(
        [&] {
            snapshot = registry.refresh();
            return rootedAt(snapshot, hostNode.pid()) && rootedAt(snapshot, hostRedis.pid()) &&
                   rootedAt(snapshot, hostPlain.pid()) &&
                   std::ranges::all_of(containers, [&](const std::string& id) { return rowsOf(snapshot, id) > 0; });
        },
        patience, 100ms));

    EXPECT_EQ(rootedAt(snapshot, hostNode.pid())->providerID, "NodeProvider");
    EXPECT_EQ(rootedAt(snapshot, hostRedis.pid())->providerID, "DatabaseProvider");
    EXPECT_EQ(rootedAt(snapshot, hostPlain.pid())->providerID, "ListeningServerProvider");
    for (const auto& id : containers) EXPECT_EQ(rowsOf(snapshot, id), 1) << id;
    for (const auto& item : snapshot.items) {
        if (item.providerID == "DockerProvider" || item.providerID == "KubernetesProvider") continue;
        for (const auto& member : item.members)
            EXPECT_FALSE(containerPIDs.contains(member.pid)) << item.title << " holds container process " << member.pid;
        for (uint16_t port : item.ports)
            EXPECT_FALSE(containerPorts.contains(port)) << item.title << " listens on container port " << port;
    }
}

} // namespace
} // namespace ruvo
