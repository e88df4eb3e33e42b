#include "App/LinkServer.h"
#include "App/SingleInstance.h"
#include "ProcessCore/System/Subprocess.h"

#include "AppModel/ModelTestSupport.h"
#include "AppUI/QtApplication.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnixSockets.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ruvo {
namespace {

using namespace std::chrono_literals;

class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() { testing::application(); }

    // Claims the folder for this process and serves it with `handler`.
    void serve(LinkServer::Handler handler, std::chrono::milliseconds peerTimeLimit = 5000ms) {
        auto claim = SingleInstance::claim(folder.path());
        ASSERT_TRUE(claim.has_value()) << claim.error();
        ASSERT_TRUE(claim->has_value());
        primary = std::move(**claim);
        server = std::make_unique<LinkServer>(std::move(primary.listener), std::move(handler), peerTimeLimit);
    }

    // Runs the real program as a second start, with the event loop turning meanwhile.
    Subprocess::Result runSecondStart(std::vector<std::string> arguments, std::vector<std::string> prefix = {}) {
        Subprocess run;
        run.executable = prefix.empty() ? RUVO_PROGRAM : prefix.front();
        for (size_t i = 1; i < prefix.size(); ++i) run.arguments.push_back(prefix[i]);
        if (!prefix.empty()) run.arguments.push_back(RUVO_PROGRAM);
        run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
        run.environment = {{"XDG_RUNTIME_DIR", folder.path()}, {"PATH", "/usr/bin:/bin"}};
        run.errorOutput = Subprocess::Stream::capture;
        run.timeLimit = 20s;
        auto result = std::async(std::launch::async, [&] { return run.run(); });
        EXPECT_TRUE(testing::runUntil([&] { return result.wait_for(0s) == std::future_status::ready; }, 25s));
        return result.get();
    }

    testing::TemporaryFolder folder{"ruvo-instance", "/tmp"};
    SingleInstance::Primary primary;
    std::unique_ptr<LinkServer> server;
};

TEST_F(SingleInstanceTest, SecondStartHandsItsLinksOverAndEndsWithSuccess) {
    std::vector<std::vector<std::string>> received;
    serve([&](const std::vector<std::string>& links) {
        received.push_back(links);
        return 0;
    });
    struct stat st {};
    ASSERT_EQ(::stat(primary.socketPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto result = runSecondStart({"ruvo://open", "ruvo://session/a%20b"});
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (std::vector<std::string>{"ruvo://open", "ruvo://session/a%20b"}));

    // A start without links hands over nothing, and succeeds too.
    result = runSecondStart({});
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[1].empty());
    EXPECT_EQ(server->pendingPeers(), 0u);
}

TEST_F(SingleInstanceTest, RefusedLinksMakeTheSecondStartFailWithAMessage) {
    serve([](const std::vector<std::string>& links) { return static_cast<int>(links.size()) - 1; });
    auto result = runSecondStart({"ruvo://open", "nonsense", "more nonsense"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errorOutput.find("refused 2 link(s)"), std::string::npos) << result.errorOutput;
}

TEST_F(SingleInstanceTest, OnlyOneClaimHoldsAndALeftoverSocketIsReplaced) {
    // What an instance that died leaves: a socket file nobody listens on.
    ASSERT_TRUE(testing::leaveSocketFile(folder / std::string(SingleInstance::socketName)));
    auto first = SingleInstance::claim(folder.path());
    ASSERT_TRUE(first && first->has_value());
    auto second = SingleInstance::claim(folder.path());
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->has_value());
    // The first's socket answers.
    UniqueFd client(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address = testing::socketAddress((*first)->socketPath);
    EXPECT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Released, the lock can be taken again.
    first->reset();
    auto third = SingleInstance::claim(folder.path());
    ASSERT_TRUE(third.has_value());
    EXPECT_TRUE(third->has_value());
}

TEST_F(SingleInstanceTest, SomethingElseAtTheSocketPathIsNotRemoved) {
    std::string path = folder.write(std::string(SingleInstance::socketName), "keep me");
    auto claim = SingleInstance::claim(folder.path());
    ASSERT_FALSE(claim.has_value());
    EXPECT_EQ(claim.error(), EEXIST);
    EXPECT_EQ(testing::readFile(path), "keep me");
}

// Another user's process, let through by loosened permissions, so that only the peer checks remain.
class OtherUserTest : public SingleInstanceTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    }
    void loosen() {
        ::chmod(folder.path().c_str(), 0711);
        ::chmod(primary.socketPath.c_str(), 0666);
        ::chmod((folder / std::string(SingleInstance::lockName)).c_str(), 0666);
    }
};

TEST_F(OtherUserTest, TheRunningInstanceIgnoresAPeerOfAnotherUser) {
    int calls = 0;
    serve([&](const std::vector<std::string>&) { return ++calls, 0; });
    loosen();
    std::string message = SingleInstance::encode({"ruvo://open"});
    sockaddr_un address = testing::socketAddress(primary.socketPath);
    // Forked, not spawned: the child gives up this user before it connects.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(70);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(71);
        // The instance may close the connection before the message is out: no signal, and that counts
        // as closed without an answer.
        ssize_t sent = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        if (sent != static_cast<ssize_t>(message.size()) && !(sent < 0 && (errno == EPIPE || errno == ECONNRESET)))
            ::_exit(72);
        char answer;
        ::_exit(::read(fd, &answer, 1) == 1 ? 1 : 0); // 0: closed without an answer
    }
    int status = 0;
    ASSERT_TRUE(testing::runUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(calls, 0);
}

TEST_F(OtherUserTest, ASecondStartDoesNotHandItsLinksToAnotherUsersInstance) {
    int calls = 0;
    serve([&](const std::vector<std::string>&) { return ++calls, 0; });
    loosen();
    auto result =
        runSecondStart({"ruvo://open"}, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errorOutput.find("cannot reach the running instance"), std::string::npos) << result.errorOutput;
    EXPECT_EQ(calls, 0);
}

TEST_F(SingleInstanceTest, APeerThatStallsOrSendsTooMuchIsDropped) {
    int calls = 0;
    serve([&](const std::vector<std::string>&) { return ++calls, 0; }, 50ms);
    auto connectClient = [&] {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
        sockaddr_un address = testing::socketAddress(primary.socketPath);
        EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    auto closedByServer = [](int fd) {
        char byte;
        return ::recv(fd, &byte, 1, 0) == 0;
    };

    UniqueFd stalled = connectClient();
    ASSERT_EQ(::send(stalled.get(), "\0\0", 2, MSG_NOSIGNAL), 2);
    EXPECT_TRUE(testing::runUntil([&] { return closedByServer(stalled.get()); }));

    UniqueFd huge = connectClient();
    std::string header = "\x7f\xff\xff\xff";
    ASSERT_EQ(::send(huge.get(), header.data(), header.size(), MSG_NOSIGNAL), 4);
    EXPECT_TRUE(testing::runUntil([&] { return closedByServer(huge.get()); }));

    EXPECT_TRUE(testing::runUntil([&] { return server->pendingPeers() == 0; }));
    EXPECT_EQ(calls, 0);
}

TEST(SingleInstanceMessage, LinksSurviveTheRoundTrip) {
    for (const auto& links : std::vector<std::vector<std::string>>{
             {}, {""}, {"ruvo://open"}, {"a", "", "ruvo://session/\xC3\xA7"}, {std::string(70000, 'x')}}) {
        std::string message = SingleInstance::encode(links);
        ASSERT_GE(message.size(), 4u);
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(message[i]);
        EXPECT_EQ(length, message.size() - 4);
        EXPECT_EQ(SingleInstance::decodeBody(std::string_view(message).substr(4)), links);
    }
    // An unfinished last piece is not a link.
    EXPECT_EQ(SingleInstance::decodeBody(std::string_view("a\0b", 3)), std::vector<std::string>{"a"});
}

} // namespace
} // namespace ruvo
