// The popover over a real model with 60 items: opening it (the view made and shown until its first
// paint) and one refresh cycle while it is open (the model's merge and rebuild, the views' updates and
// the repaint), in the main thread's CPU time. Targets: under 50 ms to the first paint, under 5 ms a
// refresh. The 60 items are sleeps named like node scripts and like a database server, started by
// the benchmark in a home folder of its own; the model sees only what runs there.
// Last, thirty minutes open on simulated time, for the memory: resident and heap stay flat.
#include "AppModel/AppModel.h"
#include "AppModel/BackgroundWriter.h"
#include "AppModel/HomeOnlyRegistry.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Views/PopoverView.h"
#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/Providers/DatabaseProvider.h"
#include "ProcessCore/Providers/ListeningServerProvider.h"
#include "ProcessCore/Providers/NodeProvider.h"

#include "Support/CPUTime.h"
#include "Support/Memory.h"
#include "Support/OffscreenApplication.h"
#include "Support/Population.h"
#include "Support/TemporaryFolder.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace ruvo;
using bench::heapKiB;
using bench::residentKiB;
using bench::threadCPUMilliseconds;

constexpr int scriptCount = 40;
constexpr int databaseCount = 20;

QApplication& application() { return bench::offscreenApplication("ruvo-popover-bench"); }

// A home of its own with one folder per item, and the sleeps that stand for the items, killed at exit.
class Population {
public:
    Population() {
        for (int i = 0; i < scriptCount; ++i)
            spawn("node", "app-" + std::to_string(i), {{"npm_lifecycle_event", "dev"}});
        for (int i = 0; i < databaseCount; ++i) spawn("redis-server", "db-" + std::to_string(i), {});
    }
    const std::string& home() const { return home_.path(); }

private:
    void spawn(const std::string& name, const std::string& folder, const std::map<std::string, std::string>& extra) {
        std::string directory = home_ / folder;
        std::filesystem::create_directories(directory);
        children_.push_back(bench::startSleep(name, extra, directory));
    }

    testing::TemporaryFolder home_{"ruvo-popover-bench"};
    std::vector<testing::ChildProcess> children_;
};

// Wall-clock time a little ahead, so that the sleeps just started count as settled, and further ahead as
// simulated time passes; no pause ends.
class AheadClock final : public ModelClock {
public:
    Date now() const override { return Date::now().adding(AppModel::settleAge + 60 + simulated_); }
    void simulate(double seconds) { simulated_ += seconds; }
    double uptime() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

protected:
    void earliestEndChanged(std::optional<double>) override {}

private:
    double simulated_ = 0;
};

// Counts the paints of one widget.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) {
        if (widget) widget->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Fixture {
    Population population;
    std::unique_ptr<AnimationTimeline> timeline = std::make_unique<AnimationTimeline>();
    std::shared_ptr<BackgroundWriter> writer = std::make_shared<BackgroundWriter>();
    std::shared_ptr<AheadClock> clock = std::make_shared<AheadClock>();
    std::unique_ptr<AppModel> model;

    Fixture() {
        application();
        LocalProcessControl control{
            ProcessTerminator(std::make_shared<const Preferences>(population.home() + "/preferences.json")),
            LoginShellLauncher(population.home() + "/logs")};
        auto registry = std::make_shared<ProcessRegistry>(
            std::vector<std::shared_ptr<ProcessProvider>>{std::make_shared<NodeProvider>(control),
                                                          std::make_shared<DatabaseProvider>(control),
                                                          std::make_shared<ListeningServerProvider>(control)},
            population.home());
        auto store = std::make_shared<Store>(population.home() + "/data.json", BackgroundWriter::executor(writer));
        AppModelOptions options;
        options.clock = clock;
        options.homeDirectory = population.home();
        options.logDirectory = population.home() + "/logs";
        options.fetchPlanUsage = [](const std::string&) {
            return ClaudePlanUsageClient::Result(std::unexpected(ClaudePlanUsageClient::Failure::noCredentials));
        };
        model = std::make_unique<AppModel>(std::make_shared<testing::HomeOnlyRegistry>(registry, population.home()),
                                           store, Preferences(population.home() + "/preferences.json"), options);
        // Every item found, the history recorded.
        for (int i = 0; i < 50 && model->rows().size() < std::size_t(scriptCount + databaseCount); ++i) refreshOnce();
        refreshOnce();
    }
    ~Fixture() { writer->waitUntilIdle(); }

    void refreshOnce() {
        auto task = model->refresh();
        // Blocks between events: waiting for the worker's scan costs the main thread nothing.
        while (!task.isReady()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    Preferences preferences() const { return Preferences(population.home() + "/preferences.json"); }
};

Fixture& fixture() {
    static Fixture* made = new Fixture; // the sleeps end with the program
    static struct End {
        ~End() { delete made; }
    } end;
    return *made;
}

// Runs the event loop until the widget has been painted; false when it never is.
bool untilPainted(PaintWatch& watch) {
    QElapsedTimer limit;
    limit.start();
    while (watch.paints == 0 && limit.elapsed() < 2000) QCoreApplication::processEvents();
    return watch.paints > 0;
}

void BM_OpenPopoverFirstPaint(benchmark::State& state) {
    Fixture& f = fixture();
    double cpuSum = 0, wallSum = 0, cpuLongest = 0;
    for (auto _ : state) {
        f.model->setIsPresented(true);
        QElapsedTimer wall;
        wall.start();
        double cpu = threadCPUMilliseconds();
        auto context = std::make_unique<ViewContext>(*f.model, *f.timeline);
        auto view = std::make_unique<PopoverView>(*context, f.preferences());
        PaintWatch watch(view.get());
        view->show();
        if (!untilPainted(watch)) state.SkipWithError("the popover was never painted");
        double spent = threadCPUMilliseconds() - cpu;
        wallSum += double(wall.nsecsElapsed()) / 1e6;
        cpuSum += spent;
        cpuLongest = std::max(cpuLongest, spent);
        state.PauseTiming();
        view.reset();
        f.model->setIsPresented(false);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    double n = double(state.iterations());
    state.counters["first_paint_cpu_ms"] = cpuSum / n;
    state.counters["first_paint_cpu_longest_ms"] = cpuLongest;
    state.counters["first_paint_wall_ms"] = wallSum / n;
    state.counters["rows"] = double(f.model->rows().size());
}
BENCHMARK(BM_OpenPopoverFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The view made once; each opening shows it again after it was hidden.
void BM_ReopenPopoverFirstPaint(benchmark::State& state) {
    Fixture& f = fixture();
    ViewContext context(*f.model, *f.timeline);
    PopoverView view(context, f.preferences());
    view.show();
    QCoreApplication::processEvents();
    double cpuSum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.hide();
        f.model->setIsPresented(false);
        QCoreApplication::processEvents();
        PaintWatch watch(&view);
        state.ResumeTiming();
        double cpu = threadCPUMilliseconds();
        f.model->setIsPresented(true);
        view.show();
        if (!untilPainted(watch)) state.SkipWithError("the popover was never painted");
        cpuSum += threadCPUMilliseconds() - cpu;
    }
    state.counters["first_paint_cpu_ms"] = cpuSum / double(state.iterations());
}
BENCHMARK(BM_ReopenPopoverFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// One refresh while the popover is open, up to the repaint it causes: the main thread's CPU time only
// (the scan itself runs on a worker).
void BM_RefreshWhileOpen(benchmark::State& state) {
    Fixture& f = fixture();
    f.model->setIsPresented(true);
    ViewContext context(*f.model, *f.timeline);
    PopoverView view(context, f.preferences());
    view.show();
    QCoreApplication::processEvents();
    double cpuSum = 0, cpuLongest = 0;
    for (auto _ : state) {
        double cpu = threadCPUMilliseconds();
        f.refreshOnce();
        // The repaint the refresh asked for.
        QCoreApplication::processEvents();
        double spent = threadCPUMilliseconds() - cpu;
        cpuSum += spent;
        cpuLongest = std::max(cpuLongest, spent);
    }
    f.model->setIsPresented(false);
    state.counters["main_thread_cpu_ms"] = cpuSum / double(state.iterations());
    state.counters["main_thread_cpu_longest_ms"] = cpuLongest;
}
BENCHMARK(BM_RefreshWhileOpen)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

// The same while every cycle changes the layout: the database section closes or opens before the
// refresh, so the column measures itself again and the popover changes its height.
void BM_RefreshWhileOpenWithChanges(benchmark::State& state) {
    Fixture& f = fixture();
    f.model->setIsPresented(true);
    ViewContext context(*f.model, *f.timeline);
    PopoverView view(context, f.preferences());
    view.show();
    QCoreApplication::processEvents();
    std::string first = f.model->rows().front().id();
    double cpuSum = 0;
    bool collapsed = false;
    for (auto _ : state) {
        double cpu = threadCPUMilliseconds();
        collapsed = !collapsed;
        f.model->setCollapsedSections(collapsed ? std::set<std::string>{"database"} : std::set<std::string>{});
        f.refreshOnce();
        QCoreApplication::processEvents();
        cpuSum += threadCPUMilliseconds() - cpu;
    }
    f.model->setCollapsedSections({});
    f.model->setIsPresented(false);
    state.counters["main_thread_cpu_ms"] = cpuSum / double(state.iterations());
}
BENCHMARK(BM_RefreshWhileOpenWithChanges)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

// Thirty minutes with the popover open on simulated time: the glyphs' timeline and the model's clock move a
// thirtieth of a second a frame, each frame is painted, the model refreshes every 1.5 s of that time (a real scan
// each) and one running database row shows its details, sampled at every refresh; every 20 s another row does, and
// every minute the popover closes and opens again. Resident memory, the heap in use and the number of widgets after
// the first simulated minute and at the end (and every five minutes on the error output): all stay flat.
// RUVO_BENCH_SIMULATED_MINUTES shortens it.
void BM_OpenPopoverThirtyMinutesSimulated(benchmark::State& state) {
    Fixture& f = fixture();
    const char* setting = std::getenv("RUVO_BENCH_SIMULATED_MINUTES");
    const int minutes = std::max(2, setting && *setting ? std::atoi(setting) : 30);
    constexpr int framesPerSecond = 30;
    constexpr int framesPerRefresh = 45; // 1.5 s
    std::unique_ptr<AnimationTimeline> timeline(AnimationTimeline::manual(0));
    f.model->setIsPresented(true);
    // The node section folded, so that the pulsing databases' rows are in sight.
    f.model->setCollapsedSections({"node"});
    ViewContext context(*f.model, *timeline);
    auto view = std::make_unique<PopoverView>(context, f.preferences());
    view->show();
    f.model->setExpandedID(f.model->rows().back().id());
    f.refreshOnce();
    QCoreApplication::processEvents();
    double rssFirst = 0, heapFirst = 0, widgetsFirst = 0;
    // Every widget's paints.
    PaintWatch watch(nullptr);
    QCoreApplication::instance()->installEventFilter(&watch);
    for (auto _ : state) {
        for (int frame = 1; frame <= minutes * 60 * framesPerSecond; ++frame) {
            timeline->advance(1.0 / framesPerSecond);
            f.clock->simulate(1.0 / framesPerSecond);
            if (frame % framesPerRefresh == 0) f.refreshOnce();
            // Now and then another database row shows its details, and the popover closes and opens again.
            if (frame % (20 * framesPerSecond) == 0) {
                const auto& rows = f.model->rows();
                f.model->setExpandedID(rows[rows.size() - 1 - (frame / (20 * framesPerSecond)) % databaseCount].id());
            }
            if (frame % (60 * framesPerSecond) == 0) {
                f.model->setIsPresented(false);
                view->hide();
                QCoreApplication::processEvents();
                f.model->setIsPresented(true);
                view->show();
            }
            QCoreApplication::processEvents();
            // What the event loop does between events: deleting what was let go later.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (frame == 60 * framesPerSecond) {
                rssFirst = residentKiB();
                heapFirst = heapKiB();
                widgetsFirst = double(QApplication::allWidgets().size());
            }
            if (frame % (5 * 60 * framesPerSecond) == 0)
                std::fprintf(stderr, "  %3d min: resident %.0f KiB, heap %.0f KiB, %lld widgets\n",
                             frame / (60 * framesPerSecond), residentKiB(), heapKiB(),
                             static_cast<long long>(QApplication::allWidgets().size()));
        }
    }
    double paints = watch.paints;
    double rssLast = residentKiB();
    double heapLast = heapKiB();
    double widgetsLast = double(QApplication::allWidgets().size());
    view.reset();
    f.model->setExpandedID(std::nullopt);
    f.model->setCollapsedSections({});
    f.model->setIsPresented(false);
    QCoreApplication::processEvents();
    state.counters["simulated_minutes"] = minutes;
    state.counters["rss_first_minute_kib"] = rssFirst;
    state.counters["rss_last_kib"] = rssLast;
    state.counters["rss_growth_kib"] = rssLast - rssFirst;
    state.counters["heap_first_minute_kib"] = heapFirst;
    state.counters["heap_last_kib"] = heapLast;
    state.counters["heap_growth_kib"] = heapLast - heapFirst;
    state.counters["widget_growth"] = widgetsLast - widgetsFirst;
    state.counters["paints"] = paints;
}
BENCHMARK(BM_OpenPopoverThirtyMinutesSimulated)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
