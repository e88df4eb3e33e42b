/*
 * Tests where ClaudePlanUsageClient finds its token. The credentials file in the config folder
 * wins whenever it exists, and a secret-tool lookup of the "Claude Code-credentials" service is
 * used only when the file is missing. A fake secret-tool script, placed in the fixture's PATH,
 * records its arguments and prints a chosen output with a chosen exit status.
 * SecretStore::genericPassword is also tested directly: the arguments it passes, every output byte
 * kept, and a hung lookup killed along with the processes it started.
 */
#include "ProcessCore/Claude/ClaudePlanUsageTestSupport.h"

#include "Base/FileIO.h"
#include "Platform/SecretStore.h"
#include "Support/Eventually.h"

#include <cerrno>
#include <chrono>
#include <csignal>

namespace ruvo {
namespace {

using Failure = ClaudePlanUsageClient::Failure;

class ClaudePlanUsageCredentialsTest : public PlanUsageTest {
protected:
    std::string argumentsFile() const { return (folder / "secret-tool-arguments").string(); }

    // A secret-tool that records its arguments one a line, prints `secret` and exits with `status`.
    void installKeychainItem(const std::string& secret, int status = 0) const {
        // The secret goes through a separate file and cat, so any bytes reach stdout unchanged.
        // printf writes each argument on its own line, which recordedArguments compares.
        writeFile(folder / "keychain-item", secret);
        installSecretTool("printf '%s\\n' \"$@\" > '" + argumentsFile() + "'\n/bin/cat '" +
                          (folder / "keychain-item").string() + "'\nexit " + std::to_string(status));
    }

    // Empty when secret-tool never ran, since only the script writes this file; later tests use
    // that to prove no lookup happened.
    std::optional<std::string> recordedArguments() const { return readWholeFile(argumentsFile()); }

    // True only if exactly one request was sent and its head holds the Authorization line for this
    // token. The surrounding CRLFs rule out a longer token that merely starts with it.
    bool sentToken(const std::string& token) const {
        auto requests = server->requests();
        return requests.size() == 1 &&
               requests[0].find("\r\nAuthorization: Bearer " + token + "\r\n") != std::string::npos;
    }
};

TEST_F(ClaudePlanUsageCredentialsTest, TheKeychainItemStandsInForAMissingFile) {
    installKeychainItem(credentialsDocument("keychain-token", millisecondsFromNow(600)));
    server->setReply(answer(200, R"({"five_hour": {"utilization": 3}})"));

    auto result = client().fetch(configDirectory);

    EXPECT_EQ(result, (ClaudePlanUsage{ClaudePlanUsage::Window{3, std::nullopt}, std::nullopt}));
    EXPECT_TRUE(sentToken("keychain-token"));
    EXPECT_EQ(recordedArguments(), "lookup\nservice\nClaude Code-credentials\n");
}

// A file that exists but is not JSON still ends in noCredentials, although the keychain holds a
// usable token.
TEST_F(ClaudePlanUsageCredentialsTest, AFileThatExistsIsNeverSupplementedFromTheKeychain) {
    installKeychainItem(credentialsDocument("keychain-token", std::nullopt));

    writeCredentials("{ not json");
    EXPECT_EQ(client().fetch(configDirectory), std::unexpected(Failure::noCredentials));
    EXPECT_EQ(server->connections(), 0);

    writeCredentials(credentialsDocument("file-token", std::nullopt));
    server->setReply(answer(200, R"({"seven_day": {"utilization": 3}})"));
    EXPECT_TRUE(client().fetch(configDirectory).has_value());
    EXPECT_TRUE(sentToken("file-token"));

    EXPECT_FALSE(recordedArguments()) << "secret-tool was asked although the file exists";
}

// A nonzero exit status, even with a valid document on stdout, or output that is not a credentials
// document counts as no credentials. The recorded arguments show secret-tool was still asked each
// time.
TEST_F(ClaudePlanUsageCredentialsTest, AKeychainMissOrFailureIsNoCredentials) {
    struct Case {
        const char* name;
        std::string output;
        int status;
    };
    const Case cases[] = {
        {"notFound", "", 1},
        {"notJson", "hunter2", 0},
        {"failedDespiteOutput", credentialsDocument("token", std::nullopt), 1},
        {"killed", credentialsDocument("token", std::nullopt), 137},
    };
    for (const auto& c : cases) {
        installKeychainItem(c.output, c.status);
        EXPECT_EQ(client().fetch(configDirectory), std::unexpected(Failure::noCredentials)) << c.name;
        EXPECT_EQ(recordedArguments(), "lookup\nservice\nClaude Code-credentials\n") << c.name;
    }
    EXPECT_EQ(server->connections(), 0);
}

TEST_F(ClaudePlanUsageCredentialsTest, SecretStorePassesTheAccountAndKeepsEveryByte) {
    installSecretTool("printf '%s\\n' \"$@\" > '" + argumentsFile() + "'\nprintf 'a\\000b\\n'");
    // The expected string is built with an explicit length of 4 so the embedded NUL is kept; the
    // trailing newline must survive as well, so the output is not trimmed.
    EXPECT_EQ(SecretStore::genericPassword("a service", std::string("me")), std::string("a\0b\n", 4));
    EXPECT_EQ(recordedArguments(), "lookup\nservice\na service\naccount\nme\n");
}

// kill with signal 0 only probes the pid, and ESRCH means no such process. A process that still
// exists is judged by its state letter in /proc/<pid>/stat.
bool isGone(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    // A zombie waiting for a parent that does not reap is gone as well.
    auto stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    // The state letter follows the last ')', searched from the end because the command name in
    // parentheses may itself contain ')'. For example, in "12 (a) b) Z 1", the character two past
    // the last ')' is 'Z'.
    auto close = stat->rfind(')');
    return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] == 'Z';
}

TEST_F(ClaudePlanUsageCredentialsTest, AHungLookupIsKilledWithEverythingItStarted) {
    auto pidFile = (folder / "sleeper-pid").string();
    // The script backgrounds a 300 second sleep, writes its pid and waits, so the lookup outlives
    // the 1000 ms limit. The sleeper is a child of the script, not of genericPassword.
    installSecretTool("/bin/sleep 300 &\necho $! > '" + pidFile + "'\nwait");

    EXPECT_EQ(SecretStore::genericPassword("service", std::nullopt, std::chrono::milliseconds(1000)), std::nullopt);

    auto text = readWholeFile(pidFile);
    ASSERT_TRUE(text && !text->empty()) << "the lookup never started its child";
    pid_t sleeper = std::stoi(*text);
    // Polled, since the sleeper may disappear only after genericPassword has returned.
    EXPECT_TRUE(testing::eventually([&] { return isGone(sleeper); }));
}

} // namespace
} // namespace ruvo
