// What one whole refresh costs next to the warm process scan it starts with, over a few hundred
// processes that the benchmark starts: plain children (one in ten listening on a port), children
// named like node scripts and children named like a database server.
#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/ProcessRegistry.h"
#include "ProcessCore/Providers/DatabaseProvider.h"
#include "ProcessCore/Providers/ListeningServerProvider.h"
#include "ProcessCore/Providers/NodeProvider.h"
#include "ProcessCore/System/ProcessScanner.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace ruvo;

constexpr int childCount = 300;
constexpr int listenerEvery = 10;
constexpr int scriptCount = 20;
constexpr int databaseCount = 10;

// The children live until the benchmark ends: the forked ones wait for the end of a pipe that only
// the benchmark holds open, the named ones are sleeps that the benchmark kills.
class Population {
public:
    Population() {
        int ends[2];
        if (pipe(ends) != 0) std::abort();
        for (int i = 0; i < childCount; ++i) {
            pid_t pid = fork();
            if (pid < 0) std::abort();
            if (pid == 0) {
                close(ends[1]);
                if (i % listenerEvery == 0) listenOnLoopback();
                char byte;
                while (read(ends[0], &byte, 1) != 0) {
                }
                _exit(0);
            }
            forked.push_back(pid);
        }
        close(ends[0]);
        keepAlive = ends[1];
        for (int i = 0; i < scriptCount; ++i) spawnSleep("node", {"npm_lifecycle_event=dev"});
        for (int i = 0; i < databaseCount; ++i) spawnSleep("redis-server", {});
        // Processes younger than the scanner's settle interval are read in full on every scan;
        // the figures are for the steady state.
        std::this_thread::sleep_for(std::chrono::duration<double>(ProcessScanner::settleInterval + 0.5));
    }

    ~Population() {
        close(keepAlive);
        for (pid_t pid : named) kill(pid, SIGKILL);
        for (pid_t pid : forked) waitpid(pid, nullptr, 0);
        for (pid_t pid : named) waitpid(pid, nullptr, 0);
    }

private:
    static void listenOnLoopback() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) _exit(1);
    }

    void spawnSleep(std::string name, std::vector<std::string> extra) {
        std::string seconds = "100000";
        std::vector<char*> argv{name.data(), seconds.data(), nullptr};
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
        environment.insert(environment.end(), extra.begin(), extra.end());
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv.data(), envp.data()) != 0) std::abort();
        named.push_back(pid);
    }

    std::vector<pid_t> forked;
    std::vector<pid_t> named;
    int keepAlive = -1;
};

void ensurePopulation() {
    static Population population;
}

// An empty home, so that the Claude scan finds no transcripts of the machine's user.
const std::string& emptyHome() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ruvo-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return folder;
}

std::unique_ptr<ProcessRegistry> makeRegistry() {
    LocalProcessControl control{ProcessTerminator(), LoginShellLauncher(emptyHome() + "/logs")};
    return std::make_unique<ProcessRegistry>(
        std::vector<std::shared_ptr<ProcessProvider>>{std::make_shared<NodeProvider>(control),
                                                      std::make_shared<DatabaseProvider>(control),
                                                      std::make_shared<ListeningServerProvider>(control)},
        emptyHome());
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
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
        double before = cpuSeconds();
        benchmark::DoNotOptimize(scanner.scan());
        double between = cpuSeconds();
        benchmark::DoNotOptimize(registry->refresh());
        scanSeconds += between - before;
        refreshSeconds += cpuSeconds() - between;
    }
    state.counters["scan_ms"] = benchmark::Counter(scanSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["refresh_ms"] = benchmark::Counter(refreshSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = refreshSeconds / scanSeconds;
}
BENCHMARK(BM_RefreshOverWarmScan)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
