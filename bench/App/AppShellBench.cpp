// The application as a user runs it, on a desktop of its own (Xvfb, openbox, trayer): how long until
// its icon sits in the tray; how much of one core it uses over a minute with the popover closed and
// with it open (the model polls every 10 s closed, every 1.5 s open); and its resident memory after
// the first minute and after ten minutes of polling with the popover open, where growth would show.
// The same with ten running items (node scripts, databases, listening servers: real processes that the
// item host starts, see ItemHost.cpp), whose glyphs move while the popover is open: CPU over a minute and
// resident memory over 30 minutes open. Open over the ten items, it is measured beside the floor for that
// much motion in a Qt window: a bare Qt program with ten small looping animations (MotionFloor.cpp). Where PID
// namespaces can be made, the application and its items run in one of their own, so that it finds these ten
// items and nothing else that runs on the machine.
// RUVO_BENCH_PROGRAM runs another build of the program (an earlier one, to compare).
// The durations can be shortened for a quick look:
//   RUVO_BENCH_CPU_SECONDS (60), RUVO_BENCH_RSS_FIRST_SECONDS (60), RUVO_BENCH_RSS_LAST_SECONDS (600),
//   RUVO_BENCH_ITEMS_CPU_SECONDS (60), RUVO_BENCH_ITEMS_RSS_SECONDS (1800).
// RUVO_BENCH_FLOOR_RATES sets the floor rows' frames per second (see MotionFloor.cpp); by default those of the ten
// items' glyphs: three servers' waves at 30, three databases' pulses at 15, four node scripts' still leaves.
#include "ProcessCore/System/ProcFS.h"

#include "Support/ProcessCPU.h"
#include "Support/TemporaryFolder.h"
#include "Support/XSession.h"

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <signal.h>

namespace {

using namespace ruvo;
using Clock = std::chrono::steady_clock;
using testing::XSession;

double setting(const char* name, double fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atof(value) : fallback;
}

QString program() {
    const char* chosen = std::getenv("RUVO_BENCH_PROGRAM");
    return chosen && *chosen ? QString(chosen) : QString(RUVO_PROGRAM);
}

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "ruvo_app_shell_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The main thread's CPU seconds, user and system; zero when they cannot be read.
double mainThreadCPUSeconds(qint64 pid) {
    char path[64];
    char text[2048];
    std::snprintf(path, sizeof path, "%lld/task/%lld/stat", static_cast<long long>(pid), static_cast<long long>(pid));
    ssize_t length = ProcFS::readSmall(path, text, sizeof text);
    auto stat = length > 0 ? ProcFS::parseStat(std::string_view(text, static_cast<size_t>(length))) : std::nullopt;
    if (!stat) return 0;
    return static_cast<double>(stat->userTicks + stat->systemTicks) /
           static_cast<double>(ProcFS::clockTicksPerSecond());
}

// The children of a process, read from /proc.
std::vector<qint64> childrenOf(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<qint64> result;
    for (qint64 child = 0; in >> child;) result.push_back(child);
    return result;
}

std::string commandName(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// The process's id in its own PID namespace (the last field of NSpid), which is what it writes into its
// windows; the id itself when there is no such line.
qint64 innermostPid(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("NSpid:")) {
            std::istringstream fields(line.substr(6));
            qint64 last = pid;
            for (qint64 value = 0; fields >> value;) last = value;
            return last;
        }
    return pid;
}

// Whether this machine lets us make a PID namespace with its own /proc.
bool canIsolate() {
    static const bool result = [] {
        QProcess probe;
        probe.start("unshare", {"-p", "-f", "--mount-proc", "true"});
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }();
    return result;
}

double residentKiB(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmRSS:")) return std::atof(line.c_str() + 6);
    return 0;
}

// One run of the application with folders of its own, ended with the object.
class RunningApp {
public:
    enum class Items { none, ten };

    explicit RunningApp(XSession& session, Items items = Items::none) : session_(session), items_(items) {
        environment_ = session.environment();
        for (auto [name, relative] : {std::pair{"HOME", ""},
                                      {"XDG_DATA_HOME", "/data"},
                                      {"XDG_CONFIG_HOME", "/config"},
                                      {"XDG_STATE_HOME", "/state"},
                                      {"XDG_CACHE_HOME", "/cache"},
                                      {"XDG_RUNTIME_DIR", "/runtime"}}) {
            std::filesystem::create_directories(folder_.path() + relative);
            environment_.insert(name, QString::fromStdString(folder_.path() + relative));
        }
        std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
        process_.setProcessEnvironment(environment_);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        started_ = Clock::now();
        if (items_ == Items::none) {
            process_.start(program(), {});
        } else {
            // About two hundred other processes, as on a desktop, for each scan to read.
            QStringList host{RUVO_ITEM_HOST, QString::fromStdString(folder_ / "projects"), "200", program()};
            isolated_ = canIsolate();
            if (isolated_)
                process_.start("unshare", QStringList{"-p", "-f", "--mount-proc", "--kill-child=SIGTERM"} + host);
            else
                process_.start(host.front(), host.mid(1));
        }
        process_.waitForStarted(10000);
    }
    ~RunningApp() {
        if (isolated_) {
            // unshare ignores SIGTERM; its end hands the host a SIGTERM, which it passes on to the application.
            ::kill(pid_t(process_.processId()), SIGKILL);
            if (appPid_ > 0)
                XSession::eventually([&] { return ::kill(pid_t(appPid_), 0) != 0; }, std::chrono::seconds(15));
        } else {
            process_.terminate();
        }
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // The application's process id, as this benchmark sees it; 0 while it is not found.
    qint64 pid() {
        if (items_ == Items::none) return process_.processId();
        if (appPid_ == 0) appPid_ = findApp(process_.processId());
        return appPid_;
    }
    // Seconds from the start until the icon was seen embedded; negative when it never was.
    double waitForIcon() {
        if (!XSession::eventually([&] { return pid() != 0 && session_.trayIcon(windowPid()).has_value(); },
                                  std::chrono::seconds(60)))
            return -1;
        return std::chrono::duration<double>(Clock::now() - started_).count();
    }
    bool openPopover() {
        QProcess second;
        second.setProcessEnvironment(environment_);
        second.start(program(), {"ruvo://open"});
        if (!second.waitForFinished(60000) || second.exitCode() != 0) return false;
        return XSession::eventually([&] { return session_.window(windowPid(), "Ruvo").has_value(); });
    }

private:
    // The process id the application writes into its windows.
    qint64 windowPid() { return innermostPid(pid()); }

    // The descendant of `root` that runs the application; 0 when there is none (yet).
    static qint64 findApp(qint64 root) {
        std::vector<qint64> pending{root};
        while (!pending.empty()) {
            qint64 next = pending.back();
            pending.pop_back();
            if (next != root && commandName(next) == "ruvo") return next;
            for (qint64 child : childrenOf(next)) pending.push_back(child);
        }
        return 0;
    }

    XSession& session_;
    Items items_;
    bool isolated_ = false;
    qint64 appPid_ = 0;
    testing::TemporaryFolder folder_{"ruvo-bench-app"};
    QProcessEnvironment environment_;
    QProcess process_;
    Clock::time_point started_;
};

std::unique_ptr<XSession> desktop(benchmark::State& state) {
    application();
    std::string reason;
    auto session = XSession::start(reason);
    if (!session) state.SkipWithError(("no desktop: " + reason).c_str());
    return session;
}

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

void TimeToTrayIcon(benchmark::State& state) {
    auto session = desktop(state);
    if (!session) return;
    for (auto _ : state) {
        RunningApp app(*session);
        double seconds = app.waitForIcon();
        if (seconds < 0) {
            state.SkipWithError("the icon never embedded");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(TimeToTrayIcon)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU use over `seconds`, in percent of one core, of the whole process and of its main thread.
struct CPUFigure {
    double percent = 0;
    double mainThreadPercent = 0;
    double seconds = 0; // CPU seconds used
    double elapsed = 0;
};
CPUFigure measureCPU(qint64 pid, double seconds) {
    double before = bench::processCPUSeconds(pid);
    double mainBefore = mainThreadCPUSeconds(pid);
    auto start = Clock::now();
    sleepFor(seconds);
    CPUFigure figure;
    figure.seconds = bench::processCPUSeconds(pid) - before;
    double mainUsed = mainThreadCPUSeconds(pid) - mainBefore;
    figure.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    figure.percent = 100 * figure.seconds / figure.elapsed;
    figure.mainThreadPercent = 100 * mainUsed / figure.elapsed;
    return figure;
}

// The floor for this much motion in a Qt window: the bare program of MotionFloor.cpp, ten rows of small
// animations at the rates the glyphs of the ten items move at (GlyphLayerModel), on the same desktop, measured
// the same way; negative when it did not come up.
double floorPercent(XSession& session, double seconds) {
    QProcess floor;
    QProcessEnvironment environment = session.environment();
    // The application sends its window's pixels over the X connection (X11Display); the floor sends them the
    // same way, so that the two differ only in what they paint.
    if (!environment.contains("QT_XCB_NO_MITSHM")) environment.insert("QT_XCB_NO_MITSHM", "1");
    floor.setProcessEnvironment(environment);
    floor.setStandardOutputFile(QProcess::nullDevice());
    floor.setStandardErrorFile(QProcess::nullDevice());
    const char* rates = std::getenv("RUVO_BENCH_FLOOR_RATES");
    floor.start(RUVO_MOTION_FLOOR, {rates && *rates ? QString(rates) : QStringLiteral("30,30,30,15,15,15,0,0,0,0")});
    if (!floor.waitForStarted(10000)) return -1;
    qint64 pid = floor.processId();
    bool shown = session.window(pid, "Ruvo motion floor").has_value() ||
                 XSession::eventually([&] { return session.window(pid, "Ruvo motion floor").has_value(); });
    double percent = -1;
    if (shown) {
        sleepFor(3); // past the start-up's own work
        percent = measureCPU(pid, seconds).percent;
    }
    floor.terminate();
    if (!floor.waitForFinished(10000)) {
        floor.kill();
        floor.waitForFinished(5000);
    }
    return percent;
}

// CPU use over the measuring time, in percent of one core (the whole process and its main thread), after a
// settling pause. With `besideFloor`, the floor program is measured as long right after the application ends.
void CPUUse(benchmark::State& state, bool popoverOpen, RunningApp::Items items, double seconds,
            bool besideFloor = false) {
    auto session = desktop(state);
    if (!session) return;
    for (auto _ : state) {
        CPUFigure figure;
        {
            RunningApp app(*session, items);
            if (app.waitForIcon() < 0 || (popoverOpen && !app.openPopover())) {
                state.SkipWithError("the application did not come up");
                return;
            }
            // The first refreshes and the start-up's own work are not what is measured.
            sleepFor(15);
            figure = measureCPU(app.pid(), seconds);
        }
        state.SetIterationTime(figure.elapsed);
        state.counters["cpu_percent_of_one_core"] = figure.percent;
        state.counters["main_thread_percent_of_one_core"] = figure.mainThreadPercent;
        state.counters["cpu_seconds"] = figure.seconds;
        if (!besideFloor) continue;
        double floor = floorPercent(*session, seconds);
        if (floor <= 0) {
            state.SkipWithError("the floor program did not come up");
            return;
        }
        state.counters["floor_percent_of_one_core"] = floor;
        state.counters["times_the_floor"] = figure.percent / floor;
    }
}
void CPUWithPopoverClosed(benchmark::State& state) {
    CPUUse(state, false, RunningApp::Items::none, setting("RUVO_BENCH_CPU_SECONDS", 60));
}
void CPUWithPopoverOpen(benchmark::State& state) {
    CPUUse(state, true, RunningApp::Items::none, setting("RUVO_BENCH_CPU_SECONDS", 60));
}
void CPUWithTenItemsClosed(benchmark::State& state) {
    CPUUse(state, false, RunningApp::Items::ten, setting("RUVO_BENCH_ITEMS_CPU_SECONDS", 60));
}
// Ten running items whose glyphs move while the popover shows them, beside the floor for that much motion.
// Target: under 1.5 % of one core, and within 1.5 times the floor.
void CPUWithTenItemsOpen(benchmark::State& state) {
    CPUUse(state, true, RunningApp::Items::ten, setting("RUVO_BENCH_ITEMS_CPU_SECONDS", 60), true);
}
BENCHMARK(CPUWithPopoverClosed)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(CPUWithPopoverOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(CPUWithTenItemsClosed)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(CPUWithTenItemsOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void ResidentMemoryWhilePolling(benchmark::State& state) {
    auto session = desktop(state);
    if (!session) return;
    double first = setting("RUVO_BENCH_RSS_FIRST_SECONDS", 60);
    double last = setting("RUVO_BENCH_RSS_LAST_SECONDS", 600);
    for (auto _ : state) {
        RunningApp app(*session);
        if (app.waitForIcon() < 0 || !app.openPopover()) {
            state.SkipWithError("the application did not come up");
            return;
        }
        auto start = Clock::now();
        sleepFor(first);
        double early = residentKiB(app.pid());
        sleepFor(last - first);
        double late = residentKiB(app.pid());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["rss_first_kib"] = early;
        state.counters["rss_last_kib"] = late;
        state.counters["rss_growth_kib"] = late - early;
    }
}
BENCHMARK(ResidentMemoryWhilePolling)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Resident memory with the popover open over ten moving items, read every minute: after the first minute, at the
// half and at the end, and the largest growth over the second half (the first minutes fill caches that then stay).
void ResidentMemoryOpenWithTenItems(benchmark::State& state) {
    auto session = desktop(state);
    if (!session) return;
    double total = std::max(120.0, setting("RUVO_BENCH_ITEMS_RSS_SECONDS", 1800));
    for (auto _ : state) {
        RunningApp app(*session, RunningApp::Items::ten);
        if (app.waitForIcon() < 0 || !app.openPopover()) {
            state.SkipWithError("the application did not come up");
            return;
        }
        auto start = Clock::now();
        std::vector<double> readings; // one a minute
        for (double elapsed = 60; elapsed <= total; elapsed += 60) {
            sleepFor(elapsed - std::chrono::duration<double>(Clock::now() - start).count());
            readings.push_back(residentKiB(app.pid()));
            std::fprintf(stderr, "  %3.0f min: %.0f KiB\n", elapsed / 60, readings.back());
        }
        std::size_t half = readings.size() / 2;
        double secondHalfLowest = *std::min_element(readings.begin() + half, readings.end());
        double secondHalfHighest = *std::max_element(readings.begin() + half, readings.end());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["rss_first_kib"] = readings.front();
        state.counters["rss_half_kib"] = readings[half];
        state.counters["rss_last_kib"] = readings.back();
        state.counters["rss_growth_kib"] = readings.back() - readings.front();
        state.counters["rss_second_half_growth_kib"] = secondHalfHighest - readings[half];
        state.counters["rss_second_half_spread_kib"] = secondHalfHighest - secondHalfLowest;
    }
}
BENCHMARK(ResidentMemoryOpenWithTenItems)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
