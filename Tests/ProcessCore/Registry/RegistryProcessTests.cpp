/*
 * Real child programs (npm running a node script, python's http.server, memcached, redis-server
 * and python serve scripts) are started in their own process groups, and a registry built over the
 * Node, Database and ListeningServer providers is refreshed until it shows them. findItem does the
 * refreshing and keeps the snapshot that matched in `last`, which the tests then read for port
 * owners and Claude sessions. Starts through startAgain are recorded so that TearDown can
 * force-stop them. Polite stops run on a thread of their own through stopMeanwhile while the test
 * keeps refreshing, and the tests count every snapshot that puts a stopping or orphaned process in
 * the wrong item.
 */
#include "Platform/Preferences.h"
#include "ProcessCore/Classification/ShellQuote.h"
#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/Control/ProcessTerminator.h"
#include "ProcessCore/Providers/DatabaseProvider.h"
#include "ProcessCore/Providers/ListeningServerProvider.h"
#include "ProcessCore/Providers/NodeProvider.h"
#include "ProcessCore/Registry/ProcessRegistry.h"
#include "ProcessCore/Registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace ruvo {
namespace {

using namespace ruvo::testing;
using Words = std::vector<std::string>;

bool hasMember(const DetectedItem& item, pid_t pid) {
    return std::any_of(item.members.begin(), item.members.end(), [&](const auto& m) { return m.pid == pid; });
}

// Membership is enough: an item may listen on other ports too.
bool listensOn(const DetectedItem& item, uint16_t port) {
    return std::find(item.ports.begin(), item.ports.end(), port) != item.ports.end();
}

// The registry with this task's providers, under a temporary home. Tests look only at their own
// children: as root the scan sees every process of the machine.
class RegistryWithProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        // The terminator reads the preferences at the default path, the same file
        // RefreshCompletesWhileAStopWaitsOutItsGracePeriod writes its grace period to.
        auto preferences = std::make_shared<const Preferences>(Preferences::defaultPath());
        // Starts go through a login shell whose logs go under `logs`;
        // NodeProjectScriptIsOneItemThatStopsAndStartsAgain expects a log named by the item's id
        // there after a start.
        LocalProcessControl control{ProcessTerminator(preferences), LoginShellLauncher(logs)};
        registry = std::make_unique<ProcessRegistry>(
            std::vector<std::shared_ptr<ProcessProvider>>{std::make_shared<NodeProvider>(control),
                                                          std::make_shared<DatabaseProvider>(control),
                                                          std::make_shared<ListeningServerProvider>(control)},
            home.path());
    }
    void TearDown() override {
        // What the registry started for a test is stopped with it.
        for (const auto& item : startedByRegistry) {
            // Each stop has its own try, so an exception from one item does not keep the remaining
            // items from being stopped.
            try {
                registry->stop(item, true);
            } catch (const std::exception&) {}
        }
    }

    // Refreshes until an item satisfies `match`; the snapshot that held it is kept in `last`.
    std::optional<DetectedItem> findItem(const std::function<bool(const DetectedItem&)>& match,
                                         std::chrono::seconds limit = std::chrono::seconds(30)) {
        std::optional<DetectedItem> found;
        // When nothing matches within `limit`, the result is empty and `last` holds the final
        // refresh's snapshot.
        eventually(
            [&] {
                last = registry->refresh();
                for (const auto& item : last.items)
                    if (match(item)) {
                        found = item;
                        return true;
                    }
                return false;
            },
            limit);
        return found;
    }
    // A polite stop of the item on a thread of its own; `stopped` turns true once it has returned.
    std::jthread stopMeanwhile(const DetectedItem& item, std::atomic<bool>& stopped) {
        // The item is captured by value, so the thread keeps its own copy; `stopped` is captured
        // by reference and must outlive the thread, which the jthread's join at the end of the
        // caller's scope ensures.
        return std::jthread([this, item, &stopped] {
            try {
                registry->stop(item, false);
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
            }
            stopped = true;
        });
    }
    std::optional<DetectedItem> itemRootedAt(pid_t pid, uint16_t port) {
        // Both the root pid and the port must match, so an item seen before its server listens is
        // not taken.
        return findItem(
            [&](const DetectedItem& item) { return item.root && item.root->pid == pid && listensOn(item, port); });
    }

    // A node server in the project folder that listens on the port its PORT variable names.
    void writeServerScript(const std::string& project) {
        home.write(project + "/server.js", "require('http').createServer((q, r) => r.end('ok'))"
                                           ".listen(Number(process.env.PORT), '127.0.0.1');\n");
    }

    // A node project whose dev server, as many do, ends gracefully: it keeps serving for 3 s after SIGTERM.
    void writeGracefulProject(const std::string& project) {
        home.write(project + "/package.json",
                   R"({"name": ")" + project + R"(", "private": true, "scripts": {"dev": "node server.js"}})");
        // The SIGTERM handler delays the exit by 3000 ms, which is the window in which the tests
        // watch the server outlive npm.
        home.write(project + "/server.js", "require('http').createServer((q, r) => r.end('ok'))"
                                           ".listen(Number(process.env.PORT), '127.0.0.1');\n"
                                           "process.on('SIGTERM', () => setTimeout(() => process.exit(0), 3000));\n");
    }

    // Starts the stopped item through the registry; the item it becomes once it listens on the port again.
    std::optional<DetectedItem> startAgain(const DetectedItem& item, uint16_t port) {
        registry->start(item);
        // Both the item and the one it becomes are recorded, so TearDown stops whatever is still
        // running under either.
        startedByRegistry.push_back(item);
        // The id is compared, not the root pid: the new run keeps the signature and so the id, but
        // it has new pids.
        auto again = findItem([&](const DetectedItem& found) { return found.id == item.id && listensOn(found, port); });
        if (again) startedByRegistry.push_back(*again);
        return again;
    }

    // Forces the item to stop and waits until none of its members is alive.
    void forceStop(const DetectedItem& item) {
        registry->stop(item, true);
        // Only the members listed in the item are watched; processes started after that snapshot
        // are not.
        for (const auto& member : item.members)
            EXPECT_TRUE(eventually([&] { return !ProcessTerminator::isAlive(member); }, patience)) << member.pid;
    }

    TemporaryHome home;
    // `home` is declared first, so it exists when `logs` is built from it.
    std::string logs = home / "logs";
    std::unique_ptr<ProcessRegistry> registry;
    // Written by each findItem call; the tests read portOwners and claudeSessions from it after a
    // match.
    RegistrySnapshot last;
    // Filled only by startAgain; TearDown force-stops each entry.
    std::vector<DetectedItem> startedByRegistry;
};

TEST_F(RegistryWithProcesses, NodeProjectScriptIsOneItemThatStopsAndStartsAgain) {
    std::string npm = program("npm");
    if (npm.empty() || program("node").empty()) GTEST_SKIP() << "node and npm are not installed";
    std::string project = home / "shop";
    home.write("shop/package.json", R"({"name": "shop", "private": true, "scripts": {"dev": "node server.js"}})");
    writeServerScript("shop");
    uint16_t port = freePort();
    // ownGroup makes npm the leader of its own group, so its pid is also the item's process group
    // id checked below.
    ChildProcess script({.program = npm,
                         .arguments = {"npm", "run", "dev"},
                         .environment = {{"PORT", std::to_string(port)}},
                         .directory = project,
                         .ownGroup = true});
    ASSERT_TRUE(script.started());
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));

    auto item = itemRootedAt(script.pid(), port);
    ASSERT_TRUE(item) << "no node item for npm";
    // The working directory is shown relative to home with "~", and the command words are npm's
    // own, not the node server's.
    EXPECT_EQ(item->signature, (ProcessSignature{ProcessCategory::node, Words{"npm", "run", "dev"}, "~/shop"}));
    EXPECT_EQ(item->id, item->signature.id());
    EXPECT_EQ(item->title, "shop (dev)");
    EXPECT_EQ(item->projectName, "shop");
    EXPECT_EQ(item->ports, (std::vector<uint16_t>{port}));
    EXPECT_EQ(item->providerID, "NodeProvider");
    EXPECT_EQ(item->processGroupID, script.pid());
    EXPECT_EQ(item->commandLine, (Words{"npm", "run", "dev"}));
    // At least npm and the node server it started are members, with npm first as the item's root.
    EXPECT_GE(item->members.size(), 2u);
    EXPECT_EQ(item->members.front().pid, script.pid());
    ASSERT_TRUE(item->launch);
    EXPECT_EQ(item->launch->command, "npm run dev");
    EXPECT_EQ(item->launch->workingDirectory, project);
    // Only PORT was added to the environment, and only PORT is kept for the launch.
    EXPECT_EQ(item->launch->environment, (std::map<std::string, std::string>{{"PORT", std::to_string(port)}}));
    EXPECT_TRUE(item->launch->capturedPath);
    // The port's owner is the node server, not npm, yet it is attributed to npm's item.
    ASSERT_TRUE(last.portOwners.contains(port));
    const PortOwner& owner = last.portOwners.at(port);
    EXPECT_EQ(owner.itemID, item->id);
    EXPECT_EQ(owner.name, "node");
    EXPECT_TRUE(hasMember(*item, owner.pid));

    registry->stop(*item, false);
    // The polite stop must end the whole script: npm itself, every listed member and the listener
    // on the port.
    ASSERT_TRUE(eventually([&] { return script.hasEnded(); }, patience));
    for (const auto& member : item->members) EXPECT_FALSE(ProcessTerminator::isAlive(member)) << member.pid;
    ASSERT_TRUE(eventually([&] { return !accepts(port); }, patience));

    auto again = startAgain(*item, port);
    ASSERT_TRUE(again) << "the script did not come back";
    // A new root pid shows the script really ran again rather than the old one being found.
    EXPECT_NE(again->root->pid, script.pid());
    EXPECT_EQ(again->signature, item->signature);
    ASSERT_TRUE(again->launch);
    EXPECT_EQ(again->launch->command, item->launch->command);
    EXPECT_EQ(again->launch->workingDirectory, item->launch->workingDirectory);
    EXPECT_EQ(again->launch->environment, item->launch->environment);
    EXPECT_TRUE(accepts(port));
    // The log of the new start is named by the item's id, for example "<id>.log" under `logs`.
    EXPECT_TRUE(std::filesystem::exists(logs + "/" + item->id + ".log"));

    forceStop(*again);
}

TEST_F(RegistryWithProcesses, ScriptWhoseNameHoldsASpaceStartsAgainAsTheSameScript) {
    std::string npm = program("npm");
    if (npm.empty() || program("node").empty()) GTEST_SKIP() << "node and npm are not installed";
    std::string project = home / "webapp";
    // "my" is a script of its own: splitting the name would start it instead, on no port.
    home.write("webapp/package.json", R"({"name": "webapp", "private": true,
        "scripts": {"my dev": "node server.js", "my": "node -e 0"}})");
    writeServerScript("webapp");
    uint16_t port = freePort();
    ChildProcess script({.program = npm,
                         .arguments = {"npm", "run", "my dev"},
                         .environment = {{"PORT", std::to_string(port)}},
                         .directory = project,
                         .ownGroup = true});
    ASSERT_TRUE(script.started());
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));

    auto item = itemRootedAt(script.pid(), port);
    ASSERT_TRUE(item) << "no node item for npm";
    EXPECT_EQ(item->title, "webapp (my dev)");
    ASSERT_TRUE(item->launch);
    // The quotes keep "my dev" one word for the shell; split, npm would run the script "my", which
    // listens on no port.
    EXPECT_EQ(item->launch->command, "npm run 'my dev'");

    registry->stop(*item, false);
    ASSERT_TRUE(eventually([&] { return script.hasEnded(); }, patience));
    ASSERT_TRUE(eventually([&] { return !accepts(port); }, patience));

    auto again = startAgain(*item, port);
    ASSERT_TRUE(again) << "the script did not come back on its port";
    EXPECT_NE(again->root->pid, script.pid());
    // The title survives the restart, so the start ran "my dev" and not "my".
    EXPECT_EQ(again->title, "webapp (my dev)");
    EXPECT_TRUE(accepts(port));

    forceStop(*again);
}

TEST_F(RegistryWithProcesses, ListeningProgramIsAServerItemWithPortOwnerAndSession) {
    std::string python3 = python();
    if (python3.empty()) GTEST_SKIP() << "python3 is not installed";
    std::filesystem::create_directories(home / "site");
    uint16_t port = freePort();
    Words arguments{python3, "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1"};
    // The session variable in the environment is what becomes the item's claudeSessionID below.
    ChildProcess server({.program = python3,
                         .arguments = arguments,
                         .environment = {{"CLAUDE_CODE_SESSION_ID", "session-under-test"}},
                         .directory = home / "site",
                         .ownGroup = true});
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));

    auto item = itemRootedAt(server.pid(), port);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->signature.category, ProcessCategory::server);
    EXPECT_EQ(item->signature.workingDirectory, "~/site");
    // The title is the module the interpreter runs, not the interpreter's name.
    EXPECT_EQ(item->title, "http.server");
    EXPECT_FALSE(item->projectName);
    EXPECT_EQ(item->providerID, "ListeningServerProvider");
    EXPECT_EQ(item->claudeSessionID, "session-under-test");
    EXPECT_EQ(item->ports, (std::vector<uint16_t>{port}));
    ASSERT_TRUE(item->launch);
    // The launch command is the argument list quoted for a shell, so it starts the same server
    // again.
    EXPECT_EQ(item->launch->command, ShellQuote::join(arguments));
    // python3 may be a link; the port owner's name is the file name of the program it resolves to.
    std::string executable = std::filesystem::canonical(python3).filename().string();
    EXPECT_EQ(last.portOwners.at(port), (PortOwner{server.pid(), executable, item->id}));

    ResourceUsage first = registry->usage(*item);
    EXPECT_GT(first.residentBytes, 0u);
    // Only the second sample's cpuPercent is expected to hold a value; the first call gives the
    // earlier reading it is measured against.
    ResourceUsage second = registry->usage(*item);
    EXPECT_TRUE(second.cpuPercent);
}

TEST_F(RegistryWithProcesses, DatabaseServersOfTheSystemAreDatabaseItems) {
    struct Server {
        const char* executable;
        const char* title;
        std::function<Words(const std::string&, uint16_t)> arguments;
    };
    const Server servers[] = {
        {"memcached", "memcached",
         [](const std::string& path, uint16_t port) {
             Words words{path, "-p", std::to_string(port), "-l", "127.0.0.1", "-U", "0"};
             // memcached will not run as root without -u naming a user, so the user is added only
             // when the test runs as root.
             if (::getuid() == 0) words.insert(words.end(), {"-u", "root"});
             return words;
         }},
        {"redis-server", "redis",
         [](const std::string& path, uint16_t port) {
             // An empty --save and no append-only file keep redis from writing data into the
             // test's folder.
             return Words{path,     "--port", std::to_string(port), "--bind", "127.0.0.1",
                          "--save", "",       "--appendonly",       "no"};
         }},
    };
    int tried = 0;
    for (const auto& server : servers) {
        // The lookup falls back to the path under /usr/bin, and an empty path means the server is
        // not installed.
        std::string path = program(server.executable, {std::string("/usr/bin/") + server.executable});
        if (path.empty()) continue;
        ++tried;
        std::filesystem::create_directories(home / server.executable);
        uint16_t port = freePort();
        ChildProcess child({.program = path,
                            .arguments = server.arguments(path, port),
                            .directory = home / server.executable,
                            .ownGroup = true});
        ASSERT_TRUE(eventually([&] { return accepts(port); }, patience)) << server.executable;
        auto item = itemRootedAt(child.pid(), port);
        ASSERT_TRUE(item) << server.executable;
        EXPECT_EQ(item->signature.category, ProcessCategory::database) << server.executable;
        EXPECT_EQ(item->title, server.title);
        EXPECT_EQ(item->providerID, "DatabaseProvider");
        // Each server runs in a folder named after its executable, which shows up as "~/memcached"
        // or "~/redis-server".
        EXPECT_EQ(item->signature.workingDirectory, std::string("~/") + server.executable);
        EXPECT_EQ(last.portOwners.at(port).itemID, item->id);

        registry->stop(*item, false);
        EXPECT_TRUE(eventually([&] { return child.hasEnded(); }, patience)) << server.executable;
    }
    // The skip comes only after the loop, so one installed server is enough for the test to count.
    if (tried == 0) GTEST_SKIP() << "neither memcached nor redis-server is installed";
}

TEST_F(RegistryWithProcesses, ServerThatOverwroteItsCommandIsStoppedButOfferedNoStart) {
    std::string redis = program("redis-server", {"/usr/bin/redis-server"});
    if (redis.empty()) GTEST_SKIP() << "redis-server is not installed";
    std::filesystem::create_directories(home / "cache");
    uint16_t port = freePort();
    // Started by its bare name, it writes "redis-server 127.0.0.1:<port>" over its arguments and
    // environment.
    ChildProcess child({.program = redis,
                        .arguments = {"redis-server", "--port", std::to_string(port), "--bind", "127.0.0.1", "--save",
                                      "", "--appendonly", "no"},
                        .directory = home / "cache",
                        .ownGroup = true});
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));
    // It may listen before it writes its new title.
    decltype(itemRootedAt(child.pid(), port)) item;
    ASSERT_TRUE(eventually(
        [&] {
            item = itemRootedAt(child.pid(), port);
            return item && item->commandLine.size() > 1 && item->commandLine.front().find(' ') != std::string::npos;
        },
        patience))
        << "redis did not retitle itself";
    EXPECT_EQ(item->title, "redis");
    EXPECT_EQ(item->providerID, "DatabaseProvider");
    EXPECT_EQ(item->signature.workingDirectory, "~/cache");
    // With its arguments overwritten there is nothing to start it again from, so it has no launch.
    EXPECT_FALSE(item->launch) << item->launch->command;
    try {
        registry->start(*item);
        ADD_FAILURE() << "a start was offered";
    } catch (const ProviderError& error) {
        // Asking for a start anyway is refused with missingLaunchSpec rather than by running
        // something else.
        EXPECT_EQ(error.kind(), ProviderError::Kind::missingLaunchSpec);
    }

    registry->stop(*item, false);
    ASSERT_TRUE(eventually([&] { return child.hasEnded(); }, patience));
    // The polite stop may end it by its own exit or by a signal; both count.
    EXPECT_TRUE(WIFEXITED(child.status()) || WIFSIGNALED(child.status()));
    EXPECT_FALSE(accepts(port));
}

TEST_F(RegistryWithProcesses, TwoItemsWithOneIdGetSuffixes) {
    std::string python3 = python();
    if (python3.empty()) GTEST_SKIP() << "python3 is not installed";
    // Both twins run this one script in one folder and differ only by the PORT they are given.
    std::string script = home.write("twin/serve.py", serverScript);
    uint16_t firstPort = freePort();
    uint16_t secondPort = freePort();
    ChildProcess first({.program = python3,
                        .arguments = {"python3", script},
                        .environment = {{"PORT", std::to_string(firstPort)}},
                        .directory = home / "twin",
                        .ownGroup = true});
    ChildProcess second({.program = python3,
                         .arguments = {"python3", script},
                         .environment = {{"PORT", std::to_string(secondPort)}},
                         .directory = home / "twin",
                         .ownGroup = true});
    ASSERT_TRUE(eventually([&] { return accepts(firstPort) && accepts(secondPort); }, patience));
    ASSERT_TRUE(itemRootedAt(first.pid(), firstPort));
    ASSERT_TRUE(itemRootedAt(second.pid(), secondPort));

    std::vector<DetectedItem> twins;
    for (const auto& item : last.items)
        if (item.root && (item.root->pid == first.pid() || item.root->pid == second.pid())) twins.push_back(item);
    ASSERT_EQ(twins.size(), 2u);
    // The twins come in root pid order here: with signature id S, the lower pid keeps S and the
    // higher gets "S-1".
    EXPECT_LT(twins[0].root->pid, twins[1].root->pid);
    EXPECT_EQ(twins[0].signature, twins[1].signature);
    EXPECT_EQ(twins[0].id, twins[0].signature.id());
    EXPECT_EQ(twins[1].id, twins[0].signature.id() + "-1");
    for (const auto& twin : twins) {
        ASSERT_TRUE(twin.launch);
        // The suffix does not merge them: each launch keeps its own PORT, so a start brings back
        // the right twin.
        EXPECT_EQ(twin.launch->environment.size(), 1u); // each keeps its own PORT
    }
}

TEST_F(RegistryWithProcesses, RefreshCompletesWhileAStopWaitsOutItsGracePeriod) {
    std::string python3 = python();
    if (python3.empty()) GTEST_SKIP() << "python3 is not installed";
    // A grace period of 4 is written to the default preferences file before the stop, so the
    // polite stop waits that long before it kills.
    ASSERT_TRUE(Preferences(Preferences::defaultPath()).set(std::string(ProcessTerminator::gracePeriodKey), 4));
    std::string script = home.write("stubborn/serve.py", serverScript);
    std::string record = home / "term.log";
    uint16_t port = freePort();
    ChildProcess stubborn({.program = python3,
                           .arguments = {"python3", script},
                           .environment = {{"PORT", std::to_string(port)}, {"RECORD_TERM", record}},
                           .directory = home / "stubborn",
                           .ownGroup = true});
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));
    auto item = itemRootedAt(stubborn.pid(), port);
    ASSERT_TRUE(item);

    std::atomic<bool> stopped = false;
    std::jthread stopping = stopMeanwhile(*item, stopped);
    // The polite signal has arrived and been ignored: the stop now waits out the grace period.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(record); }, patience));
    RegistrySnapshot snapshot = registry->refresh();
    // A refresh that waited for the stop would find `stopped` already true.
    EXPECT_FALSE(stopped) << "the refresh waited for the stop";
    EXPECT_TRUE(std::any_of(snapshot.items.begin(), snapshot.items.end(),
                            [&](const DetectedItem& found) { return found.id == item->id; }));
    stopping.join();
    int status = stubborn.wait();
    // The script ignores SIGTERM, so only the kill after the grace period ends it.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// npm and its shell end at once on SIGTERM; the server they started ends 3 s later. Meanwhile the
// server of another script, whose npm crashed, lives on without its parents too.
TEST_F(RegistryWithProcesses, ServerOfAScriptStaysItsItemWhenItsPackageManagerIsStoppedOrCrashes) {
    std::string npm = program("npm");
    if (npm.empty() || program("node").empty()) GTEST_SKIP() << "node and npm are not installed";
    writeGracefulProject("web");
    home.write("crash/package.json", R"({"name": "crash", "private": true, "scripts": {"dev": "node server.js"}})");
    writeServerScript("crash");
    uint16_t port = freePort();
    uint16_t orphanPort = freePort();
    auto runDev = [&](const std::string& project, uint16_t listening) {
        return ChildProcess({.program = npm,
                             .arguments = {"npm", "run", "dev"},
                             .environment = {{"PORT", std::to_string(listening)}},
                             .directory = home / project,
                             .ownGroup = true});
    };
    ChildProcess script = runDev("web", port);
    ChildProcess crashing = runDev("crash", orphanPort);
    ASSERT_TRUE(eventually([&] { return accepts(port) && accepts(orphanPort); }, patience));
    auto item = itemRootedAt(script.pid(), port);
    ASSERT_TRUE(item);
    auto crashItem = itemRootedAt(crashing.pid(), orphanPort);
    ASSERT_TRUE(crashItem);
    // The port owner is the node server that npm started, so its pid differs from npm's.
    const int32_t orphan = last.portOwners.at(orphanPort).pid;
    ASSERT_NE(orphan, crashing.pid());

    // Nobody stops this one: its package manager just dies.
    ::kill(crashing.pid(), SIGKILL);
    crashing.wait();
    LeftoverGroup leftover{crashing.pid()};
    auto ownItem = [&](const RegistrySnapshot& snapshot) -> const DetectedItem* {
        for (const auto& found : snapshot.items)
            if (hasMember(found, orphan)) return &found;
        return nullptr;
    };
    ASSERT_TRUE(findItem([&](const DetectedItem& found) { return hasMember(found, orphan); }));
    // Still the script's item, which starts it again through npm.
    EXPECT_EQ(ownItem(last)->id, crashItem->id);
    EXPECT_EQ(ownItem(last)->title, "crash (dev)");
    EXPECT_EQ(ownItem(last)->launch, crashItem->launch);
    EXPECT_TRUE(listensOn(*ownItem(last), orphanPort));

    auto serving = [&] {
        return std::any_of(item->members.begin(), item->members.end(),
                           [](const ProcessReference& member) { return ProcessTerminator::isAlive(member); });
    };
    std::atomic<bool> stopped = false;
    std::jthread stopping = stopMeanwhile(*item, stopped);
    // The deadline is `patience`; the loop ends early once the stop has returned and no member
    // lives.
    int withoutParents = 0;       // refreshes that saw the server with npm gone
    std::set<std::string> taking; // items made of the stopped item's processes
    int unseen = 0;               // refreshes that saw the server but not the item it is part of
    int orphanUnseen = 0;         // refreshes without the crash's orphan as an item
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        // `ended` is set before the refresh, so the loop still makes one more full pass after the
        // last member has gone.
        ended = stopped && !serving();
        bool npmGone = script.hasEnded();
        RegistrySnapshot snapshot = registry->refresh();
        // Still running after the refresh, so that refresh saw it.
        bool alive = serving();
        if (npmGone && alive) ++withoutParents;
        for (const auto& found : snapshot.items)
            for (const auto& member : found.members)
                if (found.id != item->id &&
                    std::find(item->members.begin(), item->members.end(), member) != item->members.end())
                    taking.insert(found.title + " (" + found.id + ")");
        auto same = std::find_if(snapshot.items.begin(), snapshot.items.end(),
                                 [&](const DetectedItem& found) { return found.id == item->id; });
        // The server counts as unseen when the item is missing, not running, or has lost its
        // launch.
        if (alive && (same == snapshot.items.end() || !same->isRunning || same->launch != item->launch)) ++unseen;
        const DetectedItem* orphanItem = ownItem(snapshot);
        // The orphan must stay the crash item's own in every refresh, not only in the first.
        if (!orphanItem || orphanItem->id != crashItem->id) ++orphanUnseen;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ended) << "the server did not end";
    EXPECT_GT(withoutParents, 0) << "no refresh saw the server outlive npm";
    EXPECT_TRUE(taking.empty()) << *taking.begin() << " took processes of the item being stopped";
    EXPECT_EQ(unseen, 0) << "refreshes that showed the server without the item being stopped";
    EXPECT_EQ(orphanUnseen, 0) << "refreshes without the crashed script's item";
    EXPECT_TRUE(eventually([&] { return !accepts(port); }, patience));

    // A registry that never saw the script, as after a new start, shows the orphan as what it is.
    ProcessRegistry fresh(registry->providers(), home.path());
    RegistrySnapshot unseenBefore = fresh.refresh();
    const DetectedItem* ownOfFresh = ownItem(unseenBefore);
    ASSERT_TRUE(ownOfFresh);
    EXPECT_NE(ownOfFresh->id, crashItem->id);
    // Seen fresh, the orphan is its own item with the node command line, not the script's.
    EXPECT_EQ(ownOfFresh->commandLine, (Words{"node", "server.js"}));

    // What the crash left is stopped like any item, which ends the test's last process.
    RegistrySnapshot after = registry->refresh();
    const DetectedItem* orphanItem = ownItem(after);
    ASSERT_TRUE(orphanItem);
    forceStop(*orphanItem);
}

// Ctrl+C in the terminal that runs `npm run dev`: SIGTERM to npm's process group. npm and its shell
// end at once; the server closes gracefully 3 s later, with no parent left.
TEST_F(RegistryWithProcesses, ServerThatOutlivesAnInterruptedScriptStaysTheScriptsItemUntilItEnds) {
    std::string npm = program("npm");
    if (npm.empty() || program("node").empty()) GTEST_SKIP() << "node and npm are not installed";
    writeGracefulProject("web");
    uint16_t port = freePort();
    ChildProcess script({.program = npm,
                         .arguments = {"npm", "run", "dev"},
                         .environment = {{"PORT", std::to_string(port)}},
                         .directory = home / "web",
                         .ownGroup = true});
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));
    auto item = itemRootedAt(script.pid(), port);
    ASSERT_TRUE(item);
    // The port owner is the node server; npm's pid is the group's, which the signal below reaches.
    const int32_t server = last.portOwners.at(port).pid;
    ASSERT_NE(server, script.pid());
    ProcessReference serverReference;
    for (const auto& member : item->members)
        if (member.pid == server) serverReference = member;
    ASSERT_EQ(serverReference.pid, server);

    // A negative pid sends SIGTERM to npm's whole process group, as a terminal would.
    ASSERT_EQ(::kill(-script.pid(), SIGTERM), 0);
    script.wait();
    int withoutParents = 0;       // refreshes that saw the server with npm gone
    std::set<std::string> others; // items other than the script's that hold the server
    int unseen = 0;               // refreshes that saw the server but not as the script's item
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (ProcessTerminator::isAlive(serverReference) && std::chrono::steady_clock::now() < deadline) {
        RegistrySnapshot snapshot = registry->refresh();
        // Still running after the refresh, so that refresh saw it.
        if (!ProcessTerminator::isAlive(serverReference)) break;
        ++withoutParents;
        bool asTheScript = false;
        for (const auto& found : snapshot.items) {
            if (!hasMember(found, server)) continue;
            if (found.id != item->id)
                others.insert(found.title + " (" + found.id + ")");
            else if (found.title == item->title && found.launch == item->launch && found.isRunning &&
                     listensOn(found, port))
                asTheScript = true;
        }
        // The server counts as seen as the script only with the same id, title and launch, running
        // and listening on the port.
        if (!asTheScript) ++unseen;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(ProcessTerminator::isAlive(serverReference)) << "the server did not end";
    EXPECT_GT(withoutParents, 0) << "no refresh saw the server outlive npm";
    EXPECT_TRUE(others.empty()) << *others.begin() << " took the server of the interrupted script";
    EXPECT_EQ(unseen, 0) << "refreshes that showed the server without the script's item";

    // Once it has ended the item is gone, and nothing of it is followed any more.
    RegistrySnapshot after = registry->refresh();
    // With the server gone the script's item leaves the next snapshot.
    EXPECT_TRUE(std::none_of(after.items.begin(), after.items.end(),
                             [&](const DetectedItem& found) { return found.id == item->id; }));
}

TEST_F(RegistryWithProcesses, ClaudeCodeProcessIsClaimedAndLinksWhatItStarted) {
    std::string python3 = python();
    if (python3.empty()) GTEST_SKIP() << "python3 is not installed";
    std::string script = home.write("work/serve.py", serverScript);
    uint16_t own = freePort();
    uint16_t started = freePort();
    // A stand-in for Claude Code: named "claude", listening itself and starting a dev server.
    ChildProcess claude({.program = python3,
                         .arguments = {"claude", script},
                         .environment = {{"PORT", std::to_string(own)},
                                         {"CHILD_PORT", std::to_string(started)},
                                         {"CHILD_PYTHON", python3}},
                         .directory = home / "work",
                         .ownGroup = true});
    ASSERT_TRUE(eventually([&] { return accepts(own) && accepts(started); }, patience));

    // The match waits for both: the child listening and the claude process found as a session in
    // the same snapshot.
    auto item = findItem([&](const DetectedItem& found) {
        return listensOn(found, started) &&
               std::any_of(last.claudeSessions.begin(), last.claudeSessions.end(),
                           [&](const ClaudeSession& s) { return s.process && s.process->pid == claude.pid(); });
    });
    ASSERT_TRUE(item);
    auto session = std::find_if(last.claudeSessions.begin(), last.claudeSessions.end(),
                                [&](const ClaudeSession& s) { return s.process && s.process->pid == claude.pid(); });
    // The child server's item links back to the session through the session's link key.
    EXPECT_EQ(item->claudeSessionID, session->linkKey());
    // The child is an item of its own, not rooted at claude.
    EXPECT_NE(item->root->pid, claude.pid());
    for (const auto& found : last.items) EXPECT_FALSE(hasMember(found, claude.pid())) << found.title;
    ASSERT_TRUE(last.portOwners.contains(own));
    EXPECT_EQ(last.portOwners.at(own).pid, claude.pid());
    // claude owns its own port, but as a session it belongs to no item, so the owner has no item
    // id.
    EXPECT_FALSE(last.portOwners.at(own).itemID);
}

} // namespace
} // namespace ruvo
