/*
 * Tests ProcessRegistry::defaultProviders: how many providers it makes, their detection order and
 * categories, and how the Kubernetes provider shares the single Docker provider and captures the
 * home folder and environment. It also checks the process controls of the process-based providers.
 * Two end-to-end checks then run real scans: a Python listening server found by the listening
 * server provider with Docker, Homebrew and cluster tools pointed at nothing, and a database item
 * without a provider id routed to the Homebrew provider. TemporaryHome supplies the home folder
 * each test compares against.
 */
#include "ProcessCore/Control/LoginShellLauncher.h"
#include "ProcessCore/Kubernetes/KubernetesProvider.h"
#include "ProcessCore/Providers/BrewServicesProvider.h"
#include "ProcessCore/Providers/DatabaseProvider.h"
#include "ProcessCore/Providers/DockerProvider.h"
#include "ProcessCore/Providers/ListeningServerProvider.h"
#include "ProcessCore/Providers/NodeProvider.h"
#include "ProcessCore/Registry/ProcessRegistry.h"
#include "ProcessCore/Registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using namespace ruvo::testing;

TEST(DefaultProviders, SixInDetectionOrderWithOneDockerProvider) {
    TemporaryHome home;
    auto providers = ProcessRegistry::defaultProviders();

    std::vector<std::string> names, categories;
    for (const auto& provider : providers) {
        names.push_back(provider->typeName());
        categories.push_back(provider->category().rawValue);
    }
    // The order is the detection order, so earlier providers claim processes before later ones see
    // them.
    EXPECT_EQ(names, (std::vector<std::string>{"NodeProvider", "BrewServicesProvider", "DatabaseProvider",
                                               "DockerProvider", "KubernetesProvider", "ListeningServerProvider"}));
    // Two providers share the database category, the Homebrew one first.
    EXPECT_EQ(categories, (std::vector<std::string>{"node", "database", "database", "docker", "kubernetes", "server"}));

    auto kubernetes = std::dynamic_pointer_cast<KubernetesProvider>(providers[4]);
    ASSERT_TRUE(kubernetes);
    // The Kubernetes provider holds the very same Docker provider object as the list, not a second
    // one.
    EXPECT_EQ(kubernetes->docker, providers[3]);
    EXPECT_TRUE(std::dynamic_pointer_cast<DockerProvider>(providers[3]));
    EXPECT_EQ(kubernetes->home, home.path());
    // The application's own environment at that moment, every variable of it.
    ASSERT_TRUE(kubernetes->environment.contains("HOME"));
    // HOME is the temporary home set for the test, showing the environment is read when the
    // providers are made.
    EXPECT_EQ(kubernetes->environment.at("HOME"), home.path());
    EXPECT_TRUE(kubernetes->environment.contains("XDG_STATE_HOME"));

    // Every process-based provider has a control of its own, without a grace-period override.
    const LocalProcessControl* controls[] = {
        &std::dynamic_pointer_cast<NodeProvider>(providers[0])->control(),
        &std::dynamic_pointer_cast<DatabaseProvider>(providers[2])->control(),
        &kubernetes->control,
        &std::dynamic_pointer_cast<ListeningServerProvider>(providers[5])->control(),
    };
    for (const LocalProcessControl* control : controls) {
        // No provider shortens or lengthens the termination grace period.
        EXPECT_EQ(control->terminator().gracePeriodOverride(), std::nullopt);
        // Every control's launcher logs to the shared default log folder.
        EXPECT_EQ(control->launcher().logDirectory(), LoginShellLauncher::defaultLogDirectory());
    }
}

// No Docker engine, no Homebrew and no cluster tools in reach: the refresh still lists processes.
TEST(DefaultProviders, ARefreshWithAllSixReturnsTheProcessItems) {
    TemporaryHome home;
    ScopedEnvironment environment;
    // DOCKER_HOST names a socket that does not exist, and KUBECONFIG and MINIKUBE_HOME point at
    // missing paths, so those providers find nothing.
    environment.set("DOCKER_HOST", "unix://" + home / "no-engine.sock");
    environment.set("KUBECONFIG", home / "no-kubeconfig");
    environment.set("MINIKUBE_HOME", home / "no-minikube");
    const std::string python = testing::python();
    if (python.empty()) GTEST_SKIP() << "python3 is needed for the listening server";
    const std::string script = home.write("server.py", serverScript);
    // The script listens on the port passed in PORT; its own process group keeps it apart from the
    // test's.
    const uint16_t port = freePort();
    ChildProcess server({.program = python,
                         .arguments = {python, script},
                         .environment = {{"PORT", std::to_string(port)}},
                         .ownGroup = true});
    ASSERT_TRUE(server.started());
    // Scanning starts only once the port accepts connections, so the listening socket can be seen.
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));

    ProcessRegistry registry(ProcessRegistry::defaultProviders(), home.path());
    std::optional<DetectedItem> found;
    // Refreshes repeat until an item rooted at the server's pid shows up or patience runs out.
    ASSERT_TRUE(eventually(
        [&] {
            for (const auto& item : registry.refresh().items)
                if (item.root && item.root->pid == server.pid()) found = item;
            return found.has_value();
        },
        patience));
    // The registry writes the provider's type name onto the item.
    EXPECT_EQ(found->providerID, "ListeningServerProvider");
    EXPECT_EQ(found->ports, std::vector<uint16_t>{port});
}

// An unseen database item without a provider id goes to the first provider of its category: the
// Homebrew services provider, which without Homebrew cannot handle it (the database provider
// would have asked for a launch spec).
TEST(DefaultProviders, UnseenDatabaseItemsGoToHomebrewFirst) {
    // With brew present in any candidate prefix the Homebrew provider could really handle the
    // item, so the test is skipped.
    for (const auto& prefix : BrewServicesProvider::prefixCandidates())
        if (::access((prefix + "/bin/brew").c_str(), X_OK) == 0) GTEST_SKIP() << "Homebrew is installed in " << prefix;
    TemporaryHome home;
    ProcessRegistry registry(ProcessRegistry::defaultProviders(), home.path());
    DetectedItem item(ProcessSignature{ProcessCategory::database, {"postgres"}, std::nullopt}, "postgresql@16",
                      std::nullopt, {}, {}, std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt, "postgresql@16",
                      std::nullopt, false);
    try {
        // Starting must throw ProviderError of kind unsupported; returning at all counts as a
        // failure.
        registry.start(item);
        ADD_FAILURE() << "no error";
    } catch (const ProviderError& error) {
        EXPECT_EQ(error.kind(), ProviderError::Kind::unsupported);
    }
}

} // namespace
} // namespace ruvo
