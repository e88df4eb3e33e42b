/*
 * Tests the preferences store, a JSON file under the XDG configuration home: typed reads that tell
 * an absent key from one of another type, writes kept to owner permissions and a size bound,
 * observers, and how unreadable, deep or briefly unreachable files are handled. The fixture points
 * XDG_CONFIG_HOME at a folder not yet made, so Preferences::standard() must create it. A
 * table-driven test takes each file state through a first reading, a change made behind the store,
 * a write and a second reading. It then checks the files left in the folder and the lines written
 * to the core log. Helpers change a file's contents, inode or modification time to show which of
 * these makes a new reading happen.
 */
#include "Platform/Paths.h"
#include "Platform/Preferences.h"
#include "Support/CoreLogCapture.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo {
namespace {

class PreferencesTest : public ::testing::Test {
protected:
    // setenv changes the environment for the whole process; it is set before each test and removed
    // after it.
    void SetUp() override { setenv("XDG_CONFIG_HOME", folder.c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    testing::TemporaryFolder temporary;
    // Declared after temporary, so temporary is built first and this path can be formed from it.
    std::filesystem::path folder = temporary / "config"; // not made yet
};

// set writes the file with permissions for the owner only, checked as 0600 once the type bits are
// masked off.
TEST_F(PreferencesTest, TellsMissingFromWrongKind) {
    auto prefs = Preferences::standard();
    EXPECT_EQ(prefs.path(), (folder / "Ruvo/preferences.json").string());
    EXPECT_EQ(prefs.number("stopGracePeriod").error(), Preferences::Miss::missing);
    ASSERT_TRUE(prefs.set("stopGracePeriod", "soon"));
    EXPECT_EQ(prefs.number("stopGracePeriod").error(), Preferences::Miss::wrongKind);
    ASSERT_TRUE(prefs.set("stopGracePeriod", 2.5));
    EXPECT_EQ(prefs.number("stopGracePeriod").value(), 2.5);
    struct stat st {};
    ASSERT_EQ(stat(prefs.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file written behind prefs is seen on its next read, and text that is not JSON reads as missing
// rather than as an error.
TEST_F(PreferencesTest, SeesChangesWrittenByOthersAndSurvivesGarbage) {
    auto prefs = Preferences::standard();
    std::filesystem::create_directories(folder / "Ruvo");
    std::ofstream(folder / "Ruvo/preferences.json") << "{\"showDockIcon\": true}";
    EXPECT_EQ(prefs.boolean("showDockIcon").value(), true);
    std::ofstream(folder / "Ruvo/preferences.json") << "not json";
    EXPECT_EQ(prefs.boolean("showDockIcon").error(), Preferences::Miss::missing);
    ASSERT_TRUE(prefs.set("planUsageHost", "example.test"));
    // A second standard() instance sees the value set through the first.
    EXPECT_EQ(Preferences::standard().string("planUsageHost").value(), "example.test");
}

// Reading copies values and writing recurses once per level; a value nested deeper than any
// preference is cut short on reading instead of exhausting the stack.
TEST_F(PreferencesTest, DeepNestingIsCutShortAndTheOtherKeysStay) {
    // 400000 opening brackets and as many closing ones make a valid but very deep array.
    const size_t depth = 400000;
    std::filesystem::create_directories(folder / "Ruvo");
    std::ofstream(folder / "Ruvo/preferences.json")
        << R"({"stopGracePeriod": 4, "deep": )" << std::string(depth, '[') << std::string(depth, ']') << "}";
    auto prefs = Preferences::standard();
    EXPECT_EQ(prefs.number("stopGracePeriod").value(), 4);
    // The cut value is still an array, so reading it as a number gives wrongKind, not missing.
    EXPECT_EQ(prefs.number("deep").error(), Preferences::Miss::wrongKind);
    // The write serialises the whole document, cut deep value included, and must not exhaust the
    // stack.
    ASSERT_TRUE(prefs.set("showDockIcon", true));
    EXPECT_EQ(prefs.number("stopGracePeriod").value(), 4);
    EXPECT_EQ(prefs.boolean("showDockIcon").value(), true);
    auto deep = prefs.value("deep");
    ASSERT_TRUE(deep);
    size_t levels = 0;
    // Counts levels by following the first element while it is a non-empty array; the bound of 100
    // only shows the depth was cut, not where.
    for (const nlohmann::json* level = &*deep; level->is_array() && !level->empty(); level = &level->front()) ++levels;
    EXPECT_LT(levels, 100u);
}

// A file beyond the bound would be thrown aside by the next reading: such a write is refused.
TEST_F(PreferencesTest, AWriteBeyondTheBoundIsRefusedAndChangesNothing) {
    auto prefs = Preferences::standard();
    ASSERT_TRUE(prefs.set("showDockIcon", true));
    const auto before = testing::readFile(prefs.path());
    // A string of maximumFileSize bytes plus its key and quotes is surely over the bound, so set
    // must return false.
    EXPECT_FALSE(prefs.set("huge", std::string(Preferences::maximumFileSize, 'a')));
    EXPECT_TRUE(testing::readFile(prefs.path()) == before);
    EXPECT_EQ(prefs.value("huge"), std::nullopt);
    EXPECT_EQ(prefs.boolean("showDockIcon").value_or(false), true);
}

// Lowers this process's limit of descriptors so that no file can be opened while it exists.
class NoFreeDescriptor {
public:
    // Opening /dev/null returns the lowest free descriptor number. With the soft limit set to that
    // number, every lower descriptor is already in use and no higher one is allowed, so every open
    // fails.
    NoFreeDescriptor() {
        EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &saved_), 0);
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    // Restores the saved limits; copying is deleted so the restore runs exactly once.
    ~NoFreeDescriptor() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    NoFreeDescriptor(const NoFreeDescriptor&) = delete;
    NoFreeDescriptor& operator=(const NoFreeDescriptor&) = delete;

private:
    rlimit saved_{};
};

// A reading that failed for the moment is not kept, and no write replaces the file meanwhile.
TEST_F(PreferencesTest, AReadingThatFailsForTheMomentChangesNothing) {
    const std::string path = folder / "Ruvo/preferences.json";
    testing::writeFile(path, R"({"showDockIcon": true})");
    testing::CoreLogCapture log;
    auto prefs = Preferences::standard();
    {
        NoFreeDescriptor limit;
        // With no descriptor the reading fails and gives missing, while set refuses rather than
        // replace the file with defaults.
        EXPECT_EQ(prefs.boolean("showDockIcon"), std::unexpected(Preferences::Miss::missing));
        EXPECT_FALSE(prefs.set("activeGroups", nlohmann::json::array()));
    }
    // Once the limit is lifted the real value is read again, so the failed reading was not kept.
    EXPECT_EQ(prefs.boolean("showDockIcon"), true);
    EXPECT_TRUE(prefs.set("activeGroups", nlohmann::json::array()));
    EXPECT_EQ(prefs.boolean("showDockIcon"), true);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Ruvo")) files.push_back(entry.path());
    // Only the preferences file remains: no temporary file and no kept-aside copy.
    EXPECT_EQ(files, std::vector<std::string>{path});
    // A passing failure writes nothing to the core log, unlike an unreadable file.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PreferencesTest, ObserversHearRealChangesOnly) {
    auto prefs = Preferences::standard();
    std::vector<std::string> heard;
    int token = prefs.addObserver([&](const std::string& key) { heard.push_back(key); });
    prefs.set("a", 1);
    prefs.set("a", 1); // unchanged: no call
    // The removal goes through another instance, yet this observer hears it.
    Preferences::standard().remove("a");
    // After removeObserver with its token, the change to "b" is not heard.
    prefs.removeObserver(token);
    prefs.set("b", 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "a"}));
}

// What happens to the file between the first reading and the second.
using Behind = std::function<void(const std::string& path)>;

// The modification time in nanoseconds; a failing stat fails the test.
timespec modifiedTime(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mtim;
}

void setModifiedTime(const std::string& path, timespec when) {
    // UTIME_OMIT leaves the access time alone; only the modification time is set.
    const timespec times[2] = {{0, UTIME_OMIT}, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Carries at most one second, so nanoseconds must be below a billion; for example 999999999 plus 1
// gives 0 and one more second.
timespec laterBy(timespec when, long nanoseconds) {
    when.tv_nsec += nanoseconds;
    if (when.tv_nsec >= 1000000000) {
        when.tv_nsec -= 1000000000;
        ++when.tv_sec;
    }
    return when;
}

// Writes `contents` into the same file and sets its modification time to the old one plus `nanoseconds`:
// with 0, the file's version (device, inode, size, date) is what it was.
Behind rewriteInPlace(std::string contents, long nanoseconds) {
    return [=](const std::string& path) {
        const auto before = modifiedTime(path);
        testing::writeFile(path, contents);
        setModifiedTime(path, laterBy(before, nanoseconds));
    };
}

// Puts a new file of the old one's size and date in its place: only the inode differs.
Behind replaceWithNewFile(std::string contents) {
    // Writing path.new and renaming it over path gives a new inode. Size matches only because the
    // callers' contents have the old length: both objects used here are 22 bytes.
    return [=](const std::string& path) {
        const auto before = modifiedTime(path);
        testing::writeFile(path + ".new", contents);
        setModifiedTime(path + ".new", before);
        std::filesystem::rename(path + ".new", path);
    };
}

// Leaves the modification time to the write itself; used where the size or the contents tell the
// versions apart.
Behind writeOver(std::string contents) {
    return [=](const std::string& path) { testing::writeFile(path, contents); };
}

// 4096 bytes: a leading 0xff, which cannot begin JSON text, then the top byte of each state of a
// linear congruential generator, so the bytes are the same on every run.
std::string randomBytes() {
    std::string bytes = "\xff";
    uint32_t x = 20240102;
    for (int i = 0; i < 4095; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes.push_back(static_cast<char>(x >> 24));
    }
    return bytes;
}

// A valid object with "showDockIcon" on, followed by white space up to exactly `size` bytes.
std::string paddedObject(size_t size) {
    // Pads with spaces, then turns the last byte into a newline; size 30 gives the 22-byte object,
    // 7 spaces and the newline.
    std::string text = R"({"showDockIcon": true})";
    text.resize(size, ' ');
    text.back() = '\n';
    return text;
}

// The bytes of a file; a folder is told by a text no test writes.
std::string contentOf(const std::string& path) {
    return std::filesystem::is_directory(path) ? "(a folder)" : testing::readFile(path);
}

// The file's document; discarded when it is no file of JSON.
nlohmann::json parsedFile(const std::string& path) {
    // Parsing with exceptions off also gives discarded for text that is not JSON, so a folder and
    // bad JSON compare alike.
    if (!std::filesystem::is_regular_file(path)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(testing::readFile(path), nullptr, false);
}

constexpr Date keepDate{1704164645}; // 2024-01-02T03:04:05Z
// Handed to Preferences so the name given to a kept-aside file carries a fixed time.
Date fixedClock() { return keepDate; }

TEST(PreferencesFileTest, UnreadableFilesAreKeptAsideAndReadableOnesReadOnlyWhenTheyChange) {
    enum class Outcome {
        kept,    // the first write moves the file aside, byte for byte, and says so once
        updated, // the first write keeps the other settings; nothing is moved or said by it
        refused, // no regular file, or every name taken: nothing is written or moved, and that is said once
        // (What a reading of an unreadable file says is another test's.)
    };
    struct Case {
        std::string name;
        std::string contents;
        Behind behind;                    // after the first reading
        std::optional<bool> showDockIcon; // read after `behind` and after the write; nothing: defaults
        Outcome outcome;
        int takenNames = 0; // earlier kept files with the dated name, "-2", "-3" ...
    };
    const std::string good = R"({"showDockIcon": true})";
    // A file of exactly maximumFileSize bytes is read, one byte more is kept aside, and with 1000
    // dated names taken there is no free name, so the write is refused.
    const std::vector<Case> cases = {
        {"truncated", R"({"showDockIcon": true, "stopGracePeriod": 4)", {}, std::nullopt, Outcome::kept},
        {"trailing comma", R"({"showDockIcon": true,})", {}, std::nullopt, Outcome::kept},
        {"top-level array", R"(["showDockIcon", true])", {}, std::nullopt, Outcome::kept},
        {"random bytes", randomBytes(), {}, std::nullopt, Outcome::kept},
        {"empty", "", {}, std::nullopt, Outcome::kept},
        {"a folder", "",
         [](const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         },
         std::nullopt, Outcome::refused},
        {"beyond the bound", paddedObject(Preferences::maximumFileSize + 1), {}, std::nullopt, Outcome::kept},
        {"at the bound", paddedObject(Preferences::maximumFileSize), {}, true, Outcome::updated},
        {"dated name taken", "{", {}, std::nullopt, Outcome::kept, 1},
        {"dated names taken", "{", {}, std::nullopt, Outcome::kept, 3},
        {"every name taken", "{", {}, std::nullopt, Outcome::refused, 1000},
        {"turned unreadable", good, writeOver("{\"showDockIcon\": tru"), std::nullopt, Outcome::kept},
        {"mended before a write", "{", writeOver(good), true, Outcome::updated},
        {"unchanged version", good, rewriteInPlace(R"({"showDockIcon":false})", 0), true, Outcome::updated},
        {"a nanosecond later", good, rewriteInPlace(R"({"showDockIcon":false})", 1), false, Outcome::updated},
        {"another inode", good, replaceWithNewFile(R"({"showDockIcon":false})"), false, Outcome::updated},
        {"another size", good, writeOver(R"({"showDockIcon": false})"), false, Outcome::updated},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        testing::TemporaryFolder folder;
        const std::string path = folder / "Ruvo/preferences.json";
        // The suffix is keepDate as a basic-format UTC date and time.
        const std::string dated = path + ".unreadable-20240102T030405Z";
        // 1 gives the bare dated name; any higher n appends "-n", so 3 gives dated plus "-3".
        auto nameNumber = [&](int n) { return n == 1 ? dated : dated + "-" + std::to_string(n); };
        folder.write("Ruvo/preferences.json", test.contents);
        std::set<std::string> earlier;
        for (int n = 1; n <= test.takenNames; ++n)
            earlier.insert(
                folder.write(nameNumber(n).substr(folder.path().size() + 1), "earlier " + std::to_string(n)));
        testing::CoreLogCapture log;

        // This first reading, made before behind runs, records the file's version.
        Preferences preferences(path, &fixedClock);
        (void)preferences.boolean("showDockIcon");
        if (test.behind) test.behind(path);
        // Taken after behind runs: these are the bytes that must be kept aside or left in place.
        const std::string before = contentOf(path);
        auto expectDefaultsOrValue = [&](const Preferences& reader) {
            auto read = reader.boolean("showDockIcon");
            if (test.showDockIcon) {
                ASSERT_TRUE(read.has_value());
                EXPECT_EQ(*read, *test.showDockIcon);
            } else {
                EXPECT_EQ(read, std::unexpected(Preferences::Miss::missing));
            }
        };
        // Every Preferences of the path shares what was read.
        expectDefaultsOrValue(Preferences(path, &fixedClock));

        // Lines said by the readings are skipped, so only what the write says is checked.
        const size_t saidByReadings = log.lines().size();
        const bool written = preferences.set("activeGroups", nlohmann::json::array());
        EXPECT_EQ(written, test.outcome != Outcome::refused);
        for (int n = 1; n <= test.takenNames; ++n)
            EXPECT_EQ(testing::readFile(nameNumber(n)), "earlier " + std::to_string(n));

        std::set<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "Ruvo"))
            files.insert(entry.path().string());
        auto lines = log.lines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(saidByReadings));
        switch (test.outcome) {
        case Outcome::kept: {
            // The copy takes the first free number: with 3 names taken it is dated plus "-4".
            const std::string aside = nameNumber(test.takenNames + 1);
            auto expected = earlier;
            expected.insert({path, aside});
            EXPECT_EQ(files, expected);
            EXPECT_TRUE(testing::readFile(aside) == before)
                << "bytes differ from the " << before.size() << " there were";
            // Defaults applied, so the new file holds only the written key.
            EXPECT_EQ(parsedFile(path), nlohmann::json::parse(R"({"activeGroups": []})"));
            EXPECT_EQ(lines.size(), 1u);
            const std::string said = lines.empty() ? std::string() : lines.front();
            EXPECT_NE(said.find(CoreLog::quoted(path)), std::string::npos) << said;
            EXPECT_NE(said.find("kept aside as " + CoreLog::quoted(aside)), std::string::npos) << said;
            break;
        }
        case Outcome::updated: {
            EXPECT_EQ(files, std::set<std::string>{path});
            auto document = parsedFile(path);
            EXPECT_EQ(document["activeGroups"], nlohmann::json::array());
            // The written file carries the value as read, so the write kept the other settings.
            EXPECT_EQ(document["showDockIcon"], *test.showDockIcon);
            EXPECT_TRUE(lines.empty()) << lines.front();
            break;
        }
        case Outcome::refused: {
            auto expected = earlier;
            expected.insert(path);
            EXPECT_EQ(files, expected);
            EXPECT_TRUE(contentOf(path) == before) << "bytes differ from the " << before.size() << " there were";
            // A second write is refused too, and across all lines the "not saved" message appears
            // exactly once.
            EXPECT_FALSE(preferences.set("activeGroups", nlohmann::json::array()));
            EXPECT_TRUE(contentOf(path) == before) << "bytes differ from the " << before.size() << " there were";
            const auto all = log.lines();
            EXPECT_EQ(
                std::count_if(all.begin(), all.end(),
                              [](const std::string& line) { return line.ends_with("preferences are not saved"); }),
                1)
                << ::testing::PrintToString(all);
            break;
        }
        }
        // After the write the first instance gives the same answer as before it.
        expectDefaultsOrValue(preferences);
    }
}

TEST(PreferencesFileTest, AnUnreadableFileIsSaidOnceForEachVersionAsItIsFirstRead) {
    struct Case {
        std::optional<std::string> contents; // nothing: a folder in the file's place
        std::string said;                    // the one line, after the quoted path
    };
    const std::vector<Case> cases = {
        {R"({"showDesktopPanel": true, "x": [1,2)",
         " cannot be read (it is not valid JSON): defaults apply; it is kept aside before any change is saved"},
        {R"(["showDesktopPanel", true])",
         " cannot be read (it is not a JSON object): defaults apply; it is kept aside before any change is saved"},
        {std::nullopt, " cannot be read (it is not a regular file): defaults apply; preferences are not saved"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.contents.value_or("a folder"));
        testing::TemporaryFolder folder;
        const std::string path = folder / "Ruvo/preferences.json";
        std::filesystem::create_directories(folder / "Ruvo");
        if (test.contents)
            testing::writeFile(path, *test.contents);
        else
            std::filesystem::create_directories(path);
        testing::CoreLogCapture log;

        // However often and by however many readers, as long as nothing writes.
        Preferences preferences(path, &fixedClock);
        // Reads through the same instance and through fresh ones, three times each, must together
        // say one line.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(preferences.boolean("showDesktopPanel"), std::unexpected(Preferences::Miss::missing));
            (void)Preferences(path, &fixedClock).number("stopGracePeriod");
        }
        EXPECT_EQ(log.lines(), std::vector<std::string>{"preferences file " + CoreLog::quoted(path) + test.said});
        EXPECT_EQ(contentOf(path), test.contents.value_or("(a folder)"));
    }

    // Another unreadable version is said again; the same version, not.
    testing::TemporaryFolder folder;
    const std::string path = folder.write("Ruvo/preferences.json", "{");
    testing::CoreLogCapture log;
    Preferences preferences(path, &fixedClock);
    (void)preferences.boolean("a");
    (void)preferences.boolean("a");
    // New contents of another size make a new version, unreadable in another way, so a second line
    // is said.
    testing::writeFile(path, "[1, 2]");
    (void)preferences.boolean("a");
    (void)preferences.boolean("a");
    EXPECT_EQ(log.lines().size(), 2u) << ::testing::PrintToString(log.lines());
}

// A relative XDG_DATA_HOME is ignored and HOME/.local/share is used instead; an absolute one is
// taken as it is.
TEST_F(PreferencesTest, XdgFoldersFollowTheEnvironment) {
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", folder.c_str(), 1);
    EXPECT_EQ(Paths::dataHome(), (folder / ".local/share").string());
    setenv("XDG_DATA_HOME", "/x/data", 1);
    EXPECT_EQ(Paths::dataHome(), "/x/data");
    unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace ruvo
