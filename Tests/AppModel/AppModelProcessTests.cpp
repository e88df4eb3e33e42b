#include "AppModel/ModelTestSupport.h"

#include "ProcessCore/Providers/ListeningServerProvider.h"
#include "ProcessCore/Registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace ruvo::testing {
namespace {

// The model over the real registry, its listening-server provider and a real server process.
class ModelWithProcesses : public ModelTest {
protected:
    std::shared_ptr<ModelRegistry> liveRegistry() {
        LocalProcessControl control{ProcessTerminator(std::make_shared<const Preferences>(Preferences::defaultPath())),
                                    LoginShellLauncher(folder / "logs")};
        auto registry = std::make_shared<ProcessRegistry>(
            std::vector<std::shared_ptr<ProcessProvider>>{std::make_shared<ListeningServerProvider>(control)},
            folder.path());
        return std::make_shared<LiveRegistry>(registry);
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
    clock->setNow(Date::now().adding(AppModel::settleAge + 1));
    auto registry = liveRegistry();
    makeModel(Language::portuguese, registry);
    refresh();
    auto row = rowOnPort(port);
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

} // namespace
} // namespace ruvo::testing
