/*
 * Tests the widget shared-state records (items, groups, sessions, commands and snapshots) through
 * their JSON text form and their value semantics. Records are built in memory, written with
 * WidgetJson::dump or read with WidgetJson::decode, and compared with exact expected text or
 * values. Decoding failures must surface as WidgetJson::DecodingError. Most tests are table-driven
 * and stream each row's name or text into the failure message so a failing row can be found.
 */
#include "SharedState/WidgetCommand.h"
#include "SharedState/WidgetJson.h"
#include "SharedState/WidgetSnapshot.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unordered_set>

namespace ruvo {
namespace {

using Transition = WidgetItem::Transition;

// Fixes the command's id and issue time so its encoded text is predictable; the uuid text must be
// valid, because the result of Uuid::parse is dereferenced without a check.
WidgetCommand command(std::string_view uuid, std::string itemID, WidgetCommand::Action action, double issuedAt) {
    return WidgetCommand(std::move(itemID), action, *Uuid::parse(uuid), Date{issuedAt});
}

// Keys are written in sorted order, so the whole text can be compared.
TEST(WidgetRecords, EncodeCompactlyWithAbsentValuesLeftOut) {
    // One row holds a label for the failure message, the record already converted to
    // nlohmann::json, and the exact compact text expected.
    struct Case {
        const char* name;
        nlohmann::json value;
        const char* text;
    };
    // Every optional field is set here, so this row shows port, startedAt and transition being
    // written.
    WidgetItem full{"a1", "web", "node", true, Transition::stopping, uint16_t{5173}, Date{1.5}};
    WidgetSnapshot published{{WidgetItem{"a1", "web", "node", false}},
                             {WidgetGroup("group:G", "Stack", 2, 0, false, Transition::starting)},
                             {WidgetSession{"s1", "Fix bug", "ruvo", WidgetSession::State::needsApproval}},
                             "pt-BR",
                             Date{100}};
    // Absent optionals leave no key at all rather than a null: the bare item has no port,
    // startedAt or transition key, and the empty snapshot has no language key. The command row
    // shows a lower-case uuid written back in upper case, and dates written as floating numbers,
    // so issuedAt 100 appears as 100.0.
    const Case cases[] = {
        {"bare item", WidgetItem{"a1", "web", "node", true},
         R"({"category":"node","id":"a1","isRunning":true,"title":"web"})"},
        {"full item", full,
         R"({"category":"node","id":"a1","isRunning":true,"port":5173,"startedAt":1.5,"title":"web",)"
         R"("transition":"stopping"})"},
        {"group", WidgetGroup("group:G", "Stack", 3, 3, true),
         R"({"id":"group:G","isActive":true,"memberCount":3,"name":"Stack","runningCount":3})"},
        {"session", WidgetSession{"s1", "Fix bug", "ruvo", WidgetSession::State::waitingForInput},
         R"({"id":"s1","project":"ruvo","state":"waitingForInput","title":"Fix bug"})"},
        {"command, upper-case id",
         command("0f8e1d2c-3b4a-4596-8877-66554433aabb", "group:X", WidgetCommand::Action::stop, 100),
         R"({"action":"stop","id":"0F8E1D2C-3B4A-4596-8877-66554433AABB","issuedAt":100.0,"itemID":"group:X"})"},
        {"empty snapshot", WidgetSnapshot::empty(),
         R"({"groups":[],"items":[],"sessions":[],"updatedAt":-62135769600.0})"},
        {"snapshot", published,
         R"({"groups":[{"id":"group:G","isActive":false,"memberCount":2,"name":"Stack","runningCount":0,)"
         R"("transition":"starting"}],"items":[{"category":"node","id":"a1","isRunning":false,"title":"web"}],)"
         R"("language":"pt-BR","sessions":[{"id":"s1","project":"ruvo","state":"needsApproval","title":"Fix bug"}],)"
         R"("updatedAt":100.0})"},
    };
    // Building the table converts each record to nlohmann::json, so every record type needs a JSON
    // conversion; dump must then give compact, key-sorted text matching the row character for
    // character.
    for (const auto& c : cases) EXPECT_EQ(WidgetJson::dump(c.value), c.text) << c.name;
}

TEST(WidgetRecords, EmptySnapshotIsPublishedAtTheFirstInstantOfYearOne) {
    WidgetSnapshot empty = WidgetSnapshot::empty();
    EXPECT_TRUE(empty.items.empty() && empty.groups.empty() && empty.sessions.empty());
    // Language is optional, and the empty snapshot leaves it unset.
    EXPECT_FALSE(empty.language);
    // 0001-01-01T00:00:00Z, 63113904000 seconds before 2001-01-01 less the 1970 offset.
    EXPECT_EQ(empty.updatedAt.secondsSince1970, -62135769600.0);
}

// Covers the edges of each field: a non-ASCII title, the largest and smallest ports (65535 and 0),
// a date with microseconds, unset optionals, an empty group name and a session id containing a
// space.
TEST(WidgetRecords, RoundTripsEveryField) {
    WidgetSnapshot snapshot{
        {WidgetItem{"a1", "web ✓", "node", true, Transition::starting, uint16_t{65535}, Date{1700000000.123456}},
         WidgetItem{"b2", "db", "custom category", false, std::nullopt, uint16_t{0}, std::nullopt}},
        {WidgetGroup("group:1", "Stack", 4, 1, true, Transition::stopping), WidgetGroup("group:2", "", 0, 0, false)},
        {WidgetSession{"s 1", "t", "p", WidgetSession::State::working}},
        "en",
        Date{1700000001.5}};
    // Writing and then reading must give an equal snapshot, so no field may be lost or rounded on
    // the way.
    EXPECT_EQ(WidgetJson::decode<WidgetSnapshot>(WidgetJson::dump(snapshot)), snapshot);

    // Built from only an item id and an action, so id and issuedAt come from the constructor
    // itself.
    WidgetCommand original("a1", WidgetCommand::Action::start);
    auto back = WidgetJson::decode<WidgetCommand>(WidgetJson::dump(original));
    EXPECT_EQ(back, original);
    // The id's text form is also checked, not only equality of the decoded command.
    EXPECT_EQ(back.id.string(), original.id.string());
}

// A bad field anywhere, even in one item among good ones, rejects the whole snapshot rather than
// dropping the bad entry.
TEST(WidgetRecords, ReadingFailsTheWholeFileOnAnyBadField) {
    const std::string item = R"({"id":"a","title":"t","category":"node","isRunning":true})";
    // Wraps the given items in an otherwise valid snapshot, so each such row fails only because of
    // its item.
    auto snapshotWith = [](const std::string& items) { return R"({"items":[)" + items + R"(],"updatedAt":1})"; };
    // Rows cover broken structure, wrong JSON types with no coercion (neither "true" nor 1 is read
    // as a bool), case-sensitive enum text, ports that must be whole numbers from 0 to 65535, the
    // session state "ended", and a group without memberCount.
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{"},
        {"an array", "[]"},
        {"no items", R"({"updatedAt":1})"},
        {"null items", R"({"items":null,"updatedAt":1})"},
        {"items not an array", R"({"items":{},"updatedAt":1})"},
        {"no updatedAt", R"({"items":[]})"},
        {"updatedAt as text", R"({"items":[],"updatedAt":"2024-01-01"})"},
        {"unknown transition",
         snapshotWith(R"({"id":"a","title":"t","category":"node","isRunning":true,"transition":"Starting"})")},
        {"item without isRunning", snapshotWith(R"({"id":"a","title":"t","category":"node"})")},
        {"isRunning as text", snapshotWith(R"({"id":"a","title":"t","category":"node","isRunning":"true"})")},
        {"isRunning as number", snapshotWith(R"({"id":"a","title":"t","category":"node","isRunning":1})")},
        {"title null", snapshotWith(R"({"id":"a","title":null,"category":"node","isRunning":true})")},
        {"port too large", snapshotWith(R"({"id":"a","title":"t","category":"node","isRunning":true,"port":65536})")},
        {"negative port", snapshotWith(R"({"id":"a","title":"t","category":"node","isRunning":true,"port":-1})")},
        {"fractional port", snapshotWith(R"({"id":"a","title":"t","category":"node","isRunning":true,"port":80.5})")},
        {"one bad item among good", snapshotWith(item + R"(,{"id":"b"})")},
        {"ended session",
         R"({"items":[],"updatedAt":1,"sessions":[{"id":"s","title":"t","project":"p","state":"ended"}]})"},
        {"group without memberCount",
         R"({"items":[],"updatedAt":1,"groups":[{"id":"g","name":"n","runningCount":0}]})"},
        {"group count as text",
         R"({"items":[],"updatedAt":1,"groups":[{"id":"g","name":"n","memberCount":"1","runningCount":0}]})"},
        {"groups not an array", R"({"items":[],"updatedAt":1,"groups":{}})"},
        {"language as number", R"({"items":[],"updatedAt":1,"language":5})"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_THROW(WidgetJson::decode<WidgetSnapshot>(text), WidgetJson::DecodingError) << name;

    // A command needs its action in exact lower case, a full UUID as id, and both issuedAt and
    // itemID present.
    const std::pair<const char*, std::string> commands[] = {
        {"unknown action",
         R"({"id":"0F8E1D2C-3B4A-4596-8877-66554433AABB","itemID":"a","action":"restart","issuedAt":1})"},
        {"action in capitals",
         R"({"id":"0F8E1D2C-3B4A-4596-8877-66554433AABB","itemID":"a","action":"Start","issuedAt":1})"},
        {"id not a UUID", R"({"id":"0F8E1D2C","itemID":"a","action":"start","issuedAt":1})"},
        {"no issuedAt", R"({"id":"0F8E1D2C-3B4A-4596-8877-66554433AABB","itemID":"a","action":"start"})"},
        {"no itemID", R"({"id":"0F8E1D2C-3B4A-4596-8877-66554433AABB","action":"start","issuedAt":1})"},
    };
    for (const auto& [name, text] : commands)
        EXPECT_THROW(WidgetJson::decode<WidgetCommand>(text), WidgetJson::DecodingError) << name;
}

// Missing optional keys and explicit nulls both read as absent, and unknown keys at any level are
// ignored. A whole-valued float such as 80.0 is accepted as port 80, unlike the 80.5 rejected
// above.
TEST(WidgetRecords, ReadingToleratesWhatThePublisherMayLeaveOut) {
    auto snapshot = WidgetJson::decode<WidgetSnapshot>(
        R"({"items":[{"id":"a","title":"t","category":"node","isRunning":false,"transition":null,"port":80.0,)"
        R"("startedAt":null,"future":{"x":1}}],"groups":null,"language":null,"updatedAt":12,"extra":true})");
    // A null groups value and a missing sessions key both give empty lists.
    EXPECT_TRUE(snapshot.groups.empty());
    EXPECT_TRUE(snapshot.sessions.empty());
    EXPECT_FALSE(snapshot.language);
    EXPECT_EQ(snapshot.updatedAt, Date{12});
    ASSERT_EQ(snapshot.items.size(), 1u);
    EXPECT_EQ(snapshot.items[0], (WidgetItem{"a", "t", "node", false, std::nullopt, uint16_t{80}, std::nullopt}));
}

// When isActive is missing or null, it becomes true only if there are members and all of them run:
// 3 of 3 gives true, while 0 of 0 and 2 of 3 give false. An explicit value wins either way.
TEST(WidgetRecords, GroupWithoutIsActiveIsActiveWhenAllOfItsMembersRun) {
    struct Case {
        const char* extra;
        int members;
        int running;
        bool active;
    };
    const Case cases[] = {
        {"", 3, 3, true},
        {"", 0, 0, false},
        {"", 3, 2, false},
        {R"(,"isActive":null)", 1, 1, true},
        {R"(,"isActive":true)", 3, 2, true},
        {R"(,"isActive":false)", 3, 3, false},
    };
    for (const auto& c : cases) {
        // Builds the group text from the row's counts and appends the row's isActive fragment,
        // which may be empty.
        std::string text = R"({"id":"group:g","name":"n","memberCount":)" + std::to_string(c.members) +
                           R"(,"runningCount":)" + std::to_string(c.running) + c.extra + "}";
        auto group = WidgetJson::decode<WidgetGroup>(text);
        EXPECT_EQ(group.isActive, c.active) << text;
        // isRunning() must agree with isActive in every row.
        EXPECT_EQ(group.isRunning(), c.active) << text;
    }
}

// hasSameContent compares everything except updatedAt, while == also compares updatedAt.
TEST(WidgetRecords, SameContentIgnoresOnlyThePublicationDate) {
    WidgetSnapshot a{{WidgetItem{"a", "t", "node", true}}, {}, {}, "en", Date{10}};
    WidgetSnapshot b = a;
    b.updatedAt = Date{20};
    EXPECT_TRUE(a.hasSameContent(b));
    EXPECT_FALSE(a == b);

    WidgetSnapshot noLanguage = a;
    noLanguage.language.reset();
    // Losing the language counts as a change of content.
    EXPECT_FALSE(a.hasSameContent(noLanguage));
    WidgetSnapshot reordered = a;
    reordered.items.push_back(WidgetItem{"b", "u", "node", false});
    WidgetSnapshot swapped = reordered;
    // Item order is part of the content, so the same items in swapped positions differ.
    std::swap(swapped.items[0], swapped.items[1]);
    EXPECT_FALSE(reordered.hasSameContent(swapped));
}

// url() percent-encodes the id for a URL path. Letters, digits, '-', '/', ':', '@' and '~' are
// kept as they are. A space, '?', '#' and '%' are escaped, and non-ASCII characters are escaped
// byte by byte in UTF-8, so "ã" becomes %C3%A3. An empty id gives the bare prefix, and an id that
// is not valid UTF-8 gives no URL.
TEST(WidgetRecords, SessionUrlEscapesTheIdForAPath) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"5f1c2e9a-1111-4222-8333-944445555666", "ruvo://session/5f1c2e9a-1111-4222-8333-944445555666"},
        {"pid-4242", "ruvo://session/pid-4242"},
        {"a b", "ruvo://session/a%20b"},
        {"a/b:c@d~e", "ruvo://session/a/b:c@d~e"},
        {"q?x#y%z", "ruvo://session/q%3Fx%23y%25z"},
        {"sessão", "ruvo://session/sess%C3%A3o"},
        {"", "ruvo://session/"},
        {"bad\xff", std::nullopt},
    };
    for (const auto& [id, url] : cases)
        EXPECT_EQ((WidgetSession{id, "t", "p", WidgetSession::State::working}.url()), url) << id;
}

TEST(WidgetRecords, EnumerationsConvertOnlyTheirExactRawValues) {
    EXPECT_EQ(WidgetItem::transitionFromRaw("stopping"), Transition::stopping);
    EXPECT_EQ(WidgetItem::rawValue(Transition::starting), "starting");
    EXPECT_EQ(WidgetSession::stateFromRaw("needsApproval"), WidgetSession::State::needsApproval);
    EXPECT_EQ(WidgetSession::rawValue(WidgetSession::State::waitingForInput), "waitingForInput");
    EXPECT_EQ(WidgetCommand::actionFromRaw("stop"), WidgetCommand::Action::stop);
    // Conversion from raw text fails on a wrong case, a trailing space, the empty string, or a
    // value that belongs to no enum.
    for (const char* other : {"", "Stopping", "starting ", "ended", "needsapproval", "STOP"}) {
        EXPECT_FALSE(WidgetItem::transitionFromRaw(other)) << other;
        EXPECT_FALSE(WidgetSession::stateFromRaw(other)) << other;
        EXPECT_FALSE(WidgetCommand::actionFromRaw(other)) << other;
    }
}

// Hashing and equality take every field into account: identical items collapse to one entry, while
// items differing only in transition, or sessions differing only in state, stay separate.
TEST(WidgetRecords, ValuesWorkAsSetMembers) {
    std::unordered_set<WidgetItem> items{WidgetItem{"a", "t", "node", true}, WidgetItem{"a", "t", "node", true},
                                         WidgetItem{"a", "t", "node", true, Transition::stopping}};
    std::unordered_set<WidgetGroup> groups{WidgetGroup("g", "n", 1, 1, true), WidgetGroup("g", "n", 1, 1, true)};
    std::unordered_set<WidgetSession> sessions{WidgetSession{"s", "t", "p", WidgetSession::State::working},
                                               WidgetSession{"s", "t", "p", WidgetSession::State::needsApproval}};
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_EQ(sessions.size(), 2u);
}

// The lone byte 0xE9 is not valid UTF-8. Writing must not throw; instead that byte becomes U+FFFD,
// encoded as EF BF BD, which is what reading the text back returns.
TEST(WidgetRecords, TextThatIsNotUtf8IsReplacedInsteadOfFailingThePublication) {
    WidgetSnapshot snapshot{{WidgetItem{"a", "caf\xe9", "node", true}}, {}, {}, std::nullopt, Date{1}};
    std::string text;
    ASSERT_NO_THROW(text = WidgetJson::dump(snapshot));
    EXPECT_EQ(WidgetJson::decode<WidgetSnapshot>(text).items.at(0).title, "caf\xEF\xBF\xBD");
}

} // namespace
} // namespace ruvo
