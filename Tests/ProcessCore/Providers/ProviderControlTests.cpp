/*
 * Runs the same checks against each of the three process providers, each built over a fresh
 * LocalProcessControl whose launcher runs /bin/sh and writes logs into a temporary folder. The
 * checks cover the type name and category a provider reports and its event stream, which yields
 * nothing. They also check the errors for items it cannot start or stop, starting a launch spec's
 * command, and killing a listed member on stop. The last test chains detection: the node
 * provider's items are claimed in the context before the listening-server provider reads it.
 */
#include "ProcessCore/Providers/DatabaseProvider.h"
#include "ProcessCore/Providers/ListeningServerProvider.h"
#include "ProcessCore/Providers/NodeProvider.h"
#include "ProcessCore/Providers/ProviderTestSupport.h"
#include "ProcessCore/System/LibProc.h"
#include "Support/ChildProcess.h"
#include "Support/Eventually.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace ruvo {
namespace {

using namespace ruvo::testing;

// Each call makes a new control, so no provider shares one; the launcher's logs go into a "logs"
// folder under `folder`.
LocalProcessControl controlIn(const std::string& folder) {
    return LocalProcessControl(ProcessTerminator(1.0), LoginShellLauncher(folder + "/logs", std::string("/bin/sh")));
}

// One row per provider: the name and category it must report, and a factory that moves the control
// into a new provider.
struct Made {
    const char* typeName;
    ProcessCategory category;
    std::function<std::shared_ptr<ProcessProvider>(LocalProcessControl)> make;
};

// Built on first use: the categories are statics of another file.
const std::vector<Made>& allProviders() {
    static const std::vector<Made> table{
        {"NodeProvider", ProcessCategory::node, [](auto c) { return std::make_shared<NodeProvider>(std::move(c)); }},
        {"DatabaseProvider", ProcessCategory::database,
         [](auto c) { return std::make_shared<DatabaseProvider>(std::move(c)); }},
        {"ListeningServerProvider", ProcessCategory::server,
         [](auto c) { return std::make_shared<ListeningServerProvider>(std::move(c)); }},
    };
    return table;
}

TEST(Providers, NamesCategoriesAndNoEvents) {
    TemporaryFolder folder;
    for (const auto& made : allProviders()) {
        auto provider = made.make(controlIn(folder.path()));
        EXPECT_EQ(provider->typeName(), made.typeName);
        EXPECT_EQ(provider->category().rawValue, made.category.rawValue) << made.typeName;
        auto events = provider->events();
        ASSERT_TRUE(events) << made.typeName;
        // Right after construction, the event source exists but has nothing to hand out.
        EXPECT_FALSE(events->next()) << made.typeName;
    }
}

TEST(Providers, RefuseItemsTheyCannotStartOrStop) {
    TemporaryFolder folder;
    // The launch spec and both process references are empty, so there is nothing to launch and no
    // process to stop.
    DetectedItem stopped(ProcessSignature{ProcessCategory::server, {"x"}, std::nullopt}, "x", std::nullopt, {"x"}, {},
                         std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    for (const auto& made : allProviders()) {
        auto provider = made.make(controlIn(folder.path()));
        try {
            provider->start(stopped);
            // ADD_FAILURE lets the test go on, so stop is still checked for this provider and the
            // loop reaches the rest.
            ADD_FAILURE() << made.typeName << " started an item without a launch spec";
        } catch (const ProviderError& error) {
            EXPECT_EQ(error, ProviderError::missingLaunchSpec()) << made.typeName;
        }
        try {
            provider->stop(stopped, false);
            ADD_FAILURE() << made.typeName << " stopped an item that does not run";
        } catch (const ProviderError& error) {
            EXPECT_EQ(error, ProviderError::notRunning()) << made.typeName;
        }
    }
}

TEST(Providers, StartRunsTheLaunchSpecAndStopEndsTheMembers) {
    TemporaryFolder folder;
    // So that the login shell reads no profile of the machine's user.
    ScopedEnvironment home("HOME", folder.path());
    for (const auto& made : allProviders()) {
        auto provider = made.make(controlIn(folder.path()));
        // The command touches this name relative to the launch spec's folder, and the name differs
        // per provider, so a marker left by an earlier provider cannot pass for a later one.
        std::string marker = folder / (std::string(made.typeName) + ".started");
        DetectedItem item(ProcessSignature{made.category, {"touch"}, std::nullopt}, "t", std::nullopt, {}, {},
                          std::nullopt, std::nullopt, {}, std::nullopt,
                          LaunchSpec{"touch " + std::string(made.typeName) + ".started", folder.path(), {}, {}},
                          std::nullopt, std::nullopt);
        provider->start(item);
        // Polled, so the check does not depend on start waiting for the command to finish.
        EXPECT_TRUE(eventually([&] { return std::filesystem::exists(marker); })) << made.typeName;

        testing::ChildProcess sleep({.arguments = {"/bin/sleep", "30"}});
        ASSERT_TRUE(sleep.started());
        const pid_t child = sleep.pid();
        std::optional<LibProc::BSDInfo> info;
        // The process reference needs the child's start date, which LibProc may not report at
        // once.
        ASSERT_TRUE(eventually([&] { return (info = LibProc::bsdInfo(child)).has_value(); }));
        DetectedItem running(ProcessSignature{made.category, {"sleep"}, std::nullopt}, "s", std::nullopt, {}, {},
                             std::nullopt, ProcessReference{child, info->startDate},
                             {ProcessReference{child, info->startDate}}, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt);
        // The sleep is both the root and the only member; with true passed, it must end by
        // SIGKILL, as the check below requires.
        provider->stop(running, true);
        // Bounded: a stop that failed would leave the sleep running for its 30 s.
        ASSERT_TRUE(eventually([&] { return sleep.hasEnded(); })) << made.typeName;
        int status = sleep.status();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << made.typeName;
    }
}

TEST(Providers, DetectionReadsProjectsBelowTheContextsHome) {
    TemporaryFolder folder;
    folder.write("shop/package.json", R"({"name":"shop"})");
    // Both run in the project folder; only the Python one listens on a port (8000).
    std::vector<RawProcess> processes{
        make({.pid = 200, .exe = "/usr/bin/node", .args = {"npm", "run", "dev"}, .cwd = folder / "shop"}),
        make({.pid = 300,
              .exe = "/usr/bin/python3",
              .args = {"python3", "-m", "http.server"},
              .cwd = folder / "shop",
              .ports = {8000}}),
    };
    // The home is the temporary folder, and the own group 99999 differs from the processes'
    // groups, 200 and 300.
    DetectionContext context(processes, folder.path(), 99999);
    TemporaryFolder logs;
    NodeProvider node(controlIn(logs.path()));
    auto nodeItems = node.detect(context);
    ASSERT_EQ(nodeItems.size(), 1u);
    EXPECT_EQ(nodeItems[0].title, "shop (dev)");
    ListeningServerProvider server(controlIn(logs.path()));
    // The node item is claimed first, so only the Python server is left for this provider.
    auto serverItems = server.detect(context.claiming(nodeItems));
    ASSERT_EQ(serverItems.size(), 1u);
    EXPECT_EQ(serverItems[0].title, "shop (http.server)");
    // The working directory is shown relative to the context's home.
    EXPECT_EQ(serverItems[0].signature.workingDirectory, "~/shop");
}

} // namespace
} // namespace ruvo
