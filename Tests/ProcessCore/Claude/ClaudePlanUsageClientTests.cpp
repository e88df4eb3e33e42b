/*
 * Exercises ClaudePlanUsageClient::fetch end to end against the fixture's local HTTPS server. Each
 * test writes credentials into the temporary config folder and sets a canned reply, then compares
 * the Result and the request heads the server recorded. Parameterised cases map HTTP statuses and
 * JSON bodies either to a ClaudePlanUsage with its two optional windows or to one of the three
 * Failure values. Other tests check that missing, malformed or expired credentials open no
 * connection, and that an untrusted or mismatched certificate stops the request before any of it
 * is sent. They also check that the configured host can change only the authority part of the
 * endpoint.
 */
#include "ProcessCore/Claude/ClaudePlanUsageTestSupport.h"

#include "Platform/Preferences.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>

namespace ruvo {
namespace {

using Failure = ClaudePlanUsageClient::Failure;
using Window = ClaudePlanUsage::Window;

// Expected reset time in seconds; the fractional seconds of each reply's resets_at are added to
// it.
constexpr double tenthOfSeptember18h = 1757527200; // 2025-09-10T18:00:00Z

// The request head split into its request line and its header lines.
std::vector<std::string> lines(const std::string& head) {
    std::vector<std::string> out;
    std::istringstream stream(head);
    for (std::string line; std::getline(stream, line);) {
        // getline splits only at '\n', so the '\r' of each CRLF is dropped here, and the blank
        // line that ends the head is skipped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

class ClaudePlanUsageClientTest : public PlanUsageTest {};

// The reply also carries an unknown "extra" member, which must not stop the two windows from being
// read.
TEST_F(ClaudePlanUsageClientTest, AValidAnswerGivesBothWindowsForExactlyThePlannedRequest) {
    writeCredentials(credentialsDocument("sk-test-token", millisecondsFromNow(3600)));
    server->setReply(answer(200, R"({
        "five_hour": {"utilization": 37.5, "resets_at": "2025-09-10T18:00:00.613284+00:00"},
        "seven_day": {"utilization": 12, "resets_at": "2025-09-14T07:00:00.5Z"},
        "extra": [1, 2]})"));

    auto result = client().fetch(configDirectory);

    ASSERT_TRUE(result.has_value()) << ::testing::PrintToString(result);
    ASSERT_TRUE(result->fiveHour && result->week);
    EXPECT_EQ(result->fiveHour->percent, 37.5);
    ASSERT_TRUE(result->fiveHour->resetsAt);
    // The offset +00:00 leaves the time as UTC, and the microsecond fraction is kept; the 1e-5
    // tolerance absorbs double rounding of the sum.
    EXPECT_NEAR(result->fiveHour->resetsAt->secondsSince1970, tenthOfSeptember18h + 0.613284, 1e-5);
    EXPECT_EQ(result->week->percent, 12.0);
    // 1757833200.5 lies 306000 seconds (3 days 13 hours) after tenthOfSeptember18h, matching the
    // week's resets_at with its half second.
    EXPECT_EQ(result->week->resetsAt, Date{1757833200.5});

    auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    auto head = lines(requests[0]);
    ASSERT_FALSE(head.empty());
    EXPECT_EQ(head[0], "GET /api/oauth/usage HTTP/1.1");
    // Header order is not fixed, so the header lines are sorted before comparing. The expected
    // list is given in byte order, where capitals sort before lowercase. An exact match also shows
    // that no further header line is sent.
    std::vector<std::string> fields(head.begin() + 1, head.end());
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(fields, (std::vector<std::string>{"Authorization: Bearer sk-test-token", "Host: " + server->host(),
                                                "anthropic-beta: oauth-2025-04-20"}));
}

// One parameterised reply: the status and body the server sends, extra header lines added to its
// head, and the Result fetch must return. The name labels the test instance.
struct ReplyCase {
    const char* name;
    int status;
    std::string body;
    ClaudePlanUsageClient::Result expected;
    std::string extraHeaders = {};
};

// Lets gtest show the case name instead of the struct's raw bytes in test names and failure
// messages.
void PrintTo(const ReplyCase& replyCase, std::ostream* out) { *out << replyCase.name; }

class ClaudePlanUsageReplyTest : public PlanUsageTest, public ::testing::WithParamInterface<ReplyCase> {};

// The credentials carry no expiry, so every case reaches the server. Exactly one request per case
// shows that fetch neither retries nor follows a redirect.
TEST_P(ClaudePlanUsageReplyTest, MapsTheAnswer) {
    const auto& replyCase = GetParam();
    writeCredentials(credentialsDocument("token", std::nullopt));
    server->setReply(answer(replyCase.status, replyCase.body, replyCase.extraHeaders));

    auto result = client().fetch(configDirectory);

    EXPECT_EQ(result, replyCase.expected) << ::testing::PrintToString(result);
    EXPECT_EQ(server->requests().size(), 1u) << "exactly one request, never a second one";
}

// Builds the error side of a Result, so expected failures compare with EXPECT_EQ like successes.
std::unexpected<Failure> failed(Failure failure) { return std::unexpected(failure); }

ClaudePlanUsage usage(std::optional<Window> fiveHour, std::optional<Window> week) { return {fiveHour, week}; }

// The cases show the mapping. 401 is expired; 403, 429, 500 and a 302 whose Location is not
// followed are unavailable. A 200 body must be a JSON object with at least one window holding a
// numeric utilization. A window without utilization counts as absent, while a text or null
// utilization fails the whole answer. A resets_at that is not parseable text only leaves resetsAt
// empty. In the offset case, 20:00:00.25+0200 equals 18:00:00.25 UTC, giving tenthOfSeptember18h +
// 0.25. A body padded with 2 << 20 bytes fails.
INSTANTIATE_TEST_SUITE_P(
    Answers, ClaudePlanUsageReplyTest,
    ::testing::Values(
        ReplyCase{"refused", 401, "{}", failed(Failure::expired)},
        ReplyCase{"forbidden", 403, R"({"five_hour": {"utilization": 1}})", failed(Failure::unavailable)},
        ReplyCase{"rateLimited", 429, "{}", failed(Failure::unavailable)},
        ReplyCase{"serverError", 500, "{}", failed(Failure::unavailable)},
        ReplyCase{"redirectNotFollowed", 302, "", failed(Failure::unavailable), "Location: /api/oauth/usage?again\r\n"},
        ReplyCase{"notJson", 200, "usage", failed(Failure::unavailable)},
        ReplyCase{"notAnObject", 200, "[1, 2]", failed(Failure::unavailable)},
        ReplyCase{"neitherWindow", 200, R"({"other": {"utilization": 3}})", failed(Failure::unavailable)},
        ReplyCase{"onlyTheWeekWithAnInteger", 200, R"({"seven_day": {"utilization": 42}})",
                  usage(std::nullopt, Window{42.0, std::nullopt})},
        ReplyCase{"windowWithoutUtilizationIsAbsent", 200,
                  R"({"five_hour": {"resets_at": "2025-09-10T18:00:00.5Z"}, "seven_day": {"utilization": 1.5}})",
                  usage(std::nullopt, Window{1.5, std::nullopt})},
        ReplyCase{"utilizationAsText", 200, R"({"five_hour": {"utilization": "12"}})", failed(Failure::unavailable)},
        ReplyCase{"utilizationNull", 200, R"({"five_hour": {"utilization": null}})", failed(Failure::unavailable)},
        ReplyCase{"resetWithoutFraction", 200,
                  R"({"five_hour": {"utilization": 10, "resets_at": "2025-09-10T18:00:00Z"}})",
                  usage(Window{10, std::nullopt}, std::nullopt)},
        ReplyCase{"resetWithOffsetWithoutColon", 200,
                  R"({"five_hour": {"utilization": 10, "resets_at": "2025-09-10T20:00:00.25+0200"}})",
                  usage(Window{10, Date{tenthOfSeptember18h + 0.25}}, std::nullopt)},
        ReplyCase{"resetWithoutZoneIsUtc", 200,
                  R"({"five_hour": {"utilization": 10, "resets_at": "2025-09-10T18:00:00.75"}})",
                  usage(Window{10, Date{tenthOfSeptember18h + 0.75}}, std::nullopt)},
        ReplyCase{"resetNotText", 200, R"({"seven_day": {"utilization": 99.9, "resets_at": 1757527200}})",
                  usage(std::nullopt, Window{99.9, std::nullopt})},
        ReplyCase{"resetGarbage", 200, R"({"seven_day": {"utilization": 0, "resets_at": "soon"}})",
                  usage(std::nullopt, Window{0, std::nullopt})},
        ReplyCase{"oversizedBody", 200,
                  R"({"five_hour": {"utilization": 1}, "padding": ")" + std::string(2 << 20, 'x') + "\"}",
                  failed(Failure::unavailable)}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// expiresAt is in milliseconds; one millisecond in the past is caught locally, so fetch reports
// expired without connecting.
TEST_F(ClaudePlanUsageClientTest, APastExpiryIsExpiredWithoutAnyRequest) {
    writeCredentials(credentialsDocument("token", millisecondsFromNow(-1)));
    EXPECT_EQ(client().fetch(configDirectory), failed(Failure::expired));
    EXPECT_EQ(server->connections(), 0);
}

// A missing, future, textual or null expiresAt does not block the request, so each of the four
// documents causes one request.
TEST_F(ClaudePlanUsageClientTest, AnAbsentOrOddExpiryStillAsks) {
    server->setReply(answer(200, R"({"five_hour": {"utilization": 5}})"));
    const std::string documents[] = {
        credentialsDocument("token", std::nullopt),
        credentialsDocument("token", millisecondsFromNow(3600)),
        R"({"claudeAiOauth": {"accessToken": "token", "expiresAt": "1970-01-01"}})",
        R"({"claudeAiOauth": {"accessToken": "token", "expiresAt": null}})",
    };
    for (const auto& document : documents) {
        writeCredentials(document);
        EXPECT_EQ(client().fetch(configDirectory), usage(Window{5, std::nullopt}, std::nullopt)) << document;
    }
    EXPECT_EQ(server->requests().size(), std::size(documents));
}

// Every case must end in noCredentials before any connection. The line-break and control-character
// tokens show that a token which would break the Authorization header line is refused rather than
// sent.
TEST_F(ClaudePlanUsageClientTest, UnusableCredentialsSendNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> file; // absent: no file (and no secret-tool on PATH)
    };
    const Case cases[] = {
        {"noFileNoKeychain", std::nullopt},
        {"invalidJson", "{\"claudeAiOauth\": "},
        {"topLevelArray", "[{\"claudeAiOauth\": {\"accessToken\": \"token\"}}]"},
        {"oauthNotAnObject", R"({"claudeAiOauth": "token"})"},
        {"noOauth", R"({"accessToken": "token"})"},
        {"noToken", R"({"claudeAiOauth": {"expiresAt": 99999999999999}})"},
        {"tokenNotText", R"({"claudeAiOauth": {"accessToken": 12345}})"},
        {"tokenWithLineBreak", credentialsDocument("token\r\nX-Injected: yes", std::nullopt)},
        {"tokenWithControlCharacter", credentialsDocument(std::string("tok\x01"
                                                                      "en"),
                                                          std::nullopt)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        // The file is removed first, so the case without a file has nothing left over from the
        // case before it. PATH holds only the fixture's empty bin folder, so no secret-tool is
        // found either.
        std::filesystem::remove(std::filesystem::path(configDirectory) / ".credentials.json");
        if (c.file) writeCredentials(*c.file);
        EXPECT_EQ(client().fetch(configDirectory), failed(Failure::noCredentials)) << c.name;
    }
    EXPECT_EQ(server->connections(), 0);
}

// Without a certificate authority file, the client does not trust the server's self-signed
// certificate. The server may still log a connection, but every head it recorded must be empty, so
// no part of the request went out.
TEST_F(ClaudePlanUsageClientTest, AnUntrustedCertificateIsRefusedBeforeTheTokenIsSent) {
    writeCredentials(credentialsDocument("token", std::nullopt));
    ClaudePlanUsageClient systemTrust(options(server->host()));
    EXPECT_EQ(systemTrust.fetch(configDirectory), failed(Failure::unavailable));
    EXPECT_THAT(server->requests(), ::testing::Each(::testing::IsEmpty()));
}

TEST_F(ClaudePlanUsageClientTest, ACertificateForAnotherHostIsRefused) {
    PlanUsageTestServer other(folder / "config", "DNS:other.test");
    writeCredentials(credentialsDocument("token", std::nullopt));
    ClaudePlanUsageClient mismatched(options(other.host(), other.certificateFile()));
    EXPECT_EQ(mismatched.fetch(configDirectory), failed(Failure::unavailable));
    // The handshake may finish before the name is checked; nothing may be sent over it.
    EXPECT_THAT(other.requests(), ::testing::Each(::testing::IsEmpty()));
}

TEST_F(ClaudePlanUsageClientTest, NoServerIsUnavailable) {
    writeCredentials(credentialsDocument("token", std::nullopt));
    // The client is built while the server runs; stopping the server closes the port, so the
    // connection is refused.
    auto closed = client();
    server->stop();
    EXPECT_EQ(closed.fetch(configDirectory), failed(Failure::unavailable));
}

// The server reads the request and never answers. With a 0.3 second timeout the fetch gives up as
// unavailable, after the single request arrived.
TEST_F(ClaudePlanUsageClientTest, ASilentServerTimesOut) {
    writeCredentials(credentialsDocument("token", std::nullopt));
    auto silent = answer(200, "{}");
    silent.silent = true;
    server->setReply(silent);
    ClaudePlanUsageClient impatient(options(server->host(), server->certificateFile(), 0.3));
    EXPECT_EQ(impatient.fetch(configDirectory), failed(Failure::unavailable));
    EXPECT_EQ(server->requests().size(), 1u);
}

// Without a host preference the endpoint uses the default host. A text preference replaces only
// the host, and the test server, trusted through its certificate file, then answers the request.
TEST_F(ClaudePlanUsageClientTest, TheHostComesFromThePreferences) {
    EXPECT_EQ(ClaudePlanUsageClient(Preferences::standard()).endpoint(), "https://api.anthropic.com/api/oauth/usage");

    ASSERT_TRUE(Preferences::standard().set(ClaudePlanUsageClient::hostPreferenceKey, server->host()));
    ClaudePlanUsageClient preferred(Preferences::standard(), options(std::nullopt, server->certificateFile()));
    EXPECT_EQ(preferred.endpoint(), "https://" + server->host() + "/api/oauth/usage");
    writeCredentials(credentialsDocument("token", std::nullopt));
    server->setReply(answer(200, R"({"seven_day": {"utilization": 7}})"));
    EXPECT_EQ(preferred.fetch(configDirectory), usage(std::nullopt, Window{7, std::nullopt}));

    // An empty or non-text setting means the default host.
    ASSERT_TRUE(Preferences::standard().set(ClaudePlanUsageClient::hostPreferenceKey, ""));
    EXPECT_EQ(ClaudePlanUsageClient(Preferences::standard()).endpoint(), "https://api.anthropic.com/api/oauth/usage");
    ASSERT_TRUE(Preferences::standard().set(ClaudePlanUsageClient::hostPreferenceKey, 443));
    EXPECT_EQ(ClaudePlanUsageClient(Preferences::standard()).endpoint(), "https://api.anthropic.com/api/oauth/usage");
}

// A host is accepted only as a name, IPv4 address or bracketed IPv6 address with an optional port
// in 1 to 65535. Anything adding a path, user info, query, fragment, scheme or space, and any
// empty or out-of-range port, leaves the endpoint empty.
TEST_F(ClaudePlanUsageClientTest, AHostCanNeverReshapeTheUrl) {
    const std::pair<std::string, std::optional<std::string>> hosts[] = {
        {"usage.example.test", "https://usage.example.test/api/oauth/usage"},
        {"usage.example.test:8443", "https://usage.example.test:8443/api/oauth/usage"},
        {"10.0.0.7", "https://10.0.0.7/api/oauth/usage"},
        {"[::1]:8443", "https://[::1]:8443/api/oauth/usage"},
        {"evil.test/steal", std::nullopt},
        {"user@evil.test", std::nullopt},
        {"evil.test?x=", std::nullopt},
        {"evil.test#x", std::nullopt},
        {"evil.test:0", std::nullopt},
        {"evil.test:99999", std::nullopt},
        {"evil.test:", std::nullopt},
        {":443", std::nullopt},
        {"[::1", std::nullopt},
        {"evil test", std::nullopt},
        {"https://evil.test", std::nullopt},
    };
    for (const auto& [host, endpoint] : hosts)
        EXPECT_EQ(ClaudePlanUsageClient(options(host)).endpoint(), endpoint) << host;

    // With no endpoint, fetch fails as unavailable even though usable credentials exist.
    writeCredentials(credentialsDocument("token", std::nullopt));
    EXPECT_EQ(ClaudePlanUsageClient(options("evil.test/steal")).fetch(configDirectory), failed(Failure::unavailable));
}

} // namespace
} // namespace ruvo
