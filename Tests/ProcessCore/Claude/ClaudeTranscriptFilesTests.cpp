/*
 * Tests the static file helpers of `ClaudeSessionScanner`. These turn a working directory into a
 * project folder name, list a folder's transcript files newest first, read the last bytes of a
 * file, and find the running subagents of a session from a fixture project whose files are dated
 * relative to now.
 */
#include "ProcessCore/Claude/ClaudeSessionScanner.h"

#include "Base/Iso8601.h"
#include "ClaudeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ruvo {
namespace {

using ruvo::testing::copyFixture;
using ruvo::testing::setModified;
using ruvo::testing::TemporaryFolder;
using ruvo::testing::writeFile;
using Scanner = ClaudeSessionScanner;

TEST(ClaudeTranscriptFiles, ProjectDirectoryName) {
    // Each character that is neither a letter nor a digit becomes exactly one dash, with no
    // merging, so "//.." gives four dashes. A carriage return followed by a line feed counts as
    // one character. An empty path stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"/Users/dev/my_app.beta", "-Users-dev-my-app-beta"},
        {"/tmp/caf\xc3\xa9", "-tmp-caf-"},                           // one precomposed letter
        {"/tmp/cafe\xcc\x81", "-tmp-caf-"},                          // e and a combining accent are one character
        {"/w/\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", "-w--"}, // one emoji sequence
        {"/x\r\ny", "-x-y"},
        {"/", "-"},
        {"", ""},
        {"/a/b", "-a-b"},
        {"/a.b", "-a-b"},
        {"My Project 2", "My-Project-2"},
        {"//..", "----"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(Scanner::projectDirectoryName(path), name) << path;
}

TEST(ClaudeTranscriptFiles, LogFilesNewestFirst) {
    TemporaryFolder folder;
    Date ten = *parseIso8601("2025-06-01T10:00:00Z");
    // `notes.txt` has the wrong suffix and `x.JSONL` shows the suffix match is case-sensitive.
    // That leaves three files, ordered by date: "b" at +300, "a" at 0 and the hidden file at
    // -3600.
    const std::pair<std::string, double> files[] = {
        {"notes.txt", 900}, {"a.jsonl", 0}, {"b.jsonl", 300}, {"x.JSONL", 600}, {".hidden.jsonl", -3600},
    };
    for (const auto& [name, offset] : files) {
        writeFile(folder / name, "{}\n" + name);
        setModified(folder / name, ten.adding(offset));
    }
    std::filesystem::create_directories(folder / "dir.jsonl.d");
    auto found = Scanner::logFiles(folder.path());
    ASSERT_EQ(found.size(), 3u);
    // The last field matches the file's size in bytes: "{}\n" plus "b.jsonl" is 3 + 7 = 10.
    EXPECT_EQ(found[0], (Scanner::LogFile{folder / "b.jsonl", ten.adding(300), 10}));
    EXPECT_EQ(found[1], (Scanner::LogFile{folder / "a.jsonl", ten, 10}));
    EXPECT_EQ(found[2].path, folder / ".hidden.jsonl");

    // A missing folder and a path naming a file both give an empty list.
    EXPECT_TRUE(Scanner::logFiles(folder / "missing").empty());
    EXPECT_TRUE(Scanner::logFiles(folder / "a.jsonl").empty());
}

TEST(ClaudeTranscriptFiles, TailReadsOnlyTheLastBytes) {
    TemporaryFolder folder;
    std::string small(100, 's');
    std::string large;
    for (int i = 0; large.size() < 300000; ++i) large += std::to_string(i) + "\n";
    writeFile(folder / "small", small);
    writeFile(folder / "large", large);
    // A file shorter than the limit comes back whole, and a longer one gives exactly its last
    // 262144 bytes. A limit of 0, a missing file and a folder all give an empty string.
    EXPECT_EQ(Scanner::tail(folder / "small", 262144), small);
    EXPECT_EQ(Scanner::tail(folder / "large", 262144), large.substr(large.size() - 262144));
    EXPECT_EQ(Scanner::tail(folder / "large", 0), "");
    EXPECT_EQ(Scanner::tail(folder / "missing", 262144), "");
    EXPECT_EQ(Scanner::tail(folder.path(), 262144), ""); // a folder cannot be read
}

TEST(ClaudeTranscriptFiles, RunningSubagents) {
    TemporaryFolder folder;
    copyFixture("project", folder / "project");
    Date now = Date::now();
    const std::string agents = folder / "project/session-1/subagents/";
    for (const char* name : {"a", "b", "done", "plain", "array", "broken"})
        setModified(agents + "agent-" + name + ".jsonl", now.adding(-29 * 60));
    setModified(agents + "agent-stale.jsonl", now.adding(-31 * 60));

    auto running = Scanner::runningSubagents(folder / "project/session-1.jsonl", now);
    // Of the recent files, only these three are reported. "agent-plain" uses its own name as its
    // description.
    std::vector<ClaudeSubagent> expected = {
        ClaudeSubagent("agent-a", "Review the diff", "code-reviewer"),
        ClaudeSubagent("agent-b", "Find the slow query", "Explore"),
        ClaudeSubagent("agent-plain", "agent-plain"),
    };
    EXPECT_EQ(running, expected);

    // Exactly half an hour of quiet is gone.
    setModified(agents + "agent-stale.jsonl", now.adding(-1800));
    EXPECT_EQ(Scanner::runningSubagents(folder / "project/session-1.jsonl", now).size(), 3u);
    setModified(agents + "agent-stale.jsonl", now.adding(-1799));
    EXPECT_EQ(Scanner::runningSubagents(folder / "project/session-1.jsonl", now).size(), 4u);

    // A session with no subagent files gives an empty list.
    EXPECT_TRUE(Scanner::runningSubagents(folder / "project/other.jsonl", now).empty());
}

} // namespace
} // namespace ruvo
