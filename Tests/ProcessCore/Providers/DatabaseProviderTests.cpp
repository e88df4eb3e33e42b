/*
 * Tests for the database provider. `displayName` turns an executable and its arguments into a
 * database label, or none. `items` turns a detection context into one detected item per server
 * root, carrying its title, signature, ports, members and launch spec. Each test builds a process
 * table with the test-support helpers `contextOf` and `make`, sometimes with pids already claimed,
 * and checks the roots, titles and launch commands that come back.
 */
#include "ProcessCore/Providers/DatabaseProvider.h"
#include "ProcessCore/Providers/ProviderTestSupport.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using namespace ruvo::testing;
using Words = std::vector<std::string>;

// The label comes from the arguments as well as the executable, and matching is case-sensitive:
// "Postgres" gives none. A beam.smp process is rabbitmq only when its -root path names rabbitmq. A
// redis-check-rdb binary counts as redis only when its first argument begins with redis-server,
// either as a retitled line followed by empty arguments or as a path. A directory that merely
// contains "postgres" is not enough.
TEST(DatabaseProvider, DisplayNames) {
    struct Case {
        std::string exe;
        Words args;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"/usr/lib/postgresql/15/bin/postgres", {"postgres", "-D", "/data"}, "postgres"},
        {"/opt/pg/bin/postmaster", {"postmaster"}, "postgres"},
        {"/usr/bin/memcached", {"memcached", "-p", "11211"}, "memcached"},
        {"/opt/homebrew/bin/influxd", {"influxd"}, "influxdb"},
        {"/opt/pg/bin/Postgres", {"Postgres"}, std::nullopt},
        {"/opt/erlang/erts/bin/beam.smp", {"beam.smp", "--", "-root", "/opt/rabbitmq"}, "rabbitmq"},
        {"/opt/erlang/erts/bin/beam.smp", {"beam.smp", "--", "-root", "/opt/app"}, std::nullopt},
        {"/opt/erlang/erts/bin/beam.smp", {"beam.smp", "-s", "Rabbit"}, std::nullopt},
        // Debian links redis-server to redis-check-rdb; the process still calls itself redis-server.
        {"/usr/bin/redis-check-rdb", {"redis-server *:6379", "", ""}, "redis"},
        {"/usr/bin/redis-check-rdb", {"/usr/bin/redis-server 127.0.0.1:6379", "", ""}, "redis"},
        {"/usr/bin/redis-check-rdb", {"/usr/bin/redis-server", "/etc/redis.conf"}, "redis"},
        {"/usr/bin/redis-check-rdb", {"/usr/bin/redis-check-rdb redis-server", ""}, std::nullopt},
        {"/opt/postgres data/bin/tool", {"/opt/postgres data/bin/tool", "-v"}, std::nullopt},
        {"/usr/bin/redis-check-rdb", {"redis-check-rdb", "dump.rdb"}, std::nullopt},
        {"/usr/bin/python3", {"python3", "-m", "http.server"}, std::nullopt},
        {"/usr/bin/cat", {}, std::nullopt},
    };
    // Every case uses pid 2. The executable is printed on failure because several cases share one
    // executable and only their arguments differ.
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseProvider::displayName(make({.pid = 2, .exe = c.exe, .args = c.args})), c.expected) << c.exe;
}

// Workers 210 and 220 and the grandchild gzip 230 all become members of the single item rooted at
// 200, and the item's ports are the union 5432 and 5433. In the signature, the home prefix
// /home/dev becomes ~ in both the arguments and the working directory. The launch spec keeps the
// real paths, quotes the argument that contains a space, and captures only PATH from the
// environment, not PORT.
TEST(DatabaseProvider, ServerWithWorkersIsOneItemRootedAtItsTopProcess) {
    const std::string postgres = "/usr/lib/postgresql/15/bin/postgres";
    auto context = contextOf({
        {.pid = 100, .exe = "/bin/zsh", .args = {"zsh"}},
        {.pid = 200,
         .parent = 100,
         .exe = postgres,
         .args = {postgres, "-D", "/home/dev/pg data"},
         .cwd = "/home/dev/db",
         .ports = {5432},
         .env = {{"PATH", "/usr/bin"}, {"PORT", "1"}}},
        {.pid = 210, .parent = 200, .exe = postgres, .args = {"postgres: checkpointer", "", ""}, .group = 200},
        {.pid = 220,
         .parent = 200,
         .exe = postgres,
         .args = {"postgres: walwriter", "", ""},
         .ports = {5433},
         .group = 200},
        {.pid = 230, .parent = 220, .exe = "/usr/bin/gzip", .args = {"gzip"}, .group = 200},
    });
    auto items = DatabaseProvider::items(context);
    ASSERT_EQ(items.size(), 1u);
    const DetectedItem& item = items[0];
    EXPECT_EQ(item.title, "postgres");
    EXPECT_EQ(item.signature,
              (ProcessSignature{ProcessCategory::database, Words{"postgres", "-D", "~/pg data"}, "~/db"}));
    EXPECT_EQ(item.id, item.signature.id());
    EXPECT_FALSE(item.projectName);
    EXPECT_EQ(item.commandLine, (Words{postgres, "-D", "/home/dev/pg data"}));
    EXPECT_EQ(item.ports, (std::vector<uint16_t>{5432, 5433}));
    EXPECT_EQ(item.startDate, Date{1200});
    EXPECT_EQ(item.root, (ProcessReference{200, Date{1200}}));
    EXPECT_EQ(pidsOf(item.members), (std::vector<int32_t>{200, 210, 220, 230}));
    EXPECT_EQ(item.processGroupID, 200);
    EXPECT_TRUE(item.isRunning);
    ASSERT_TRUE(item.launch);
    EXPECT_EQ(*item.launch,
              (LaunchSpec{postgres + " -D '/home/dev/pg data'", "/home/dev/db", {}, std::string("/usr/bin")}));
}

// Roots come back in pid order whatever the table order: 300 listed before 200 still yields 200,
// 300. A claimed parent is no item and stops the upward walk, so 200 becomes the root and takes in
// 300. A parent with the same name but another executable path is not merged. The beam.smp pair
// yields no item at all.
TEST(DatabaseProvider, RootsAndTheirOrder) {
    struct Case {
        const char* name;
        std::vector<Proc> table;
        std::vector<int32_t> claimed;
        std::vector<int32_t> roots;
    };
    const std::string redis = "/opt/bin/redis-server";
    const Case cases[] = {
        {"two independent servers",
         {{.pid = 300, .exe = redis, .args = {"redis-server"}}, {.pid = 200, .exe = redis, .args = {"redis-server"}}},
         {},
         {200, 300}},
        {"claimed parent stops the walk",
         {{.pid = 100, .exe = redis, .args = {"redis-server"}},
          {.pid = 200, .parent = 100, .exe = redis, .args = {"redis-server"}},
          {.pid = 300, .parent = 200, .exe = redis, .args = {"redis-server"}}},
         {100},
         {200}},
        {"same name, other path",
         {{.pid = 100, .exe = "/usr/bin/redis-server", .args = {"redis-server"}},
          {.pid = 200, .parent = 100, .exe = redis, .args = {"redis-server"}}},
         {},
         {100, 200}},
        {"only a worker names the server",
         {{.pid = 100, .exe = "/opt/erts/beam.smp", .args = {"beam.smp"}},
          {.pid = 200, .parent = 100, .exe = "/opt/erts/beam.smp", .args = {"beam.smp", "rabbit@host"}}},
         {},
         {}},
        {"claimed server", {{.pid = 100, .exe = redis, .args = {"redis-server"}}}, {100}, {}},
    };
    // Claimed pids are passed to `contextOf`, so the provider sees them as already taken by an
    // earlier classifier.
    for (const auto& c : cases)
        EXPECT_EQ(rootsOf(DatabaseProvider::items(contextOf(c.table, c.claimed))), c.roots) << c.name;
}

// When the first argument holds a whole retitled line followed by empty arguments, the command as
// started is lost, so no launch command is given, though the item is still titled and running. A
// real trailing empty argument, as in mysqld --init-file, survives and is quoted as ''.
TEST(DatabaseProvider, ServerThatOverwroteItsCommandHasNoLaunchCommand) {
    struct Case {
        const char* name;
        Proc process;
        const char* title;
        std::optional<std::string> launch; // absent: none
    };
    const std::map<std::string, std::string> path{{"PATH", "/usr/bin"}};
    const Case cases[] = {
        {"retitled redis",
         {.pid = 100, .exe = "/usr/bin/redis-check-rdb", .args = {"redis-server *:6379", "", "", ""}, .cwd = "/srv"},
         "redis",
         std::nullopt},
        {"retitled by its path",
         {.pid = 100,
          .exe = "/usr/bin/redis-check-rdb",
          .args = {"/usr/bin/redis-server 127.0.0.1:6379", ""},
          .cwd = "/srv"},
         "redis",
         std::nullopt},
        {"real final empty argument",
         {.pid = 100, .exe = "/usr/sbin/mysqld", .args = {"mysqld", "--init-file", ""}, .cwd = "/srv", .env = path},
         "mysql",
         "mysqld --init-file ''"},
        {"command line as started",
         {.pid = 100, .exe = "/usr/bin/redis-server", .args = {"redis-server", "/etc/redis.conf"}, .cwd = "/srv"},
         "redis",
         "redis-server /etc/redis.conf"},
    };
    for (const auto& c : cases) {
        auto items = DatabaseProvider::items(contextOf({c.process}));
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(items[0].title, c.title) << c.name;
        EXPECT_TRUE(items[0].isRunning) << c.name;
        // A missing launch is mapped to nullopt so both kinds of expected value compare in one
        // expression.
        EXPECT_EQ(items[0].launch ? std::optional(items[0].launch->command) : std::nullopt, c.launch) << c.name;
    }
}

// A server inside an app bundle gets the outermost bundle's name in its title:
// Stack.app/Contents/Data.app gives "Stack". Without a working directory there is no launch spec
// and no signature directory. With no environment, mysqld's launch captures no PATH.
TEST(DatabaseProvider, BundleNameAndMissingFolder) {
    auto context = contextOf({
        {.pid = 200, .exe = "/Applications/Postgres.app/Contents/Versions/15/bin/postgres", .args = {"postgres"}},
        {.pid = 300,
         .exe = "/Applications/Stack.app/Contents/Data.app/bin/mysqld",
         .args = {"mysqld"},
         .cwd = "/var/db"},
    });
    auto items = DatabaseProvider::items(context);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "postgres (Postgres)");
    EXPECT_FALSE(items[0].launch);
    EXPECT_FALSE(items[0].signature.workingDirectory);
    EXPECT_EQ(items[1].title, "mysql (Stack)");
    ASSERT_TRUE(items[1].launch);
    EXPECT_EQ(items[1].launch->command, "mysqld");
    EXPECT_EQ(items[1].launch->workingDirectory, "/var/db");
    EXPECT_FALSE(items[1].launch->capturedPath);
    EXPECT_EQ(items[1].signature.workingDirectory, "/var/db");
}

} // namespace
} // namespace ruvo
