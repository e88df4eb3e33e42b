// A kubectl port-forward as a real process: a small listening program copied under the name
// kubectl, found by a real scan, stopped, and started again from its own command line.
#include "Platform/Preferences.h"
#include "ProcessCore/Kubernetes/KubernetesProvider.h"

#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Registry/RegistryTestSupport.h"
#include "ProcessCore/System/ProcessScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace ruvo {
namespace {

using namespace ruvo::testing;

// Copies a listening program to home/bin/kubectl, so a real scan sees a kubectl process, and
// writes a kubeconfig whose current context dev has no namespace.
class KubectlPortForward : public ::testing::Test {
protected:
    void SetUp() override {
        // bin must exist before copy_file, which does not create parent folders.
        std::filesystem::create_directories(home / "bin");
        std::filesystem::copy_file(RUVO_KUBECTL_STAND_IN, kubectl);
        kubeconfig =
            home.write("kube.yaml", "current-context: dev\ncontexts:\n- name: dev\n  context:\n    cluster: c\n");
    }
    void TearDown() override {
        // A forward the provider started again is no child of ours: stop it through the provider.
        if (relaunched) {
            // Stop may throw if the relaunched forward has already ended; teardown swallows that
            // so it cannot mask the test's own result.
            try {
                provider.stop(*relaunched, true);
            } catch (const std::exception&) {}
        }
    }

    // Scans until a port-forward item satisfies `match`.
    std::optional<DetectedItem> findForward(const std::function<bool(const DetectedItem&)>& match) {
        std::optional<DetectedItem> found;
        eventually(
            [&] {
                // A fresh scan on every attempt, handed to detection with the home and this test's
                // process group.
                auto processes = scanner.scan();
                for (auto& item : provider.detect(DetectionContext(processes, home.path(), ::getpgrp())))
                    if (match(item)) {
                        found = item;
                        return true;
                    }
                return false;
            },
            patience);
        return found;
    }

    // home is declared first because kubectl and provider are initialised from it in declaration
    // order.
    TemporaryHome home;
    std::string kubectl = home / "bin/kubectl";
    std::string kubeconfig;
    // Picked once per fixture; the forward listens on it, and the relaunched forward must listen
    // on it again.
    uint16_t port = freePort();
    // No Docker provider, logs under home/logs and an empty application environment, so only the
    // process's own KUBECONFIG can name the context.
    KubernetesProvider provider{
        nullptr,
        LocalProcessControl(ProcessTerminator(std::make_shared<const Preferences>(Preferences::defaultPath())),
                            LoginShellLauncher(home / "logs")),
        home.path(),
        {}};
    ProcessScanner scanner;
    std::optional<DetectedItem> relaunched;
};

TEST_F(KubectlPortForward, IsFoundStoppedAndStartedAgain) {
    const std::vector<std::string> arguments = {kubectl, "port-forward", "svc/web", std::to_string(port) + ":80",
                                                "-n",    "shop"};
    // KUBECONFIG is set only on the child, so detection has to read it from the process; ownGroup
    // gives the forward a process group of its own.
    ChildProcess forward({.program = kubectl,
                          .arguments = arguments,
                          .environment = {{"KUBECONFIG", kubeconfig}},
                          .directory = home.path(),
                          .ownGroup = true});
    ASSERT_TRUE(forward.started());
    // Scanning starts only once the port accepts connections, so the forward is up before it is
    // looked for.
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));

    auto item = findForward([&](const DetectedItem& item) { return item.root && item.root->pid == forward.pid(); });
    ASSERT_TRUE(item);
    // Context dev comes from the kubeconfig and namespace shop from -n.
    EXPECT_EQ(item->title, "svc/web (dev \xC2\xB7 shop)");
    EXPECT_EQ(item->projectName, "dev");
    EXPECT_EQ(item->commandLine, arguments);
    EXPECT_EQ(item->ports, std::vector<uint16_t>{port});
    ASSERT_TRUE(item->launch);
    // The launch command is the arguments joined by spaces, with the copied program's full path
    // first.
    EXPECT_EQ(item->launch->command, kubectl + " port-forward svc/web " + std::to_string(port) + ":80 -n shop");
    EXPECT_EQ(item->launch->workingDirectory, home.path());
    // Of the child's environment, only KUBECONFIG is kept for the relaunch.
    EXPECT_EQ(item->launch->environment, (std::map<std::string, std::string>{{"KUBECONFIG", kubeconfig}}));

    provider.stop(*item, false);
    EXPECT_TRUE(eventually([&] { return forward.hasEnded(); }, patience));

    provider.start(*item);
    // The same id with a different root pid tells the relaunched forward apart from the one that
    // ended.
    relaunched = findForward([&](const DetectedItem& found) {
        return found.id == item->id && found.root && found.root->pid != forward.pid();
    });
    ASSERT_TRUE(relaunched);
    EXPECT_TRUE(eventually([&] { return accepts(port); }, patience));
    EXPECT_EQ(relaunched->title, item->title);
    EXPECT_EQ(relaunched->commandLine, arguments);
    // The relaunch logs to logs/<id>.log under the launcher's folder.
    EXPECT_TRUE(std::filesystem::exists(home / ("logs/" + item->id + ".log")));
}

} // namespace
} // namespace ruvo
