/*
 * Tests Relaunch by running copies of probe programs as child processes and reading the log in
 * which each instance writes "<pid> <program>". The checks are that exactly one new instance
 * appears, that it runs the same file, that it is the only process naming that path in /proc, and
 * that odd characters in the path never reach a shell. Other tests call Relaunch::spawnHelper
 * directly with small shell scripts to show that the helper waits for the old pid, and counts a
 * zombie as ended. Instance kills a leftover new instance when a test returns early.
 */
#include "AppUI/Support/Relaunch.h"

#include "AppUI/Support/AppLanguage.h"

#include "Support/ChildProcess.h"
#include "Support/Eventually.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace ruvo {
namespace {

namespace fs = std::filesystem;

// Splits each line at its first space only, so a program path with spaces stays whole: "4120
// /tmp/x/ruvo probe" gives (4120, "/tmp/x/ruvo probe"). Lines with no space are skipped.
std::vector<std::pair<pid_t, std::string>> logLines(const std::string& path) {
    std::vector<std::pair<pid_t, std::string>> lines;
    std::istringstream text(testing::readFile(path));
    std::string line;
    while (std::getline(text, line)) {
        auto space = line.find(' ');
        if (space == std::string::npos) continue;
        lines.emplace_back(pid_t(std::stol(line.substr(0, space))), line.substr(space + 1));
    }
    return lines;
}

// What a file of /proc holds; empty when its process has ended meanwhile.
std::string readProc(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The processes whose program is `path` or whose arguments name it.
std::vector<pid_t> processesOf(const std::string& path) {
    std::vector<pid_t> found;
    // Only directories with all-digit names are processes, so entries such as "self" are skipped.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        // The exe link fails for processes that have ended or can't be read. The error is kept,
        // and cmdline is still searched.
        auto exe = fs::read_symlink(entry.path() / "exe", error);
        std::string arguments = readProc(entry.path() / "cmdline");
        // cmdline separates arguments with NUL bytes, so find matches the path inside any one
        // argument, such as a helper that was given it.
        if ((!error && exe == path) || arguments.find(path) != std::string::npos)
            found.push_back(pid_t(std::stol(name)));
    }
    return found;
}

// Signal 0 sends nothing and only reports whether the pid can be signalled.
bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// Ends the instance a relaunch started, also when an assertion left the test early: it would hold the
// test's output open.
struct Instance {
    pid_t pid = 0;
    ~Instance() {
        if (pid > 0 && alive(pid)) ::kill(pid, SIGKILL);
    }
};

TEST(Relaunch, LeavesExactlyOneNewInstanceOfTheSameProgram) {
    testing::TemporaryFolder folder("ruvo-relaunch");
    // Spaces, both quotes and shell syntax in the path: it must reach the program as it stands.
    std::string directory = folder.makeFolder("Ruvo dev's \"builds\" $(touch pwned) `touch pwned2`");
    std::string program = directory + "/ruvo probe";
    fs::copy_file(RUVO_RELAUNCH_PROBE, program);
    fs::permissions(program, fs::perms::owner_all);
    std::string log = folder / "instances.log";

    // The probe's first instance logs itself, asks for a relaunch and quits. Its exit status shows
    // that the quit was the normal one.
    testing::ChildProcess first({.arguments = {program}, .environment = {{"RUVO_RELAUNCH_LOG", log}}});
    int status = first.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0); // it quit through the ordinary quit

    // The new instance starts after the first one has exited, so the log is polled until a second
    // line appears.
    ASSERT_TRUE(testing::eventually([&] { return logLines(log).size() >= 2; }));
    auto lines = logLines(log);
    ASSERT_EQ(lines.size(), 2u);
    pid_t second = lines[1].first;
    Instance instance{second};
    EXPECT_EQ(lines[0].first, first.pid());
    EXPECT_NE(second, first.pid());
    EXPECT_EQ(lines[1].second, program);
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(second) + "/exe"), program);
    // The helper became the new instance: nothing else runs the program or waits to.
    EXPECT_EQ(processesOf(program), std::vector<pid_t>{second});
    // None of the marker files may exist, which shows the shell text in the path never ran; pwned2
    // would land in the working directory.
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    EXPECT_FALSE(fs::exists(directory + "/pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));

    ::kill(second, SIGTERM);
    EXPECT_TRUE(testing::eventually([&] { return !alive(second); }));
    // Gone: its number may soon be another's.
    if (!alive(second)) instance.pid = 0;
    EXPECT_EQ(logLines(log).size(), 2u);
}

TEST(Relaunch, TheSettingsRestartStartsANewInstanceInTheChosenLanguageOnceThisOneHasEnded) {
    testing::TemporaryFolder folder("ruvo-relaunch");
    std::string program = folder / "ruvo settings \"probe\" $x";
    fs::copy_file(RUVO_SETTINGS_PROBE, program);
    fs::permissions(program, fs::perms::owner_all);
    std::string preferences = folder / "config/Ruvo/preferences.json";
    std::string log = folder / "instances.log";
    testing::writeFile(preferences, R"({"AppleLanguages": ["pt-BR"]})");
    // With onlyGivenEnvironment, the children see only these variables plus PATH, HOME and
    // XDG_RUNTIME_DIR. Language settings of the machine can't change the strings the probe logs.
    std::map<std::string, std::string> environment{{"XDG_CONFIG_HOME", folder / "config"}, {"RUVO_RELAUNCH_LOG", log}};
    for (const char* name : {"PATH", "HOME", "XDG_RUNTIME_DIR"})
        if (const char* value = std::getenv(name)) environment[name] = value;

    testing::ChildProcess first({.arguments = {program}, .environment = environment, .onlyGivenEnvironment = true});
    int status = first.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    ASSERT_TRUE(testing::eventually([&] { return logLines(log).size() >= 2; }));
    auto lines = logLines(log);
    ASSERT_EQ(lines.size(), 2u);
    pid_t second = lines[1].first;
    Instance instance{second};
    EXPECT_EQ(lines[0], std::pair(first.pid(), std::string("Abrir ao iniciar sessão")));
    EXPECT_EQ(lines[1].second, "Open at login");
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(second) + "/exe"), program);
    EXPECT_EQ(processesOf(program), std::vector<pid_t>{second});
    EXPECT_EQ(AppLanguageSetting(Preferences(preferences)).selected(), AppLanguage::english);

    ::kill(second, SIGTERM);
    EXPECT_TRUE(testing::eventually([&] { return !alive(second); }));
    // Gone: its number may soon be another's.
    if (!alive(second)) instance.pid = 0;
}

TEST(Relaunch, TheHelperWaitsForTheOldInstanceToEnd) {
    testing::TemporaryFolder folder("ruvo-relaunch");
    std::string marker = folder / "started";
    // The script creates "started" beside itself, which marks that the helper has run it.
    std::string program = folder.write("new instance", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    fs::permissions(program, fs::perms::owner_all);

    testing::ChildProcess old({.arguments = {"sleep", "30"}});
    auto helper = Relaunch::spawnHelper(program, old.pid());
    ASSERT_TRUE(helper.has_value()) << helper.error();
    // WNOHANG returns 0 while the helper is still running, that is, still waiting on the sleeping
    // process.
    EXPECT_EQ(::waitpid(*helper, nullptr, WNOHANG), 0); // still waiting
    EXPECT_FALSE(fs::exists(marker));

    old.signal(SIGKILL);
    old.wait();
    int status = 0;
    ASSERT_EQ(::waitpid(*helper, &status, 0), *helper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(marker));
}

TEST(Relaunch, AnOldInstanceNotYetCollectedCountsAsEnded) {
    testing::TemporaryFolder folder("ruvo-relaunch");
    std::string program = folder.write("new", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    fs::permissions(program, fs::perms::owner_all);
    testing::ChildProcess old({.arguments = {"true"}});
    // A zombie until collected below, after the helper has already moved on.
    ASSERT_TRUE(testing::eventually([&] {
        // In /proc/<pid>/stat the state letter follows the closing parenthesis of the name, and
        // "Z" marks a process that has exited but has not been collected.
        return testing::readFile("/proc/" + std::to_string(old.pid()) + "/stat").find(") Z ") != std::string::npos;
    }));
    auto helper = Relaunch::spawnHelper(program, old.pid());
    ASSERT_TRUE(helper.has_value());
    int status = 0;
    ASSERT_EQ(::waitpid(*helper, &status, 0), *helper);
    EXPECT_TRUE(fs::exists(folder / "started"));
    // The zombie is collected only after the helper has finished, so the helper saw it still in
    // the process table.
    old.wait();
}

TEST(Relaunch, StaysOpenWhenTheHelperCannotStart) {
    bool quit = false;
    // A shell path that does not exist makes relaunch fail without calling the quit callback, so
    // the app stays open.
    EXPECT_FALSE(Relaunch::relaunch(
        "/usr/bin/true", [&] { quit = true; }, "/nonexistent/sh"));
    EXPECT_FALSE(quit);
    // An empty program path also fails and doesn't quit.
    EXPECT_FALSE(Relaunch::relaunch("", [&] { quit = true; }));
    EXPECT_FALSE(quit);
}

} // namespace
} // namespace ruvo
