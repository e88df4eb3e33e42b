// The Docker provider against a real Docker-compatible engine: podman's API service on a socket of
// the test's own. Without podman the tests are skipped. A container stopped, killed or removed from
// outside, or stopped through the provider, shows so in the provider's items at once.
#include "ProcessCore/Providers/DockerProvider.h"

#include "ProcessCore/Model/DetectionContext.h"

#include "Support/Deadline.h"
#include "Support/Eventually.h"
#include "Support/PodmanEngineTest.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace ruvo {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::PodmanEngine;

// How long a change the engine lists may take to show: the engine's event, one listing and a refresh.
constexpr auto promptly = 2s;

struct EngineChange {
    const char* name;
    // Ends the running container of `item`, from outside or through the provider.
    std::function<void(PodmanEngine& engine, DockerProvider& provider, const DetectedItem& item)> act;
    bool removes = false;
};

void PrintTo(const EngineChange& change, std::ostream* out) { *out << change.name; }

const EngineChange engineChanges[] = {
    {"OutsideStop",
     [](PodmanEngine& engine, DockerProvider&, const DetectedItem& item) {
         testing::CommandResult stopped = engine.podman({"podman", "stop", "--time", "5", *item.handle});
         ASSERT_EQ(stopped.status, 0) << stopped.output;
     }},
    {"OutsideKill",
     [](PodmanEngine& engine, DockerProvider&, const DetectedItem& item) {
         testing::CommandResult killed = engine.podman({"podman", "kill", *item.handle});
         ASSERT_EQ(killed.status, 0) << killed.output;
     }},
    // The engine tells of the signal at once, of the container's end only a moment later.
    {"OutsideSignal",
     [](PodmanEngine& engine, DockerProvider&, const DetectedItem& item) {
         testing::CommandResult killed = engine.podman({"podman", "kill", "--signal", "TERM", *item.handle});
         ASSERT_EQ(killed.status, 0) << killed.output;
     }},
    {"OutsideRemoval",
     [](PodmanEngine& engine, DockerProvider&, const DetectedItem& item) {
         testing::CommandResult removed = engine.podman({"podman", "rm", "--force", "--time", "5", *item.handle});
         ASSERT_EQ(removed.status, 0) << removed.output;
     },
     true},
    {"ProvidersOwnStop",
     [](PodmanEngine&, DockerProvider& provider, const DetectedItem& item) { provider.stop(item, false); }},
};

class DockerProviderFollowsTheEngine : public testing::PodmanEngineTest,
                                       public ::testing::WithParamInterface<EngineChange> {
protected:
    void SetUp() override {
        PodmanEngineTest::SetUp();
        if (setUpFailedOrSkipped()) return;
        Preferences(home_ / "preferences.json").set("stopGracePeriod", 5);
        std::string socketPath = engine().socketPath();
        provider_ = std::make_unique<DockerProvider>(
            home_.path(), Preferences(home_ / "preferences.json"),
            DockerProvider::Dependencies{[socketPath]() -> std::optional<std::string> { return socketPath; }, {}, {}});
    }

    std::optional<DetectedItem> itemOf(const std::string& id) {
        for (auto& item : provider_->detect(context_))
            if (item.handle == id) return item;
        return std::nullopt;
    }

    bool awaitChange() {
        testing::Deadline deadline(5s);
        return provider_->events()->next(deadline.token()).has_value();
    }

    testing::TemporaryFolder home_;
    DetectionContext context_;
    std::unique_ptr<DockerProvider> provider_;
};

TEST_P(DockerProviderFollowsTheEngine, TheChangeShowsInTheItemsPromptly) {
    // Leaves a moment after SIGTERM, well within the stop's grace period; says when it listens for it, as the first
    // process of its container ignores a SIGTERM that comes before.
    std::string id = create({"--name", PodmanEngine::uniqueName("ruvo-follow")},
                            {"/bin/busybox", "sh", "-c",
                             "trap '/bin/busybox sleep 0.3; exit 3' TERM; echo ready; /bin/busybox sleep 1000 & wait"});
    ASSERT_FALSE(id.empty());
    auto created = itemOf(id);
    ASSERT_TRUE(created);
    ASSERT_FALSE(created->isRunning);
    ASSERT_TRUE(awaitChange()) << "the monitor's connection";

    // The engine follows a moment after the request: once an outside start shows, it is following.
    bool following = false;
    int starts = 0;
    for (int attempt = 0; attempt < 3 && !following; ++attempt) {
        engine().client().start(id);
        ++starts;
        following = eventually(
            [&] {
                auto item = itemOf(id);
                return item && item->isRunning;
            },
            2s);
        if (!following) engine().client().kill(id);
    }
    ASSERT_TRUE(following) << "an outside start never showed";
    auto running = itemOf(id);
    ASSERT_TRUE(running);
    // Every start has said so once its trap is set.
    ASSERT_TRUE(eventually(
        [&] {
            std::string output = engine().podman({"podman", "logs", id}).output;
            int ready = 0;
            for (size_t at = output.find("ready"); at != std::string::npos; at = output.find("ready", at + 1)) ++ready;
            return ready >= starts;
        },
        60s));

    GetParam().act(engine(), *provider_, *running);
    if (HasFatalFailure()) return;
    // How long the engine takes to end the container is its own (a loaded machine slows it down): promptly counts
    // from when the engine lists the change.
    ASSERT_TRUE(eventually(
        [&] {
            auto container = engine().find(id, true);
            return GetParam().removes ? !container : container && !container->isRunning();
        },
        60s));
    EXPECT_TRUE(eventually(
        [&] {
            auto item = itemOf(id);
            return GetParam().removes ? !item : item && !item->isRunning;
        },
        promptly))
        << engine().find(id, true).value_or(DockerContainer{}).state;
}

INSTANTIATE_TEST_SUITE_P(Changes, DockerProviderFollowsTheEngine, ::testing::ValuesIn(engineChanges),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ruvo
