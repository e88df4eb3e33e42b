// The application as a user runs it, on a desktop of its own (Xvfb, openbox, trayer): how long until
// its icon sits in the tray; how much of one core it uses over a minute with the popover closed and
// with it open (the model polls every 10 s closed, every 1.5 s open); and its resident memory after
// the first minute and after ten minutes of polling with the popover open, where growth would show.
// The durations can be shortened for a quick look:
//   RUVO_BENCH_CPU_SECONDS (60), RUVO_BENCH_RSS_FIRST_SECONDS (60), RUVO_BENCH_RSS_LAST_SECONDS (600).
#include "ProcessCore/System/ProcFS.h"

#include "Support/TemporaryFolder.h"
#include "Support/XSession.h"

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace {

using namespace ruvo;
using Clock = std::chrono::steady_clock;
using testing::XSession;

double setting(const char* name, double fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atof(value) : fallback;
}

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "ruvo_app_shell_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// CPU seconds a process has used, user and system; zero when it cannot be read.
double cpuSeconds(qint64 pid) {
    char path[32];
    char text[2048];
    std::snprintf(path, sizeof path, "%lld/stat", static_cast<long long>(pid));
    ssize_t length = ProcFS::readSmall(path, text, sizeof text);
    auto stat = length > 0 ? ProcFS::parseStat(std::string_view(text, static_cast<size_t>(length))) : std::nullopt;
    if (!stat) return 0;
    return static_cast<double>(stat->userTicks + stat->systemTicks) /
           static_cast<double>(ProcFS::clockTicksPerSecond());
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
    explicit RunningApp(XSession& session) : session_(session) {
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
        process_.start(RUVO_PROGRAM, {});
        process_.waitForStarted(10000);
    }
    ~RunningApp() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    qint64 pid() const { return process_.processId(); }
    // Seconds from the start until the icon was seen embedded; negative when it never was.
    double waitForIcon() {
        if (!XSession::eventually([&] { return session_.trayIcon(pid()).has_value(); }, std::chrono::seconds(60)))
            return -1;
        return std::chrono::duration<double>(Clock::now() - started_).count();
    }
    bool openPopover() {
        QProcess second;
        second.setProcessEnvironment(environment_);
        second.start(RUVO_PROGRAM, {"ruvo://open"});
        if (!second.waitForFinished(60000) || second.exitCode() != 0) return false;
        return XSession::eventually([&] { return session_.window(pid(), "Ruvo").has_value(); });
    }

private:
    XSession& session_;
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

// CPU use over the measuring time, in percent of one core, after a settling pause.
void CPUUse(benchmark::State& state, bool popoverOpen) {
    auto session = desktop(state);
    if (!session) return;
    double seconds = setting("RUVO_BENCH_CPU_SECONDS", 60);
    for (auto _ : state) {
        RunningApp app(*session);
        if (app.waitForIcon() < 0 || (popoverOpen && !app.openPopover())) {
            state.SkipWithError("the application did not come up");
            return;
        }
        // The first refreshes and the start-up's own work are not what is measured.
        sleepFor(15);
        double before = cpuSeconds(app.pid());
        auto start = Clock::now();
        sleepFor(seconds);
        double used = cpuSeconds(app.pid()) - before;
        double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        state.counters["cpu_percent_of_one_core"] = 100 * used / elapsed;
        state.counters["cpu_seconds"] = used;
    }
}
void CPUWithPopoverClosed(benchmark::State& state) { CPUUse(state, false); }
void CPUWithPopoverOpen(benchmark::State& state) { CPUUse(state, true); }
BENCHMARK(CPUWithPopoverClosed)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(CPUWithPopoverOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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

} // namespace
