/*
 * Tests `ClaudeTokenLedger`, which scans the transcripts under a config folder's projects tree. It
 * sums input, cache-creation and output tokens into a today total and a week total, and keeps a
 * total for each transcript. The fixture sets a zone two hours east of UTC so that local day
 * boundaries differ from UTC ones, and `write` and `append` date each file just before the pass
 * that reads it. A ledger is built with its folder, an optional least gap between passes and an
 * optional number of workers. `update(now)` runs a pass, after which `totals()` and `tokens(path)`
 * read the results. The tests cover the counting rules, incremental reading, deduplication by
 * message ID, rewritten and replaced files, threading, the line reader and daylight saving.
 */
#include "ProcessCore/Claude/ClaudeTokenLedger.h"

#include "Base/Iso8601.h"
#include "Base/UniqueFd.h"
#include "ClaudeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace ruvo {
namespace {

using ruvo::testing::appendFile;
using ruvo::testing::ScopedEnvironment;
using ruvo::testing::setModified;
using ruvo::testing::TemporaryFolder;
using ruvo::testing::writeFile;
using namespace std::string_literals;

// Dereferences the parse result without a check, so only valid timestamps may be passed.
Date at(const char* iso) { return *parseIso8601(iso); }

// An assistant record as Claude Code writes it; `usage` is the usage object's inside.
std::string assistant(const std::string& id, const std::string& timestamp, const std::string& usage) {
    std::string line = R"({"parentUuid":"p-1","isSidechain":false,"cwd":"/home/dev/shop","message":{)";
    // An empty `id` leaves out the message ID, which makes the record count again every time it is
    // read.
    if (!id.empty()) line += R"("id":")" + id + R"(",)";
    line += R"("role":"assistant","content":[{"type":"text","text":"done"}],"usage":{)" + usage + R"(}},)";
    line += R"("type":"assistant","uuid":"u-1")";
    // An empty timestamp leaves the field out, and such a record is counted as happening now.
    if (!timestamp.empty()) line += R"(,"timestamp":")" + timestamp + R"(")";
    return line + "}\n";
}

// The cache-read count is fixed at 1000 and never counted, so a record's tokens are input plus
// creation plus output. For example, `usage(10, 5, 3)` counts 18.
std::string usage(int input, int creation, int output) {
    return R"("input_tokens":)" + std::to_string(input) + R"(,"cache_creation_input_tokens":)" +
           std::to_string(creation) + R"(,"cache_read_input_tokens":1000,"output_tokens":)" + std::to_string(output);
}

class ClaudeTokenLedgerTest : public ::testing::Test {
protected:
    // 14:00 local time two hours east of UTC.
    Date now = at("2025-06-10T12:00:00Z");
    // "Etc/GMT-2" uses the POSIX reversed sign, so it means UTC+2. The fixed `now` of 12:00Z is
    // therefore 14:00 local.
    ScopedEnvironment zone{"TZ", "Etc/GMT-2"};
    TemporaryFolder home;
    std::string config = home / ".claude";
    std::string transcript = config + "/projects/-home-dev-shop/5f0c2c1e.jsonl";

    // Writes (or rewrites) the transcript and marks it changed a little before `when`.
    void write(const std::string& text, Date when, const std::string& path = "") {
        const std::string& target = path.empty() ? transcript : path;
        writeFile(target, text);
        // The modification time goes one second before `when`, so a pass at `when` sees the file
        // as changed.
        setModified(target, when.adding(-1));
    }
    void append(const std::string& text, Date when) {
        appendFile(transcript, text);
        setModified(transcript, when.adding(-1));
    }
};

TEST_F(ClaudeTokenLedgerTest, CountingRulesForOneRecord) {
    struct Case {
        std::string name;
        std::string line;
        int64_t today;
        int64_t week;
    };
    // The two boundary cases hinge on the offset: 23:30Z becomes 01:30 local on today, while
    // 21:30Z becomes 23:30 local on the day before. Other expected values: 80.0 + 2e1 + 1 gives
    // 101. A quoted "5" and 2.5 count zero, which leaves the output's 3. Once INT64_MAX is
    // reached, adding 5 and then 10 leaves the total at INT64_MAX.
    const Case cases[] = {
        {"three fields count, others not", assistant("m1", "2025-06-10T08:00:00.000Z", usage(10, 5, 3)), 18, 18},
        {"23:30 UTC is the next local day", assistant("m1", "2025-06-09T23:30:00.000Z", usage(100, 0, 0)), 100, 100},
        {"21:30 UTC is still yesterday", assistant("m1", "2025-06-09T21:30:00.000Z", usage(100, 0, 0)), 0, 100},
        {"six days back is in the week", assistant("m1", "2025-06-04T10:00:00.000Z", usage(7, 0, 0)), 0, 7},
        {"seven days back is not", assistant("m1", "2025-06-03T10:00:00.000Z", usage(7, 0, 0)), 0, 0},
        {"no fractional seconds", assistant("m1", "2025-06-10T09:00:00Z", usage(30, 0, 0)), 30, 30},
        {"no timestamp counts now", assistant("m1", "", usage(2, 0, 0)), 2, 2},
        {"unparsable timestamp counts now", assistant("m1", "yesterday", usage(4, 0, 0)), 4, 4},
        {"non-integer counts are zero",
         assistant("m1", "2025-06-10T08:00:00Z",
                   R"("input_tokens":"5","cache_creation_input_tokens":2.5,"output_tokens":3)"),
         3, 3},
        {"whole numbers however written count",
         assistant("m1", "2025-06-10T08:00:00Z",
                   R"("input_tokens":80.0,"cache_creation_input_tokens":2e1,"output_tokens":1)"),
         101, 101},
        {"last usage object wins",
         R"({"type":"assistant","message":{"id":"m1","content":[{"type":"text","text":"x"}],"usage":{"output_tokens":999}},"usage":{"input_tokens":1,"output_tokens":2},"timestamp":"2025-06-10T08:00:00Z"})"
         "\n",
         3, 3},
        {"braces and escaped quotes in strings",
         assistant("m1", "2025-06-10T08:00:00Z", R"("service_tier":"a}\"}{b","input_tokens":11,"output_tokens":1)"), 12,
         12},
        {"counts beyond the largest integer stop there",
         assistant("m1", "2025-06-10T08:00:00Z", R"("input_tokens":9223372036854775807,"output_tokens":5)") +
             assistant("m2", "2025-06-10T08:01:00Z", usage(10, 0, 0)),
         INT64_MAX, INT64_MAX},
        {"unclosed usage object",
         R"({"type":"assistant","message":{"id":"m1","usage":{"input_tokens":5,"output_tokens":1)"
         "\n",
         0, 0},
        {"usage not an object after all",
         R"({"type":"assistant","message":{"id":"m1","usage":{"output_tokens" 5}}})"
         "\n",
         0, 0},
        {"no output_tokens marker", assistant("m1", "2025-06-10T08:00:00Z", R"("input_tokens":50)"), 0, 0},
        {"user record quoting usage",
         R"({"type":"user","message":{"content":"\"usage\":{\"output_tokens\":9}"},"timestamp":"2025-06-10T08:00:00Z"})"
         "\n",
         0, 0},
        {"spaced JSON does not match",
         R"({"type": "assistant", "message": {"id": "m1", "usage": {"output_tokens": 9}}})"
         "\n",
         0, 0},
    };
    // Each case gets its own folder and ledger, so no message ID or file offset carries over
    // between cases.
    for (const auto& c : cases) {
        TemporaryFolder folder;
        std::string path = folder / ".claude/projects/p/s.jsonl";
        writeFile(path, c.line);
        setModified(path, now.adding(-5));
        ClaudeTokenLedger ledger(folder / ".claude");
        ledger.update(now);
        EXPECT_EQ(ledger.totals(), (ClaudeTokenLedger::Totals{c.today, c.week})) << c.name;
    }
}

// The markers are found wherever they sit: at every alignment, at the very start and end of a line.
TEST_F(ClaudeTokenLedgerTest, MarkersAreFoundAtEveryPosition) {
    std::string text;
    int64_t expected = 0;
    // Shifting the padding by one byte per line moves the markers through forty alignments.
    for (int shift = 0; shift < 40; ++shift) {
        std::string id = "m" + std::to_string(shift);
        // Not a whole JSON record, which the markers do not need: it ends with the assistant marker.
        text += R"({"usage":{"output_tokens":)" + std::to_string(shift + 1) + R"(},"pad":")" + std::string(shift, 'p') +
                R"(","message":{"id":")" + id +
                R"("},"timestamp":"2025-06-10T08:00:00Z","type":"assistant")"
                "\n";
        // Each first line counts only its output, `shift + 1`, and each second line counts input
        // 1. Over shifts 0 to 39 the expected total is 820 + 40 = 860. The second lines have no
        // timestamp and so count toward today.
        expected += shift + 1;
        // The usage marker at the very start, the output marker at every shift behind it.
        text += R"("usage":{"input_tokens":1)" + std::string(shift, ' ') +
                R"(,"output_tokens":0},"type":"assistant","id":"n)" + id + "\"\n";
        expected += 1;
    }
    write(text, now);
    ClaudeTokenLedger ledger(config);
    ledger.update(now);
    EXPECT_EQ(ledger.totals().today, expected);
}

TEST_F(ClaudeTokenLedgerTest, SkipsBadLinesWithoutFailingThePass) {
    // The bad lines hold marker text, but they must not be counted and must not stop the rest of
    // the file from being read.
    std::string text = "not json\n\n\xff\xfe\x00\x01 binary \"output_tokens\" \"type\":\"assistant\"\n"s;
    text += assistant("m1", "2025-06-10T08:00:00Z", usage(1, 1, 1));
    text += R"({"type":"summary","summary":"x","leafUuid":"l"})"
            "\n";
    text += assistant("m1", "2025-06-10T08:05:00Z", usage(50, 50, 50)); // the same message again
    text += assistant("m2", "2025-06-10T08:06:00Z", usage(4, 0, 0));
    write(text, now);
    ClaudeTokenLedger ledger(config);
    ledger.update(now);
    // m1 counts 3, its repeat with 150 tokens is skipped as a seen ID, and m2 adds 4, for a total
    // of 7.
    EXPECT_EQ(ledger.totals(), (ClaudeTokenLedger::Totals{7, 7}));
    EXPECT_EQ(ledger.tokens(transcript), 7);
}

TEST_F(ClaudeTokenLedgerTest, APipeNamedLikeATranscriptIsPassedOver) {
    write(assistant("m1", "2025-06-10T08:00:00Z", usage(1, 1, 1)), now);
    std::string pipe = config + "/projects/-home-dev-shop/0a1b2c3d.jsonl";
    // The pipe sits in the same project folder with the transcript suffix, so only its file type
    // sets it apart.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ClaudeTokenLedger ledger(config);
    ledger.update(now); // would block for ever on opening the pipe
    EXPECT_EQ(ledger.totals(), (ClaudeTokenLedger::Totals{3, 3}));
}

// With the default gap, a pass 19 seconds after the last one is refused and reads nothing, while a
// pass at 20 seconds runs.
TEST_F(ClaudeTokenLedgerTest, PassesAreAtLeastTwentySecondsApart) {
    ClaudeTokenLedger ledger(config);
    ledger.update(now);
    write(assistant("m1", "2025-06-10T08:00:00Z", usage(5, 0, 0)), now.adding(10));
    ledger.update(now.adding(19));
    EXPECT_EQ(ledger.totals().today, 0);
    ledger.update(now.adding(20));
    EXPECT_EQ(ledger.totals().today, 5);
}

TEST_F(ClaudeTokenLedgerTest, LaterPassesReadOnlyWhatWasAppended) {
    // A record without id is counted every time it is read, so a second reading would show.
    write(assistant("", "2025-06-10T08:00:00Z", usage(5, 0, 0)), now);
    // A gap of 0 lets every pass run, so each `update` below reads.
    ClaudeTokenLedger ledger(config, 0);
    ledger.update(now);
    EXPECT_EQ(ledger.totals().today, 5);
    // Had the first record been read again, the total would be 20, not 15.
    append(assistant("m2", "2025-06-10T08:01:00Z", usage(10, 0, 0)), now.adding(30));
    ledger.update(now.adding(30));
    EXPECT_EQ(ledger.totals().today, 15);
    ledger.update(now.adding(60)); // unchanged file: not read at all
    EXPECT_EQ(ledger.totals().today, 15);
    // The same message written again in a later pass is counted once.
    append(assistant("m2", "2025-06-10T08:02:00Z", usage(10, 0, 0)), now.adding(90));
    ledger.update(now.adding(90));
    // m2 was seen in an earlier pass, so its second copy adds nothing even though it arrives in
    // new bytes.
    EXPECT_EQ(ledger.totals().today, 15);
}

TEST_F(ClaudeTokenLedgerTest, ALineCutInTheMiddleCountsOnceComplete) {
    std::string line = assistant("m2", "2025-06-10T08:01:00Z", usage(10, 0, 0));
    // The cut line has no line feed yet, so it is held back and not counted.
    write(assistant("m1", "2025-06-10T08:00:00Z", usage(5, 0, 0)) + line.substr(0, 40), now);
    ClaudeTokenLedger ledger(config, 0);
    ledger.update(now);
    EXPECT_EQ(ledger.totals().today, 5);
    append(line.substr(40, 30), now.adding(30));
    ledger.update(now.adding(30));
    // After 70 bytes the line still has no line feed, so the total stays at 5.
    EXPECT_EQ(ledger.totals().today, 5);
    append(line.substr(70), now.adding(60));
    ledger.update(now.adding(60));
    // The whole line now counts once: 5 + 10 = 15.
    EXPECT_EQ(ledger.totals().today, 15);
}

TEST_F(ClaudeTokenLedgerTest, ReadsLargeFilesInChunksUpToTheLastLineFeed) {
    // About 3 MiB of records, the last one without its line feed.
    std::string text;
    int records = 0;
    // About 3 MiB spans many read chunks, so records cross chunk edges. Each record counts 1
    // token.
    while (text.size() < 3u * 1024 * 1024) {
        text += assistant("m" + std::to_string(records), "2025-06-10T08:00:00Z", usage(1, 0, 0));
        ++records;
    }
    std::string last = assistant("tail", "2025-06-10T08:00:00Z", usage(1000, 0, 0));
    text += last.substr(0, last.size() - 1);
    write(text, now);
    ClaudeTokenLedger ledger(config, 0);
    ledger.update(now);
    // The tail record lacks its line feed, so only `records` count. Its 1000 tokens arrive once
    // the line feed is appended.
    EXPECT_EQ(ledger.totals().today, records);
    append("\n", now.adding(30));
    ledger.update(now.adding(30));
    EXPECT_EQ(ledger.totals().today, records + 1000);
}

TEST_F(ClaudeTokenLedgerTest, AnOverlongLineIsPassedOverNotHeld) {
    // This run of bytes with no line feed exceeds the longest line the ledger keeps, even after a
    // whole chunk.
    std::string huge(ClaudeTokenLedger::maximumLineLength + ClaudeTokenLedger::chunkSize, 'x');
    write(assistant("a", "2025-06-10T08:00:00Z", usage(1, 0, 0)) + huge, now);
    ClaudeTokenLedger ledger(config, 0);
    ledger.update(now);
    // Record "a" counts 1. The overlong line is dropped rather than held in the buffer.
    EXPECT_EQ(ledger.totals().today, 1);
    // Once the long line ends, what follows it counts.
    append("\n" + assistant("b", "2025-06-10T08:00:00Z", usage(2, 0, 0)), now.adding(30));
    ledger.update(now.adding(30));
    EXPECT_EQ(ledger.totals().today, 3);
    // Only frees the test's own copy, and does not affect the file.
    huge.clear();
    append(assistant("c", "2025-06-10T08:00:00Z", usage(4, 0, 0)), now.adding(60));
    ledger.update(now.adding(60));
    EXPECT_EQ(ledger.totals().today, 7);
}

TEST_F(ClaudeTokenLedgerTest, AShrunkenFileIsReadAgainFromTheStart) {
    std::string padding(1000, 'x');
    write(assistant("a", "2025-06-10T08:00:00Z", usage(10, 0, 0)) +
              assistant("b", "2025-06-10T08:00:00Z", R"("note":")" + padding + R"(",)" + usage(20, 0, 0)),
          now);
    ClaudeTokenLedger ledger(config, 0);
    ledger.update(now);
    // "a" counts 10 and "b" counts 20, ignoring its padding, for a total of 30.
    EXPECT_EQ(ledger.totals().today, 30);
    auto before = std::filesystem::file_size(transcript);
    // Rewritten shorter: "a" again (counted already) and a new "c".
    write(assistant("a", "2025-06-10T08:00:00Z", usage(10, 0, 0)) +
              assistant("c", "2025-06-10T08:00:00Z", usage(40, 0, 0)),
          now.adding(30));
    ASSERT_LT(std::filesystem::file_size(transcript), before);
    ledger.update(now.adding(30));
    // The file is now smaller than the saved offset, so it is read again from the start. The seen
    // ID "a" is skipped and "c" adds 40: 30 + 40 = 70.
    EXPECT_EQ(ledger.totals().today, 70);
}

TEST_F(ClaudeTokenLedgerTest, AReplacedFileIsReadAgainFromTheStart) {
    write(assistant("a", "2025-06-10T08:00:00Z", usage(10, 0, 0)), now);
    ClaudeTokenLedger ledger(config, 0);
    ledger.update(now);
    ASSERT_EQ(ledger.totals().today, 10);

    // A new file moved over the old one, longer than the old offset, even dated earlier.
    std::string replacement = transcript + ".new";
    // The replacement carries an older date and is longer than the old offset. Neither the date
    // nor the size shows a change, so the replacement itself must be detected.
    write(assistant("b", "2025-06-10T08:00:00Z", usage(20, 0, 0)) +
              assistant("a", "2025-06-10T08:00:00Z", usage(10, 0, 0)) +
              assistant("c", "2025-06-10T08:00:00Z", usage(40, 0, 0)),
          now.adding(-100), replacement);
    ASSERT_EQ(std::rename(replacement.c_str(), transcript.c_str()), 0);
    ledger.update(now.adding(30));
    // After the rename, "b" adds 20, "a" is skipped as seen and "c" adds 40: 10 + 60 = 70.
    EXPECT_EQ(ledger.totals().today, 70);

    // Rewritten in place (same file), again longer than what was read.
    write(assistant("d", "2025-06-10T08:00:00Z", usage(100, 0, 0)) +
              assistant("e", "2025-06-10T08:00:00Z", usage(200, 0, 0)) +
              assistant("b", "2025-06-10T08:00:00Z", usage(20, 0, 0)) +
              assistant("a", "2025-06-10T08:00:00Z", usage(10, 0, 0)) +
              assistant("c", "2025-06-10T08:00:00Z", usage(40, 0, 0)),
          now.adding(60));
    ledger.update(now.adding(60));
    // "d" and "e" lie before the old offset and are counted, which shows the file is read from its
    // start. Thus 70 + 100 + 200 = 370.
    EXPECT_EQ(ledger.totals().today, 370);
}

TEST_F(ClaudeTokenLedgerTest, WalksEveryTranscriptOfTheWeek) {
    const std::string projects = config + "/projects";
    // Only this file, its subagent file and `sd.jsonl` are counted, for 1 + 2 + 4 = 7. Hidden
    // files, hidden folders, the `.json` file and the file dated eight days back are passed over.
    write(assistant("a", "2025-06-10T08:00:00Z", usage(1, 0, 0)), now, projects + "/p/s.jsonl");
    write(assistant("b", "2025-06-10T08:00:00Z", usage(2, 0, 0)), now, projects + "/p/s/subagents/agent-1.jsonl");
    write(assistant("c", "2025-06-10T08:00:00Z", usage(4, 0, 0)), now, projects + "/p/sd.jsonl");
    write(assistant("d", "2025-06-10T08:00:00Z", usage(8, 0, 0)), now, projects + "/p/.hidden.jsonl");
    write(assistant("e", "2025-06-10T08:00:00Z", usage(16, 0, 0)), now, projects + "/.hidden/s.jsonl");
    write(assistant("f", "2025-06-10T08:00:00Z", usage(32, 0, 0)), now, projects + "/p/s.json");
    write(assistant("g", "2025-06-10T08:00:00Z", usage(64, 0, 0)), now.adding(-8 * 86400), projects + "/q/old.jsonl");
    std::filesystem::create_symlink(projects + "/p/s.jsonl", home / "link.jsonl");

    ClaudeTokenLedger ledger(config);
    ledger.update(now);
    EXPECT_EQ(ledger.totals(), (ClaudeTokenLedger::Totals{7, 7}));
    // A transcript's total includes the subagent files in the folder named after it: 1 + 2 = 3.
    // `sd.jsonl` keeps only its own 4.
    EXPECT_EQ(ledger.tokens(projects + "/p/s.jsonl"), 3);
    // A link outside the config folder resolves to the same transcript's total.
    EXPECT_EQ(ledger.tokens(home / "link.jsonl"), 3);
    EXPECT_EQ(ledger.tokens(projects + "/p/sd.jsonl"), 4);
    EXPECT_EQ(ledger.tokens(projects + "/q/old.jsonl"), 0);
    EXPECT_EQ(ledger.tokens(projects + "/p/unknown.jsonl"), 0);

    // A missing config folder gives zero totals rather than failing.
    ClaudeTokenLedger nothing(home / "missing");
    nothing.update(now);
    EXPECT_EQ(nothing.totals(), (ClaudeTokenLedger::Totals{0, 0}));
}

TEST_F(ClaudeTokenLedgerTest, TranscriptTokensKeepOlderDays) {
    write(assistant("a", "2025-05-01T08:00:00Z", usage(9, 0, 0)) +
              assistant("b", "2025-06-10T08:00:00Z", usage(1, 0, 0)),
          now);
    ClaudeTokenLedger ledger(config);
    ledger.update(now);
    // The record from over a month back falls outside today and the week, but it still counts in
    // the transcript's own total of 9 + 1 = 10.
    EXPECT_EQ(ledger.totals(), (ClaudeTokenLedger::Totals{1, 1}));
    EXPECT_EQ(ledger.tokens(transcript), 10);
}

// The sums of today and the six days before, newest first: passes of a ledger that never refuses one,
// stepped back a day at a time over files that do not change, so only the totals are computed again.
std::vector<int64_t> perDay(ClaudeTokenLedger& ledger, Date now) {
    std::vector<int64_t> days;
    for (int k = 0; k < 7; ++k) {
        // Files dated at the original `now` look unchanged to each earlier pass, so only the day
        // windows move.
        ledger.update(now.adding(-86400.0 * k));
        days.push_back(ledger.totals().today);
    }
    return days;
}

// Files read on several threads count exactly as on one: ids repeated inside a file count once, the
// same ids in other files count there too, records without id count each time, a file reached
// twice through a link counts once.
TEST_F(ClaudeTokenLedgerTest, ThreadsCountExactlyAsOneThread) {
    // Every fiftieth record, starting at the seventh, has no ID and counts each time. The other
    // records repeat 250 IDs, so only an ID's first record in each file counts.
    constexpr int files = 40, records = 800, distinctIds = 250;
    const std::string pad = R"("note":")" + std::string(300, 'n') + R"(",)";
    std::vector<int64_t> expected(7, 0);
    std::vector<std::string> paths;
    for (int f = 0; f < files; ++f) {
        std::string text;
        std::set<std::string> seen;
        for (int r = 0; r < records; ++r) {
            std::string id = r % 50 == 7 ? "" : "m" + std::to_string(r % distinctIds);
            int day = r % 4; // days back from today
            int64_t tokens = f * 1000 + r;
            // One hour before the day's 12:00Z is 13:00 local, which stays within the same local
            // day as `now` for every day offset.
            std::string stamp = formatIso8601(now.adding(-86400.0 * day - 3600), false);
            text += assistant(id, stamp, pad + usage(int(tokens), 0, 0));
            if (id.empty() || seen.insert(id).second) expected[size_t(day)] += tokens;
        }
        paths.push_back(config + "/projects/p" + std::to_string(f % 3) + "/s" + std::to_string(f) + ".jsonl");
        write(text, now, paths.back());
    }
    // The link reaches `paths[0]` a second time, yet the expected totals count that file once.
    std::filesystem::create_symlink(paths[0], config + "/projects/p1/link.jsonl");
    // This ensures the data exceeds eight workers' worth of bytes, so the eight-thread ledger can
    // spread the work across workers.
    ASSERT_GT(uint64_t(files) * records * pad.size(), 8 * ClaudeTokenLedger::bytesPerWorker); // work for 8 threads

    // Negative infinity as the least gap means no pass is ever refused.
    const double everyCall = -std::numeric_limits<double>::infinity();
    ClaudeTokenLedger one(config, everyCall, 1), many(config, everyCall, 8);
    std::vector<int64_t> oneThread = perDay(one, now), threads = perDay(many, now);
    EXPECT_EQ(threads, oneThread);
    EXPECT_EQ(threads, expected);
    for (const std::string& path : paths) EXPECT_EQ(many.tokens(path), one.tokens(path)) << path;
    EXPECT_EQ(many.tokens(paths[0]), one.tokens(paths[0]));
    EXPECT_GT(many.tokens(paths[0]), 0);
}

// A long stretch without line feeds goes through a buffer that never grows past one chunk and the
// longest line, and the lines around it come out whole, with the offset at the last line feed.
TEST(ClaudeTokenLedgerLineReader, ALongStretchWithoutLineFeedsKeepsTheBufferBounded) {
    // The reader is built with small sizes here so that a 3 MiB run of zeros spans many chunks and
    // far exceeds the longest line.
    constexpr size_t chunk = 4096, longest = 16384;
    const std::string zeros(3u << 20, '\0');
    const std::string longLine(longest, 'y');
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
        uint64_t consumed;
    };
    // The zeros form one overlong line that is dropped whole. The blank line yields nothing, and
    // "third" lacks a line feed, so `consumed` stops just before it.
    const std::string between = "first\n" + zeros + "\nsecond\n\n";
    const std::string kept = "a\n" + longLine + "\nb\n";
    for (const Case& c : std::vector<Case>{
             {"nothing but zeros", zeros, {}, 0},
             {"zeros between lines", between + "third", {"first", "second"}, between.size()},
             {"a line of the longest length", kept, {"a", longLine, "b"}, kept.size()},
             {"no line feed at all, then one", zeros + "\n", {}, zeros.size() + 1},
         }) {
        TemporaryFolder folder;
        std::string path = folder / "x.jsonl";
        writeFile(path, c.text);
        UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(file);
        ClaudeTokenLedger::LineReader reader(chunk, longest);
        std::vector<std::string> lines;
        uint64_t consumed = reader.read(file.get(), [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(consumed, c.consumed) << c.name;
        // The buffer never holds more than the longest line plus one chunk, even across the run of
        // zeros.
        EXPECT_LE(reader.mostHeld(), longest + chunk) << c.name;
        EXPECT_EQ(reader.tail().empty(), c.consumed == 0) << c.name;
        // After any consumed bytes, `tail()` is non-empty and is an ending of the consumed text.
        // It is empty only when nothing was consumed.
        EXPECT_TRUE(c.text.substr(0, c.consumed).ends_with(reader.tail())) << c.name;
    }
}

TEST(ClaudeTokenLedgerDaylightSaving, WeekStepsBackWholeDays) {
    ScopedEnvironment zone{"TZ", "Europe/Berlin"};
    TemporaryFolder home;
    // 23:30 on the 25-hour day that ends summer time (26 October 2025).
    Date now = at("2025-10-26T22:30:00Z");
    std::string path = home / ".claude/projects/p/s.jsonl";
    writeFile(path, assistant("a", "2025-10-20T10:00:00Z", usage(1, 0, 0)) +       // 20 Oct: outside
                        assistant("b", "2025-10-21T10:00:00Z", usage(10, 0, 0)) +  // 21 Oct: inside
                        assistant("c", "2025-10-25T23:30:00Z", usage(100, 0, 0))); // 01:30 on the 26th: today
    setModified(path, now.adding(-60));
    ClaudeTokenLedger ledger(home / ".claude");
    ledger.update(now);
    // Record "c" at 01:30 local counts as today, so today is 100, and with "b" the week is 110.
    // Record "a" lies outside the week.
    EXPECT_EQ(ledger.totals(), (ClaudeTokenLedger::Totals{100, 110}));
}

} // namespace
} // namespace ruvo
