/*
 * Exercises Store, which keeps a StoredData in memory and saves it as a JSON file, against a real
 * temporary folder. SetUp points XDG_DATA_HOME at a fresh folder, and each test builds a Store on
 * the file path and drives it through update(). The test then inspects the file with stat, raw
 * reads and Store::decode. The tests fix when a write happens (only after a real change) and how:
 * a new private file is put in place and nothing is left beside it. They also cover unreadable,
 * missing or blocked files and temporary files left by interrupted saves. When an executor
 * callback is given, the test holds the queued writes and runs them itself.
 */
#include "Base/FileIO.h"
#include "Base/UniqueFd.h"
#include "Persistence/Store.h"
#include "Support/CoreLogCapture.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <regex>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ruvo {
namespace {

namespace fs = std::filesystem;

// A minimal document that decodes: version 1, empty collections and one dismissed suggestion, so a
// successful load shows up as dismissedSuggestions holding "abc".
const char* validDocument =
    R"({"version": 1, "pinned": [], "groups": [], "history": {}, "dismissedSuggestions": ["abc"]})";

// Builds a server PinnedItem from one word so tests can compare items by value. The fixed pinnedAt
// makes two calls with the same word equal, which the comparisons against store.data() and
// onDisk() rely on.
PinnedItem pin(const std::string& word) {
    return PinnedItem({ProcessCategory::server, {word}, "~/" + word}, word, std::nullopt,
                      LaunchSpec{word, "/tmp", {}, std::nullopt}, std::nullopt, "ListeningServerProvider",
                      Date::fromReferenceSeconds(800000000));
}

// Creates parent folders, truncates and writes the contents, then sets the exact mode with chmod
// so the umask has no say. A failed ASSERT returns only from this helper, not from the calling
// test.
void writeFile(const fs::path& path, const std::string& contents, mode_t mode) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// Snapshot used to prove a file was not touched. A rewrite changes the inode or the modification
// and change times, and a chmod changes the change time and the mode. Equal snapshots therefore
// mean no write, replace or chmod took place.
struct FileState {
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    mode_t mode = 0;
    bool operator==(const FileState& o) const {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec && mode == o.mode;
    }
};

// Masking st_mode with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
// file-type bits, so modes compare directly with values like 0600. A failing stat is only
// reported, and a zeroed state is returned.
FileState stateOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_ino, st.st_mtim, st.st_ctim, static_cast<mode_t>(st.st_mode & 07777)};
}

// Uses lstat, so a dangling symbolic link counts as present by itself without its target being
// followed.
bool present(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class StoreTest : public ::testing::Test {
protected:
    // Store::defaultURL reads XDG_DATA_HOME, so each test's default store lands inside its own
    // temporary folder. TearDown unsets it so later tests do not inherit it.
    void SetUp() override { setenv("XDG_DATA_HOME", dataHome.c_str(), 1); }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }

    // Reads and decodes the store file, turning either failure into a test failure. It returns an
    // empty StoredData in that case so callers can keep comparing.
    StoredData onDisk() const {
        auto text = readWholeFile(file.string());
        EXPECT_TRUE(text) << file;
        auto decoded = Store::decode(text.value_or(""));
        EXPECT_TRUE(decoded) << *text;
        return decoded.value_or(StoredData());
    }

    // Files beside the store file that hold a kept unreadable document.
    std::vector<fs::path> keptAside() const {
        std::vector<fs::path> found;
        // directory_iterator throws on a missing folder, so a folder that was never created simply
        // yields no kept files.
        if (!fs::exists(file.parent_path())) return found;
        // Only the store file's own folder is scanned, by the data.json.unreadable- prefix.
        // Sorting makes two lists from separate calls comparable.
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().starts_with("data.json.unreadable-")) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    // Members initialise in declaration order, so temporary must come first: root, dataHome and
    // file are all derived from its path.
    testing::TemporaryFolder temporary{"ruvo-store"};
    fs::path root = temporary.path();
    fs::path dataHome = root / "data";
    fs::path file = dataHome / "Ruvo" / "data.json";
};

// With an absolute XDG_DATA_HOME the path is <XDG_DATA_HOME>/Ruvo/data.json. A relative value is
// ignored and HOME/.local/share is used instead.
TEST_F(StoreTest, DefaultLocationIsInTheDataFolder) {
    EXPECT_EQ(Store::defaultURL(), file.string());
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", root.c_str(), 1);
    EXPECT_EQ(Store::defaultURL(), (root / ".local/share/Ruvo/data.json").string());
}

TEST_F(StoreTest, FirstStartWritesNothingUntilSomethingChanges) {
    Store store(Store::defaultURL());
    EXPECT_EQ(store.data(), StoredData());
    // Version 1 is already the default, so this update changes nothing and must not even create
    // the data folder.
    store.update([](StoredData& data) { data.version = 1; });
    EXPECT_FALSE(present(dataHome));

    store.update([](StoredData& data) { data.pinned.push_back(pin("api")); });
    ASSERT_TRUE(present(file));
    // The file is private to its owner, and the folder grants nothing to group or others.
    EXPECT_EQ(stateOf(file).mode, 0600u);
    EXPECT_EQ(stateOf(file.parent_path()).mode & 077, 0u);
    EXPECT_EQ(onDisk(), store.data());
    EXPECT_EQ(store.data().pinned, std::vector<PinnedItem>{pin("api")});
    EXPECT_TRUE(keptAside().empty());
    // Nothing but the store file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(StoreTest, UpdateThatChangesNothingLeavesTheFileAlone) {
    Store store(file.string());
    store.update([](StoredData& data) { data.pinned.push_back(pin("api")); });
    FileState before = stateOf(file);

    int calls = 0;
    // Both closures run, yet neither leaves the data different from before. The file's inode,
    // times and mode must therefore stay the same: the store compares the resulting data rather
    // than counting edits.
    store.update([&](StoredData&) { ++calls; });
    store.update([&](StoredData& data) {
        ++calls;
        data.pinned.push_back(pin("web"));
        data.dismissedSuggestions.insert("x");
        data.pinned.pop_back();
        data.dismissedSuggestions.erase("x");
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(stateOf(file), before);
}

TEST_F(StoreTest, ChangeReplacesTheFileAtomicallyAndPrivately) {
    // With a zero umask, a file created with default modes would be readable by everyone. The
    // store must still end with 0600, so its mode cannot come from the umask.
    mode_t oldMask = umask(0);
    Store store(file.string());
    store.update([](StoredData& data) { data.pinned.push_back(pin("api")); });
    FileState first = stateOf(file);
    std::string firstText = *readWholeFile(file.string());

    // A reader that opened the old file keeps seeing all of it while the new one is put in place.
    UniqueFd reader(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(reader);
    store.update([](StoredData& data) { data.groups.push_back(ItemGroup(Uuid::random(), "g", {"a"})); });
    umask(oldMask);

    // The buffer is 100 bytes larger than the old text so that, if the descriptor saw a longer new
    // file, the extra bytes would survive the resize and fail the comparison.
    std::string seenByReader(firstText.size() + 100, '\0');
    ssize_t n = ::pread(reader.get(), seenByReader.data(), seenByReader.size(), 0);
    ASSERT_GE(n, 0);
    seenByReader.resize(static_cast<size_t>(n));
    EXPECT_EQ(seenByReader, firstText);

    FileState second = stateOf(file);
    // A new inode shows the file was replaced by another file rather than rewritten in place.
    EXPECT_NE(second.inode, first.inode);
    EXPECT_EQ(second.mode, 0600u);
    EXPECT_EQ(onDisk(), store.data());
    // Exactly one entry: no temporary file remains after the replacement.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(StoreTest, EveryChangeIsWrittenInFull) {
    {
        Store store(file.string());
        store.update([](StoredData& data) { data.pinned.push_back(pin("api")); });
        EXPECT_EQ(onDisk().pinned.size(), 1u);
        store.update([](StoredData& data) { data.dismissedSuggestions.insert("feedfacecafebeef"); });
        StoredData written = onDisk();
        EXPECT_EQ(written.pinned, std::vector<PinnedItem>{pin("api")});
        EXPECT_EQ(written.dismissedSuggestions, std::set<std::string>{"feedfacecafebeef"});
    }
    // A fresh Store on the same path loads what the first one wrote, showing the file holds the
    // whole state and not only the last change.
    Store reopened(file.string());
    EXPECT_EQ(reopened.data(), onDisk());
}

TEST_F(StoreTest, ValidFileIsMadePrivateWhenLoaded) {
    // A valid file with mode 0644 is loaded, tightened to 0600 and not moved aside.
    writeFile(file, validDocument, 0644);
    Store store(file.string());
    EXPECT_EQ(store.data().dismissedSuggestions, std::set<std::string>{"abc"});
    EXPECT_EQ(stateOf(file).mode, 0600u);
    EXPECT_TRUE(keptAside().empty());
}

TEST_F(StoreTest, UnknownKeysAndVersionOfALoadedFile) {
    writeFile(file,
              R"({"version": 4, "pinned": [], "groups": [], "history": {}, "dismissedSuggestions": [], "extra": 1})",
              0600);
    Store store(file.string());
    // The change forces a write. The written document keeps the loaded version 4 but drops the
    // unknown "extra" key, so only known fields survive a load.
    store.update([](StoredData& data) { data.dismissedSuggestions.insert("a"); });
    auto written = nlohmann::json::parse(*readWholeFile(file.string()));
    EXPECT_FALSE(written.contains("extra"));
    EXPECT_EQ(written["version"], 4);
}

TEST_F(StoreTest, UnreadableFileIsKeptAsideNotOverwritten) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::optional<std::string> bytes; // what the kept file must hold, when it is a file
        std::string why;                  // what the log line gives as the reason
    };
    // Each case leaves something at the store path that cannot be loaded: cut-off JSON, a pinned
    // item without a signature, an empty file, a folder, and a link whose target does not exist.
    const Case cases[] = {
        {"invalid JSON", [](const fs::path& p) { writeFile(p, "{\"version\": 1, \"pinn", 0644); },
         "{\"version\": 1, \"pinn", "(not JSON: a syntax error at byte 21)"},
        {"one bad record",
         [](const fs::path& p) {
             writeFile(p,
                       R"({"version":1,"pinned":[{"title":"x"}],"groups":[],"history":{},"dismissedSuggestions":[]})",
                       0644);
         },
         R"({"version":1,"pinned":[{"title":"x"}],"groups":[],"history":{},"dismissedSuggestions":[]})",
         "(\"signature\": "},
        {"empty file", [](const fs::path& p) { writeFile(p, "", 0600); }, "", "(not JSON: a syntax error at byte 1)"},
        {"a folder in its place",
         [](const fs::path& p) {
             fs::create_directories(p);
             std::ofstream(p / "inside") << "keep me";
         },
         std::nullopt, "(it is not a regular file)"},
        {"a link to nowhere",
         [](const fs::path& p) {
             fs::create_directories(p.parent_path());
             fs::create_symlink(p.parent_path() / "missing-target", p);
         },
         std::nullopt, "(No such file or directory)"},
    };
    // Kept copies carry a UTC timestamp suffix: eight digits, T, six digits, Z.
    const std::regex asideName(R"(data\.json\.unreadable-\d{8}T\d{6}Z)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty data home, so earlier copies do not count toward the
        // single kept entry.
        fs::remove_all(dataHome);
        c.make(file);

        testing::CoreLogCapture log;
        Store store(file.string());
        // An unreadable file loads like a first start: default data and nothing left at the store
        // path.
        EXPECT_EQ(store.data(), StoredData());
        EXPECT_FALSE(present(file));
        auto kept = keptAside();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(std::regex_match(kept[0].filename().string(), asideName)) << kept[0];
        // One line: that it cannot be read, why, and where the copy is.
        auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        // The reason is the parser's message for bad JSON, the first failing key for a bad record,
        // a plain note for a folder, or the system error for a link that cannot be opened.
        EXPECT_TRUE(lines[0].starts_with("store file \"" + file.string() + "\" cannot be read " + c.why)) << lines[0];
        EXPECT_NE(lines[0].find("kept aside as \"" + kept[0].string() + "\""), std::string::npos) << lines[0];
        if (c.bytes) {
            EXPECT_EQ(readWholeFile(kept[0].string()), c.bytes);
            // A kept copy is made private like the store file itself.
            EXPECT_EQ(stateOf(kept[0]).mode, 0600u);
        }

        // The next save writes a new store file but must leave the kept copy unchanged and log
        // nothing more.
        store.update([](StoredData& data) { data.pinned.push_back(pin("api")); });
        EXPECT_EQ(onDisk(), store.data());
        ASSERT_EQ(keptAside(), kept);
        EXPECT_EQ(log.lines().size(), 1u);
        if (c.bytes) {
            EXPECT_EQ(readWholeFile(kept[0].string()), c.bytes);
        }
        if (std::string(c.name) == "a folder in its place") {
            // A folder is moved aside whole, with its contents.
            EXPECT_EQ(readWholeFile((kept[0] / "inside").string()), "keep me");
        }
    }
}

TEST_F(StoreTest, SecondUnreadableFileDoesNotReplaceTheFirst) {
    // Two loads in quick succession may fall in the same second of the timestamp. Both copies must
    // still exist, so the second load must not replace the first.
    writeFile(file, "first", 0644);
    Store first(file.string());
    writeFile(file, "second", 0644);
    Store second(file.string());
    auto kept = keptAside();
    ASSERT_EQ(kept.size(), 2u);
    std::set<std::optional<std::string>> contents{readWholeFile(kept[0].string()), readWholeFile(kept[1].string())};
    EXPECT_EQ(contents, (std::set<std::optional<std::string>>{"first", "second"}));
}

TEST_F(StoreTest, UnreadableFileThatCannotBeMovedIsNeverOverwritten) {
    writeFile(file, "not json", 0644);
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(dataHome.c_str(), 0755), 0);
    // The store's folder is made read-only, so the unreadable file can neither be moved aside nor
    // replaced.
    ASSERT_EQ(chmod(file.parent_path().c_str(), 0555), 0);

    // Root may write anywhere, so the store runs in a child that gives that up first.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As root, the child drops its supplementary groups and switches to an unprivileged group
        // and user. If that fails it exits with 10, which the parent turns into a skip.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        testing::CoreLogCapture log;
        Store store(file.string());
        store.update([](StoredData& data) { data.pinned.push_back(pin("api")); });
        store.update([](StoredData& data) { data.pinned.push_back(pin("web")); });
        // Changes stay in memory even when every save fails.
        bool kept = store.data().pinned.size() == 2;
        // Said once, at the start, not again with each save that cannot be made.
        auto lines = log.lines();
        bool said = lines.size() == 1 && lines[0].find("nor kept aside (Permission denied)") != std::string::npos;
        // Exit codes 11 and 12 tell the parent whether the data check or the log check failed.
        _exit(!kept ? 11 : !said ? 12 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Write permission is restored before any assert can end the test, so the temporary folder can
    // still be removed.
    chmod(file.parent_path().c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readWholeFile(file.string()), "not json");
    EXPECT_TRUE(keptAside().empty());
}

TEST_F(StoreTest, MissingFileIsAFirstStartNotAnUnreadableOne) {
    // A folder without the file is a normal first start: nothing is kept aside and nothing is
    // logged as unreadable.
    fs::create_directories(file.parent_path());
    Store store(file.string());
    EXPECT_EQ(store.data(), StoredData());
    EXPECT_TRUE(keptAside().empty());
}

TEST_F(StoreTest, FailedSaveKeepsTheChangeAndTheNextSaveWritesEverything) {
    // A file where the folder should be: the folder cannot be created.
    writeFile(dataHome / "Ruvo", "blocking", 0644);
    Store store(file.string());
    // This save fails because Ruvo is a file, yet the change stays in memory and the blocking file
    // keeps its contents.
    store.update([](StoredData& data) { data.pinned.push_back(pin("api")); });
    EXPECT_EQ(store.data().pinned.size(), 1u);
    EXPECT_EQ(readWholeFile((dataHome / "Ruvo").string()), "blocking");

    fs::remove(dataHome / "Ruvo");
    // Once the obstacle is gone, the next save writes the whole current data, including the change
    // whose own save failed.
    store.update([](StoredData& data) { data.pinned.push_back(pin("web")); });
    EXPECT_EQ(onDisk().pinned, (std::vector<PinnedItem>{pin("api"), pin("web")}));
}

TEST_F(StoreTest, AWriteThatFailsThroughAnExecutorThrowsWhatFailedForTheExecutorToReport) {
    std::vector<std::function<void()>> writes;
    // With an executor, update() hands it a closure instead of writing. The closure throws a
    // runtime_error naming what failed, and it can be called again to retry with the same data.
    Store store(file.string(), [&](std::function<void()> write) { writes.push_back(std::move(write)); });
    store.update([](StoredData& data) { data.pinned.push_back(pin("api")); });
    ASSERT_EQ(writes.size(), 1u);

    // The folder cannot be made; then the file cannot be written (a folder stands in its place).
    writeFile(dataHome / "Ruvo", "blocking", 0644);
    auto failure = [&] {
        try {
            writes[0]();
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(failure(), "cannot make the folder " + (dataHome / "Ruvo").string());
    fs::remove(dataHome / "Ruvo");
    fs::create_directories(file);
    // rfind at position 0 checks a prefix; the system error text after the colon varies by
    // platform.
    EXPECT_EQ(failure().rfind("cannot write " + file.string() + ": ", 0), 0u);
    EXPECT_EQ(store.data().pinned.size(), 1u);

    fs::remove(file);
    // The same queued write succeeds once the path is clear.
    writes[0]();
    EXPECT_EQ(onDisk(), store.data());
}

TEST_F(StoreTest, StoreWithoutLocationKeepsDataInMemoryOnly) {
    // A store with no location never touches the file system, so root stays empty.
    Store store(std::nullopt);
    store.update([](StoredData& data) { data.pinned.push_back(pin("api")); });
    store.update([](StoredData& data) { data.groups.push_back(ItemGroup(Uuid::random(), "g", {})); });
    EXPECT_EQ(store.data().pinned.size(), 1u);
    EXPECT_EQ(store.data().groups.size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 0);
}

// Sets a file's modification time `seconds` into the past, without following a link.
void age(const fs::path& path, double seconds) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Only whole seconds are subtracted and the nanoseconds are kept, so an age of 61 means
    // exactly 61 seconds before now.
    timespec then{now.tv_sec - static_cast<time_t>(seconds), now.tv_nsec};
    timespec times[2] = {then, then};
    // Access and modification times are both set. AT_SYMLINK_NOFOLLOW ages the link itself rather
    // than its target.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(StoreTest, LoadRemovesTemporaryFilesThatInterruptedSavesLeft) {
    struct Case {
        const char* name;
        double age;
        bool removed;
    };
    // Only names made of .ruvo-write- plus exactly six letters or digits that are older than a
    // minute go. The 120- and 61-second files are removed; the 0- and 30-second files stay. Names
    // with three or seven characters, a dash, or another prefix also stay.
    const Case files[] = {
        {".ruvo-write-Ab12Cd", 120, true},                                     // a save killed two minutes ago
        {".ruvo-write-zzzzzz", 61, true},    {".ruvo-write-Xy34Zw", 0, false}, // a save may be writing it now
        {".ruvo-write-Qr56St", 30, false},   {".ruvo-write-abc", 120, false},  // not what our writer makes
        {".ruvo-write-Ab12Cd7", 120, false}, {".ruvo-write-Ab-2Cd", 120, false}, {".other.json.Ab12Cd", 120, false},
        {"data.json.Ab12Cd", 120, false},    {"notes.txt", 120, false},
    };
    writeFile(file, validDocument, 0600);
    for (const auto& entry : files) {
        // Each leftover holds an unfinished "{", so none of them could pass for the store. The
        // load must still read data.json itself.
        writeFile(file.parent_path() / entry.name, "{", 0600);
        age(file.parent_path() / entry.name, entry.age);
    }
    // Only regular files: a folder or a link of that form stays, and so does what a link points to.
    fs::path folder = file.parent_path() / ".ruvo-write-Dir123";
    fs::path link = file.parent_path() / ".ruvo-write-Lnk123";
    fs::path target = root / "precious";
    fs::create_directory(folder);
    writeFile(target, "keep", 0600);
    // The target is aged too, so only the kind of entry, not its age, keeps the folder, the link
    // and the link's target.
    age(target, 120);
    fs::create_symlink(target, link);
    age(folder, 120);
    age(link, 120);

    Store store(file.string());
    // Cleanup does not disturb loading the real store file.
    EXPECT_EQ(store.data().dismissedSuggestions, std::set<std::string>{"abc"});
    for (const auto& entry : files) EXPECT_EQ(present(file.parent_path() / entry.name), !entry.removed) << entry.name;
    EXPECT_TRUE(present(folder));
    EXPECT_TRUE(present(link));
    EXPECT_TRUE(present(target));
    EXPECT_TRUE(present(file));
}

TEST_F(StoreTest, LeftoversAreRemovedAlsoWhenNoStoreFileWasEverWritten) {
    fs::path leftover = file.parent_path() / ".ruvo-write-Ab12Cd";
    writeFile(leftover, "{\"vers", 0600);
    age(leftover, 120);
    // Cleanup runs even when data.json is absent, and the load stays a first start that writes
    // nothing.
    Store store(file.string());
    EXPECT_EQ(store.data(), StoredData());
    EXPECT_FALSE(present(leftover));
    EXPECT_FALSE(present(file));
}

TEST_F(StoreTest, WritesGoThroughTheExecutorInOrderWithTheDataOfTheirUpdate) {
    std::vector<std::function<void()>> writes;
    Store store(file.string(), [&](std::function<void()> write) { writes.push_back(std::move(write)); });
    store.update([](StoredData& data) { data.pinned.push_back(pin("api")); });
    store.update([](StoredData& data) { data.pinned.push_back(pin("web")); });
    // An update that changes nothing queues no write, so three updates give two writes.
    store.update([](StoredData&) {});
    // The data is current at once; the file waits for the executor.
    EXPECT_EQ(store.data().pinned.size(), 2u);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_FALSE(present(file));

    // Each queued write carries the data as it was after its own update: the first writes only
    // "api" although the store already holds both items.
    writes[0]();
    EXPECT_EQ(onDisk().pinned, std::vector<PinnedItem>{pin("api")});
    writes[1]();
    EXPECT_EQ(onDisk(), store.data());
}

TEST_F(StoreTest, DataIsHandedOutAsACopy) {
    Store store(file.string());
    StoredData copy = store.data();
    // data() returns a value, so editing the copy neither changes the store nor causes a write.
    copy.pinned.push_back(pin("api"));
    EXPECT_TRUE(store.data().pinned.empty());
    EXPECT_FALSE(present(file));
}

} // namespace
} // namespace ruvo
