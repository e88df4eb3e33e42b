// Token ledger passes over a generated corpus of transcripts.
//   cold: a new ledger reads every file whole (at least 200 MB in a few hundred files), on every
//         processor and, for comparison, on one thread;
//   warm: a ledger that has read 1,000 files passes again with nothing changed;
//   no line breaks: a new ledger reads one file of 512 MiB of zero bytes.
#include "Base/Iso8601.h"
#include "ProcessCore/Claude/ClaudeTokenLedger.h"
#include "Support/CPUTime.h"
#include "Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using ruvo::ClaudeTokenLedger;
using ruvo::Date;

constexpr size_t coldFiles = 300;
constexpr size_t coldBytes = 210u * 1000 * 1000;
constexpr size_t warmFiles = 1000;

struct Corpus {
    std::unique_ptr<ruvo::testing::TemporaryFolder> folder;
    std::string home;
    size_t bytes = 0;
    size_t files = 0;

    void makeHome() {
        folder = std::make_unique<ruvo::testing::TemporaryFolder>("ruvo-ledger-bench");
        home = folder->path();
    }
};

// Lines shaped like Claude Code's: prompts, assistant turns with usage, large tool results.
class LineMaker {
public:
    explicit LineMaker(uint32_t seed) : random_(seed), start_(Date::now()) {}

    std::string next(size_t index) {
        std::string session = "5f0c2c1e-8a8b-4c1a-9e0a-3b2f4d5e6a7b";
        // Spread over the last six days, so everything counts for the week.
        std::string stamp = ruvo::formatIso8601(start_.adding(-static_cast<double>(index % 500000)), true);
        std::string head = R"({"parentUuid":"0b1f6f9e-3c2d-4e5f-8a9b-0c1d2e3f4a5b","isSidechain":false,)"
                           R"("userType":"external","cwd":"/home/dev/shop","sessionId":")" +
                           session + R"(","version":"1.0.80","gitBranch":"main",)";
        switch (random_() % 4) {
        case 0: // a tool result, often large
            return head +
                   R"("type":"user","message":{"role":"user","content":[{"tool_use_id":"toolu_01","type":"tool_result","content":")" +
                   filler(2000 + random_() % 14000) + R"("}]},"uuid":"u-)" + std::to_string(index) +
                   R"(","timestamp":")" + stamp + "\"}\n";
        case 1: // a prompt
            return head + R"("type":"user","message":{"role":"user","content":")" + filler(100 + random_() % 600) +
                   R"("},"uuid":"u-)" + std::to_string(index) + R"(","timestamp":")" + stamp + "\"}\n";
        default: // an assistant turn
            return head + R"("message":{"id":"msg_)" + std::to_string(index) +
                   R"(","type":"message","role":"assistant","model":"claude-opus-4","content":[{"type":"text","text":")" +
                   filler(300 + random_() % 3000) +
                   R"("}],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":4,"cache_creation_input_tokens":512,"cache_read_input_tokens":20480,"output_tokens":128,"service_tier":"standard"}},"requestId":"req_01","type":"assistant","uuid":"u-)" +
                   std::to_string(index) + R"(","timestamp":")" + stamp + "\"}\n";
        }
    }

private:
    std::string filler(size_t size) {
        static const std::string words = "const value = compute(items, { depth: 2 }); // check the result\\n ";
        std::string text;
        text.reserve(size + words.size());
        while (text.size() < size) text += words;
        return text;
    }
    std::mt19937 random_;
    Date start_;
};

void generate(Corpus& corpus, size_t files, size_t totalBytes) {
    corpus.makeHome();
    LineMaker maker(42);
    size_t perFile = totalBytes / files;
    size_t index = 0;
    for (size_t f = 0; f < files; ++f) {
        auto folder =
            std::filesystem::path(corpus.home) / ".claude/projects" / ("-home-dev-project-" + std::to_string(f % 20));
        std::filesystem::create_directories(folder);
        std::FILE* out = std::fopen((folder / ("session-" + std::to_string(f) + ".jsonl")).c_str(), "wb");
        if (!out) std::abort();
        size_t written = 0;
        do {
            std::string line = maker.next(index++);
            std::fwrite(line.data(), 1, line.size(), out);
            written += line.size();
        } while (written < perFile);
        std::fclose(out);
        corpus.bytes += written;
        ++corpus.files;
    }
}

long maxRSSKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Taken before main, so the peak above the program's start includes making the corpus.
const long startRSSKiB = maxRSSKiB();

// The sums of today and the six days before, newest first, from a new ledger that reads the corpus
// on `workers` threads; its passes are never refused, so stepping back a day recomputes only the totals.
std::vector<int64_t> perDay(const Corpus& corpus, unsigned workers, Date now) {
    ClaudeTokenLedger ledger(corpus.home + "/.claude", -std::numeric_limits<double>::infinity(), workers);
    std::vector<int64_t> days;
    for (int k = 0; k < 7; ++k) {
        ledger.update(now.adding(-86400.0 * k));
        days.push_back(ledger.totals().today);
    }
    return days;
}

Corpus& coldCorpus() {
    static Corpus corpus;
    if (corpus.home.empty()) generate(corpus, coldFiles, coldBytes);
    return corpus;
}

// Time is wall time, CPU the whole process's; wallPerCPU is their ratio (a quarter or less on 8 cores).
void coldPass(benchmark::State& state, unsigned workers) {
    Corpus& corpus = coldCorpus();
    long before = maxRSSKiB();
    double cpu = 0, wall = 0;
    int64_t week = 0;
    for (auto _ : state) {
        double cpuStart = ruvo::bench::processCPUSeconds();
        auto wallStart = std::chrono::steady_clock::now();
        ClaudeTokenLedger ledger(corpus.home + "/.claude", ClaudeTokenLedger::defaultPassInterval, workers);
        ledger.update(Date::now());
        week = ledger.totals().week;
        benchmark::DoNotOptimize(week);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        cpu += ruvo::bench::processCPUSeconds() - cpuStart;
    }
    const double passes = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.bytes));
    state.counters["files"] = static_cast<double>(corpus.files);
    state.counters["corpusMB"] = static_cast<double>(corpus.bytes) / 1e6;
    state.counters["cpuMsPer200MB"] = cpu / passes * 1000 * 200e6 / static_cast<double>(corpus.bytes);
    state.counters["wallPerCPU"] = wall / cpu;
    state.counters["rssGrowthMB"] = static_cast<double>(maxRSSKiB() - before) / 1024.0;
    state.counters["peakAboveStartMB"] = static_cast<double>(maxRSSKiB() - startRSSKiB) / 1024.0;
    if (week == 0) state.SkipWithError("nothing was counted");
}

void BM_ColdPass(benchmark::State& state) {
    coldPass(state, 0);
    // Checked after the timing: the same sums as a single thread, day by day.
    Date now = Date::now();
    std::vector<int64_t> threads = perDay(coldCorpus(), 0, now), one = perDay(coldCorpus(), 1, now);
    state.counters["sameDaysAsOneThread"] = threads == one ? 1 : 0;
    if (threads != one) state.SkipWithError("per-day sums differ from the single-threaded pass");
}
// First, so that its memory figure is not hidden by the peaks of the others.
BENCHMARK(BM_ColdPass)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime()->MeasureProcessCPUTime();

void BM_ColdPassOneThread(benchmark::State& state) { coldPass(state, 1); }
BENCHMARK(BM_ColdPassOneThread)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime()->MeasureProcessCPUTime();

// Nothing but one long line, which the ledger passes over without holding it.
void BM_NoLineBreaks(benchmark::State& state) {
    static Corpus corpus;
    constexpr size_t size = 512u << 20;
    if (corpus.home.empty()) {
        corpus.makeHome();
        auto folder = std::filesystem::path(corpus.home) / ".claude/projects/p";
        std::filesystem::create_directories(folder);
        std::FILE* out = std::fopen((folder / "x.jsonl").c_str(), "wb");
        if (!out) std::abort();
        const std::string zeros(1u << 20, '\0');
        for (size_t written = 0; written < size; written += zeros.size())
            std::fwrite(zeros.data(), 1, zeros.size(), out);
        std::fclose(out);
        corpus.bytes = size;
        corpus.files = 1;
    }
    long before = maxRSSKiB();
    for (auto _ : state) {
        ClaudeTokenLedger ledger(corpus.home + "/.claude");
        ledger.update(Date::now());
        benchmark::DoNotOptimize(ledger.totals());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.bytes));
    state.counters["rssGrowthMB"] = static_cast<double>(maxRSSKiB() - before) / 1024.0;
}
BENCHMARK(BM_NoLineBreaks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WarmPass(benchmark::State& state) {
    static Corpus corpus;
    if (corpus.home.empty()) generate(corpus, warmFiles, warmFiles * 8000);
    ClaudeTokenLedger ledger(corpus.home + "/.claude", 0);
    Date now = Date::now();
    ledger.update(now);
    for (auto _ : state) {
        now = now.adding(1);
        ledger.update(now);
        benchmark::DoNotOptimize(ledger.totals());
    }
    state.counters["files"] = static_cast<double>(corpus.files);
}
BENCHMARK(BM_WarmPass)->Unit(benchmark::kMillisecond);

} // namespace
