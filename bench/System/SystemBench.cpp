// Costs of reading the process table: LibProc call by call, the scanner cold and warm, and the
// ps + ss pair that a user would run for the same answer. Every figure is also given per process.
#include "ProcessCore/System/LibProc.h"
#include "ProcessCore/System/ProcessScanner.h"

#include "Support/CPUTime.h"
#include "Support/Population.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

using namespace ruvo;

void ensurePopulation() { static bench::Population population; }

// Runs a program with its output thrown away; the CPU seconds it used.
double childCPUSeconds(std::vector<const char*> argv) {
    // Spawned here rather than as a ChildProcess: wait4 hands out the child's CPU time as it collects it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double psAndSs() {
    return childCPUSeconds({"ps", "-eo", "pid,ppid,pgid,lstart,args"}) + childCPUSeconds({"ss", "-ltnp"});
}

// The scanner's clock runs a minute ahead so that the young children count as settled, as they
// would after five seconds.
ProcessScanner settledScanner() {
    return ProcessScanner([] { return Date::now().adding(60); });
}

void perProcess(benchmark::State& state, size_t processes) {
    state.counters["processes"] = static_cast<double>(processes);
    state.counters["per_process"] = benchmark::Counter(
        static_cast<double>(processes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LibProcWholeTable(benchmark::State& state) {
    ensurePopulation();
    size_t processes = 0;
    for (auto _ : state) {
        auto table = LibProc::listeningSocketTable();
        auto pids = LibProc::userPIDs(getuid());
        for (int32_t pid : pids) {
            benchmark::DoNotOptimize(LibProc::bsdInfo(pid));
            benchmark::DoNotOptimize(LibProc::executablePath(pid));
            benchmark::DoNotOptimize(LibProc::workingDirectory(pid));
            benchmark::DoNotOptimize(LibProc::listeningTCPPorts(pid, table));
        }
        processes = pids.size();
    }
    perProcess(state, processes);
}
BENCHMARK(BM_LibProcWholeTable)->Unit(benchmark::kMillisecond);

void BM_ScanCold(benchmark::State& state) {
    ensurePopulation();
    size_t processes = 0;
    for (auto _ : state) {
        auto scanner = settledScanner();
        processes = scanner.scan().size();
    }
    perProcess(state, processes);
}
BENCHMARK(BM_ScanCold)->Unit(benchmark::kMillisecond);

void BM_ScanWarm(benchmark::State& state) {
    ensurePopulation();
    auto scanner = settledScanner();
    scanner.scan();
    size_t processes = 0;
    for (auto _ : state) processes = scanner.scan().size();
    perProcess(state, processes);
}
BENCHMARK(BM_ScanWarm)->Unit(benchmark::kMillisecond);

// ps and ss in child processes: their CPU time stands in for the iteration time.
void BM_PsAndSs(benchmark::State& state) {
    ensurePopulation();
    for (auto _ : state) state.SetIterationTime(psAndSs());
    perProcess(state, LibProc::userPIDs(getuid()).size());
}
BENCHMARK(BM_PsAndSs)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both in the same run over the same table; "ratio" is the warm scan's share of ps + ss.
void BM_WarmScanShareOfPsAndSs(benchmark::State& state) {
    ensurePopulation();
    auto scanner = settledScanner();
    scanner.scan();
    double scanSeconds = 0;
    double toolSeconds = 0;
    for (auto _ : state) {
        double before = bench::processCPUSeconds();
        benchmark::DoNotOptimize(scanner.scan());
        scanSeconds += bench::processCPUSeconds() - before;
        toolSeconds += psAndSs();
    }
    state.counters["scan_ms"] = benchmark::Counter(scanSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ps_ss_ms"] = benchmark::Counter(toolSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = scanSeconds / toolSeconds;
}
BENCHMARK(BM_WarmScanShareOfPsAndSs)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
