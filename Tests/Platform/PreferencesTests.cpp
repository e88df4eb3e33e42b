#include "Platform/Paths.h"
#include "Platform/Preferences.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo {
namespace {

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", folder.c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    testing::TemporaryFolder temporary;
    std::filesystem::path folder = temporary / "config"; // not made yet
};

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

TEST_F(PreferencesTest, SeesChangesWrittenByOthersAndSurvivesGarbage) {
    auto prefs = Preferences::standard();
    std::filesystem::create_directories(folder / "Ruvo");
    std::ofstream(folder / "Ruvo/preferences.json") << "{\"showDockIcon\": true}";
    EXPECT_EQ(prefs.boolean("showDockIcon").value(), true);
    std::ofstream(folder / "Ruvo/preferences.json") << "not json";
    EXPECT_EQ(prefs.boolean("showDockIcon").error(), Preferences::Miss::missing);
    ASSERT_TRUE(prefs.set("planUsageHost", "example.test"));
    EXPECT_EQ(Preferences::standard().string("planUsageHost").value(), "example.test");
}

// Reading copies values and writing recurses once per level; a value nested deeper than any
// preference is cut short on reading instead of exhausting the stack.
TEST_F(PreferencesTest, DeepNestingIsCutShortAndTheOtherKeysStay) {
    const size_t depth = 400000;
    std::filesystem::create_directories(folder / "Ruvo");
    std::ofstream(folder / "Ruvo/preferences.json")
        << R"({"stopGracePeriod": 4, "deep": )" << std::string(depth, '[') << std::string(depth, ']') << "}";
    auto prefs = Preferences::standard();
    EXPECT_EQ(prefs.number("stopGracePeriod").value(), 4);
    EXPECT_EQ(prefs.number("deep").error(), Preferences::Miss::wrongKind);
    ASSERT_TRUE(prefs.set("showDockIcon", true));
    EXPECT_EQ(prefs.number("stopGracePeriod").value(), 4);
    EXPECT_EQ(prefs.boolean("showDockIcon").value(), true);
    auto deep = prefs.value("deep");
    ASSERT_TRUE(deep);
    size_t levels = 0;
    for (const nlohmann::json* level = &*deep; level->is_array() && !level->empty(); level = &level->front()) ++levels;
    EXPECT_LT(levels, 100u);
}

TEST_F(PreferencesTest, ObserversHearRealChangesOnly) {
    auto prefs = Preferences::standard();
    std::vector<std::string> heard;
    int token = prefs.addObserver([&](const std::string& key) { heard.push_back(key); });
    prefs.set("a", 1);
    prefs.set("a", 1); // unchanged: no call
    Preferences::standard().remove("a");
    prefs.removeObserver(token);
    prefs.set("b", 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "a"}));
}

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
