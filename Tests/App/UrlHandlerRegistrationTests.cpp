// The set-up's registration of the handler of ruvo: links, run for real on program paths that need
// every kind of escape, read back the way the Desktop Entry rules say a launcher reads it.
#include "ProcessCore/System/Subprocess.h"
#include "Support/DesktopEntryExec.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace ruvo {
namespace {

// Each case puts a program at a relative path inside a temporary folder, and the parameter is that
// path. The run helper points HOME and the XDG data and config folders into the same folder, so
// the registration writes there and not into the real home.
class UrlHandlerRegistrationTest : public ::testing::TestWithParam<const char*> {
protected:
    Subprocess::Result run(const std::vector<std::string>& command) {
        Subprocess process;
        process.executable = command.front();
        process.arguments.assign(command.begin() + 1, command.end());
        process.environment = {{"HOME", folder.path()},
                               {"XDG_DATA_HOME", folder / "data"},
                               {"XDG_CONFIG_HOME", folder / "config"},
                               {"PATH", "/usr/local/bin:/usr/bin:/bin"}};
        process.output = Subprocess::Stream::capture;
        process.errorOutput = Subprocess::Stream::capture;
        // A command that hangs, such as xdg-mime waiting on something, fails the test within a
        // minute instead of blocking it.
        process.timeLimit = std::chrono::seconds(60);
        return process.run();
    }

    testing::TemporaryFolder folder{"ruvo-handler"};
    const std::string script = std::string(RUVO_SOURCE_DIR) + "/scripts/register-url-handler.sh";
};

TEST_P(UrlHandlerRegistrationTest, ExecLineNamesTheProgramExactly) {
    // The final check asks xdg-mime for the default handler, so the case is skipped where xdg-mime
    // is missing.
    if (!std::filesystem::exists("/usr/bin/xdg-mime")) GTEST_SKIP() << "xdg-utils is not installed";
    std::string program = folder / GetParam();
    testing::writeFile(program, "#!/bin/sh\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    auto result = run({script, program});
    ASSERT_TRUE(result.succeeded()) << result.errorOutput;

    std::string entry = testing::readFile(folder / "data/applications/ruvo.desktop");
    std::istringstream lines(entry);
    std::string line, exec;
    bool mime = false;
    // Reads until getline fails, so the last line is read even without a trailing newline. If
    // there are several Exec= lines, the last one wins.
    for (std::getline(lines, line); lines; std::getline(lines, line)) {
        if (line.starts_with("Exec=")) exec = line.substr(5);
        if (line == "MimeType=x-scheme-handler/ruvo;") mime = true;
    }
    EXPECT_TRUE(mime) << entry;
    // The Exec value is unescaped as a string value first and then split into arguments, so
    // escaping at either level is checked. For example, "with space/ruvo" must come back as one
    // argument followed by %u.
    EXPECT_EQ(testing::execArguments(testing::unescapeValue(exec)), (std::vector<std::string>{program, "%u"})) << exec;
    // Launchers that read no quotes (xdg-open's own) still find a program whose path needs none.
    bool reserved = program.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    EXPECT_EQ(exec.starts_with("\""), reserved) << exec;

    auto query = run({"/usr/bin/xdg-mime", "query", "default", "x-scheme-handler/ruvo"});
    EXPECT_EQ(query.output, "ruvo.desktop\n") << query.errorOutput;
}

// The paths cover spaces, both kinds of quote, shell expansion, backslashes, percent signs, tab
// and newline, non-ASCII letters, and shell metacharacters.
INSTANTIATE_TEST_SUITE_P(Paths, UrlHandlerRegistrationTest,
                         ::testing::Values("plain/ruvo", "with space/ruvo", "quote \" and ' /ruvo",
                                           "dollar $HOME and `tick`/ruvo", "back\\slash\\\\/ruvo", "100%u%%/ruvo",
                                           "tab\there/ruvo", "line\nbreak/ruvo", "ünïcödé/rüvo",
                                           "tilde~hash#star*(paren)?/ruvo", "semi;amp&pipe|<angle>/ruvo"));

// A relative path, a missing file, a folder and no argument at all must each make the script exit
// with a nonzero status.
TEST(UrlHandlerRegistration, ARelativeOrMissingProgramIsRefused) {
    testing::TemporaryFolder folder{"ruvo-handler"};
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"build/App/ruvo"}, {folder / "missing"}, {folder.path()}, {}}) {
        Subprocess process;
        process.executable = std::string(RUVO_SOURCE_DIR) + "/scripts/register-url-handler.sh";
        process.arguments = arguments;
        // No XDG_DATA_HOME is set here, so the check below looks at the default data location
        // under HOME and expects nothing to have been written there.
        process.environment = {{"HOME", folder.path()}, {"PATH", "/usr/bin:/bin"}};
        auto result = process.run();
        EXPECT_NE(result.exitStatus, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / ".local/share/applications/ruvo.desktop"));
}

} // namespace
} // namespace ruvo
