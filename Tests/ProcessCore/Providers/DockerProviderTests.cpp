// The Docker provider against a fake engine of the test's own, with the monitor's clock and pauses
// under the test's control. The tests against a real engine are in DockerProviderEngineTests.cpp and
// the registry's test program.
#include "ProcessCore/Providers/DockerProvider.h"

#include "DockerClient/DockerClientError.h"
#include "ProcessCore/Model/DetectionContext.h"

#include "FakeDockerEngine.h"
#include "Support/Deadline.h"
#include "Support/Eventually.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace ruvo {
namespace {

using namespace std::chrono_literals;
using testing::FakeDockerEngine;
using testing::TemporaryFolder;

// Fixed home folder passed to items(); a working directory inside it is shown from "~", and a path
// that only shares its leading characters, such as home + "2/x", is not.
const std::string home = "/home/dev";
// Seconds in a day, so that creation times below can sit a whole number of days before now for the
// one-week cutoff.
constexpr int64_t day = 24 * 3600;
// Fixed moment passed to items(), which keeps the recency cutoffs in the item tests independent of
// the real clock.
const Date now{1'700'000'000};

// Builds the typed container that items() takes; the name gets the leading slash that engine
// listings put on names.
DockerContainer container(std::string id, std::string name, std::string state, int64_t created,
                          std::map<std::string, std::string> labels = {},
                          std::vector<DockerContainer::Port> ports = {}) {
    DockerContainer c;
    c.id = std::move(id);
    c.names = {"/" + std::move(name)};
    c.state = std::move(state);
    c.created = created;
    c.labels = std::move(labels);
    c.ports = std::move(ports);
    return c;
}

// One container in the JSON shape the fake engine returns from its listing. Created is the real
// current time, so a stopped container listed this way is recent and still shows as an item, as
// "b" does below.
nlohmann::json listed(const std::string& id, const std::string& name, const std::string& state,
                      std::map<std::string, std::string> labels = {}) {
    return {{"Id", id},
            {"Names", {"/" + name}},
            {"Image", "busybox"},
            {"State", state},
            {"Created", static_cast<int64_t>(Date::now().secondsSince1970)},
            {"Ports", nlohmann::json::array()},
            {"Labels", labels}};
}

// Both labels together make a compose item titled "service (project)"; either one alone is covered
// by NamesWithoutAFullComposePair.
std::map<std::string, std::string> compose(const std::string& project, const std::string& service) {
    return {{"com.docker.compose.project", project}, {"com.docker.compose.service", service}};
}

// An item without a handle shows as "?", so a mismatch is still readable in the failure message.
std::vector<std::string> handlesOf(const std::vector<DetectedItem>& items) {
    std::vector<std::string> handles;
    for (const auto& item : items) handles.push_back(item.handle.value_or("?"));
    return handles;
}

// The next element of the stream within a few seconds.
bool awaitChange(ProviderEvents& events) {
    // The deadline bounds the wait, so an event that never comes fails the assertion instead of
    // hanging the test.
    testing::Deadline deadline(10s);
    return events.next(deadline.token()).has_value();
}

// Where the provider finds the engine, switchable by the test.
class SocketSwitch {
public:
    // Locked because the provider's monitor thread reads the path while the test changes it;
    // nullopt means no engine is found.
    void set(std::optional<std::string> path) {
        std::lock_guard lock(mutex_);
        path_ = std::move(path);
    }
    std::optional<std::string> get() const {
        std::lock_guard lock(mutex_);
        return path_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> path_;
};

// The monitor's clock, which moves only when the test advances it, and its pauses, each recorded
// and lasting until the test releases it.
class MonitorControl {
public:
    // The three hooks the provider takes: where the socket is, what time it is, and how to pause.
    // Both captures are by reference, so the switch and this control must outlive the provider;
    // each test declares its socket before its provider for that reason.
    DockerProvider::Dependencies dependencies(SocketSwitch& socket) {
        return {[&socket] { return socket.get(); }, [this] { return time(); },
                [this](std::chrono::milliseconds pause, std::stop_token stop) { wait(pause, stop); }};
    }

    ContinuousClock::time_point time() {
        std::lock_guard lock(mutex_);
        return time_;
    }
    // The only way the monitor's clock moves, used to make a connection look longer or shorter
    // than the reset threshold.
    void advance(std::chrono::milliseconds by) {
        std::lock_guard lock(mutex_);
        time_ += by;
    }

    // The length of the pause with this number (from 1), once the monitor has begun it.
    std::optional<std::chrono::milliseconds> awaitPause(size_t number) {
        // Waits up to ten seconds for the pause count to reach number. On timeout it returns
        // nullopt, which equals no expected length, so the caller's assertion fails rather than
        // blocking.
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, 10s, [&] { return pauses_.size() >= number; })) return std::nullopt;
        return pauses_[number - 1];
    }
    size_t pauses() {
        std::lock_guard lock(mutex_);
        return pauses_.size();
    }
    // Each pause number n ends once released_ reaches n. Releases therefore end pauses in order,
    // and a release given before a pause begins lets that pause end at once.
    void release() {
        {
            std::lock_guard lock(mutex_);
            ++released_;
        }
        changed_.notify_all();
    }

private:
    // Never sleeps the requested length: it records it, wakes awaitPause, and blocks until the
    // test releases it or the stop token is requested, which lets the provider's thread end during
    // destruction.
    void wait(std::chrono::milliseconds pause, std::stop_token stop) {
        std::unique_lock lock(mutex_);
        pauses_.push_back(pause);
        size_t number = pauses_.size();
        changed_.notify_all();
        changed_.wait(lock, stop, [&] { return released_ >= number; });
    }

    std::mutex mutex_;
    std::condition_variable_any changed_;
    ContinuousClock::time_point time_{std::chrono::hours(1)};
    std::vector<std::chrono::milliseconds> pauses_;
    size_t released_ = 0;
};

// The control and fake engine are fixture members, so they outlive the provider each test creates
// as a local.
class DockerProviderTest : public ::testing::Test {
protected:
    // Each provider reads its preferences from this test's temporary folder and uses the fixed
    // home above.
    std::unique_ptr<DockerProvider> provider(SocketSwitch& socket) {
        return std::make_unique<DockerProvider>(home, Preferences(folder_ / "preferences.json"),
                                                control_.dependencies(socket));
    }
    // The provider reads the preference at each stop, not at construction:
    // StartAndStopReachTheEngine changes it after creating the provider and the stop uses the new
    // value.
    void setGracePeriod(const nlohmann::json& value) {
        Preferences(folder_ / "preferences.json").set("stopGracePeriod", value);
    }

    TemporaryFolder folder_;
    MonitorControl control_;
    FakeDockerEngine engine_;
    DetectionContext context_;
};

// Ports: the duplicate 80→8080 appears once, 443 without a host port is dropped, and the UDP 5353
// is kept, giving the sorted host ports {5353, 8080}.
TEST(DockerProviderItems, AComposeContainerIsNamedByServiceAndProject) {
    auto web = container("c1", "shop-web-1", "running", 0,
                         {{"com.docker.compose.project", "shop"},
                          {"com.docker.compose.service", "web"},
                          {"com.docker.compose.project.working_dir", home + "/code/shop"}},
                         {{80, 8080, "tcp"}, {80, 8080, "tcp"}, {443, std::nullopt, "tcp"}, {53, 5353, "udp"}});
    // The second argument maps container ids to cached start dates; c1 is running, so its cached
    // date becomes startDate.
    auto items = DockerProvider::items({web}, {{"c1", Date{1234}}}, home, now);
    ASSERT_EQ(items.size(), 1u);
    const DetectedItem& item = items[0];
    EXPECT_EQ(item.signature.category, ProcessCategory::docker);
    EXPECT_EQ(item.signature.command, (std::vector<std::string>{"docker", "shop/web"}));
    EXPECT_EQ(item.signature.workingDirectory, "~/code/shop");
    EXPECT_EQ(item.id, item.signature.id());
    EXPECT_EQ(item.title, "web (shop)");
    EXPECT_EQ(item.projectName, "shop");
    EXPECT_EQ(item.commandLine, (std::vector<std::string>{"docker", "start", "shop-web-1"}));
    EXPECT_EQ(item.ports, (std::vector<uint16_t>{5353, 8080}));
    EXPECT_EQ(item.startDate, Date{1234});
    EXPECT_EQ(item.handle, "c1");
    EXPECT_TRUE(item.isRunning);
    EXPECT_TRUE(item.members.empty());
    // A container item carries none of the fields that belong to detected processes.
    EXPECT_FALSE(item.root || item.launch || item.processGroupID || item.providerID || item.claudeSessionID);
}

TEST(DockerProviderItems, NamesWithoutAFullComposePair) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> labels;
        std::string word;
        std::string title;
        std::optional<std::string> project;
        std::optional<std::string> directory;
    };
    // The project label alone adds "shop/" to the signature word but not to the title; the service
    // label alone changes nothing. The working directory label sets the directory even without a
    // project.
    const Case cases[] = {
        {"no labels", {}, "db", "db", std::nullopt, std::nullopt},
        {"service without project", {{"com.docker.compose.service", "web"}}, "db", "db", std::nullopt, std::nullopt},
        {"project without service", {{"com.docker.compose.project", "shop"}}, "shop/db", "db", "shop", std::nullopt},
        {"home itself", {{"com.docker.compose.project.working_dir", home}}, "db", "db", std::nullopt, "~"},
        {"elsewhere", {{"com.docker.compose.project.working_dir", "/srv/app"}}, "db", "db", std::nullopt, "/srv/app"},
        {"a sibling of home",
         {{"com.docker.compose.project.working_dir", home + "2/x"}},
         "db",
         "db",
         std::nullopt,
         home + "2/x"},
    };
    for (const auto& c : cases) {
        auto items = DockerProvider::items({container("c", "db", "running", 0, c.labels)}, {}, home, now);
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(items[0].signature.command, (std::vector<std::string>{"docker", c.word})) << c.name;
        EXPECT_EQ(items[0].title, c.title) << c.name;
        EXPECT_EQ(items[0].projectName, c.project) << c.name;
        EXPECT_EQ(items[0].signature.workingDirectory, c.directory) << c.name;
    }
}

// Rules traced: created exactly seven days before now is dropped, one second later kept; an old
// stopped container stays only if a running or restarting container shares its compose project, so
// "d" stays through "b"; nodes with a non-empty k3d, kind or minikube label are hidden whatever
// their state, while an empty label is no cluster.
TEST(DockerProviderItems, StoppedContainersOnlyWhileRecentOrTheirProjectRuns) {
    const int64_t t = static_cast<int64_t>(now.secondsSince1970);
    std::vector<DockerContainer> containers = {
        container("running", "a", "running", t - 30 * day),
        container("restarting", "b", "restarting", t - 30 * day, compose("shop", "worker")),
        container("recent", "c", "exited", t - 3 * day),
        container("old-in-running-project", "d", "exited", t - 10 * day, compose("shop", "db")),
        container("old-in-stopped-project", "e", "exited", t - 10 * day, compose("blog", "db")),
        container("old-alone", "f", "exited", t - 10 * day),
        container("just-under-a-week", "g", "created", t - 7 * day + 1),
        container("a-week", "h", "created", t - 7 * day),
        container("k3d-node", "i", "running", t, {{"k3d.cluster", "dev"}}),
        container("empty-cluster-label", "j", "running", t, {{"k3d.cluster", ""}}),
        container("kind-node", "k", "exited", t, {{"io.x-k8s.kind.cluster", "x"}}),
        // A cluster node's project does not make its neighbours count as running.
        container("node-of-blog", "l", "running", t,
                  {{"name.minikube.sigs.k8s.io", "m"}, {"com.docker.compose.project", "blog"}}),
    };
    // Cached dates for three containers; "recent" is exited, so its date must be ignored.
    auto items = DockerProvider::items(containers, {{"running", Date{5}}, {"restarting", Date{6}}, {"recent", Date{7}}},
                                       home, now);
    // Items keep the order of the listing they come from.
    EXPECT_EQ(handlesOf(items), (std::vector<std::string>{"running", "restarting", "recent", "old-in-running-project",
                                                          "just-under-a-week", "empty-cluster-label"}));
    EXPECT_TRUE(items[1].isRunning) << "restarting counts as running";
    EXPECT_EQ(items[1].startDate, Date{6});
    EXPECT_FALSE(items[2].isRunning);
    EXPECT_EQ(items[2].startDate, std::nullopt) << "a stopped container has no start date, even a cached one";
    // items[5] is empty-cluster-label, running but absent from the date map.
    EXPECT_EQ(items[5].startDate, std::nullopt) << "not inspected yet";
}

// Same project and service give the same signature and so the same id; the container name in
// commandLine is what tells them apart.
TEST(DockerProviderItems, ContainersOfOneProjectStaySeparateItems) {
    auto items = DockerProvider::items({container("1", "shop-web-1", "running", 0, compose("shop", "web")),
                                        container("2", "shop-web-2", "running", 0, compose("shop", "web"))},
                                       {}, home, now);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, items[1].id) << "the registry makes them unique";
    EXPECT_EQ(items[0].commandLine[2], "shop-web-1");
    EXPECT_EQ(items[1].commandLine[2], "shop-web-2");
}

// Outcomes traced: unset, zero, negative, a string and 1e300 all fall back to 5; a positive value
// is cut to whole seconds but kept at least 1 (0.4→1, 2.9→2); 7200 is capped at 3600.
TEST_F(DockerProviderTest, StopTimeoutIsTheGracePeriodInWholeSeconds) {
    struct Case {
        std::optional<nlohmann::json> preference;
        int timeout;
    };
    const Case cases[] = {
        {std::nullopt, 5}, {0.4, 1}, {2.9, 2}, {0, 5}, {-3, 5}, {"7", 5}, {7200, 3600}, {1e300, 5},
    };
    Preferences preferences(folder_ / "preferences.json");
    for (const auto& c : cases) {
        if (c.preference)
            preferences.set("stopGracePeriod", *c.preference);
        else
            preferences.remove("stopGracePeriod");
        EXPECT_EQ(DockerProvider::stopTimeout(preferences), c.timeout)
            << (c.preference ? c.preference->dump() : "unset");
    }
}

// No socket path is set, so the provider has no engine for any call below.
TEST_F(DockerProviderTest, WithoutAnEngineNothingIsListedAndControlFails) {
    SocketSwitch socket;
    auto docker = provider(socket);
    DetectedItem item;
    item.handle = "c1";
    auto kindOf = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const ProviderError& error) {
            return std::make_optional(error);
        }
        return std::optional<ProviderError>();
    };
    EXPECT_EQ(kindOf([&] { docker->start(item); }), ProviderError::missingLaunchSpec());
    EXPECT_EQ(kindOf([&] { docker->stop(item, false); }), ProviderError::notRunning());
    EXPECT_EQ(kindOf([&] { docker->start(std::vector<std::string>{}); }),
              ProviderError::launchFailed("Docker is not running"));
    EXPECT_EQ(kindOf([&] { docker->stop(std::vector<std::string>{}, true); }), ProviderError::notRunning());
    EXPECT_TRUE(docker->detect(context_).empty());
    EXPECT_EQ(docker->snapshot(), DockerProvider::Snapshot{});

    // With an engine, an item without a handle still names nothing to start or stop.
    ASSERT_EQ(control_.awaitPause(1), 1000ms);
    socket.set(engine_.socketPath());
    control_.release();
    ASSERT_TRUE(engine_.awaitOpenEventStream());
    DetectedItem pinned;
    EXPECT_EQ(kindOf([&] { docker->start(pinned); }), ProviderError::missingLaunchSpec());
    EXPECT_EQ(kindOf([&] { docker->stop(pinned, true); }), ProviderError::notRunning());
}

// Doubling from one second: 1, 2, 4, 8, 16, then capped at 20 s for every further pause.
TEST_F(DockerProviderTest, PausesDoubleUpToTwentySecondsWhileNoEngineIsFound) {
    SocketSwitch socket;
    auto docker = provider(socket);
    EXPECT_TRUE(docker->detect(context_).empty());
    const std::chrono::milliseconds expected[] = {1000ms, 2000ms, 4000ms, 8000ms, 16000ms, 20000ms, 20000ms, 20000ms};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(control_.awaitPause(i + 1), expected[i]) << "pause " << i + 1;
        control_.release();
    }
    EXPECT_FALSE(docker->events()->take()) << "no engine, nothing changed";
}

// The first pause comes before any engine is set. Trace of the steps: 3000 ms connected resets to
// 1000; 0 ms doubles to 2000; exactly 2000 ms is not more than two seconds, so it doubles to 4000;
// 2001 ms resets to 1000; 0 ms gives 2000.
TEST_F(DockerProviderTest, AConnectionThatLastedMoreThanTwoSecondsStartsThePausesAgain) {
    SocketSwitch socket;
    auto docker = provider(socket);
    docker->detect(context_);
    ASSERT_EQ(control_.awaitPause(1), 1000ms);
    socket.set(engine_.socketPath());

    struct Step {
        std::chrono::milliseconds connectedFor;
        std::chrono::milliseconds pause;
    };
    // The delay after a pause p is 2p, so a short connection after the reset pauses 2 s.
    const Step steps[] = {{3000ms, 1000ms}, {0ms, 2000ms}, {2000ms, 4000ms}, {2001ms, 1000ms}, {0ms, 2000ms}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Clears any pending change, so the next take shows only what this connection caused.
        docker->events()->take();
        control_.release();
        ASSERT_TRUE(engine_.awaitCount("GET /events", i + 1)) << "connection " << i + 1;
        ASSERT_TRUE(engine_.awaitOpenEventStream());
        EXPECT_TRUE(docker->events()->take()) << "a connection is a change";
        // The clock moves while connected, and dropping the stream ends the connection, so the
        // provider measures its length as connectedFor.
        control_.advance(steps[i].connectedFor);
        engine_.dropEventStreams();
        EXPECT_EQ(control_.awaitPause(i + 2), steps[i].pause)
            << "after a connection of " << steps[i].connectedFor.count() << " ms";
        EXPECT_TRUE(docker->events()->take()) << "a lost connection is a change";
    }
}

// The running "a" is inspected once for its start time, here the fake's startedAt string in
// seconds; the exited "b" is not inspected at all.
TEST_F(DockerProviderTest, ListsOnlyAfterAChangeAndInspectsEachStartOnce) {
    engine_.setContainers({listed("a", "api", "running"), listed("b", "batch", "exited")});
    engine_.setStartedAt("a", "2024-05-01T10:00:00Z");
    SocketSwitch socket;
    socket.set(engine_.socketPath());
    auto docker = provider(socket);

    auto items = docker->detect(context_);
    EXPECT_EQ(handlesOf(items), (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(items[0].startDate);
    EXPECT_EQ(items[0].startDate->secondsSince1970, 1714557600);
    EXPECT_EQ(engine_.count("GET /containers/a/json"), 1u);
    EXPECT_EQ(engine_.count("GET /containers/b/json"), 0u) << "a stopped container is not inspected";

    // The monitor's connection may or may not have marked the cache stale before that listing.
    ASSERT_TRUE(engine_.awaitOpenEventStream());
    docker->detect(context_);
    size_t listings = engine_.count("GET /containers/json");
    docker->events()->take();
    EXPECT_EQ(handlesOf(docker->detect(context_)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(engine_.count("GET /containers/json"), listings) << "nothing happened: the cache answers";

    // The start event marks the cache stale. The new startedAt for "a" is never read: "a" was
    // already seen running, so its cached date stays and it is not inspected again.
    engine_.sendEvent("start", "b");
    ASSERT_TRUE(awaitChange(*docker->events()));
    engine_.setContainers({listed("a", "api", "running"), listed("b", "batch", "running")});
    engine_.setStartedAt("a", "2024-06-01T10:00:00Z");
    engine_.setStartedAt("b", "2024-05-02T10:00:00Z");
    items = docker->detect(context_);
    EXPECT_EQ(engine_.count("GET /containers/json"), listings + 1);
    EXPECT_EQ(items[0].startDate->secondsSince1970, 1714557600) << "a container seen running keeps its cached date";
    EXPECT_EQ(items[1].startDate->secondsSince1970, 1714644000);
    EXPECT_EQ(engine_.count("GET /containers/a/json"), 1u);

    // Seen stopped once, the date is forgotten and read again at the next start.
    engine_.setContainers({listed("a", "api", "exited"), listed("b", "batch", "running")});
    engine_.sendEvent("die", "a");
    ASSERT_TRUE(awaitChange(*docker->events()));
    items = docker->detect(context_);
    EXPECT_FALSE(items[0].isRunning);
    EXPECT_EQ(items[0].startDate, std::nullopt);
    EXPECT_EQ(docker->snapshot().startedAt.count("a"), 0u);
    engine_.setContainers({listed("a", "api", "running"), listed("b", "batch", "running")});
    engine_.sendEvent("start", "a");
    ASSERT_TRUE(awaitChange(*docker->events()));
    items = docker->detect(context_);
    EXPECT_EQ(engine_.count("GET /containers/a/json"), 2u);
    EXPECT_EQ(items[0].startDate->secondsSince1970, 1717236000);
}

// The listing answers with status 500. A failure is not cached, so the next detect lists again
// without waiting for any engine event.
TEST_F(DockerProviderTest, AFailedListingIsTriedAgainAtTheNextRefresh) {
    engine_.setContainers(nlohmann::json::array(), 500);
    SocketSwitch socket;
    socket.set(engine_.socketPath());
    auto docker = provider(socket);
    EXPECT_TRUE(docker->detect(context_).empty());
    size_t listings = engine_.count("GET /containers/json");
    EXPECT_GE(listings, 1u);
    EXPECT_TRUE(docker->detect(context_).empty());
    EXPECT_EQ(engine_.count("GET /containers/json"), listings + 1) << "no engine event is needed to try again";

    engine_.setContainers({listed("a", "api", "running")});
    EXPECT_EQ(handlesOf(docker->detect(context_)), std::vector<std::string>{"a"});
}

// The kind node is left out of the items but kept in the snapshot. Dropping the stream makes the
// monitor post a change, empty the snapshot and pause; releasing the pause reconnects, and the
// change that follows brings the listing back.
TEST_F(DockerProviderTest, ALostEngineEmptiesTheListAndAReconnectionBringsItBack) {
    engine_.setContainers(
        {listed("a", "api", "running"), listed("n", "kind-node", "running", {{"io.x-k8s.kind.cluster", "dev"}})});
    SocketSwitch socket;
    socket.set(engine_.socketPath());
    auto docker = provider(socket);
    EXPECT_EQ(handlesOf(docker->detect(context_)), std::vector<std::string>{"a"});
    EXPECT_EQ(docker->snapshot().containers.size(), 2u) << "the snapshot keeps the cluster nodes";
    ASSERT_TRUE(engine_.awaitOpenEventStream());
    docker->events()->take();

    engine_.dropEventStreams();
    ASSERT_EQ(control_.awaitPause(1), 1000ms);
    EXPECT_TRUE(docker->events()->take());
    EXPECT_EQ(docker->snapshot(), DockerProvider::Snapshot{});
    EXPECT_TRUE(docker->detect(context_).empty());

    control_.release();
    ASSERT_TRUE(awaitChange(*docker->events()));
    EXPECT_EQ(handlesOf(docker->detect(context_)), std::vector<std::string>{"a"});
}

// The held listing is in flight when the connection drops; once released, its answer must be
// thrown away. items starts with one element, so emptiness proves detect actually returned an
// empty list.
TEST_F(DockerProviderTest, AListingAnsweredAfterTheEngineWasLostIsNotKept) {
    engine_.setContainers({listed("a", "api", "running")});
    SocketSwitch socket;
    socket.set(engine_.socketPath());
    auto docker = provider(socket);
    docker->detect(context_);
    ASSERT_TRUE(engine_.awaitOpenEventStream());
    docker->events()->take();
    engine_.sendEvent("start", "a");
    ASSERT_TRUE(awaitChange(*docker->events()));

    engine_.holdListings(true);
    size_t listings = engine_.count("GET /containers/json");
    std::vector<DetectedItem> items = {DetectedItem()};
    std::jthread refresh([&] { items = docker->detect(context_); });
    ASSERT_TRUE(engine_.awaitCount("GET /containers/json", listings + 1));
    engine_.dropEventStreams();
    ASSERT_EQ(control_.awaitPause(1), 1000ms);
    engine_.holdListings(false);
    refresh.join();
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(docker->snapshot(), DockerProvider::Snapshot{});
}

// Only POST requests are compared. The 2.9 s grace period becomes t=2 on the stop, and a forced
// stop is a kill.
TEST_F(DockerProviderTest, StartAndStopReachTheEngine) {
    SocketSwitch socket;
    socket.set(engine_.socketPath());
    auto docker = provider(socket);
    docker->detect(context_);
    DetectedItem item;
    item.handle = "c1";

    docker->start(item);
    setGracePeriod(2.9);
    docker->stop(item, false);
    docker->stop(item, true);
    auto requests = engine_.requests();
    std::erase_if(requests, [](const std::string& line) { return !line.starts_with("POST"); });
    EXPECT_EQ(requests, (std::vector<std::string>{"POST /containers/c1/start", "POST /containers/c1/stop?t=2",
                                                  "POST /containers/c1/kill"}));
}

// The engine need not tell of what it was asked to do: podman sends no event for a stop through its API.
TEST_F(DockerProviderTest, ItsOwnStartsAndStopsListAgainAtTheNextRefresh) {
    // "a" starts out exited; each case below lists it as running under a new name.
    engine_.setContainers({listed("a", "api", "exited")});
    SocketSwitch socket;
    socket.set(engine_.socketPath());
    auto docker = provider(socket);
    docker->detect(context_);
    ASSERT_TRUE(engine_.awaitOpenEventStream());
    // The connection marked the cache stale before it asked for events.
    docker->detect(context_);
    DetectedItem item;
    item.handle = "a";
    DetectedItem missing;
    missing.handle = "missing";

    struct Case {
        const char* name;
        std::function<void()> control;
    };
    // Every control, whether it succeeds or throws, must make the next detect list again; the
    // failing cases involve the unknown "missing".
    const Case cases[] = {
        {"start", [&] { docker->start(item); }},
        {"stop", [&] { docker->stop(item, false); }},
        {"forced stop", [&] { docker->stop(item, true); }},
        {"nodes' start", [&] { docker->start(std::vector<std::string>{"a"}); }},
        {"nodes' stop", [&] { docker->stop(std::vector<std::string>{"a"}, false); }},
        {"nodes' forced stop", [&] { docker->stop(std::vector<std::string>{"a"}, true); }},
        {"failed start", [&] { EXPECT_THROW(docker->start(missing), DockerClientError); }},
        {"failed stop", [&] { EXPECT_THROW(docker->stop(missing, false), DockerClientError); }},
        {"failed nodes' stop",
         [&] {
             EXPECT_THROW(docker->stop(std::vector<std::string>{"a", "missing"}, true), DockerClientError);
         }},
    };
    // Each case first checks that the cache is fresh, then changes the engine's listing and runs
    // the control. The title equals the newly listed name, which proves that exactly one new
    // listing happened.
    for (const auto& c : cases) {
        size_t listings = engine_.count("GET /containers/json");
        docker->detect(context_);
        ASSERT_EQ(engine_.count("GET /containers/json"), listings) << c.name << ": nothing happened yet";
        engine_.setContainers({listed("a", c.name, "running")});
        c.control();
        auto items = docker->detect(context_);
        EXPECT_EQ(engine_.count("GET /containers/json"), listings + 1) << c.name;
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(items[0].title, c.name) << c.name;
        docker->detect(context_);
        EXPECT_EQ(engine_.count("GET /containers/json"), listings + 1) << c.name << ": listed once";
    }
}

// Node starts run one at a time and end at the first failure, so "c" is never started. Node stops
// ask every node and report a failure only afterwards.
TEST_F(DockerProviderTest, ClusterNodesStartInTurnAndStopTogether) {
    SocketSwitch socket;
    socket.set(engine_.socketPath());
    auto docker = provider(socket);
    docker->detect(context_);
    auto posts = [&] {
        auto requests = engine_.requests();
        std::erase_if(requests, [](const std::string& line) { return !line.starts_with("POST"); });
        return requests;
    };

    try {
        docker->start(std::vector<std::string>{"a", "missing", "c"});
        ADD_FAILURE() << "no error";
    } catch (const DockerClientError& error) {
        EXPECT_EQ(error.status(), 404);
        EXPECT_EQ(error.message(), "no such container");
    }
    EXPECT_EQ(posts(), (std::vector<std::string>{"POST /containers/a/start", "POST /containers/missing/start"}))
        << "the first failure ends the start";

    // An empty list posts nothing, so exactly two start requests come before the stops.
    docker->start(std::vector<std::string>{});
    setGracePeriod(0.4);
    try {
        docker->stop(std::vector<std::string>{"a", "missing", "c"}, false);
        ADD_FAILURE() << "no error";
    } catch (const DockerClientError& error) {
        EXPECT_EQ(error.status(), 404);
    }
    auto stops = posts();
    stops.erase(stops.begin(), stops.begin() + 2);
    // Sorted because the order of the stop requests is not checked, only that each node was asked.
    std::ranges::sort(stops);
    EXPECT_EQ(stops, (std::vector<std::string>{"POST /containers/a/stop?t=1", "POST /containers/c/stop?t=1",
                                               "POST /containers/missing/stop?t=1"}))
        << "every node is asked, whatever fails";

    docker->stop(std::vector<std::string>{"a", "c"}, true);
    stops = posts();
    // Skips the two starts and three stops posted earlier, leaving only the kills.
    stops.erase(stops.begin(), stops.begin() + 5);
    std::ranges::sort(stops);
    EXPECT_EQ(stops, (std::vector<std::string>{"POST /containers/a/kill", "POST /containers/c/kill"}));
}

} // namespace
} // namespace ruvo
