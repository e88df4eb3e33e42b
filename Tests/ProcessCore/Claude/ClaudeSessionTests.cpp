/*
 * Tests how `ClaudeSession` derives values from its fields, and how its equality and hash compare
 * sessions. Also tests how `ClaudeLinks::sessionID` maps a group of processes to a session ID. The
 * link fixture keeps a table of `RawProcess` keyed by pid, plus a map from a session's process pid
 * to its ID, and `link` hands the member processes to `sessionID` as pointers. A member can link
 * three ways: through a session-ID environment variable, through a `CLAUDE_PID` variable looked up
 * among the running sessions, or through its parent chain.
 */
#include "ProcessCore/Claude/ClaudeLinks.h"
#include "ProcessCore/Claude/ClaudeSession.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

TEST(ClaudeSession, DerivedValues) {
    // With no process and no working directory, `isActive` is false even though the state is
    // working, and `projectName` falls back to "Claude". With no `sessionID` there is no resume
    // command, and `linkKey` is the constructor's first argument.
    ClaudeSession session("pid-42", ClaudeSession::State::working);
    EXPECT_FALSE(session.isActive());
    EXPECT_EQ(session.projectName(), "Claude");
    EXPECT_EQ(session.resumeInvocation(), std::nullopt);
    EXPECT_EQ(session.linkKey(), "pid-42");

    session.process = ProcessReference{42, Date{100}};
    // Once a process reference is set, `isActive` is true even with the state ended.
    session.state = ClaudeSession::State::ended; // the process decides, not the state
    EXPECT_TRUE(session.isActive());

    // `projectName` takes the last path component and ignores one trailing slash. For example,
    // "/Users/me/shop/" gives "shop". The root "/" stays as it is, and an empty folder gives an
    // empty name.
    const std::pair<std::string, std::string> folders[] = {
        {"/Users/me/shop/", "shop"}, {"/Users/me/shop", "shop"}, {"/", "/"}, {"", ""}, {"relative", "relative"},
    };
    for (const auto& [folder, name] : folders) {
        session.workingDirectory = folder;
        EXPECT_EQ(session.projectName(), name) << folder;
    }
}

TEST(ClaudeSession, ResumeOnlyForUUIDSessionIDs) {
    // A resume command appears only for a hyphenated UUID in either letter case. Undashed hex,
    // text after a valid ID, an empty ID and a missing ID all give nullopt.
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"5f0c2c1e-8a8b-4c1a-9e0a-3b2f4d5e6a7b", "claude --resume 5f0c2c1e-8a8b-4c1a-9e0a-3b2f4d5e6a7b"},
        {"5F0C2C1E-8A8B-4C1A-9E0A-3B2F4D5E6A7B", "claude --resume 5F0C2C1E-8A8B-4C1A-9E0A-3B2F4D5E6A7B"},
        {"5f0c2c1e8a8b4c1a9e0a3b2f4d5e6a7b", std::nullopt},
        {"5f0c2c1e-8a8b-4c1a-9e0a-3b2f4d5e6a7b; rm -rf ~", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [id, invocation] : cases) {
        ClaudeSession session("/path/of/transcript.jsonl", ClaudeSession::State::ended);
        session.sessionID = id;
        EXPECT_EQ(session.resumeInvocation(), invocation) << id.value_or("(none)");
        // `linkKey` prefers any set `sessionID`, even one that is empty or not a UUID. For
        // example, "" gives "", and only an absent ID falls back to the transcript path.
        EXPECT_EQ(session.linkKey(), id.value_or("/path/of/transcript.jsonl"));
    }
}

TEST(ClaudeSession, EqualityAndHashCoverEveryField) {
    ClaudeSession base("s", ClaudeSession::State::waitingForInput);
    // Each variant is a copy of `base` with exactly one field changed, so `==` and the hash are
    // each checked against that one field.
    auto variants = std::vector<ClaudeSession>(4, base);
    variants[0].lastActivity = Date{5};
    variants[1].subagents.push_back(ClaudeSubagent("agent-1", "Explore"));
    // This differs from `base` only if the default `tokens` value is not 0.
    variants[2].tokens = 0;
    variants[3].terminalPID = 7;
    std::hash<ClaudeSession> hash;
    for (const auto& variant : variants) {
        EXPECT_NE(variant, base);
        EXPECT_NE(hash(variant), hash(base));
    }
    EXPECT_EQ(ClaudeSession(base), base);
    EXPECT_EQ(hash(ClaudeSession(base)), hash(base));
    // A subagent built with three arguments differs from one built with two, even with the same
    // first argument.
    EXPECT_NE(ClaudeSubagent("a", "d", "Explore"), ClaudeSubagent("a", "d"));
}

// Only the pid, the parent and the environment vary. Every other field is fixed, so these three
// alone decide the link.
RawProcess process(int32_t pid, int32_t parent, std::map<std::string, std::string> environment = {}) {
    return RawProcess(pid, parent, pid, "/bin/sh", {"sh"}, std::move(environment), std::nullopt, Date{1}, {});
}

class ClaudeLinksTest : public ::testing::Test {
protected:
    // A chain 1000 <- 1001 <- ... <- 1020, each the parent of the next; 1000 is a session's process.
    void SetUp() override {
        table.emplace(1000, process(1000, 1));
        for (int32_t pid = 1001; pid <= 1020; ++pid) table.emplace(pid, process(pid, pid - 1));
        // Pid 812 is absent from the table, so "session-b" can be reached only through
        // `CLAUDE_PID`, never through ancestry.
        sessions = {{1000, "session-a"}, {812, "session-b"}};
    }
    std::optional<std::string> link(const std::vector<RawProcess>& members) {
        std::vector<const RawProcess*> pointers;
        for (const auto& member : members) pointers.push_back(&member);
        return ClaudeLinks::sessionID(pointers, table, sessions);
    }
    std::unordered_map<int32_t, RawProcess> table;
    std::unordered_map<int32_t, std::string> sessions;
};

TEST_F(ClaudeLinksTest, SessionVariableWinsOverAnEarlierClaudePID) {
    auto a = process(2000, 1, {{"CLAUDE_PID", "812"}});
    auto b = process(2001, 1, {{"CLAUDE_CODE_SESSION_ID", "ended-session"}});
    // The session variable wins even on the later member. Its value is returned as it stands,
    // without checking it against `sessions`.
    EXPECT_EQ(link({a, b}), "ended-session"); // not looked up among the running sessions
    EXPECT_EQ(link({a}), "session-b");
    auto empty = process(2002, 1, {{"CLAUDE_CODE_SESSION_ID", ""}});
    // An empty session variable links nothing. With no `CLAUDE_PID` and no ancestry, the result is
    // nullopt.
    EXPECT_EQ(link({empty}), std::nullopt);
}

TEST_F(ClaudeLinksTest, ClaudePIDMustBeAPlainDecimal) {
    // In `CLAUDE_PID`, only digits with an optional single leading '+' are accepted. Spaces, hex,
    // a doubled sign, overflow and an empty value give no link.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"812", "session-b"},    {"+812", "session-b"},   {"812 ", std::nullopt},        {" 812", std::nullopt},
        {"0x32C", std::nullopt}, {"+-812", std::nullopt}, {"99999999999", std::nullopt}, {"-812", std::nullopt},
        {"", std::nullopt},      {"1000", "session-a"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(link({process(2000, 1, {{"CLAUDE_PID", value}})}), expected) << "'" << value << "'";
    // `parsePID` accepts a minus sign, so the "-812" case above fails only because no session is
    // keyed by -812.
    EXPECT_EQ(ClaudeLinks::parsePID("-812"), -812);
    // The accepted range is that of `int32_t`, so one above 2147483647 is rejected.
    EXPECT_EQ(ClaudeLinks::parsePID("2147483647"), 2147483647);
    EXPECT_EQ(ClaudeLinks::parsePID("2147483648"), std::nullopt);
}

TEST_F(ClaudeLinksTest, AncestryReachesSixteenLevels) {
    // 1016's parent chain: 1015 (1st) ... 1000 (16th).
    EXPECT_EQ(link({table.at(1016)}), "session-a");
    EXPECT_EQ(link({table.at(1017)}), std::nullopt); // 1000 would be the 17th
    EXPECT_EQ(link({table.at(1000)}), std::nullopt); // a session's own process is not its descendant
    // The group links if any member links. Here 1017 fails but 1003 reaches 1000 in three steps.
    EXPECT_EQ(link({table.at(1017), table.at(1003)}), "session-a");
    EXPECT_EQ(link({}), std::nullopt);
    // A missing ancestor ends the walk.
    table.erase(1005);
    // The walk from 1010 passes 1009 down to 1006 and then stops at the missing 1005, so it never
    // reaches 1000.
    EXPECT_EQ(link({table.at(1010)}), std::nullopt);
}

} // namespace
} // namespace ruvo
