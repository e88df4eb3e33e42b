/*
 * Tests the classifier that turns listening processes of a scanned table into server items. It
 * covers which executables may seed an item, how a root is found by walking up through parents,
 * how members and ports are gathered below the root, and which fields an item gets (signature,
 * title, project name, launch spec). Each test builds a DetectionContext from hand-written process
 * records through the support helpers (seedContext, contextOf). It pairs that with a file locator
 * made from a path-to-content map (locatorWith), then calls ServerClassifier::classify, root or
 * isVirtualMachinePlumbing directly.
 */
#include "ProcessCore/Providers/ProviderTestSupport.h"
#include "ProcessCore/Providers/ServerClassifier.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using namespace ruvo::testing;
using Words = std::vector<std::string>;

TEST(ServerClassifier, WhichListeningProcessesSeedAnItem) {
    // Each case gives a name, the parent's executable, the process's own executable, its
    // arguments, its listening ports and whether it should seed an item. An empty executable, a
    // port-less process, the listed system prefixes and an application bundle's main executable
    // never seed, while /usr/bin/ does. A framework helper inside a bundle seeds unless the
    // bundle's main executable started it. Lima plumbing is rejected by the executable name or by
    // a lima path in the arguments.
    const SeedCase cases[] = {
        {"below the home folder", "/bin/zsh", "/home/dev/bin/api", {"api"}, {8080}, true},
        {"not listening", "/bin/zsh", "/home/dev/bin/api", {"api"}, {}, false},
        {"unreadable executable", "/bin/zsh", "", {"api"}, {8080}, false},
        {"/System/", "/bin/zsh", "/System/Library/x/daemon", {"daemon"}, {8080}, false},
        {"/usr/libexec/", "/bin/zsh", "/usr/libexec/daemon", {"daemon"}, {8080}, false},
        {"/usr/sbin/", "/bin/zsh", "/usr/sbin/sshd", {"sshd"}, {22}, false},
        {"/sbin/", "/bin/zsh", "/sbin/daemon", {"daemon"}, {8080}, false},
        {"/Library/Apple/", "/bin/zsh", "/Library/Apple/daemon", {"daemon"}, {8080}, false},
        {"/usr/bin/ is not the system's",
         "/bin/zsh",
         "/usr/bin/python3",
         {"python3", "-m", "http.server"},
         {8000},
         true},
        {"application bundle", "/bin/zsh", "/Applications/Chat.app/Contents/MacOS/Chat", {"Chat"}, {8080}, false},
        {"framework in a bundle",
         "/bin/zsh",
         "/Applications/Chat.app/Contents/Frameworks/K.framework/Helper",
         {"Helper"},
         {8080},
         true},
        {"framework started by a bundle",
         "/Applications/Chat.app/Contents/MacOS/Chat",
         "/Applications/Chat.app/Contents/Frameworks/K.framework/Helper",
         {"Helper"},
         {8080},
         false},
        {"limactl", "/bin/zsh", "/opt/homebrew/bin/limactl", {"limactl", "hostagent"}, {60022}, false},
        {"lima disk",
         "/bin/zsh",
         "/opt/bin/qemu",
         {"qemu", "-drive", "file=/Users/me/.lima/default/disk"},
         {5000},
         false},
        {"lima socket", "/bin/zsh", "/opt/bin/ssh", {"ssh", "-o", "ControlPath=/tmp/_lima/sock"}, {5000}, false},
    };
    // A fresh context and an empty locator per case, so no case sees another's processes or any
    // project file; every assertion carries the case name so a failure says which row broke.
    for (const auto& c : cases) {
        auto context = seedContext(c, "/tmp");
        auto locator = locatorWith({});
        auto items = ServerClassifier::classify(context, locator);
        ASSERT_EQ(items.size(), c.expected ? 1u : 0u) << c.name;
        if (c.expected) {
            // The seed is the process seedContext builds with pid 200; it is its own root because
            // the walk up stops at the parent, whose executable differs in every case.
            EXPECT_EQ(items[0].root->pid, 200) << c.name;
        }
    }
}

// Workers of one executable collapse into one item, but a child with another executable both joins
// the first item's members and still seeds an item of its own.
TEST(ServerClassifier, WorkersOfOneExecutableAreOneItemAndOtherExecutablesTheirOwn) {
    auto context = contextOf({
        {.pid = 100, .exe = "/bin/zsh", .args = {"zsh"}},
        {.pid = 200,
         .parent = 100,
         .exe = "/opt/bin/gunicorn",
         .args = {"gunicorn", "app:app"},
         .cwd = "/home/dev/api",
         .ports = {8000}},
        {.pid = 210, .parent = 200, .exe = "/opt/bin/gunicorn", .args = {"gunicorn", "app:app"}, .ports = {8000}},
        {.pid = 220, .parent = 200, .exe = "/opt/bin/gunicorn", .args = {"gunicorn", "app:app"}, .ports = {8000}},
        {.pid = 230,
         .parent = 200,
         .exe = "/opt/bin/metrics",
         .args = {"metrics"},
         .cwd = "/home/dev/api",
         .ports = {9100}},
    });
    // From 220 the walk climbs to 200, whose executable is the same, and stops there because 100
    // runs /bin/zsh.
    EXPECT_EQ(ServerClassifier::root(*context.process(220), context).pid, 200);
    // 230's parent runs gunicorn, not metrics, so 230 is its own root.
    EXPECT_EQ(ServerClassifier::root(*context.process(230), context).pid, 230);
    auto locator = locatorWith({});
    auto items = ServerClassifier::classify(context, locator);
    EXPECT_EQ(rootsOf(items), (std::vector<int32_t>{200, 230}));
    ASSERT_EQ(items.size(), 2u);
    // Members are every process below the root, 230 included, though 230 is a root elsewhere.
    EXPECT_EQ(pidsOf(items[0].members), (std::vector<int32_t>{200, 210, 220, 230}));
    // Port 8000 is listened on by three processes yet appears once; 9100 comes in through 230.
    EXPECT_EQ(items[0].ports, (std::vector<uint16_t>{8000, 9100}));
    EXPECT_EQ(pidsOf(items[1].members), (std::vector<int32_t>{230}));
}

// The second argument to contextOf lists claimed pids; here 10 is claimed.
TEST(ServerClassifier, RootWalkStopsAtClaimedOrDifferentParents) {
    auto context = contextOf(
        {
            {.pid = 10, .exe = "/opt/bin/srv", .args = {"srv"}},
            {.pid = 20, .parent = 10, .exe = "/opt/bin/srv", .args = {"srv"}},
            {.pid = 30, .parent = 20, .exe = "/opt/bin/srv", .args = {"srv"}, .ports = {1}},
            {.pid = 40, .parent = 30, .exe = "/opt/other/srv", .args = {"srv"}, .ports = {2}},
        },
        {10});
    // 30 climbs to 20 but not to 10: 10 has the same executable but is claimed, so the walk stops
    // below it.
    EXPECT_EQ(ServerClassifier::root(*context.process(30), context).pid, 20);
    // 40's parent runs /opt/bin/srv and 40 runs /opt/other/srv: the same base name is not enough,
    // so the full executable paths are what is compared.
    EXPECT_EQ(ServerClassifier::root(*context.process(40), context).pid, 40);
}

TEST(ServerClassifier, ItemFields) {
    auto context = contextOf({
        {.pid = 100, .exe = "/bin/zsh", .args = {"zsh"}, .group = 100},
        {.pid = 200,
         .parent = 100,
         .exe = "/home/dev/go/bin/api",
         .args = {"/home/dev/go/bin/api", "serve", "-v"},
         .cwd = "/home/dev/shop/api",
         .ports = {8080},
         .env = {{"PATH", "/root/path"}, {"PORT", "8080"}, {"HOST", "0.0.0.0"}, {"NODE_ENV", "x"}},
         .group = 200},
        {.pid = 300,
         .parent = 200,
         .exe = "/home/dev/go/bin/api",
         .args = {"/home/dev/go/bin/api", "worker"},
         .env = {{"PATH", "/child/path"}, {"PORT", "1"}},
         .group = 200},
    });
    // The go.mod sits in the root's working directory and names the module example.com/shop.
    auto locator = locatorWith({{"/home/dev/shop/api/go.mod", "module example.com/shop\n"}});
    auto items = ServerClassifier::classify(context, locator);
    ASSERT_EQ(items.size(), 1u);
    const DetectedItem& item = items[0];
    // The signature's first word drops the executable's folder ("/home/dev/go/bin/api" becomes
    // "api"), and the working directory is written below the home folder as "~/shop/api".
    EXPECT_EQ(item.signature, (ProcessSignature{ProcessCategory::server, Words{"api", "serve", "-v"}, "~/shop/api"}));
    EXPECT_EQ(item.id, item.signature.id());
    // The project name is the last segment of the go.mod module path.
    EXPECT_EQ(item.projectName, "shop");
    // The title puts the project first and a summary in parentheses; the summary keeps "api serve"
    // and leaves "-v" out.
    EXPECT_EQ(item.title, "shop (api serve)");
    // The command line keeps the arguments exactly as the process has them, full path included.
    EXPECT_EQ(item.commandLine, (Words{"/home/dev/go/bin/api", "serve", "-v"}));
    EXPECT_EQ(item.ports, (std::vector<uint16_t>{8080}));
    // 300 joins as a member through its parent although it listens on no port.
    EXPECT_EQ(pidsOf(item.members), (std::vector<int32_t>{200, 300}));
    EXPECT_EQ(item.startDate, Date{1200});
    EXPECT_EQ(item.processGroupID, 200);
    EXPECT_TRUE(item.isRunning);
    // The classifier leaves providerID empty.
    EXPECT_FALSE(item.providerID);
    ASSERT_TRUE(item.launch);
    // The launch command joins the root's arguments, runs in its working directory, and keeps only
    // HOST and PORT of its environment. PATH is taken from the root (200), not from the worker
    // 300.
    EXPECT_EQ(*item.launch, (LaunchSpec{"/home/dev/go/bin/api serve -v",
                                        "/home/dev/shop/api",
                                        {{"HOST", "0.0.0.0"}, {"PORT", "8080"}},
                                        "/root/path"}));
}

TEST(ServerClassifier, ServerThatOverwroteItsCommandHasNoLaunchCommand) {
    const std::map<std::string, std::string> path{{"PATH", "/usr/bin"}};
    // 100 has its whole command in its first argument, followed by empty ones; 200's executable
    // path holds a space.
    auto context = contextOf({
        {.pid = 100, .exe = "/opt/bin/keydb", .args = {"keydb-server *:6380", "", ""}, .cwd = "/srv", .ports = {6380}},
        {.pid = 200,
         .exe = "/opt/my app/srv",
         .args = {"/opt/my app/srv", ""},
         .cwd = "/srv",
         .ports = {7000},
         .env = path},
        {.pid = 300, .exe = "/opt/bin/srv", .args = {"srv", "--name", ""}, .cwd = "/srv", .ports = {7001}},
    });
    auto locator = locatorWith({});
    auto items = ServerClassifier::classify(context, locator);
    ASSERT_EQ(rootsOf(items), (std::vector<int32_t>{100, 200, 300}));
    // The title is the first word of that single argument, without "*:6380".
    EXPECT_EQ(items[0].title, "keydb-server");
    // For 100 no launch spec is made at all.
    EXPECT_FALSE(items[0].launch);
    // Real final empty arguments stay in the command.
    ASSERT_TRUE(items[1].launch);
    // Arguments are shell-quoted: the path with a space and the empty argument each become
    // single-quoted.
    EXPECT_EQ(items[1].launch->command, "'/opt/my app/srv' ''");
    ASSERT_TRUE(items[2].launch);
    // A trailing empty argument after real words is kept as ''.
    EXPECT_EQ(items[2].launch->command, "srv --name ''");
}

TEST(ServerClassifier, TitlesAndMissingFolder) {
    struct Case {
        const char* name;
        Words args;
        std::optional<std::string> cwd;
        const char* title;
        std::optional<std::string> project;
    };
    // The same python3.11 process under four argument lists and working directories; the locator
    // always holds a pyproject.toml naming "shop" in /home/dev/shop.
    const Case cases[] = {
        {"python module", {"python3", "-m", "http.server", "8000"}, "/home/dev/site", "http.server", std::nullopt},
        {"no summary", {"python3"}, "/home/dev/site", "python3.11", std::nullopt},
        {"project of any kind", {"python3", "-m", "http.server"}, "/home/dev/shop/web", "shop (http.server)", "shop"},
        {"no folder", {"python3", "-m", "http.server"}, std::nullopt, "http.server", std::nullopt},
    };
    for (const auto& c : cases) {
        auto context = contextOf({{.pid = 200,
                                   .exe = "/usr/bin/python3.11",
                                   .args = c.args,
                                   .cwd = c.cwd,
                                   .ports = {8000},
                                   .env = {{"PATH", "/bin"}}}});
        auto locator = locatorWith({{"/home/dev/shop/pyproject.toml", "[project]\nname = \"shop\"\n"}});
        auto items = ServerClassifier::classify(context, locator);
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(items[0].title, c.title) << c.name;
        EXPECT_EQ(items[0].projectName, c.project) << c.name;
        // A launch spec exists exactly when the working directory is known, and so does the
        // signature's folder.
        EXPECT_EQ(items[0].launch.has_value(), c.cwd.has_value()) << c.name;
        EXPECT_EQ(items[0].signature.workingDirectory.has_value(), c.cwd.has_value()) << c.name;
    }
}

// 300 is claimed, so it neither seeds nor is gathered as a member.
TEST(ServerClassifier, ClaimedProcessesAreNeitherSeedsNorMembers) {
    auto context = contextOf(
        {
            {.pid = 200, .exe = "/opt/bin/app", .args = {"app"}, .ports = {7000}},
            {.pid = 300, .parent = 200, .exe = "/usr/bin/node", .args = {"node", "x.js"}, .ports = {3000}},
            {.pid = 310, .parent = 300, .exe = "/opt/bin/helper", .args = {"helper"}, .ports = {3001}},
        },
        {300});
    auto locator = locatorWith({});
    auto items = ServerClassifier::classify(context, locator);
    // 310 is unclaimed and listens: a root of its own, though hidden from 200's item by claimed 300.
    EXPECT_EQ(rootsOf(items), (std::vector<int32_t>{200, 310}));
    ASSERT_EQ(items.size(), 2u);
    // Gathering downwards stops at claimed 300, so 310 below it does not reach 200's item and 3000
    // and 3001 are not among its ports.
    EXPECT_EQ(pidsOf(items[0].members), (std::vector<int32_t>{200}));
    EXPECT_EQ(items[0].ports, (std::vector<uint16_t>{7000}));
}

TEST(ServerClassifier, VirtualMachinePlumbing) {
    // The executable's base name is exactly limactl.
    EXPECT_TRUE(ServerClassifier::isVirtualMachinePlumbing(make({.exe = "/x/limactl"})));
    // An argument containing a ".lima" folder marks plumbing whatever the executable is.
    EXPECT_TRUE(ServerClassifier::isVirtualMachinePlumbing(make({.exe = "/x/y", .args = {"y", "a/.lima/b"}})));
    EXPECT_FALSE(ServerClassifier::isVirtualMachinePlumbing(make({.exe = "/x/y"})));
    // The name test is case-sensitive, and "lima" without the dot does not count.
    EXPECT_FALSE(ServerClassifier::isVirtualMachinePlumbing(make({.exe = "/x/Limactl", .args = {"a/lima/b"}})));
}

} // namespace
} // namespace ruvo
