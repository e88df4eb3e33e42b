/*
 * Tests UnixSocketHTTP from the outside in: how it writes a request head, how it parses raw
 * response bytes, how connect treats long paths and refused or missing sockets, and how perform
 * behaves against a FakeEngine that answers normally, in pieces, not at all, or without end. Cases
 * that can fail midway take a descriptor count before the call and compare it afterwards, after
 * waiting for the engine to finish its side, so a descriptor left open by either the client or the
 * server shows up as a difference.
 */
#include "DockerClient/DockerClientError.h"
#include "DockerClient/UnixSocketHTTP.h"

#include "DockerTestSupport.h"
#include "Support/FakeEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>

namespace ruvo {
namespace {

using testing::boundSocket;
using testing::errorOf;
using testing::FakeConnection;
using testing::FakeEngine;
using testing::leaveSocketFile;
using testing::SocketFolder;

// Counts the process's open descriptors on Linux; only differences are used, so the iterator's own
// descriptor, present in every count, cancels out.
size_t openDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Each head has Host and User-Agent; Connection: close appears only without keep-alive, the POST
// adds Content-Length: 0, and the method's case is kept.
TEST(UnixSocketHTTP, RequestHeads) {
    struct Case {
        const char* method;
        const char* path;
        bool keepAlive;
        std::string expected;
    };
    // In the last two cases CR and LF in the path or the method are sent as %0D and %0A, so the
    // head keeps one request line and only its own headers.
    for (const Case& c : std::vector<Case>{
             {"GET", "/version", false,
              "GET /version HTTP/1.1\r\nHost: docker\r\nUser-Agent: Ruvo\r\nConnection: close\r\n\r\n"},
             {"GET", "/version", true, "GET /version HTTP/1.1\r\nHost: docker\r\nUser-Agent: Ruvo\r\n\r\n"},
             {"POST", "/containers/abc/stop?t=5", false,
              "POST /containers/abc/stop?t=5 HTTP/1.1\r\nHost: docker\r\nUser-Agent: Ruvo\r\n"
              "Content-Length: 0\r\nConnection: close\r\n\r\n"},
             {"post", "/x", false, "post /x HTTP/1.1\r\nHost: docker\r\nUser-Agent: Ruvo\r\nConnection: close\r\n\r\n"},
             // Nothing the caller passes can end the request line or add a header.
             {"GET", "/a HTTP/1.1\r\nX-Evil: 1\r\n\r\n", true,
              "GET /a HTTP/1.1%0D%0AX-Evil: 1%0D%0A%0D%0A HTTP/1.1\r\nHost: docker\r\nUser-Agent: Ruvo\r\n\r\n"},
             {"GET\r\nX: y", "/", true, "GET%0D%0AX: y / HTTP/1.1\r\nHost: docker\r\nUser-Agent: Ruvo\r\n\r\n"},
         }) {
        EXPECT_EQ(UnixSocketHTTP::requestHead(c.method, c.path, c.keepAlive), c.expected) << c.path;
    }
}

// Status is the second field however many spaces surround it, and the reason may be missing.
// Header names are lowercased, a later duplicate replaces an earlier one, lines without a colon
// are dropped and values lose surrounding spaces and tabs. Chunked is recognised in any case and
// as the last of several codings, trailers are dropped, and a byte that is not valid UTF-8 comes
// back as the three bytes shown.
TEST(UnixSocketHTTP, ParsesResponses) {
    using Headers = std::map<std::string, std::string>;
    struct Case {
        std::string bytes;
        UnixSocketHTTP::Response expected;
    };
    for (const Case& c : std::vector<Case>{
             {"HTTP/1.1 204 No Content\r\n\r\n", {204, {}, ""}},
             {"HTTP/1.0 200 OK\r\n\r\nbody", {200, {}, "body"}},
             {"HTTP/1.1  404   Not  Found\r\n\r\n", {404, {}, ""}},
             {"HTTP/1.1 200\r\n\r\n", {200, {}, ""}},
             {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\ncontent-type:text/plain\r\nno colon here\r\n"
              "X-Empty:\r\nX-Spaced: \t a b \t\r\n\r\n{}",
              {200, Headers{{"content-type", "text/plain"}, {"x-empty", ""}, {"x-spaced", "a b"}}, "{}"}},
             // The length header is not consulted either way.
             {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabcdef", {200, {{"content-length", "2"}}, "abcdef"}},
             {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\ntrailer: x\r\n\r\n",
              {200, {{"transfer-encoding", "Chunked"}}, "hello"}},
             // Cut short: what was decoded so far.
             {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n9\r\nwor",
              {200, {{"transfer-encoding", "gzip, chunked"}}, "hellowor"}},
             {"HTTP/1.1 500 Oops\r\nX: \xff\r\n\r\n", {500, {{"x", "\xEF\xBF\xBD"}}, ""}},
         }) {
        EXPECT_EQ(UnixSocketHTTP::parseResponse(c.bytes), c.expected) << c.bytes;
    }
}

// An empty reply, a head without its blank line, another protocol, a missing status and a tab as
// separator all throw malformedResponse.
TEST(UnixSocketHTTP, MalformedResponses) {
    for (const char* bytes : {
             "",
             "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n",
             "ICY 200 OK\r\n\r\n",
             "HTTP/1.1 OK\r\n\r\n",
             "HTTP/1.1\r\n\r\n",
             "\r\n\r\n",
             "HTTP/1.1\t200 OK\r\n\r\n",
         }) {
        EXPECT_EQ(errorOf([&] { UnixSocketHTTP::parseResponse(bytes); }), DockerClientError::malformedResponse())
            << bytes;
    }
}

TEST(UnixSocketHTTP, ConnectChecksThePathLengthFirst) {
    SocketFolder folder;
    // A real socket at a path of exactly the longest allowed length.
    std::string directory = folder.path() + "/";
    std::string name = "/s.sock";
    // Pads the folder name so that folder plus "/s.sock" is exactly maximumPathLength characters,
    // which the assertion below fixes at 103.
    directory += std::string(UnixSocketHTTP::maximumPathLength - directory.size() - name.size(), 'd');
    std::filesystem::create_directory(directory);
    std::string path = directory + name;
    ASSERT_EQ(path.size(), 103u);
    UniqueFd listener = boundSocket(path);
    ASSERT_TRUE(listener);
    ASSERT_EQ(::listen(listener.get(), 4), 0);

    EXPECT_TRUE(UnixSocketHTTP::connect(path, 1.0).valid());
    // The listener is closed before counting, so the count compares only what the failed connect
    // might leave.
    listener.reset();

    size_t before = openDescriptors();
    std::string tooLong = path + "x";
    // One character over the limit fails as socketUnavailable, and the equal counts show no socket
    // was opened before the length check.
    EXPECT_EQ(errorOf([&] { UnixSocketHTTP::connect(tooLong, 1.0); }), DockerClientError::socketUnavailable(tooLong));
    EXPECT_EQ(openDescriptors(), before);
}

// A missing path reports ENOENT; a socket file with no listener reports ECONNREFUSED through
// perform, again leaving no descriptor behind.
TEST(UnixSocketHTTP, ConnectFailuresCarryErrno) {
    SocketFolder folder;
    EXPECT_EQ(errorOf([&] { UnixSocketHTTP::connect(folder / "missing.sock", 1.0); }),
              DockerClientError::connectionFailed(ENOENT));

    // A socket file that nobody listens on any more.
    std::string stale = folder / "stale.sock";
    ASSERT_TRUE(leaveSocketFile(stale));
    size_t before = openDescriptors();
    EXPECT_EQ(errorOf([&] { UnixSocketHTTP::perform("GET", "/_ping", stale, 1.0); }),
              DockerClientError::connectionFailed(ECONNREFUSED));
    EXPECT_EQ(openDescriptors(), before);
}

// perform sends Connection: close and takes everything up to the close as the body, including the
// trailing newline.
TEST(UnixSocketHTTP, PerformSendsTheHeadAndReadsUntilClose) {
    FakeEngine engine(
        FakeEngine::answering("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n[{\"Id\":\"a\"}]\n"));
    auto response = UnixSocketHTTP::perform("GET", "/containers/json?all=1", engine.socketPath(), 5);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers, (std::map<std::string, std::string>{{"content-type", "application/json"}}));
    EXPECT_EQ(response.body, "[{\"Id\":\"a\"}]\n");
    // Waits until the engine has finished the connection before reading its record of the request.
    ASSERT_TRUE(engine.waitForHandled(1));
    EXPECT_EQ(engine.requests(),
              std::vector<std::string>{"GET /containers/json?all=1 HTTP/1.1\r\nHost: docker\r\nUser-Agent: Ruvo\r\n"
                                       "Connection: close\r\n\r\n"});
}

// Each piece arrives in its own read, split even inside CR LF and between a chunk's size and its
// data; sizes 1 and 6 give the seven-byte body.
TEST(UnixSocketHTTP, PerformDecodesAChunkedBodySentInPieces) {
    FakeEngine engine([](FakeConnection& connection, const std::string&) {
        for (const char* piece : {"HTTP/1.1 200 OK\r\nTransfer-", "Encoding: chunked\r\n\r", "\n1", "\r\n",
                                  "{\r\n6\r\n\"a\":1}\r\n", "0\r\n\r\n"})
            connection.sendInSeparateRead(piece);
    });
    auto response = UnixSocketHTTP::perform("GET", "/x", engine.socketPath(), 5);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "{\"a\":1}");
}

// An empty reply and a head cut off mid-header both end in malformedResponse, and both sides'
// descriptors are closed once the engine is done.
TEST(UnixSocketHTTP, ConnectionClosedBeforeACompleteHead) {
    for (const char* sent : {"", "HTTP/1.1 200 OK\r\nContent-Ty"}) {
        FakeEngine engine(FakeEngine::answering(sent));
        size_t before = openDescriptors();
        EXPECT_EQ(errorOf([&] { UnixSocketHTTP::perform("GET", "/x", engine.socketPath(), 5); }),
                  DockerClientError::malformedResponse())
            << sent;
        ASSERT_TRUE(engine.waitForHandled(1));
        EXPECT_EQ(openDescriptors(), before);
    }
}

// The engine sends nothing and waits for the client to hang up; after the 0.1 second limit perform
// reports malformedResponse, not a timeout, and closes its end.
TEST(UnixSocketHTTP, ASilentEngineTimesOut) {
    FakeEngine engine([](FakeConnection& connection, const std::string&) { connection.waitForClientClose(); });
    size_t before = openDescriptors();
    EXPECT_EQ(errorOf([&] { UnixSocketHTTP::perform("GET", "/x", engine.socketPath(), 0.1); }),
              DockerClientError::malformedResponse());
    ASSERT_TRUE(engine.waitForHandled(1));
    EXPECT_EQ(openDescriptors(), before);
}

// Once the head is complete, a timeout returns the status and the partial body instead of
// throwing.
TEST(UnixSocketHTTP, ATimeOutAfterTheHeadKeepsWhatArrived) {
    bool closedByClient = false;
    FakeEngine engine([&](FakeConnection& connection, const std::string&) {
        connection.send("HTTP/1.1 404 Not Found\r\n\r\n{\"message\":");
        closedByClient = connection.waitForClientClose();
    });
    auto response = UnixSocketHTTP::perform("GET", "/x", engine.socketPath(), 0.1);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "{\"message\":");
    ASSERT_TRUE(engine.waitForHandled(1));
    // closedByClient is written on the engine's thread; waitForHandled takes the same mutex the
    // engine takes after the handler returns, so the value is seen here.
    EXPECT_TRUE(closedByClient);
}

// Engines that never stop sending: each is cut off by the deadline or the size cap, and the client
// reads no more than the cap and one read beyond it (the rest waits in the engine's send buffer).
TEST(UnixSocketHTTP, AMisbehavingEngineIsCutOff) {
    // One MiB, 1,048,576 bytes, given to perform as the size limit next to each case's seconds.
    constexpr size_t cap = 1u << 20;
    struct Case {
        const char* name;
        std::string start;
        std::function<std::string()> next; // sent again and again until the client has gone
        bool trickle;                      // each piece waits until the client has read the one before
        UnixSocketHTTP::Limits limits;
        DockerClientError error;
    };
    const auto timedOut = DockerClientError::connectionFailed(ETIMEDOUT);
    const auto tooLarge = DockerClientError::malformedResponse();
    const std::string block(65536, 'x');
    // The trickling cases keep the connection busy past the 0.3 second limit and end in ETIMEDOUT;
    // the floods have 60 seconds and end in malformedResponse once the cap is passed, whether in
    // the head, a plain body or chunks.
    for (const Case& c : std::vector<Case>{
             {"head one byte at a time", "HTTP/1.1 200 OK\r\nX-Slow: ", [] { return "a"; }, true, {0.3, cap}, timedOut},
             {"body one byte at a time", "HTTP/1.1 200 OK\r\n\r\n[", [] { return " "; }, true, {0.3, cap}, timedOut},
             {"a flood of 100 MB", "HTTP/1.1 200 OK\r\n\r\n", [&] { return block; }, false, {60, cap}, tooLarge},
             {"a head that never ends",
              "HTTP/1.1 200 OK\r\n",
              [] { return "X-Pad: " + std::string(1000, 'p') + "\r\n"; },
              false,
              {60, cap},
              tooLarge},
             {"chunks that never end",
              "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
              [&] { return "10000\r\n" + block + "\r\n"; },
              false,
              {60, cap},
              tooLarge},
             {"tiny chunks that never end",
              "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
              [] { return std::string("1\r\nx\r\n"); },
              false,
              {60, cap},
              tooLarge},
         }) {
        // Atomic because the engine's thread adds to it while this thread reads it after the call.
        std::atomic<size_t> sent = 0;
        int sendBuffer = 0;
        FakeEngine engine([&](FakeConnection& connection, const std::string&) {
            // The engine's send buffer size, used in the bound below.
            socklen_t length = sizeof sendBuffer;
            ::getsockopt(connection.fd(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, &length);
            connection.send(c.start);
            // Ends when the client has gone; the flood stops at 100 MB whatever happens.
            while (sent < 100u << 20) {
                std::string piece = c.next();
                // A failed send means the client has closed, which ends this handler.
                if (!(c.trickle ? connection.sendInSeparateRead(piece) : connection.send(piece))) break;
                sent += piece.size();
            }
        });
        size_t before = openDescriptors();
        EXPECT_EQ(errorOf([&] { UnixSocketHTTP::perform("GET", "/x", engine.socketPath(), 5, c.limits); }), c.error)
            << c.name;
        ASSERT_TRUE(engine.waitForHandled(1)) << c.name;
        EXPECT_EQ(openDescriptors(), before) << c.name;
        // With cap 1,048,576 the bound is 1,114,112 bytes plus the send buffer: the cap, one more
        // 65,536-byte read, and what the kernel still held.
        EXPECT_LE(sent.load(), cap + 65536 + static_cast<size_t>(sendBuffer)) << c.name;
    }
}

// Closes the far end of a socket pair at once, so writing fails with EPIPE as an error rather than
// a signal ending the test; an empty write then returns without error.
TEST(UnixSocketHTTP, WriteToAClosedPeerFailsWithoutASignal) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    UniqueFd ours(pair[0]);
    UniqueFd(pair[1]).reset();
    EXPECT_EQ(errorOf([&] { UnixSocketHTTP::write("GET / HTTP/1.1\r\n\r\n", ours.get()); }),
              DockerClientError::connectionFailed(EPIPE));
    UnixSocketHTTP::write("", ours.get()); // nothing to write succeeds
}

} // namespace
} // namespace ruvo
