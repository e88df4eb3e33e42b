/*
 * Checks the model against a real registry and a real Python HTTP server. A freshly started server
 * gets no row until it is older than the settle age; it then appears as a running server row
 * carrying the server's pid. Once killed, it keeps the same row id but shows as stopped and
 * unpinned. The clock is virtual, so age is set rather than waited for. Expanding the row starts
 * usage sampling, which has figures while the server runs and none after it stops.
 */
#include "ModelTestSupport.h"

#include "ProcessCore/Providers/ListeningServerProvider.h"
#include "ProcessCore/Registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ruvo::testing {
namespace {

// The model over the real registry, its listening-server provider and a real server process.
class ModelWithProcesses : public ModelTest {
protected:
    // The registry has a single provider, so every row here comes from listening servers; launcher
    // logs go under the test folder.
    std::shared_ptr<ModelRegistry> liveRegistry() {
        LocalProcessControl control{ProcessTerminator(), LoginShellLauncher(folder / "logs")};
        auto registry = std::make_shared<ProcessRegistry>(
            std::vector<std::shared_ptr<ProcessProvider>>{std::make_shared<ListeningServerProvider>(control)},
            folder.path());
        return std::make_shared<LiveRegistry>(registry);
    }

    // Matches only rows whose port list is exactly this one port, so a process listening on two
    // ports would not be found.
    std::optional<AppModel::Row> rowOnPort(uint16_t port) {
        for (const auto& row : model->rows())
            if (row.item.ports == std::vector<uint16_t>{port}) return row;
        return std::nullopt;
    }
};

TEST_F(ModelWithProcesses, RunningServerIsARowThatStaysKnownOnceStopped) {
    std::string python3 = python();
    if (python3.empty()) GTEST_SKIP() << "python3 is not installed";
    std::filesystem::create_directories(folder / "site");
    uint16_t port = freePort();
    Child server({.program = python3,
                  .arguments = {python3, "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1"},
                  .directory = folder / "site"});
    // Waiting until the port accepts before the model exists means a missing row below reflects
    // the server's youth, not a server still starting up.
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));

    // The server has only just started: on virtual time it is young until the settle age has passed.
    clock->setNow(Date::now());
    makeModel(Language::portuguese, liveRegistry());
    refresh();
    EXPECT_FALSE(rowOnPort(port));
    // One past the settle age, counted from the same instant the first refresh used.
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
    // Reaped before the refresh so the pid is gone by the time the registry looks.
    server.reap();
    refresh();
    row = rowOnPort(port);
    ASSERT_TRUE(row);
    // The stopped row keeps its id, so the expansion set above still points at it.
    EXPECT_EQ(row->id(), id);
    EXPECT_EQ(row->phase, AppModel::Phase::stopped());
    EXPECT_FALSE(row->isPinned);
    // Expanded but no longer running: the next sample leaves no figures.
    EXPECT_EQ(model->usage(), std::nullopt);
}

} // namespace
} // namespace ruvo::testing
