// The set-up's registration of the handler of ruvo: links, run for real on program paths that need
// every kind of escape, read back the way the Desktop Entry rules say a launcher reads it.
#include "ProcessCore/System/Subprocess.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace ruvo {
namespace {

// A string value's escapes: \s \n \t \r \\ .
std::string unescapeValue(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        char next = value[++i];
        switch (next) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: out += next; break;
        }
    }
    return out;
}

// The Exec rules: arguments split at spaces; inside quotes a backslash before " ` $ or a backslash
// stands for that character; then "%%" is a percent sign and other field codes stay.
std::vector<std::string> execArguments(const std::string& exec) {
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    bool started = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size() && std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) {
                current += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = started = true;
        } else if (c == ' ') {
            if (started) arguments.push_back(current);
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    EXPECT_FALSE(quoted) << "unterminated quote in " << exec;
    if (started) arguments.push_back(current);
    for (auto& argument : arguments) {
        if (argument == "%u") continue;
        std::string expanded;
        for (size_t i = 0; i < argument.size(); ++i) {
            if (argument[i] == '%') {
                EXPECT_TRUE(i + 1 < argument.size() && argument[i + 1] == '%') << "a field code in " << argument;
                ++i;
            }
            expanded += argument[i];
        }
        argument = expanded;
    }
    return arguments;
}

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
        process.timeLimit = std::chrono::seconds(60);
        return process.run();
    }

    testing::TemporaryFolder folder{"ruvo-handler"};
    const std::string script = std::string(RUVO_SOURCE_DIR) + "/scripts/register-url-handler.sh";
};

TEST_P(UrlHandlerRegistrationTest, ExecLineNamesTheProgramExactly) {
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
    for (std::getline(lines, line); lines; std::getline(lines, line)) {
        if (line.starts_with("Exec=")) exec = line.substr(5);
        if (line == "MimeType=x-scheme-handler/ruvo;") mime = true;
    }
    EXPECT_TRUE(mime) << entry;
    EXPECT_EQ(execArguments(unescapeValue(exec)), (std::vector<std::string>{program, "%u"})) << exec;
    // Launchers that read no quotes (xdg-open's own) still find a program whose path needs none.
    bool reserved = program.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    EXPECT_EQ(exec.starts_with("\""), reserved) << exec;

    auto query = run({"/usr/bin/xdg-mime", "query", "default", "x-scheme-handler/ruvo"});
    EXPECT_EQ(query.output, "ruvo.desktop\n") << query.errorOutput;
}

INSTANTIATE_TEST_SUITE_P(Paths, UrlHandlerRegistrationTest,
                         ::testing::Values("plain/ruvo", "with space/ruvo", "quote \" and ' /ruvo",
                                           "dollar $HOME and `tick`/ruvo", "back\\slash\\\\/ruvo", "100%u%%/ruvo",
                                           "tab\there/ruvo", "line\nbreak/ruvo", "ünïcödé/rüvo",
                                           "tilde~hash#star*(paren)?/ruvo", "semi;amp&pipe|<angle>/ruvo"));

TEST(UrlHandlerRegistration, ARelativeOrMissingProgramIsRefused) {
    testing::TemporaryFolder folder{"ruvo-handler"};
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"build/App/ruvo"}, {folder / "missing"}, {folder.path()}, {}}) {
        Subprocess process;
        process.executable = std::string(RUVO_SOURCE_DIR) + "/scripts/register-url-handler.sh";
        process.arguments = arguments;
        process.environment = {{"HOME", folder.path()}, {"PATH", "/usr/bin:/bin"}};
        auto result = process.run();
        EXPECT_NE(result.exitStatus, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / ".local/share/applications/ruvo.desktop"));
}

} // namespace
} // namespace ruvo
