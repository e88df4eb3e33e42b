// The login item as the desktop's autostart entry, in a temporary configuration folder, read back
// the way a launcher reads it.
#include "Platform/LoginItemAutostart.h"

#include "Support/DesktopEntryExec.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <system_error>

namespace ruvo {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, and the item is given a function that returns
// folder/config as the configuration home, so the tests never touch the user's real configuration.
class LoginItemAutostartTest : public ::testing::Test {
protected:
    // The lambda captures this, so an item made here must not outlive the fixture; the default
    // program path holds no character that needs escaping.
    LoginItemAutostart item(const std::string& program = "/opt/ruvo/bin/ruvo") {
        return LoginItemAutostart(program, [this] { return std::string(folder / "config"); });
    }
    // The autostart folder under the configuration home handed to item, with the entry's fixed
    // file name.
    std::string entryPath() const { return folder / "config/autostart/ruvo.desktop"; }

    // The Exec key's arguments as a launcher finds them.
    std::vector<std::string> execOf(const std::string& entry) {
        // Takes the first line beginning with "Exec=", drops the five characters of the key,
        // undoes the entry's value escaping and only then splits the arguments; that order matters
        // for paths holding backslashes.
        std::istringstream lines(entry);
        std::string line;
        while (std::getline(lines, line))
            if (line.starts_with("Exec=")) return testing::execArguments(testing::unescapeValue(line.substr(5)));
        // With no Exec line the test is marked failed but goes on, comparing against an empty
        // list.
        ADD_FAILURE() << "no Exec line in " << entry;
        return {};
    }

    testing::TemporaryFolder folder{"ruvo-login"};
};

// Status is notRegistered before registering; registering must create the autostart folder itself,
// since the temporary configuration folder starts empty.
TEST_F(LoginItemAutostartTest, RegisteringWritesTheEntryAndUnregisteringRemovesIt) {
    auto login = item();
    EXPECT_EQ(login.status(), LoginItem::Status::notRegistered);
    ASSERT_TRUE(login.registerItem().has_value());
    EXPECT_EQ(login.filePath(), entryPath());
    EXPECT_EQ(login.status(), LoginItem::Status::enabled);
    std::string entry = testing::readFile(entryPath());
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n")) << entry;
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    EXPECT_EQ(execOf(entry), std::vector<std::string>{"/opt/ruvo/bin/ruvo"});
    // Written in one step: nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "config/autostart"), fs::directory_iterator()), 1);

    ASSERT_TRUE(login.unregisterItem().has_value());
    EXPECT_FALSE(fs::exists(entryPath()));
    EXPECT_EQ(login.status(), LoginItem::Status::notRegistered);
    // The second unregister finds no file and must still return a value, not an error.
    EXPECT_TRUE(login.unregisterItem().has_value()) << "nothing to remove is no failure";
}

// Only Hidden=true inside the [Desktop Entry] group hides the entry, with or without spaces round
// '='. Hidden=false, Hidden in an action group, and an empty but existing file all count as
// enabled.
TEST_F(LoginItemAutostartTest, AnEntryTheUserHidThroughTheDesktopIsNotEnabled) {
    struct Case {
        const char* contents;
        LoginItem::Status expected;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=ruvo\nHidden=true\n", LoginItem::Status::notRegistered},
        {"[Desktop Entry]\nHidden = true\n", LoginItem::Status::notRegistered},
        {"[Desktop Entry]\nHidden=false\n", LoginItem::Status::enabled},
        {"[Desktop Entry]\nExec=ruvo\n[Desktop Action x]\nHidden=true\n", LoginItem::Status::enabled},
        {"", LoginItem::Status::enabled},
    };
    auto login = item();
    // One item reads every case, so status must read the file afresh each time instead of keeping
    // an earlier answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        testing::writeFile(entryPath(), c.contents);
        EXPECT_EQ(login.status(), c.expected);
    }
    // Registering again replaces the hidden entry with one that starts the program.
    testing::writeFile(entryPath(), cases[0].contents);
    ASSERT_TRUE(login.registerItem().has_value());
    EXPECT_EQ(login.status(), LoginItem::Status::enabled);
}

// Each path holds characters that are special in entry values or Exec quoting: spaces, quotes,
// backslashes, percent signs as in field codes, shell characters, a tab, a newline and non-ASCII
// letters.
TEST_F(LoginItemAutostartTest, TheProgramPathComesBackUnchangedWhateverItHolds) {
    const std::string programs[] = {
        "/home/ana/My Apps/ruvo",
        "/home/ana/a \"quoted\" name/ruvo",
        "/home/ana/back\\slash\\\\/ruvo",
        "/home/ana/100% done %u %%/ruvo",
        "/home/ana/dollar $HOME `tick` 'single'/ruvo",
        "/home/ana/space \" back\\ 50%/ruvo",
        "/home/ana/tab\there/line\nbreak/ruvo",
        "/home/ana/ünïcödé/rüvo",
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(program);
        // A new item per path; each registration overwrites the same entry file.
        auto login = item(program);
        ASSERT_TRUE(login.registerItem().has_value());
        std::string entry = testing::readFile(entryPath());
        EXPECT_EQ(execOf(entry), std::vector<std::string>{program});
        // One line per key: nothing in the path breaks the file's lines.
        EXPECT_EQ(std::count(entry.begin(), entry.end(), '\n'), 6) << entry;
    }
}

// A regular file at config/autostart makes creating the folder fail.
TEST_F(LoginItemAutostartTest, AFolderThatCannotBeMadeGivesTheSystemsError) {
    testing::writeFile(folder / "config/autostart", "a file where the folder should be");
    auto login = item();
    auto result = login.registerItem();
    ASSERT_FALSE(result.has_value());
    // The error is the system's own code for a path component that is not a directory, passed
    // through unchanged.
    EXPECT_EQ(result.error(), std::errc::not_a_directory) << result.error().message();
    EXPECT_EQ(login.status(), LoginItem::Status::notRegistered);
    // The failed register leaves the blocking file untouched.
    EXPECT_EQ(testing::readFile(folder / "config/autostart"), "a file where the folder should be");
}

} // namespace
} // namespace ruvo
