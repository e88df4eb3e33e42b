#include "AppModel/ModelTestSupport.h"

#include "ProcessCore/Providers/ListeningServerProvider.h"
#include "ProcessCore/Providers/NodeProvider.h"
#include "ProcessCore/Registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

namespace ruvo::testing {
namespace {

// The model over the real registry, its listening-server provider and a real server process.
class ModelWithProcesses : public ModelTest {
protected:
    // With the node provider ahead of the listening servers when asked for.
    std::shared_ptr<ModelRegistry> liveRegistry(bool withNode = false) {
        LocalProcessControl control{ProcessTerminator(std::make_shared<const Preferences>(Preferences::defaultPath())),
                                    LoginShellLauncher(folder / "logs")};
        std::vector<std::shared_ptr<ProcessProvider>> providers;
        if (withNode) providers.push_back(std::make_shared<NodeProvider>(control));
        providers.push_back(std::make_shared<ListeningServerProvider>(control));
        return std::make_shared<LiveRegistry>(std::make_shared<ProcessRegistry>(std::move(providers), folder.path()));
    }

    // Python's file server on the port, serving a folder of the test's.
    ChildProcess httpServer(const std::string& python3, uint16_t port) {
        std::filesystem::create_directories(folder / "site");
        return ChildProcess({.program = python3,
                             .arguments = {python3, "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1"},
                             .directory = folder / "site",
                             .ownGroup = true});
    }

    std::optional<AppModel::Row> rowOnPort(uint16_t port) {
        for (const auto& row : model->rows())
            if (row.item.ports == std::vector<uint16_t>{port}) return row;
        return std::nullopt;
    }

    // A model over the listening servers, past the settle age of the server already serving on the
    // port; its row there, if any.
    std::optional<AppModel::Row> modelShowingServer(uint16_t port, std::shared_ptr<ModelRegistry> registry) {
        clock->setNow(Date::now().adding(AppModel::settleAge + 1));
        makeModel(Language::portuguese, std::move(registry));
        refresh();
        return rowOnPort(port);
    }

    // A node project in "~/web" whose dev server, as many do, ends gracefully: it keeps serving for
    // 3 s after SIGTERM.
    void writeGracefulProject(const std::string& name) {
        writeFile(folder / ".npmrc", "update-notifier=false\nfund=false\naudit=false\n");
        writeFile(folder / "web/package.json", R"({"name":")" + name + R"(","scripts":{"dev":"node server.js"}})");
        writeFile(folder / "web/server.js", "require('http').createServer((q, r) => r.end('ok'))"
                                            ".listen(Number(process.env.PORT), '127.0.0.1');\n"
                                            "process.on('SIGTERM', () => setTimeout(() => process.exit(0), 3000));\n");
    }
    static bool anyAlive(const std::vector<ProcessReference>& members) {
        return std::any_of(members.begin(), members.end(),
                           [](const ProcessReference& member) { return ProcessTerminator::isAlive(member); });
    }
    static bool inProject(const ProcessSignature& signature) { return signature.workingDirectory == "~/web"; }
    // The project's ids among the items the model knows, and in the stored history.
    // Once the server has ended: the script's item, stopped, is the project's only one in the rows
    // listed after each refresh, in every list published, among the known items and in the history.
    void expectOnlyTheScriptsItem(const std::string& id, const std::set<std::string>& listed,
                                  const std::set<std::string>& published) {
        const std::set<std::string> only{id};
        EXPECT_EQ(listed, only);
        EXPECT_EQ(published, only);
        if (auto left = rowOf(id)) {
            EXPECT_EQ(left->phase, AppModel::Phase::stopped());
        }
        std::set<std::string> known;
        for (const auto& [knownID, item] : AppModelProbe::known(*model))
            if (inProject(item.signature)) known.insert(knownID);
        EXPECT_EQ(known, only);
        std::set<std::string> history;
        for (const auto& [entryID, entry] : savedData().history)
            if (inProject(entry.item.signature)) history.insert(entryID);
        EXPECT_EQ(history, only);
    }
    // `npm run dev` in the project, with its PORT.
    ChildProcess runDev(const std::string& npm, uint16_t port) {
        return ChildProcess({.program = npm,
                             .arguments = {"npm", "run", "dev"},
                             .environment = {{"PORT", std::to_string(port)}},
                             .directory = folder / "web",
                             .ownGroup = true});
    }
    // The model over the node provider, publishing into `published` the ids of the project's rows,
    // refreshed until it shows the script that npm runs.
    std::optional<AppModel::Row> modelShowingScript(const ChildProcess& script, uint16_t port,
                                                    std::set<std::string>& published) {
        clock->setNow(Date::now().adding(AppModel::settleAge + 1));
        makeModel(Language::portuguese, liveRegistry(true));
        model->setOnChange([&published](const std::vector<AppModel::Row>& rows) {
            for (const auto& row : rows)
                if (inProject(row.item.signature)) published.insert(row.id());
        });
        std::optional<AppModel::Row> row;
        runUntil(
            [&] {
                if (!finish(model->refresh())) return false;
                row = rowOnPort(port);
                return row && row->item.root && row->item.root->pid == script.pid();
            },
            patience);
        if (row && row->item.root && row->item.root->pid == script.pid()) return row;
        return std::nullopt;
    }
};

TEST_F(ModelWithProcesses, RunningServerIsARowThatStaysKnownOnceStopped) {
    std::string python3 = python();
    if (python3.empty()) GTEST_SKIP() << "python3 is not installed";
    uint16_t port = freePort();
    ChildProcess server = httpServer(python3, port);
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));

    // The server has only just started: on virtual time it is young until the settle age has passed.
    clock->setNow(Date::now());
    makeModel(Language::portuguese, liveRegistry());
    refresh();
    EXPECT_FALSE(rowOnPort(port));
    clock->setNow(Date::now().adding(AppModel::settleAge + 1));
    refresh();

    auto row = rowOnPort(port);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->phase, AppModel::Phase::running());
    EXPECT_EQ(row->title, "http.server");
    EXPECT_EQ(row->item.root->pid, server.pid());
    EXPECT_EQ(row->item.providerID, "ListeningServerProvider");
    ASSERT_EQ(model->sections().size(), 1u);
    EXPECT_EQ(model->sections()[0].id(), "server");

    std::string id = row->id();
    model->setExpandedID(id);
    ASSERT_TRUE(runUntil([&] { return model->usage().has_value(); }));
    EXPECT_GT(model->usage()->residentBytes, 0u);

    ::kill(server.pid(), SIGKILL);
    server.wait();
    refresh();
    row = rowOnPort(port);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id(), id);
    EXPECT_EQ(row->phase, AppModel::Phase::stopped());
    EXPECT_FALSE(row->isPinned);
    // Expanded but no longer running: the next sample leaves no figures.
    EXPECT_EQ(model->usage(), std::nullopt);
}

TEST_F(ModelWithProcesses, PinnedServerStopsAndStartsAgainFromItsPinUnderTheSameID) {
    std::string python3 = python();
    if (python3.empty()) GTEST_SKIP() << "python3 is not installed";
    uint16_t port = freePort();
    ChildProcess server = httpServer(python3, port);
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));
    auto registry = liveRegistry();
    auto row = modelShowingServer(port, registry);
    ASSERT_TRUE(row);
    std::string id = row->id();

    model->pin(id);
    ASSERT_TRUE(rowOf(id)->isPinned);
    ASSERT_TRUE(finish(model->stop(id, false)));
    EXPECT_TRUE(eventually([&] { return server.hasEnded(); }, patience));
    ASSERT_TRUE(eventually([&] { return !accepts(port); }, patience));
    refresh();
    row = rowOf(id);
    ASSERT_TRUE(row) << "a stopped pin stays listed";
    EXPECT_EQ(row->phase, AppModel::Phase::stopped());
    EXPECT_TRUE(row->isPinned);

    // As after a new launch: a new store read from the file, a new model that knows the item only
    // from its pin.
    model.reset();
    store.reset();
    auto saved = savedData();
    ASSERT_EQ(saved.pinned.size(), 1u);
    EXPECT_EQ(saved.pinned[0].id(), id);
    makeModel(Language::portuguese, registry);
    refresh();
    row = rowOf(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->phase, AppModel::Phase::stopped());
    EXPECT_TRUE(row->isPinned);

    // Whatever happens below, what the model starts here goes with the test: the id holds this
    // test's folder and port, so no other process can match it.
    struct StopOnExit {
        std::function<void()> stop;
        ~StopOnExit() { stop(); }
    } cleanup{[&] {
        for (const auto& item : registry->refresh().items) {
            if (item.id != id || !item.isRunning) continue;
            try {
                registry->stop(item, true);
            } catch (const std::exception&) {}
        }
    }};
    ASSERT_TRUE(finish(model->start(id)));
    EXPECT_EQ(rowOf(id)->phase.kind(), AppModel::Phase::Kind::starting);
    EXPECT_EQ(rowOf(id)->error, std::nullopt);
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience)) << "the server did not come back";
    // Past the settle age of the new process.
    clock->setNow(Date::now().adding(AppModel::settleAge + 1));
    ASSERT_TRUE(eventually(
        [&] {
            refresh();
            auto current = rowOf(id);
            return current && current->phase == AppModel::Phase::running();
        },
        patience));
    row = rowOf(id);
    EXPECT_EQ(row->item.ports, std::vector<uint16_t>{port});
    EXPECT_NE(row->item.root->pid, server.pid());
    EXPECT_TRUE(row->isPinned);
    EXPECT_TRUE(std::filesystem::exists(folder / ("logs/" + id + ".log")));

    // What the model started goes with the test.
    ASSERT_TRUE(finish(model->stop(id, true)));
    EXPECT_TRUE(eventually([&] { return !accepts(port); }, patience));
    EXPECT_EQ(rowOf(id)->phase, AppModel::Phase::stopped());
}

// A dev script whose server, as many do, ends gracefully: it keeps serving for 3 s after SIGTERM,
// long after npm and its shell are gone.
TEST_F(ModelWithProcesses, StoppedDevScriptLeavesNoItemOfTheServerThatOutlivesIt) {
    std::string npm = program("npm");
    if (npm.empty() || program("node").empty()) GTEST_SKIP() << "node and npm are not installed";
    writeGracefulProject("loja-web");

    for (bool throughGroup : {false, true}) {
        SCOPED_TRACE(throughGroup ? "stopped with its group" : "stopped on its own");
        uint16_t port = freePort();
        ChildProcess script = runDev(npm, port);
        ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));
        std::set<std::string> published; // ids of the project's rows in every list the model published
        auto row = modelShowingScript(script, port, published);
        ASSERT_TRUE(row);
        ASSERT_EQ(row->title, "loja-web (dev)");
        ASSERT_EQ(row->phase, AppModel::Phase::running());
        const std::vector<ProcessReference> members = row->item.members;
        auto serving = [&] { return anyAlive(members); };

        std::optional<Uuid> group = throughGroup ? model->createGroup(row->id()) : std::nullopt;
        ASSERT_EQ(group.has_value(), throughGroup);
        QCoro::Task<> stopping = group ? model->stopGroup(*group) : model->stop(row->id(), false);
        // Refreshes while the stop runs and the server outlives npm, then one more.
        std::set<std::string> listed; // ids of the project's rows after each refresh
        int shownStopped = 0;         // refreshes that showed the row stopped while its server ran
        bool ended = false;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            ended = stopping.isReady() && !serving();
            ASSERT_TRUE(finish(model->refresh()));
            for (const auto& current : model->rows())
                if (inProject(current.item.signature)) listed.insert(current.id());
            // Still running after the refresh, so that refresh saw it.
            if (serving()) {
                auto current = rowOf(row->id());
                if (!current || current->phase.kind() != AppModel::Phase::Kind::stopping) ++shownStopped;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(ended) << "the server did not end";
        EXPECT_TRUE(eventually([&] { return script.hasEnded() && !accepts(port); }, patience));
        EXPECT_EQ(shownStopped, 0);
        expectOnlyTheScriptsItem(row->id(), listed, published);
    }
}

// Ctrl+C in the terminal that runs the dev script: SIGTERM to npm's process group. npm and its shell
// end at once; the server closes gracefully 3 s later, with no parent left.
TEST_F(ModelWithProcesses, InterruptedDevScriptStaysOneItemWhileItsServerCloses) {
    std::string npm = program("npm");
    if (npm.empty() || program("node").empty()) GTEST_SKIP() << "node and npm are not installed";
    writeGracefulProject("web");
    uint16_t port = freePort();
    ChildProcess script = runDev(npm, port);
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));
    std::set<std::string> published;
    auto row = modelShowingScript(script, port, published);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->title, "web (dev)");
    const std::vector<ProcessReference> members = row->item.members;
    auto serving = [&] { return anyAlive(members); };

    ASSERT_EQ(::kill(-script.pid(), SIGTERM), 0);
    script.wait();
    std::set<std::string> listed;
    int withoutParents = 0; // refreshes that saw the server with npm gone
    int notRunning = 0;     // of those, the ones that did not show the script's row running
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (serving() && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(finish(model->refresh()));
        for (const auto& current : model->rows())
            if (inProject(current.item.signature)) listed.insert(current.id());
        if (!serving()) break;
        ++withoutParents;
        auto current = rowOf(row->id());
        if (!current || current->phase != AppModel::Phase::running()) ++notRunning;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(serving()) << "the server did not end";
    EXPECT_GT(withoutParents, 0) << "no refresh saw the server outlive npm";
    EXPECT_EQ(notRunning, 0);
    ASSERT_TRUE(finish(model->refresh()));
    for (const auto& current : model->rows())
        if (inProject(current.item.signature)) listed.insert(current.id());
    expectOnlyTheScriptsItem(row->id(), listed, published);
}

// Restarted from its terminal, the server runs again under the same id, less than the settle age ago.
TEST_F(ModelWithProcesses, StopOfAServerStartedAgainMomentsAgoStopsIt) {
    std::string python3 = python();
    if (python3.empty()) GTEST_SKIP() << "python3 is not installed";
    uint16_t port = freePort();
    ChildProcess server = httpServer(python3, port);
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));
    auto row = modelShowingServer(port, liveRegistry());
    ASSERT_TRUE(row);
    ASSERT_EQ(row->phase, AppModel::Phase::running());
    const std::string id = row->id();

    ::kill(server.pid(), SIGTERM);
    server.wait();
    ChildProcess again = httpServer(python3, port);
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));
    clock->setNow(Date::now().adding(2.5));
    refresh();

    ASSERT_TRUE(finish(model->stop(id, false)));
    EXPECT_TRUE(eventually([&] { return again.hasEnded(); }, patience)) << "the server runs on";
    refresh();
    if (auto left = rowOf(id)) {
        EXPECT_EQ(left->phase, AppModel::Phase::stopped());
    }
}

} // namespace
} // namespace ruvo::testing
