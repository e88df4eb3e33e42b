/*
 * Checks ProjectLocator, which looks for a project marker file by walking up from a working
 * directory, but only inside the home folder. It tries markers in a fixed table order, parses the
 * first one found into a ProjectManifest, and caches each answer, including an absent one, until
 * an injected clock says it has expired. CountingReader counts every read through the real disk,
 * so tests can prove what was read and when the cache answered instead. Static parse and tomlName
 * tests pin the per-kind name and script extraction.
 */
#include "ProcessCore/Classification/LocalFileReader.h"
#include "ProcessCore/Classification/ProjectLocator.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>

namespace ruvo {
namespace {

using Kind = ProjectManifest::Kind;
using ruvo::testing::TemporaryFolder;

// The real disk, with every request counted.
class CountingReader : public FileReading {
public:
    // Counts every request, including reads that find no file.
    std::optional<std::string> contents(const std::string& path) const override {
        ++reads;
        return disk.contents(path);
    }
    // mutable so the const override can count; the count is compared against exact numbers in the
    // tests.
    mutable std::atomic<int> reads{0};

private:
    LocalFileReader disk;
};

class ProjectLocatorTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order, so root, home, reader and now all exist before
    // locator is built. The clock lambda reads now at each call, so a test moves time forward by
    // assigning now. With 30 as the lifetime, an answer stays cached through 29.9 seconds and
    // expires by 30.1.
    ProjectLocatorTest()
        : home(root.makeFolder("home/dev")), reader(std::make_shared<CountingReader>()),
          locator(home, reader, 30, [this] { return now; }) {}

    // Paths are relative to the home folder, which keeps every test's files inside the area the
    // locator may search.
    std::string write(const std::string& relative, const std::string& contents) {
        return root.write("home/dev/" + relative, contents);
    }
    std::string folder(const std::string& relative) { return root.makeFolder("home/dev/" + relative); }

    TemporaryFolder root;
    std::string home;
    std::shared_ptr<CountingReader> reader;
    Date now{1000};
    ProjectLocator locator;
};

// A folder outside home, home itself, a sibling sharing home's prefix, and no directory all return
// nothing with zero reads. So only folders strictly inside home are searched, and the home check
// happens before any read.
TEST_F(ProjectLocatorTest, NothingOutsideTheHomeFolderIsRead) {
    root.write("elsewhere/package.json", R"({"name":"x"})");
    write("package.json", R"({"name":"home"})");
    for (const std::optional<std::string>& directory :
         {std::optional<std::string>(root / "elsewhere"), std::optional<std::string>(home),
          std::optional<std::string>(root.path() + "/home/devops"), std::optional<std::string>()}) {
        EXPECT_EQ(locator.manifest(directory), std::nullopt);
    }
    EXPECT_EQ(reader->reads, 0);
}

// From i upward, the folders i, h, g, f, e, d, c and b make eight, each trying all nine markers: 8
// × 9 = 72 reads. Folder a would be the ninth, so its manifest is never seen.
TEST_F(ProjectLocatorTest, WalksUpAtMostEightFolders) {
    std::string deep = folder("a/b/c/d/e/f/g/h/i");
    write("a/package.json", R"({"name":"too-far"})");
    EXPECT_EQ(locator.manifest(deep), std::nullopt);
    EXPECT_EQ(reader->reads, 8 * 9);

    write("a/b/package.json", R"({"name":"shop","scripts":{"dev":"vite","build":"vite build"}})");
    // A new locator is needed because the first one has cached the absent answer for this folder.
    ProjectLocator fresh(home, reader, 30);
    auto found = fresh.manifest(deep);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (ProjectManifest{Kind::node, home + "/a/b", "shop", {{"dev", "vite"}, {"build", "vite build"}}}));
    EXPECT_EQ(found->displayName(), "shop");
}

// Within one folder the table order breaks ties: package.json beats go.mod, and Gemfile beats
// docker-compose.yml. The compose lookup starts in a folder that was never made and still finds
// its parent's marker. With no name, displayName falls back to the project folder's last
// component.
TEST_F(ProjectLocatorTest, FirstMarkerInTableOrderDecides) {
    write("both/package.json", "{}");
    write("both/go.mod", "module x\n");
    write("rb/docker-compose.yml", "services: {}\n");
    write("rb/Gemfile", "source 'https://rubygems.org'\n");
    write("compose/compose.yaml", "services: {}\n");
    EXPECT_EQ(locator.manifest(home + "/both")->kind, Kind::node);
    EXPECT_EQ(locator.manifest(home + "/rb")->kind, Kind::ruby);
    auto compose = locator.manifest(home + "/compose/sub");
    ASSERT_TRUE(compose);
    EXPECT_EQ(compose->kind, Kind::compose);
    EXPECT_EQ(compose->name, std::nullopt);
    EXPECT_EQ(compose->displayName(), "compose");
}

// A folder and a pipe with marker names must be skipped without blocking, so the search goes on to
// Cargo.toml.
TEST_F(ProjectLocatorTest, ThingsThatAreNotFilesAreSkipped) {
    folder("dir/package.json");                                   // a folder with a marker's name
    ASSERT_EQ(::mkfifo((home + "/dir/go.mod").c_str(), 0600), 0); // a pipe would block a plain read
    write("dir/Cargo.toml", "name = \"crate\"\n");
    auto found = locator.manifest(home + "/dir");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, Kind::rust);
    EXPECT_EQ(found->name, "crate");
}

// The kind filter is applied after the cache. The node-only call reads and caches the go project,
// and the unfiltered call returns it with no new reads. The module path's last component becomes
// the name.
TEST_F(ProjectLocatorTest, KindsFilterButTheCacheKeepsTheProject) {
    write("api/go.mod", "module example.com/acme/api\n");
    EXPECT_EQ(locator.manifest(home + "/api", std::set<Kind>{Kind::node}), std::nullopt);
    int readsAfterFirst = reader->reads;
    auto go = locator.manifest(home + "/api");
    ASSERT_TRUE(go);
    EXPECT_EQ(go->name, "api");
    EXPECT_EQ(reader->reads, readsAfterFirst);
}

TEST_F(ProjectLocatorTest, AbsentResultsAreCachedUntilTheyExpire) {
    std::string app = folder("app");
    EXPECT_EQ(locator.manifest(app), std::nullopt);
    write("app/package.json", R"({"name":"late"})");
    // 29.9 seconds after the first lookup the cached absence still holds, even though the file now
    // exists.
    now = now.adding(29.9);
    EXPECT_EQ(locator.manifest(app), std::nullopt);
    // This brings the total to 30.1 seconds, past the 30 second lifetime, so the folder is read
    // again.
    now = now.adding(0.2);
    auto found = locator.manifest(app);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "late");
}

// A trailing slash on the home folder must not stop folders under it from counting as inside.
TEST_F(ProjectLocatorTest, HomeWithTrailingSlash) {
    write("svc/pyproject.toml", "[project]\nname = \"svc\"\n");
    ProjectLocator slashed(home + "/", reader, 30);
    EXPECT_EQ(slashed.manifest(home + "/svc")->name, "svc");
}

// Anything that is not a JSON object gives no name and no scripts. An empty or non-string name
// gives no name. Scripts are kept only when they form an object whose values are all strings: one
// numeric value drops every script.
TEST(ProjectLocatorParse, NodeManifests) {
    const std::pair<std::string, ProjectManifest> cases[] = {
        {"[]", {Kind::node, "/p", std::nullopt, {}}},
        {"{not json", {Kind::node, "/p", std::nullopt, {}}},
        {"", {Kind::node, "/p", std::nullopt, {}}},
        {R"({"name":""})", {Kind::node, "/p", std::nullopt, {}}},
        {R"({"name":5})", {Kind::node, "/p", std::nullopt, {}}},
        {R"({"name":"web","scripts":{"dev":"vite","port":3000}})", {Kind::node, "/p", "web", {}}},
        {R"({"name":"web","scripts":["dev"]})", {Kind::node, "/p", "web", {}}},
        {R"({"name":"web","scripts":{"dev":"next dev"}})", {Kind::node, "/p", "web", {{"dev", "next dev"}}}},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(ProjectLocator::parse(bytes, Kind::node, "/p"), expected) << bytes;
}

// The line must begin with "module". The name is the last path component, with trailing spaces,
// tabs and CR trimmed. A final newline is optional, and an empty module gives no name.
TEST(ProjectLocatorParse, GoModules) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"module example.com/acme/api\n\ngo 1.22\n", "api"},
        {"// comment\r\nmodule   github.com/x/tool \t\r\n", "tool"},
        {" module indented\n", std::nullopt},
        {"go 1.22\n", std::nullopt},
        {"module\n", std::nullopt},
        {"module \n", std::nullopt},
        {"module plain", "plain"},
    };
    for (const auto& [bytes, expected] : cases) {
        auto manifest = ProjectLocator::parse(bytes, Kind::go, "/p/svc");
        EXPECT_EQ(manifest.name, expected) << bytes;
        EXPECT_TRUE(manifest.scripts.empty());
    }
}

// Traced from the rows: the first line, after leading spaces, that starts with "name" and has a
// non-empty value after its first "=" supplies the name. Surrounding blanks and quotes are
// removed, so "nameko==2.1" gives "=2.1" and an empty '' value moves on to the next line. The
// python kind goes through the same reading, while the ruby kind yields no name.
TEST(ProjectLocatorParse, TomlNames) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"[package]\nname = \"demo\"\nversion = \"0.1.0\"\n", "demo"},
        {"name = ''\nname = \"second\"\n", "second"},
        {"nameko==2.1\n", "=2.1"},
        {"namespace = tools\nname = \"late\"\n", "tools"},
        {"  name=\"a b\"  \n", "a b"},
        {"name\n", std::nullopt},
        {"version = 1\n", std::nullopt},
        {"name = \"\xFF\"\n", "\xEF\xBF\xBD"},
        {"", std::nullopt},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(ProjectLocator::tomlName(bytes), expected) << bytes;
    EXPECT_EQ(ProjectLocator::parse("flask==3\nnamed==1\n", Kind::python, "/p").name, "=1");
    EXPECT_EQ(ProjectLocator::parse("name = 'x'\n", Kind::ruby, "/p").name, std::nullopt);
}

// Raw values round-trip for every kind and match case-sensitively. The marker table has nine
// entries, with package.json first and docker-compose.yaml last.
TEST(ProjectManifestKind, RawValues) {
    for (auto kind : {Kind::node, Kind::go, Kind::rust, Kind::python, Kind::ruby, Kind::compose})
        EXPECT_EQ(projectKindFromRaw(rawValue(kind)), kind);
    EXPECT_EQ(projectKindFromRaw("java"), std::nullopt);
    EXPECT_EQ(projectKindFromRaw("Node"), std::nullopt);
    EXPECT_EQ(ProjectLocator::markers().size(), 9u);
    EXPECT_EQ(ProjectLocator::markers().front().fileName, "package.json");
    EXPECT_EQ(ProjectLocator::markers().back().fileName, "docker-compose.yaml");
}

} // namespace
} // namespace ruvo
