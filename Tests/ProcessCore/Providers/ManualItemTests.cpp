/*
 * Tests ManualItem's static helpers, which turn a typed command and folder into words, a category,
 * a provider id, a signature, a title and a package manager. Also tests DatabaseProvider's fixed
 * table of known servers. Each test is a table of inputs and expected outputs. Only the lock-file
 * test touches the disk, writing empty files into a temporary folder.
 */
#include "ProcessCore/Providers/DatabaseProvider.h"
#include "ProcessCore/Providers/ManualItem.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using Words = std::vector<std::string>;
using ruvo::testing::TemporaryFolder;

// Words are split as a shell would split them. Blanks separate words, and so do the ideographic
// and no-break spaces. Quotes group text and then vanish. A backslash escapes the next character
// outside single quotes, and an unclosed double quote runs to the end. A word begun by quotes
// stays even when it is empty, so "x ''" gives {"x", ""}.
TEST(ManualItem, Words) {
    const std::pair<std::string, Words> cases[] = {
        {"npm run dev", {"npm", "run", "dev"}},
        {"  npm   run\tdev \n", {"npm", "run", "dev"}},
        {"", {}},
        {" \t\n", {}},
        {"echo \"a b\" 'c d'", {"echo", "a b", "c d"}},
        {"echo a\\ b", {"echo", "a b"}},
        {"x ''", {"x", ""}},
        {"x \"\"y", {"x", "y"}},
        {"abc\\", {"abc"}},
        {"abc \\", {"abc"}}, // a trailing lone backslash is dropped
        {"abc\t\\", {"abc"}},
        {"\\", {}},
        {"x '' \\", {"x", ""}},
        {"x ''\\", {"x", ""}}, // a word begun by quotes stays
        {"a\\\\", {"a\\"}},    // an escaped backslash is no lone one
        {"a \\\\", {"a", "\\"}},
        {"say \"a \\\"quoted\\\" word\"", {"say", "a \"quoted\" word"}},
        {"say 'a\\b'", {"say", "a\\b"}},
        {"say 'it\"s'", {"say", "it\"s"}},
        {"say \"open  to the end", {"say", "open  to the end"}},
        {"a\xE3\x80\x80"
         "b",
         {"a", "b"}}, // ideographic space separates
        {"a\xC2\xA0"
         "b",
         {"a", "b"}},                        // so does a no-break space
        {"e\xCC\x81 x", {"e\xCC\x81", "x"}}, // a combining mark stays with its letter
        {"\\'x'", {"'x"}},                   // an escaped quote opens nothing
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ManualItem::words(text), expected) << text;
}

// A known database server is matched exactly, so "Redis-Server" is only a server. Names such as
// pnpm, vite or tsx give node. So does a package.json, unless the first word is a script runtime
// such as python3, ruby or Node, in any case.
TEST(ManualItem, SuggestedCategory) {
    struct Case {
        const char* command;
        bool packageJSON;
        const char* expected;
    };
    const Case cases[] = {
        {"/usr/local/bin/postgres -D data", false, "database"},
        {"redis-server", true, "database"},
        {"Redis-Server", false, "server"},
        {"python3 app.py", true, "server"},
        {"make dev", true, "node"},
        {"make dev", false, "server"},
        {"", true, "node"},
        {"   ", false, "server"},
        {"pnpm dev", false, "node"},
        {"/opt/bin/vite --port 3000", false, "node"},
        {"tsx watch src/index.ts", false, "node"},
        {"ruby server.rb", true, "server"},
        {"Node server.js", true, "server"}, // a script runtime whatever its case, even in a node project
    };
    for (const auto& c : cases)
        EXPECT_EQ(ManualItem::suggestedCategory(c.command, c.packageJSON).rawValue, c.expected) << c.command;
}

// Only node and database have providers of their own. Every other category, unknown or empty ones
// too, goes to ListeningServerProvider.
TEST(ManualItem, ProviderIDs) {
    const std::pair<const char*, const char*> cases[] = {
        {"node", "NodeProvider"},
        {"database", "DatabaseProvider"},
        {"server", "ListeningServerProvider"},
        {"docker", "ListeningServerProvider"},
        {"kubernetes", "ListeningServerProvider"},
        {"something-new", "ListeningServerProvider"},
        {"", "ListeningServerProvider"},
    };
    for (const auto& [category, expected] : cases)
        EXPECT_EQ(ManualItem::providerID(ProcessCategory(category)), expected) << category;
}

// The home passed in becomes "~", but only at a path boundary: "/Users/devops" keeps its form
// under the home "/Users/dev". A path on the first word is cut to its basename, and a node runtime
// in front of a node_modules/.bin script is dropped. A script path inside the folder loses that
// folder, even when quoted with a space.
TEST(ManualItem, Signature) {
    struct Case {
        const char* command;
        const char* directory;
        Words words;
        const char* workingDirectory;
    };
    const Case cases[] = {
        {"npm run dev", "/Users/dev/app", {"npm", "run", "dev"}, "~/app"},
        {"npm run dev", "/srv/app", {"npm", "run", "dev"}, "/srv/app"},
        {"npm start", "/Users/dev", {"npm", "start"}, "~"},
        {"./bin/server", "/Users/devops/x", {"server"}, "/Users/devops/x"},
        {"node /Users/dev/app/node_modules/.bin/vite --port 5173",
         "/Users/dev/app",
         {"vite", "--port", "5173"},
         "~/app"},
        {"redis-server /Users/dev/redis.conf", "/tmp", {"redis-server", "~/redis.conf"}, "/tmp"},
        {"python3 '/Users/dev/my app/manage.py'", "/Users/dev/my app", {"python3", "manage.py"}, "~/my app"},
    };
    for (const auto& c : cases) {
        auto signature = ManualItem::signature(c.command, c.directory, ProcessCategory::server, "/Users/dev");
        EXPECT_EQ(signature, (ProcessSignature{ProcessCategory::server, c.words, std::string(c.workingDirectory)}))
            << c.command;
    }
    // The identity a provider would give the running command: same layout, same id.
    EXPECT_EQ(ManualItem::signature("npm run dev", "/p", ProcessCategory::node, "/h").id(),
              (ProcessSignature{ProcessCategory::node, {"npm", "run", "dev"}, "/p"}).id());
}

// The title is the project name, or else the folder's last part (a trailing slash is ignored). It
// is followed by a summary in brackets: the script of "npm run", the module after -m, cargo's
// subcommand, or a script's basename. An empty project name leaves only the summary. A bare "npm"
// or an empty command has no summary.
TEST(ManualItem, DefaultTitle) {
    struct Case {
        const char* command;
        const char* directory;
        std::optional<std::string> projectName;
        const char* expected;
    };
    const Case cases[] = {
        {"npm run dev", "/Users/dev/shop", std::nullopt, "shop (dev)"},
        {"npm run dev", "/Users/dev/shop", "storefront", "storefront (dev)"},
        {"npm", "/Users/dev/shop", std::nullopt, "shop"},
        {"npm run dev", "/Users/dev/shop", "", "dev"},
        {"", "/Users/dev/shop", std::nullopt, "shop"},
        {"python3 -m http.server 8000", "/srv/site", std::nullopt, "site (http.server)"},
        {"cargo watch -x run", "/srv/api/", std::nullopt, "api (cargo watch)"},
        {"node /opt/app/server.js", "/srv/x", std::nullopt, "x (server.js)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ManualItem::defaultTitle(c.command, c.directory, c.projectName), c.expected) << c.command;
}

// Each case gets its own subfolder: p0, p1 and so on. pnpm wins over yarn, and yarn over bun. No
// lock file, or a folder that does not exist, gives npm.
TEST(ManualItem, PackageManagerFromLockFiles) {
    TemporaryFolder root;
    struct Case {
        std::vector<const char*> files;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "npm"},
        {{"package-lock.json"}, "npm"},
        {{"yarn.lock", "pnpm-lock.yaml"}, "pnpm"},
        {{"yarn.lock"}, "yarn"},
        {{"bun.lock"}, "bun"},
        {{"bun.lockb", "yarn.lock"}, "yarn"},
    };
    int index = 0;
    for (const auto& c : cases) {
        std::string folder = root.makeFolder("p" + std::to_string(index++));
        // write takes a path relative to the root, so the root and the slash after it are cut off
        // the absolute folder.
        for (const char* file : c.files) root.write(folder.substr(root.path().size() + 1) + "/" + file, "");
        EXPECT_EQ(ManualItem::packageManager(folder), c.expected) << folder;
    }
    EXPECT_EQ(ManualItem::packageManager(root / "missing"), "npm");
}

// The table holds 16 pairs of binary and product, in a fixed order from postgres to qdrant;
// several binaries can map to one product, as postmaster does to postgres. Lookup is exact, with
// no case folding and no stripping of extensions.
TEST(DatabaseProvider, KnownServers) {
    const auto& servers = DatabaseProvider::knownServers();
    ASSERT_EQ(servers.size(), 16u);
    EXPECT_EQ(servers.front(), (std::pair<std::string, std::string>{"postgres", "postgres"}));
    EXPECT_EQ(servers[1], (std::pair<std::string, std::string>{"postmaster", "postgres"}));
    EXPECT_EQ(servers.back(), (std::pair<std::string, std::string>{"qdrant", "qdrant"}));
    EXPECT_EQ(DatabaseProvider::knownServerName("influxd"), "influxdb");
    EXPECT_EQ(DatabaseProvider::knownServerName("mongod"), "mongodb");
    EXPECT_EQ(DatabaseProvider::knownServerName("Postgres"), std::nullopt);
    EXPECT_EQ(DatabaseProvider::knownServerName("postgres.bin"), std::nullopt);
}

} // namespace
} // namespace ruvo
