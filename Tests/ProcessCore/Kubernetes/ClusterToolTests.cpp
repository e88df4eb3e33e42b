/*
 * Exercises the three entry points of ClusterTool. errorLine picks one message line out of a
 * tool's error output, and script builds the shell text that runs a tool. run starts a tool in a
 * home folder, appends its error output to a log and throws ProviderError when the run fails. The
 * run tests write small shell scripts under tool names into a ToolHome, then inspect the error
 * that providerErrorOf returns.
 */
#include "ProcessCore/Kubernetes/ClusterTool.h"

#include "KubernetesTestSupport.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using namespace ruvo::testing;
using std::nullopt;

// A line carrying an error marker beats later plain lines, and the last marker line wins. For
// example, "FATA[0000] one\nERRO[0001] two\ninfo" gives "ERRO[0001] two". Lower-case "fatal:" and
// "erro" are not markers, so that case falls back to the last line. Blank-only output gives
// nullopt, and the chosen line is trimmed.
TEST(ClusterToolErrorLine, Table) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", nullopt},
        {"\n\n \t \n\xE2\x80\x83\n", nullopt},
        {"first\nsecond\n", "second"},
        {"  last line \t\n\n", "last line"},
        {"E0101 ERROR first\nplain after", "E0101 ERROR first"},
        {"FATA[0000] one\nERRO[0001] two\ninfo", "ERRO[0001] two"},
        {"FATAL: upper\ninfo", "FATAL: upper"},
        {"fatal: lower\nerro lower\nlast", "last"},
        {"uses --ignore-errors\nplain", "uses --ignore-errors"},
        {"X Exiting due to GUEST_START: boom\n* a hint", "X Exiting due to GUEST_START: boom"},
        {"Error: one\r\nError: two\r\n", "Error: two"},
        {"a\xE2\x80\xA8 b \xE2\x80\xA9", "b"},
    };
    // Streaming the input names the failing case in the report.
    for (const auto& [output, expected] : cases) EXPECT_EQ(ClusterTool::errorLine(output), expected) << output;
}

TEST(ClusterToolScript, AppendsHomebrewFoldersAndQuotesEveryWord) {
    // Plain words stay bare and only the word with a space is single-quoted. exec replaces the
    // shell, so the exit status seen is the tool's own.
    EXPECT_EQ(ClusterTool::script({"minikube", "start", "-p", "my profile"}),
              "PATH=\"$PATH:/opt/homebrew/bin:/usr/local/bin:/home/linuxbrew/.linuxbrew/bin\"; export PATH\n"
              "exec minikube start -p 'my profile'");
}

class ClusterToolRuns : public ::testing::Test {
protected:
    ToolHome home;
    // The nested folders do not exist yet, so run must create the log's folders itself.
    std::string log = home / "Logs/nested/item.log";
};

// Failing runs: the message is the last marker line of this run's error output, else its last
// line, else the exit text; standard output never counts.
TEST_F(ClusterToolRuns, FailureMessages) {
    struct Case {
        std::string body;
        std::string message;
    };
    // The first case shows that "ERROR" on standard output is ignored, while "more" after the
    // marker lines does not displace "FATA second". The last case reports the kill signal in the
    // same "exited with" wording.
    const Case cases[] = {
        {"echo 'ERROR on standard output'\nprintf 'info\\nERRO first\\nFATA second\\nmore\\n' >&2\nexit 1",
         "FATA second"},
        {"echo 'nothing on standard error'\nexit 3", "k3d exited with 3"},
        {"echo '  just a complaint  ' >&2\nexit 2", "just a complaint"},
        {"kill -9 $$", "k3d exited with 9"},
    };
    for (const auto& c : cases) {
        home.writeTool("k3d", c.body);
        ProviderError error = providerErrorOf([&] {
            ClusterTool::run({"k3d", "cluster", "start", "x"}, home.path(), log);
        });
        EXPECT_EQ(error.kind(), ProviderError::Kind::launchFailed) << c.body;
        EXPECT_EQ(error.message(), c.message) << c.body;
    }
    // The log gathers the error output of all four runs and holds nothing from standard output.
    const std::string logged = readFile(log);
    EXPECT_NE(logged.find("FATA second\nmore\n"), std::string::npos);
    EXPECT_EQ(logged.find("standard output"), std::string::npos);
}

TEST_F(ClusterToolRuns, SuccessWhateverTheErrorOutputSays) {
    home.writeTool("minikube", "echo 'ERROR but fine' >&2\nexit 0");
    // Only the exit status decides success, but the error output is still logged.
    EXPECT_NO_THROW(ClusterTool::run({"minikube", "start", "-p", "dev"}, home.path(), log));
    EXPECT_EQ(readFile(log), "ERROR but fine\n");
}

TEST_F(ClusterToolRuns, EarlierContentOfTheLogIsKeptButNeverTheMessage) {
    // The earlier "ERROR" line would win as a marker if old log content fed the message, so
    // "exited with 4" proves it does not.
    writeFile(log, "ERROR from an earlier run\n");
    home.writeTool("k3d", "exit 4");
    ProviderError error = providerErrorOf([&] { ClusterTool::run({"k3d"}, home.path(), log); });
    EXPECT_EQ(error.message(), "k3d exited with 4");
    home.writeTool("k3d", "echo second >&2; exit 5");
    EXPECT_EQ(providerErrorOf([&] { ClusterTool::run({"k3d"}, home.path(), log); }).message(), "second");
    EXPECT_EQ(readFile(log), "ERROR from an earlier run\nsecond\n");
}

TEST_F(ClusterToolRuns, EveryWordReachesTheToolAsItsOwnArgumentInTheHomeFolder) {
    const std::string folder = home.makeFolder("a home with 'quotes'");
    // The script echoes each argument in brackets, then its working folder, to standard error and
    // fails, so the message shows exactly what arrived.
    home.writeTool("k3d", "for word in \"$@\"; do printf '[%s]' \"$word\" >&2; done\nprintf ' in %s\\n' \"$PWD\" >&2\n"
                          "exit 1");
    ProviderError error = providerErrorOf([&] {
        // Embedded quotes, a command substitution and an empty word must each arrive as one
        // literal argument.
        ClusterTool::run({"k3d", "cluster", "start", "it's a \"name\"", "$(touch pwned)", ""}, folder, log);
    });
    EXPECT_EQ(error.message(), "[cluster][start][it's a \"name\"][$(touch pwned)][] in " + folder);
    // The substitution was never run by the shell.
    EXPECT_FALSE(std::filesystem::exists(folder + "/pwned"));
}

TEST_F(ClusterToolRuns, AToolThatIsNotFound) {
    ProviderError error = providerErrorOf([&] { ClusterTool::run({"ruvo-no-such-tool"}, home.path(), log); });
    EXPECT_EQ(error.kind(), ProviderError::Kind::launchFailed);
    EXPECT_NE(error.message().find("not found"), std::string::npos) << error.message();
}

TEST_F(ClusterToolRuns, PreparationFailures) {
    // A file where the log's folder should be.
    const std::string blocker = home.write("blocker", "");
    // No tool is written before this point, so both throws come from preparing the log, before any
    // launch.
    EXPECT_THROW(ClusterTool::run({"k3d"}, home.path(), blocker + "/logs/item.log"), std::filesystem::filesystem_error);
    // A folder where the log file should be.
    home.makeFolder("Logs/folder.log");
    EXPECT_THROW(ClusterTool::run({"k3d"}, home.path(), home / "Logs/folder.log"), std::system_error);
    // A home folder that does not exist: the shell cannot be started there.
    home.writeTool("k3d", "exit 0");
    // The shell cannot be started in this folder, so the message is a launch failure and not exit
    // text.
    ProviderError error = providerErrorOf([&] { ClusterTool::run({"k3d"}, home / "missing", log); });
    EXPECT_EQ(error.kind(), ProviderError::Kind::launchFailed);
    EXPECT_EQ(error.message().find("exited"), std::string::npos) << error.message();
}

} // namespace
} // namespace ruvo
