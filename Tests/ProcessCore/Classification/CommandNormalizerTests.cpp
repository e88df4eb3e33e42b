/*
 * Pins the rules of CommandNormalizer with tables of cases. normalize rewrites a process's
 * arguments either abbreviated or in full. summary picks a short label from the words.
 * isSubcommand, restoringRetitledArguments, hasOverwrittenCommand, isScriptRuntime, toolName and
 * cleanToolName are the helpers these rules rest on, and two fixed name sets are checked as well.
 * Each table row names its case through SCOPED_TRACE or a streamed message, so a failure points at
 * the broken rule.
 */
#include "ProcessCore/Classification/CommandNormalizer.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using Words = std::vector<std::string>;

// One row of the normalize table: abbreviated is the expected result with abbreviation on, full
// the result with it off.
struct NormalizeCase {
    const char* name;
    Words arguments;
    std::optional<std::string> workingDirectory;
    std::string home;
    Words abbreviated;
    Words full;
};

TEST(CommandNormalizer, Normalize) {
    // Traced from the rows: a runtime followed by a node_modules script collapses to the tool's
    // name in both modes. Abbreviation only shortens: the first word becomes its base name, and
    // paths under the working directory become relative. The working directory is tried before the
    // home folder, so "/srv/app/x" becomes "x" and not a tilde path. The working directory itself
    // becomes "~/app", not a relative form. Prefixes must end at a slash, so "/a/bc/file" and
    // "/Users/devops" are left alone.
    const NormalizeCase cases[] = {
        {"runtime replaced by the tool of a bin script",
         {"/usr/local/bin/node", "/Users/dev/app/node_modules/.bin/vite", "--port", "5173"},
         "/Users/dev/app",
         "/Users/dev",
         {"vite", "--port", "5173"},
         {"vite", "--port", "5173"}},
        {"script under the working directory becomes relative",
         {"/usr/bin/python3", "/Users/dev/app/manage.py", "runserver"},
         "/Users/dev/app",
         "/Users/dev",
         {"python3", "manage.py", "runserver"},
         {"/usr/bin/python3", "/Users/dev/app/manage.py", "runserver"}},
        {"home folder written as tilde",
         {"/opt/homebrew/bin/redis-server", "/Users/dev/redis.conf"},
         "/tmp",
         "/Users/dev",
         {"redis-server", "~/redis.conf"},
         {"/opt/homebrew/bin/redis-server", "/Users/dev/redis.conf"}},
        {"retitled process split at spaces",
         {"next-server (dev)"},
         std::nullopt,
         "/h",
         {"next-server", "(dev)"},
         {"next-server", "(dev)"}},
        {"retitled with empty trailing words",
         {"next-server  (dev)", "", ""},
         std::nullopt,
         "/h",
         {"next-server", "(dev)"},
         {"next-server", "(dev)"}},
        {"absolute first word with a space is not split",
         {"/opt/My Tool/run"},
         std::nullopt,
         "/h",
         {"run"},
         {"/opt/My Tool/run"}},
        {"a non-empty second word prevents the split",
         {"next-server (dev)", "x"},
         std::nullopt,
         "/h",
         {"next-server (dev)", "x"},
         {"next-server (dev)", "x"}},
        {"only blanks leave nothing", {"   "}, std::nullopt, "/h", {}, {}},
        {"empty vector", {}, std::nullopt, "/h", {}, {}},
        {"sibling folder is not made relative",
         {"tool", "/a/bc/file", "/a/b/file"},
         "/a/b",
         "/h",
         {"tool", "/a/bc/file", "file"},
         {"tool", "/a/bc/file", "/a/b/file"}},
        {"the working directory itself and the home folder",
         {"x", "/Users/dev/app", "/Users/dev", "/Users/devops"},
         "/Users/dev/app",
         "/Users/dev",
         {"x", "~/app", "~", "/Users/devops"},
         {"x", "/Users/dev/app", "/Users/dev", "/Users/devops"}},
        {"plain script keeps the runtime",
         {"/usr/bin/node", "/p/server.js", "--inspect"},
         std::nullopt,
         "/h",
         {"node", "/p/server.js", "--inspect"},
         {"/usr/bin/node", "/p/server.js", "--inspect"}},
        {"runtime name is compared without case",
         {"/usr/bin/Python3", "/p/node_modules/.bin/black"},
         std::nullopt,
         "/h",
         {"black"},
         {"black"}},
        {"scoped package in node_modules",
         {"node", "/p/node_modules/@scope/tool/dist/index.js", "serve"},
         std::nullopt,
         "/h",
         {"tool", "serve"},
         {"tool", "serve"}},
        {"a non-runtime keeps its script word",
         {"/bin/bash", "/p/node_modules/.bin/vite"},
         std::nullopt,
         "/h",
         {"bash", "/p/node_modules/.bin/vite"},
         {"/bin/bash", "/p/node_modules/.bin/vite"}},
        {"empty home marks every absolute word",
         {"/bin/cat", "/etc/hosts", "/srv/app/x", ""},
         "/srv/app",
         "",
         {"cat", "~/etc/hosts", "x", "~"},
         {"/bin/cat", "/etc/hosts", "/srv/app/x", ""}},
    };
    // Every row is checked in both modes, so a rule that should only apply when abbreviating shows
    // up as a failure of the full result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommandNormalizer::normalize(c.arguments, c.workingDirectory, c.home, true), c.abbreviated);
        EXPECT_EQ(CommandNormalizer::normalize(c.arguments, c.workingDirectory, c.home, false), c.full);
    }
}

// Traced from the rows: package managers give the word after run or run-script, skipping flags
// such as "--silent". npx gives the next word, and a bare yarn or bun gives its own name. python
// -m gives the module, and a runtime with a script gives the script's base name. A runtime with no
// script or module gives nothing. Any other command gives its name, plus the next word only when
// isSubcommand accepts it. So "cargo -q watch" stays "cargo", because only the word directly after
// the name is looked at.
TEST(CommandNormalizer, Summary) {
    const std::pair<Words, std::optional<std::string>> cases[] = {
        {{}, std::nullopt},
        {{"npm"}, std::nullopt},
        {{"npm", "run"}, std::nullopt},
        {{"npm", "run", "dev"}, "dev"},
        {{"npm", "--silent", "run", "dev", "--", "--port", "3000"}, "dev"},
        {{"npm", "install"}, "install"},
        {{"pnpm", "dlx", "create-vite"}, "create-vite"},
        {{"npm", "run-script", "build"}, "build"},
        {{"npx", "vite"}, "vite"},
        {{"yarn"}, "yarn"},
        {{"yarn", "dev"}, "dev"},
        {{"bun"}, "bun"},
        {{"bun", "x", "--bun", "vite"}, "vite"},
        {{"python3", "-m"}, std::nullopt},
        {{"python3", "-m", "http.server", "8000"}, "http.server"},
        {{"python3", "manage.py", "runserver"}, "manage.py"},
        {{"node", "/srv/app/server.js"}, "server.js"},
        {{"node", "--inspect"}, std::nullopt},
        {{"deno", "run", "-A", "main.ts"}, "main.ts"},
        {{"deno", "serve", "run"}, "serve"},
        {{"ruby", "bin/rails", "server"}, "rails"},
        {{"git", "--version"}, "git"},
        {{"git", "status"}, "git status"},
        {{"cargo", "watch"}, "cargo watch"},
        {{"cargo", "-q", "watch"}, "cargo"},
        {{"go", "run", "."}, "go run"},
        {{"docker", "compose.yaml"}, "docker"},
        {{"hugo", "--bind=0"}, "hugo"},
        {{"kubectl", "abcdefghijklmnopq"}, "kubectl"},
        {{"kubectl", "abcdefghijklmnop"}, "kubectl abcdefghijklmnop"},
        {{"redis-server", "1234"}, "redis-server"},
        {{"make"}, "make"},
    };
    for (const auto& [words, expected] : cases) {
        // PrintToString shows the whole word list in the failure trace, since these rows have no
        // names.
        SCOPED_TRACE(::testing::PrintToString(words));
        EXPECT_EQ(CommandNormalizer::summary(words), expected);
    }
}

// Sixteen copies of e plus a combining accent are 48 bytes but 16 characters and pass, while a
// seventeenth character fails. The limit is therefore 16 user-perceived characters, which also
// explains the 16 and 17 letter kubectl rows in Summary. Empty words, all-digit words, flags, and
// words containing "=" or "/" are rejected. Digits mixed with letters, as in "k8s", are allowed.
TEST(CommandNormalizer, SubcommandCountsCharactersNotBytes) {
    std::string accented;
    for (int i = 0; i < 16; ++i) accented += "e\xCC\x81"; // e + combining acute: one character, three bytes
    EXPECT_TRUE(CommandNormalizer::isSubcommand(accented));
    EXPECT_FALSE(CommandNormalizer::isSubcommand(accented + "e"));
    EXPECT_TRUE(CommandNormalizer::isSubcommand("caf\xC3\xA9"));
    EXPECT_TRUE(CommandNormalizer::isSubcommand("\xD0\xB7\xD0\xB0\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA")); // Cyrillic
    EXPECT_FALSE(CommandNormalizer::isSubcommand("1234"));
    EXPECT_FALSE(CommandNormalizer::isSubcommand(""));
    EXPECT_FALSE(CommandNormalizer::isSubcommand("-v"));
    EXPECT_FALSE(CommandNormalizer::isSubcommand("a=b"));
    EXPECT_FALSE(CommandNormalizer::isSubcommand("a/b"));
    EXPECT_TRUE(CommandNormalizer::isSubcommand("k8s"));
}

// A first word is split only when it has a space and every later argument is empty. Runs of spaces
// collapse, and the empty arguments are dropped. An absolute first word, like "/x y", stays whole.
// Splitting walks whole characters, so a space that carries a combining accent is not a split
// point.
TEST(CommandNormalizer, RestoringRetitledArguments) {
    const std::pair<Words, Words> cases[] = {
        {{}, {}},
        {{"ab"}, {"ab"}},
        {{"ab", ""}, {"ab", ""}},
        {{"a b", ""}, {"a", "b"}},
        {{" a  b "}, {"a", "b"}},
        {{"/x y"}, {"/x y"}},
        {{"a b", "c"}, {"a b", "c"}},
        {{"a\tb"}, {"a\tb"}}, // only the space character splits
        {{"caf\xC3\xA9  server", ""}, {"caf\xC3\xA9", "server"}},
        {{"a \xCC\x81"
          "b"},
         {"a \xCC\x81"
          "b"}}, // a space carrying an accent is no space
    };
    // Each row maps input arguments straight to the restored words.
    for (const auto& [in, out] : cases) EXPECT_EQ(CommandNormalizer::restoringRetitledArguments(in), out);
}

// Traced from the rows: the command counts as overwritten only when the first argument contains a
// space, at least one argument follows, and every following argument is empty. The environment
// must also lack PATH, as in the npm row. A single argument, a spaceless first word, or any
// non-empty later word gives false.
TEST(CommandNormalizer, OverwrittenCommand) {
    using Environment = std::map<std::string, std::string>;
    const Environment none;
    const Environment path{{"PATH", "/usr/bin"}};
    // environment is a reference; none and path are declared before cases, so they outlive every
    // row that refers to them.
    struct Case {
        Words arguments;
        const Environment& environment;
        bool overwritten;
    };
    const Case cases[] = {
        {{"redis-server *:6379", "", "", ""}, none, true},
        {{"/usr/bin/redis-server 127.0.0.1:6379", ""}, none, true},
        {{"valkey-server unixsocket:/tmp/v.sock", ""}, none, true},
        {{"npm run dev", "", ""}, path, false},      // npm keeps its environment: only the title changed
        {{"redis-server *:6379"}, none, false},      // no empty argument after it
        {{"redis-server", ""}, none, false},         // no space: a real empty argument
        {{"/opt/my app/srv", "", "x"}, none, false}, // a word after the empty one
        {{"srv", "--name", ""}, none, false},
        {{}, none, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandNormalizer::hasOverwrittenCommand(c.arguments, c.environment), c.overwritten)
            << ::testing::PrintToString(c.arguments);
}

// Names match node, deno, bun, python, ruby or perl without regard to case. Only python also
// accepts a version suffix such as "3.12", which is why "perl5" and "rubyx" fail. The comparison
// is per character, so an accented final letter is not the plain letter.
TEST(CommandNormalizer, ScriptRuntimes) {
    const std::pair<const char*, bool> cases[] = {
        {"node", true},
        {"NODE", true},
        {"Deno", true},
        {"bun", true},
        {"python", true},
        {"python3.12", true},
        {"PYTHON3", true},
        {"ruby", true},
        {"perl", true},
        {"rubyx", false},
        {"perl5", false},
        {"bash", false},
        {"nodejs", false},
        {"", false},
        {"python\xCC\x81", false}, // the n carries an accent: not the text "python"
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(CommandNormalizer::isScriptRuntime(name), expected) << name;
}

// Inside node_modules the tool is the name after .bin, else the package folder's name. For a
// scoped package it is the folder after the scope, or the scope itself when nothing follows.
// Nested node_modules use the innermost one. Outside node_modules, only a script under "bin/"
// yields a cleaned base name; other paths give nothing.
TEST(CommandNormalizer, ToolNames) {
    const std::pair<const char*, std::optional<std::string>> forScripts[] = {
        {"/p/node_modules/.bin/next", "next"},
        {"/p/node_modules/vite/bin/vite.js", "vite"},
        {"/p/node_modules/@acme/cli/bin/acme.js", "acme"},
        {"/p/node_modules/@scope/tool/dist/index.js", "tool"},
        {"/p/node_modules/@scope", "@scope"},
        {"/p/node_modules", std::nullopt},
        {"/a/node_modules/b/node_modules/c/index.js", "c"},
        {"/p/server.js", std::nullopt},
        {"bin/create-cli.mjs", "create"},
        {"server.js", std::nullopt},
        {"/x", std::nullopt},
        {"//", std::nullopt},
        {"/p/node_modules/.bin/vit\xC3\xA9", "vit\xC3\xA9"},
        {"/p/node_modules/\xC3\xA9t\xC3\xA9/index.js", "\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& [path, expected] : forScripts) EXPECT_EQ(CommandNormalizer::toolName(path), expected) << path;

    // "x.ts.ts" keeping one ".ts" shows extensions are not stripped by a simple loop over every
    // suffix. The "-cli" suffix needs its hyphen, so "cli" stays while "-cli" becomes empty.
    const std::pair<const char*, const char*> cleaned[] = {
        {"vite.js", "vite"},      {"create-cli.mjs", "create"}, {"a.ts.js", "a"}, {"x.ts.ts", "x.ts"},
        {"main.mjs.cjs", "main"}, {"tool-cli", "tool"},         {"vite", "vite"}, {"-cli", ""},
        {"cli", "cli"},
    };
    for (const auto& [name, expected] : cleaned) EXPECT_EQ(CommandNormalizer::cleanToolName(name), expected) << name;
}

// The sets are compared exactly, so adding or removing a name must update this test; bun belongs
// to both.
TEST(CommandNormalizer, Sets) {
    EXPECT_EQ(CommandNormalizer::packageManagers(),
              (std::set<std::string>{"npm", "pnpm", "yarn", "bun", "npx", "pnpx", "bunx"}));
    EXPECT_EQ(CommandNormalizer::javaScriptRuntimes(), (std::set<std::string>{"node", "bun", "deno"}));
}

} // namespace
} // namespace ruvo
