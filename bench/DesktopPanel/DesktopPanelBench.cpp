// The desktop panel's content over a model of 60 items (40 node scripts, 20 databases) and three Claude sessions:
// the panel made and shown until its first paint, and a press of the layout button with the window taking the other
// width, until the new layout has faded in and settled. For each, the main thread's longest hold of the event loop
// ("longest_hold_cpu_ms", its own CPU time; "longest_hold_wall_ms", also the moments the machine gives it no core)
// and the CPU time of the first paint and of the switch itself (the press and the resize, without the fade that
// follows). Target: no hold above 50 ms.
#include "AppModel/AppModel.h"
#include "AppModel/ScriptedRegistry.h"
#include "AppModel/TestItems.h"
#include "AppModel/VirtualClock.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Views/DesktopPanelGlass.h"
#include "AppUI/Views/DesktopPanelView.h"
#include "AppUI/Views/ViewContext.h"
#include "Persistence/Store.h"

#include "Support/CPUTime.h"
#include "Support/LoopWatch.h"
#include "Support/OffscreenApplication.h"
#include "Support/TemporaryFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace ruvo;
using bench::LoopWatch;
using bench::threadCPUMilliseconds;

constexpr int scriptCount = 40;
constexpr int databaseCount = 20;
constexpr int narrowWidth = 374;
constexpr int wideWidth = 749;
constexpr int height = 700;

QApplication& application() { return bench::offscreenApplication("ruvo-desktop-panel-bench"); }

// Counts the paints of one widget and its children.
class PaintWatch : public QObject {
public:
    PaintWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) ++paints;
        return false;
    }
};

struct Fixture {
    testing::TemporaryFolder home{"ruvo-desktop-panel-bench"};
    std::shared_ptr<testing::VirtualClock> clock = std::make_shared<testing::VirtualClock>(Date{1'750'000'000});
    std::shared_ptr<testing::ScriptedRegistry> registry = std::make_shared<testing::ScriptedRegistry>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AnimationTimeline> timeline;

    Fixture() {
        application();
        timeline = std::make_unique<AnimationTimeline>();
        RegistrySnapshot snapshot;
        for (int i = 0; i < scriptCount; ++i) {
            auto item =
                testing::makeItem("app-" + std::to_string(i), ProcessCategory::node, 1000 + i, {uint16_t(3000 + i)});
            // A few started by the first session: its links.
            if (i % 10 == 0) item.claudeSessionID = "session-1";
            snapshot.items.push_back(item);
        }
        for (int i = 0; i < databaseCount; ++i)
            snapshot.items.push_back(testing::makeItem("db-" + std::to_string(i), ProcessCategory::database, 2000 + i,
                                                       {uint16_t(6000 + i)}));
        for (int i = 1; i <= 3; ++i) {
            ClaudeSession session("session-" + std::to_string(i),
                                  i < 3 ? ClaudeSession::State::working : ClaudeSession::State::ended);
            session.sessionID = session.id;
            session.title = "Session " + std::to_string(i);
            session.workingDirectory = "/tmp/app-" + std::to_string(i);
            if (i < 3) session.process = ProcessReference{9000 + i, Date{1'749'990'000}};
            snapshot.claudeSessions.push_back(session);
        }
        snapshot.claudeTokens = {120'000, 900'000};
        registry->setSnapshot(snapshot);
        AppModelOptions options;
        options.clock = clock;
        options.homeDirectory = home.path();
        options.logDirectory = home / "logs";
        options.fetchPlanUsage = [](const std::string&) {
            return ClaudePlanUsageClient::Result(std::unexpected(ClaudePlanUsageClient::Failure::noCredentials));
        };
        model = std::make_unique<AppModel>(registry, std::make_shared<Store>(std::nullopt),
                                           Preferences(home / "preferences.json"), options);
        auto task = model->refresh();
        while (!task.isReady()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

Fixture& fixture() {
    static Fixture* made = new Fixture;
    return *made;
}

// The panel as its window holds it: the glass with the view on it.
struct Panel {
    ViewContext context;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    DesktopPanelView* view;

    explicit Panel(Fixture& f) : context(*f.model, *f.timeline) {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* glass = new DesktopPanelGlass;
        glass->setEnvironment(&context.environment());
        view = new DesktopPanelView(
            context, [] {}, [] {}, glass);
        layout->addWidget(glass);
        window->resize(narrowWidth, height);
    }
    ~Panel() { window.reset(); }
};

// Runs the event loop until `done` holds; false after two seconds.
template <typename Done>
bool until(Done&& done) {
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 2000) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void BM_DesktopPanelFirstPaint(benchmark::State& state) {
    Fixture& f = fixture();
    LoopWatch loop;
    double cpuSum = 0, holdLongest = 0, wallHoldLongest = 0;
    for (auto _ : state) {
        std::unique_ptr<Panel> panel;
        PaintWatch watch;
        loop.reset();
        double cpu = threadCPUMilliseconds();
        // Made and shown in one turn of the loop, as the controller does.
        QTimer::singleShot(0, [&] {
            panel = std::make_unique<Panel>(f);
            panel->window->show();
        });
        if (!until([&] { return panel && watch.paints > 0; })) state.SkipWithError("the panel was never painted");
        loop.mark();
        cpuSum += threadCPUMilliseconds() - cpu;
        holdLongest = std::max(holdLongest, loop.longestCPU());
        wallHoldLongest = std::max(wallHoldLongest, loop.longestWall());
        state.PauseTiming();
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["first_paint_cpu_ms"] = cpuSum / double(state.iterations());
    state.counters["longest_hold_cpu_ms"] = holdLongest;
    state.counters["longest_hold_wall_ms"] = wallHoldLongest;
    state.counters["rows"] = double(f.model->rows().size());
}
BENCHMARK(BM_DesktopPanelFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// A press of the layout button: the view switches at once and the host takes the other width (in one step: the
// window's own animation is the controller's), then the new layout fades in and, half a second on, settles.
void BM_DesktopPanelLayoutChange(benchmark::State& state) {
    Fixture& f = fixture();
    Panel panel(f);
    panel.window->show();
    until([&] { return !panel.view->isLayoutFading(); });
    LoopWatch loop;
    double cpuSum = 0, holdLongest = 0, wallHoldLongest = 0;
    for (auto _ : state) {
        PaintWatch watch;
        loop.reset();
        bool wide = panel.view->isWide();
        QTimer::singleShot(0, [&] {
            double cpu = threadCPUMilliseconds();
            panel.view->toggleLayout();
            panel.window->resize(wide ? narrowWidth : wideWidth, height);
            cpuSum += threadCPUMilliseconds() - cpu;
        });
        if (!until([&] {
                return panel.view->isWide() != wide && watch.paints > 0 && !panel.view->isLayoutFading() &&
                       !panel.view->pendingWide();
            }))
            state.SkipWithError("the layout never settled");
        loop.mark();
        holdLongest = std::max(holdLongest, loop.longestCPU());
        wallHoldLongest = std::max(wallHoldLongest, loop.longestWall());
    }
    state.counters["switch_cpu_ms"] = cpuSum / double(state.iterations());
    state.counters["longest_hold_cpu_ms"] = holdLongest;
    state.counters["longest_hold_wall_ms"] = wallHoldLongest;
}
BENCHMARK(BM_DesktopPanelLayoutChange)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace
