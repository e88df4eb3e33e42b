// What one whole refresh costs next to the warm process scan it starts with, over a few hundred
// processes that the benchmark starts: plain children (one in ten listening on a port), children
// named like node scripts and children named like a database server.
#include "Platform/Preferences.h"
#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/Providers/DatabaseProvider.h"
#include "ProcessCore/Providers/ListeningServerProvider.h"
#include "ProcessCore/Providers/NodeProvider.h"
#include "ProcessCore/Registry/ProcessRegistry.h"
#include "ProcessCore/System/ProcessScanner.h"

#include "Support/CPUTime.h"
#include "Support/Population.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ruvo;

constexpr int scriptCount = 20;
constexpr int databaseCount = 10;

// Beside the forked children, sleeps named like node scripts and like a database server.
class RegistryPopulation : public bench::Population {
public:
    RegistryPopulation() {
        for (int i = 0; i < scriptCount; ++i) spawnSleep("node", {"npm_lifecycle_event=dev"});
        for (int i = 0; i < databaseCount; ++i) spawnSleep("redis-server", {});
        // Processes younger than the scanner's settle interval are read in full on every scan;
        // the figures are for the steady state.
        std::this_thread::sleep_for(std::chrono::duration<double>(ProcessScanner::settleInterval + 0.5));
    }
};

void ensurePopulation() {
    static RegistryPopulation population;
}

// An empty home, so that the Claude scan finds no transcripts of the machine's user; removed at exit.
const std::string& emptyHome() {
    static const struct Home {
        std::string path;
        Home() {
            path = (std::filesystem::temp_directory_path() / "ruvo-bench-XXXXXX").string();
            if (mkdtemp(path.data()) == nullptr) std::abort();
        }
        ~Home() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } home;
    return home.path;
}

std::unique_ptr<ProcessRegistry> makeRegistry() {
    auto preferences = std::make_shared<const Preferences>(Preferences::defaultPath());
    LocalProcessControl control{ProcessTerminator(preferences), LoginShellLauncher(emptyHome() + "/logs")};
    return std::make_unique<ProcessRegistry>(
        std::vector<std::shared_ptr<ProcessProvider>>{std::make_shared<NodeProvider>(control),
                                                      std::make_shared<DatabaseProvider>(control),
                                                      std::make_shared<ListeningServerProvider>(control)},
        emptyHome());
}

void BM_WarmScan(benchmark::State& state) {
    ensurePopulation();
    ProcessScanner scanner;
    scanner.scan();
    size_t processes = 0;
    for (auto _ : state) processes = scanner.scan().size();
    state.counters["processes"] = static_cast<double>(processes);
}
BENCHMARK(BM_WarmScan)->Unit(benchmark::kMillisecond);

void BM_Refresh(benchmark::State& state) {
    ensurePopulation();
    auto registry = makeRegistry();
    registry->refresh();
    RegistrySnapshot snapshot;
    for (auto _ : state) snapshot = registry->refresh();
    state.counters["processes"] = snapshot.processCount;
    state.counters["items"] = static_cast<double>(snapshot.items.size());
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

// Both over the same table in the same loop; "ratio" is the refresh's cost over the scan's, in
// CPU time of this process, so that other work on the machine does not enter it.
void BM_RefreshOverWarmScan(benchmark::State& state) {
    ensurePopulation();
    ProcessScanner scanner;
    scanner.scan();
    auto registry = makeRegistry();
    registry->refresh();
    double scanSeconds = 0;
    double refreshSeconds = 0;
    for (auto _ : state) {
        double before = bench::processCPUSeconds();
        benchmark::DoNotOptimize(scanner.scan());
        double between = bench::processCPUSeconds();
        benchmark::DoNotOptimize(registry->refresh());
        scanSeconds += between - before;
        refreshSeconds += bench::processCPUSeconds() - between;
    }
    state.counters["scan_ms"] = benchmark::Counter(scanSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["refresh_ms"] = benchmark::Counter(refreshSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = refreshSeconds / scanSeconds;
}
BENCHMARK(BM_RefreshOverWarmScan)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
