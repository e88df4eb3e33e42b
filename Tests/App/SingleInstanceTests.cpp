/*
 * Tests the single-instance start: a first process claims a runtime folder (a lock and a Unix
 * socket) and serves handovers through a LinkServer, while later starts of the real program pass
 * their links to it and end. The fixture's serve() claims the folder and hands the claim's
 * listener to a LinkServer; runSecondStart() runs the program on another thread while this thread
 * turns the event loop, so that the server in this process can accept and answer. Other tests
 * cover option parsing (help and unknown options), peers of another user, stalled or oversized
 * peers, descriptor exhaustion, log lines for refused links, a handover timeout, the raised
 * descriptor limit and the message encoding.
 */
#include "App/LinkServer.h"
#include "App/RuvoApp.h"
#include "App/SingleInstance.h"
#include "ProcessCore/System/Subprocess.h"

#include "AppModel/ModelTestSupport.h"
#include "AppUI/QtApplication.h"
#include "Support/ChildProcess.h"
#include "Support/Deadline.h"
#include "Support/Eventually.h"
#include "Support/LogCapture.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnixSockets.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <grp.h>
#include <random>
#include <sys/resource.h>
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
    // The application object comes first: the server does its work in the event loop that runUntil
    // and processEvents turn.
    SingleInstanceTest() { testing::application(); }

    // Claims the folder for this process and serves it with `handler`.
    void serve(LinkServer::Handler handler, std::chrono::milliseconds peerTimeLimit = 5000ms) {
        auto claim = SingleInstance::claim(folder.path());
        // The outer result holds an errno on failure (EEXIST when something else sits at the
        // socket path); the inner optional is empty when another process already holds the lock.
        ASSERT_TRUE(claim.has_value()) << claim.error();
        ASSERT_TRUE(claim->has_value());
        // primary keeps the socket path and the lock descriptor for the tests' later checks, while
        // its listener passes to the server.
        primary = std::move(**claim);
        // peerTimeLimit bounds how long one connected peer may take before the server drops it.
        server = std::make_unique<LinkServer>(std::move(primary.listener), std::move(handler), peerTimeLimit);
    }

    // Runs the real program as a second start, with the event loop turning meanwhile.
    Subprocess::Result runSecondStart(std::vector<std::string> arguments, std::vector<std::string> prefix = {}) {
        Subprocess run;
        run.executable = prefix.empty() ? RUVO_PROGRAM : prefix.front();
        for (size_t i = 1; i < prefix.size(); ++i) run.arguments.push_back(prefix[i]);
        if (!prefix.empty()) run.arguments.push_back(RUVO_PROGRAM);
        run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
        // Only these variables reach the child: it looks for the instance in the test folder and
        // is given no display.
        run.environment = {{"XDG_RUNTIME_DIR", folder.path()}, {"PATH", "/usr/bin:/bin"}};
        run.output = Subprocess::Stream::capture;
        run.errorOutput = Subprocess::Stream::capture;
        run.timeLimit = 20s;
        // run.run() blocks, so it runs on another thread; result.get() below waits for it, so the
        // captured run outlives the call.
        auto result = std::async(std::launch::async, [&] { return run.run(); });
        // The wait allows 25 s against the child's 20 s limit, so the run's own limit ends a hung
        // child first.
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
    // Only the owner may read or write the socket.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto result = runSecondStart({"ruvo://open", "ruvo://session/a%20b"});
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    // One second start makes exactly one handler call, with the links in their given order.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (std::vector<std::string>{"ruvo://open", "ruvo://session/a%20b"}));

    // A start without links hands over nothing, and succeeds too.
    result = runSecondStart({});
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[1].empty());
    // No connection is left open on the server once the second start has ended.
    EXPECT_EQ(server->pendingPeers(), 0u);
}

TEST_F(SingleInstanceTest, RefusedLinksMakeTheSecondStartFailWithAMessage) {
    // The handler's result counts refused links: three links give 2, so the second start exits
    // with 1 and prints "refused 2 link(s)".
    serve([](const std::vector<std::string>& links) { return static_cast<int>(links.size()) - 1; });
    auto result = runSecondStart({"ruvo://open", "nonsense", "more nonsense"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errorOutput.find("refused 2 link(s)"), std::string::npos) << result.errorOutput;
}

TEST_F(SingleInstanceTest, HelpTellsTheLinksAndEndsWithoutStartingOrReachingTheRunningInstance) {
    auto expectHelp = [](const Subprocess::Result& result) {
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
        EXPECT_EQ(result.output, RuvoApp::helpText());
        for (const char* text : {"Usage: ruvo [LINK...]", "ruvo://open", "ruvo://session/KEY", "ruvo://debug"})
            EXPECT_NE(result.output.find(text), std::string::npos) << text;
        EXPECT_TRUE(result.errorOutput.empty()) << result.errorOutput;
    };
    // No instance and no display: answered all the same, and nothing claimed.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"ruvo://open", "--help"}}) {
        SCOPED_TRACE(arguments.back());
        expectHelp(runSecondStart(arguments));
        // The help path claims nothing: the folder stays without lock or socket.
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "no lock, no socket";
    }

    // With an instance running, nothing reaches it.
    int handovers = 0;
    serve([&](const std::vector<std::string>&) {
        ++handovers;
        return 0;
    });
    // Help wins even after a link, and the handler is never reached.
    expectHelp(runSecondStart({"ruvo://open", "-h"}));
    EXPECT_EQ(handovers, 0);
    EXPECT_EQ(server->pendingPeers(), 0u);
}

TEST_F(SingleInstanceTest, AnUnknownOptionPrintsTheUsageAndEndsWithoutStartingOrReachingTheRunningInstance) {
    auto expectRefusal = [](const Subprocess::Result& result, const std::string& option) {
        EXPECT_FALSE(result.timedOut);
        // An unknown option ends with 2, nothing on standard output, and the option quoted in the
        // error before the usage.
        EXPECT_EQ(result.exitStatus, 2) << result.errorOutput;
        EXPECT_TRUE(result.output.empty()) << result.output;
        EXPECT_NE(result.errorOutput.find("unknown option \"" + option + "\""), std::string::npos)
            << result.errorOutput;
        EXPECT_NE(result.errorOutput.find("Usage: ruvo [LINK...]"), std::string::npos) << result.errorOutput;
    };
    expectRefusal(runSecondStart({"--bogus"}), "--bogus");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "no lock, no socket";

    int handovers = 0;
    serve([&](const std::vector<std::string>&) {
        ++handovers;
        return 0;
    });
    expectRefusal(runSecondStart({"ruvo://open", "-x"}), "-x");
    EXPECT_EQ(handovers, 0);
    EXPECT_EQ(server->pendingPeers(), 0u);
}

// Only the first unknown option is reported, e.g. {"--help=1", "-x"} gives "--help=1"; a Qt option
// such as "-platform" counts as unknown, and a dash inside a link does not.
TEST(RuvoAppTest, AnyArgumentWithALeadingDashButTheHelpIsAnUnknownOption) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> unknown;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"ruvo://open", "ruvo://session/a"}, std::nullopt},
        {{"--help"}, std::nullopt},
        {{"-h", "ruvo://open"}, std::nullopt},
        {{"--bogus"}, "--bogus"},
        {{"ruvo://open", "-platform", "offscreen"}, "-platform"},
        {{"-"}, "-"},
        {{"--"}, "--"},
        {{"--help=1", "-x"}, "--help=1"},
        {{"ruvo://open/-x"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuvoApp::unknownOption(c.arguments), c.unknown) << ::testing::PrintToString(c.arguments);
}

// Only the exact "--help" or "-h" asks for help; "--helpme", "-help" and a link ending in "--help"
// do not.
TEST(RuvoAppTest, HelpIsAskedForByEitherFormAnywhereAmongTheArguments) {
    struct Case {
        std::vector<std::string> arguments;
        bool help;
    };
    const Case cases[] = {
        {{}, false},
        {{"ruvo://open"}, false},
        {{"--help"}, true},
        {{"-h"}, true},
        {{"ruvo://open", "-h"}, true},
        {{"--helpme"}, false},
        {{"ruvo://open/--help"}, false},
        {{"-help"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuvoApp::asksForHelp(c.arguments), c.help) << ::testing::PrintToString(c.arguments);
}

TEST_F(SingleInstanceTest, OnlyOneClaimHoldsAndALeftoverSocketIsReplaced) {
    // What an instance that died leaves: a socket file nobody listens on.
    ASSERT_TRUE(testing::leaveSocketFile(folder / std::string(SingleInstance::socketName)));
    auto first = SingleInstance::claim(folder.path());
    // The claim removes the leftover socket file and listens anew.
    ASSERT_TRUE(first && first->has_value());
    auto second = SingleInstance::claim(folder.path());
    ASSERT_TRUE(second.has_value());
    // A second claim while the lock is held is no error: it returns an empty optional.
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
    // A regular file at the socket path makes the claim fail with EEXIST and is left as it was.
    ASSERT_FALSE(claim.has_value());
    EXPECT_EQ(claim.error(), EEXIST);
    EXPECT_EQ(testing::readFile(path), "keep me");
}

// Another user's process, let through by loosened permissions, so that only the peer checks remain.
class OtherUserTest : public SingleInstanceTest {
protected:
    void SetUp() override {
        // Replaces the fixture's SetUp; without root the tests skip, since the child must switch
        // to user and group 65534.
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    }
    // The folder at 0711 lets another user reach files inside without listing it; socket and lock
    // at 0666 let that user connect, so the file modes refuse nothing.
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
        // A full send passes, and so does one refused with EPIPE or ECONNRESET because the server
        // already closed; anything else is a failure.
        if (sent != static_cast<ssize_t>(message.size()) && !(sent < 0 && (errno == EPIPE || errno == ECONNRESET)))
            ::_exit(72);
        char answer;
        ::_exit(::read(fd, &answer, 1) == 1 ? 1 : 0); // 0: closed without an answer
    }
    int status = 0;
    // Polls the child without blocking, so the event loop keeps turning and the server can handle
    // the connection.
    ASSERT_TRUE(testing::runUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The handler was never called for the foreign peer.
    EXPECT_EQ(calls, 0);
}

TEST_F(OtherUserTest, ASecondStartDoesNotHandItsLinksToAnotherUsersInstance) {
    int calls = 0;
    serve([&](const std::vector<std::string>&) { return ++calls, 0; });
    loosen();
    auto result =
        runSecondStart({"ruvo://open"}, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    // The second start, run as user 65534 against this user's instance, fails with 1 and hands
    // nothing over.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errorOutput.find("cannot reach the running instance"), std::string::npos) << result.errorOutput;
    EXPECT_EQ(calls, 0);
}

TEST_F(SingleInstanceTest, APeerThatStallsOrSendsTooMuchIsDropped) {
    int calls = 0;
    // A 50 ms peer limit lets the stalled client be dropped quickly.
    serve([&](const std::vector<std::string>&) { return ++calls, 0; }, 50ms);
    auto connectClient = [&] {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
        sockaddr_un address = testing::socketAddress(primary.socketPath);
        EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    // recv returning 0 means the server closed the connection; on the nonblocking socket an open
    // but silent connection gives -1, so runUntil keeps polling.
    auto closedByServer = [](int fd) {
        char byte;
        return ::recv(fd, &byte, 1, 0) == 0;
    };

    UniqueFd stalled = connectClient();
    // Half of the four-byte length header, then nothing more: the peer stalls until the time limit
    // drops it.
    ASSERT_EQ(::send(stalled.get(), "\0\0", 2, MSG_NOSIGNAL), 2);
    EXPECT_TRUE(testing::runUntil([&] { return closedByServer(stalled.get()); }));

    UniqueFd huge = connectClient();
    // Announces a body of 0x7fffffff bytes that is never sent.
    std::string header = "\x7f\xff\xff\xff";
    ASSERT_EQ(::send(huge.get(), header.data(), header.size(), MSG_NOSIGNAL), 4);
    EXPECT_TRUE(testing::runUntil([&] { return closedByServer(huge.get()); }));

    // Both peers are gone and the handler never ran.
    EXPECT_TRUE(testing::runUntil([&] { return server->pendingPeers() == 0; }));
    EXPECT_EQ(calls, 0);
}

// Sets this process's soft limit of open descriptors while it exists, then puts the old one back.
class DescriptorLimit {
public:
    // When getrlimit fails nothing is changed and set_ stays false, so the destructor restores
    // nothing; a soft limit above the hard one makes setrlimit fail and isSet() false.
    explicit DescriptorLimit(rlim_t soft) {
        if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
        rlimit changed = saved_;
        changed.rlim_cur = soft;
        set_ = ::setrlimit(RLIMIT_NOFILE, &changed) == 0;
    }
    ~DescriptorLimit() {
        if (set_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    bool isSet() const { return set_; }

private:
    rlimit saved_{};
    bool set_ = false;
};

// Whether this process has no descriptor left to open; `open` is any descriptor it has.
bool outOfDescriptors(int open) {
    // F_DUPFD_CLOEXEC from 0 takes the lowest free descriptor; EMFILE means none is left under the
    // soft limit. A successful probe is closed at once, so the check uses up no descriptor.
    int probe = ::fcntl(open, F_DUPFD_CLOEXEC, 0);
    if (probe >= 0) ::close(probe);
    return probe < 0 && errno == EMFILE;
}

// CPU time of this thread only, so time spent waiting does not count, but a loop retrying accept
// would.
std::chrono::duration<double> threadTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

struct Exhaustion {
    const char* name;
    std::chrono::milliseconds peerTimeLimit;
    bool silentOnesHangUp; // else they stay until the server times them out
};

// Lets gtest print a parameter by its name.
void PrintTo(const Exhaustion& exhaustion, std::ostream* out) { *out << exhaustion.name; }

class DescriptorExhaustionTest : public SingleInstanceTest, public ::testing::WithParamInterface<Exhaustion> {};

// As with a desktop's usual soft limit of 1,024 open files and 2,000 silent connections.
TEST_P(DescriptorExhaustionTest, AcceptingPausesWithoutSpinningAndAHandOverGetsThroughOnceDescriptorsAreFreed) {
#ifdef __SANITIZE_ADDRESS__
    // Their checks of a virtual call probe memory through a pipe, which fails here for want of descriptors.
    GTEST_SKIP() << "the sanitizers need descriptors of their own while this process has none left";
#endif
    const Exhaustion& c = GetParam();
    // desktopLimit is the soft limit under test; highDescriptors is where the silent clients'
    // descriptors are placed, above it.
    const rlim_t desktopLimit = 1024, highDescriptors = 4096;
    const int silentCount = 2000;
    // 4096 + 2000 + 64 = 6160 leaves room for descriptors 4096 to 6095 while the clients are made.
    DescriptorLimit roomForClients(highDescriptors + silentCount + 64);
    if (!roomForClients.isSet()) GTEST_SKIP() << "the limit of open files cannot be raised for the clients";
    testing::LogCapture log;
    std::vector<std::vector<std::string>> received;
    serve(
        [&](const std::vector<std::string>& links) {
            received.push_back(links);
            return 0;
        },
        c.peerTimeLimit);
    // The real second start, held until it is told to go: nothing can be started once descriptors are gone.
    testing::ChildProcess secondStart(
        {.arguments = {"/bin/sh", "-c", "read go && exec \"$0\" ruvo://open", RUVO_PROGRAM},
         .environment = {{"XDG_RUNTIME_DIR", folder.path()}},
         .input = true});
    ASSERT_TRUE(secondStart.started()) << secondStart.error();

    // The silent clients live above the lowered limit, so that only the server's side counts against it.
    std::vector<UniqueFd> silent;
    for (int i = 0; i < silentCount; ++i) {
        UniqueFd low(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ASSERT_TRUE(low.valid());
        // Each socket is duplicated at or above 4096, and the low descriptor closes at the end of
        // the iteration.
        silent.emplace_back(::fcntl(low.get(), F_DUPFD_CLOEXEC, int(highDescriptors)));
        ASSERT_TRUE(silent.back().valid());
    }
    // Lowered to 1024: descriptors already open above it stay usable, but every new one, such as
    // those the server accepts, must fit under it.
    DescriptorLimit desktop(desktopLimit);
    ASSERT_TRUE(desktop.isSet());
    sockaddr_un address = testing::socketAddress(primary.socketPath);
    size_t connected = 0;
    auto until = std::chrono::steady_clock::now() + 8s;
    while (connected < silent.size()) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << connected << " connected";
        // On a full backlog a nonblocking connect on a Unix socket fails with EAGAIN.
        if (::connect(silent[connected].get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            ++connected;
            continue;
        }
        ASSERT_EQ(errno, EAGAIN);
        // The queue is full: the server takes them in, until it has no descriptor left.
        if (outOfDescriptors(primary.lock.get())) break;
        // Lets the server accept queued connections, freeing room in the backlog.
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(outOfDescriptors(primary.lock.get()));
    // Most of the 1024 descriptors now belong to accepted peers, and accepting has paused.
    EXPECT_GT(server->pendingPeers(), 900u);
    EXPECT_TRUE(server->isPaused());

    auto startTime = threadTime();
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(secondStart.send("go"));
    // In the HangUp case the clients close, so the server sees hangups and frees descriptors; in
    // TimedOut they stay until the 3000 ms peer limit drops them.
    if (c.silentOnesHangUp) silent.clear();
    EXPECT_TRUE(testing::runUntil([&] { return secondStart.hasEnded(); }, 20000ms));
    std::chrono::duration<double> busy = threadTime() - startTime;
    std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;

    ASSERT_TRUE(secondStart.hasEnded());
    EXPECT_TRUE(WIFEXITED(secondStart.status()) && WEXITSTATUS(secondStart.status()) == 0) << secondStart.status();
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"ruvo://open"}}));
    // Accepting over and over while it fails would keep this thread busy all the while.
    EXPECT_LT(busy.count(), 0.3 * waited.count() + 0.2) << "busy " << busy.count() << " s of " << waited.count();
    // The pause is logged once, not once per failed accept.
    EXPECT_EQ(log.countContaining("com.kesp.ruvo.popover", "accepting pauses until a descriptor is freed"), 1);
}

// The silent ones that time out must not do so while the test is still connecting them on a loaded machine.
INSTANTIATE_TEST_SUITE_P(SilentConnections, DescriptorExhaustionTest,
                         ::testing::Values(Exhaustion{"TimedOut", 3000ms, false}, Exhaustion{"HangUp", 60000ms, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SingleInstanceTest, GarbageOnTheSocketMakesOneLogLinePerConnection) {
    testing::LogCapture log;
    // The handler answers with the number of links sortLinks refuses.
    serve([](const std::vector<std::string>& texts) { return RuvoApp::sortLinks(texts).refused; });
    // About 2 MB of garbage: pieces of 0 to 4 bytes, each taken for a link, in messages as long as allowed.
    std::mt19937 random(28);
    std::vector<std::vector<std::string>> messages(32);
    std::vector<int> refused;
    const std::string valid = "ruvo://open";
    for (auto& links : messages) {
        // The first refused text of the first message is long, so its log line shows it cut.
        if (&links == &messages.front()) links.push_back(std::string(5000, 'g'));
        // Each link costs its length plus one terminating byte: the room leaves out the closing
        // valid link and, in the first message, the 5000-byte text.
        size_t room = SingleInstance::maximumMessage - valid.size() - 1 - (links.empty() ? 0 : 5001);
        for (;;) {
            std::string piece(random() % 5, '\0');
            // Bytes run from 1 to 255, so no piece holds a zero byte and each piece decodes as one
            // link.
            for (char& byte : piece) byte = static_cast<char>(1 + random() % 255);
            // The loop stops at the first piece that no longer fits.
            if (piece.size() + 1 > room) break;
            room -= piece.size() + 1;
            links.push_back(std::move(piece));
        }
        links.push_back(valid);
        // Everything but the closing valid link is refused.
        refused.push_back(static_cast<int>(links.size()) - 1);
    }
    for (const auto& links : messages) {
        auto answer =
            std::async(std::launch::async, [&] { return SingleInstance::handOver(folder.path(), links, 5s); });
        ASSERT_TRUE(testing::runUntil([&] { return answer.wait_for(0s) == std::future_status::ready; }));
        // Every message's answer comes back as 255, though the handler's counts differ between
        // messages.
        EXPECT_EQ(answer.get(), 255);
    }

    std::vector<std::string> lines;
    for (const auto& line : log.lines())
        if (line.category == "com.kesp.ruvo.popover") lines.push_back(line.message);
    ASSERT_EQ(lines.size(), messages.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each line opens with the refused and total counts and the first refused text in quotes,
        // and stays under 600 characters however many links the message held.
        std::string counted = "refused link(s): " + std::to_string(refused[i]) + " of " +
                              std::to_string(messages[i].size()) + ", the first \"";
        EXPECT_EQ(lines[i].rfind(counted, 0), 0u) << lines[i].substr(0, 200);
        EXPECT_LT(lines[i].size(), 600u) << lines[i].substr(0, 200);
    }
    // The first message's 5000-character text shows as its first 80 characters followed by an
    // ellipsis.
    EXPECT_EQ(lines[0], "refused link(s): " + std::to_string(refused[0]) + " of " + std::to_string(messages[0].size()) +
                            ", the first \"" + std::string(80, 'g') + "\u2026\"");
}

TEST_F(SingleInstanceTest, AHandOverToAnInstanceThatAcceptsNoOneEndsAtItsTimeLimit) {
    // Claimed but never served: no one accepts on the listener.
    auto claim = SingleInstance::claim(folder.path());
    ASSERT_TRUE(claim && claim->has_value());
    primary = std::move(**claim);
    // Fills the listener's queue: a connect now waits for the instance to accept.
    sockaddr_un address = testing::socketAddress(primary.socketPath);
    std::vector<UniqueFd> queued;
    // Connects until the backlog is full and connect fails; the assertion below checks that it
    // filled within 1000 tries.
    for (int i = 0; i < 1000; ++i) {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
        queued.push_back(std::move(fd));
    }
    ASSERT_LT(queued.size(), 1000u);
    // Ends a wait that the time limit does not end.
    testing::Deadline unblock(5000ms, [&] { primary.listener.reset(); });
    // The handover must give up with ETIMEDOUT after its 300 ms.
    auto result = SingleInstance::handOver(folder.path(), {"ruvo://open"}, 300ms);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ETIMEDOUT);
}

TEST_F(SingleInstanceTest, TheApplicationRaisesItsSoftDescriptorLimitToTheHardOneAtStart) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The soft limit must be lowered to 256 below a hard limit above it, or the raise could not be
    // seen.
    if (limit.rlim_max <= 256) GTEST_SKIP() << "the hard limit of open files is too low to lower the soft one";
    std::string home = folder.makeFolder("home");
    std::optional<testing::ChildProcess> ruvo;
    {
        // The child takes the soft limit it starts with.
        DescriptorLimit low(256);
        ASSERT_TRUE(low.isSet());
        // A private home and XDG folders in the test folder, on the offscreen platform, so the
        // program starts without a display.
        ruvo.emplace(testing::ChildProcess::Options{.arguments = {RUVO_PROGRAM},
                                                    .environment = {{"XDG_RUNTIME_DIR", folder.path()},
                                                                    {"HOME", home},
                                                                    {"XDG_DATA_HOME", home + "/data"},
                                                                    {"XDG_CONFIG_HOME", home + "/config"},
                                                                    {"XDG_STATE_HOME", home + "/state"},
                                                                    {"XDG_CACHE_HOME", home + "/cache"},
                                                                    {"QT_QPA_PLATFORM", "offscreen"}}});
    }
    ASSERT_TRUE(ruvo->started()) << ruvo->error();
    rlimit seen{};
    EXPECT_TRUE(testing::eventually([&] {
        // prlimit reads the child's limits; the soft one must reach this process's hard limit,
        // with the hard one left as it was.
        return ::prlimit(ruvo->pid(), RLIMIT_NOFILE, nullptr, &seen) == 0 && seen.rlim_cur == limit.rlim_max;
    })) << "soft limit "
        << seen.rlim_cur;
    EXPECT_EQ(seen.rlim_max, limit.rlim_max);
    // The program is still running once its limit is raised.
    EXPECT_FALSE(ruvo->hasEnded()) << ruvo->status();
}

TEST(SingleInstanceMessage, LinksSurviveTheRoundTrip) {
    // Cases: no link, one empty link, UTF-8 text, and a 70000-byte link longer than a 16-bit
    // length holds.
    for (const auto& links : std::vector<std::vector<std::string>>{
             {}, {""}, {"ruvo://open"}, {"a", "", "ruvo://session/\xC3\xA7"}, {std::string(70000, 'x')}}) {
        std::string message = SingleInstance::encode(links);
        ASSERT_GE(message.size(), 4u);
        uint32_t length = 0;
        // The first four bytes hold the body's length, most significant byte first.
        for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(message[i]);
        EXPECT_EQ(length, message.size() - 4);
        EXPECT_EQ(SingleInstance::decodeBody(std::string_view(message).substr(4)), links);
    }
    // An unfinished last piece is not a link.
    EXPECT_EQ(SingleInstance::decodeBody(std::string_view("a\0b", 3)), std::vector<std::string>{"a"});
}

} // namespace
} // namespace ruvo
