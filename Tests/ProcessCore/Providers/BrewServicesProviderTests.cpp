/*
 * Checks Homebrew service detection and control. BrewService::parse reads a service property list
 * in XML or binary form into formula, label, program and registration. deduplicated keeps one
 * service per formula, and items matches service programs against unclaimed processes. The
 * BrewPrefix fixture builds a prefix with a `brew` script that records its calls. It is used to
 * test detection, start and stop, the cached service index and its refresh, error messages, the
 * time limit, and the size and depth bounds on service files.
 */
#include "ProcessCore/Providers/BrewServicesProvider.h"

#include "ProcessCore/Control/ProcessTerminator.h"
#include "ProcessCore/Providers/PropertyListGuard.h"
#include "ProcessCore/System/LibProc.h"
#include "ProcessCore/System/ProcessScanner.h"

#include "ProcessCore/Registry/RegistryTestSupport.h"
#include "PropertyListSamples.h"
#include "ProviderTestSupport.h"
#include "Support/CoreLogCapture.h"
#include "Support/Eventually.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ruvo {
namespace {

using namespace std::chrono_literals;
using testing::contextOf;
using testing::pidsOf;
using testing::Proc;
using testing::providerErrorOf;
using testing::readFile;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;

// ProgramArguments takes raw XML from the caller, so a case can pass something other than an
// array. An empty argument or program leaves that key out.
std::string servicePlist(const std::string& label, const std::string& arguments, const std::string& program = "") {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>Label</key><string>)" +
                      label + "</string>\n";
    if (!arguments.empty()) xml += "  <key>ProgramArguments</key>" + arguments + "\n";
    if (!program.empty()) xml += "  <key>Program</key><string>" + program + "</string>\n";
    xml += "  <key>RunAtLoad</key><true/>\n</dict></plist>\n";
    return xml;
}

// Words go in unescaped, so they must not contain XML markup.
std::string arrayOf(const std::vector<std::string>& words) {
    std::string xml = "<array>";
    for (const auto& word : words) xml += "<string>" + word + "</string>";
    return xml + "</array>";
}

// The same property list in the binary form.
std::string binaryForm(const std::string& xml) {
    plist_t root = nullptr;
    // libplist leaves root null when the text is no property list.
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    // What is no property list stays as it is.
    if (!root) return xml;
    char* bytes = nullptr;
    uint32_t length = 0;
    // plist_to_bin allocates the bytes; they are copied into the string before plist_to_bin_free,
    // and the tree is freed separately.
    plist_to_bin(root, &bytes, &length);
    std::string binary(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);
    return binary;
}

// Identity path resolver, so the parsed program stays as written.
std::string unchanged(const std::string& path) { return path; }

// Runs `work` on a thread whose stack of 256 KiB is a fraction of any thread's in the application.
void onSmallStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    // A captureless lambda converts to the plain function pointer pthread_create needs. The
    // exception is caught here because one escaping a thread's entry would end the process.
    auto entry = [](void* argument) -> void* {
        try {
            (*static_cast<const std::function<void()>*>(argument))();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "threw " << error.what();
        }
        return nullptr;
    };
    // pthread passes a non-const void*. `work` outlives the thread because it is joined before
    // returning.
    ASSERT_EQ(pthread_create(&thread, &attributes, entry, const_cast<std::function<void()>*>(&work)), 0);
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
}

// What the process has read so far, in bytes.
uint64_t bytesRead() {
    // rchar counts every byte passed through read calls, cached or not; the result is 0 where the
    // file or the line is missing.
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

TEST(BrewService, ParseReadsLabelAndProgramInEitherForm) {
    struct Case {
        const char* name;
        std::string plist;
        std::optional<BrewService> expected;
    };
    const Case cases[] = {
        {"homebrew.mxcl label",
         servicePlist("homebrew.mxcl.redis", arrayOf({"/opt/homebrew/opt/redis/bin/redis-server", "x.conf"})),
         BrewService{"redis", "homebrew.mxcl.redis", "/opt/homebrew/opt/redis/bin/redis-server", true}},
        {"sh.brew label", servicePlist("sh.brew.postgresql@16", arrayOf({"/p/postgres"})),
         BrewService{"postgresql@16", "sh.brew.postgresql@16", "/p/postgres", true}},
        {"empty arguments fall back to Program", servicePlist("homebrew.mxcl.a", "<array/>", "/bin/a"),
         BrewService{"a", "homebrew.mxcl.a", "/bin/a", true}},
        {"arguments not all text fall back to Program",
         servicePlist("homebrew.mxcl.a", "<array><string>/bin/x</string><integer>3</integer></array>", "/bin/a"),
         BrewService{"a", "homebrew.mxcl.a", "/bin/a", true}},
        {"arguments that are no list fall back to Program",
         servicePlist("homebrew.mxcl.a", "<string>/bin/x</string>", "/bin/a"),
         BrewService{"a", "homebrew.mxcl.a", "/bin/a", true}},
        {"no program at all", servicePlist("homebrew.mxcl.a", "<array/>"), std::nullopt},
        {"label is only the prefix", servicePlist("homebrew.mxcl.", arrayOf({"/bin/a"})), std::nullopt},
        {"label is only the other prefix", servicePlist("sh.brew.", arrayOf({"/bin/a"})), std::nullopt},
        {"another tool's label", servicePlist("com.example.agent", arrayOf({"/bin/a"})), std::nullopt},
        {"label not text",
         R"(<plist version="1.0"><dict><key>Label</key><integer>1</integer><key>Program</key><string>/a</string></dict></plist>)",
         std::nullopt},
        {"top level a list", R"(<plist version="1.0"><array><string>homebrew.mxcl.a</string></array></plist>)",
         std::nullopt},
        {"not a property list", "Label = homebrew.mxcl.a", std::nullopt},
        {"nested as deep as allowed", testing::nestedServiceXml(PropertyListGuard::maximumDepth),
         BrewService{"deep", "homebrew.mxcl.deep", "/bin/deep", true}},
        {"nested deeper", testing::nestedServiceXml(PropertyListGuard::maximumDepth + 1), std::nullopt},
        {"larger than a service file",
         servicePlist("homebrew.mxcl.a", arrayOf({"/bin/a", std::string(BrewService::maximumFileSize, 'x')})),
         std::nullopt},
        {"truncated", servicePlist("homebrew.mxcl.a", arrayOf({"/bin/a"})).substr(0, 120), std::nullopt},
        {"empty", "", std::nullopt},
    };
    // Each case also runs in binary form; binaryForm returns non-lists unchanged, so those run
    // twice as text.
    for (const auto& c : cases) {
        EXPECT_EQ(BrewService::parse(c.plist, true, unchanged), c.expected) << c.name;
        EXPECT_EQ(BrewService::parse(binaryForm(c.plist), true, unchanged), c.expected) << c.name << " (binary)";
    }
    EXPECT_EQ(BrewService::parse(binaryForm(cases[0].plist).substr(0, 30), true, unchanged), std::nullopt)
        << "a cut binary list";

    // The resolver's result becomes the program, and the second argument sets isRegistered.
    auto resolved = BrewService::parse(servicePlist("homebrew.mxcl.a", arrayOf({"/link/a"})), false,
                                       [](const std::string& path) { return "/real" + path; });
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->program, "/real/link/a");
    EXPECT_FALSE(resolved->isRegistered);
}

TEST(BrewServicesProvider, DeduplicatedKeepsOnePerFormulaOrderedByFormula) {
    using S = BrewService;
    std::vector<BrewService> services = {
        S{"redis", "homebrew.mxcl.redis", "/a", false},
        S{"pg", "homebrew.mxcl.pg", "/1", false},
        S{"redis", "homebrew.mxcl.redis", "/b", true},  // registered beats unregistered
        S{"redis", "sh.brew.redis", "/c", false},       // an unregistered sh.brew label does not beat it
        S{"pg", "sh.brew.pg", "/2", false},             // same registration: sh.brew wins
        S{"pg", "sh.brew.pg", "/3", false},             // among equals the first stays
        S{"alpha", "homebrew.mxcl.alpha", "/x", false}, // one alone
    };
    // The result is ordered by formula name, not input order.
    EXPECT_EQ(
        BrewServicesProvider::deduplicated(services),
        (std::vector<BrewService>{S{"alpha", "homebrew.mxcl.alpha", "/x", false}, S{"pg", "sh.brew.pg", "/2", false},
                                  S{"redis", "homebrew.mxcl.redis", "/b", true}}));
}

TEST(BrewServicesProvider, ItemsMatchTheServiceProgramAmongUnclaimedProcesses) {
    const std::string redis = "/opt/homebrew/Cellar/redis/7/bin/redis-server";
    const std::string pg = "/opt/homebrew/Cellar/pg/16/bin/postgres";
    // Only "unused" is dropped, being neither registered nor running. "idle" is kept because it is
    // registered, and pg and redis because a process runs them.
    std::vector<BrewService> services = {
        BrewService{"idle", "homebrew.mxcl.idle", "/opt/homebrew/bin/idle", true},
        BrewService{"pg", "homebrew.mxcl.pg", pg, false},
        BrewService{"redis", "homebrew.mxcl.redis", redis, false},
        BrewService{"unused", "homebrew.mxcl.unused", "/opt/homebrew/bin/unused", false},
    };
    // Process 300 is claimed, so it is outside the match.
    auto context = contextOf(
        {
            // pg: a parent with two workers of the same program and a helper of another.
            Proc{.pid = 100, .parent = 1, .exe = pg, .ports = {5432}},
            Proc{.pid = 101, .parent = 100, .exe = pg, .ports = {5433, 5432}},
            Proc{.pid = 102, .parent = 100, .exe = pg},
            Proc{.pid = 103, .parent = 100, .exe = "/usr/bin/logger", .ports = {9000}},
            // redis: its parent is another program, so the worker itself is the match.
            Proc{.pid = 200, .parent = 199, .exe = redis, .ports = {6379}},
            Proc{.pid = 199, .parent = 1, .exe = "/opt/homebrew/bin/launcher"},
            // A claimed process of an unused service's program matches nothing.
            Proc{.pid = 300, .parent = 1, .exe = "/opt/homebrew/bin/unused"},
        },
        {300});
    auto items = BrewServicesProvider::items(services, context);
    ASSERT_EQ(items.size(), 3u);

    const DetectedItem& idle = items[0];
    EXPECT_EQ(idle.title, "idle");
    EXPECT_FALSE(idle.isRunning);
    EXPECT_TRUE(idle.members.empty());
    EXPECT_FALSE(idle.root || idle.startDate);
    EXPECT_EQ(idle.handle, "idle");
    EXPECT_EQ(idle.signature.category, ProcessCategory::database);
    // A stopped item is identified by "brew services <formula>" and carries the formula as its
    // handle; its command line is the start command.
    EXPECT_EQ(idle.signature.command, (std::vector<std::string>{"brew", "services", "idle"}));
    EXPECT_EQ(idle.signature.workingDirectory, std::nullopt);
    EXPECT_EQ(idle.id, idle.signature.id());
    EXPECT_EQ(idle.commandLine, (std::vector<std::string>{"brew", "services", "start", "idle"}));
    EXPECT_FALSE(idle.launch || idle.projectName || idle.processGroupID || idle.providerID);

    // The root is the topmost process running the program. Members take every descendant,
    // including the logger, and each port is listed once.
    const DetectedItem& pgItem = items[1];
    EXPECT_TRUE(pgItem.isRunning);
    EXPECT_EQ(pgItem.root->pid, 100);
    EXPECT_EQ(pgItem.startDate, Date{1100});
    EXPECT_EQ(pidsOf(pgItem.members), (std::vector<int32_t>{100, 101, 102, 103}));
    EXPECT_EQ(pgItem.ports, (std::vector<uint16_t>{5432, 5433, 9000}));

    const DetectedItem& redisItem = items[2];
    EXPECT_EQ(redisItem.root->pid, 200);
    EXPECT_EQ(pidsOf(redisItem.members), std::vector<int32_t>{200});
    EXPECT_EQ(redisItem.ports, std::vector<uint16_t>{6379});
}

// A Homebrew prefix in a temporary folder: formula kegs with their service property lists, opt
// links to them, and a `brew` script that records its arguments and environment and does what the
// test asks of it through files beside its record.
class BrewPrefix : public ::testing::Test {
protected:
    // The script writes its arguments one per line and its environment beside the recorded path,
    // then obeys the control files there: .hang loops forever, .stderr is copied to stderr, and
    // .status sets the exit code. XDG_CONFIG_HOME is unset so that only the home folder's .config
    // counts unless a test sets it.
    BrewPrefix() {
        environment_.set("RUVO_BREW_RECORD", record_);
        environment_.unset("XDG_CONFIG_HOME");
        folder_.write("prefix/bin/brew",
                      "#!/bin/sh\n"
                      "printf '%s\\n' \"$@\" > \"$RUVO_BREW_RECORD.args\"\n"
                      "env > \"$RUVO_BREW_RECORD.env\"\n"
                      "[ -f \"$RUVO_BREW_RECORD.hang\" ] && while :; do sleep 1; done\n"
                      "[ -f \"$RUVO_BREW_RECORD.stderr\" ] && cat \"$RUVO_BREW_RECORD.stderr\" >&2\n"
                      "[ -f \"$RUVO_BREW_RECORD.status\" ] && exit \"$(cat \"$RUVO_BREW_RECORD.status\")\"\n"
                      "exit 0\n");
        // owner_all makes the script executable, which findPrefix requires.
        std::filesystem::permissions(prefix_ + "/bin/brew", std::filesystem::perms::owner_all);
    }

    // A formula keg with `bin/<program>` (a copy of sleep, so that only the test's own processes
    // run it) and its service property list, linked from opt as Homebrew does.
    std::string addFormula(const std::string& formula, const std::string& plistName, bool binary = false) {
        // The plist names the program through the opt link while the child's executable path is
        // the keg's, so matching depends on the resolver following the link. The "1000" argument
        // keeps the sleep copy alive.
        std::string keg = folder_.makeFolder("prefix/Cellar/" + formula + "/1.0");
        folder_.makeFolder("prefix/Cellar/" + formula + "/1.0/bin");
        std::filesystem::copy_file("/bin/sleep", keg + "/bin/" + formula + "-server");
        folder_.makeFolder("prefix/opt");
        std::filesystem::create_directory_symlink(keg, prefix_ + "/opt/" + formula);
        // The label is the file name without ".plist".
        std::string label = plistName.substr(0, plistName.size() - std::string(".plist").size());
        std::string xml =
            servicePlist(label, arrayOf({prefix_ + "/opt/" + formula + "/bin/" + formula + "-server", "1000"}));
        folder_.write("prefix/Cellar/" + formula + "/1.0/" + plistName, binary ? binaryForm(xml) : xml);
        return keg + "/bin/" + formula + "-server";
    }

    BrewServicesProvider provider(std::chrono::milliseconds limit = 30s) {
        // The clock lambda reads clock_ on each call, so a test moves time by assigning clock_.
        return BrewServicesProvider(home_.path(), prefix_, {limit, [this] { return clock_; }});
    }

    static DetectionContext scanned() {
        ProcessScanner scanner;
        return DetectionContext(scanner.scan(), "/nonexistent-home", ::getpgrp());
    }

    std::vector<std::string> recordedArguments() {
        std::vector<std::string> lines;
        std::string text = readFile(record_ + ".args");
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    static std::vector<std::string> titles(const std::vector<DetectedItem>& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(item.title + (item.isRunning ? " running" : " stopped"));
        return out;
    }

    TemporaryFolder folder_;
    TemporaryFolder home_;
    // Initialized from folder_, which is declared earlier and so is constructed first.
    std::string prefix_ = folder_ / "prefix";
    std::string record_ = folder_ / "brew";
    ScopedEnvironment environment_;
    Date clock_{1000};
};

TEST_F(BrewPrefix, RunningAndRegisteredServicesBecomeItems) {
    std::string redis = addFormula("redis", "homebrew.mxcl.redis.plist");
    addFormula("postgresql", "sh.brew.postgresql.plist", true);
    addFormula("memcached", "homebrew.mxcl.memcached.plist", true);
    addFormula("nginx", "homebrew.mxcl.nginx.plist");
    addFormula("idle", "homebrew.mxcl.idle.plist");
    // Registered: a launch agent for postgresql; systemd user units for memcached and nginx.
    home_.write("Library/LaunchAgents/sh.brew.postgresql.plist", "");
    home_.write(".config/systemd/user/homebrew.memcached.service", "[Unit]\n");
    TemporaryFolder config;
    environment_.set("XDG_CONFIG_HOME", config.path());
    config.write("systemd/user/homebrew.nginx.service", "[Unit]\n");
    // Neither the unit of another formula nor a file of another name counts.
    home_.write(".config/systemd/user/homebrew.idle.timer", "");
    home_.write("Library/LaunchAgents/homebrew.mxcl.idle.plist.bak", "");

    // Waits until the scan would see the keg's path, since the freshly spawned child may not yet
    // run it.
    testing::ChildProcess running({.program = redis, .arguments = {"redis-server", "1000"}, .ownGroup = true});
    ASSERT_GT(running.pid(), 0);
    ASSERT_TRUE(testing::eventually([&] { return LibProc::executablePath(running.pid()) == redis; }));

    auto items = provider().detect(scanned());
    EXPECT_EQ(titles(items),
              (std::vector<std::string>{"memcached stopped", "nginx stopped", "postgresql stopped", "redis running"}));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[3].root->pid, running.pid());
    EXPECT_EQ(pidsOf(items[3].members), std::vector<int32_t>{running.pid()});
}

TEST_F(BrewPrefix, StartAndStopRunBrewServicesWithItsEnvironment) {
    std::string redis = addFormula("redis", "homebrew.mxcl.redis.plist");
    home_.write("Library/LaunchAgents/homebrew.mxcl.redis.plist", "");
    environment_.set("RUVO_PASSED_THROUGH", "yes");
    auto brew = provider();
    auto items = brew.detect(scanned());
    ASSERT_EQ(items.size(), 1u);

    brew.start(items[0]);
    EXPECT_EQ(recordedArguments(), (std::vector<std::string>{"services", "start", "redis"}));
    // start sets HOMEBREW_NO_AUTO_UPDATE and HOMEBREW_NO_ENV_HINTS, and puts the prefix's bin and
    // sbin first on PATH; the caller's own environment passes through.
    std::string environment = readFile(record_ + ".env");
    for (const std::string& entry : std::vector<std::string>{
             "HOMEBREW_NO_AUTO_UPDATE=1", "HOMEBREW_NO_ENV_HINTS=1",
             "PATH=" + prefix_ + "/bin:" + prefix_ + "/sbin:/usr/bin:/bin:/usr/sbin:/sbin", "RUVO_PASSED_THROUGH=yes"})
        EXPECT_NE(environment.find(entry + "\n"), std::string::npos) << entry << " missing from\n" << environment;

    // Without force the processes are brew's business.
    testing::ChildProcess running({.program = redis, .arguments = {"redis-server", "1000"}, .ownGroup = true});
    ASSERT_TRUE(testing::eventually([&] { return LibProc::executablePath(running.pid()) == redis; }));
    items = brew.detect(scanned());
    ASSERT_TRUE(items[0].isRunning);
    brew.stop(items[0], false);
    EXPECT_EQ(recordedArguments(), (std::vector<std::string>{"services", "stop", "redis"}));
    // The script kills nothing, so the process survives a stop without force.
    EXPECT_TRUE(ProcessTerminator::isAlive(items[0].members[0]));

    brew.stop(items[0], true);
    ASSERT_TRUE(testing::eventually([&] { return running.hasEnded(); }));
    // After brew runs, a forced stop ends the remaining member with SIGKILL.
    EXPECT_TRUE(WIFSIGNALED(running.status()) && WTERMSIG(running.status()) == SIGKILL)
        << "a forced stop kills what brew left";
}

TEST_F(BrewPrefix, TheServiceIndexIsReadAgainAfterAMinuteOrAStartOrStop) {
    addFormula("redis", "homebrew.mxcl.redis.plist");
    home_.write("Library/LaunchAgents/homebrew.mxcl.redis.plist", "");
    auto brew = provider();
    auto items = brew.detect(scanned());
    ASSERT_EQ(titles(items), std::vector<std::string>{"redis stopped"});

    addFormula("mysql", "homebrew.mxcl.mysql.plist");
    home_.write("Library/LaunchAgents/homebrew.mxcl.mysql.plist", "");
    // 59 s stays within the index's lifetime, so the new mysql files are not yet read.
    clock_ = clock_.adding(59);
    EXPECT_EQ(brew.detect(scanned()).size(), 1u) << "within the minute the index answers";

    // A failing brew leaves the index as it is.
    folder_.write("brew.status", "1");
    // With empty stderr, the message gives the exit status.
    EXPECT_EQ(providerErrorOf([&] { brew.start(items[0]); }), ProviderError::launchFailed("brew exited with 1"));
    EXPECT_EQ(brew.detect(scanned()).size(), 1u);

    std::filesystem::remove(record_ + ".status");
    brew.start(items[0]);
    EXPECT_EQ(brew.detect(scanned()).size(), 2u) << "a start makes the next detection read again";

    addFormula("nginx", "homebrew.mxcl.nginx.plist");
    home_.write("Library/LaunchAgents/homebrew.mxcl.nginx.plist", "");
    EXPECT_EQ(brew.detect(scanned()).size(), 2u);
    // clock_ now stands 119 s past the start but only 60 s past the read that followed the start,
    // so that read's age is what counts.
    clock_ = clock_.adding(60);
    EXPECT_EQ(brew.detect(scanned()).size(), 3u) << "after a minute the folders are read again";
}

TEST_F(BrewPrefix, AFailingBrewGivesItsFirstErrorLine) {
    auto brew = provider();
    DetectedItem item;
    item.handle = "redis";
    folder_.write("brew.status", "1");
    folder_.write("brew.stderr", "\n\nError: Formula `redis' is not installed. \xff\nmore\n");
    // Leading blank lines are skipped, the first non-empty line becomes the message with its
    // trailing space kept, and the invalid byte becomes U+FFFD.
    EXPECT_EQ(providerErrorOf([&] { brew.stop(item, false); }),
              ProviderError::launchFailed("Error: Formula `redis' is not installed. \xef\xbf\xbd"));
    folder_.write("brew.stderr", "");
    folder_.write("brew.status", "3");
    // Without stderr output, the status 3 shows in the message.
    EXPECT_EQ(providerErrorOf([&] { brew.start(item); }), ProviderError::launchFailed("brew exited with 3"));
}

TEST_F(BrewPrefix, ABrewThatNeverEndsIsEndedAtTheLimit) {
    auto brew = provider(300ms);
    DetectedItem item;
    item.handle = "redis";
    folder_.write("brew.hang", "");
    auto started = std::chrono::steady_clock::now();
    // The limit is shown in seconds; the 20 s bound checks only that the hanging script does not
    // hold the call.
    EXPECT_EQ(providerErrorOf([&] { brew.start(item); }), ProviderError::launchFailed("brew did not finish in 0.3 s"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

TEST_F(BrewPrefix, WithoutAHandleOrAPrefixNothingRuns) {
    DetectedItem pinned;
    auto brew = provider();
    // With no handle, start and stop fail before brew runs, which the missing record confirms.
    EXPECT_EQ(providerErrorOf([&] { brew.start(pinned); }), ProviderError::missingLaunchSpec());
    EXPECT_EQ(providerErrorOf([&] { brew.stop(pinned, true); }), ProviderError::notRunning());
    EXPECT_FALSE(std::filesystem::exists(record_ + ".args"));

    addFormula("redis", "homebrew.mxcl.redis.plist");
    home_.write("Library/LaunchAgents/homebrew.mxcl.redis.plist", "");
    // With no prefix, nothing is detected and start and stop are unsupported even with a handle.
    BrewServicesProvider none(home_.path(), std::nullopt);
    EXPECT_TRUE(none.detect(scanned()).empty());
    pinned.handle = "redis";
    EXPECT_EQ(providerErrorOf([&] { none.start(pinned); }), ProviderError::unsupported());
    EXPECT_EQ(providerErrorOf([&] { none.stop(pinned, false); }), ProviderError::unsupported());
    EXPECT_EQ(none.category(), ProcessCategory::database);
    EXPECT_EQ(none.typeName(), "BrewServicesProvider");
}

TEST_F(BrewPrefix, ThePrefixIsTheFirstWithAnExecutableBrew) {
    TemporaryFolder other;
    other.write("bin/brew", "#!/bin/sh\n"); // not executable
    // The first candidate with an executable bin/brew wins, and other's script, lacking the
    // execute bit, is passed over.
    EXPECT_EQ(BrewServicesProvider::findPrefix({"/nonexistent", other.path(), prefix_}), prefix_);
    EXPECT_EQ(BrewServicesProvider::findPrefix({"/nonexistent", other.path()}), std::nullopt);
    EXPECT_EQ(BrewServicesProvider::prefixCandidates(),
              (std::vector<std::string>{"/opt/homebrew", "/usr/local", "/home/linuxbrew/.linuxbrew"}));
}

TEST_F(BrewPrefix, OversizedOrDeepServiceFilesAreSkippedUnparsedWithOneLogLine) {
    // These numbers appear only in the expected log text.
    const std::string tooLarge = "is larger than 262144 bytes";
    const std::string tooDeep = "nests more than 64 containers";
    const std::string deepXml = testing::nestedServiceXml(200'000, "homebrew.mxcl.deepxml");
    const std::string deepBinary = testing::nestedServiceBinary(200'000, "homebrew.mxcl.deepbinary");
    // Deep within the size bound: 40,000 arrays of 3 bytes and offsets of 3.
    const std::string nestBinary = testing::nestedServiceBinary(40'000, "homebrew.mxcl.nestbinary");
    const std::string nestXml = testing::nestedServiceXml(16'000, "homebrew.mxcl.nestxml");
    // The 200,000-deep files exceed the size bound, so they are refused as too large, not too
    // deep; the two nest files stay within it and are refused for depth.
    ASSERT_GT(deepBinary.size(), BrewService::maximumFileSize);
    ASSERT_LT(nestBinary.size(), BrewService::maximumFileSize);
    ASSERT_LT(nestXml.size(), BrewService::maximumFileSize);

    struct Case {
        std::string formula;
        std::function<void(const std::string& path)> write;
        // An empty refusal means the file is read as a service; otherwise it is the expected log
        // line's ending.
        std::string refusal; // empty: read as a service
    };
    // Each writer owns its bytes, which are moved into the lambda.
    auto contents = [](std::string bytes) {
        return [bytes = std::move(bytes)](const std::string& path) { testing::writeFile(path, bytes); };
    };
    const Case cases[] = {
        {"small", contents(servicePlist("homebrew.mxcl.small", arrayOf({"/bin/small"}))), ""},
        {"edge", contents(testing::nestedServiceXml(PropertyListGuard::maximumDepth, "homebrew.mxcl.edge")), ""},
        {"edgebinary",
         contents(testing::nestedServiceBinary(PropertyListGuard::maximumDepth, "homebrew.mxcl.edgebinary")), ""},
        {"deepxml", contents(deepXml), tooLarge},
        {"deepbinary", contents(deepBinary), tooLarge},
        {"nestxml", contents(nestXml), tooDeep},
        {"nestbinary", contents(nestBinary), tooDeep},
        // A valid service of 100 MB, its padding streamed.
        {"huge",
         [](const std::string& path) {
             std::ofstream out(path, std::ios::binary);
             out << "<plist version=\"1.0\"><dict><key>Label</key><string>homebrew.mxcl.huge</string>"
                    "<key>Program</key><string>/bin/huge</string><key>Padding</key><string>";
             const std::string megabyte(1 << 20, 'x');
             for (int i = 0; i < 100; ++i) out << megabyte;
             out << "</string></dict></plist>\n";
         },
         tooLarge},
        // A gigabyte after a service's first bytes, taking no room on the disk.
        {"sparse",
         [](const std::string& path) {
             testing::writeFile(path, servicePlist("homebrew.mxcl.sparse", arrayOf({"/bin/sparse"})));
             std::filesystem::resize_file(path, uint64_t{1} << 30);
         },
         tooLarge},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        const std::string name = "homebrew.mxcl." + c.formula + ".plist";
        // Each file lies in a real folder under opt and is registered by a launch agent, so each
        // accepted file shows as a stopped item.
        c.write(folder_.makeFolder("prefix/opt/" + c.formula) + "/" + name);
        home_.write("Library/LaunchAgents/" + name, "");
        if (c.refusal.empty()) expected.push_back(c.formula + " stopped");
    }
    std::ranges::sort(expected);

    testing::CoreLogCapture log;
    auto brew = provider();
    const uint64_t before = bytesRead();
    std::vector<DetectedItem> items;
    // Detection runs on the small stack, which the test expects to suffice for the deep files.
    onSmallStack([&] { items = brew.detect(scanned()); });
    // The 100 MB and 1 GiB files are refused without being read through.
    EXPECT_LT(bytesRead() - before, uint64_t{16} << 20) << "no file is read past the bound";
    EXPECT_EQ(titles(items), expected);

    auto lines = log.lines();
    for (const auto& c : cases) {
        if (c.refusal.empty()) continue;
        const std::string path = prefix_ + "/opt/" + c.formula + "/homebrew.mxcl." + c.formula + ".plist";
        EXPECT_EQ(std::ranges::count(lines, "Homebrew service file \"" + path + "\" skipped: it " + c.refusal), 1)
            << c.formula;
    }
    // One line for each of the six refused files and nothing else.
    EXPECT_EQ(lines.size(), 6u);

    // Read again a minute later, the same files are not logged again.
    clock_ = clock_.adding(BrewServicesProvider::indexLifetime);
    onSmallStack([&] { items = brew.detect(scanned()); });
    EXPECT_EQ(titles(items), expected);
    EXPECT_EQ(log.lines().size(), 6u);
}

TEST_F(BrewPrefix, TwoFoldersWithOneServiceGiveOneItem) {
    addFormula("redis", "homebrew.mxcl.redis.plist");
    // An alias folder beside the formula's own, as Homebrew keeps for versioned names.
    std::filesystem::create_directory_symlink(prefix_ + "/Cellar/redis/1.0", prefix_ + "/opt/redis@7");
    home_.write("Library/LaunchAgents/homebrew.mxcl.redis.plist", "");
    EXPECT_EQ(titles(provider().detect(scanned())), std::vector<std::string>{"redis stopped"});
}

} // namespace
} // namespace ruvo
