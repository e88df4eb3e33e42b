// A kind cluster made of labelled containers on a real engine (podman's API service): one cluster
// item, started and stopped through its node containers.
#include "ProcessCore/Kubernetes/KubernetesProvider.h"

#include "KubernetesTestSupport.h"
#include "Platform/Preferences.h"
#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Providers/DockerProvider.h"
#include "Support/Eventually.h"
#include "Support/PodmanEngineTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ruvo {
namespace {

using namespace ruvo::testing;

// Runs the Kubernetes provider over a Docker provider that talks to the test engine's socket, so
// kind clusters are seen only through labelled containers on that engine.
class KindOnRealEngine : public PodmanEngineTest {
protected:
    void SetUp() override {
        PodmanEngineTest::SetUp();
        // A skipped or failed base setup leaves no engine to use, so nothing below may run.
        if (setUpFailedOrSkipped()) return;
        // Written before either provider is built, so the Docker provider, given the same file,
        // reads a stopGracePeriod of 1.
        Preferences(home.path() + "/preferences.json").set("stopGracePeriod", 1);
        // Captured by value in the lambda, so every socket lookup the Docker provider makes
        // returns this engine's socket; the other two dependencies stay empty.
        const std::string socket = engine().socketPath();
        docker = std::make_shared<DockerProvider>(
            home.path(), Preferences(home.path() + "/preferences.json"),
            DockerProvider::Dependencies{[socket]() -> std::optional<std::string> { return socket; }, {}, {}});
        // MINIKUBE_HOME names a folder the fixture never creates, so no minikube profiles from
        // elsewhere show up next to the kind cluster.
        kubernetes = std::make_unique<KubernetesProvider>(
            docker,
            LocalProcessControl(ProcessTerminator(std::make_shared<const Preferences>(Preferences::defaultPath())),
                                LoginShellLauncher(home / "logs")),
            home.path(), std::map<std::string, std::string>{{"MINIKUBE_HOME", home / "no-minikube"}});
    }

    // A node container of the cluster, made but not started.
    std::string node(const std::string& cluster, const std::string& role) {
        // Named cluster-role and carrying both kind labels; the busybox sleep only keeps a node
        // alive once it is started. The tests treat an empty returned id as a failed create.
        return create({"--name", cluster + "-" + role, "--label", "io.x-k8s.kind.cluster=" + cluster, "--label",
                       "io.x-k8s.kind.role=" + role},
                      {"/bin/busybox", "sleep", "1000"});
    }

    std::string state(const std::string& id) {
        auto container = engine().find(id, true);
        return container ? container->state : "gone";
    }

    // Refreshes both providers, as a refresh of the registry does, until the cluster's item satisfies `match`.
    std::optional<DetectedItem> clusterItem(const std::string& handle,
                                            const std::function<bool(const DetectedItem&)>& match) {
        // Stays empty if 30 seconds of attempts, 100 milliseconds apart, never give a match;
        // dockerItems keeps the last Docker result for the checks made after the call.
        std::optional<DetectedItem> found;
        eventually(
            [&] {
                dockerItems = docker->detect(DetectionContext());
                for (const auto& item : kubernetes->detect(DetectionContext()))
                    if (item.handle == handle && match(item)) {
                        found = item;
                        return true;
                    }
                return false;
            },
            std::chrono::seconds(30), std::chrono::milliseconds(100));
        return found;
    }

    TemporaryFolder home{"ruvo-kube-engine"};
    std::shared_ptr<DockerProvider> docker;
    std::unique_ptr<KubernetesProvider> kubernetes;
    std::vector<DetectedItem> dockerItems;
};

TEST_F(KindOnRealEngine, NodeContainersBecomeOneClusterThatStartsAndStops) {
    // A unique name keeps runs from colliding with leftover containers or with each other.
    const std::string cluster = PodmanEngine::uniqueName("ruvo-kind");
    const std::string worker = node(cluster, "worker");
    const std::string controlPlane = node(cluster, "control-plane");
    ASSERT_FALSE(worker.empty());
    ASSERT_FALSE(controlPlane.empty());
    const std::string handle = "kind:" + cluster;

    // The nodes were created but never started, so the first item to wait for is a stopped one.
    auto stopped = clusterItem(handle, [](const DetectedItem& item) { return !item.isRunning; });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->title, cluster + " (kind)");
    // The start command lists the control-plane node first, although the worker was created first.
    EXPECT_EQ(stopped->commandLine,
              (std::vector<std::string>{"docker", "start", cluster + "-control-plane", cluster + "-worker"}));
    // The node containers are the cluster's, not items of their own.
    for (const auto& item : dockerItems) {
        EXPECT_NE(item.handle, worker);
        EXPECT_NE(item.handle, controlPlane);
    }

    // Both nodes are running as soon as start returns, before any new detection.
    kubernetes->start(*stopped);
    EXPECT_EQ(state(controlPlane), "running");
    EXPECT_EQ(state(worker), "running");
    auto running = clusterItem(handle, [](const DetectedItem& item) { return item.isRunning; });
    ASSERT_TRUE(running);
    // The id stays the same across start, so the stopped and the running cluster are one item and
    // not two.
    EXPECT_EQ(running->id, stopped->id);
    EXPECT_TRUE(running->startDate.has_value());

    kubernetes->stop(*running, false);
    EXPECT_NE(state(controlPlane), "running");
    EXPECT_NE(state(worker), "running");
    EXPECT_TRUE(clusterItem(handle, [](const DetectedItem& item) { return !item.isRunning; }));
    // Nothing is left to stop.
    EXPECT_EQ(providerErrorOf([&] { kubernetes->stop(*running, true); }).kind(), ProviderError::Kind::notRunning);
}

TEST_F(KindOnRealEngine, AClusterWhoseContainersWereRemovedHasNoNodesToStart) {
    DetectedItem item;
    // A well-formed id, so the refusal comes from the missing nodes and not from the id checks.
    item.id = "0123456789abcdef";
    item.handle = "kind:" + PodmanEngine::uniqueName("ruvo-gone");
    // One Docker detection first, as clusterItem does, so the start runs after the Docker provider
    // has looked at the engine.
    docker->detect(DetectionContext());
    ProviderError error = providerErrorOf([&] { kubernetes->start(item); });
    EXPECT_EQ(error.kind(), ProviderError::Kind::launchFailed);
    // substr(5) drops the five characters of "kind:", leaving the unique cluster name for the
    // message.
    EXPECT_EQ(error.message(), "kind cluster " + item.handle->substr(5) + " has no nodes");
}

} // namespace
} // namespace ruvo
