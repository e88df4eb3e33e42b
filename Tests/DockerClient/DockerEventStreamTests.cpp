/*
 * Drives DockerEventStream against a FakeEngine that writes scripted HTTP bytes over a Unix
 * socket, or against socket paths that fail or never answer. Each test builds a stream, mostly
 * through DockerClient::events, and reads it with drain, whose Watchdog cancels the stream after
 * ten seconds so that a stuck read ends the test instead of hanging it. Results are compared as
 * (action, id) pairs plus the DockerClientError, if any, that ended the stream. The later tests
 * count entries of /proc/self/task and /proc/self/fd before and after dropping streams to show
 * that a stream's thread and socket go with it.
 */
#include "DockerClient/DockerClient.h"
#include "DockerClient/DockerClientError.h"
#include "DockerClient/DockerEventStream.h"

#include "DockerTestSupport.h"
#include "Support/Deadline.h"
#include "Support/Eventually.h"
#include "Support/FakeEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <sys/socket.h>
#include <thread>

namespace ruvo {
namespace {

using testing::FakeConnection;
using testing::FakeEngine;
using testing::leaveSocketFile;
using testing::SocketFolder;

// Head of a 200 answer with chunked transfer coding; every body that follows it here must be made
// of chunk frames.
const std::string eventsHead =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";

// Frames data as one HTTP chunk: the size in lower-case hex, CRLF, the data, CRLF. For 45 bytes
// that is "2d\r\n", the data and "\r\n". The zero-size last chunk is written out by hand where a
// test needs it.
std::string chunk(const std::string& data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

// Counts a directory's entries; on /proc/self/task that is the process's threads, on /proc/self/fd
// its open descriptors.
size_t countEntries(const char* folder) {
    size_t count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

// Cancels the stream when a test would otherwise wait for ever.
class Watchdog : public testing::Deadline {
public:
    // The callback holds the stream by reference, so a Watchdog must not outlive the stream it
    // watches.
    explicit Watchdog(DockerEventStream& stream) : Deadline(std::chrono::seconds(10), [&stream] { stream.cancel(); }) {}
};

// The outcome of reading a stream to its end: its events in order, and the error that ended it,
// absent when it ended without one.
struct Drained {
    std::vector<std::pair<std::string, std::string>> events; // action, id ("-" when absent)
    std::optional<DockerClientError> error;
};

// Reads until next returns no event or throws; only DockerClientError is caught, so any other
// exception fails the test. The Watchdog lives through the whole loop, so a stream that never ends
// is cancelled after ten seconds and drain returns what it had.
Drained drain(DockerEventStream& stream) {
    Watchdog watchdog(stream);
    Drained drained;
    try {
        while (auto event = stream.next())
            drained.events.emplace_back(event->action.value_or("-"), event->id.value_or("-"));
    } catch (const DockerClientError& error) {
        drained.error = error;
    }
    return drained;
}

using Events = std::vector<std::pair<std::string, std::string>>;

// Every action of container events: the engine's own filter on actions can drop what the caller needs
// (DockerEvent::changesContainers picks them).
TEST(DockerEventStream, RequestsContainerEvents) {
    // Matched byte for byte and by length, so any change in how the filter is encoded shows here.
    const std::string expected = "/events?filters=%7B%22type%22%3A%5B%22container%22%5D%7D";
    EXPECT_EQ(DockerEventStream::path(), expected);
    EXPECT_EQ(DockerEventStream::path().size(), 56u);

    // The head and at once the zero-size last chunk: the stream ends with no events and no error,
    // so only the request is under test.
    FakeEngine engine(FakeEngine::answering(eventsHead + "0\r\n\r\n"));
    auto stream = DockerClient{engine.socketPath()}.events();
    EXPECT_FALSE(drain(*stream).error);
    ASSERT_TRUE(engine.waitForHandled(1));
    // Exactly one request, with this head and no body, reaches the engine.
    EXPECT_EQ(engine.requests(),
              std::vector<std::string>{"GET " + expected + " HTTP/1.1\r\nHost: docker\r\nUser-Agent: Ruvo\r\n\r\n"});
}

TEST(DockerEventStream, DecodesEventsSplitAcrossChunksAndReads) {
    bool closedByClient = false;
    FakeEngine engine([&](FakeConnection& connection, const std::string&) {
        // The head in two reads, the second carrying the first body bytes.
        connection.sendInSeparateRead("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r");
        connection.sendInSeparateRead(
            "\n" + chunk("{\"Action\":\"create\",\"id\":\"a\"}\n{\"Action\":\"start\",\"id\":\"a\"}\n"));
        // One line over two chunks, and over two reads inside a chunk.
        connection.sendInSeparateRead(chunk("{\"Action\":\"st") + chunk("op\",\"id\":\"b\"}\n"));
        std::string line = "{\"Type\":\"container\",\"Action\":\"die\",\"id\":\"b\"}\n";
        std::string data = chunk(line);
        // The chunk is "2d\r\n" and 45 bytes of line, so these nine bytes are the size line and
        // the first five bytes of the line.
        connection.sendInSeparateRead(data.substr(0, 9));
        connection.sendInSeparateRead(data.substr(9));
        // Lines that are not events are skipped.
        connection.sendInSeparateRead(chunk("not json\n\n[1]\n{\"Action\":5}\n{}\n"));
        // The last chunk ends the stream although the engine keeps the connection open.
        connection.sendInSeparateRead(chunk("{\"Action\":\"kill\",\"id\":\"b\"}\n{\"Action\":\"par") + "0\r\n\r\n");
        // Records whether the client closed its side after the last chunk, since this engine never
        // closes first.
        closedByClient = connection.waitForClientClose();
    });
    auto stream = DockerClient{engine.socketPath()}.events();
    Drained drained = drain(*stream);
    EXPECT_FALSE(drained.error);
    EXPECT_EQ(drained.events,
              (Events{{"create", "a"}, {"start", "a"}, {"stop", "b"}, {"die", "b"}, {"-", "-"}, {"kill", "b"}}));
    ASSERT_TRUE(engine.waitForHandled(1));
    EXPECT_TRUE(closedByClient);
}

TEST(DockerEventStream, StatusOtherThan200EndsWithAnError) {
    // Only 200 opens a stream; even the success codes 204 and 201 end it, and the chunk after the
    // head is never decoded.
    for (int status : {400, 500, 204, 201}) {
        FakeEngine engine(FakeEngine::answering("HTTP/1.1 " + std::to_string(status) + " No\r\n\r\n" +
                                                chunk("{\"Action\":\"start\"}\n")));
        auto stream = DockerClient{engine.socketPath()}.events();
        Drained drained = drain(*stream);
        EXPECT_TRUE(drained.events.empty()) << status;
        // The error carries the status and "events" as its message.
        EXPECT_EQ(drained.error, DockerClientError::http(status, "events"));
    }
}

TEST(DockerEventStream, Endings) {
    struct Case {
        const char* name;
        std::string response;
        std::optional<DockerClientError> error;
    };
    // Only a head that is not HTTP is an error; an engine that closes at once, inside the head or
    // in the middle of a line ends the stream quietly with nothing decoded.
    for (const Case& c : std::vector<Case>{
             {"malformed head", "ICY 200 OK\r\n\r\n" + chunk("{}\n"), DockerClientError::malformedResponse()},
             {"closed before the head", "HTTP/1.1 200 OK\r\nTransfer", std::nullopt},
             {"closed at once", "", std::nullopt},
             {"closed inside a line", eventsHead + chunk("{\"Action\":\"start\""), std::nullopt},
             // Without chunk sizes nothing decodes.
             {"plain body", "HTTP/1.1 200 OK\r\n\r\n{\"Action\":\"start\"}\n{\"Action\":\"stop\"}\n", std::nullopt},
         }) {
        FakeEngine engine(FakeEngine::answering(c.response));
        auto stream = DockerClient{engine.socketPath()}.events();
        Drained drained = drain(*stream);
        EXPECT_TRUE(drained.events.empty()) << c.name;
        EXPECT_EQ(drained.error, c.error) << c.name;
    }
}

// A body sent without chunked coding gives no events and no error, and the client closes the
// connection although the engine keeps it open.
TEST(DockerEventStream, APlainLineWithCarriageReturnEndsTheStream) {
    bool closedByClient = false;
    FakeEngine engine([&](FakeConnection& connection, const std::string&) {
        connection.send("HTTP/1.1 200 OK\r\n\r\n{\"Action\":\"start\"}\r\n");
        closedByClient = connection.waitForClientClose();
    });
    auto stream = DockerClient{engine.socketPath()}.events();
    Drained drained = drain(*stream);
    EXPECT_TRUE(drained.events.empty());
    EXPECT_FALSE(drained.error);
    ASSERT_TRUE(engine.waitForHandled(1));
    EXPECT_TRUE(closedByClient);
}

TEST(DockerEventStream, SocketFailures) {
    SocketFolder folder;
    // A socket file with no listener behind it, so connecting to it is refused.
    std::string stale = folder / "stale.sock";
    ASSERT_TRUE(leaveSocketFile(stale));

    struct Case {
        std::string path;
        DockerClientError error;
    };
    // 121 characters, more than the 108 that a Linux Unix socket address holds.
    std::string tooLong = "/" + std::string(120, 's');
    for (const Case& c : std::vector<Case>{
             {stale, DockerClientError::connectionFailed(ECONNREFUSED)},
             {folder / "missing.sock", DockerClientError::connectionFailed(ENOENT)},
             {tooLong, DockerClientError::socketUnavailable(tooLong)},
         }) {
        // events() does not throw for these paths; the failure comes from the first next, inside
        // drain.
        auto stream = DockerClient{c.path}.events();
        Drained drained = drain(*stream);
        EXPECT_TRUE(drained.events.empty());
        EXPECT_EQ(drained.error, c.error) << c.path;
    }
}

TEST(DockerEventStream, CancellingWhileReadingEndsPromptlyAndClosesTheSocket) {
    bool closedByClient = false;
    FakeEngine engine([&](FakeConnection& connection, const std::string&) {
        connection.send(eventsHead + chunk("{\"Action\":\"start\",\"id\":\"a\"}\n"));
        closedByClient = connection.waitForClientClose();
    });
    auto stream = DockerClient{engine.socketPath()}.events();
    Watchdog watchdog(*stream);
    auto first = stream->next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, std::optional<std::string>("a"));

    // The consumer waits on another thread; cancelling wakes it with the end, not an error.
    std::optional<DockerEvent> after = DockerEvent{};
    bool threw = false;
    std::jthread consumer([&] {
        try {
            after = stream->next();
        } catch (...) {
            threw = true;
        }
    });
    // Called from the main thread while the consumer reads; the consumer's next must return no
    // event rather than throw.
    stream->cancel();
    consumer.join();
    EXPECT_FALSE(after);
    EXPECT_FALSE(threw);
    // The engine sees the client close its socket, so cancelling also releases the connection.
    ASSERT_TRUE(engine.waitForHandled(1));
    EXPECT_TRUE(closedByClient);
    stream->cancel(); // again: nothing more happens
}

TEST(DockerEventStream, AStopRequestLeavesTheStreamRunning) {
    std::atomic<bool> stopped = false;
    FakeEngine engine([&](FakeConnection& connection, const std::string&) {
        // The engine holds its data back until the first next has returned, so that return cannot
        // have come from an event.
        testing::eventually([&] { return stopped.load(); });
        connection.send(eventsHead + chunk("{\"Action\":\"start\",\"id\":\"a\"}\n") + "0\r\n\r\n");
    });
    auto stream = DockerClient{engine.socketPath()}.events();
    Watchdog watchdog(*stream);
    std::stop_source stop;
    stop.request_stop();
    // A token already stopped makes this one call return no event at once without ending the
    // stream.
    EXPECT_EQ(stream->next(stop.get_token()), std::nullopt);
    stopped = true;
    // With no token the same stream goes on to the event the engine then sends, and then to its
    // end.
    auto event = stream->next();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->action, std::optional<std::string>("start"));
    EXPECT_EQ(stream->next(), std::nullopt);
}

// A listener that never accepts and whose queue is full, so a connect to it waits.
class UnansweredListener {
public:
    // Listens with a backlog of zero, then fills the queue with non-blocking connects until one
    // fails; keeping those sockets open keeps the queue full, so the next connect to path() has to
    // wait.
    UnansweredListener() : path_(folder_ / "full.sock"), listener_(testing::boundSocket(path_)) {
        EXPECT_EQ(::listen(listener_.get(), 0), 0);
        const sockaddr_un address = testing::socketAddress(path_);
        while (true) {
            UniqueFd queued(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            if (::connect(queued.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) break;
            queued_.push_back(std::move(queued));
        }
    }
    const std::string& path() const { return path_; }

private:
    // Declared before path_, which is built from it in the initializer list, so it must stay
    // first.
    SocketFolder folder_;
    std::string path_;
    UniqueFd listener_;
    // The connects that fill the queue, held open for the listener's life.
    std::vector<UniqueFd> queued_;
};

TEST(DockerEventStream, AConnectNeverAnsweredEndsAtTheTimeOut) {
    UnansweredListener engine;
    DockerEventStream::Limits limits;
    // In seconds: 0.2 bounds the wait for the connect that the full queue holds back.
    limits.connectTimeout = 0.2;
    size_t threads = countEntries("/proc/self/task");
    {
        DockerEventStream stream(engine.path(), limits);
        // The connect that outlasts the time-out ends as connectionFailed with EAGAIN.
        EXPECT_EQ(drain(stream).error, DockerClientError::connectionFailed(EAGAIN));
    }
    // Dropped while the connect waits: the drop returns and leaves no thread and no descriptor. A joined
    // thread leaves the process's task list a moment after the join returns.
    size_t descriptors = countEntries("/proc/self/fd");
    // Each stream is destroyed right after construction while its connect still waits; the drop
    // must return and free all the stream made.
    for (int i = 0; i < 3; ++i) DockerEventStream stream(engine.path(), limits);
    // Polled, because a joined thread leaves the task list only a moment later.
    EXPECT_TRUE(testing::eventually([&] { return countEntries("/proc/self/task") == threads; }))
        << countEntries("/proc/self/task") << " threads, " << threads << " before";
    EXPECT_EQ(countEntries("/proc/self/fd"), descriptors);
}

// The time-out bounds only the connect: an engine silent for longer than it keeps the stream open.
TEST(DockerEventStream, AnEngineSilentPastTheConnectTimeOutKeepsTheStream) {
    FakeEngine engine([](FakeConnection& connection, const std::string&) {
        connection.send(eventsHead + chunk("{\"Action\":\"start\",\"id\":\"a\"}\n"));
        // The silence itself is what is tested: three connect time-outs long.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        connection.send(chunk("{\"Action\":\"die\",\"id\":\"a\"}\n") + "0\r\n\r\n");
    });
    DockerEventStream::Limits limits;
    // 50 ms, so the 150 ms silence is three time-outs; if the time-out also bounded reads, the
    // stream would end before the die event.
    limits.connectTimeout = 0.05;
    DockerEventStream stream(engine.socketPath(), limits);
    Drained drained = drain(stream);
    EXPECT_FALSE(drained.error);
    EXPECT_EQ(drained.events, (Events{{"start", "a"}, {"die", "a"}}));
}

// Each event line, and the response head, is bounded; past the bound the stream ends with an error
// after the events before it, and no more than the bound and one read are taken from the engine.
TEST(DockerEventStream, AnEventPastItsBoundEndsTheStream) {
    constexpr size_t bound = 4096;
    const std::string first = chunk("{\"Action\":\"start\",\"id\":\"a\"}\n");
    const std::string lineStart = "{\"Action\":\"stop\",\"id\":\"b\",\"pad\":\"";
    // lineStart, the padding and the closing quote and brace make exactly 4096 bytes before the
    // newline, the bound; the next case's one more 'p' makes 4097.
    const std::string atTheBound = lineStart + std::string(bound - lineStart.size() - 2, 'p') + "\"}";
    struct Case {
        const char* name;
        std::string start;
        std::string repeated; // sent again and again until the client has gone; none when empty
        Events events;
        std::optional<DockerClientError> error;
    };
    // A line, size line or head that grows past its bound is reported as a malformed response.
    const auto tooLarge = DockerClientError::malformedResponse();
    // The flooding cases grow one thing for ever: a chunk's data, a chunk size of "1" followed by
    // endless zeros, or the head by endless header lines; each must stop at the bound, after the
    // events before it.
    for (const Case& c : std::vector<Case>{
             {"a line of the bound",
              eventsHead + first + chunk(atTheBound + "\n") + "0\r\n\r\n",
              "",
              {{"start", "a"}, {"stop", "b"}},
              std::nullopt},
             {"a line past the bound", eventsHead + first + chunk(atTheBound + "p\n"), "", {{"start", "a"}}, tooLarge},
             {"a line that never ends", eventsHead + first, chunk(std::string(1000, 'x')), {{"start", "a"}}, tooLarge},
             {"a size line that never ends",
              eventsHead + first + "1",
              std::string(1000, '0'),
              {{"start", "a"}},
              tooLarge},
             {"a head that never ends",
              "HTTP/1.1 200 OK\r\n",
              "X-Pad: " + std::string(1000, 'p') + "\r\n",
              {},
              tooLarge},
         }) {
        std::atomic<size_t> sent = 0;
        int sendBuffer = 0;
        // Records the send buffer size, which bounds what the engine can write that the client has
        // not read; then sends the start and either waits for the client to close or floods the
        // repeated text until a send fails or 100 MiB have gone.
        FakeEngine engine([&](FakeConnection& connection, const std::string&) {
            socklen_t length = sizeof sendBuffer;
            ::getsockopt(connection.fd(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, &length);
            if (!connection.send(c.start)) return;
            if (c.repeated.empty()) connection.waitForClientClose();
            while (!c.repeated.empty() && sent < 100u << 20 && connection.send(c.repeated)) sent += c.repeated.size();
        });
        DockerEventStream::Limits limits;
        limits.maximumEventSize = bound;
        DockerEventStream stream(engine.socketPath(), limits);
        Drained drained = drain(stream);
        EXPECT_EQ(drained.events, c.events) << c.name;
        EXPECT_EQ(drained.error, c.error) << c.name;
        ASSERT_TRUE(engine.waitForHandled(1)) << c.name;
        // Allows the bound, 16384 bytes for one read, and the send buffer the kernel fills without
        // the client reading; a client that read on past its bound would take far more.
        EXPECT_LE(sent.load(), bound + 16384 + static_cast<size_t>(sendBuffer)) << c.name;
    }
}

// Dropping streams at every stage, before or after they connected, leaves no thread and no descriptor.
TEST(DockerEventStream, DroppingAStreamLeavesNothingBehind) {
    FakeEngine engine([](FakeConnection& connection, const std::string&) {
        connection.send(eventsHead);
        connection.waitForClientClose();
    });
    const std::string head =
        "GET " + DockerEventStream::path() + " HTTP/1.1\r\nHost: docker\r\nUser-Agent: Ruvo\r\n\r\n";
    size_t threads = countEntries("/proc/self/task");
    size_t descriptors = countEntries("/proc/self/fd");
    // Forty streams, each destroyed at the end of its iteration; yielding on odd iterations shifts
    // how far each one gets before it is dropped.
    for (int i = 0; i < 40; ++i) {
        auto stream = DockerClient{engine.socketPath()}.events();
        if (i % 2) std::this_thread::yield();
    }
    // All forty connections reach the engine before the counts are compared.
    ASSERT_TRUE(engine.waitForHandled(40));
    // A joined thread leaves the process's task list a moment after the join returns.
    EXPECT_TRUE(testing::eventually([&] { return countEntries("/proc/self/task") == threads; }))
        << countEntries("/proc/self/task") << " threads, " << threads << " before";
    EXPECT_EQ(countEntries("/proc/self/fd"), descriptors);
    // A stream dropped early may have sent nothing, but never part of the request.
    for (const std::string& request : engine.requests()) EXPECT_TRUE(request.empty() || request == head) << request;
}

} // namespace
} // namespace ruvo
