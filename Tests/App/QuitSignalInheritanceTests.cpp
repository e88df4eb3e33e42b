// What a program the application starts inherits of its quit on a signal: in a forked child of this program made
// as the program makes itself, a terminal opened by the desktop actions (started as Qt starts a detached program,
// with this process's ignored signals and open descriptors) is read from /proc/PID.
#include "App/QuitSignals.h"
#include "App/RuvoApp.h"
#include "AppUI/Support/DesktopActions.h"

#include "Support/Eventually.h"
#include "Support/Files.h"
#include "Support/ForkedChild.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace ruvo {
namespace {

using namespace std::chrono_literals;

// Where each open descriptor of the process leads ("pipe:[123]", a path, ...).
std::set<std::string> openDescriptors(const std::string& proc) {
    std::set<std::string> targets;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd", error)) {
        auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error) targets.insert(target.string());
    }
    return targets;
}

// A mask field of /proc/PID/status ("SigBlk", "SigIgn") as a number.
unsigned long long maskOf(const std::string& status, const std::string& field) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    return ~0ULL;
}

TEST(QuitSignalInheritanceTest, AStartedProgramGetsNeitherThePipeNorABlockedOrIgnoredSignal) {
    testing::TemporaryFolder folder{"ruvo-quit-signal-inheritance"};
    std::string terminal = folder.write(
        "terminal", "#!/bin/sh\necho $$ > \"$0.pid.tmp\" && mv \"$0.pid.tmp\" \"$0.pid\"\nexec sleep 600\n");
    std::filesystem::permissions(terminal, std::filesystem::perms::owner_all);
    testing::ScopedEnvironment environment;
    environment.set("QT_QPA_PLATFORM", "offscreen");
    environment.set("HOME", folder.path());
    environment.set("TERMINAL", terminal);

    // The pipe's ends, as the child saw them appear.
    std::string pipe = testing::inAForkedChild([&] {
        // As a shell starts the program, whatever this test program was started with.
        for (int number : {SIGTERM, SIGINT, SIGHUP}) std::signal(number, SIG_DFL);
        auto before = openDescriptors("/proc/self");
        QuitSignals::install();
        std::string made;
        for (const auto& target : openDescriptors("/proc/self"))
            if (!before.contains(target)) made += target + "\n";
        char name[] = "ruvo";
        char* argv[] = {name, nullptr};
        int argc = 1;
        auto application = RuvoApp::makeApplication(argc, argv);
        DesktopActions::openTerminal(folder.path());
        return made;
    });
    ASSERT_TRUE(pipe.starts_with("pipe:[")) << pipe;

    std::optional<pid_t> pid;
    ASSERT_TRUE(testing::eventually(
        [&] {
            std::string text = testing::readFile(folder / "terminal.pid");
            if (text.empty() || text.back() != '\n') return false;
            pid = static_cast<pid_t>(std::stol(text));
            return true;
        },
        30s));
    const std::string proc = "/proc/" + std::to_string(*pid);
    ASSERT_TRUE(testing::eventually([&] { return testing::readFile(proc + "/comm") == "sleep\n"; }, 30s));

    std::string status = testing::readFile(proc + "/status");
    EXPECT_EQ(maskOf(status, "SigBlk"), 0ULL) << status;
    const unsigned long long quitting = (1ULL << (SIGTERM - 1)) | (1ULL << (SIGINT - 1)) | (1ULL << (SIGHUP - 1));
    EXPECT_EQ(maskOf(status, "SigIgn") & quitting, 0ULL) << status;
    auto inherited = openDescriptors(proc);
    std::istringstream ends(pipe);
    for (std::string end; std::getline(ends, end);) EXPECT_FALSE(inherited.contains(end)) << end;
    ::kill(*pid, SIGKILL);
}

} // namespace
} // namespace ruvo
