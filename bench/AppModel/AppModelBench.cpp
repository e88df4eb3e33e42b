// How long the application model holds the event loop while it refreshes over a few hundred
// processes that the benchmark starts. The registry's refresh and the store's writes run on workers;
// what the main thread does (starting the work, merging the snapshot, sampling the expanded row,
// rebuilding the lists) is measured as the longest gap between two turns of the event loop, in the main
// thread's own CPU time ("longest_hold_ms", what the model holds the loop for) and in wall-clock time
// ("longest_wall_gap_ms", which also counts the moments a busy machine gives the thread no core).
#include "AppModel/AppModel.h"
#include "AppModel/BackgroundWriter.h"
#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/Providers/DatabaseProvider.h"
#include "ProcessCore/Providers/ListeningServerProvider.h"
#include "ProcessCore/Providers/NodeProvider.h"

#include "Support/CPUTime.h"
#include "Support/EmptyHome.h"
#include "Support/LoopWatch.h"
#include "Support/Population.h"
#include "Support/QtApplication.h"

#include <QCoreApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace ruvo;
using bench::emptyHome;
using bench::LoopWatch;
using bench::threadCPUMilliseconds;
using Clock = std::chrono::steady_clock;

constexpr int scriptCount = 20;
constexpr int databaseCount = 10;

// Beside the forked children, sleeps named like node scripts and like a database server, all older
// than the model's settle age so that every item takes part in the refresh.
class ModelPopulation : public bench::Population {
public:
    ModelPopulation() {
        spawnScriptsAndDatabases(scriptCount, databaseCount);
        std::this_thread::sleep_for(std::chrono::duration<double>(AppModel::settleAge + 0.5));
    }
};

QCoreApplication& application() { return testing::qtApplication<QCoreApplication>("ruvo-app-model-bench"); }

std::shared_ptr<ModelRegistry> makeRegistry() {
    LocalProcessControl control{ProcessTerminator(std::make_shared<const Preferences>(Preferences::defaultPath())),
                                LoginShellLauncher(emptyHome() + "/logs")};
    auto registry = std::make_shared<ProcessRegistry>(
        std::vector<std::shared_ptr<ProcessProvider>>{std::make_shared<NodeProvider>(control),
                                                      std::make_shared<DatabaseProvider>(control),
                                                      std::make_shared<ListeningServerProvider>(control)},
        emptyHome());
    return std::make_shared<LiveRegistry>(registry);
}

void BM_EventLoopHoldDuringRefresh(benchmark::State& state) {
    static ModelPopulation population;
    application();
    auto writer = std::make_shared<BackgroundWriter>();
    auto store = std::make_shared<Store>(emptyHome() + "/data/Ruvo/data.json", BackgroundWriter::executor(writer));
    AppModelOptions options;
    options.homeDirectory = emptyHome();
    options.logDirectory = emptyHome() + "/logs";
    options.fetchPlanUsage = [](const std::string&) {
        return ClaudePlanUsageClient::Result(std::unexpected(ClaudePlanUsageClient::Failure::noCredentials));
    };
    AppModel model(makeRegistry(), store, Preferences(emptyHome() + "/preferences.json"), options);
    int published = 0;
    model.setOnChange([&](const std::vector<AppModel::Row>&) { ++published; });

    auto refreshOnce = [&] {
        auto task = model.refresh();
        while (!task.isReady()) QCoreApplication::processEvents();
    };
    // The first refreshes record the usage history and fill the lists; the figures are for later ones.
    refreshOnce();
    if (!model.rows().empty()) model.setExpandedID(model.rows().front().id());
    refreshOnce();

    LoopWatch watch;
    double longest = 0, longestWall = 0, holdSum = 0, refreshSum = 0;
    for (auto _ : state) {
        watch.reset();
        auto started = Clock::now();
        refreshOnce();
        watch.mark();
        refreshSum += std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        holdSum += watch.longestCPU();
        longest = std::max(longest, watch.longestCPU());
        longestWall = std::max(longestWall, watch.longestWall());
    }
    writer->waitUntilIdle();
    double iterations = static_cast<double>(state.iterations());
    state.counters["longest_hold_ms"] = longest;
    state.counters["mean_longest_hold_ms"] = holdSum / iterations;
    state.counters["longest_wall_gap_ms"] = longestWall;
    // The whole refresh, worker included, from the call to its end.
    state.counters["refresh_ms"] = refreshSum / iterations;
    state.counters["rows"] = static_cast<double>(model.rows().size());
}
BENCHMARK(BM_EventLoopHoldDuringRefresh)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

} // namespace
