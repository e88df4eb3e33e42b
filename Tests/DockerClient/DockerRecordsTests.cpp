/*
 * Checks how engine JSON becomes records: a container listing entry into DockerContainer through
 * nlohmann's get, which throws on a bad entry, and an event line into DockerEvent through
 * DockerEvent::decode, which returns nothing instead. The DockerContainer tests then cover what is
 * derived from a decoded record: the display name, whether its state counts as running, the
 * compose labels, the published ports, and equality with hashing. DockerEvent's changesContainers
 * is checked against a table of actions, and DockerClientError's equality against kind and
 * payload.
 */
#include "DockerClient/DockerClientError.h"
#include "DockerClient/DockerContainer.h"
#include "DockerClient/DockerEvent.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <unordered_set>

namespace ruvo {
namespace {

using nlohmann::json;

// Parses and converts in one step, so broken text and a bad entry both throw json::exception.
DockerContainer decode(const char* text) { return json::parse(text).get<DockerContainer>(); }

TEST(DockerContainer, OnlyAnIdDecodesWithDefaults) {
    DockerContainer container = decode(R"({"Id":"abc","Other":[1,2]})");
    // The aggregate order is id, names, image, state, created, ports, labels; every field but Id
    // takes its empty value, and an unknown key such as "Other" is ignored.
    EXPECT_EQ(container, (DockerContainer{"abc", {}, "", "", 0, {}, {}}));
}

TEST(DockerContainer, NullCollectionsDecodeEmpty) {
    // JSON null for a collection or for Created reads as the empty value, unlike a null Id, which
    // fails.
    DockerContainer container = decode(R"({"Id":"abc","Names":null,"Labels":null,"Ports":null,"Created":null})");
    EXPECT_TRUE(container.names.empty());
    EXPECT_TRUE(container.labels.empty());
    EXPECT_TRUE(container.ports.empty());
    EXPECT_EQ(container.created, 0);
}

TEST(DockerContainer, DecodesAnEngineEntry) {
    DockerContainer container = decode(R"({
        "Id":"28c31b16","Names":["/web"],"Image":"nginx","State":"running","Created":1714566896,
        "Ports":[{"IP":"0.0.0.0","PrivatePort":80,"PublicPort":8080,"Type":"tcp"},{"PrivatePort":443,"Type":"tcp"}],
        "Labels":{"com.docker.compose.project":"shop"},"Status":"Up 2 minutes"})");
    // A port is private port, public port, protocol; the second entry has no PublicPort, so its
    // public port is absent, and the IP field is not kept.
    DockerContainer expected{"28c31b16",
                             {"/web"},
                             "nginx",
                             "running",
                             1714566896,
                             {{80, 8080, "tcp"}, {443, std::nullopt, "tcp"}},
                             {{"com.docker.compose.project", "shop"}}};
    EXPECT_EQ(container, expected);
}

// A whole number is read as one however the JSON writes it.
TEST(DockerContainer, WholeNumbersInAnyNotationDecode) {
    // 1714566896.0 reads as 1714566896 and 8e1 as 80; a fraction such as 1.5 fails in the next
    // test.
    DockerContainer container =
        decode(R"({"Id":"a","Created":1714566896.0,"Ports":[{"PrivatePort":8e1,"PublicPort":8080.0,"Type":"tcp"}]})");
    EXPECT_EQ(container.created, 1714566896);
    EXPECT_EQ(container.ports, (std::vector<DockerContainer::Port>{{80, 8080, "tcp"}}));
    // A whole number too large for the field still fails.
    EXPECT_THROW(decode(R"({"Id":"a","Created":1e19})"), json::exception);
}

TEST(DockerContainer, MalformedEntriesFail) {
    // Each text breaks one rule: Id must be a present, non-null string, Labels an object of
    // strings, Created a whole number, Names a list, each port needs PrivatePort and Type and a
    // numeric PublicPort if any, and the entry itself must be an object.
    for (const char* text : {
             R"({"Names":["/x"]})",                        // no Id
             R"({"Id":null})",                             // required, not nullable
             R"({"Id":7})",                                // wrong type
             R"({"Id":"a","Labels":["x"]})",               // labels as a list
             R"({"Id":"a","Labels":{"k":null}})",          // label without text
             R"({"Id":"a","Created":"yesterday"})",        // created as text
             R"({"Id":"a","Created":1.5})",                // not a whole number
             R"({"Id":"a","Names":"/x"})",                 // names as text
             R"({"Id":"a","Ports":[{"PrivatePort":80}]})", // port without Type
             R"({"Id":"a","Ports":[{"Type":"tcp"}]})",     // port without PrivatePort
             R"({"Id":"a","Ports":[{"PrivatePort":80,"PublicPort":"80","Type":"tcp"}]})",
             R"(["Id"])",
         }) {
        EXPECT_THROW(decode(text), json::exception) << text;
    }
}

TEST(DockerContainer, OneBadEntryFailsTheWholeList) {
    // decodeContainerList takes an array and fails as a whole when any entry lacks its Id, or when
    // given an object instead.
    EXPECT_EQ(decodeContainerList(json::parse(R"([{"Id":"a"},{"Id":"b"}])")).size(), 2u);
    EXPECT_THROW(decodeContainerList(json::parse(R"([{"Id":"a"},{"Image":"b"}])")), json::exception);
    EXPECT_THROW(decodeContainerList(json::parse(R"({"Id":"a"})")), json::exception);
}

TEST(DockerContainer, Name) {
    struct Case {
        std::vector<std::string> names;
        std::string id;
        std::string expected;
    };
    const std::string longId = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // The first name wins with one leading slash removed, so "//x" gives "/x" and an empty name
    // stays empty; only with no names does the id stand in, cut to 12 characters, with a leading
    // slash removed as well.
    for (const Case& c : std::vector<Case>{
             {{"/web", "/alias"}, longId, "web"},
             {{"//x"}, longId, "/x"},
             {{""}, longId, ""},
             {{}, longId, "0123456789ab"},
             {{}, "short", "short"},
             {{}, "/abc", "abc"},
             {{"plain"}, longId, "plain"},
         }) {
        DockerContainer container{c.id, c.names, "", "", 0, {}, {}};
        EXPECT_EQ(container.name(), c.expected) << c.id;
    }
}

TEST(DockerContainer, RunningStates) {
    // Only the exact lower-case "running" and "restarting" count; "Running" and every other state
    // do not.
    for (auto [state, running] : std::vector<std::pair<std::string, bool>>{{"running", true},
                                                                           {"restarting", true},
                                                                           {"Running", false},
                                                                           {"paused", false},
                                                                           {"exited", false},
                                                                           {"created", false},
                                                                           {"", false}}) {
        DockerContainer container{"a", {}, "", state, 0, {}, {}};
        EXPECT_EQ(container.isRunning(), running) << state;
    }
}

TEST(DockerContainer, ComposeLabels) {
    DockerContainer container{"a",
                              {},
                              "",
                              "",
                              0,
                              {},
                              {{"com.docker.compose.project", ""},
                               {"com.docker.compose.service", "web"},
                               {"com.docker.compose.project.working_dir", "/home/u/shop"}}};
    // A label present with an empty value gives an empty string; absence is only for a missing
    // label.
    EXPECT_EQ(container.composeProject(), std::optional<std::string>(""));
    EXPECT_EQ(container.composeService(), std::optional<std::string>("web"));
    EXPECT_EQ(container.composeWorkingDirectory(), std::optional<std::string>("/home/u/shop"));
    DockerContainer bare{"a", {}, "", "", 0, {}, {}};
    EXPECT_EQ(bare.composeProject(), std::nullopt);
    EXPECT_EQ(bare.composeService(), std::nullopt);
    EXPECT_EQ(bare.composeWorkingDirectory(), std::nullopt);
}

TEST(DockerContainer, PublishedPortsAreDistinctSortedAndInRange) {
    DockerContainer container{"a",
                              {},
                              "",
                              "",
                              0,
                              {{8080, 8080, "tcp"},
                               {8080, 8080, "tcp"},
                               {53, 53, "tcp"},
                               {53, 53, "udp"},
                               {9000, std::nullopt, "tcp"},
                               {1, 70000, "tcp"},
                               {2, -1, "tcp"},
                               {3, 0, "tcp"},
                               {4, 65535, "tcp"}},
                              {}};
    // Only public ports are listed: duplicates, and the same port over tcp and udp, collapse to
    // one, the absent public port of 9000 is skipped, 70000 and -1 fall outside 0 to 65535 and are
    // dropped while 0 and 65535 stay, and the result is sorted.
    EXPECT_EQ(container.publishedPorts(), (std::vector<uint16_t>{0, 53, 8080, 65535}));
}

TEST(DockerContainer, EqualContainersHashAlike) {
    DockerContainer a = decode(R"({"Id":"a","Names":["/x"],"Ports":[{"PrivatePort":1,"Type":"tcp"}]})");
    DockerContainer b = a;
    DockerContainer c = a;
    // One changed public port makes c unequal to a, so the set holds a, which equals b, and c.
    c.ports[0].publicPort = 1;
    std::unordered_set<DockerContainer> set{a, b, c};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(std::hash<DockerContainer>{}(a), std::hash<DockerContainer>{}(b));
}

TEST(DockerEvent, DecodesAnyObject) {
    // Any JSON object decodes; only Action and id are kept.
    auto event = DockerEvent::decode(R"({"Type":"container","Action":"start","id":"abc","time":1})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->action, std::optional<std::string>("start"));
    EXPECT_EQ(event->id, std::optional<std::string>("abc"));

    auto empty = DockerEvent::decode("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->action, std::nullopt);
    EXPECT_EQ(empty->id, std::nullopt);

    // A null field reads as absent, not as an error.
    auto nulls = DockerEvent::decode(R"({"Action":null,"id":null})");
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->action, std::nullopt);
}

TEST(DockerEvent, RejectsWhatIsNotAnEventObject) {
    // Each is not JSON, not an object, or an object whose Action or id is not a string, and gives
    // no event rather than an exception.
    for (const char* line : {"[]", "", "start", R"({"Action":1})", R"({"id":["abc"]})", R"({"Action":"start")"})
        EXPECT_FALSE(DockerEvent::decode(line)) << line;
}

TEST(DockerEvent, ChangesContainersOnlyForTheActionsThatChangeAListing) {
    struct Case {
        const char* line;
        bool changes;
    };
    // The match is on the exact Action text: another case, a trailing space or "stopped" misses,
    // prefixed actions such as "exec_create: sh" and "health_status: healthy" are not container
    // changes, and the "status" key is not read.
    const Case cases[] = {
        // Docker's container changes.
        {R"({"Action":"create"})", true},
        {R"({"Action":"start"})", true},
        {R"({"Action":"restart"})", true},
        {R"({"Action":"die"})", true},
        {R"({"Action":"stop"})", true},
        {R"({"Action":"kill"})", true},
        {R"({"Action":"destroy"})", true},
        {R"({"Action":"pause"})", true},
        {R"({"Action":"unpause"})", true},
        {R"({"Action":"rename"})", true},
        {R"({"Action":"update"})", true},
        {R"({"Action":"oom"})", true},
        // podman's names for its steps of them.
        {R"({"Type":"container","Action":"remove","id":"abc"})", true},
        {R"({"Action":"died"})", true},
        {R"({"Action":"cleanup"})", true},
        // What leaves the listing as it is, and what names no action.
        {R"({"Action":"exec_create: sh"})", false},
        {R"({"Action":"exec_start: sh"})", false},
        {R"({"Action":"exec_die"})", false},
        {R"({"Action":"exec"})", false},
        {R"({"Action":"health_status: healthy"})", false},
        {R"({"Action":"health_status"})", false},
        {R"({"Action":"attach"})", false},
        {R"({"Action":"mount"})", false},
        {R"({"Action":"unmount"})", false},
        {R"({"Action":"init"})", false},
        {R"({"Action":"Start"})", false},
        {R"({"Action":"start "})", false},
        {R"({"Action":"stopped"})", false},
        {R"({"Action":""})", false},
        {R"({"Action":null})", false},
        {R"({"status":"die","id":"abc"})", false},
        {"{}", false},
    };
    // Every line decodes, so each result rests on changesContainers alone.
    for (const auto& c : cases) {
        auto event = DockerEvent::decode(c.line);
        ASSERT_TRUE(event) << c.line;
        EXPECT_EQ(event->changesContainers(), c.changes) << c.line;
    }
}

// error() is the errno for connectionFailed and 0 for an http error, whose number is in status();
// malformedResponse and connectionFailed(0) differ, so the kind is compared and not only the
// payload.
TEST(DockerClientError, EqualityComparesCaseAndPayload) {
    EXPECT_EQ(DockerClientError::http(404, "gone"), DockerClientError::http(404, "gone"));
    EXPECT_NE(DockerClientError::http(404, "gone"), DockerClientError::http(404, ""));
    EXPECT_NE(DockerClientError::http(404, ""), DockerClientError::http(500, ""));
    EXPECT_EQ(DockerClientError::connectionFailed(ENOENT), DockerClientError::connectionFailed(ENOENT));
    EXPECT_NE(DockerClientError::connectionFailed(ENOENT), DockerClientError::connectionFailed(EACCES));
    EXPECT_NE(DockerClientError::socketUnavailable("/a"), DockerClientError::socketUnavailable("/b"));
    EXPECT_NE(DockerClientError::malformedResponse(), DockerClientError::connectionFailed(0));
    EXPECT_EQ(DockerClientError::http(404, "gone").status(), 404);
    EXPECT_EQ(DockerClientError::http(404, "gone").error(), 0);
    EXPECT_EQ(DockerClientError::connectionFailed(ENOENT).error(), ENOENT);
}

} // namespace
} // namespace ruvo
