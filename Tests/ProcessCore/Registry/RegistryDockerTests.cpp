// The registry with a Docker provider over a real Docker-compatible engine: podman's API service
// on a socket of the test's own. Without podman the tests are skipped.
// A stop is checked by a refresh: what podman's events tell of it is left to the provider's tests.
#include "ProcessCore/Providers/DockerProvider.h"
#include "ProcessCore/Registry/ProcessRegistry.h"

#include "ProcessCore/Registry/RegistryTestSupport.h"
#include "Support/Deadline.h"
#include "Support/Eventually.h"
#include "Support/PodmanEngineTest.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>

namespace ruvo {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::PodmanEngine;
using testing::TemporaryFolder;

// The next change within `limit`.
bool awaitChange(ProcessRegistry::Changes& changes, std::chrono::seconds limit = 20s) {
    testing::Deadline deadline(limit);
    return changes.next(deadline.token()).has_value();
}

// The monitor's pauses, recorded and waited out at a twentieth of their length, and its clock,
// which the test can move ahead.
class QuickMonitor {
public:
    DockerProvider::Dependencies dependencies(std::string socketPath) {
        return {[socketPath]() -> std::optional<std::string> { return socketPath; },
                [this] {
                    std::lock_guard lock(mutex_);
                    return ContinuousClock::now() + ahead_;
                },
                [this](std::chrono::milliseconds pause, std::stop_token stop) {
                    {
                        std::lock_guard lock(mutex_);
                        pauses_.push_back(pause);
                    }
                    ContinuousClock::sleep(pause / 20, stop);
                }};
    }
    void moveAhead(std::chrono::seconds by) {
        std::lock_guard lock(mutex_);
        ahead_ += by;
    }
    std::vector<std::chrono::milliseconds> pauses() {
        std::lock_guard lock(mutex_);
        return pauses_;
    }

private:
    std::mutex mutex_;
    std::chrono::nanoseconds ahead_{0};
    std::vector<std::chrono::milliseconds> pauses_;
};

class RegistryWithDocker : public testing::PodmanEngineTest {
protected:
    void SetUp() override {
        PodmanEngineTest::SetUp();
        if (setUpFailedOrSkipped()) return;
        Preferences(home_ / "preferences.json").set("stopGracePeriod", 1);
        docker_ = std::make_shared<DockerProvider>(home_.path(), Preferences(home_ / "preferences.json"),
                                                   monitor_.dependencies(engine().socketPath()));
        registry_ =
            std::make_unique<ProcessRegistry>(std::vector<std::shared_ptr<ProcessProvider>>{docker_}, home_.path());
    }

    // This test's container among the refresh's items.
    std::optional<DetectedItem> itemOf(const std::string& id) {
        for (const auto& item : registry_->refresh().items)
            if (item.handle == id) return item;
        return std::nullopt;
    }

    std::string state(const std::string& id) {
        auto container = engine().find(id, true);
        return container ? container->state : "gone";
    }

    int exitCode(const std::string& id) {
        auto response = UnixSocketHTTP::perform("GET", "/containers/" + id + "/json", engine().socketPath(), 10);
        return nlohmann::json::parse(response.body)["State"]["ExitCode"].get<int>();
    }

    // Waits until the monitor is connected: its connection is the first change.
    void awaitMonitor() {
        registry_->refresh();
        ASSERT_TRUE(awaitChange(*registry_->changes()));
    }

    TemporaryFolder home_;
    QuickMonitor monitor_;
    std::shared_ptr<DockerProvider> docker_;
    std::unique_ptr<ProcessRegistry> registry_;
};

TEST_F(RegistryWithDocker, ContainersBecomeItemsNamedByTheirComposeLabels) {
    const std::string project = PodmanEngine::uniqueName("shop");
    const std::string plainName = PodmanEngine::uniqueName("ruvo-plain");
    const std::string webName = PodmanEngine::uniqueName("ruvo-web");
    const uint16_t port = testing::freePort();
    std::string plain = create({"--name", plainName}, {"/bin/busybox", "sleep", "1000"});
    std::string web = create({"--name", webName, "--label", "com.docker.compose.project=" + project, "--label",
                              "com.docker.compose.service=web", "--label",
                              "com.docker.compose.project.working_dir=" + home_.path() + "/code/" + project,
                              "--network", "bridge", "-p", "127.0.0.1:" + std::to_string(port) + ":80"},
                             {"/bin/busybox", "httpd", "-f", "-p", "80"});
    std::string node = create({"--name", PodmanEngine::uniqueName("ruvo-node"), "--label",
                               "io.x-k8s.kind.cluster=ruvo-test", "--label", "io.x-k8s.kind.role=control-plane"},
                              {"/bin/busybox", "sleep", "1000"});
    ASSERT_FALSE(plain.empty() || web.empty() || node.empty());
    engine().client().start(plain);

    auto plainItem = itemOf(plain);
    ASSERT_TRUE(plainItem);
    EXPECT_EQ(plainItem->title, plainName);
    EXPECT_EQ(plainItem->signature.command, (std::vector<std::string>{"docker", plainName}));
    EXPECT_EQ(plainItem->commandLine, (std::vector<std::string>{"docker", "start", plainName}));
    EXPECT_EQ(plainItem->providerID, "DockerProvider");
    EXPECT_TRUE(plainItem->isRunning);
    ASSERT_TRUE(plainItem->startDate);
    EXPECT_NEAR(plainItem->startDate->secondsSince1970, Date::now().secondsSince1970, 120);

    auto webItem = itemOf(web);
    ASSERT_TRUE(webItem);
    EXPECT_EQ(webItem->title, "web (" + project + ")");
    EXPECT_EQ(webItem->signature.command, (std::vector<std::string>{"docker", project + "/web"}));
    EXPECT_EQ(webItem->signature.workingDirectory, "~/code/" + project);
    EXPECT_EQ(webItem->projectName, project);
    EXPECT_EQ(webItem->ports, (std::vector<uint16_t>{port}));
    EXPECT_FALSE(webItem->isRunning) << "created, never started, yet listed: it is new";
    EXPECT_EQ(webItem->startDate, std::nullopt);

    EXPECT_FALSE(itemOf(node)) << "cluster nodes are the Kubernetes provider's";
    auto snapshot = docker_->snapshot();
    EXPECT_TRUE(std::ranges::any_of(snapshot.containers, [&](const DockerContainer& c) { return c.id == node; }));
}

TEST_F(RegistryWithDocker, StartPoliteStopAndForcedStopReachTheEngine) {
    // Leaves at SIGTERM with status 3; only a kill ends it with 137.
    std::string id = create({"--name", PodmanEngine::uniqueName("ruvo-polite")},
                            {"/bin/busybox", "sh", "-c", "trap 'exit 3' TERM; /bin/busybox sleep 1000 & wait"});
    ASSERT_FALSE(id.empty());
    auto item = itemOf(id);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->isRunning);

    registry_->start(*item);
    EXPECT_EQ(state(id), "running");
    // The cached list is read again only after the engine's start event (or the monitor's connection).
    ASSERT_TRUE(eventually([&] {
        item = itemOf(id);
        return item && item->isRunning;
    }));

    registry_->stop(*item, false);
    EXPECT_EQ(state(id), "exited");
    EXPECT_EQ(exitCode(id), 3) << "asked to stop, not killed";

    registry_->start(*item);
    ASSERT_EQ(state(id), "running");
    registry_->stop(*item, true);
    EXPECT_TRUE(eventually([&] { return state(id) == "exited"; }));
    EXPECT_EQ(exitCode(id), 137) << "killed";
}

TEST_F(RegistryWithDocker, ClusterNodesStartInTurnAndTheFirstFailureEndsIt) {
    std::string first = create({"--name", PodmanEngine::uniqueName("ruvo-n1")}, {"/bin/busybox", "sleep", "1000"});
    std::string third = create({"--name", PodmanEngine::uniqueName("ruvo-n3")}, {"/bin/busybox", "sleep", "1000"});
    registry_->refresh();
    const std::string missing = "ruvo-no-such-container-" + std::to_string(::getpid());
    EXPECT_THROW(docker_->start(std::vector<std::string>{first, missing, third}), DockerClientError);
    EXPECT_EQ(state(first), "running");
    EXPECT_NE(state(third), "running");

    engine().client().start(third);
    try {
        docker_->stop(std::vector<std::string>{first, missing, third}, true);
        ADD_FAILURE() << "no error for the missing container";
    } catch (const DockerClientError& error) {
        EXPECT_EQ(error.status(), 404);
    }
    EXPECT_TRUE(eventually([&] { return state(first) == "exited" && state(third) == "exited"; }))
        << "the others are stopped whatever fails";
}

TEST_F(RegistryWithDocker, AContainerStartedFromOutsideFiresTheChangeStream) {
    std::string id = create({"--name", PodmanEngine::uniqueName("ruvo-outside")}, {"/bin/busybox", "sleep", "1000"});
    ASSERT_FALSE(id.empty());
    awaitMonitor();
    auto before = itemOf(id);
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->isRunning);

    // The engine starts following a moment after the request; a start it missed is repeated.
    bool changed = false;
    for (int attempt = 0; attempt < 5 && !changed; ++attempt) {
        registry_->changes()->take();
        engine().client().start(id);
        changed = awaitChange(*registry_->changes(), 5s);
        if (!changed) engine().client().kill(id);
    }
    ASSERT_TRUE(changed);
    auto item = itemOf(id);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isRunning) << "the change made the next refresh list the engine again";
}

TEST_F(RegistryWithDocker, TheEngineStoppingAndStartingAgainIsSurvived) {
    std::string id = create({"--name", PodmanEngine::uniqueName("ruvo-survivor")}, {"/bin/busybox", "sleep", "1000"});
    ASSERT_FALSE(id.empty());
    engine().client().start(id);
    awaitMonitor();
    ASSERT_TRUE(itemOf(id));

    // The connection has been up for longer than the reset threshold.
    monitor_.moveAhead(3s);
    registry_->changes()->take();
    engine().stopService();
    ASSERT_TRUE(awaitChange(*registry_->changes())) << "the lost engine is a change";
    EXPECT_FALSE(itemOf(id));
    ASSERT_TRUE(eventually([&] { return monitor_.pauses().size() >= 3; }, 20s));

    engine().start();
    ASSERT_TRUE(engine().failure().empty()) << engine().failure();
    EXPECT_TRUE(eventually([&] { return itemOf(id).has_value(); }, 60s, 100ms)) << "the items come back";

    // Pauses double from one second while the engine is away, up to twenty.
    std::vector<std::chrono::milliseconds> pauses = monitor_.pauses();
    ASSERT_GE(pauses.size(), 3u);
    std::chrono::milliseconds expected = 1000ms;
    for (auto pause : pauses) {
        EXPECT_EQ(pause, expected);
        expected = std::min(expected * 2, std::chrono::milliseconds(20000));
    }
    auto item = itemOf(id);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isRunning) << "its container ran on without the service";
}

} // namespace
} // namespace ruvo
