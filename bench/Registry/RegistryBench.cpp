// What one whole refresh costs next to the warm process scan it starts with, over a few hundred
// processes that the benchmark starts: plain children (one in ten listening on a port), children
// named like node scripts and children named like a database server. The providers are the
// application's, but Kubernetes: node, Homebrew services (over a prefix of registered services that
// do not run), databases, Docker and listening servers. Docker is absent, except in the benchmarks
// that start a podman engine of 50 containers (skipped without podman).
#include "DockerClient/DockerClient.h"
#include "Platform/Paths.h"
#include "Platform/Preferences.h"
#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/Providers/BrewServicesProvider.h"
#include "ProcessCore/Providers/DatabaseProvider.h"
#include "ProcessCore/Providers/DockerProvider.h"
#include "ProcessCore/Providers/ListeningServerProvider.h"
#include "ProcessCore/Providers/NodeProvider.h"
#include "ProcessCore/Registry/ProcessRegistry.h"
#include "ProcessCore/System/ProcessScanner.h"

#include "Support/CPUTime.h"
#include "Support/EmptyHome.h"
#include "Support/PodmanEngine.h"
#include "Support/Population.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ruvo;
using bench::emptyHome;

constexpr int scriptCount = 20;
constexpr int databaseCount = 10;
constexpr int brewServiceCount = 20;
constexpr int containerCount = 50;
constexpr int runningContainerCount = 10;

// Beside the forked children, sleeps named like node scripts and like a database server.
class RegistryPopulation : public bench::Population {
public:
    RegistryPopulation() {
        spawnScriptsAndDatabases(scriptCount, databaseCount);
        // Processes younger than the scanner's settle interval are read in full on every scan;
        // the figures are for the steady state.
        std::this_thread::sleep_for(std::chrono::duration<double>(ProcessScanner::settleInterval + 0.5));
    }
};

void ensurePopulation() { static RegistryPopulation population; }

// A Homebrew prefix beside the home: registered formula services whose programs do not run.
const std::string& brewPrefix() {
    static const std::string prefix = [] {
        std::string path = emptyHome() + "/homebrew";
        for (int i = 0; i < brewServiceCount; ++i) {
            std::string formula = "formula" + std::to_string(i);
            std::filesystem::create_directories(path + "/opt/" + formula);
            std::filesystem::create_directories(emptyHome() + "/Library/LaunchAgents");
            std::string plist = "homebrew.mxcl." + formula + ".plist";
            std::ofstream(path + "/opt/" + formula + "/" + plist)
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                << "<key>Label</key><string>homebrew.mxcl." << formula << "</string>"
                << "<key>ProgramArguments</key><array><string>" << path << "/opt/" << formula << "/bin/" << formula
                << "</string></array></dict></plist>\n";
            std::ofstream(emptyHome() + "/Library/LaunchAgents/" + plist);
        }
        return path;
    }();
    return prefix;
}

std::shared_ptr<DockerProvider> dockerAt(std::optional<std::string> socketPath) {
    DockerProvider::Dependencies dependencies;
    dependencies.discoverSocket = [socketPath] { return socketPath; };
    return std::make_shared<DockerProvider>(emptyHome(), Preferences(emptyHome() + "/preferences.json"),
                                            std::move(dependencies));
}

std::unique_ptr<ProcessRegistry> makeRegistry(std::shared_ptr<DockerProvider> docker = dockerAt(std::nullopt)) {
    auto preferences = std::make_shared<const Preferences>(emptyHome() + "/preferences.json");
    LocalProcessControl control{ProcessTerminator(preferences), LoginShellLauncher(emptyHome() + "/logs")};
    return std::make_unique<ProcessRegistry>(
        std::vector<std::shared_ptr<ProcessProvider>>{std::make_shared<NodeProvider>(control),
                                                      std::make_shared<BrewServicesProvider>(emptyHome(), brewPrefix()),
                                                      std::make_shared<DatabaseProvider>(control), std::move(docker),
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

// The application's refresh as it runs here: its own provider set and home, over the machine's
// processes as they are. "cpu_ms" is this process's CPU time per refresh, which is what the
// application spends every 1.5 s while the popover is open.
void BM_RefreshOfThisMachine(benchmark::State& state) {
    ProcessRegistry registry(ProcessRegistry::defaultProviders(), Paths::homeDirectory());
    registry.refresh();
    double seconds = 0;
    RegistrySnapshot snapshot;
    for (auto _ : state) {
        double before = bench::processCPUSeconds();
        snapshot = registry.refresh();
        seconds += bench::processCPUSeconds() - before;
    }
    state.counters["cpu_ms"] = benchmark::Counter(seconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["processes"] = snapshot.processCount;
    state.counters["items"] = static_cast<double>(snapshot.items.size());
}
BENCHMARK(BM_RefreshOfThisMachine)->Unit(benchmark::kMillisecond)->Iterations(200);

// The engine of the benchmarks that need one: 50 containers, 10 of them running, the last one
// stopped, for the benchmark that starts and kills it to make the engine announce a change.
struct Engine {
    testing::PodmanEngine service;
    std::vector<std::string> ids;
    std::string error;

    Engine() {
        service.start();
        error = service.skipReason().empty() ? service.failure() : service.skipReason();
        if (!error.empty()) return;
        DockerClient client{service.socketPath()};
        for (int i = 0; i < containerCount; ++i) {
            auto id = service.create({"--name", testing::PodmanEngine::uniqueName("ruvo-bench")},
                                     {"/bin/busybox", "sleep", "100000"});
            if (!id) {
                error = id.error();
                return;
            }
            ids.push_back(*id);
            if (i < runningContainerCount) client.start(*id);
        }
        // As for the population: the figures are for processes past the scanner's settle interval.
        std::this_thread::sleep_for(std::chrono::duration<double>(ProcessScanner::settleInterval + 0.5));
    }
    ~Engine() { service.stop(); }
    bool ready() const { return ids.size() == containerCount; }
    DockerClient client() const { return DockerClient{service.socketPath()}; }
};

Engine& engine() {
    static Engine shared;
    return shared;
}

bool awaitChange(ProcessRegistry::Changes& changes) {
    std::stop_source stop;
    std::jthread timer([&stop](std::stop_token own) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, own, std::chrono::seconds(10), [] { return false; });
        stop.request_stop();
    });
    return changes.next(stop.get_token()).has_value();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The engine's own answer to the provider's listing, in wall time.
void BM_EngineListing(benchmark::State& state) {
    if (!engine().ready()) return state.SkipWithError(("no engine: " + engine().error).c_str());
    DockerClient client = engine().client();
    size_t containers = 0;
    for (auto _ : state) containers = client.containers(true).size();
    state.counters["containers"] = static_cast<double>(containers);
}
BENCHMARK(BM_EngineListing)->Unit(benchmark::kMillisecond);

// A refresh between engine events: the Docker provider answers from its cache.
void BM_RefreshWithEngineCached(benchmark::State& state) {
    ensurePopulation();
    if (!engine().ready()) return state.SkipWithError(("no engine: " + engine().error).c_str());
    auto registry = makeRegistry(dockerAt(engine().service.socketPath()));
    registry->refresh();
    size_t items = 0;
    for (auto _ : state) items = registry->refresh().items.size();
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_RefreshWithEngineCached)->Unit(benchmark::kMillisecond);

// The refresh that follows an engine event, in wall time, next to a refresh of the same providers
// without an engine and to the engine's own answer to what the provider asks after that event
// (the listing, and the start date of a container that has just started): "added_ms" is what the
// engine adds to a refresh, "engine_ms" what the engine itself takes.
void BM_RefreshAfterEngineChange(benchmark::State& state) {
    ensurePopulation();
    if (!engine().ready()) return state.SkipWithError(("no engine: " + engine().error).c_str());
    DockerClient client = engine().client();
    const std::string spare = engine().ids.back();
    auto withEngine = makeRegistry(dockerAt(engine().service.socketPath()));
    auto withoutEngine = makeRegistry();
    withEngine->refresh();
    withoutEngine->refresh();
    // The monitor's connection is the first change.
    if (!awaitChange(*withEngine->changes())) return state.SkipWithError("the engine's event stream did not connect");

    bool spareRuns = false;
    double refreshSeconds = 0, withoutSeconds = 0, engineSeconds = 0;
    for (auto _ : state) {
        withEngine->changes()->take();
        spareRuns = !spareRuns;
        if (spareRuns)
            client.start(spare);
        else
            client.kill(spare);
        if (!awaitChange(*withEngine->changes())) return state.SkipWithError("the engine announced no change");

        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(withEngine->refresh());
        double refresh = secondsSince(start);
        state.SetIterationTime(refresh);
        refreshSeconds += refresh;

        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(withoutEngine->refresh());
        withoutSeconds += secondsSince(start);

        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(client.containers(true));
        if (spareRuns) benchmark::DoNotOptimize(client.startedAt(spare));
        engineSeconds += secondsSince(start);
    }
    if (spareRuns) client.kill(spare);
    const double n = static_cast<double>(state.iterations());
    state.counters["refresh_ms"] = refreshSeconds * 1e3 / n;
    state.counters["no_engine_ms"] = withoutSeconds * 1e3 / n;
    state.counters["added_ms"] = (refreshSeconds - withoutSeconds) * 1e3 / n;
    state.counters["engine_ms"] = engineSeconds * 1e3 / n;
}
BENCHMARK(BM_RefreshAfterEngineChange)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
