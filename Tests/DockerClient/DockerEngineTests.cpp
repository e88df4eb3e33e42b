// The client against a real Docker-compatible engine: podman's API service on a socket of our own.
#include "Base/UniqueFd.h"
#include "DockerClient/DockerClient.h"
#include "DockerClient/DockerClientError.h"
#include "DockerClient/DockerEventStream.h"

#include "Support/Deadline.h"
#include "Support/Eventually.h"
#include "Support/PodmanEngineTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <unistd.h>

namespace ruvo {
namespace {

using testing::eventually;
using testing::PodmanEngine;

const char* const imageName = PodmanEngine::imageName;

class DockerEngine : public testing::PodmanEngineTest {
protected:
    DockerClient client() { return engine().client(); }

    // A new container of the test image running `command`; removed when the engine stops.
    std::string create(const std::vector<std::string>& command) {
        return PodmanEngineTest::create({"--name", PodmanEngine::uniqueName("ruvo-client-test")}, command);
    }

    // Exit code from the inspect answer; busybox as process 1 ignores SIGTERM, so 137 means killed.
    int exitCode(const std::string& id) {
        auto response = UnixSocketHTTP::perform("GET", "/containers/" + id + "/json", client().socketPath, 5);
        return nlohmann::json::parse(response.body)["State"]["ExitCode"].get<int>();
    }
};

// The next event within `limit`, or absent.
std::optional<DockerEvent> nextWithin(DockerEventStream& stream, std::chrono::seconds limit) {
    testing::Deadline deadline(limit);
    return stream.next(deadline.token());
}

bool awaitEvent(DockerEventStream& stream, const std::string& id, const std::set<std::string>& actions,
                std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
        auto event = nextWithin(stream, std::max(left, std::chrono::seconds(1)));
        if (!event) return false;
        if (event->id == id && event->action && actions.contains(*event->action)) return true;
    }
    return false;
}

TEST_F(DockerEngine, ListsInspectsAndStartsContainers) {
    std::string id = create({"/bin/busybox", "sleep", "1000"});
    ASSERT_FALSE(id.empty());
    auto created = engine().find(id, true);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->image, imageName);
    EXPECT_FALSE(created->isRunning());
    EXPECT_TRUE(created->name().starts_with("ruvo-client-test-" + std::to_string(::getpid()) + "-")) << created->name();
    EXPECT_FALSE(engine().find(id, false)) << "a created container is not running";
    EXPECT_EQ(client().startedAt(id), std::nullopt) << "never started: the engine's zero time";

    Date before = Date::now();
    client().start(id);
    Date after = Date::now();
    auto running = engine().find(id, false);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->state, "running");
    std::optional<Date> started = client().startedAt(id);
    ASSERT_TRUE(started);
    EXPECT_GE(started->secondsSince1970, before.secondsSince1970 - 2);
    EXPECT_LE(started->secondsSince1970, after.secondsSince1970 + 2);

    EXPECT_NO_THROW(client().start(id)) << "starting a running container succeeds";
    client().kill(id);
}

TEST_F(DockerEngine, StopWaitsOutTheGracePeriodThenKills) {
    // Process 1 of a container ignores SIGTERM unless it handles it: only the kill ends this one.
    std::string stubborn = create({"/bin/busybox", "sleep", "1000"});
    // This one leaves on SIGTERM.
    std::string polite = create({"/bin/busybox", "sh", "-c", "trap 'exit 3' TERM; /bin/busybox sleep 1000 & wait"});
    client().start(stubborn);
    client().start(polite);

    client().stop(stubborn, 1);
    EXPECT_FALSE(engine().find(stubborn, false));
    EXPECT_EQ(exitCode(stubborn), 137);

    client().stop(polite, 30);
    EXPECT_FALSE(engine().find(polite, false));
    EXPECT_EQ(exitCode(polite), 3);

    EXPECT_NO_THROW(client().stop(polite, 1)) << "stopping a stopped container succeeds";
}

TEST_F(DockerEngine, KillEndsAContainerAtOnce) {
    std::string id = create({"/bin/busybox", "sh", "-c", "trap 'exit 3' TERM; /bin/busybox sleep 1000 & wait"});
    client().start(id);
    client().kill(id);
    ASSERT_TRUE(eventually([&] { return !engine().find(id, false); }));
    EXPECT_EQ(exitCode(id), 137);
}

TEST_F(DockerEngine, ErrorsCarryTheEnginesMessage) {
    std::string missing = "ruvo-no-such-container-" + std::to_string(::getpid());
    for (const std::function<void()>& call : std::vector<std::function<void()>>{
             [&] { client().start(missing); },
             [&] { client().stop(missing, 1); },
             [&] { client().kill(missing); },
             [&] { client().startedAt(missing); },
         }) {
        try {
            call();
            ADD_FAILURE() << "no error for a missing container";
        } catch (const DockerClientError& error) {
            EXPECT_EQ(error.kind(), DockerClientError::Kind::http);
            EXPECT_EQ(error.status(), 404);
            EXPECT_NE(error.message().find(missing), std::string::npos) << error.message();
        }
    }
    // An id that looks like a path still names a container, not another endpoint.
    try {
        client().start("../../containers/json");
        ADD_FAILURE() << "no error for a path as an id";
    } catch (const DockerClientError& error) {
        EXPECT_EQ(error.status(), 404) << error.message();
    }
}

TEST_F(DockerEngine, EventStreamSeesAContainerStartAndKill) {
    std::string id = create({"/bin/busybox", "sleep", "1000"});
    auto stream = client().events();
    // The engine starts listening a moment after the request; a start it missed is repeated.
    bool sawStart = false;
    for (int attempt = 0; attempt < 5 && !sawStart; ++attempt) {
        client().start(id);
        sawStart = awaitEvent(*stream, id, {"start"}, std::chrono::seconds(3));
        if (!sawStart) client().kill(id);
    }
    ASSERT_TRUE(sawStart);
    client().kill(id);
    EXPECT_TRUE(awaitEvent(*stream, id, {"kill", "die", "stop"}, std::chrono::seconds(20)));

    // Cancelling the live stream ends it without an error.
    stream->cancel();
    bool ended = false;
    try {
        while (stream->next()) {}
        ended = true;
    } catch (...) {}
    EXPECT_TRUE(ended);
}

// podman's own filter on actions would let neither through: a stop through its API tells of a
// "die" only at times and of a "cleanup" always, and a removal is a "remove".
TEST_F(DockerEngine, EventStreamSeesAPoliteStopAndARemoval) {
    std::string id = create({"/bin/busybox", "sh", "-c", "trap 'exit 3' TERM; /bin/busybox sleep 1000 & wait"});
    auto stream = client().events();
    bool sawStart = false;
    for (int attempt = 0; attempt < 3 && !sawStart; ++attempt) {
        client().start(id);
        sawStart = awaitEvent(*stream, id, {"start"}, std::chrono::seconds(2));
        if (!sawStart) client().kill(id);
    }
    ASSERT_TRUE(sawStart);

    client().stop(id, 5);
    EXPECT_TRUE(awaitEvent(*stream, id, {"die", "cleanup"}, std::chrono::seconds(3)));

    client().start(id);
    testing::CommandResult removed = engine().podman({"podman", "rm", "--force", "--time", "5", id});
    ASSERT_EQ(removed.status, 0) << removed.output;
    auto removal = nextWithin(*stream, std::chrono::seconds(3));
    while (removal && !(removal->id == id && removal->action == "remove"))
        removal = nextWithin(*stream, std::chrono::seconds(3));
    ASSERT_TRUE(removal);
    EXPECT_TRUE(removal->changesContainers());
}

} // namespace
} // namespace ruvo
