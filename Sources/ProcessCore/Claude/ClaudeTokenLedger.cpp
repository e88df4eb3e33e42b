#include "ProcessCore/Claude/ClaudeTokenLedger.h"

#include "Base/Calendar.h"
#include "Base/Iso8601.h"
#include "Base/StrictJson.h"
#include "Base/UniqueFd.h"
#include "Base/Utf8.h"
#include "Base/Uuid.h"
#include "ProcessCore/Claude/PathExtension.h"

#include <nlohmann/json.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <set>
#include <thread>

namespace ruvo {
namespace {

constexpr std::string_view outputTokensMarker = "\"output_tokens\"";
constexpr std::string_view assistantMarker = "\"type\":\"assistant\"";
constexpr std::string_view usageMarker = "\"usage\":{";
constexpr std::string_view messageIDMarker = "\"id\":\"";
constexpr std::string_view timestampMarker = "\"timestamp\":\"";
constexpr size_t shortestCountedLine = 41;
constexpr int deepestFolder = 64;

// Every line is searched for a marker, so this is where a pass spends most of its time: sixteen
// candidate starts at once are tested by the marker's first two and last bytes (the first and last
// alone are quotes, common in JSON) before any comparison.
size_t find(std::string_view haystack, std::string_view needle) {
#if defined(__SSE2__)
    const size_t length = needle.size();
    if (length >= 3 && haystack.size() >= length) {
        const char* bytes = haystack.data();
        const size_t starts = haystack.size() - length + 1; // candidate starts lie below this
        const __m128i first = _mm_set1_epi8(needle[0]);
        const __m128i second = _mm_set1_epi8(needle[1]);
        const __m128i last = _mm_set1_epi8(needle[length - 1]);
        auto at = [bytes](size_t offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset)); };
        size_t i = 0;
        for (; i + 16 <= starts; i += 16) {
            __m128i heads = _mm_and_si128(_mm_cmpeq_epi8(at(i), first), _mm_cmpeq_epi8(at(i + 1), second));
            __m128i matches = _mm_and_si128(heads, _mm_cmpeq_epi8(at(i + length - 1), last));
            for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(matches)); mask != 0; mask &= mask - 1) {
                size_t start = i + static_cast<size_t>(__builtin_ctz(mask));
                if (std::memcmp(bytes + start + 2, needle.data() + 2, length - 3) == 0) return start;
            }
        }
        for (; i < starts; ++i) {
            if (std::memcmp(bytes + i, needle.data(), length) == 0) return i;
        }
        return std::string_view::npos;
    }
#endif
    const void* found = memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
    return found ? static_cast<size_t>(static_cast<const char*>(found) - haystack.data()) : std::string_view::npos;
}

size_t findLast(std::string_view haystack, std::string_view needle) {
    if (needle.size() > haystack.size()) return std::string_view::npos;
    size_t limit = haystack.size() - needle.size() + 1; // candidate starts lie below this
    while (limit > 0) {
        const void* at = memrchr(haystack.data(), needle.front(), limit);
        if (!at) break;
        size_t index = static_cast<size_t>(static_cast<const char*>(at) - haystack.data());
        if (std::memcmp(haystack.data() + index, needle.data(), needle.size()) == 0) return index;
        limit = index;
    }
    return std::string_view::npos;
}

// The index of the brace that closes the object opened at `from`.
std::optional<size_t> objectEnd(std::string_view line, size_t from) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = from; i < line.size(); ++i) {
        char c = line[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> stringValue(std::string_view marker, std::string_view line, bool last) {
    size_t at = last ? findLast(line, marker) : find(line, marker);
    if (at == std::string_view::npos) return std::nullopt;
    size_t start = at + marker.size();
    size_t end = line.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return Utf8::repaired(line.substr(start, end - start));
}

std::optional<Date> parseTimestamp(const std::string& text) {
    if (auto date = parseIso8601(text, true)) return date;
    return parseIso8601(text, false);
}

// A whole number that fits, though a writer may spell it 80.0; anything else counts 0.
int64_t integerField(const nlohmann::json& usage, const char* key) {
    using StrictJsonRules::WholeNumber;
    const nlohmann::json* value = StrictJsonRules::member(usage, key);
    int64_t number = 0;
    bool whole = value && StrictJsonRules::wholeNumber(*value, INT64_MIN, INT64_MAX, number) == WholeNumber::ok;
    return whole ? number : 0;
}

// Counts come from files anyone can write; a sum that would leave 64 bits stays at the edge.
int64_t add(int64_t a, int64_t b) {
    int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

std::string resolvedPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

bool readExactly(int fd, char* into, size_t count, off_t at) {
    while (count > 0) {
        ssize_t n = pread(fd, into, count, at);
        if (n <= 0) return false;
        into += n, count -= static_cast<size_t>(n), at += n;
    }
    return true;
}

} // namespace

// Local day keys, cached by the span of each day so that ICU is asked once per day, not per record.
class ClaudeTokenLedger::DayKeys {
public:
    void useCalendar(const Calendar& calendar) {
        if (!calendar_ || calendar_->timeZoneID() != calendar.timeZoneID()) {
            calendar_ = calendar;
            days_.clear();
        }
    }

    const std::string& key(Date date) {
        auto it = days_.upper_bound(date.secondsSince1970);
        if (it != days_.begin()) {
            --it;
            if (date.secondsSince1970 < it->second.end) return it->second.key;
        }
        std::string key = calendar_->dayString(date);
        auto start = calendar_->startOfDay(date);
        std::optional<Date> end;
        if (start) {
            if (auto next = calendar_->addingDays(1, *start)) end = calendar_->startOfDay(*next);
        }
        if (!start || !end || date < *start || date >= *end || calendar_->dayString(*start) != key) {
            uncached_ = std::move(key);
            return uncached_;
        }
        return days_.insert_or_assign(start->secondsSince1970, Day{end->secondsSince1970, std::move(key)})
            .first->second.key;
    }

private:
    struct Day {
        double end;
        std::string key;
    };
    std::optional<Calendar> calendar_;
    std::map<double, Day> days_; // by the day's first instant
    std::string uncached_;
};

namespace {

// The processors this program may run on.
unsigned availableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

ClaudeTokenLedger::ClaudeTokenLedger(const std::string& configDirectory, double passInterval, unsigned workers)
    : projects_(configDirectory + "/projects"), passInterval_(passInterval),
      workers_(workers > 0 ? workers : availableProcessors()) {
    dayKeys_.push_back(std::make_unique<DayKeys>());
}

ClaudeTokenLedger::~ClaudeTokenLedger() = default;

void ClaudeTokenLedger::update(Date now) {
    if (now.since(lastPass_) < passInterval_) return;
    lastPass_ = now;
    const Calendar calendar = Calendar::current();
    dayKeys_.front()->useCalendar(calendar);

    // The files to read, in the order of the walk; a file reached twice (through a link) is read once.
    std::vector<Job> jobs;
    std::unordered_set<const Transcript*> queued;
    transcriptFiles(now.adding(-604800), [&](const FileEntry& file) {
        auto it = transcripts_.find(file.path);
        if (it != transcripts_.end()) {
            const Transcript& old = it->second;
            bool replaced = old.device != file.device || old.inode != file.inode;
            if (!(file.modified > old.modified) && !replaced && file.size >= old.offset) return;
        } else {
            it = transcripts_.emplace(file.path, Transcript{}).first;
        }
        Transcript& transcript = it->second;
        if (!queued.insert(&transcript).second) return;
        uint64_t left = file.size >= transcript.offset ? file.size - transcript.offset : file.size;
        jobs.push_back(Job{file.path, file.modified, file.device, file.inode, left, &transcript, {}});
    });
    readAll(jobs, calendar, now);

    // Stepping back whole days of seconds, so a day of 25 hours can give today's key twice.
    DayKeys& dayKeys = *dayKeys_.front();
    std::set<std::string> week;
    for (int k = 0; k < 7; ++k) week.insert(dayKeys.key(now.adding(-86400.0 * k)));
    const std::string today = dayKeys.key(now);
    Totals totals;
    for (const std::string& day : week) {
        auto found = allDays_.find(day);
        if (found == allDays_.end()) continue;
        totals.week = add(totals.week, found->second);
        if (day == today) totals.today = add(totals.today, found->second);
    }
    totals_ = totals;
}

void ClaudeTokenLedger::readAll(std::vector<Job>& jobs, const Calendar& calendar, Date now) {
    uint64_t bytes = 0;
    for (const Job& job : jobs) bytes += job.bytes;
    const size_t threads = std::max<size_t>(1, std::min<size_t>({workers_, jobs.size(), bytes / bytesPerWorker}));
    while (dayKeys_.size() < threads) dayKeys_.push_back(std::make_unique<DayKeys>());
    for (size_t i = 1; i < threads; ++i) dayKeys_[i]->useCalendar(calendar);

    // The largest files first, so that no thread is left with a long one at the end.
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return jobs[a].bytes > jobs[b].bytes; });
    std::atomic<size_t> next = 0;
    std::vector<std::exception_ptr> failures(threads);
    auto work = [&](size_t slot) {
        try {
            Worker worker{LineReader(), *dayKeys_[slot]};
            for (size_t i; (i = next.fetch_add(1)) < order.size();) {
                Job& job = jobs[order[i]];
                read(job, worker, now);
                // Recorded also when the file could not be opened, so it is tried again only once changed.
                job.transcript->modified = job.modified;
                job.transcript->device = job.device;
                job.transcript->inode = job.inode;
            }
        } catch (...) {
            failures[slot] = std::current_exception();
            next = order.size();
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(threads - 1);
        for (size_t slot = 1; slot < threads; ++slot) helpers.emplace_back(work, slot);
        work(0);
    }

    // In the order of the walk, as a single thread would have added them; also after a failure, so
    // the sums stay those of the transcripts.
    for (const Job& job : jobs) {
        for (const auto& [day, count] : job.added) {
            int64_t& sum = allDays_[day];
            sum = add(sum, count);
        }
    }
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

int64_t ClaudeTokenLedger::tokens(const std::string& transcriptPath) const {
    std::string path = resolvedPath(transcriptPath);
    std::string prefix = deletingPathExtension(path) + "/subagents/";
    int64_t sum = 0;
    for (const auto& [key, transcript] : transcripts_) {
        if (key != path && !key.starts_with(prefix)) continue;
        for (const auto& [_, count] : transcript.days) sum = add(sum, count);
    }
    return sum;
}

void ClaudeTokenLedger::transcriptFiles(Date modifiedAfter, const std::function<void(const FileEntry&)>& visit) const {
    std::string root = resolvedPath(projects_);
    std::string path; // the folder being walked, then each file's path in turn
    // Symbolic links to folders are not followed, so the walk cannot loop.
    auto walk = [&](auto& self, UniqueFd folder, int depth) -> void {
        std::unique_ptr<DIR, int (*)(DIR*)> owned(fdopendir(folder.get()), closedir);
        if (!owned) return;
        folder.release(); // closed with the stream
        DIR* dir = owned.get();
        const size_t folderLength = path.size();
        while (dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.') continue;
            std::string_view view(name);
            bool isLink = entry->d_type == DT_LNK;
            if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
                struct stat st {};
                if (entry->d_type == DT_UNKNOWN) {
                    if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                    isLink = S_ISLNK(st.st_mode);
                }
                if (entry->d_type == DT_DIR || S_ISDIR(st.st_mode)) {
                    if (depth >= deepestFolder) continue;
                    UniqueFd child(openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                    if (!child) continue;
                    path.append("/").append(view);
                    self(self, std::move(child), depth + 1);
                    path.resize(folderLength);
                    continue;
                }
            }
            if (view.size() <= 6 || !view.ends_with(".jsonl")) continue;
            struct stat st {};
            // Only regular files: a pipe named like a transcript would hang the pass.
            if (fstatat(dirfd(dir), name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
            Date modified = Date::fromTimespec(st.st_mtim);
            if (!(modified > modifiedAfter)) continue;
            path.append("/").append(view);
            if (isLink) {
                std::string target = resolvedPath(path);
                visit(FileEntry{target, modified, st.st_dev, st.st_ino, static_cast<uint64_t>(st.st_size)});
            } else {
                visit(FileEntry{path, modified, st.st_dev, st.st_ino, static_cast<uint64_t>(st.st_size)});
            }
            path.resize(folderLength);
        }
    };
    UniqueFd folder(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return;
    path = root;
    walk(walk, std::move(folder), 0);
}

ClaudeTokenLedger::LineReader::LineReader(size_t chunkSize, size_t maximumLineLength)
    : chunkSize_(chunkSize), maximumLineLength_(maximumLineLength) {}

uint64_t ClaudeTokenLedger::LineReader::read(int fd, const std::function<void(std::string_view)>& line) {
    tail_.clear();
    // Left uninitialised, so that pages never written to take no memory. An unfinished line holds at
    // most the maximum, or less than a chunk after a line feed, and one chunk more is read behind it.
    if (!buffer_)
        buffer_ = std::make_unique_for_overwrite<char[]>(std::max(maximumLineLength_, chunkSize_) + chunkSize_);
    uint64_t consumed = 0;
    uint64_t skipped = 0;  // bytes of an overlong line passed over so far
    bool skipping = false; // in an overlong line: nothing is held until its line feed
    size_t pending = 0;    // bytes of an unfinished line at the buffer's start
    for (;;) {
        ssize_t n = ::read(fd, buffer_.get() + pending, chunkSize_);
        if (n <= 0) break;
        const size_t count = static_cast<size_t>(n);
        mostHeld_ = std::max(mostHeld_, pending + count);
        char* fresh = buffer_.get() + pending;
        auto* lastFeed = static_cast<char*>(memrchr(fresh, '\n', count));
        if (!lastFeed) {
            if (skipping) {
                skipped += count;
            } else if ((pending += count) > maximumLineLength_) {
                skipping = true;
                skipped = pending;
                pending = 0;
            }
            continue;
        }
        const size_t complete = static_cast<size_t>(lastFeed - buffer_.get()) + 1;
        std::string_view text(buffer_.get(), complete);
        if (skipping) {
            // The first line feed ends the overlong line.
            text.remove_prefix(text.find('\n') + 1);
            skipping = false;
        }
        while (!text.empty()) {
            size_t feed = text.find('\n');
            if (feed > 0) line(text.substr(0, feed));
            text.remove_prefix(feed + 1);
        }
        consumed += skipped + complete;
        skipped = 0;
        size_t keep = std::min(complete, tailLength);
        tail_.assign(buffer_.get() + complete - keep, keep);
        pending = pending + count - complete;
        std::memmove(buffer_.get(), buffer_.get() + complete, pending);
    }
    return consumed;
}

void ClaudeTokenLedger::read(Job& job, Worker& worker, Date now) {
    Transcript& transcript = *job.transcript;
    UniqueFd file(open(job.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file) return;
    const int fd = file.get();

    // A file that shrank, was replaced or was rewritten before the saved offset is read again from its
    // start; the ids already seen keep its records from counting twice.
    struct stat st {};
    bool restart = fstat(fd, &st) != 0 ||
                   (transcript.offset > 0 && (st.st_dev != transcript.device || st.st_ino != transcript.inode ||
                                              static_cast<uint64_t>(st.st_size) < transcript.offset));
    if (!restart && !transcript.lastBytes.empty()) {
        std::string check(transcript.lastBytes.size(), '\0');
        off_t at = static_cast<off_t>(transcript.offset - check.size());
        restart = !readExactly(fd, check.data(), check.size(), at) || check != transcript.lastBytes;
    }
    if (restart) {
        transcript.offset = 0;
        transcript.lastBytes.clear();
    }
    if (lseek(fd, static_cast<off_t>(transcript.offset), SEEK_SET) < 0) {
        // Reading goes on from the start, so the offset must say so too.
        transcript.offset = 0;
        transcript.lastBytes.clear();
    }
    uint64_t consumed = worker.reader.read(fd, [&](std::string_view line) { absorb(line, job, worker.dayKeys, now); });
    if (consumed > 0) {
        transcript.offset += consumed;
        transcript.lastBytes = worker.reader.tail();
    }
}

void ClaudeTokenLedger::absorb(std::string_view line, Job& job, DayKeys& dayKeys, Date now) {
    Transcript& transcript = *job.transcript;
    if (line.size() < shortestCountedLine) return;
    if (find(line, outputTokensMarker) == std::string_view::npos) return;
    if (find(line, assistantMarker) == std::string_view::npos) return;
    size_t usage = findLast(line, usageMarker);
    if (usage == std::string_view::npos) return;
    size_t open = usage + usageMarker.size() - 1;
    auto close = objectEnd(line, open);
    if (!close) return;
    nlohmann::json object = nlohmann::json::parse(line.substr(open, *close - open + 1), nullptr, false);
    if (object.is_discarded() || !object.is_object()) return;

    // A record without id gets one of its own, so it always counts.
    auto id = stringValue(messageIDMarker, line, false);
    if (!transcript.seen.insert(id ? std::move(*id) : Uuid::random().string()).second) return;

    int64_t tokens = add(add(integerField(object, "input_tokens"), integerField(object, "cache_creation_input_tokens")),
                         integerField(object, "output_tokens"));
    Date date = now;
    if (auto text = stringValue(timestampMarker, line, true))
        if (auto parsed = parseTimestamp(*text)) date = *parsed;
    const std::string& day = dayKeys.key(date);
    int64_t& dayCount = transcript.days[day];
    dayCount = add(dayCount, tokens);
    int64_t& added = job.added[day];
    added = add(added, tokens);
}

} // namespace ruvo
