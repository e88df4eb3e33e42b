/*
 * Exercises ClaudeSessionScanner on made-up process tables and on transcripts whose modification
 * times are set relative to a base one hour in the past. Each scan gets its clock as an offset
 * from that base, so claims, freshness, the seven-day window and the recent index's lifetime can
 * be pinned to exact seconds. The cases cover which process claims which transcript and how the
 * state follows the last turn and the children. They also cover which processes count as sessions,
 * where transcripts are looked up and which ended sessions are listed.
 */
#include "ProcessCore/Claude/ClaudeSessionScanner.h"

#include "ClaudeTestSupport.h"

#include <gtest/gtest.h>

namespace ruvo {

namespace {

using ruvo::testing::setModified;
using ruvo::testing::TemporaryFolder;
using ruvo::testing::writeFile;
using State = ClaudeSession::State;

// Scans over process records made up by the test and transcripts in a temporary home.
class ClaudeSessionScannerTest : public ::testing::Test {
protected:
    TemporaryFolder home;
    Date base = Date::now().adding(-3600); // "10:00:00"
    std::string projects = home / ".claude/projects";

    // Each made-up claude process leads its own process group. Its default working directory
    // /work/shop matches the "-work-shop" project folder that transcript uses by default.
    RawProcess claude(int32_t pid, double startOffset, std::optional<std::string> folder = "/work/shop",
                      std::map<std::string, std::string> environment = {}, int32_t parent = 1) {
        return RawProcess(pid, parent, pid, "/home/u/.local/bin/claude", {"claude"}, std::move(environment),
                          std::move(folder), base.adding(startOffset), {});
    }
    // Children have no working directory and all start at base.
    RawProcess child(int32_t pid, int32_t parent, const std::string& executable) {
        return RawProcess(pid, parent, pid, executable, {executable}, {}, std::nullopt, base, {});
    }
    // Writes the records and sets the file's modification time to base plus the offset, the time
    // the scanner orders and claims transcripts by.
    std::string transcript(const std::string& name, double modifiedOffset, const std::string& records,
                           const std::string& folder = "-work-shop") {
        std::string path = projects + "/" + folder + "/" + name + ".jsonl";
        writeFile(path, records);
        setModified(path, base.adding(modifiedOffset));
        return path;
    }
    // An ai-title record titled "Title of <id>", followed by an optional last record that decides
    // the last turn.
    static std::string session(const std::string& id, const std::string& lastRecord = "") {
        return R"({"type":"ai-title","sessionId":")" + id + R"(","aiTitle":"Title of )" + id + "\"}\n" + lastRecord;
    }
    std::vector<ClaudeSession> scan(const std::vector<RawProcess>& table, double nowOffset) {
        return scanner.scan(DetectionContext(table, home.path(), 1), base.adding(nowOffset));
    }

    // Declared after home, so home already exists when the scanner is built from its path; members
    // are initialised in declaration order.
    ClaudeSessionScanner scanner{home.path()};
};

std::vector<std::string> ids(const std::vector<ClaudeSession>& sessions) {
    std::vector<std::string> out;
    for (const auto& s : sessions) out.push_back(s.id);
    return out;
}

TEST_F(ClaudeSessionScannerTest, NothingToShow) {
    // A process that is not claude gives no sessions, and the token totals stay at zero.
    EXPECT_TRUE(scan({child(10, 1, "/usr/bin/node")}, 0).empty());
    EXPECT_EQ(scanner.tokenTotals(), (ClaudeTokenLedger::Totals{0, 0}));
}

TEST_F(ClaudeSessionScannerTest, NewerProcessesClaimNewerTranscripts) {
    // a (360) is newer than b (180). Process 105, started at 300, claims a, which is not older
    // than its start; b is left to process 100, started at 0.
    transcript("a", 360, session("A"));
    transcript("b", 180, session("B"));
    auto sessions = scan({claude(100, 0), claude(105, 300)}, 400);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].process->pid, 100); // oldest process first
    EXPECT_EQ(sessions[0].id, "B");
    EXPECT_EQ(sessions[1].id, "A");
    EXPECT_EQ(sessions[1].title, "Title of A");
    EXPECT_EQ(sessions[1].lastActivity, base.adding(360));
    EXPECT_EQ(sessions[1].workingDirectory, "/work/shop");
    // A transcript without usage records gives zero tokens rather than an absent count.
    EXPECT_EQ(sessions[1].tokens, 0);
}

TEST_F(ClaudeSessionScannerTest, ATranscriptOlderThanTheProcessIsNotItsOwn) {
    transcript("only", 120, session("ONLY"));
    // The only transcript, at 120, is older than process 105's start at 300. Process 100 therefore
    // claims it, and 105 gets the id pid-105.
    auto sessions = scan({claude(100, 0), claude(105, 300)}, 400);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].id, "ONLY");
    EXPECT_EQ(sessions[1].id, "pid-105");
    EXPECT_EQ(sessions[1].state, State::waitingForInput);
    // A process without a transcript takes its start as last activity and has no title, token
    // count or subagents.
    EXPECT_EQ(sessions[1].lastActivity, base.adding(300));
    EXPECT_EQ(sessions[1].title, std::nullopt);
    EXPECT_EQ(sessions[1].tokens, std::nullopt);
    EXPECT_TRUE(sessions[1].subagents.empty());
}

TEST_F(ClaudeSessionScannerTest, ClaimSlackIsTwoSeconds) {
    // The process starts at 300. A transcript changed 1.5 or 2 seconds earlier is still claimed;
    // one changed 2.5 seconds earlier is not, and the session becomes pid-100.
    const std::pair<double, std::string> cases[] = {{-1.5, "S"}, {-2.0, "S"}, {-2.5, "pid-100"}};
    for (const auto& [offset, id] : cases) {
        // A fresh folder and scanner for each case keep out the previous case's transcript and
        // recent index.
        TemporaryFolder other;
        ClaudeSessionScanner fresh(other.path());
        std::string path = other / ".claude/projects/-work-shop/s.jsonl";
        writeFile(path, session("S"));
        setModified(path, base.adding(300 + offset));
        auto sessions = fresh.scan(DetectionContext({claude(100, 300)}, other.path(), 1), base.adding(400));
        ASSERT_FALSE(sessions.empty());
        EXPECT_EQ(sessions[0].id, id) << offset;
        // The first entry is the running session in every case.
        EXPECT_TRUE(sessions[0].isActive());
    }
}

TEST_F(ClaudeSessionScannerTest, StateFollowsTheLastTurn) {
    const std::string toolUse = R"({"type":"assistant","message":{"content":[],"stop_reason":"tool_use"}})"
                                "\n";
    const std::string reply = R"({"type":"assistant","message":{"content":[{"type":"text","text":"done"}]}})"
                              "\n";
    const std::string prompt = R"({"type":"user","message":{"content":"go"}})"
                               "\n";
    const std::string result = R"({"type":"user","message":{"content":[{"type":"tool_result"}]}})"
                               "\n";
    struct Case {
        const char* name;
        std::string last;
        double age; // seconds between the transcript's change and the scan
        std::vector<std::string> children;
        State expected;
    };
    // A pending tool use counts as working while the transcript is under four seconds old (3 is,
    // exactly 4 is not) or while a descendant other than caffeinate runs, even bash below
    // caffeinate; otherwise it needs approval. A reply, or no turn, waits for input however busy
    // the process is. A prompt or a tool result is working at any age.
    const Case cases[] = {
        {"tool use, fresh transcript", toolUse, 3, {}, State::working},
        {"tool use, busy with bash", toolUse, 10, {"/bin/bash"}, State::working},
        {"tool use, only caffeinate", toolUse, 10, {"/usr/bin/caffeinate"}, State::needsApproval},
        {"tool use, idle", toolUse, 10, {}, State::needsApproval},
        {"tool use, bash below caffeinate", toolUse, 10, {"/usr/bin/caffeinate", "/bin/bash"}, State::working},
        {"tool use, exactly four seconds", toolUse, 4, {}, State::needsApproval},
        {"reply however busy", reply, 1, {"/bin/bash"}, State::waitingForInput},
        {"prompt", prompt, 100, {}, State::working},
        {"tool result", result, 100, {}, State::working},
        {"no turn at all", "", 1, {"/bin/bash"}, State::waitingForInput},
    };
    for (const auto& c : cases) {
        TemporaryFolder other;
        ClaudeSessionScanner fresh(other.path());
        std::string path = other / ".claude/projects/-work-shop/s.jsonl";
        writeFile(path, session("S", c.last));
        setModified(path, base.adding(60));
        std::vector<RawProcess> table = {claude(100, 0)};
        // Each child is nested under the previous one (pids 200, 300 and so on), so a second child
        // is a grandchild of the session.
        int32_t parent = 100;
        for (const auto& exe : c.children) {
            table.push_back(child(parent + 100, parent, exe));
            parent += 100;
        }
        auto sessions = fresh.scan(DetectionContext(table, other.path(), 1), base.adding(60 + c.age));
        ASSERT_EQ(sessions.size(), 1u) << c.name;
        EXPECT_EQ(sessions[0].state, c.expected) << c.name;
    }
}

TEST_F(ClaudeSessionScannerTest, ChildrenOfClaudeAreNoSessions) {
    // Only process 100 yields a session. nested has process 100 as parent and insideApp runs under
    // the app executable, so neither yields even a pid entry, and the app itself yields none.
    transcript("s", 10, session("S"));
    auto nested = claude(101, 5, "/work/shop", {}, 100);
    auto app = RawProcess(300, 1, 300, "/Applications/Claude.app/Contents/MacOS/Claude", {"Claude"}, {}, std::nullopt,
                          base, {});
    auto insideApp = claude(301, 5, "/work/other", {}, 300);
    auto sessions = scan({claude(100, 0), nested, app, insideApp}, 20);
    EXPECT_EQ(ids(sessions), (std::vector<std::string>{"S"}));
}

TEST_F(ClaudeSessionScannerTest, ATerminalStartedWithClaudeIsTheSessionsTerminal) {
    transcript("s", 10, session("S"));
    const std::string cli = "/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js";
    // The terminal was started with node and the cli.js script among its arguments. The node
    // process below it runs that script and is taken as the session's process.
    RawProcess terminal(90, 1, 90, "/usr/bin/xterm", {"xterm", "-e", "node", cli}, {}, "/work/shop", base, {});
    RawProcess cliProcess(91, 90, 91, "/usr/bin/node", {"node", cli}, {}, "/work/shop", base.adding(1), {});
    auto sessions = scan({terminal, cliProcess}, 20);
    ASSERT_EQ(ids(sessions), (std::vector<std::string>{"S"}));
    ASSERT_TRUE(sessions[0].process);
    EXPECT_EQ(sessions[0].process->pid, 91);
    // The terminal's pid becomes terminalPID while process stays the node process.
    EXPECT_EQ(sessions[0].terminalPID, 90);
}

TEST_F(ClaudeSessionScannerTest, ConfigurationFolderFromTheEnvironment) {
    std::string alt = home / "alt";
    // x, modified at 10, is newer than y at 5 and is the one claimed; y appears nowhere in the
    // list.
    writeFile(alt + "/projects/-work-shop/x.jsonl", session("ALT"));
    setModified(alt + "/projects/-work-shop/x.jsonl", base.adding(10));
    writeFile(alt + "/projects/-work-shop/y.jsonl", session("ALT-OLDER"));
    setModified(alt + "/projects/-work-shop/y.jsonl", base.adding(5));
    transcript("h", 10, session("HOME"));
    auto sessions = scan({claude(100, 0, "/work/shop", {{"CLAUDE_CONFIG_DIR", alt}})}, 20);
    // The running session reads the other folder; ended sessions come from the home folder only.
    EXPECT_EQ(ids(sessions), (std::vector<std::string>{"ALT", "HOME"}));
    EXPECT_EQ(sessions[1].state, State::ended);
}

TEST_F(ClaudeSessionScannerTest, NoWorkingDirectoryNoTranscript) {
    transcript("s", 10, session("S"));
    // Without a working directory no project folder can be picked. The process gets the id
    // pid-100, and S is listed after it as ended.
    auto sessions = scan({claude(100, 0, std::nullopt)}, 20);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].id, "pid-100");
    EXPECT_EQ(sessions[0].workingDirectory, std::nullopt);
    EXPECT_EQ(sessions[1].id, "S");
}

TEST_F(ClaudeSessionScannerTest, EndedSessionsAreTheSixNewestOfTheIndex) {
    // Thirty transcripts one minute apart, the newest at base, alternating between two project
    // folders; t2 has no session id.
    for (int i = 0; i < 30; ++i)
        transcript("t" + std::to_string(i), -60.0 * i,
                   i == 2 ? R"({"type":"user","message":{"content":"x"}})"
                            "\n"
                          : session("S" + std::to_string(i)),
                   i % 2 ? "-work-a" : "-work-b");
    transcript("week-old", -(7 * 86400.0 + 1), session("OLD"), "-work-c");
    transcript("almost-week-old", -(7 * 86400.0 - 3600), session("ALMOST"), "-work-c");
    auto sessions = scan({}, 0);
    // t2 is identified by its transcript path. The two transcripts near a week old are too old to
    // be among the six newest.
    EXPECT_EQ(ids(sessions), (std::vector<std::string>{"S0", "S1", projects + "/-work-b/t2.jsonl", "S3", "S4", "S5"}));
    for (const auto& s : sessions) {
        EXPECT_EQ(s.state, State::ended);
        EXPECT_FALSE(s.isActive());
    }
    EXPECT_EQ(sessions[0].title, "Title of S0");
    EXPECT_EQ(sessions[0].lastActivity, base);

    // A running session with the id of an ended one hides it; the list ends one short.
    transcript("mine", 30, session("S1"), "-work-shop");
    auto withRunning = scan({claude(100, 20)}, 40);
    // The running process, started at 20, claims mine (30) under id S1. The ended S1 is then
    // dropped, not replaced by S6.
    EXPECT_EQ(ids(withRunning),
              (std::vector<std::string>{"S1", "S0", projects + "/-work-b/t2.jsonl", "S3", "S4", "S5"}));
}

TEST_F(ClaudeSessionScannerTest, OnlyTheSevenDayWindowIsListed) {
    // Ages count from the scan's clock, here base: seven days less an hour is kept, and seven days
    // and one second is dropped.
    transcript("almost", -(7 * 86400.0 - 3600), session("ALMOST"), "-work-c");
    transcript("over", -(7 * 86400.0 + 1), session("OVER"), "-work-c");
    EXPECT_EQ(ids(scan({}, 0)), (std::vector<std::string>{"ALMOST"}));
}

TEST_F(ClaudeSessionScannerTest, TheRecentIndexLivesThirtySeconds) {
    // The index built by the scan at 0 is reused at 29 and misses second, written at 5. At 30 the
    // index is rebuilt, and second, the newer one, comes first.
    transcript("first", -10, session("FIRST"), "-work-a");
    EXPECT_EQ(ids(scan({}, 0)), (std::vector<std::string>{"FIRST"}));
    transcript("second", 5, session("SECOND"), "-work-a");
    EXPECT_EQ(ids(scan({}, 29)), (std::vector<std::string>{"FIRST"}));
    EXPECT_EQ(ids(scan({}, 30)), (std::vector<std::string>{"SECOND", "FIRST"}));
}

TEST_F(ClaudeSessionScannerTest, SameSessionIDTwiceGivesTwoSessions) {
    // Both transcripts carry SAME, and each process claims its own; equal ids are not merged.
    transcript("a", 20, session("SAME"));
    transcript("b", 15, session("SAME"));
    auto sessions = scan({claude(100, 0), claude(101, 1)}, 30);
    EXPECT_EQ(ids(sessions), (std::vector<std::string>{"SAME", "SAME"}));
}

TEST_F(ClaudeSessionScannerTest, TitleSurvivesWhenItScrollsOutOfTheTail) {
    std::string path = transcript("s", 10,
                                  session("S") + R"({"type":"user","message":{"content":"go"}})"
                                                 "\n");
    // The first scan finds the ai-title record within the tail.
    EXPECT_EQ(scan({claude(100, 0)}, 20)[0].title, "Title of S");
    std::string filler = R"({"type":"assistant","message":{"content":[{"type":"text","text":")" +
                         std::string(1000, 'x') +
                         R"("}]}})"
                         "\n";
    std::string more;
    while (more.size() < ClaudeSessionScanner::tailBytes + 10000) more += filler;
    ruvo::testing::appendFile(path, more);
    setModified(path, base.adding(30));
    auto sessions = scan({claude(100, 0)}, 40);
    // The title read by the earlier scan is still reported, though the tail no longer holds it.
    // The last turn is now an assistant reply, so the session waits for input.
    EXPECT_EQ(sessions[0].title, "Title of S");
    EXPECT_EQ(sessions[0].id, "pid-100"); // the session id is read from the tail alone
    EXPECT_EQ(sessions[0].state, State::waitingForInput);
}

TEST_F(ClaudeSessionScannerTest, SubagentsAndTokensOfARunningSession) {
    std::string usage =
        R"({"type":"assistant","message":{"id":"m1","content":[],"usage":{"input_tokens":7,"output_tokens":3}},"timestamp":")";
    std::string path = transcript("s", 10, session("S") + usage + "2025-01-01T00:00:00Z\"}\n");
    // The subagent's description and type come from the meta.json file next to its transcript.
    // Both sit in a subagents folder inside a folder named after the session's transcript.
    writeFile(projects + "/-work-shop/s/subagents/agent-1.meta.json",
              R"({"description":"Look around","agentType":"Explore"})");
    writeFile(
        projects + "/-work-shop/s/subagents/agent-1.jsonl",
        R"({"type":"assistant","message":{"id":"m2","content":[],"usage":{"input_tokens":5,"output_tokens":5}},"timestamp":"2025-01-01T00:00:00Z"})"
        "\n");
    setModified(projects + "/-work-shop/s/subagents/agent-1.jsonl", base.adding(15));
    auto sessions = scan({claude(100, 0)}, 20);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].subagents,
              (std::vector<ClaudeSubagent>{ClaudeSubagent("agent-1", "Look around", "Explore")}));
    // 7 + 3 tokens in the session and 5 + 5 in the subagent's transcript add up to 20.
    EXPECT_EQ(sessions[0].tokens, 20);
}

} // namespace
} // namespace ruvo
