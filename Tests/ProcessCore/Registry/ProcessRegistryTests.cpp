#include "ProcessCore/Registry/FakeProvider.h"
#include "ProcessCore/Registry/ProcessRegistry.h"
#include "ProcessCore/Registry/RegistryTestSupport.h"
#include "Support/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace ruvo {
namespace {

using namespace ruvo::testing;
using Providers = std::vector<std::shared_ptr<ProcessProvider>>;

void expectUnsupported(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const ProviderError& error) {
        EXPECT_EQ(error, ProviderError::unsupported());
    }
}

TEST(ProcessRegistry, WithoutProvidersARefreshStillScans) {
    TemporaryHome home;
    ProcessRegistry registry({}, home.path());
    RegistrySnapshot snapshot = registry.refresh();
    EXPECT_TRUE(snapshot.items.empty());
    EXPECT_GT(snapshot.processCount, 0);
    EXPECT_GT(snapshot.scanDuration.count(), 0);
    EXPECT_GT(snapshot.detectionDuration.count(), 0);
    EXPECT_EQ(snapshot.claudeTokens, (ClaudeTokenLedger::Totals{0, 0}));
    DetectedItem item = itemOf(ProcessCategory::node, {"npm"});
    expectUnsupported([&] { registry.start(item); });
    expectUnsupported([&] { registry.stop(item, false); });
}

TEST(ProcessRegistry, RepeatedIdsGetRunningSuffixes) {
    DetectedItem a = itemOf(ProcessCategory::server, {"a"});
    DetectedItem b = itemOf(ProcessCategory::server, {"b"});
    DetectedItem taken = b;
    taken.id = a.id + "-1"; // an id that merely looks like a suffix is not counted with the others
    auto result = ProcessRegistry::disambiguated({a, b, a, taken, a, b});
    std::vector<std::string> ids;
    for (const auto& item : result) ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<std::string>{a.id, b.id, a.id + "-1", a.id + "-1", a.id + "-2", b.id + "-1"}));
    EXPECT_EQ(result[4].signature, a.signature);
    EXPECT_EQ(result[4].signature.id(), a.id);
}

TEST(ProcessRegistry, EachProviderGetsWhatTheOnesBeforeLeftAndItsNameOnItsItems) {
    TemporaryHome home;
    // The first provider takes the lowest scanned pid; the second sees whether it was taken.
    int32_t taken = 0;
    auto first = std::make_shared<FakeProvider>("First", ProcessCategory::node, [&](const DetectionContext& context) {
        auto processes = context.unclaimedProcesses();
        taken = processes.front()->pid;
        return std::vector<DetectedItem>{
            itemOf(ProcessCategory::node, {"first"}, {processes.front()->reference()}, std::string("Other"))};
    });
    auto second = std::make_shared<FakeProvider>("Second", ProcessCategory::server);
    ProcessRegistry registry({first, nullptr, second}, home.path());
    EXPECT_EQ(registry.providers().size(), 2u);

    RegistrySnapshot snapshot = registry.refresh();
    ASSERT_EQ(snapshot.items.size(), 1u);
    EXPECT_EQ(snapshot.items[0].providerID, "First");
    ASSERT_EQ(second->contexts().size(), 1u);
    EXPECT_FALSE(second->contexts()[0].contains(taken));
    EXPECT_TRUE(first->contexts()[0].contains(taken));

    // A failing provider claims nothing: the next one sees the process again.
    first->setDetect([&](const DetectionContext&) -> std::vector<DetectedItem> { throw std::runtime_error("x"); });
    snapshot = registry.refresh();
    EXPECT_TRUE(snapshot.items.empty());
    ASSERT_EQ(second->contexts().size(), 2u);
    EXPECT_TRUE(second->contexts()[1].contains(taken));
}

TEST(ProcessRegistry, RoutesToTheProviderThatLastReportedTheId) {
    TemporaryHome home;
    DetectedItem shared = itemOf(ProcessCategory::server, {"shared"});
    auto earlier = std::make_shared<FakeProvider>("Earlier", ProcessCategory::server,
                                                  [&](const DetectionContext&) { return std::vector{shared}; });
    auto later = std::make_shared<FakeProvider>("Later", ProcessCategory::server,
                                                [&](const DetectionContext&) { return std::vector{shared}; });
    ProcessRegistry registry({earlier, later}, home.path());
    RegistrySnapshot snapshot = registry.refresh();
    ASSERT_EQ(snapshot.items.size(), 2u);
    EXPECT_EQ(snapshot.items[0].id, shared.id);
    EXPECT_EQ(snapshot.items[0].providerID, "Earlier");
    EXPECT_EQ(snapshot.items[1].id, shared.id + "-1");
    EXPECT_EQ(snapshot.items[1].providerID, "Later");

    registry.stop(snapshot.items[0], false);
    registry.stop(snapshot.items[1], true);
    registry.start(snapshot.items[1]);
    EXPECT_EQ(earlier->stops(), (std::vector<std::string>{shared.id}));
    EXPECT_EQ(later->stops(), (std::vector<std::string>{shared.id + "-1!"}));
    EXPECT_EQ(later->starts(), (std::vector<std::string>{shared.id + "-1"}));

    // Only the later provider reports the id now, then nobody: it stays the owner.
    earlier->setDetect({});
    registry.refresh();
    later->setDetect({});
    registry.refresh();
    DetectedItem pinned = shared;
    pinned.providerID = "Earlier";
    registry.stop(pinned, false);
    EXPECT_EQ(later->stops().size(), 2u);
    EXPECT_EQ(earlier->stops().size(), 1u);
}

TEST(ProcessRegistry, UnseenItemsGoByProviderIdThenCategory) {
    TemporaryHome home;
    auto node = std::make_shared<FakeProvider>("NodeProvider", ProcessCategory::node);
    auto brew = std::make_shared<FakeProvider>("BrewServicesProvider", ProcessCategory::database);
    auto database = std::make_shared<FakeProvider>("DatabaseProvider", ProcessCategory::database);
    auto server = std::make_shared<FakeProvider>("ListeningServerProvider", ProcessCategory::server);
    ProcessRegistry registry({node, brew, database, server}, home.path());

    registry.start(itemOf(ProcessCategory::database, {"a"}, {}, std::string("DatabaseProvider")));
    EXPECT_EQ(database->starts().size(), 1u);
    // A provider id that names nobody, or none at all: the first provider of the category.
    registry.start(itemOf(ProcessCategory::database, {"b"}, {}, std::string("GoneProvider")));
    registry.start(itemOf(ProcessCategory::database, {"c"}));
    EXPECT_EQ(brew->starts().size(), 2u);
    // The provider id wins over the category.
    registry.stop(itemOf(ProcessCategory("custom"), {"d"}, {}, std::string("ListeningServerProvider")), false);
    EXPECT_EQ(server->stops().size(), 1u);
    expectUnsupported([&] { registry.stop(itemOf(ProcessCategory("custom"), {"e"}), false); });
    EXPECT_EQ(database->starts().size(), 1u);
    EXPECT_TRUE(node->starts().empty());
}

TEST(ProcessRegistry, PortOwners) {
    auto process = [](int32_t pid, std::string exe, std::vector<uint16_t> ports) {
        return RawProcess(pid, 1, pid, exe, {exe}, {}, std::nullopt, Date{0}, std::move(ports));
    };
    std::vector<RawProcess> scan{
        process(30, "/usr/bin/socat", {80}),
        process(10, "/usr/bin/node", {80, 3000}),
        process(20, "/usr/bin/python3", {8000}),
        process(40, "/usr/bin/nc", {9000}),
    };
    DetectedItem nodeItem = itemOf(ProcessCategory::node, {"n"}, {{10, Date{0}}, {20, Date{0}}});
    DetectedItem serverItem = itemOf(ProcessCategory::server, {"s"}, {{20, Date{0}}});
    auto owners = ProcessRegistry::portOwners(scan, {nodeItem, serverItem});
    std::map<uint16_t, PortOwner> expected{
        {80, PortOwner{30, "socat", std::nullopt}}, // first in scan order, though not an item's
        {3000, PortOwner{10, "node", nodeItem.id}},
        {8000, PortOwner{20, "python3", serverItem.id}}, // the later of two items wins
        {9000, PortOwner{40, "nc", std::nullopt}},
    };
    EXPECT_EQ(owners, expected);
}

TEST(ProcessRegistry, AStopInProgressHoldsUpNeitherRefreshesNorOtherCalls) {
    TemporaryHome home;
    auto slow = std::make_shared<FakeProvider>("Slow", ProcessCategory::server);
    slow->holdStops = true;
    ProcessRegistry registry({slow}, home.path());
    DetectedItem item = itemOf(ProcessCategory::server, {"x"});
    auto stopping = std::async(std::launch::async, [&] { registry.stop(item, false); });
    slow->waitForStop();
    RegistrySnapshot snapshot = registry.refresh();
    EXPECT_GT(snapshot.processCount, 0);
    registry.usage(item);
    registry.start(item);
    EXPECT_EQ(stopping.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    slow->releaseStops();
    stopping.get();
    EXPECT_EQ(slow->starts().size(), 1u);
}

TEST(ProcessRegistry, TheProcessesOfAnItemBeingStoppedStayItsOwnUntilTheStopReturns) {
    TemporaryHome home;
    ChildProcess child({.arguments = {"sleep", "600"}, .ownGroup = true});
    ASSERT_TRUE(child.started());
    // Makes an item of the child whenever the child is offered to it.
    auto provider =
        std::make_shared<FakeProvider>("Held", ProcessCategory::server, [&](const DetectionContext& context) {
            std::vector<DetectedItem> items;
            if (const RawProcess* process = context.process(child.pid());
                process && context.unclaimed().contains(child.pid()))
                items.push_back(itemOf(ProcessCategory::server, {"sleep"}, {process->reference()}));
            return items;
        });
    provider->holdStops = true;
    ProcessRegistry registry({provider}, home.path());
    RegistrySnapshot snapshot;
    ASSERT_TRUE(eventually([&] { return (snapshot = registry.refresh()).items.size() == 1; }, patience));
    const DetectedItem item = snapshot.items[0];

    // A polite stop, then a forced one beside it; neither has ended the child yet.
    auto polite = std::async(std::launch::async, [&] { registry.stop(item, false); });
    provider->waitForStop();
    auto forced = std::async(std::launch::async, [&] { registry.stop(item, true); });
    ASSERT_TRUE(eventually([&] { return provider->stops().size() == 2; }, patience));
    snapshot = registry.refresh();
    EXPECT_FALSE(provider->contexts().back().contains(child.pid())) << "the child was offered as unclaimed";
    ASSERT_EQ(snapshot.items.size(), 1u);
    EXPECT_EQ(snapshot.items[0], item);

    // Stops that return while the child lives let go of it: it is offered again.
    provider->releaseStops();
    polite.get();
    forced.get();
    snapshot = registry.refresh();
    EXPECT_TRUE(provider->contexts().back().contains(child.pid()));
    ASSERT_EQ(snapshot.items.size(), 1u);
    EXPECT_EQ(snapshot.items[0], item);
}

// The processes below an item's root stay that item's when the root ends without a stop, for as
// long as they live, and join the item when its provider finds it again; a member that was never
// below the root does not lose its parent when the root ends and is offered as before.
TEST(ProcessRegistry, WhatOutlivesTheRootOfAnItemStaysThatItemAndJoinsItWhenItIsFoundAgain) {
    TemporaryHome home;
    // A shell that waits for the sleeper it started: killing the shell leaves the sleeper parentless.
    auto shellWithSleeper = [&](const std::string& name) {
        return ChildProcess(
            {.arguments = {"sh", "-c", "sleep 600 & echo $! > '" + home / name + "'; wait"}, .ownGroup = true});
    };
    auto sleeperOf = [&](const std::string& name) {
        int32_t pid = 0;
        EXPECT_TRUE(eventually([&] { return readFile(home / name).find('\n') != std::string::npos; }, patience));
        pid = std::stoi(readFile(home / name));
        return pid;
    };
    ChildProcess shell = shellWithSleeper("first");
    const int32_t sleeper = sleeperOf("first");
    ChildProcess apart({.arguments = {"sleep", "600"}, .ownGroup = true});
    std::atomic<int32_t> rootPID = shell.pid();
    // The root's tree and, outside it, the other sleeper, as a cluster lists its processes.
    auto provider =
        std::make_shared<FakeProvider>("Tree", ProcessCategory::server, [&](const DetectionContext& context) {
            std::vector<DetectedItem> items;
            const RawProcess* root = context.process(rootPID.load());
            if (!root || !context.unclaimed().contains(root->pid)) return items;
            std::vector<ProcessReference> members = DetectionContext::references(context.members(*root));
            if (const RawProcess* other = context.process(apart.pid());
                other && context.unclaimed().contains(other->pid))
                members.push_back(other->reference());
            items.push_back(itemOf(ProcessCategory::server, {"tree"}, members));
            return items;
        });
    ProcessRegistry registry({provider}, home.path());
    auto holds = [](const DetectedItem& item, int32_t pid) {
        return std::any_of(item.members.begin(), item.members.end(),
                           [&](const ProcessReference& member) { return member.pid == pid; });
    };
    RegistrySnapshot snapshot;
    ASSERT_TRUE(eventually(
        [&] {
            snapshot = registry.refresh();
            return snapshot.items.size() == 1 && holds(snapshot.items[0], sleeper) &&
                   holds(snapshot.items[0], apart.pid());
        },
        patience));
    const std::string id = snapshot.items[0].id;

    ::kill(shell.pid(), SIGKILL);
    shell.wait();
    LeftoverGroup leftover{shell.pid()};
    snapshot = registry.refresh();
    ASSERT_EQ(snapshot.items.size(), 1u);
    EXPECT_EQ(snapshot.items[0].id, id);
    EXPECT_TRUE(holds(snapshot.items[0], sleeper));
    EXPECT_FALSE(holds(snapshot.items[0], apart.pid()));
    EXPECT_EQ(snapshot.items[0].root->pid, sleeper);
    EXPECT_FALSE(provider->contexts().back().contains(sleeper));
    EXPECT_TRUE(provider->contexts().back().contains(apart.pid()));
    // Again at the next refresh: what is carried is followed on.
    snapshot = registry.refresh();
    ASSERT_EQ(snapshot.items.size(), 1u);
    EXPECT_EQ(snapshot.items[0].id, id);
    EXPECT_TRUE(holds(snapshot.items[0], sleeper));

    // The item is found again from a new root: one item, the leftover among its members.
    ChildProcess again = shellWithSleeper("again");
    const int32_t newSleeper = sleeperOf("again");
    rootPID = again.pid();
    snapshot = registry.refresh();
    ASSERT_EQ(snapshot.items.size(), 1u);
    EXPECT_EQ(snapshot.items[0].id, id);
    EXPECT_EQ(snapshot.items[0].root->pid, again.pid());
    EXPECT_TRUE(holds(snapshot.items[0], sleeper));
    EXPECT_TRUE(holds(snapshot.items[0], newSleeper));
    // And it stays there.
    snapshot = registry.refresh();
    ASSERT_EQ(snapshot.items.size(), 1u);
    EXPECT_TRUE(holds(snapshot.items[0], sleeper));
    EXPECT_FALSE(provider->contexts().back().contains(sleeper));
}

// True once the forwarder has taken what was sent; an event still waiting is put back.
bool forwarded(ProviderEvents& stream) {
    auto left = stream.take();
    if (left) stream.send(*left);
    return !left.has_value();
}

TEST(ProcessRegistry, ProviderEventsBecomeChanges) {
    TemporaryHome home;
    auto live = std::make_shared<FakeProvider>("Live", ProcessCategory::docker);
    live->stream = std::make_shared<ProviderEvents>();
    auto quiet = std::make_shared<FakeProvider>("Quiet", ProcessCategory::server);
    ProcessRegistry registry({quiet, live}, home.path());
    auto changes = registry.changes();
    EXPECT_FALSE(changes->take());

    live->stream->send(ProviderEvent::changed);
    EXPECT_TRUE(changes->next());
    // A burst while nobody reads is waiting as one change, not lost and not queued up.
    for (int i = 0; i < 5; ++i) {
        live->stream->send(ProviderEvent::changed);
        ASSERT_TRUE(eventually([&] { return forwarded(*live->stream); }, patience));
    }
    EXPECT_TRUE(changes->take());

    // The provider's stream ends: the registry's changes stay open.
    live->stream->finish();
    EXPECT_FALSE(changes->isFinished());
}

TEST(ProcessRegistry, AnEventLeftInAFinishedStreamStillCounts) {
    TemporaryHome home;
    auto done = std::make_shared<FakeProvider>("Done", ProcessCategory::docker);
    done->stream = std::make_shared<ProviderEvents>();
    done->stream->send(ProviderEvent::changed);
    done->stream->finish();
    ProcessRegistry registry({done}, home.path());
    EXPECT_TRUE(registry.changes()->take());
}

TEST(ProcessRegistry, GoesAwayWhileAProviderStreamIsOpen) {
    TemporaryHome home;
    auto live = std::make_shared<FakeProvider>("Live", ProcessCategory::docker);
    live->stream = std::make_shared<ProviderEvents>();
    std::shared_ptr<ProcessRegistry::Changes> changes;
    {
        ProcessRegistry registry({live}, home.path());
        changes = registry.changes();
    }
    // The forwarder is gone: nothing reaches the old changes any more.
    live->stream->send(ProviderEvent::changed);
    EXPECT_TRUE(live->stream->take());
    EXPECT_FALSE(changes->take());
}

} // namespace
} // namespace ruvo
