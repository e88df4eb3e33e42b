/*
 * Tests LoginShellLauncher at three levels: the script text it builds from a LaunchSpec, the
 * choice of shell and log folder, and real launches through a login shell. The script changes to
 * the working folder or exits 127, appends the captured PATH once per folder, exports the
 * variables and execs the command as given. Launch tests wrap a small /bin/sh script with
 * shellCommand so the started program can write what it saw into files, and they wait for a marker
 * file with eventually because launch returns without waiting. Failure cases check that nothing
 * runs, and for a bad variable name that no log folder is made either.
 */
#include "ProcessCore/Classification/ShellQuote.h"
#include "ProcessCore/Control/ControlTestSupport.h"
#include "ProcessCore/Control/LoginShellLauncher.h"
#include "ProcessCore/Model/ProcessProvider.h"
#include "Support/TemporaryFolder.h"

#include "Platform/Paths.h"

#include <filesystem>
#include <sys/stat.h>

namespace ruvo {
namespace {

using ruvo::testing::eventually;
using ruvo::testing::readFile;
using ruvo::testing::TemporaryFolder;

// True when stat succeeds, whether the path is a file or a folder.
bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

TEST(LoginShellLauncherScript, Lines) {
    // LaunchSpec fields are the command, the working folder, the environment and the captured
    // PATH; the expected text exports NODE_ENV before PORT, the reverse of the order written here.
    LaunchSpec example{
        "npm run dev", "/Users/dev/app", {{"PORT", "3000"}, {"NODE_ENV", "development"}}, "/opt/homebrew/bin"};
    EXPECT_EQ(LoginShellLauncher::script(example), "cd /Users/dev/app || exit 127\n"
                                                   "PATH=\"$PATH:\"/opt/homebrew/bin; export PATH\n"
                                                   "export NODE_ENV=development\n"
                                                   "export PORT=3000\n"
                                                   "exec npm run dev");
    // An empty captured PATH is treated like none; words with spaces or quotes are single-quoted,
    // with an embedded quote written as '\''; an empty value becomes ''. The command follows exec
    // unquoted, so a pipeline stays a pipeline, while a variable value such as $(id) is quoted and
    // stays literal.
    const std::pair<LaunchSpec, std::string> cases[] = {
        {{"x", "/w", {}, std::nullopt}, "cd /w || exit 127\nexec x"},
        {{"x", "/w", {}, ""}, "cd /w || exit 127\nexec x"},
        {{"x", "/w", {}, "/opt/my bin"}, "cd /w || exit 127\nPATH=\"$PATH:\"'/opt/my bin'; export PATH\nexec x"},
        {{"x", "/Users/dev/it's", {}, std::nullopt}, "cd '/Users/dev/it'\\''s' || exit 127\nexec x"},
        {{"x", "", {{"_A1", ""}}, std::nullopt}, "cd '' || exit 127\nexport _A1=''\nexec x"},
        {{"echo 'a b' | tr a b", "/w", {{"V", "$(id)"}}, std::nullopt},
         "cd /w || exit 127\nexport V='$(id)'\nexec echo 'a b' | tr a b"},
    };
    for (const auto& [spec, expected] : cases) EXPECT_EQ(LoginShellLauncher::script(spec), expected);
}

TEST(LoginShellLauncherScript, CapturedPathKeepsEachFolderOnce) {
    // The first occurrence stays where it was, so every lookup finds what it found before.
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/homebrew/bin", "/opt/homebrew/bin"},
        {"/usr/bin:/bin:/usr/bin:/opt/x:/bin", "/usr/bin:/bin:/opt/x"},
        // What a relaunch captures: the login shell's PATH followed by the earlier capture.
        {"/usr/local/bin:/usr/bin:/usr/local/bin:/usr/bin:/home/dev/.bun/bin",
         "/usr/local/bin:/usr/bin:/home/dev/.bun/bin"},
        {"/a::/b::/c", "/a::/b:/c"}, // an empty entry is the current folder: kept once, in place
        {"/a:/a/:/a", "/a:/a/"},     // spelled differently, looked up as written
        {"/my bin:/x:/my bin", "'/my bin:/x'"},
        {"/a:/a:/a", "/a"},
    };
    // Each captured path is de-duplicated first and then quoted as one word only when needed, as
    // in '/my bin:/x'.
    for (const auto& [captured, written] : cases) {
        LaunchSpec spec{"x", "/w", {}, captured};
        EXPECT_EQ(LoginShellLauncher::script(spec),
                  "cd /w || exit 127\nPATH=\"$PATH:\"" + written + "; export PATH\nexec x")
            << captured;
    }
    // However often an item is relaunched, the captured part does not grow.
    const std::string login = "/usr/local/bin:/usr/bin:/bin";
    // running stands for the PATH the started program sees: the login shell's PATH put in front of
    // what was captured before.
    std::string running = login + ":/opt/tools/bin";
    std::string firstScript;
    for (int relaunch = 0; relaunch < 5; ++relaunch) {
        // On relaunch 1 the capture is the login PATH, then the login PATH again, then
        // /opt/tools/bin; keeping first occurrences gives
        // /usr/local/bin:/usr/bin:/bin:/opt/tools/bin again, the same as on relaunch 0.
        std::string script = LoginShellLauncher::script(LaunchSpec{"x", "/w", {}, running});
        if (relaunch == 0) firstScript = script;
        EXPECT_EQ(script, firstScript) << relaunch;
        running = login + ":" + running; // what the started program then sees
    }
}

// Names that are not shell identifiers, the empty one included, are rejected with launchFailed
// instead of being quoted, since a name cannot be quoted in an export.
TEST(LoginShellLauncherScript, VariableNamesMustBeIdentifiers) {
    for (const char* key : {"", "1X", "A B", "X;touch y", "A=B", "$(id)", "A-B", "\xC3\xA9"}) {
        LaunchSpec spec{"true", "/w", {{key, "v"}}, std::nullopt};
        try {
            LoginShellLauncher::script(spec);
            ADD_FAILURE() << "accepted " << key;
        } catch (const ProviderError& error) {
            EXPECT_EQ(error.kind(), ProviderError::Kind::launchFailed) << key;
        }
    }
    // A letter or underscore, then letters, digits or underscores, is accepted.
    for (const char* key : {"A", "_", "a_b9", "NODE_ENV"}) EXPECT_TRUE(LoginShellLauncher::isShellIdentifier(key));
}

// A candidate is kept only when it is an absolute path to an executable file: a missing path, a
// file without execute permission, the folder /bin and the relative name sh all fall back.
TEST(LoginShellLauncherShell, FallsBackWhenTheShellCannotRun) {
    TemporaryFolder folder;
    std::string plainFile = folder.write("not-executable", "#!/bin/sh\n");
    ::chmod(plainFile.c_str(), 0644);
    // The fallback depends on the machine, so the expected value is worked out the same way here.
    const std::string fallback = ::access("/bin/zsh", X_OK) == 0 ? "/bin/zsh" : "/bin/sh";
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, fallback}, {"", fallback},   {"/nonexistent/shell", fallback}, {plainFile, fallback},
        {"/bin", fallback},       {"sh", fallback}, {"/bin/sh", "/bin/sh"},
    };
    for (const auto& [candidate, expected] : cases)
        EXPECT_EQ(LoginShellLauncher::shellOrFallback(candidate), expected) << candidate.value_or("(none)");
    // Whatever the user's shell setting, userShell returns something executable.
    std::string user = LoginShellLauncher::userShell();
    EXPECT_EQ(::access(user.c_str(), X_OK), 0) << user;
}

TEST(LoginShellLauncherFolders, DefaultLogDirectoryIsUnderTheStateHome) {
    // EXPECT_EXIT runs the block in a separate process, so the changed environment does not reach
    // other tests. The second call, with XDG_STATE_HOME pointing elsewhere, still gives the first
    // answer, so the folder is worked out once and then kept.
    EXPECT_EXIT(
        {
            ::setenv("XDG_STATE_HOME", "/tmp/ruvo-state-probe", 1);
            bool first = LoginShellLauncher::defaultLogDirectory() == "/tmp/ruvo-state-probe/Ruvo/Logs";
            ::setenv("XDG_STATE_HOME", "/elsewhere", 1);
            bool fixed = LoginShellLauncher::defaultLogDirectory() == "/tmp/ruvo-state-probe/Ruvo/Logs";
            std::exit(first && fixed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // This is a separate death test so that the value kept by the block above is not seen here;
    // without XDG_STATE_HOME the folder falls back to HOME/.local/state.
    EXPECT_EXIT(
        {
            ::unsetenv("XDG_STATE_HOME");
            ::setenv("HOME", "/home/probe", 1);
            std::exit(LoginShellLauncher::defaultLogDirectory() == "/home/probe/.local/state/Ruvo/Logs" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // logURL is the launcher's folder, then "/", then the id with ".log".
    EXPECT_EQ(LoginShellLauncher("/var/logs").logURL("abc"), "/var/logs/abc.log");
}

class LoginShellLauncherTest : public ::testing::Test {
protected:
    LoginShellLauncherTest() {
        environment.set("HOME", folder.makeFolder("home"));
        environment.set("XDG_STATE_HOME", folder.makeFolder("home/.local/state"));
    }

    // A command that runs `script` with /bin/sh, so the test can see what the program saw.
    static std::string shellCommand(const std::string& script, const std::vector<std::string>& arguments = {}) {
        // "sh" becomes $0, so the extra arguments arrive as $1, $2 and so on inside the script.
        std::vector<std::string> words = {"/bin/sh", "-c", script, "sh"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return ShellQuote::join(words);
    }

    TemporaryFolder folder;
    ruvo::testing::ScopedEnvironment environment;
};

TEST_F(LoginShellLauncherTest, ProgramRunsDetachedWithLiteralValues) {
    const std::string marker = folder / "PWNED";
    // If any value were evaluated by a shell rather than passed literally, one of these forms
    // would create the marker file.
    const std::string trap = "$(touch " + marker + ") `touch " + marker + "` ; touch " + marker;
    // Quotes, double quotes, a newline and $HOME in the folder name must all reach cd unchanged.
    const std::string workingDirectory = folder.makeFolder("wd it's \"q\" " + std::string("\n") + "line $HOME");
    const std::string out = folder.makeFolder("out");
    const std::string value = "a 'b' \"c\" \\ " + trap + "\nnext line";
    const std::string capturedPath = "/opt/my bin:'q'\n" + trap;

    // A login shell of our own that notes how it was called, then behaves like /bin/sh.
    const std::string loginShell =
        folder.write("login-shell",
                     "#!/bin/sh\nprintf '%s' \"$1\" > " + ShellQuote::quote(out + "/flag") + "\nexec /bin/sh \"$@\"\n");
    ::chmod(loginShell.c_str(), 0755);

    const std::string logs = folder / "logs";
    std::filesystem::create_directories(logs);
    { std::ofstream(logs + "/item-1.log") << "previous\n"; }
    // The script records its working folder, VALUE, PATH, where its standard input points and its
    // session id (field 6 of /proc/self/stat), then writes to stdout and stderr, and creates done
    // last so the test knows every file is complete.
    const std::string script = R"(out="$1"
printf %s "$PWD" > "$out/cwd"
printf %s "$VALUE" > "$out/value"
printf %s "$PATH" > "$out/path"
readlink /proc/self/fd/0 > "$out/stdin"
cut -d' ' -f6 /proc/self/stat > "$out/session"
echo "to the log"
echo "to the log as error" >&2
: > "$out/done")";
    LaunchSpec spec{shellCommand(script, {out}), workingDirectory, {{"VALUE", value}}, capturedPath};

    LoginShellLauncher(logs, loginShell).launch(spec, "item-1");

    ASSERT_TRUE(eventually([&] { return exists(out + "/done"); })) << readFile(logs + "/item-1.log");
    // The login shell wrote its first argument to the flag file, so it was called with -l.
    EXPECT_EQ(readFile(out + "/flag"), "-l");
    EXPECT_EQ(readFile(out + "/cwd"), workingDirectory);
    EXPECT_EQ(readFile(out + "/value"), value);
    std::string path = readFile(out + "/path");
    // The captured PATH is appended after the login shell's own PATH, so only the end of the value
    // is compared.
    EXPECT_TRUE(path.ends_with(":" + capturedPath)) << path;
    EXPECT_EQ(readFile(out + "/stdin"), "/dev/null\n");
    // The program runs in a new session, different from the test's, and its standard input is
    // /dev/null.
    EXPECT_NE(std::stol(readFile(out + "/session")), static_cast<long>(::getsid(0)));
    // Standard output and standard error both go to the item's log, after the earlier content.
    EXPECT_EQ(readFile(logs + "/item-1.log"), "previous\nto the log\nto the log as error\n");
    EXPECT_FALSE(exists(marker));
}

TEST_F(LoginShellLauncherTest, LaunchesAppendToOneLogAndCreateTheFolder) {
    const std::string logs = folder / "state/Ruvo/Logs";
    // The launcher creates the nested log folder itself; both launches share the id abc and so
    // append to one file.
    LoginShellLauncher launcher(logs, "/bin/sh");
    for (const char* word : {"one", "two"}) {
        std::string done = folder / (std::string(word) + ".done");
        launcher.launch({shellCommand("echo \"$1\"; : > \"$2\"", {word, done}), folder.path(), {}, std::nullopt},
                        "abc");
        ASSERT_TRUE(eventually([&] { return exists(done); }));
    }
    EXPECT_EQ(readFile(logs + "/abc.log"), "one\ntwo\n");
}

TEST_F(LoginShellLauncherTest, MissingWorkingDirectoryEndsTheScript) {
    const std::string logs = folder / "logs";
    const std::string marker = folder / "ran";
    // The cd fails, the script's "|| exit 127" stops it, and the shell's error message is the only
    // thing written to the log.
    LoginShellLauncher(logs, "/bin/sh")
        .launch({shellCommand(": > \"$1\"", {marker}), folder / "missing", {}, std::nullopt}, "x");
    // The login shell reports the failed cd into the log, and the command never runs.
    ASSERT_TRUE(eventually([&] { return !readFile(logs + "/x.log").empty(); }));
    EXPECT_FALSE(exists(marker));
}

TEST_F(LoginShellLauncherTest, FailuresRunNothing) {
    const std::string marker = folder / "ran";
    const LaunchSpec runs{shellCommand(": > \"$1\"", {marker}), folder.path(), {}, std::nullopt};

    // A file stands where the log folder should be.
    folder.write("blocked", "");
    // The error from creating the log folder comes through as std::filesystem::filesystem_error,
    // not as a ProviderError.
    EXPECT_THROW(LoginShellLauncher(folder / "blocked/logs", "/bin/sh").launch(runs, "x"),
                 std::filesystem::filesystem_error);

    // A variable name that would have been shell text.
    LaunchSpec badKey = runs;
    // If this name reached the shell as text, it would run touch and create the marker.
    badKey.environment["X;touch " + marker + ";Y"] = "v";
    try {
        LoginShellLauncher(folder / "fresh-logs", "/bin/sh").launch(badKey, "x");
        ADD_FAILURE() << "launched with a bad variable name";
    } catch (const ProviderError& error) {
        EXPECT_EQ(error.kind(), ProviderError::Kind::launchFailed);
    }
    // The name is checked before the log folder is made, so the rejected launch leaves no folder
    // behind.
    EXPECT_FALSE(exists(folder / "fresh-logs"));

    // The log file cannot be opened: the spawn fails with the system's text.
    folder.makeFolder("logs/x.log");
    try {
        LoginShellLauncher(folder / "logs", "/bin/sh").launch(runs, "x");
        ADD_FAILURE() << "launched without a log file";
    } catch (const ProviderError& error) {
        EXPECT_EQ(error, ProviderError::launchFailed(std::generic_category().message(EISDIR)));
    }
    EXPECT_FALSE(exists(marker));
}

} // namespace
} // namespace ruvo
