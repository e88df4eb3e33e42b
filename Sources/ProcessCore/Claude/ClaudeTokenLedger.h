#pragma once

#include "Base/Date.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ruvo {

class Calendar;

// Counts the tokens of the user's Claude Code transcripts for today and the last seven days, reading
// each transcript incrementally from where the previous pass stopped.
class ClaudeTokenLedger {
public:
    struct Totals {
        int64_t today = 0;
        int64_t week = 0;
        bool operator==(const Totals&) const = default;
    };

    static constexpr double defaultPassInterval = 20.0;
    static constexpr size_t chunkSize = 1 << 20;
    // A partial line longer than this is dropped rather than held in memory.
    static constexpr size_t maximumLineLength = 64u << 20;

    // Splits what a file holds from its current position to its end into lines, reading it in chunks.
    // A line longer than the maximum is passed over without being held. The buffer is allocated once
    // at its bound and never copied or shrunk; only the pages that held bytes take memory.
    class LineReader {
    public:
        explicit LineReader(size_t chunkSize = ClaudeTokenLedger::chunkSize,
                            size_t maximumLineLength = ClaudeTokenLedger::maximumLineLength);

        // Calls `line` for every complete, non-empty line in order, without its line feed; returns
        // the bytes consumed, which end at the last line feed. A read error ends the reading.
        uint64_t read(int fd, const std::function<void(std::string_view)>& line);
        // Up to this many bytes that end at the last line feed consumed by the latest read.
        static constexpr size_t tailLength = 256;
        const std::string& tail() const { return tail_; }
        // The most bytes the buffer has held at once: the memory it has really used.
        size_t mostHeld() const { return mostHeld_; }

    private:
        size_t chunkSize_;
        size_t maximumLineLength_;
        std::unique_ptr<char[]> buffer_;
        size_t mostHeld_ = 0;
        std::string tail_;
    };

    // A pass reads files on several threads only when each gets at least this much to read.
    static constexpr uint64_t bytesPerWorker = 1u << 20;

    // `passInterval` is the least time between two passes; tests shorten it. A pass reads its files
    // on at most `workers` threads (0: one per processor the program may run on).
    explicit ClaudeTokenLedger(const std::string& configDirectory, double passInterval = defaultPassInterval,
                               unsigned workers = 0);
    ~ClaudeTokenLedger();
    ClaudeTokenLedger(const ClaudeTokenLedger&) = delete;
    ClaudeTokenLedger& operator=(const ClaudeTokenLedger&) = delete;

    // One pass unless the previous one started less than the pass interval before `now`.
    void update(Date now);
    const Totals& totals() const { return totals_; }
    // Every token recorded for the transcript and its subagents' transcripts.
    int64_t tokens(const std::string& transcriptPath) const;

private:
    struct Transcript {
        uint64_t offset = 0;
        Date modified = Date::distantPast();
        dev_t device = 0;
        ino_t inode = 0;
        std::string lastBytes; // the bytes just before `offset`, to notice a rewritten file
        std::unordered_set<std::string> seen;
        std::map<std::string, int64_t> days;
    };
    struct FileEntry {
        const std::string& path;
        Date modified;
        dev_t device;
        ino_t inode;
        uint64_t size;
    };
    class DayKeys;
    // One file to read in a pass, and what its new lines add to each day.
    struct Job {
        std::string path;
        Date modified;
        dev_t device;
        ino_t inode;
        uint64_t bytes; // about what is left to read
        Transcript* transcript;
        std::map<std::string, int64_t> added;
    };
    // What one reading thread uses.
    struct Worker {
        LineReader reader;
        DayKeys& dayKeys;
    };

    // Calls `visit` for every transcript under the projects folder changed after the date.
    void transcriptFiles(Date modifiedAfter, const std::function<void(const FileEntry&)>& visit) const;
    // Reads the jobs, spread over threads when they hold enough to read.
    void readAll(std::vector<Job>& jobs, const Calendar& calendar, Date now);
    static void read(Job& job, Worker& worker, Date now);
    static void absorb(std::string_view line, Job& job, DayKeys& dayKeys, Date now);

    std::string projects_;
    double passInterval_;
    unsigned workers_;
    std::unordered_map<std::string, Transcript> transcripts_;
    std::map<std::string, int64_t> allDays_; // the sum of every transcript's days
    Date lastPass_ = Date::distantPast();
    Totals totals_;
    // One cache of day keys per reading thread, kept from pass to pass; the first also serves the totals.
    std::vector<std::unique_ptr<DayKeys>> dayKeys_;
};

} // namespace ruvo
