// A listening program started as a real process and found by a real scan.
#include "ProcessCore/Providers/ListeningServerProvider.h"

#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Registry/RegistryTestSupport.h"
#include "ProcessCore/System/ProcessScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace ruvo {
namespace {

using namespace ruvo::testing;

// Runs a real python3 child whose -c program spans several lines and holds a tab, and checks that
// the provider joins it into a one-line title while the command line keeps it as given.
TEST(ListeningServerProcess, AProgramGivenOnTheCommandLineOverSeveralLinesIsTitledOnOne) {
    const std::string python3 = python();
    // Skipped rather than failed when no interpreter is found, since the child needs one to run at
    // all.
    if (python3.empty()) GTEST_SKIP() << "python3 is not installed";
    TemporaryHome home;
    std::filesystem::create_directories(home / "site");
    const uint16_t port = freePort();
    // No slash in it: the whole program is the title's text.
    const std::string program = "import socket\n"
                                "listener = socket.create_server(('127.0.0.1', " +
                                std::to_string(port) +
                                "))\n"
                                "while True:\n"
                                "\tlistener.accept()[0].close()\n";
    ChildProcess server(
        {.program = python3, .arguments = {python3, "-c", program}, .directory = home / "site", .ownGroup = true});
    ASSERT_TRUE(server.started());
    // Waits until the port accepts connections, so the scan below meets a listening socket and not
    // a process still starting.
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));

    ListeningServerProvider provider(
        LocalProcessControl(ProcessTerminator(1.0), LoginShellLauncher(home / "logs", std::string("/bin/sh"))));
    ProcessScanner scanner;
    std::optional<DetectedItem> found;
    // Scans again and again, since the process table and its sockets may lag the accept check;
    // only an item whose root is the child's pid is kept.
    ASSERT_TRUE(eventually(
        [&] {
            auto processes = scanner.scan();
            for (auto& item : provider.detect(DetectionContext(processes, home.path(), ::getpgrp())))
                if (item.root && item.root->pid == server.pid()) found = item;
            return found.has_value();
        },
        patience));
    // Each newline and tab becomes one space, so the count of characters stays the same:
    // "True:\n\tlistener" turns into "True:  listener".
    std::string expected = program;
    std::replace_if(
        expected.begin(), expected.end(), [](char c) { return c == '\n' || c == '\t'; }, ' ');
    EXPECT_EQ(found->title, expected);
    // The command line itself is kept as it was.
    EXPECT_EQ(found->commandLine, (std::vector<std::string>{python3, "-c", program}));
}

} // namespace
} // namespace ruvo
