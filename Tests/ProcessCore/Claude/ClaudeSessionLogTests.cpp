/*
 * Checks how ClaudeSessionLog reads transcript lines. parseTail takes the raw bytes at the end of
 * a file, and parseLines takes lines that are already split. Both yield the session id, title,
 * last prompt, working directory and the kind of the last turn. The cases pin down which records
 * set each field, which records are skipped, and how message content decides the last turn.
 */
#include "ProcessCore/Claude/ClaudeSessionLog.h"

#include "Base/FileIO.h"
#include "ClaudeTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace ruvo {
namespace {

using Turn = ClaudeSessionLog::LastTurn;
using ruvo::testing::fixture;

// Builds an expected value from its five fields in declaration order, so each case fits on one
// line.
ClaudeSessionLog log(std::optional<std::string> sessionID, std::optional<std::string> title,
                     std::optional<std::string> lastPrompt, std::optional<std::string> workingDirectory,
                     std::optional<Turn> lastTurn) {
    return ClaudeSessionLog{std::move(sessionID), std::move(title), std::move(lastPrompt), std::move(workingDirectory),
                            lastTurn};
}

TEST(ClaudeSessionLog, FixtureTranscripts) {
    const std::pair<const char*, ClaudeSessionLog> cases[] = {
        {"transcripts/tool-use-pending.jsonl", log("5f0c2c1e-8a8b-4c1a-9e0a-3b2f4d5e6a7b", "Fix the login form",
                                                   "make the button blue", "/home/dev/shop", Turn::toolUse)},
        {"transcripts/reply-with-asides.jsonl",
         log("s-2", "Router questions", std::nullopt, "/home/dev/api/sub", Turn::reply)},
        {"transcripts/interrupted.jsonl", log("s-3", std::nullopt, std::nullopt, std::nullopt, Turn::interrupted)},
    };
    for (const auto& [file, expected] : cases) {
        auto bytes = readWholeFile(fixture(file));
        // ASSERT ends the whole test at the first unreadable fixture, so parseTail is never handed
        // an empty optional.
        ASSERT_TRUE(bytes) << file;
        EXPECT_EQ(ClaudeSessionLog::parseTail(*bytes), expected) << file;
    }
}

// Content nested far deeper than a stack could copy level by level is read all the same.
TEST(ClaudeSessionLog, DeeplyNestedContentIsRead) {
    // The line holds 400000 opening brackets, then as many closing ones. No element is a tool
    // result or an interruption, so the expected turn is a plain user prompt.
    const size_t depth = 400000;
    std::string line =
        R"({"type":"user","message":{"content":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
    EXPECT_EQ(ClaudeSessionLog::parseTail(line).lastTurn, Turn::userPrompt);
}

TEST(ClaudeSessionLog, LastTurnOfSingleRecords) {
    // For assistant records, a tool_use stop reason or a tool_use block gives toolUse, but a
    // non-object element in the content gives reply. For user records, a tool_result block wins,
    // and text starting exactly with "[Request interrupted" gives interrupted. Records with no
    // object message, meta records with boolean true, sidechain records and non-string types leave
    // the turn unset.
    const std::pair<const char*, std::optional<Turn>> cases[] = {
        {R"({"type":"assistant","message":{"stop_reason":"tool_use","content":[]}})", Turn::toolUse},
        {R"({"type":"assistant","message":{"content":[{"type":"text","text":"a"},{"type":"tool_use","id":"t"}]}})",
         Turn::toolUse},
        {R"({"type":"assistant","message":{"content":[{"type":"text","text":"a"}],"stop_reason":"end_turn"}})",
         Turn::reply},
        {R"({"type":"assistant","message":{"content":"plain text"}})", Turn::reply},
        {R"({"type":"assistant","message":{"content":[{"type":"tool_use"},"stray"]}})", Turn::reply},
        {R"({"type":"user","message":{"content":[{"type":"tool_result","content":"x"},{"type":"text","text":"hi"}]}})",
         Turn::toolResult},
        {R"({"type":"user","message":{"content":[{"type":"text","text":"[Request interrupted by user]"}]}})",
         Turn::interrupted},
        {R"({"type":"user","message":{"content":"[Request interrupted by user]"}})", Turn::interrupted},
        {R"({"type":"user","message":{"content":[{"type":"text","text":""},{"type":"text","text":"[Request interrupted"}]}})",
         Turn::interrupted},
        {R"({"type":"user","message":{"content":" [Request interrupted"}})", Turn::userPrompt},
        {R"({"type":"user","message":{}})", Turn::userPrompt},
        {R"({"type":"user","message":{"content":42}})", Turn::userPrompt},
        {R"({"type":"user","message":{"content":[{"type":"tool_result"},7]}})", Turn::userPrompt},
        {R"({"type":"user","message":"not an object"})", std::nullopt},
        {R"({"type":"user"})", std::nullopt},
        {R"({"type":"user","isMeta":true,"message":{"content":"x"}})", std::nullopt},
        {R"({"type":"user","isMeta":"true","message":{"content":"x"}})", Turn::userPrompt},
        {R"({"type":"assistant","isSidechain":true,"message":{"content":[]}})", std::nullopt},
        {R"({"type":7,"message":{"content":"x"}})", std::nullopt},
    };
    // Each line is parsed alone through parseLines, so no case affects the next.
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(ClaudeSessionLog::parseLines(std::vector<std::string>{line}).lastTurn, expected) << line;
}

TEST(ClaudeSessionLog, FieldsTakeTheLastValueOfTheirKind) {
    // The record with a null aiTitle shows that the plain title key is never read, and customTitle
    // also counts as a title. The progress record empties the session id but leaves the working
    // directory at /a, so an empty cwd is ignored.
    std::vector<std::string_view> lines = {
        R"({"type":"ai-title","aiTitle":"First"})",
        R"({"type":"last-prompt","lastPrompt":"one"})",
        R"({"type":"user","cwd":"/a","sessionId":"x","message":{"content":"go"}})",
        R"({"type":"ai-title","aiTitle":null,"title":"not consulted"})",
        R"({"type":"ai-title","customTitle":"Second"})",
        R"({"type":"last-prompt","lastPrompt":"two"})",
        R"({"type":"progress","cwd":"","sessionId":""})",
        R"({"type":"assistant","message":{"content":[]}})",
    };
    // The final assistant record, with empty content and no stop reason, makes the turn a reply.
    EXPECT_EQ(ClaudeSessionLog::parseLines(lines), log("", "Second", "two", "/a", Turn::reply));
    EXPECT_EQ(ClaudeSessionLog::parseLines(std::vector<std::string>{}), ClaudeSessionLog{});
}

TEST(ClaudeSessionLog, TailsThatStartInsideARecordOrHoldBadBytes) {
    // The tail opens partway through a record. It then holds one complete user record with bad
    // bytes in its content, followed by blank lines and a line that is not JSON.
    std::string tail = "\x9f\x98\x80 rest of a string\"}]}}\n"
                       "{\"type\":\"user\",\"cwd\":\"/w\",\"message\":{\"content\":\"caf\xc3\xa9 \xff\"}}\n"
                       "\n\n{ not json at all }\n";
    auto parsed = ClaudeSessionLog::parseTail(tail);
    // Only the complete record contributes; the unparsable lines around it neither reset nor
    // override its values.
    EXPECT_EQ(parsed.workingDirectory, "/w");
    EXPECT_EQ(parsed.lastTurn, Turn::userPrompt);
    EXPECT_EQ(ClaudeSessionLog::parseTail(""), ClaudeSessionLog{});
    // Input with no parsable record, whether empty or garbage, yields the default log.
    EXPECT_EQ(ClaudeSessionLog::parseTail("garbage\n}}]\n"), ClaudeSessionLog{});
}

} // namespace
} // namespace ruvo
