/*
 * Checks the item model and its small helpers. DetectedItem covers the derived running state, id,
 * start ability, display name, title cleaning and equality. LaunchSpec and ProcessReference cover
 * their JSON forms and the failures those forms reject. The file also covers pathTail and
 * homeAbbreviated, and ProviderError equality with a provider's default event stream.
 */
#include "ProcessCore/Model/DetectedItem.h"
#include "ProcessCore/Model/LaunchSpec.h"
#include "ProcessCore/Model/PathTail.h"
#include "ProcessCore/Model/ProcessProvider.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ruvo {
namespace {

// Fixes the signature and the title "shop" and varies only members, the explicit running flag and
// ports; every other constructor argument is left absent or empty.
DetectedItem makeItem(std::vector<ProcessReference> members, std::optional<bool> running = std::nullopt,
                      std::vector<uint16_t> ports = {}) {
    return DetectedItem({ProcessCategory::node, {"npm", "run", "dev"}, "/p"}, "shop", std::nullopt, {}, ports,
                        std::nullopt, std::nullopt, std::move(members), std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, running);
}

TEST(DetectedItem, RunningFollowsMembersUnlessGiven) {
    // With no explicit flag, running follows whether members is non-empty; an explicit false wins
    // even with a member.
    EXPECT_FALSE(makeItem({}).isRunning);
    EXPECT_TRUE(makeItem({{1, Date{1}}}).isRunning);
    EXPECT_FALSE(makeItem({{1, Date{1}}}, false).isRunning);
    // The id comes from the signature alone and equals the id pinned for the same signature in
    // ProcessSignatureTests.
    EXPECT_EQ(makeItem({}).id, "24623bfd25bbd039");
}

TEST(DetectedItem, CanStartWithLaunchOrHandle) {
    DetectedItem item = makeItem({});
    // Either a handle or a launch spec is enough to start.
    EXPECT_FALSE(item.canStart());
    item.handle = "abc";
    EXPECT_TRUE(item.canStart());
    item.handle.reset();
    item.launch = LaunchSpec{"npm run dev", "/p", {}, std::nullopt};
    EXPECT_TRUE(item.canStart());
}

TEST(DetectedItem, DisplayNameShowsOnlyTheFirstPort) {
    EXPECT_EQ(makeItem({}).displayName(), "shop");
    // Only the first of several ports is appended, after a space and a colon.
    EXPECT_EQ(makeItem({}, std::nullopt, {3000, 8080}).displayName(), "shop :3000");
}

TEST(DetectedItem, EqualityCoversSessionRunningAndId) {
    DetectedItem a = makeItem({});
    DetectedItem b = a;
    EXPECT_EQ(a, b);
    b.claudeSessionID = "s";
    EXPECT_NE(a, b);
    b = a;
    b.isRunning = true;
    EXPECT_NE(a, b);
    b = a;
    b.id += "-2";
    EXPECT_NE(a, b);
    // The signature is untouched when only the id changes, so equality compares the id on its own.
    EXPECT_EQ(b.signature, a.signature);
}

TEST(DetectedItem, ControlCharactersInTheTitleBecomeSpaces) {
    struct Case {
        const char* name;
        std::string title;
        std::string shown;
    };
    // Each C0 control, DEL and two-byte C1 control becomes exactly one space, so "\r\n" gives two
    // spaces and the three C1 characters give "a b  ". Other non-ASCII bytes, including a no-break
    // space, pass through unchanged. The NUL case is built with an explicit length of 5 because
    // the literal would otherwise end at the NUL.
    const Case cases[] = {
        {"line feed", "import socket\nsocket.socket()", "import socket socket.socket()"},
        {"two in a row", "a\r\nb", "a  b"},
        {"tab", "a\tb", "a b"},
        {"carriage return", "a\rb", "a b"},
        {"other C0 controls", std::string("a\0b\x01\x1f", 5), "a b  "},
        {"escape", "\x1b[31mred", " [31mred"},
        {"delete", "a\x7f", "a "},
        {"C1 controls",
         "a\xC2\x85"
         "b\xC2\x80\xC2\x9F",
         "a b  "},
        {"plain text", "shop (dev)", "shop (dev)"},
        {"letters beyond ASCII", "S\xC3\xA3o caf\xC3\xA9\xC2\xA0\xC2\xB7 \xE6\x97\xA5",
         "S\xC3\xA3o caf\xC3\xA9\xC2\xA0\xC2\xB7 \xE6\x97\xA5"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DetectedItem item({ProcessCategory::server, {"python3"}, std::nullopt}, c.title, std::nullopt, {}, {},
                          std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        EXPECT_EQ(item.title, c.shown);
    }
}

TEST(LaunchSpec, JsonForm) {
    // An absent capturedPath is left out of the JSON. An object holding only command and
    // workingDirectory throws, so a further key is required.
    LaunchSpec spec{"npm run dev", "/p", {{"PORT", "3000"}}, std::nullopt};
    nlohmann::json json = spec;
    EXPECT_FALSE(json.contains("capturedPath"));
    EXPECT_EQ(json.get<LaunchSpec>(), spec);
    spec.capturedPath = "/usr/bin";
    EXPECT_EQ(nlohmann::json(spec).get<LaunchSpec>(), spec);
    EXPECT_THROW(nlohmann::json::parse(R"({"command":"x","workingDirectory":"/"})").get<LaunchSpec>(),
                 nlohmann::json::exception);
}

TEST(ProcessReference, JsonInBothDateForms) {
    // The date is 10.5 s after the reference date, so the seconds-since-reference form stores
    // 10.5. Both codings must round-trip, and dates compare exactly, so a microsecond apart is
    // unequal.
    ProcessReference reference{42, Date{Date::referenceDateOffset + 10.5}};
    auto since2001 = toJson(reference, DateCoding::secondsSinceReferenceDate);
    EXPECT_DOUBLE_EQ(since2001["startDate"].get<double>(), 10.5);
    EXPECT_EQ(processReferenceFromJson(since2001, DateCoding::secondsSinceReferenceDate), reference);
    EXPECT_EQ(processReferenceFromJson(toJson(reference, DateCoding::secondsSince1970), DateCoding::secondsSince1970),
              reference);
    EXPECT_NE((ProcessReference{1, Date{100.0}}), (ProcessReference{1, Date{100.000001}}));
    // Each of these throws: a missing startDate, pids one past either end of the 32-bit signed
    // range, a string pid, and a fractional pid.
    const char* bad[] = {R"({"pid":1})", R"({"pid":4294967297,"startDate":0})", R"({"pid":-2147483649,"startDate":0})",
                         R"({"pid":"1","startDate":0})", R"({"pid":1.5,"startDate":0})"};
    for (const char* text : bad)
        EXPECT_THROW(processReferenceFromJson(nlohmann::json::parse(text), DateCoding::secondsSince1970),
                     nlohmann::json::exception)
            << text;
}

TEST(PathTail, Cases) {
    // Trailing slashes are dropped before the last component is taken. A path of only slashes
    // gives "/", and an empty path gives an empty tail.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/local/bin/node", "node"},
        {"/srv/app/", "app"},
        {"/a", "a"},
        {"node", "node"},
        {"/", "/"},
        {"//", "/"},
        {"", ""},
        {"a/", "a"},
        {"/a/b///", "b"},
    };
    for (const auto& [path, tail] : cases) EXPECT_EQ(pathTail(path), tail) << path;
}

TEST(PathTail, TheHomeFolderIsWrittenAsTildeOnlyAtAFolderBoundary) {
    struct Case {
        std::string path;
        std::string home;
        std::string shown;
    };
    // Home is replaced only when the path equals it or continues with a slash. A trailing slash on
    // home is ignored, and a home of "/" or "" never abbreviates.
    const Case cases[] = {
        {"/home/al", "/home/al", "~"},
        {"/home/al/app", "/home/al", "~/app"},
        {"/home/alex/app", "/home/al", "/home/alex/app"},
        {"/home/al/app", "/home/al/", "~/app"},
        {"/srv/app", "/home/al", "/srv/app"},
        {"/home", "/home/al", "/home"},
        {"/srv/app", "/", "/srv/app"},
        {"/srv/app", "", "/srv/app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " in " + c.home);
        EXPECT_EQ(homeAbbreviated(c.path, c.home), c.shown);
    }
}

TEST(ProviderError, EqualityAndDefaultEvents) {
    EXPECT_NE(ProviderError::launchFailed("a"), ProviderError::launchFailed("b"));
    EXPECT_EQ(ProviderError::unsupported(), ProviderError::unsupported());
    // Overrides only the members the provider must supply; events() is the inherited default,
    // whose stream ends at once.
    struct Quiet : ProcessProvider {
        ProcessCategory category() const override { return ProcessCategory::server; }
        std::string typeName() const override { return "Quiet"; }
        std::vector<DetectedItem> detect(const DetectionContext&) override { return {}; }
        void start(const DetectedItem&) override {}
        void stop(const DetectedItem&, bool) override {}
    } quiet;
    EXPECT_EQ(quiet.events()->next(), std::nullopt);
}

} // namespace
} // namespace ruvo
