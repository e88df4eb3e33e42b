/*
 * Tests DockerClient against a fake engine that listens on a Unix socket and answers with a fixed
 * reply. Each operation is built as a Request holding a method, a path, the statuses it accepts
 * and a fourth number. The client sends the request and turns a status outside the accepted set
 * into an HTTP error carrying the engine's message. It decodes JSON bodies for listings and
 * inspect answers, and reports transport failures as their own DockerClientError values.
 */
#include "DockerClient/DockerClient.h"
#include "DockerClient/DockerClientError.h"

#include "DockerTestSupport.h"
#include "Support/FakeEngine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>

namespace ruvo {
namespace {

using testing::errorOf;
using testing::FakeConnection;
using testing::FakeEngine;
using testing::SocketFolder;

// Builds a raw HTTP reply with the given status and a JSON content type, using the same reason
// phrase for every status.
std::string response(int status, const std::string& body = "") {
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: application/json\r\n\r\n" + body;
}

// The head the client is expected to send, built with the same UnixSocketHTTP::requestHead the
// tests compare against.
std::string head(const std::string& method, const std::string& path) {
    return UnixSocketHTTP::requestHead(method, path, false);
}

// Request building needs no engine, so these cases compare whole Request values.
TEST(DockerClient, RequestsOfTheOperations) {
    struct Case {
        DockerClient::Request request;
        DockerClient::Request expected;
    };
    // The fourth field is 5 for every operation but stop, where it is the grace period plus 10:
    // t=5 gives 15 and t=1 gives 11. start and stop also accept 304, and kill also accepts 409.
    for (const Case& c : std::vector<Case>{
             {DockerClient::containersRequest(true), {"GET", "/containers/json?all=1", {200}, 5}},
             {DockerClient::containersRequest(false), {"GET", "/containers/json?all=0", {200}, 5}},
             {DockerClient::startedAtRequest("abc"), {"GET", "/containers/abc/json", {200}, 5}},
             {DockerClient::startRequest("abc"), {"POST", "/containers/abc/start", {204, 304}, 5}},
             {DockerClient::stopRequest("abc", 5), {"POST", "/containers/abc/stop?t=5", {204, 304}, 15}},
             {DockerClient::stopRequest("abc", 1), {"POST", "/containers/abc/stop?t=1", {204, 304}, 11}},
             {DockerClient::killRequest("abc"), {"POST", "/containers/abc/kill", {204, 409}, 5}},
         }) {
        EXPECT_EQ(c.request, c.expected) << c.expected.path;
    }
}

// The id must never escape its single path segment, whatever characters it holds.
TEST(DockerClient, ContainerIdsStayOnePathSegment) {
    struct Case {
        std::string id;
        std::string path;
    };
    const std::string longId = "28c31b1610a32365482b5b56ce94e24a3f70e69138956af3f265400269dadbde";
    // Slashes, ?, =, #, spaces, line breaks and non-ASCII bytes are percent-encoded, so an id
    // cannot add segments, a query or header lines. A lone "." or ".." is encoded too, while
    // letters, digits, "-", ".", "_" and "~" inside a longer id stay as they are.
    for (const Case& c : std::vector<Case>{
             {longId, "/containers/" + longId + "/start"},
             {"web-1.shop_db~x", "/containers/web-1.shop_db~x/start"},
             {"../../images/x", "/containers/..%2F..%2Fimages%2Fx/start"},
             {"..", "/containers/%2E%2E/start"},
             {".", "/containers/%2E/start"},
             {"a?force=1#", "/containers/a%3Fforce%3D1%23/start"},
             {"a b\r\nX: y", "/containers/a%20b%0D%0AX%3A%20y/start"},
             {"caf\xc3\xa9", "/containers/caf%C3%A9/start"},
         }) {
        EXPECT_EQ(DockerClient::startRequest(c.id).path, c.path) << c.id;
    }
}

// Each operation sends exactly its head and accepts the engine's success answer.
TEST(DockerClient, OperationsSendTheirRequests) {
    struct Case {
        std::function<void(const DockerClient&)> call;
        std::string answer;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{
             {[](const DockerClient& client) { EXPECT_TRUE(client.containers(true).empty()); }, response(200, "[]"),
              head("GET", "/containers/json?all=1")},
             {[](const DockerClient& client) { client.containers(false); }, response(200, "[]"),
              head("GET", "/containers/json?all=0")},
             {[](const DockerClient& client) { client.startedAt("c1"); }, response(200, "{}"),
              head("GET", "/containers/c1/json")},
             {[](const DockerClient& client) { client.start("c1"); }, response(204),
              head("POST", "/containers/c1/start")},
             {[](const DockerClient& client) { client.stop("c1", 5); }, response(204),
              head("POST", "/containers/c1/stop?t=5")},
             {[](const DockerClient& client) { client.kill("c1"); }, response(204),
              head("POST", "/containers/c1/kill")},
         }) {
        // Each case gets its own engine, so requests holds only the one head that call sent.
        FakeEngine engine(FakeEngine::answering(c.answer));
        c.call(DockerClient{engine.socketPath()});
        // ASSERT rather than EXPECT, so requests is compared only after the engine reports one
        // request handled.
        ASSERT_TRUE(engine.waitForHandled(1));
        EXPECT_EQ(engine.requests(), std::vector<std::string>{c.expected});
    }
}

TEST(DockerClient, AcceptedStatuses) {
    struct Case {
        const char* name;
        std::function<void(const DockerClient&)> call;
        int status;
        bool succeeds;
    };
    auto start = [](const DockerClient& client) { client.start("c"); };
    auto stop = [](const DockerClient& client) { client.stop("c", 1); };
    auto kill = [](const DockerClient& client) { client.kill("c"); };
    auto list = [](const DockerClient& client) { client.containers(true); };
    // Success depends on the operation: 304 counts as done for start and stop, and 409 only for
    // kill. A listing accepts only 200, so a 204 fails it.
    for (const Case& c : std::vector<Case>{
             {"start 204", start, 204, true},
             {"start 304", start, 304, true},
             {"start 200", start, 200, false},
             {"stop 304", stop, 304, true},
             {"stop 409", stop, 409, false},
             {"kill 409", kill, 409, true},
             {"kill 304", kill, 304, false},
             {"list 204", list, 204, false},
         }) {
        // Only a 200 reply gets a body, the empty list, so a listing that succeeds has something
        // to decode.
        FakeEngine engine(FakeEngine::answering(response(c.status, c.status == 200 ? "[]" : "")));
        DockerClient client{engine.socketPath()};
        if (c.succeeds) {
            EXPECT_NO_THROW(c.call(client)) << c.name;
        } else {
            // A refused status becomes DockerClientError::http with that status and an empty
            // message, since these replies carry no body.
            EXPECT_EQ(errorOf([&] { c.call(client); }), DockerClientError::http(c.status, "")) << c.name;
        }
    }
}

TEST(DockerClient, EngineErrorsCarryTheirMessage) {
    struct Case {
        int status;
        std::string body;
        std::string message;
    };
    // Only an object whose message field is a string supplies the message. An empty body, non-JSON
    // text, an array, a numeric message or a missing message field all give an empty message.
    for (const Case& c : std::vector<Case>{
             {404, R"({"message":"No such container: c"})", "No such container: c"},
             {500, "", ""},
             {500, "not json", ""},
             {500, R"(["message"])", ""},
             {500, R"({"message":42})", ""},
             {409, R"({"cause":"x"})", ""},
         }) {
        FakeEngine engine(FakeEngine::answering(response(c.status, c.body)));
        // The client is built afresh inside the lambda for each case.
        EXPECT_EQ(errorOf([&] { DockerClient{engine.socketPath()}.start("c"); }),
                  DockerClientError::http(c.status, c.message))
            << c.body;
    }
}

TEST(DockerClient, ListsContainersInTheEnginesOrder) {
    // A chunked body split in the middle of the array: 0x1e is 30 bytes and 0xc is 12 bytes, and
    // together they make one JSON array. The list keeps the engine's order, b then a.
    FakeEngine engine(
        FakeEngine::answering("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "1e\r\n[{\"Id\":\"b\",\"State\":\"running\"},\r\nc\r\n{\"Id\":\"a\"}]\n\r\n0\r\n\r\n"));
    auto containers = DockerClient{engine.socketPath()}.containers(true);
    ASSERT_EQ(containers.size(), 2u);
    EXPECT_EQ(containers[0].id, "b");
    EXPECT_TRUE(containers[0].isRunning());
    EXPECT_EQ(containers[1].id, "a");
}

TEST(DockerClient, UndecodableListsThrowTheDecodersError) {
    // A body that is not JSON, an object where an array belongs, and an item without an Id each
    // reach the caller as the JSON library's exception, not as a DockerClientError.
    for (const char* body : {"not json", R"({"Id":"a"})", R"([{"Image":"x"}])"}) {
        FakeEngine engine(FakeEngine::answering(response(200, body)));
        DockerClient client{engine.socketPath()};
        EXPECT_THROW(client.containers(true), nlohmann::json::exception) << body;
    }
}

TEST(DockerClient, StartedAtReadsTheInspectAnswer) {
    struct Case {
        std::string body;
        std::optional<double> expected;
    };
    // Only a string State.StartedAt that parses as a real time gives a date. The zero time, a
    // missing or non-string StartedAt, a State that is not an object, and a body that is not an
    // object all give nullopt rather than an error.
    for (const Case& c : std::vector<Case>{
             {R"({"State":{"Status":"running","StartedAt":"2024-05-01T12:34:56.123456789Z"}})", 1714566896.123},
             {R"({"State":{"StartedAt":"0001-01-01T00:00:00Z"}})", std::nullopt},
             {R"({"State":{"Status":"created"}})", std::nullopt},
             {R"({"State":{"StartedAt":12}})", std::nullopt},
             {R"({"State":"running"})", std::nullopt},
             {R"({"Id":"c"})", std::nullopt},
             {R"([1,2])", std::nullopt},
         }) {
        FakeEngine engine(FakeEngine::answering(response(200, c.body)));
        std::optional<Date> date = DockerClient{engine.socketPath()}.startedAt("c");
        ASSERT_EQ(date.has_value(), c.expected.has_value()) << c.body;
        if (date) {
            EXPECT_NEAR(date->secondsSince1970, *c.expected, 1e-6) << c.body;
        }
    }
    // A body that is not JSON at all does throw, as a parse error.
    FakeEngine engine(FakeEngine::answering(response(200, "<html>")));
    DockerClient client{engine.socketPath()};
    EXPECT_THROW(client.startedAt("c"), nlohmann::json::parse_error);
}

TEST(DockerClient, ParsesEngineTimes) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // The fraction is cut to milliseconds: .123456789 gives .123 within the 1e-6 tolerance. An
    // offset, with or without a colon, is subtracted to reach UTC, and a time with no zone is read
    // as UTC. So 14:34:56+02:00 and 12:34:56Z are both 1714566896 seconds. A date alone, a dot
    // with no digits and the zero time give nullopt.
    for (const Case& c : std::vector<Case>{
             {"2024-05-01T12:34:56.123456789Z", 1714566896.123},
             {"2024-05-01T12:34:56Z", 1714566896.0},
             {"2024-05-01T12:34:56.5Z", 1714566896.5},
             {"2024-05-01T14:34:56.123456789+0200", 1714566896.123},
             {"2024-05-01T14:34:56.123456789+02:00", 1714566896.123},
             {"2024-05-01T10:34:56-02:00", 1714566896.0},
             {"2024-05-01T12:34:56.123", 1714566896.123},
             {"2024-05-01T12:34:56", 1714566896.0},
             {"0001-01-01T00:00:00Z", std::nullopt},
             {"yesterday", std::nullopt},
             {"", std::nullopt},
             {"2024-05-01", std::nullopt},
             {"2024-05-01T12:34:56.Z", std::nullopt},
         }) {
        std::optional<Date> date = DockerClient::parseTimestamp(c.text);
        ASSERT_EQ(date.has_value(), c.expected.has_value()) << c.text;
        if (date) {
            EXPECT_NEAR(date->secondsSince1970, *c.expected, 1e-6) << c.text;
        }
    }
}

TEST(DockerClient, TransportFailuresPropagate) {
    SocketFolder folder;
    DockerClient missing{folder / "none.sock"};
    // No socket exists at that path, so connecting fails and the error keeps errno ENOENT.
    EXPECT_EQ(errorOf([&] { missing.containers(true); }), DockerClientError::connectionFailed(ENOENT));
    // A path of 111 bytes is longer than a Unix socket address holds on Linux, so the client
    // reports the socket unavailable and names the path.
    std::string tooLong = "/" + std::string(110, 'x');
    EXPECT_EQ(errorOf([&] { DockerClient{tooLong}.kill("c"); }), DockerClientError::socketUnavailable(tooLong));
    // A reply that is not HTTP at all is reported as a malformed response.
    FakeEngine engine(FakeEngine::answering("garbage"));
    EXPECT_EQ(errorOf([&] { DockerClient{engine.socketPath()}.start("c"); }), DockerClientError::malformedResponse());
}

} // namespace
} // namespace ruvo
