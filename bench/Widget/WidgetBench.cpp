// The widget program:
// - in this process, its host and view over a container in a folder of the benchmark's own: from the
//   application's reload notification to the repainted widget (wall and main-thread CPU time);
// - the real program at rest on a desktop of its own beside the real application (see
//   BM_AtRestBesideTheApplication): the share of one core it uses and the threads it starts.
#include "Base/FileVersion.h"
#include "ProcessCore/System/ProcFS.h"
#include "SharedState/DarwinNotification.h"
#include "SharedState/SharedConstants.h"
#include "SharedState/SharedStore.h"
#include "Widget/DesktopWidget.h"

#include "Support/CPUTime.h"
#include "Support/OffscreenApplication.h"
#include "Support/PrivateHome.h"
#include "Support/ProcessCPU.h"
#include "Support/TemporaryFolder.h"
#include "Support/XSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace ruvo;
using Clock = std::chrono::steady_clock;

double setting(const char* name, double fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atof(value) : fallback;
}

QString program(const char* variable, const char* built) {
    const char* chosen = std::getenv(variable);
    return QString(chosen && *chosen ? chosen : built);
}

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Whether this machine lets us make a PID namespace with its own /proc.
bool canIsolate() {
    QProcess probe;
    probe.start("unshare", {"-p", "-f", "--mount-proc", "true"});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// A program the benchmark started, ended with the object: asked first, then killed.
class Child {
public:
    explicit Child(const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
    }
    ~Child() {
        if (process_.state() == QProcess::NotRunning) return;
        // unshare passes no signal on; its end takes the namespace's first process, and so all in it, along.
        if (process_.program() == "unshare")
            ::kill(pid_t(process_.processId()), SIGKILL);
        else
            process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void start(const QString& program, const QStringList& arguments) {
        process_.start(program, arguments);
        process_.waitForStarted(10000);
    }
    qint64 pid() const { return process_.processId(); }
    bool hasEnded() const { return ::kill(pid_t(process_.processId()), 0) != 0; }

private:
    QProcess process_;
};

// The same CPU time to the nanosecond, from the process's CPU clock (the ticks of /proc/<pid>/stat are 10 ms, a
// tenth of the target over two minutes); negative when it cannot be read.
double cpuClockSeconds(qint64 pid) {
    clockid_t clock{};
    timespec now{};
    if (::clock_getcpuclockid(pid_t(pid), &clock) != 0 || ::clock_gettime(clock, &now) != 0) return -1;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A field of /proc/<pid>/status (or of one of its threads) as a number; zero when it is missing.
double statusField(const std::string& path, std::string_view name) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':')
            return std::atof(line.c_str() + name.size() + 1);
    return 0;
}

double residentKiB(qint64 pid) { return statusField("/proc/" + std::to_string(pid) + "/status", "VmRSS"); }

// The main thread's CPU time in milliseconds, to the nanosecond (the first field of its schedstat).
double mainThreadCPUMilliseconds(qint64 pid) {
    std::string id = std::to_string(pid);
    std::ifstream in("/proc/" + id + "/task/" + id + "/schedstat");
    double nanoseconds = 0;
    in >> nanoseconds;
    return nanoseconds / 1e6;
}

// How often the main thread went to sleep and was woken (voluntary context switches).
double mainThreadWakes(qint64 pid) {
    std::string id = std::to_string(pid);
    return statusField("/proc/" + id + "/task/" + id + "/status", "voluntary_ctxt_switches");
}

// The ids of the process's threads.
std::set<std::string> threadsOf(qint64 pid) {
    std::set<std::string> ids;
    std::string path = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* tasks = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.') ids.insert(entry->d_name);
        ::closedir(tasks);
    }
    return ids;
}

std::optional<FileVersion> versionOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return FileVersion::of(st);
}

bool heartbeatIsFresh(const std::string& container) {
    return SharedStore(container).appStatus(Date::now()) == SharedStore::AppStatus::running;
}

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

// The real program at rest, as a user runs it: `ruvo-widget --family extraLarge` on a desktop of its own (Xvfb,
// openbox) beside the real application, which publishes its snapshot when what it shows changes and beats every
// 30 s. The application runs among ten items and 200 idle processes (the application benchmark's item host); where
// PID namespaces can be made, in one of its own, so that what the rest of the machine does never reaches its
// snapshot and nothing changes: the widget at rest. Once the widget has shown itself and settled, over the measuring
// time: the widget's CPU seconds (user and system, every thread, also those that ended: what the widget itself used,
// however loaded the machine is) as a share of one core, from its CPU clock to the nanosecond and from
// /proc/<pid>/stat in whole 10 ms ticks, and its main thread's; the threads it started (ids that appear in
// /proc/<pid>/task, looked at five times a second); its main thread's wake-ups; its resident memory at the start and
// the end; and the application's publications. Target: below 0.05 % of one core, no thread started.
// RUVO_BENCH_WIDGET_SECONDS (120) sets the measuring time. RUVO_BENCH_WIDGET_ISOLATED=0 lets the application see the
// whole machine (on a busy one it then publishes often). RUVO_BENCH_WIDGET_PROGRAM and RUVO_BENCH_PROGRAM run other
// builds of the widget and the application (earlier ones, to compare).
void BM_AtRestBesideTheApplication(benchmark::State& state) {
    bench::offscreenApplication("ruvo_widget_bench");
    const double seconds = std::max(10.0, setting("RUVO_BENCH_WIDGET_SECONDS", 120));
    std::string reason;
    auto session = testing::XSession::start(reason);
    if (!session) {
        state.SkipWithError(("no desktop: " + reason).c_str());
        return;
    }
    for (auto _ : state) {
        testing::TemporaryFolder home("ruvo-widget-bench-home");
        QProcessEnvironment environment = session->environment();
        testing::usePrivateHome(environment, home);
        const std::string container = home / ("data/" + std::string(SharedConstants::appGroupIdentifier));

        Child application(environment);
        const bool isolated = setting("RUVO_BENCH_WIDGET_ISOLATED", 1) != 0 && canIsolate();
        QStringList host{RUVO_ITEM_HOST, QString::fromStdString(home / "projects"), "200",
                         program("RUVO_BENCH_PROGRAM", RUVO_PROGRAM)};
        if (isolated)
            application.start("unshare", QStringList{"-p", "-f", "--mount-proc", "--kill-child=SIGKILL"} + host);
        else
            application.start(host.front(), host.mid(1));
        if (!testing::XSession::eventually(
                [&] { return std::filesystem::exists(container + "/snapshot.json") && heartbeatIsFresh(container); },
                std::chrono::seconds(120))) {
            state.SkipWithError("the application did not publish");
            return;
        }

        Child widget(environment);
        widget.start(program("RUVO_BENCH_WIDGET_PROGRAM", RUVO_WIDGET_PROGRAM),
                     {"--family", "extraLarge", "--instance", "bench"});
        const qint64 pid = widget.pid();
        if (!testing::XSession::eventually([&] { return session->window(pid, "Ruvo").has_value(); },
                                           std::chrono::seconds(60))) {
            state.SkipWithError("the widget's window did not show");
            return;
        }
        // Its first entries, the first paints and the application's first publications are not what is measured.
        sleepFor(20);

        const double cpuBefore = bench::processCPUSeconds(pid);
        const double clockBefore = cpuClockSeconds(pid);
        const double mainBefore = mainThreadCPUMilliseconds(pid);
        const double wakesBefore = mainThreadWakes(pid);
        const double rssFirst = residentKiB(pid);
        std::set<std::string> threads = threadsOf(pid);
        const size_t threadsAtStart = threads.size();
        std::optional<FileVersion> published = versionOf(container + "/snapshot.json");
        int publications = 0;
        const auto start = Clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (auto& id : threadsOf(pid)) threads.insert(id);
            auto now = versionOf(container + "/snapshot.json");
            if (now && !(published && *now == *published)) ++publications;
            if (now) published = now;
        }
        const double used = bench::processCPUSeconds(pid) - cpuBefore;
        const double clockAfter = cpuClockSeconds(pid);
        const double mainUsed = mainThreadCPUMilliseconds(pid) - mainBefore;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (widget.hasEnded()) {
            state.SkipWithError("the widget ended while it was measured");
            return;
        }
        state.SetIterationTime(elapsed);
        state.counters["isolated"] = isolated ? 1 : 0;
        state.counters["seconds"] = elapsed;
        state.counters["cpu_seconds_in_ticks"] = used;
        state.counters["cpu_percent_of_one_core_in_ticks"] = 100 * used / elapsed;
        if (clockBefore >= 0 && clockAfter >= 0) {
            state.counters["cpu_seconds"] = clockAfter - clockBefore;
            state.counters["cpu_percent_of_one_core"] = 100 * (clockAfter - clockBefore) / elapsed;
        }
        state.counters["main_thread_cpu_ms"] = mainUsed;
        state.counters["main_thread_percent_of_one_core"] = mainUsed / 1e3 / elapsed * 100;
        state.counters["threads_started"] = double(threads.size() - threadsAtStart);
        state.counters["threads_at_end"] = double(threadsOf(pid).size());
        state.counters["main_thread_wakes_per_minute"] = (mainThreadWakes(pid) - wakesBefore) * 60 / elapsed;
        state.counters["publications"] = publications;
        state.counters["rss_first_kib"] = rssFirst;
        state.counters["rss_last_kib"] = residentKiB(pid);
    }
}
BENCHMARK(BM_AtRestBesideTheApplication)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
