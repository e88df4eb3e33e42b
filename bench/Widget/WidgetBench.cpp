// The widget program's host and view over a container in a folder of the benchmark's own:
// - from the application's reload notification to the repainted widget (wall and main-thread CPU time);
// - ten idle minutes on simulated time, the application beating every 30 s and publishing nothing new:
//   the CPU the host and view spend in them as a share of one core (target: below 0.1 %), and the
//   resident memory after the first and the tenth minute (no growth).
// RUVO_BENCH_SIMULATED_MINUTES changes the ten minutes.
#include "SharedState/DarwinNotification.h"
#include "SharedState/SharedConstants.h"
#include "SharedState/SharedStore.h"
#include "Widget/DesktopWidget.h"
#include "Widget/ManualWidgetClock.h"

#include "Support/CPUTime.h"
#include "Support/Memory.h"
#include "Support/OffscreenApplication.h"
#include "Support/TemporaryFolder.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace ruvo;

// Counts the paints of every widget of the program.
class PaintWatch : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// What a busy desk publishes: twelve items, two groups, two sessions.
WidgetSnapshot published(Date at, int round) {
    WidgetSnapshot snapshot;
    const char* categories[] = {"node", "docker", "database", "server", "kubernetes", "other"};
    for (int i = 0; i < 12; ++i) {
        bool running = (i + round) % 3 != 0;
        snapshot.items.push_back(WidgetItem("item-" + std::to_string(i), "service-" + std::to_string(i) + " (dev)",
                                            categories[i % 6], running, std::nullopt,
                                            running ? std::optional<uint16_t>(uint16_t(3000 + i)) : std::nullopt,
                                            running ? std::optional<Date>(at.adding(-60.0 * (i + 1))) : std::nullopt));
    }
    snapshot.groups = {WidgetGroup("group:7D9A6C52-3F1B-4C1E-9E0A-2B8F4D1C6A55", "Trabalho", 3, 2, true),
                       WidgetGroup("group:0C4E3A31-8B8D-4F0B-A6C5-0A4C7E2D9B11", "Loja", 4, 0, false)};
    snapshot.sessions = {WidgetSession("s1", "Ajustar o widget", "ruvo", WidgetSession::State::needsApproval),
                         WidgetSession("s2", "Migração do banco", "my-api", WidgetSession::State::working)};
    snapshot.language = "pt-BR";
    snapshot.updatedAt = at;
    return snapshot;
}

struct Desk {
    testing::TemporaryFolder folder{"ruvo-widget-bench"};
    SharedStore store{folder / "container"};
    Desk() {
        ::setenv("XDG_RUNTIME_DIR", folder.makeFolder("runtime").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    }
    // The extra large widget as the program runs it.
    DesktopWidget widget(Provider provider, std::shared_ptr<WidgetClock> clock) {
        return DesktopWidget(WidgetFamily::extraLarge, std::move(provider), std::move(clock),
                             folder / "config/bench.json", {}, {});
    }
};

void BM_ReloadNotificationToRepaint(benchmark::State& state) {
    bench::offscreenApplication("ruvo_widget_bench");
    Desk desk;
    Date now = Date::now();
    desk.store.writeSnapshot(published(now, 0));
    desk.store.touchHeartbeat(now);
    DesktopWidget widget = desk.widget(Provider(desk.store), std::make_shared<SystemWidgetClock>());
    WidgetHost& host = widget.host();
    widget.start(true);
    if (!host.isObserving()) state.SkipWithError("the notification cannot be observed");
    QCoreApplication::processEvents();
    PaintWatch watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    double wallSum = 0, cpuSum = 0, wallLongest = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        desk.store.writeSnapshot(published(Date::now(), ++round));
        int reloads = host.reloadCount();
        watch.paints = 0;
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        double cpu = bench::threadCPUMilliseconds();
        DarwinNotification::post(SharedConstants::widgetKind);
        while ((host.reloadCount() == reloads || watch.paints == 0) && wall.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        double spent = bench::threadCPUMilliseconds() - cpu;
        double elapsed = double(wall.nsecsElapsed()) / 1e6;
        if (watch.paints == 0) state.SkipWithError("the widget was not repainted");
        wallSum += elapsed;
        cpuSum += spent;
        wallLongest = std::max(wallLongest, elapsed);
    }
    QCoreApplication::instance()->removeEventFilter(&watch);
    double n = double(state.iterations());
    state.counters["notification_to_paint_wall_ms"] = wallSum / n;
    state.counters["notification_to_paint_wall_longest_ms"] = wallLongest;
    state.counters["main_thread_cpu_ms"] = cpuSum / n;
}
BENCHMARK(BM_ReloadNotificationToRepaint)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

// Ten idle minutes on simulated time: the host's clock jumps from one alarm to the next (the minute's
// redraw, the heartbeat turning old), the application beats every 30 s, and each wake-up is followed by
// the event loop's work (layout, paint). The CPU of the whole process over those wake-ups, against the
// simulated time, is the share of one core the idle widget needs.
void BM_IdleTenMinutesSimulated(benchmark::State& state) {
    bench::offscreenApplication("ruvo_widget_bench");
    const char* setting = std::getenv("RUVO_BENCH_SIMULATED_MINUTES");
    const int minutes = std::max(2, setting && *setting ? std::atoi(setting) : 10);
    Desk desk;
    const Date start = Date::now();
    desk.store.writeSnapshot(published(start, 0));
    desk.store.touchHeartbeat(start);
    auto clock = std::make_shared<testing::ManualWidgetClock>(start);
    DesktopWidget widget = desk.widget(Provider(desk.store, [clock] { return clock->now(); }), clock);
    WidgetHost& host = widget.host();
    widget.start(false);
    QCoreApplication::processEvents();
    PaintWatch watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    double cpu = 0, rssFirst = 0, rssLast = 0;
    int wakes = 0;
    for (auto _ : state) {
        double before = bench::processCPUSeconds();
        const Date end = start.adding(60.0 * minutes);
        Date nextBeat = start.adding(30);
        bool firstMinute = false;
        while (clock->now() < end) {
            Date next = std::min({clock->alarm().value_or(end), nextBeat, end});
            clock->advanceTo(next);
            if (next == nextBeat) {
                desk.store.touchHeartbeat(next);
                nextBeat = next.adding(30);
            }
            ++wakes;
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!firstMinute && clock->now().since(start) >= 60) {
                firstMinute = true;
                rssFirst = bench::residentKiB();
            }
        }
        cpu = bench::processCPUSeconds() - before;
        rssLast = bench::residentKiB();
    }
    QCoreApplication::instance()->removeEventFilter(&watch);
    state.counters["simulated_minutes"] = minutes;
    state.counters["cpu_seconds"] = cpu;
    state.counters["cpu_percent_of_one_core"] = cpu / (60.0 * minutes) * 100;
    state.counters["wakes"] = wakes;
    state.counters["reloads"] = host.reloadCount();
    state.counters["paints"] = watch.paints;
    state.counters["rss_first_minute_kib"] = rssFirst;
    state.counters["rss_last_kib"] = rssLast;
    state.counters["rss_growth_kib"] = rssLast - rssFirst;
}
BENCHMARK(BM_IdleTenMinutesSimulated)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
