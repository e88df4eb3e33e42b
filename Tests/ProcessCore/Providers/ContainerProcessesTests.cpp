// The node, database and listening-server classifiers, run in the registry's order, leave out the
// container engines' plumbing and everything that runs inside a container: the engine's provider
// shows those once, as containers.
#include "ProcessCore/Providers/DatabaseProvider.h"
#include "ProcessCore/Providers/NodeClassifier.h"
#include "ProcessCore/Providers/ProviderTestSupport.h"
#include "ProcessCore/Providers/ServerClassifier.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <set>

namespace ruvo {
namespace {

using namespace ruvo::testing;

struct Classified {
    std::vector<int32_t> nodes, databases, servers;
};

Classified classifyInOrder(const DetectionContext& context) {
    auto locator = locatorWith({});
    auto nodes = NodeClassifier::classify(context, locator);
    DetectionContext rest = context.claiming(nodes);
    auto databases = DatabaseProvider::items(rest);
    rest = std::move(rest).claiming(databases);
    auto servers = ServerClassifier::classify(rest, locator);
    return {rootsOf(nodes), rootsOf(databases), rootsOf(servers)};
}

TEST(ContainerProcesses, AreNoNodeDatabaseOrServerItems) {
    const std::vector<Proc> table{
        // podman's monitor holds the published port; the container's processes run below it.
        {.pid = 500, .exe = "/usr/bin/conmon", .args = {"/usr/bin/conmon", "-c", "abc"}, .ports = {8080}},
        {.pid = 510,
         .parent = 500,
         .exe = "/usr/local/bin/node",
         .args = {"node", "server.js"},
         .cwd = "/app",
         .ports = {3000}},
        {.pid = 520, .parent = 500, .exe = "/usr/bin/redis-server", .args = {"redis-server"}, .ports = {6379}},
        {.pid = 530, .parent = 500, .exe = "/bin/busybox", .args = {"busybox", "httpd"}, .cwd = "/", .ports = {80}},
        // A container whose engine is not in the table: only its cgroup tells.
        {.pid = 600,
         .parent = 2,
         .exe = "/usr/local/bin/node",
         .args = {"node", "api.js"},
         .cwd = "/srv",
         .ports = {3001}},
        {.pid = 610, .parent = 2, .exe = "/usr/lib/postgresql/15/bin/postgres", .args = {"postgres"}, .ports = {5432}},
        {.pid = 620, .parent = 2, .exe = "/usr/local/bin/caddy", .args = {"caddy", "run"}, .cwd = "/", .ports = {443}},
        // The engines' port forwarders and networks.
        {.pid = 700, .parent = 2, .exe = "/usr/bin/docker-proxy", .args = {"docker-proxy"}, .ports = {8081}},
        {.pid = 710, .exe = "/usr/local/bin/rootlessport", .args = {"rootlessport"}, .ports = {8082}},
        {.pid = 720, .exe = "/usr/bin/pasta", .args = {"pasta"}, .ports = {8083}},
        {.pid = 730, .exe = "/usr/bin/slirp4netns", .args = {"slirp4netns"}, .ports = {8084}},
        {.pid = 740, .exe = "/usr/bin/containerd-shim-runc-v2", .args = {"shim"}, .ports = {8085}},
        // The user's own: a terminal's shell and what it started.
        {.pid = 800, .exe = "/bin/zsh", .args = {"-zsh"}},
        {.pid = 810,
         .parent = 800,
         .exe = "/usr/bin/node",
         .args = {"node", "dev.js"},
         .cwd = "/home/dev/web",
         .ports = {3002}},
        {.pid = 820, .parent = 800, .exe = "/usr/bin/redis-server", .args = {"redis-server"}, .ports = {6380}},
        {.pid = 830,
         .parent = 800,
         .exe = "/usr/bin/python3",
         .args = {"python3", "-m", "http.server"},
         .cwd = "/home/dev/site",
         .ports = {8000}},
        {.pid = 840, .parent = 800, .exe = "/usr/bin/cat", .args = {"cat"}},
    };
    std::vector<RawProcess> processes;
    for (const auto& p : table) processes.push_back(make(p));
    std::map<int32_t, int> reads;
    auto reader = [&](int32_t pid) -> std::optional<std::string> {
        ++reads[pid];
        if (pid >= 600 && pid < 700) return "0::/system.slice/docker-" + std::to_string(pid) + ".scope\n";
        if (pid >= 500 && pid < 600) return "0::/libpod_parent/libpod-abc\n";
        return "0::/user.slice/user-1000.slice/session-2.scope\n";
    };

    Classified found = classifyInOrder(DetectionContext(processes, home, 99999, reader));
    EXPECT_EQ(found.nodes, (std::vector<int32_t>{810}));
    EXPECT_EQ(found.databases, (std::vector<int32_t>{820}));
    EXPECT_EQ(found.servers, (std::vector<int32_t>{830}));
    // Only processes that would otherwise be items have their cgroup read, each once, and plumbing
    // is known by name.
    std::set<int32_t> read;
    for (const auto& [pid, count] : reads) {
        read.insert(pid);
        EXPECT_EQ(count, 1) << "pid " << pid;
    }
    EXPECT_EQ(read, (std::set<int32_t>{510, 520, 530, 600, 610, 620, 810, 820, 830, static_cast<int32_t>(::getpid())}));

    // Without cgroups the processes below the monitor are still known.
    Classified blind = classifyInOrder(DetectionContext(processes, home, 99999));
    EXPECT_EQ(blind.nodes, (std::vector<int32_t>{600, 810}));
    EXPECT_EQ(blind.databases, (std::vector<int32_t>{610, 820}));
    EXPECT_EQ(blind.servers, (std::vector<int32_t>{620, 830}));
}

} // namespace
} // namespace ruvo
