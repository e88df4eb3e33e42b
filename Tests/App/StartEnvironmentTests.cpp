// What the programs the application starts inherit of its environment: the application made as the program
// makes it, in a forked child of this program (which has no Qt application of its own), then an item started
// through the registry and a terminal opened by the desktop actions, each read from /proc/PID/environ.
#include "App/RuvoApp.h"
#include "AppUI/Support/DesktopActions.h"
#include "ProcessCore/Providers/ManualItem.h"
#include "ProcessCore/Registry/ProcessRegistry.h"

#include "Support/Eventually.h"
#include "Support/Files.h"
#include "Support/ForkedChild.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {
namespace {

using namespace std::chrono_literals;

constexpr const char* variable = "QT_XCB_NO_MITSHM";

std::optional<pid_t> pidIn(const std::string& file) {
    std::string text = testing::readFile(file);
    if (text.empty() || text.back() != '\n') return std::nullopt;
    return static_cast<pid_t>(std::stol(text));
}

// The variable as the process was started with it ("absent" when it was not).
std::string startedWith(pid_t pid) {
    std::string block = testing::readFile("/proc/" + std::to_string(pid) + "/environ");
    const std::string prefix = std::string(variable) + "=";
    for (size_t at = 0; at < block.size();) {
        size_t end = block.find('\0', at);
        if (end == std::string::npos) end = block.size();
        if (block.compare(at, prefix.size(), prefix) == 0)
            return block.substr(at + prefix.size(), end - at - prefix.size());
        at = end + 1;
    }
    return "absent";
}

TEST(StartEnvironmentTest, WhatTheApplicationStartsHasTheEnvironmentItWasStartedWith) {
    struct Case {
        const char* name;
        std::optional<std::string> given; // the variable in the application's starting environment
        std::string inherited;
    };
    const Case cases[] = {
        {"unset", std::nullopt, "absent"},
        {"set by the user", "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder{"ruvo-start-environment"};
        // Each started program says who it is in "<its path>.pid", then waits to be read.
        std::string item, terminal;
        for (auto [name, path] : {std::pair{"item", &item}, {"terminal", &terminal}}) {
            *path = folder.write(name, "#!/bin/sh\necho $$ > \"$0.pid.tmp\" && mv \"$0.pid.tmp\" \"$0.pid\"\n"
                                       "exec sleep 600\n");
            std::filesystem::permissions(*path, std::filesystem::perms::owner_all);
        }

        testing::ScopedEnvironment environment;
        environment.set("QT_QPA_PLATFORM", "offscreen");
        environment.set("HOME", folder.path());
        environment.set("XDG_STATE_HOME", folder / "state");
        environment.set("TERMINAL", terminal);
        if (c.given)
            environment.set(variable, *c.given);
        else
            environment.unset(variable);

        std::string said = testing::inAForkedChild([&] {
            char name[] = "ruvo";
            char* argv[] = {name, nullptr};
            int argc = 1;
            auto application = RuvoApp::makeApplication(argc, argv);
            ProcessRegistry registry(ProcessRegistry::defaultProviders(), folder.path());
            ProcessCategory category = ManualItem::suggestedCategory(item, false);
            registry.start(DetectedItem(ManualItem::signature(item, folder.path(), category, folder.path()), "item",
                                        std::nullopt, ManualItem::words(item), {}, std::nullopt, std::nullopt, {},
                                        std::nullopt, LaunchSpec{item, folder.path(), {}, std::nullopt}, std::nullopt,
                                        ManualItem::providerID(category), false));
            DesktopActions::openTerminal(folder.path());
            return std::string("started");
        });
        ASSERT_EQ(said, "started");

        for (const char* program : {"item", "terminal"}) {
            SCOPED_TRACE(program);
            std::optional<pid_t> pid;
            ASSERT_TRUE(testing::eventually(
                [&] { return (pid = pidIn(folder / (std::string(program) + ".pid"))).has_value(); }, 30s));
            // Once it runs the sleep, what it was started with is final; the kernel names the new program a moment
            // before it shows the program's environment, which is never empty here.
            const std::string proc = "/proc/" + std::to_string(*pid);
            ASSERT_TRUE(testing::eventually(
                [&] {
                    return testing::readFile(proc + "/comm") == "sleep\n" &&
                           !testing::readFile(proc + "/environ").empty();
                },
                30s));
            EXPECT_EQ(startedWith(*pid), c.inherited);
            ::kill(*pid, SIGKILL);
        }
    }
}

} // namespace
} // namespace ruvo
