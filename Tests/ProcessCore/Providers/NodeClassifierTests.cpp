/*
 * Tests NodeClassifier, which gathers JavaScript runtimes and package managers found in a
 * detection context into items. Process tables are written as Proc literals and turned into a
 * context by contextOf; locatorWith supplies fake project files by path. The tests follow classify
 * from its seeds, through the walk up to a root and the gathering of descendants, to the building
 * of title, signature, ports, process group and launch spec. They also test root, launchSpec,
 * isPackageManager, isTooling and isScriptProcess on their own.
 */
#include "ProcessCore/Providers/NodeClassifier.h"
#include "ProcessCore/Providers/ProviderTestSupport.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using namespace ruvo::testing;
using Words = std::vector<std::string>;

// A package.json named "shop", so any working folder in or below /home/dev/shop finds this
// project.
const std::map<std::string, std::string> shopProject{{"/home/dev/shop/package.json", R"({"name":"shop"})"}};

// A terminal's zsh runs npm, npm runs the script through sh, and sh runs node, which listens.
std::vector<Proc> packageScript() {
    // npm's arguments are one string padded with empty ones, like a process that renamed itself.
    // Its PATH and PORT feed the launch spec. sh and node sit in group 200, npm's own pid.
    return {
        {.pid = 100, .parent = 1, .exe = "/bin/zsh", .args = {"-zsh"}, .cwd = "/home/dev"},
        {.pid = 200,
         .parent = 100,
         .exe = "/usr/bin/node",
         .args = {"npm run dev", "", ""},
         .cwd = "/home/dev/shop",
         .env = {{"PATH", "/usr/bin:/bin"}, {"PORT", "3000"}, {"TERM", "x"}}},
        {.pid = 300,
         .parent = 200,
         .exe = "/usr/bin/dash",
         .args = {"sh", "-c", "node server.js"},
         .cwd = "/home/dev/shop",
         .env = {{"npm_lifecycle_event", "dev"}},
         .group = 200},
        {.pid = 400,
         .parent = 300,
         .exe = "/usr/bin/node",
         .args = {"node", "server.js"},
         .cwd = "/home/dev/shop",
         .ports = {3000},
         .env = {{"npm_lifecycle_event", "dev"}},
         .group = 200},
    };
}

// The chain from npm down becomes one item rooted at npm; zsh stays out. The title joins the
// project and the lifecycle event. The launch spec keeps PORT and drops TERM, and npm's PATH
// becomes the captured path. Group 200 is given because no process outside the item shares it.
TEST(NodeClassifier, PackageScriptIsOneItemRootedAtThePackageManager) {
    auto context = contextOf(packageScript());
    auto locator = locatorWith(shopProject);
    auto items = NodeClassifier::classify(context, locator);
    ASSERT_EQ(items.size(), 1u);
    const DetectedItem& item = items[0];
    EXPECT_EQ(pidsOf(item.members), (std::vector<int32_t>{200, 300, 400}));
    EXPECT_EQ(item.root, (ProcessReference{200, Date{1200}}));
    EXPECT_EQ(item.title, "shop (dev)");
    EXPECT_EQ(item.projectName, "shop");
    EXPECT_EQ(item.ports, (std::vector<uint16_t>{3000}));
    EXPECT_EQ(item.signature, (ProcessSignature{ProcessCategory::node, Words{"npm", "run", "dev"}, "~/shop"}));
    EXPECT_EQ(item.id, item.signature.id());
    EXPECT_EQ(item.commandLine, (Words{"npm", "run", "dev"}));
    EXPECT_EQ(item.startDate, Date{1200});
    EXPECT_EQ(item.processGroupID, 200);
    EXPECT_TRUE(item.isRunning);
    EXPECT_FALSE(item.providerID);
    EXPECT_FALSE(item.handle);
    ASSERT_TRUE(item.launch);
    EXPECT_EQ(*item.launch, (LaunchSpec{"npm run dev", "/home/dev/shop", {{"PORT", "3000"}}, "/usr/bin:/bin"}));
}

// npm started as "node …/npm-cli.js run dev" is still seen as the package manager. The signature
// and launch command are rebuilt as "npm run dev", while commandLine keeps the raw arguments.
TEST(NodeClassifier, PackageManagerRunThroughItsScriptIsStillThePackageManager) {
    auto table = packageScript();
    table[1].args = {"node", "/usr/lib/node_modules/npm/bin/npm-cli.js", "run", "dev"};
    auto context = contextOf(table);
    auto locator = locatorWith(shopProject);
    auto items = NodeClassifier::classify(context, locator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].root->pid, 200);
    EXPECT_EQ(items[0].signature.command, (Words{"npm", "run", "dev"}));
    EXPECT_EQ(items[0].launch->command, "npm run dev");
    EXPECT_EQ(items[0].commandLine, table[1].args);
}

// A node process under bash becomes an item only with a listening port, an enclosing node project
// or an npm_lifecycle_event. The title is then the script's basename, the project with it, or the
// event alone.
TEST(NodeClassifier, RuntimeStartedFromATerminalNeedsAPortAProjectOrAScript) {
    struct Case {
        const char* name;
        std::vector<uint16_t> ports;
        const char* cwd;
        std::map<std::string, std::string> env;
        bool expected;
        const char* title;
    };
    const Case cases[] = {
        {"nothing", {}, "/home/dev/scratch", {}, false, ""},
        {"port", {8080}, "/home/dev/scratch", {}, true, "server.js"},
        {"project", {}, "/home/dev/shop/src", {}, true, "shop (server.js)"},
        {"script", {}, "/home/dev/scratch", {{"npm_lifecycle_event", "watch"}}, true, "watch"},
        // A nearer project of another kind hides the node project around it.
        {"go inside node", {}, "/home/dev/shop/tool", {}, false, ""},
    };
    // A go.mod in shop/tool is nearer than shop's package.json, so that folder finds no node
    // project. With no port and no script either, it gives nothing.
    auto files = shopProject;
    files["/home/dev/shop/tool/go.mod"] = "module tool\n";
    for (const auto& c : cases) {
        auto context = contextOf({
            {.pid = 100, .exe = "/bin/bash", .args = {"bash"}},
            {.pid = 200,
             .parent = 100,
             .exe = "/usr/bin/node",
             .args = {"node", "server.js"},
             .cwd = c.cwd,
             .ports = c.ports,
             .env = c.env},
        });
        auto locator = locatorWith(files);
        auto items = NodeClassifier::classify(context, locator);
        ASSERT_EQ(items.size(), c.expected ? 1u : 0u) << c.name;
        if (c.expected) {
            EXPECT_EQ(items[0].root->pid, 200) << c.name;
            EXPECT_EQ(pidsOf(items[0].members), (std::vector<int32_t>{200})) << c.name;
            EXPECT_EQ(items[0].title, c.title) << c.name;
        }
    }
}

// Processes started by an application bundle, or run from its Contents, give no item, unless run
// from a Frameworks folder. Editor helpers (--stdio, tsserver, copilot) give none even with a
// port. A globally installed package needs a port.
TEST(NodeClassifier, ApplicationBundlesAndToolingGiveNoItems) {
    const SeedCase cases[] = {
        {"started by an application",
         "/Applications/Editor.app/Contents/MacOS/Editor",
         "/usr/bin/node",
         {"node", "server.js"},
         {3000},
         false},
        {"runs from an application",
         "/bin/bash",
         "/Applications/Editor.app/Contents/Resources/node",
         {"node", "server.js"},
         {3000},
         false},
        {"runs from a framework",
         "/bin/bash",
         "/Applications/Editor.app/Contents/Frameworks/Kit.framework/Versions/A/node",
         {"node", "server.js"},
         {3000},
         true},
        {"language server over stdio", "/bin/bash", "/usr/bin/node", {"node", "server.js", "--stdio"}, {3000}, false},
        {"tsserver", "/bin/bash", "/usr/bin/node", {"node", "/x/typescript/lib/tsserver.js"}, {3000}, false},
        {"copilot", "/bin/bash", "/usr/bin/node", {"node", "/x/copilot/agent.js"}, {3000}, false},
        {"global tool without ports",
         "/bin/bash",
         "/usr/bin/node",
         {"node", "/usr/local/lib/node_modules/serve/bin/serve.js"},
         {},
         false},
        {"global tool with a port",
         "/bin/bash",
         "/usr/bin/node",
         {"node", "/usr/local/lib/node_modules/serve/bin/serve.js"},
         {5000},
         true},
        {"plain node", "/bin/bash", "/usr/bin/node", {"node", "server.js"}, {3000}, true},
    };
    for (const auto& c : cases) {
        auto context = seedContext(c, "/home/dev/scratch");
        auto locator = locatorWith({});
        EXPECT_EQ(NodeClassifier::classify(context, locator).size(), c.expected ? 1u : 0u) << c.name;
    }
}

// pnpm under a global node_modules counts as a package manager and not as tooling, so it roots an
// item titled from the project and its "dev" argument.
TEST(NodeClassifier, GloballyInstalledPackageManagerIsNeverTooling) {
    RawProcess pnpm = make(
        {.pid = 5, .exe = "/usr/bin/node", .args = {"node", "/usr/local/lib/node_modules/pnpm/bin/pnpm.cjs", "dev"}});
    EXPECT_TRUE(NodeClassifier::isPackageManager(pnpm));
    EXPECT_FALSE(NodeClassifier::isTooling(pnpm, false));
    auto context = contextOf({{.pid = 200, .exe = "/usr/bin/node", .args = pnpm.arguments, .cwd = "/home/dev/shop"}});
    auto locator = locatorWith(shopProject);
    auto items = NodeClassifier::classify(context, locator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "shop (dev)");
}

// eslintServer.js counts as tooling: the walk up from 300 stops beneath it, so 300 is its own
// root, and the tooling process gives no item.
TEST(NodeClassifier, WalkStopsBelowToolingSoTheScriptBelowIsItsOwnRoot) {
    auto context = contextOf({
        {.pid = 100, .exe = "/bin/bash", .args = {"bash"}},
        {.pid = 200, .parent = 100, .exe = "/usr/bin/node", .args = {"node", "/x/eslintServer.js"}},
        {.pid = 300,
         .parent = 200,
         .exe = "/usr/bin/node",
         .args = {"node", "dev.js"},
         .cwd = "/home/dev/a",
         .ports = {4000}},
    });
    EXPECT_EQ(NodeClassifier::root(*context.process(300), context).pid, 300);
    auto locator = locatorWith({});
    auto items = NodeClassifier::classify(context, locator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].root->pid, 300);
}

// 100's item is built first and takes every descendant, 300 and 400 included. So 300, a root in
// its own right, is skipped, and the item's ports hold both 4000 and 4001.
TEST(NodeClassifier, RootThatIsAMemberOfAnEarlierItemIsSkipped) {
    // 300 is a root of its own (the tooling between stops its walk) but already belongs to 100's item.
    auto context = contextOf({
        {.pid = 50, .exe = "/bin/bash", .args = {"bash"}},
        {.pid = 100,
         .parent = 50,
         .exe = "/usr/bin/node",
         .args = {"node", "main.js"},
         .cwd = "/home/dev/a",
         .ports = {4000}},
        {.pid = 200, .parent = 100, .exe = "/usr/bin/node", .args = {"node", "x", "--node-ipc"}},
        {.pid = 300,
         .parent = 200,
         .exe = "/usr/bin/node",
         .args = {"node", "worker.js"},
         .cwd = "/home/dev/b",
         .ports = {4001}},
        {.pid = 400, .parent = 300, .exe = "/usr/bin/node", .args = {"node", "child.js"}},
    });
    auto locator = locatorWith({});
    auto items = NodeClassifier::classify(context, locator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].root->pid, 100);
    EXPECT_EQ(pidsOf(items[0].members), (std::vector<int32_t>{100, 200, 300, 400}));
    EXPECT_EQ(items[0].ports, (std::vector<uint16_t>{4000, 4001}));
}

// root climbs through parents that are package managers or runtimes. It crosses a shell only when
// the process above that shell is a package manager. It stops at a claimed process, even one
// behind a shell, at a missing parent, and at a process that is its own parent.
TEST(NodeClassifier, RootWalk) {
    struct Case {
        const char* name;
        std::vector<Proc> table;
        std::vector<int32_t> claimed;
        int32_t from;
        int32_t expected;
    };
    const Case cases[] = {
        {"package manager through its shell",
         {{.pid = 10, .exe = "/bin/zsh", .args = {"zsh"}},
          {.pid = 20, .parent = 10, .exe = "/usr/bin/node", .args = {"pnpm", "dev"}},
          {.pid = 30, .parent = 20, .exe = "/bin/bash", .args = {"bash", "-c", "vite"}},
          {.pid = 40, .parent = 30, .exe = "/usr/bin/node", .args = {"node", "/p/node_modules/.bin/vite"}}},
         {},
         40,
         20},
        {"shell below something that is no package manager",
         {{.pid = 10, .exe = "/bin/zsh", .args = {"zsh"}},
          {.pid = 30, .parent = 10, .exe = "/bin/sh", .args = {"sh", "-c", "node a.js"}},
          {.pid = 40, .parent = 30, .exe = "/usr/bin/node", .args = {"node", "a.js"}}},
         {},
         40,
         40},
        {"shell below a runtime that runs no package manager",
         {{.pid = 20, .exe = "/usr/bin/node", .args = {"node", "build.js"}},
          {.pid = 30, .parent = 20, .exe = "/bin/sh", .args = {"sh", "-c", "node a.js"}},
          {.pid = 40, .parent = 30, .exe = "/usr/bin/node", .args = {"node", "a.js"}}},
         {},
         40,
         40},
        {"claimed parent",
         {{.pid = 20, .exe = "/usr/bin/node", .args = {"npm", "start"}},
          {.pid = 40, .parent = 20, .exe = "/usr/bin/node", .args = {"node", "a.js"}}},
         {20},
         40,
         40},
        {"claimed grandparent behind the shell",
         {{.pid = 20, .exe = "/usr/bin/node", .args = {"npm", "start"}},
          {.pid = 30, .parent = 20, .exe = "/bin/sh", .args = {"sh"}},
          {.pid = 40, .parent = 30, .exe = "/usr/bin/node", .args = {"node", "a.js"}}},
         {20},
         40,
         40},
        {"runtime chain",
         {{.pid = 20, .exe = "/usr/bin/bun", .args = {"bun", "x"}},
          {.pid = 40, .parent = 20, .exe = "/usr/bin/node", .args = {"node", "a.js"}}},
         {},
         40,
         20},
        {"missing parent", {{.pid = 40, .parent = 39, .exe = "/usr/bin/node", .args = {"node", "a.js"}}}, {}, 40, 40},
        {"own parent", {{.pid = 40, .parent = 40, .exe = "/usr/bin/node", .args = {"node", "a.js"}}}, {}, 40, 40},
    };
    for (const auto& c : cases) {
        // The second argument to contextOf lists the pids that count as claimed.
        auto context = contextOf(c.table, c.claimed);
        EXPECT_EQ(NodeClassifier::root(*context.process(c.from), context).pid, c.expected) << c.name;
    }
}

// The npm_lifecycle_event of a python3 descendant titles the item, though the root runs "node
// serve.js" and python3 is no node process.
TEST(NodeClassifier, LifecycleEventOfADescendantIsTheSummary) {
    auto context = contextOf({
        {.pid = 100, .exe = "/bin/bash", .args = {"bash"}},
        {.pid = 200, .parent = 100, .exe = "/usr/bin/node", .args = {"node", "serve.js"}},
        {.pid = 300,
         .parent = 200,
         .exe = "/usr/bin/python3",
         .args = {"python3", "x.py"},
         .env = {{"npm_lifecycle_event", "start"}}},
    });
    auto locator = locatorWith({});
    auto items = NodeClassifier::classify(context, locator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "start");
    EXPECT_FALSE(items[0].projectName);
    // No member knows its folder: no project, no launch spec, no folder in the signature.
    EXPECT_FALSE(items[0].launch);
    EXPECT_FALSE(items[0].signature.workingDirectory);
}

// An unnamed package gives a title of just the project. With no project, the title is the
// runtime's name, and /tmp stays absolute in the signature because it lies outside home.
TEST(NodeClassifier, TitlesWithoutSummary) {
    auto projectContext = contextOf({{.pid = 200, .exe = "/usr/bin/node", .args = {"npm"}, .cwd = "/home/dev/shop"}});
    auto locator = locatorWith({{"/home/dev/shop/package.json", "{}"}});
    auto items = NodeClassifier::classify(projectContext, locator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "shop"); // an unnamed package takes its folder's name
    EXPECT_EQ(items[0].projectName, "shop");

    auto bare = contextOf({{.pid = 200, .exe = "/usr/bin/node", .args = {"node"}, .cwd = "/tmp", .ports = {9229}}});
    auto none = locatorWith({});
    items = NodeClassifier::classify(bare, none);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "node");
    EXPECT_EQ(items[0].signature.workingDirectory, "/tmp");
}

// npm has no working folder of its own, so its signature, title and launch spec take
// /home/dev/shop from the member that has one.
TEST(NodeClassifier, RootWithoutFolderBorrowsTheFirstMembersFolder) {
    auto context = contextOf({
        {.pid = 200, .exe = "/usr/bin/node", .args = {"npm", "run", "dev"}},
        {.pid = 300,
         .parent = 200,
         .exe = "/usr/bin/node",
         .args = {"node", "/home/dev/shop/a.js"},
         .cwd = "/home/dev/shop",
         .ports = {3000}},
    });
    auto locator = locatorWith(shopProject);
    auto items = NodeClassifier::classify(context, locator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].signature.workingDirectory, "~/shop");
    EXPECT_EQ(items[0].title, "shop (dev)");
    ASSERT_TRUE(items[0].launch);
    EXPECT_EQ(items[0].launch->workingDirectory, "/home/dev/shop");
}

// Each argument is quoted for a POSIX shell: single quotes around a word with a space or a quote,
// and '\'' for a quote inside. The environment comes from the first member carrying PATH: pid 3,
// not 2 or 4. From it PORT, NODE_ENV and NODE_OPTIONS are kept, npm_lifecycle_event and
// VIRTUAL_ENV are dropped, and its PATH becomes the captured path.
TEST(NodeClassifier, LaunchSpecTakesOnlyTheNodeVariablesOfTheFirstMemberWithASearchPath) {
    RawProcess root = make({.pid = 1,
                            .exe = "/usr/bin/node",
                            .args = {"/usr/local/bin/node", "/home/dev/shop/my server.js", "--flag=it's"},
                            .env = {{"PORT", "1"}}});
    std::vector<RawProcess> members{
        root,
        make({.pid = 2, .env = {{"HOST", "h2"}}}),
        make({.pid = 3,
              .env = {{"PATH", "/p3"},
                      {"PORT", "3"},
                      {"NODE_ENV", "development"},
                      {"NODE_OPTIONS", "--inspect"},
                      {"npm_lifecycle_event", "dev"},
                      {"VIRTUAL_ENV", "/v"}}}),
        make({.pid = 4, .env = {{"PATH", "/p4"}, {"HOST", "h4"}}}),
    };
    LaunchSpec spec = NodeClassifier::launchSpec(root, members, "/home/dev/shop", home);
    EXPECT_EQ(spec.command, "/usr/local/bin/node '/home/dev/shop/my server.js' '--flag=it'\\''s'");
    EXPECT_EQ(spec.workingDirectory, "/home/dev/shop");
    EXPECT_EQ(spec.environment, (std::map<std::string, std::string>{
                                    {"PORT", "3"}, {"NODE_ENV", "development"}, {"NODE_OPTIONS", "--inspect"}}));
    EXPECT_EQ(spec.capturedPath, "/p3");

    // No member has a search path: the root's own variables, and no captured path.
    LaunchSpec fallback = NodeClassifier::launchSpec(root, {root, members[1]}, "/home/dev/shop", home);
    EXPECT_EQ(fallback.environment, (std::map<std::string, std::string>{{"PORT", "1"}}));
    EXPECT_FALSE(fallback.capturedPath);
}

// A script name with spaces, taken from a member's npm_lifecycle_event and found after the package
// manager and its options, is quoted as one word. Words after it stay as arguments. With no
// matching name, or no package manager, the words pass through unchanged.
TEST(NodeClassifier, LaunchCommandNamesAScriptWithSpacesAsOneWord) {
    struct Case {
        Words arguments;
        std::string script; // the lifecycle event a member carries
        std::string command;
    };
    const Case cases[] = {
        {{"npm run my dev", "", ""}, "my dev", "npm run 'my dev'"},
        {{"npm run my dev -- --port 3000", ""}, "my dev", "npm run 'my dev' -- --port 3000"},
        {{"npm --silent run my dev", ""}, "my dev", "npm --silent run 'my dev'"},
        {{"npm", "run", "my dev"}, "my dev", "npm run 'my dev'"}, // not retitled: already one word
        {{"npm run my dev", ""}, "my", "npm run my dev"},         // the script "my" with the argument dev
        {{"pnpm run build  all", ""}, "build  all", "pnpm run 'build  all'"},
        {{"yarn it's on", ""}, "it's on", "yarn 'it'\\''s on'"},
        {{"node", "server.js", "my", "dev"}, "my dev", "node server.js my dev"}, // no package manager
    };
    for (const auto& c : cases) {
        RawProcess root = make({.pid = 1, .exe = "/usr/bin/node", .args = c.arguments, .env = {{"PATH", "/usr/bin"}}});
        RawProcess script = make({.pid = 2, .env = {{"npm_lifecycle_event", c.script}}});
        EXPECT_EQ(NodeClassifier::launchSpec(root, {root, script}, "/home/dev/shop", home).command, c.command)
            << ::testing::PrintToString(c.arguments);
    }

    // The same path through classify: both the title and the launch command use the script name
    // "my dev".
    auto table = packageScript();
    table[1].args = {"npm run my dev", "", ""};
    table[2].env = {{"npm_lifecycle_event", "my dev"}};
    table[3].env = {{"npm_lifecycle_event", "my dev"}};
    auto context = contextOf(table);
    auto locator = locatorWith(shopProject);
    auto items = NodeClassifier::classify(context, locator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "shop (my dev)");
    ASSERT_TRUE(items[0].launch);
    EXPECT_EQ(items[0].launch->command, "npm run 'my dev'");
}

// Ports from all members are merged, cut to one of each and sorted, so {3000, 80} and {3000, 443}
// give 80, 443, 3000.
TEST(NodeClassifier, PortsAreSortedOnceAndGroupIsExclusive) {
    auto table = packageScript();
    table[2].ports = {3000, 80};
    table[3].ports = {3000, 443};
    auto context = contextOf(table);
    auto locator = locatorWith(shopProject);
    auto items = NodeClassifier::classify(context, locator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].ports, (std::vector<uint16_t>{80, 443, 3000}));
    EXPECT_EQ(items[0].processGroupID, 200);

    // A process outside the item shares the group: stopping the group would hit it too.
    table.push_back({.pid = 500, .parent = 1, .exe = "/usr/bin/tail", .args = {"tail"}, .group = 200});
    auto shared = contextOf(table);
    items = NodeClassifier::classify(shared, locator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items[0].processGroupID);

    // Nor is the application's own group ever given.
    auto own = contextOf(packageScript(), {}, 200);
    items = NodeClassifier::classify(own, locator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items[0].processGroupID);
}

TEST(NodeClassifier, ClaimedProcessesAreNeitherSeedsNorMembers) {
    auto context = contextOf(packageScript(), {300});
    auto locator = locatorWith(shopProject);
    auto items = NodeClassifier::classify(context, locator);
    // npm keeps only itself (sh is claimed and hides node); node is a root of its own.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(pidsOf(items[0].members), (std::vector<int32_t>{200}));
    EXPECT_EQ(pidsOf(items[1].members), (std::vector<int32_t>{400}));
    // npm itself listens on nothing, so once its children are split off, its item has no ports.
    EXPECT_TRUE(items[0].ports.empty());
}

// Node runtimes, deno and package managers count, judged by the executable, or for /usr/bin/env by
// the first argument's basename. The match is case-sensitive, and python3 and cat are not script
// processes.
TEST(NodeClassifier, ScriptProcessTests) {
    struct Case {
        std::string exe;
        Words args;
        bool expected;
    };
    const Case cases[] = {
        {"/usr/bin/node", {}, true},
        {"/opt/deno", {"deno", "run"}, true},
        {"/usr/bin/env", {"/usr/local/bin/yarn", "dev"}, true},
        {"/usr/bin/env", {"bunx", "vite"}, true},
        {"/usr/bin/python3", {"python3", "-m", "http.server"}, false},
        {"/usr/bin/Node", {"Node"}, false},
        {"/usr/bin/cat", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NodeClassifier::isScriptProcess(make({.pid = 2, .exe = c.exe, .args = c.args})), c.expected) << c.exe;
}

} // namespace
} // namespace ruvo
