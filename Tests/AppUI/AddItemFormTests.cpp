// The add-item form's rules over real folders: folder expansion, the memo of the package manifest,
// the ranked script commands, the folder suggestions and when the form may be saved.
#include "AppUI/AddItem/AddItemForm.h"

#include "ProcessCore/Classification/LocalFileReader.h"
#include "Support/ChildProcess.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <pwd.h>
#include <unistd.h>

namespace ruvo {
namespace {

// Reads from the disk and counts the reads of each path.
class CountingReader : public FileReading {
public:
    // Counts every call, whether the file exists or not, then reads from the local disk. This lets
    // tests tell a remembered manifest from a fresh read. `reads` is mutable because `contents` is
    // const.
    std::optional<std::string> contents(const std::string& path) const override {
        ++reads[path];
        return disk.contents(path);
    }
    mutable std::map<std::string, int> reads;
    LocalFileReader disk;
};

// The current user's login name from the password database, or empty if there is no entry; used to
// build `~user` paths.
std::string userName() {
    struct passwd* entry = ::getpwuid(::getuid());
    return entry ? entry->pw_name : "";
}

// What /bin/sh runs for `command`, with each package manager a shell function that prints its name and
// its arguments, each ended by a NUL. The output also holds anything else the command ran or tried to run:
// nothing outside the shell can be found on the empty PATH.
std::string shellRun(const std::string& command, testing::TemporaryFolder& folder) {
    // The script first sends its stdout and stderr to the file named by its first argument. It
    // then defines the four package managers as shell functions, so none of them runs for real.
    // Printing each word followed by a NUL keeps words with spaces, quotes or newlines apart.
    folder.write("shell/run.sh", "exec >\"$1\" 2>&1\n"
                                 "npm() { printf '%s\\0' npm \"$@\"; }\n"
                                 "yarn() { printf '%s\\0' yarn \"$@\"; }\n"
                                 "pnpm() { printf '%s\\0' pnpm \"$@\"; }\n"
                                 "bun() { printf '%s\\0' bun \"$@\"; }\n" +
                                     command + "\n");
    // The output file is read back only after the shell has exited.
    const std::string output = folder / "shell/output";
    // PATH names a folder that is never created, so any word that is not a shell builtin or one of
    // the functions fails. Its error message then lands in the output and breaks the comparison.
    testing::ChildProcess shell({.arguments = {"/bin/sh", folder / "shell/run.sh", output},
                                 .environment = {{"PATH", folder / "shell/nothing"}}});
    EXPECT_TRUE(shell.started());
    int status = shell.wait();
    // A failing command leaves a non-zero exit status, for example from the last command the
    // script ran.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return testing::readFile(output);
}

// Joins words in the same NUL-ended form the shell functions print: {"npm", "run", "dev"} becomes
// "npm\0run\0dev\0".
std::string nulJoined(const std::vector<std::string>& words) {
    std::string joined;
    for (const auto& word : words) joined += word + '\0';
    return joined;
}

// The user's real home from the password database, which differs from the form's home; empty if
// there is no entry.
std::string userHome() {
    struct passwd* entry = ::getpwuid(::getuid());
    return entry ? entry->pw_dir : "";
}

// Builds a fake home in a temporary folder, with two projects, a capitalised folder, a hidden
// folder, a folder with a space and a plain file, so each expansion and suggestion rule has
// something to hit.
class AddItemFormTest : public ::testing::Test {
protected:
    AddItemFormTest() {
        folder.makeFolder("home/web");
        folder.makeFolder("home/api");
        folder.makeFolder("home/Apps");
        folder.makeFolder("home/.cache");
        folder.makeFolder("home/with space");
        folder.write("home/notes.txt", "");
    }
    std::string home() const { return folder / "home"; }
    // A manifest named shop, with the given text placed inside its scripts object.
    std::string manifestWith(const std::string& scripts) const {
        return "{\"name\": \"shop\", \"scripts\": {" + scripts + "}}";
    }

    testing::TemporaryFolder folder{"ruvo-add-form"};
    std::shared_ptr<CountingReader> reader = std::make_shared<CountingReader>();
    // Members are initialised in declaration order, so the folder exists before `home()` is called
    // here. The form is homed in the fake home, so "~" expands into the temporary folder, while
    // "~user" still resolves through the password database.
    AddItemForm form{home(), reader};
};

TEST_F(AddItemFormTest, FolderTextIsTrimmedOfSpacesAndTabsAndItsTildeExpanded) {
    struct Case {
        std::string typed;
        std::string expanded;
        bool exists;
    };
    // "~user" gives that user's real home, while an unknown user leaves the text untouched. A
    // relative path stays as typed and never exists. A plain file does not count as an existing
    // folder.
    const std::vector<Case> cases{
        {"", "", false},
        {"~", home(), true},
        {"~/web", home() + "/web", true},
        {" \t~/web \t", home() + "/web", true},
        {"~/with space", home() + "/with space", true},
        {"  ~/with space  ", home() + "/with space", true},
        {"~/", home() + "/", true},
        {"~" + userName(), userHome(), true},
        {"~" + userName() + "/x", userHome() + "/x", false},
        {"~no-such-user-here/web", "~no-such-user-here/web", false},
        {home() + "/web", home() + "/web", true},
        {"web", "web", false},
        // Line breaks are not white space here.
        {"\n" + home() + "/web", "\n" + home() + "/web", false},
        {"~/notes.txt", home() + "/notes.txt", false},
        {"~/missing", home() + "/missing", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("typed: [" + c.typed + "]");
        form.setDirectory(c.typed);
        EXPECT_EQ(form.expandedDirectory(), c.expanded);
        EXPECT_EQ(form.directoryExists(), c.exists);
    }
}

// Compares everything the form derives from the folder, for the padded text and for the plain
// text. This shows that trimming comes before each of them, not only before expansion.
TEST_F(AddItemFormTest, APaddedTildePathBehavesLikeThePlainOneThroughout) {
    folder.write("home/web/package.json", manifestWith("\"dev\": \"vite\""));
    form.setCommand("npm run dev");
    auto observe = [&] {
        return std::tuple(form.directoryExists(), form.manifest(), form.scriptCommands(), form.suggestedName(),
                          form.directorySuggestions({home() + "/web", home() + "/api"}));
    };
    form.setDirectory("~/web");
    auto plain = observe();
    form.setDirectory(" \t~/web\t ");
    EXPECT_EQ(observe(), plain);
    EXPECT_TRUE(std::get<1>(plain).has_value());
    EXPECT_TRUE(std::get<3>(plain).starts_with("shop")) << std::get<3>(plain);
}

TEST_F(AddItemFormTest, TheManifestIsReadOncePerFolderAndAgainAfterSwitchingBack) {
    folder.write("home/web/package.json", manifestWith("\"dev\": \"vite\""));
    folder.write("home/api/package.json", manifestWith("\"start\": \"node .\""));
    const std::string a = home() + "/web/package.json";
    const std::string b = home() + "/api/package.json";

    form.setDirectory("~/web");
    // Five manifest calls, plus the scripts and the suggested name, all share a single read of the
    // web manifest.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(form.manifest().has_value());
    form.scriptCommands();
    form.suggestedName();
    EXPECT_EQ(reader->reads[a], 1);

    // A, B, A: the memo holds one folder only.
    form.setDirectory("~/api");
    EXPECT_EQ(form.manifest()->scripts.count("start"), 1u);
    form.setDirectory("~/web");
    EXPECT_EQ(form.manifest()->scripts.count("dev"), 1u);
    // Coming back to web costs a second read of its manifest, while api was read only once.
    EXPECT_EQ(reader->reads[a], 2);
    EXPECT_EQ(reader->reads[b], 1);

    // A missing manifest is remembered too; reset keeps the memo.
    form.setDirectory("~/Apps");
    EXPECT_FALSE(form.manifest());
    EXPECT_FALSE(form.manifest());
    // The second query of the missing Apps manifest reads nothing.
    EXPECT_EQ(reader->reads[home() + "/Apps/package.json"], 1);
    form.reset();
    form.setDirectory("~/Apps");
    EXPECT_FALSE(form.manifest());
    EXPECT_EQ(reader->reads[home() + "/Apps/package.json"], 1);
}

// Known names go first in a fixed rank (dev, start, serve, watch, preview), then the rest by name,
// and only six are kept. In the first case, dev, start and preview are ranked; build, e2e, lint
// and test are sorted; and the cut at six drops test.
TEST_F(AddItemFormTest, ScriptsAreRankedThenSortedByNameAndCutAtSix) {
    struct Case {
        std::string scripts;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases{
        {R"("build":"","dev":"","e2e":"","lint":"","preview":"","start":"","test":"")",
         {"dev", "start", "preview", "build", "e2e", "lint"}},
        {R"("watch":"","serve":"","preview":"","start":"","dev":"","zz":"","aa":"")",
         {"dev", "start", "serve", "watch", "preview", "aa"}},
        // Plain code point order: upper case before lower case.
        {R"("beta":"","Zeta":"","alpha":"")", {"Zeta", "alpha", "beta"}},
        {R"()", {}},
    };
    form.setDirectory("~/web");
    form.setCommand("x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scripts);
        folder.write("home/web/package.json", manifestWith(c.scripts));
        // Another folder in between, so that the file is read again.
        form.setDirectory("~/api");
        form.manifest();
        form.setDirectory("~/web");
        std::vector<std::string> names;
        for (const auto& script : form.scriptCommands()) names.push_back(script.script);
        EXPECT_EQ(names, c.names);
    }
}

// Each case has its own folder, so the remembered manifest of an earlier case is never used. npm
// is chosen when there is no lock file, and either bun lock file name selects bun.
TEST_F(AddItemFormTest, TheCommandFollowsThePackageManagerOfTheLockFile) {
    struct Case {
        std::string lockFile;
        std::string command;
    };
    const std::vector<Case> cases{
        {"", "npm run dev"},      {"yarn.lock", "yarn dev"}, {"pnpm-lock.yaml", "pnpm dev"},
        {"bun.lockb", "bun dev"}, {"bun.lock", "bun dev"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lockFile);
        std::string project = "home/p" + std::to_string(index++);
        folder.makeFolder(project);
        folder.write(project + "/package.json", manifestWith(R"("dev":"vite")"));
        if (!c.lockFile.empty()) folder.write(project + "/" + c.lockFile, "");
        form.setDirectory(folder / project);
        auto scripts = form.scriptCommands();
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_EQ(scripts[0], (AddItemForm::ScriptCommand{"dev", c.command}));
    }
}

// Each name is something a shell treats specially. The command must quote it so that a real
// /bin/sh calls the package manager with exactly that name as one argument and runs nothing else.
TEST_F(AddItemFormTest, AScriptsCommandRunsExactlyThatScriptWhateverItsName) {
    const std::vector<std::string> names{
        "dev",           "my dev",        "it's", "dev; echo ran",      "$HOME", "dev$(echo ran)",
        "dev`echo ran`", "dev\necho ran", "-dev", "\"quoted\" \\ back", "*",     "~",
        "a|b&c>d",
    };
    int index = 0;
    for (const auto& name : names) {
        for (bool yarn : {false, true}) {
            SCOPED_TRACE(name + (yarn ? " with yarn" : " with npm"));
            std::string project = "home/p" + std::to_string(index++);
            folder.makeFolder(project);
            // The manifest is written through the JSON library, so names with quotes, backslashes
            // or newlines are escaped correctly in the file.
            folder.write(project + "/package.json", nlohmann::json{{"scripts", {{name, "vite"}}}}.dump());
            if (yarn) folder.write(project + "/yarn.lock", "");
            form.setDirectory(folder / project);
            auto scripts = form.scriptCommands();
            ASSERT_EQ(scripts.size(), 1u);
            EXPECT_EQ(scripts[0].script, name);
            std::vector<std::string> words =
                yarn ? std::vector<std::string>{"yarn", name} : std::vector<std::string>{"npm", "run", name};
            EXPECT_EQ(shellRun(scripts[0].command, folder), nulJoined(words)) << scripts[0].command;
            // A plain name stays as it is.
            if (name == "dev") {
                EXPECT_EQ(scripts[0].command, yarn ? "yarn dev" : "npm run dev");
            }
        }
    }
}

TEST_F(AddItemFormTest, NoScriptsWithoutAManifestOrForAMissingFolder) {
    form.setDirectory("~/Apps");
    EXPECT_TRUE(form.scriptCommands().empty());
    form.setCommand("python -m http.server");
    // Having no scripts does not block saving: any command in an existing folder can be saved.
    EXPECT_TRUE(form.canSave());
    // A malformed manifest is a manifest without name or scripts.
    folder.write("home/web/package.json", "{not json");
    form.setDirectory("~/web");
    ASSERT_TRUE(form.manifest());
    EXPECT_FALSE(form.manifest()->name);
    EXPECT_TRUE(form.scriptCommands().empty());
    // "~/gone" does not exist, so there are no scripts, and saving is refused even though a
    // command is set.
    form.setDirectory("~/gone");
    EXPECT_TRUE(form.scriptCommands().empty());
    EXPECT_FALSE(form.canSave());
}

TEST_F(AddItemFormTest, SuggestionsOfferRecentFoldersThenSubfoldersFromDiskFiveAtMost) {
    const std::string web = home() + "/web", api = home() + "/api", apps = home() + "/Apps";
    // The recent list holds a duplicate and more than five distinct folders, so both the removal
    // of repeats and the cap of five are exercised.
    const std::vector<std::string> recent{"/srv/one",   web,         "/srv/two", "/srv/one",
                                          "/opt/three", "/opt/four", "/opt/five"};
    struct Case {
        std::string typed;
        std::vector<std::string> expected;
    };
    // For "~/", web comes first because it is recent. Then come Apps, api and "with space" in code
    // point order, capital A first. The hidden .cache and the file notes.txt are left out.
    const std::vector<Case> cases{
        // Empty: the first five distinct recent folders.
        {"", {"/srv/one", web, "/srv/two", "/opt/three", "/opt/four"}},
        // Neither "/" nor "~": recent folders containing the text in any case; nothing from disk.
        {"SRV", {"/srv/one", "/srv/two"}},
        {"OPT/F", {"/opt/four", "/opt/five"}},
        // A tilde and a slash: recent folders under the home, then its non-hidden subfolders by name.
        {"~/", {web, apps, api, home() + "/with space"}},
        // A partial name, matched in any case; a file is never a folder.
        {"~/a", {apps, api}},
        {"  ~/A\t", {apps, api}},
        {"~/no", {}},
        // A last component that begins with "." lists nothing from disk.
        {"~/.c", {}},
        // The folder the text names is never offered.
        {"~/web", {}},
        {home() + "/w", {web, home() + "/with space"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("typed: [" + c.typed + "]");
        form.setDirectory(c.typed);
        EXPECT_EQ(form.directorySuggestions(recent), c.expected);
    }

    // Five at most, recent first and never twice.
    for (const char* name : {"b1", "b2", "b3", "b4", "b5", "b6"}) folder.makeFolder(std::string("home/") + name);
    form.setDirectory("~/b");
    // Six folders starting with b are made to overflow the cap. b3 is recent, so it comes first
    // and only once despite being listed twice. Then disk folders follow by name, skipping b3,
    // until five are reached, so b6 is dropped.
    EXPECT_EQ(
        form.directorySuggestions({home() + "/b3", home() + "/b3"}),
        (std::vector<std::string>{home() + "/b3", home() + "/b1", home() + "/b2", home() + "/b4", home() + "/b5"}));
    // A folder that cannot be listed gives the recent folders alone.
    form.setDirectory("/no/such/folder/");
    // Listing the missing folder fails, so only the recent entry is offered, even though it lies
    // under that folder.
    EXPECT_EQ(form.directorySuggestions({"/no/such/folder/x"}), std::vector<std::string>{"/no/such/folder/x"});
}

TEST_F(AddItemFormTest, CanSaveNeedsACommandAndAFolderThatExists) {
    struct Case {
        std::string command;
        std::string directory;
        bool canSave;
    };
    // A command of spaces and tabs counts as empty; a file or a missing path is not a folder.
    const std::vector<Case> cases{
        {"", "", false},         {"npm run dev", "", false},  {"npm run dev", "~/web", true}, {" \t ", "~/web", false},
        {"x", "  ~/web ", true}, {"x", "~/notes.txt", false}, {"x", "~/missing", false},      {"", "~/web", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " in " + c.directory);
        form.setCommand(c.command);
        form.setDirectory(c.directory);
        EXPECT_EQ(form.canSave(), c.canSave);
    }
}

TEST_F(AddItemFormTest, TheNameFallsBackToTheSuggestionAndResetClearsEveryField) {
    folder.write("home/web/package.json", manifestWith(""));
    form.setDirectory("~/web");
    form.setCommand("npm run dev");
    form.setName("   ");
    // A blank name counts as no name, so the effective name is the suggestion, which here starts
    // with the manifest's name.
    EXPECT_EQ(form.effectiveName(), form.suggestedName());
    EXPECT_TRUE(form.suggestedName().starts_with("shop")) << form.suggestedName();
    form.setName("  Shop  ");
    EXPECT_EQ(form.effectiveName(), "Shop");

    int changes = 0;
    QObject::connect(&form, &AddItemForm::changed, [&] { ++changes; });
    form.setName("  Shop  ");
    form.setGroup(AddItemForm::GroupChoice::none());
    EXPECT_EQ(changes, 0) << "an unchanged value notifies no one";
    form.setCategory(ProcessCategory::server);
    form.setGroup(AddItemForm::GroupChoice::newGroup());
    form.setNewGroupName("Shop");
    // The category, the group and the new group name each change once, which gives three signals.
    EXPECT_EQ(changes, 3);

    form.reset();
    // The count reaches nine, six more than before, matching the six fields that are checked as
    // cleared below.
    EXPECT_EQ(changes, 9);
    EXPECT_EQ(form.command(), "");
    EXPECT_EQ(form.directory(), "");
    EXPECT_EQ(form.name(), "");
    EXPECT_FALSE(form.category());
    EXPECT_EQ(form.group(), AddItemForm::GroupChoice::none());
    EXPECT_EQ(form.newGroupName(), "");
}

// A path is abbreviated only at a whole component. A folder whose name merely begins with the
// home's text is left as it is, and so is a path outside the home.
TEST(AddItemFormHome, APathUnderTheHomeIsWrittenWithATilde) {
    EXPECT_EQ(AddItemForm::abbreviateHome("/home/ana/web", "/home/ana"), "~/web");
    EXPECT_EQ(AddItemForm::abbreviateHome("/home/ana", "/home/ana"), "~");
    EXPECT_EQ(AddItemForm::abbreviateHome("/home/anabel/web", "/home/ana"), "/home/anabel/web");
    EXPECT_EQ(AddItemForm::abbreviateHome("/srv/web", "/home/ana"), "/srv/web");
}

} // namespace
} // namespace ruvo
