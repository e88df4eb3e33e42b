/*
 * Tests the desktop actions that start terminals, write launch scripts, open addresses and reveal
 * folders. It does so by replacing the search path with fake programs, each of which records its
 * name, physical working folder and arguments in a file named after its process id. The fixture
 * points HOME and the cache at a temporary folder, so launch scripts land under cache/Ruvo/Launch.
 * It also points the session bus at a socket that does not exist. Tests install only the fakes
 * they need, call DesktopActions, then wait for records to appear; some also run a written script
 * under /bin/sh to see what it does. The reveal test starts a private dbus-daemon with a file
 * manager probe on it.
 */
#include "AppUI/Support/DesktopActions.h"

#include "Base/FileIO.h"
#include "ProcessCore/Control/LoginShellLauncher.h"
#include "QtApplication.h"
#include "Support/ChildProcess.h"
#include "Support/Eventually.h"
#include "Support/Files.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace ruvo {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::readFile;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;

// What a fake program saw: its name, its working folder and its arguments.
struct Record {
    std::string program;
    std::string folder;
    std::vector<std::string> arguments;
};

// A search path holding only fake programs, each writing what it saw to a file of its own.
class DesktopActionsTest : public ::testing::Test {
protected:
    DesktopActionsTest() {
        // Looked up before PATH is replaced below, while the real search path still applies.
        if (auto daemon = findOnPath("dbus-daemon")) dbusDaemon_ = *daemon;
        tmp_.makeFolder("bin");
        tmp_.makeFolder("records");
        tmp_.makeFolder("home");
        env_.set("PATH", tmp_ / "bin");
        env_.set("HOME", tmp_ / "home");
        // Launch scripts are written under this cache folder, in cache/Ruvo/Launch; it is not
        // created here, so tests can check that nothing made it.
        env_.set("XDG_CACHE_HOME", tmp_ / "cache");
        env_.set("RUVO_FAKE_RECORDS", tmp_ / "records");
        // Unset so the user's own TERMINAL never steers the choice; tests that need it set it in a
        // ScopedEnvironment of their own.
        env_.unset("TERMINAL");
        // No session bus unless a test starts one: the user's file manager is never asked.
        env_.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tmp_ / "no-bus");
    }

    // Writes a shell script under tmp_/folder that prints, one per line, its own base name, its
    // physical working folder, each argument and a closing end. The output goes into
    // RUVO_FAKE_RECORDS under its process id, so each run leaves a file of its own.
    std::string fake(const std::string& name, const std::string& folder = "bin") {
        std::string path = tmp_.write(
            folder + "/" + name, "#!/bin/sh\n"
                                 "printf '%s\\n' \"${0##*/}\" \"$(pwd -P)\" \"$@\" end > \"$RUVO_FAKE_RECORDS/$$\"\n");
        // owner_all gives mode 0700, which lets the fake be run from PATH.
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    std::vector<Record> records() const {
        std::vector<Record> out;
        for (const auto& entry : fs::directory_iterator(tmp_ / "records")) {
            std::istringstream lines(readFile(entry.path().string()));
            std::vector<std::string> words;
            for (std::string line; std::getline(lines, line);) words.push_back(line);
            if (words.size() < 3 || words.back() != "end") continue;
            out.push_back({words[0], words[1], {words.begin() + 2, words.end() - 1}});
        }
        return out;
    }

    // The one record that arrives; fails when none does or more than one did.
    Record onlyRecord() const {
        // Waits for at least one record, then reads again and expects exactly one. With none it
        // returns an empty Record, so the caller's checks fail instead of reading past an empty
        // vector.
        EXPECT_TRUE(eventually([&] { return !records().empty(); }));
        auto all = records();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? Record{} : all.front();
    }

    // The place DesktopActions writes its launch scripts, given the XDG_CACHE_HOME set in the
    // constructor.
    std::string launchFolder() const { return tmp_ / "cache/Ruvo/Launch"; }

    TemporaryFolder tmp_{"ruvo-desktop"};
    ScopedEnvironment env_;
    // Found before the search path holds only fakes; empty when it is not installed.
    std::string dbusDaemon_;
};

// Each case lists the fakes on PATH, an optional TERMINAL, and the terminal expected for a folder
// and for a script. From the cases: ghostty beats kitty and xterm, and warp-terminal beats kitty
// for folders but is never chosen for a script. kitty beats gnome-terminal, and
// x-terminal-emulator beats gnome-terminal, konsole and xterm. After those come gnome-terminal,
// konsole, xfce4-terminal and xterm in that order. An installed TERMINAL comes first, and one not
// installed is ignored.
TEST_F(DesktopActionsTest, TerminalIsChosenInOrder) {
    struct Case {
        std::vector<std::string> installed;
        std::optional<std::string> terminalVariable;
        std::optional<std::string> forFolder;
        std::optional<std::string> forScript;
    };
    const std::vector<Case> cases = {
        {{"xterm", "kitty", "ghostty"}, std::nullopt, "ghostty", "ghostty"},
        {{"kitty", "warp-terminal"}, std::nullopt, "warp-terminal", "kitty"},
        {{"gnome-terminal", "kitty"}, std::nullopt, "kitty", "kitty"},
        {{"xterm", "konsole", "gnome-terminal", "x-terminal-emulator"},
         std::nullopt,
         "x-terminal-emulator",
         "x-terminal-emulator"},
        {{"xterm", "xfce4-terminal", "konsole", "gnome-terminal"}, std::nullopt, "gnome-terminal", "gnome-terminal"},
        {{"xterm", "xfce4-terminal", "konsole"}, std::nullopt, "konsole", "konsole"},
        {{"xterm", "xfce4-terminal"}, std::nullopt, "xfce4-terminal", "xfce4-terminal"},
        {{"xterm"}, std::nullopt, "xterm", "xterm"},
        {{"mine", "ghostty"}, "mine", "mine", "mine"},
        {{"xterm"}, "not-installed", "xterm", "xterm"},
        {{"warp-terminal", "xterm"}, "warp-terminal", "warp-terminal", "xterm"},
        {{"warp-terminal"}, std::nullopt, "warp-terminal", std::nullopt},
        {{}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Rebuilt on each case so that only that case's fakes are on PATH.
        fs::remove_all(tmp_ / "bin");
        tmp_.makeFolder("bin");
        for (const auto& name : c.installed) fake(name);
        // Scoped to the iteration, so TERMINAL goes back to unset before the next case.
        ScopedEnvironment terminal;
        if (c.terminalVariable) terminal.set("TERMINAL", *c.terminalVariable);
        // chooseTerminal returns a path; only its file name is compared.
        auto name = [](const std::optional<std::string>& path) -> std::optional<std::string> {
            if (!path) return std::nullopt;
            return fs::path(*path).filename().string();
        };
        SCOPED_TRACE(::testing::PrintToString(c.installed));
        EXPECT_EQ(name(DesktopActions::chooseTerminal()), c.forFolder);
        EXPECT_EQ(name(DesktopActions::chooseTerminal(true)), c.forScript);
    }
}

// A TERMINAL given as an absolute path is taken even though its folder is not on PATH. A relative
// path with a slash is not taken, and the choice falls back to ghostty on PATH.
TEST_F(DesktopActionsTest, TerminalNamedByAbsolutePathIsTaken) {
    fake("ghostty");
    std::string own = fake("own-terminal", "elsewhere");
    ScopedEnvironment terminal("TERMINAL", own);
    EXPECT_EQ(DesktopActions::chooseTerminal(), own);
    ScopedEnvironment relative("TERMINAL", "elsewhere/own-terminal");
    EXPECT_EQ(fs::path(DesktopActions::chooseTerminal().value_or("")).filename(), "ghostty");
}

// Each terminal gets the folder and the script in its own form. x-terminal-emulator and xterm get
// no folder argument, yet their record still shows the folder, so the process itself is started
// there. The space in the folder name shows that the folder stays one argument.
TEST_F(DesktopActionsTest, EachTerminalIsStartedItsOwnWay) {
    const std::string folder = tmp_.makeFolder("project dir");
    const std::string script = launchFolder() + "/dev.command";
    struct Case {
        std::string terminal;
        std::vector<std::string> openArguments;
        std::vector<std::string> runArguments;
    };
    const std::vector<Case> cases = {
        {"ghostty", {"--working-directory=" + folder}, {"--working-directory=" + folder, "-e", script}},
        {"kitty", {"--directory", folder}, {"--directory", folder, script}},
        {"gnome-terminal", {"--working-directory=" + folder}, {"--working-directory=" + folder, "--", script}},
        {"konsole", {"--workdir", folder}, {"--workdir", folder, "-e", script}},
        {"xfce4-terminal", {"--working-directory=" + folder}, {"--working-directory=" + folder, "-x", script}},
        {"x-terminal-emulator", {}, {"-e", script}},
        {"xterm", {}, {"-e", script}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terminal);
        fs::remove_all(tmp_ / "bin");
        tmp_.makeFolder("bin");
        fake(c.terminal);

        // Cleared between the two launches so onlyRecord sees just the launch being checked.
        fs::remove_all(tmp_ / "records");
        tmp_.makeFolder("records");
        DesktopActions::openTerminal(folder);
        Record opened = onlyRecord();
        EXPECT_EQ(opened.program, c.terminal);
        EXPECT_EQ(opened.folder, folder);
        EXPECT_EQ(opened.arguments, c.openArguments);

        fs::remove_all(tmp_ / "records");
        tmp_.makeFolder("records");
        // The name dev becomes dev.command in the launch folder, which is the script handed to the
        // terminal.
        DesktopActions::runInTerminal("npm run dev", folder, "dev");
        Record ran = onlyRecord();
        EXPECT_EQ(ran.program, c.terminal);
        EXPECT_EQ(ran.folder, folder);
        EXPECT_EQ(ran.arguments, c.runArguments);
    }
}

TEST_F(DesktopActionsTest, WarpOpensItsWindowThroughItsAddress) {
    fake("warp-terminal");
    const std::string folder = tmp_.makeFolder("a b&c\xC3\xA9%~");
    DesktopActions::openTerminal(folder);
    Record opened = onlyRecord();
    EXPECT_EQ(opened.arguments,
              std::vector<std::string>{"warp://action/new_window?path=" + tmp_.path() + "/a%20b%26c%C3%A9%25~"});
    EXPECT_EQ(opened.folder, folder);
}

// Only xdg-open is on PATH, and it is not a terminal, so neither call launches anything. The run
// does not even create the cache folder for its script.
TEST_F(DesktopActionsTest, WithoutATerminalNothingIsDoneOrWritten) {
    fake("xdg-open");
    DesktopActions::openTerminal(tmp_.path());
    DesktopActions::runInTerminal("echo hi", tmp_.path(), "hi");
    EXPECT_FALSE(fs::exists(tmp_ / "cache"));
    EXPECT_TRUE(records().empty());
}

// A single quote in the folder must not split the argument. In the script the quote is closed,
// escaped and reopened inside the single-quoted cd target.
TEST_F(DesktopActionsTest, FolderWithAQuoteStaysOneWord) {
    fake("gnome-terminal");
    const std::string folder = tmp_.makeFolder("it's here");
    DesktopActions::openTerminal(folder);
    Record opened = onlyRecord();
    EXPECT_EQ(opened.arguments, std::vector<std::string>{"--working-directory=" + folder});
    EXPECT_EQ(opened.folder, folder);

    DesktopActions::runInTerminal("pwd", folder, "quoted");
    // Two records: one from the open above and one from this run.
    EXPECT_TRUE(eventually([&] { return records().size() == 2; }));
    std::istringstream lines(readFile(launchFolder() + "/quoted.command"));
    std::string first, second;
    // The first line is the #! line and is read only to reach the cd line.
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(second, "cd '" + tmp_.path() + "/it'\\''s here' || exit 1");
}

// Of two runs under one name, the file holds the second run's command, with its own quotes
// escaped. The cd target needs no quoting here, so it is written bare. The shell is started as a
// login shell to run the command, then again through exec to stay open. No newline follows the
// last line.
TEST_F(DesktopActionsTest, ScriptIsTheFourLinesWithMode0700AndASecondRunReplacesIt) {
    fake("xterm");
    const std::string folder = tmp_.makeFolder("work");
    DesktopActions::runInTerminal("echo first", folder, "resume");
    DesktopActions::runInTerminal("echo 'second'", folder, "resume");

    const std::string script = launchFolder() + "/resume.command";
    // The same expansion the script uses: SHELL when it is set and not empty, otherwise the shell
    // LoginShellLauncher reports.
    const std::string shell = "\"${SHELL:-" + LoginShellLauncher::userShell() + "}\"";
    EXPECT_EQ(readFile(script), "#!/bin/sh\n"
                                "cd " +
                                    folder + " || exit 1\n" + shell +
                                    " -l -c 'echo '\\''second'\\'''\n"
                                    "exec " +
                                    shell + " -l");
    struct stat st {};
    ASSERT_EQ(::stat(script.c_str(), &st), 0);
    // Only the owner may read, write and run the script.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // Nothing else is left in the folder, no temporary file either.
    EXPECT_EQ(std::distance(fs::directory_iterator(launchFolder()), fs::directory_iterator()), 1);
    // Both launches went to the fake xterm; waiting lets both records arrive before the test ends.
    EXPECT_TRUE(eventually([&] { return records().size() == 2; }));
}

// A fallback shell whose path would need quoting is replaced by /bin/sh in the default expansion.
// The command true needs no quoting, so it appears bare.
TEST_F(DesktopActionsTest, FallbackShellThatNeedsQuotingBecomesPlainSh) {
    EXPECT_EQ(DesktopActions::scriptText("true", "/w", "/opt/my shell/bin/zsh"),
              "#!/bin/sh\ncd /w || exit 1\n\"${SHELL:-/bin/sh}\" -l -c true\nexec \"${SHELL:-/bin/sh}\" -l");
}

// Runs the written script under /bin/sh and checks what the command wrote. The mixed quotes give
// x'y, the escaped double quote gives d"q, single quotes leave $LITERAL as text, and the
// environment supplies marked. pwd gives the folder, which shows the cd reached a name holding
// quotes and $HOME.
TEST_F(DesktopActionsTest, WrittenScriptReachesItsFolderAndRunsTheCommandAsOneWord) {
    fake("xterm");
    const std::string folder = tmp_.makeFolder("it's a \"dir\" $HOME");
    const std::string command =
        "{ printf '%s|' 'x'\"'\"'y' \"d\\\"q\" '$LITERAL' \"$RUVO_MARK\"; pwd; } > result.txt; echo done >> result.txt";
    DesktopActions::runInTerminal(command, folder, "real");
    const std::string script = launchFolder() + "/real.command";
    ASSERT_TRUE(fs::exists(script));

    struct Case {
        std::optional<std::string> shell;
    };
    // Runs once with SHELL=/bin/sh and once with SHELL unset, so the script's fallback shell runs
    // the command too.
    for (const auto& c : std::vector<Case>{{"/bin/sh"}, {std::nullopt}}) {
        SCOPED_TRACE(c.shell.value_or("unset"));
        fs::remove(folder + "/result.txt");
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A plain search path, so the fakes are not found and the commands come from the system.
        environment.insert("PATH", "/usr/bin:/bin");
        environment.insert("RUVO_MARK", "marked");
        if (c.shell)
            environment.insert("SHELL", QString::fromStdString(*c.shell));
        else
            environment.remove("SHELL");
        run.setProcessEnvironment(environment);
        // Started outside the folder, so the pwd in result.txt shows that the script's own cd
        // worked.
        run.setWorkingDirectory(QString::fromStdString(tmp_.path()));
        run.start("/bin/sh", {QString::fromStdString(script)});
        ASSERT_TRUE(run.waitForStarted());
        // The interactive shell the script ends in reads its input to the end and leaves.
        run.closeWriteChannel();
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        EXPECT_EQ(readFile(folder + "/result.txt"), "x'y|d\"q|$LITERAL|marked|" + folder + "\ndone\n");
    }
}

// With the folder removed, cd fails and the script exits with 1. touch would have made ran in
// tmp_, the working folder given here, so its absence shows the command never ran.
TEST_F(DesktopActionsTest, ScriptStopsWhenItsFolderIsGone) {
    fake("xterm");
    const std::string folder = tmp_.makeFolder("gone");
    DesktopActions::runInTerminal("touch ran", folder, "gone");
    // Waits for the fake terminal to have been started before the folder is removed.
    onlyRecord();
    fs::remove(folder);
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", "/usr/bin:/bin");
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(QString::fromStdString(tmp_.path()));
    run.start("/bin/sh", {QString::fromStdString(launchFolder() + "/gone.command")});
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_FALSE(fs::exists(tmp_ / "ran"));
}

// Names with a slash or a NUL, names made only of dots, and the empty name are refused by
// isScriptName. runInTerminal then writes and starts nothing for them. Dots inside a name are
// accepted, as .hidden..name shows.
TEST_F(DesktopActionsTest, NameThatIsNoFileNameIsRefused) {
    fake("xterm");
    // The NUL case is built with an explicit length of 3, since a plain literal would end at the
    // NUL.
    const std::vector<std::string> refused = {"a/b", "../escape", std::string("a\0b", 3), ".", "..", "...", ""};
    for (const auto& name : refused) {
        EXPECT_FALSE(DesktopActions::isScriptName(name));
        DesktopActions::runInTerminal("echo hi", tmp_.path(), name);
    }
    EXPECT_FALSE(fs::exists(tmp_ / "cache"));
    EXPECT_FALSE(fs::exists(tmp_ / "escape.command"));
    // A good name after them is the only thing that runs.
    DesktopActions::runInTerminal("echo hi", tmp_.path(), ".hidden..name");
    Record ran = onlyRecord();
    EXPECT_EQ(ran.arguments, (std::vector<std::string>{"-e", launchFolder() + "/.hidden..name.command"}));
}

TEST_F(DesktopActionsTest, BrowserOpensTheLocalPort) {
    fake("xdg-open");
    DesktopActions::openBrowser(5173);
    Record opened = onlyRecord();
    EXPECT_EQ(opened.program, "xdg-open");
    EXPECT_EQ(opened.arguments, std::vector<std::string>{"http://localhost:5173"});
}

// An existing file opens as itself and a folder opens as itself; a file that is not there yet
// opens its parent folder.
TEST_F(DesktopActionsTest, OpenShowsTheFileOrElseItsFolder) {
    fake("xdg-open");
    const std::string logs = tmp_.makeFolder("logs dir");
    const std::string present = tmp_.write("logs dir/present.log", "x");
    struct Case {
        std::string path;
        std::string opened;
    };
    for (const auto& c : std::vector<Case>{{present, present}, {logs, logs}, {logs + "/not-yet.log", logs}}) {
        SCOPED_TRACE(c.path);
        fs::remove_all(tmp_ / "records");
        tmp_.makeFolder("records");
        DesktopActions::open(QUrl::fromLocalFile(QString::fromStdString(c.path)));
        EXPECT_EQ(onlyRecord().arguments, std::vector<std::string>{c.opened});
    }
}

// A session bus of the test's own, with nothing on it that the test does not start.
class PrivateSessionBus {
public:
    // Absent, with the reason, when dbus-daemon is missing or does not start.
    static std::unique_ptr<PrivateSessionBus> start(const std::string& daemon, const testing::TemporaryFolder& folder,
                                                    std::string& reason) {
        // The path comes from the lookup made before PATH changed; it is empty when dbus-daemon
        // was not on the real PATH.
        if (daemon.empty()) {
            reason = "dbus-daemon is not installed";
            return nullptr;
        }
        // A session bus config that listens on a socket in the test's folder and authenticates by
        // EXTERNAL. Its default policy lets any client own any name and send anywhere, so the
        // probe can register.
        const std::string config = folder.write("bus.conf", R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" + folder / "bus" + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        // --print-address=1 makes the daemon write its address to descriptor 1. The first line
        // read is that address; no line, or an empty one, means the daemon did not come up.
        std::unique_ptr<PrivateSessionBus> bus(new PrivateSessionBus(testing::ChildProcess(
            {.arguments = {daemon, "--config-file=" + config, "--nofork", "--print-address=1"}, .output = 1})));
        auto address = bus->daemon_.readLine();
        if (!address || address->empty()) {
            reason = "dbus-daemon did not start";
            return nullptr;
        }
        bus->address_ = *address;
        return bus;
    }

    const std::string& address() const { return address_; }

private:
    // Private, so that only start, after the address is read, makes a bus.
    explicit PrivateSessionBus(testing::ChildProcess daemon) : daemon_(std::move(daemon)) {}

    // Holds the running daemon for as long as the bus object lives.
    testing::ChildProcess daemon_;
    std::string address_;
};

// With no file manager on the private bus, reveal answers false and xdg-open opens the folder.
// Once the probe registers, both open on a missing file and reveal go to it instead. The probe
// writes the folder's file URI and a tab per request into shown, and xdg-open is never run.
TEST_F(DesktopActionsTest, RevealAsksTheFileManagerOnTheSessionBusOrElseOpensTheFolder) {
    // runUntil turns the Qt event loop, which needs the application.
    testing::application();
    std::string reason;
    auto bus = PrivateSessionBus::start(dbusDaemon_, tmp_, reason);
    if (!bus) GTEST_SKIP() << reason << "; revealing through the file manager is not tested";
    // From here on DesktopActions reaches this bus, not the dead socket set in the constructor.
    env_.set("DBUS_SESSION_BUS_ADDRESS", bus->address());
    fake("xdg-open");
    const std::string folder = tmp_.makeFolder("logs dir \xC3\xA9");
    // The folder as a file URI, with spaces and the non-ASCII bytes percent-encoded, matching what
    // the probe writes.
    const std::string uri = "file://" + tmp_.path() + "/logs%20dir%20%C3%A9";
    // Calls reveal and turns the event loop until its callback answers; returns false if it never
    // does.
    auto reveal = [&](const std::string& path) {
        std::optional<bool> shown;
        DesktopActions::reveal(path, [&](bool answer) { shown = answer; });
        EXPECT_TRUE(testing::runUntil([&] { return shown.has_value(); }));
        return shown.value_or(false);
    };

    // No file manager on the bus: the folder opens through the handler, from reveal and from open alike.
    EXPECT_FALSE(reveal(folder));
    EXPECT_EQ(onlyRecord().arguments, std::vector<std::string>{folder});
    fs::remove_all(tmp_ / "records");
    tmp_.makeFolder("records");
    DesktopActions::open(QUrl::fromLocalFile(QString::fromStdString(folder + "/not-yet.log")));
    EXPECT_TRUE(testing::runUntil([&] { return !records().empty(); }));
    EXPECT_EQ(onlyRecord().arguments, std::vector<std::string>{folder});

    // A file manager on the bus shows the folder; the handler is not asked.
    fs::remove_all(tmp_ / "records");
    tmp_.makeFolder("records");
    const std::string shown = tmp_ / "shown";
    testing::ChildProcess manager({.arguments = {RUVO_FILE_MANAGER_PROBE, shown},
                                   .environment = {{"DBUS_SESSION_BUS_ADDRESS", bus->address()}},
                                   .output = 1});
    // The probe writes ready once it is on the bus, so the calls below can find it.
    ASSERT_EQ(manager.readLine(), "ready");
    DesktopActions::open(QUrl::fromLocalFile(QString::fromStdString(folder + "/not-yet.log")));
    // Answered in order: once the second call is answered, the first one is too.
    EXPECT_TRUE(reveal(folder));
    EXPECT_EQ(readFile(shown), uri + "\t\n" + uri + "\t\n");
    EXPECT_TRUE(records().empty());
}

} // namespace
} // namespace ruvo
