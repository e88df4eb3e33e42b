// The widget's commands as the real application carries them out: `ruvo` runs offscreen in a home of its own, and
// this program writes stop commands into the shared container and posts the command notification exactly as the
// widget's button does. Each benchmark starts the application anew.
//   FloodAfterALargeDrain: 10,000 commands for unknown items are drained, then 100,000 notifications are posted
//     while the application's socket is asked every 50 ms whether it answers; the slowest answer (target: within
//     2 s) and how many were answered.
//   StopBehindABacklog: 10,000 commands for unknown items, and 1 s later a stop of a real listener; seconds from
//     that stop's notification to the listener's end (target: within 5 s).
//   StopBehindASlowStop: a stop of a listener that ignores SIGTERM (so forced once the 5 s grace period is over),
//     and 1 s later a stop of a plain listener; seconds from the second notification to the plain listener's end
//     (target: within 2 s), and from the first to the end of the one that ignores SIGTERM.
// The listeners are python3 processes on loopback ports, each in a session of its own.
// RUVO_BENCH_PROGRAM runs another build of the program (an earlier one, to compare).
#include "App/SingleInstance.h"
#include "Base/Uuid.h"
#include "Platform/PrivateFolder.h"
#include "SharedState/DarwinNotification.h"
#include "SharedState/SharedConstants.h"
#include "SharedState/SharedStore.h"
#include "SharedState/WidgetCommand.h"

#include "Support/Eventually.h"
#include "Support/OffscreenApplication.h"
#include "Support/PrivateHome.h"
#include "Support/TemporaryFolder.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ruvo;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::eventually;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A free loopback port, as the kernel picks one.
uint16_t freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A server listening on a loopback port in a session of its own, so that a stop of its process group reaches
// nothing else; its end is seen by a thread that waits for it.
class Listener {
public:
    Listener(uint16_t port, bool ignoresTerm) : port_(port) {
        std::string script = "import signal, socket, time\n";
        if (ignoresTerm) script += "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n";
        script += "s = socket.socket()\ns.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                  "s.bind(('127.0.0.1', " +
                  std::to_string(port) + "))\ns.listen()\ntime.sleep(100000)\n";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::execlp("python3", "python3", "-c", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ended_ = std::async(std::launch::async, [pid = pid_] {
                     int status = 0;
                     ::waitpid(pid, &status, 0);
                     return Clock::now();
                 }).share();
    }
    ~Listener() {
        if (ended_.wait_for(0s) != std::future_status::ready) ::kill(pid_, SIGKILL);
        ended_.wait();
    }
    uint16_t port() const { return port_; }
    // When it ended; absent when it has not within the limit.
    std::optional<Clock::time_point> end(std::chrono::seconds limit) {
        if (ended_.wait_for(limit) != std::future_status::ready) return std::nullopt;
        return ended_.get();
    }

private:
    uint16_t port_;
    pid_t pid_;
    std::shared_future<Clock::time_point> ended_;
};

// The application, offscreen, with a home of its own; this process takes the same home, so that its commands,
// notifications and questions reach it.
class RunningApp {
public:
    RunningApp() {
        bench::offscreenApplication("ruvo_widget_command_bench");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        testing::usePrivateHome(environment, folder_);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            ::setenv(name, environment.value(name).toUtf8().constData(), 1);
        process_.setProcessEnvironment(environment);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        const char* chosen = std::getenv("RUVO_BENCH_PROGRAM");
        process_.start(chosen && *chosen ? QString(chosen) : QString(RUVO_PROGRAM), {});
        process_.waitForStarted(10000);
        store_ = SharedStore::appGroup(SharedConstants::appGroupIdentifier);
    }
    ~RunningApp() {
        process_.terminate();
        if (!process_.waitForFinished(15000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Seconds the application took to answer one question on its socket; absent when it did not within 10 s.
    std::optional<double> ask() {
        auto folder = PrivateFolder::runtimeFolder();
        if (!folder) return std::nullopt;
        auto start = Clock::now();
        // A link the application takes and ignores.
        auto answer = SingleInstance::handOver(*folder, {"ruvo://debug"}, std::chrono::milliseconds(10000));
        if (!answer) return std::nullopt;
        return secondsSince(start);
    }
    bool answers() {
        return eventually([&] { return ask().has_value(); }, 60s);
    }

    // As the widget's button: the command file, then the notification.
    void stop(const std::string& id) {
        store_->enqueue(WidgetCommand(id, WidgetCommand::Action::stop));
        DarwinNotification::post(SharedConstants::commandNotification);
    }
    // Commands for items the application does not know, then one notification.
    void backlog(int count) {
        for (int i = 0; i < count; ++i)
            store_->enqueue(WidgetCommand("unknown-" + std::to_string(i), WidgetCommand::Action::stop));
        DarwinNotification::post(SharedConstants::commandNotification);
    }
    bool commandsDrained() {
        std::error_code error;
        return std::filesystem::is_empty(store_->root() + "/commands", error) && !error;
    }
    // The id the application publishes for the item listening on the port, once it does.
    std::optional<std::string> itemOn(uint16_t port) {
        std::optional<std::string> found;
        eventually(
            [&] {
                for (const auto& item : store_->readSnapshot().items)
                    if (item.port == port && item.isRunning) found = item.id;
                return found.has_value();
            },
            60s);
        return found;
    }
    bool ready() const { return store_.has_value() && process_.state() == QProcess::Running; }

private:
    testing::TemporaryFolder folder_{"ruvo-widget-commands"};
    QProcess process_;
    std::optional<SharedStore> store_;
};

void FloodAfterALargeDrain(benchmark::State& state) {
    for (auto _ : state) {
        RunningApp app;
        if (!app.ready() || !app.answers()) {
            state.SkipWithError("the application did not come up");
            return;
        }
        app.backlog(10000);
        if (!eventually([&] { return app.commandsDrained(); }, 120s)) {
            state.SkipWithError("the commands were not drained");
            return;
        }
        std::atomic<bool> flooding{true};
        std::vector<double> answers;
        int unanswered = 0;
        std::thread prober([&] {
            auto next = Clock::now();
            while (flooding) {
                if (auto seconds = app.ask())
                    answers.push_back(*seconds);
                else
                    ++unanswered;
                next += 50ms;
                std::this_thread::sleep_until(std::max(next, Clock::now()));
            }
        });
        auto start = Clock::now();
        for (int i = 0; i < 100000; ++i) DarwinNotification::post(SharedConstants::commandNotification);
        double posting = secondsSince(start);
        // What the flood handed the application has been read by now, or shows as a late answer.
        std::this_thread::sleep_for(2s);
        flooding = false;
        prober.join();
        state.SetIterationTime(secondsSince(start));
        state.counters["posting_seconds"] = posting;
        state.counters["answers"] = double(answers.size());
        state.counters["unanswered"] = unanswered;
        state.counters["slowest_answer_seconds"] =
            answers.empty() ? -1 : *std::max_element(answers.begin(), answers.end());
    }
}
BENCHMARK(FloodAfterALargeDrain)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void StopBehindABacklog(benchmark::State& state) {
    for (auto _ : state) {
        RunningApp app;
        Listener listener(freePort(), false);
        if (!app.ready() || !app.answers()) {
            state.SkipWithError("the application did not come up");
            return;
        }
        auto id = app.itemOn(listener.port());
        if (!id) {
            state.SkipWithError("the listener was not listed");
            return;
        }
        app.backlog(10000);
        std::this_thread::sleep_for(1s);
        app.stop(*id);
        auto told = Clock::now();
        auto ended = listener.end(60s);
        state.SetIterationTime(secondsSince(told));
        state.counters["stop_seconds"] = ended ? std::chrono::duration<double>(*ended - told).count() : -1;
    }
}
BENCHMARK(StopBehindABacklog)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void StopBehindASlowStop(benchmark::State& state) {
    for (auto _ : state) {
        RunningApp app;
        Listener slow(freePort(), true);
        Listener plain(freePort(), false);
        if (!app.ready() || !app.answers()) {
            state.SkipWithError("the application did not come up");
            return;
        }
        auto slowID = app.itemOn(slow.port());
        auto plainID = app.itemOn(plain.port());
        if (!slowID || !plainID) {
            state.SkipWithError("the listeners were not listed");
            return;
        }
        app.stop(*slowID);
        auto slowTold = Clock::now();
        std::this_thread::sleep_for(1s);
        app.stop(*plainID);
        auto plainTold = Clock::now();
        auto plainEnded = plain.end(60s);
        auto slowEnded = slow.end(60s);
        state.SetIterationTime(secondsSince(slowTold));
        state.counters["second_stop_seconds"] =
            plainEnded ? std::chrono::duration<double>(*plainEnded - plainTold).count() : -1;
        state.counters["first_stop_seconds"] =
            slowEnded ? std::chrono::duration<double>(*slowEnded - slowTold).count() : -1;
    }
}
BENCHMARK(StopBehindASlowStop)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
