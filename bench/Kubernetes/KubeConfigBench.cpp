// Kubeconfig reading over files of 1, 10 and 100 MB, in three shapes:
//   contexts: a real layout with many contexts (100 MB holds about 1.4 million);
//   line:     one long "current-context" line, ASCII with an accented letter now and then;
//   zeros:    zero bytes only.
// First reading: a new cache reads the file (time, and peak memory above what the process held
// before, with the peak as a multiple of the file's size). Second reading: the same cache asked
// again for the unchanged file (microseconds).
#include "ProcessCore/Kubernetes/KubeConfigCache.h"
#include "Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

using ruvo::KubeConfigCache;

enum Shape : int64_t { contexts, line, zeros };
const char* const shapeNames[] = {"contexts", "line", "zeros"};

std::string contextsText(size_t size) {
    std::string text = "apiVersion: v1\nkind: Config\ncurrent-context: dev-0\ncontexts:\n";
    text.reserve(size + 200);
    for (size_t i = 0; text.size() < size; ++i) {
        const std::string n = std::to_string(i);
        text += "- context:\n    cluster: cluster-" + n + "\n    namespace: team-" + n + "\n    user: user-" + n +
                "\n  name: dev-" + n + "\n";
    }
    return text;
}

std::string lineText(size_t size) {
    std::string text = "current-context: ";
    text.reserve(size + 64);
    while (text.size() < size) text += "cluster-name-with-a-long-suffix-\xC3\xA9-0123456789abcdefghijklmnopq-";
    return text;
}

// The file of that shape and size, made once.
const std::string& file(Shape shape, size_t megabytes) {
    static ruvo::testing::TemporaryFolder folder("ruvo-kubeconfig-bench");
    static std::map<std::pair<Shape, size_t>, std::string> made;
    auto [it, added] = made.try_emplace({shape, megabytes});
    if (added) {
        const size_t size = megabytes * 1000 * 1000;
        it->second = folder / (std::string(shapeNames[shape]) + "-" + std::to_string(megabytes));
        if (shape == zeros) {
            std::ofstream(it->second, std::ios::binary) << std::string(size, '\0');
        } else {
            std::ofstream(it->second, std::ios::binary) << (shape == contexts ? contextsText(size) : lineText(size));
        }
    }
    return it->second;
}

long statusKiB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char row[256];
    long value = 0;
    const size_t length = std::char_traits<char>::length(field);
    while (std::fgets(row, sizeof row, status))
        if (std::string_view(row).starts_with(field) && row[length] == ':') value = std::atol(row + length + 1);
    std::fclose(status);
    return value;
}

// Starts a measurement of peak memory: the peak is set back to what the process holds now.
long resetPeakKiB() {
    malloc_trim(0);
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
    return statusKiB("VmRSS");
}

void BM_FirstReading(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const auto megabytes = static_cast<size_t>(state.range(1));
    const std::string& path = file(shape, megabytes);
    state.SetLabel(std::string(shapeNames[shape]) + " " + std::to_string(megabytes) + " MB");
    long peakKiB = 0;
    size_t contextCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long before = resetPeakKiB();
        state.ResumeTiming();
        {
            KubeConfigCache cache;
            auto config = cache.config({path});
            contextCount = config->contexts.size();
            benchmark::DoNotOptimize(config);
            state.PauseTiming();
            peakKiB = std::max(peakKiB, statusKiB("VmHWM") - before);
            state.ResumeTiming();
        }
    }
    const double fileBytes = static_cast<double>(megabytes) * 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileBytes));
    state.counters["contexts"] = static_cast<double>(contextCount);
    state.counters["peak_MB"] = static_cast<double>(peakKiB) * 1024 / 1e6;
    state.counters["peak_per_file"] = static_cast<double>(peakKiB) * 1024 / fileBytes;
}
BENCHMARK(BM_FirstReading)
    ->ArgsProduct({{contexts, line, zeros}, {1, 10, 100}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_SecondReading(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const auto megabytes = static_cast<size_t>(state.range(1));
    const std::string& path = file(shape, megabytes);
    state.SetLabel(std::string(shapeNames[shape]) + " " + std::to_string(megabytes) + " MB, unchanged");
    KubeConfigCache cache;
    const auto first = cache.config({path});
    for (auto _ : state) {
        auto again = cache.config({path});
        if (again != first) state.SkipWithError("the unchanged file was read again");
        benchmark::DoNotOptimize(again);
    }
}
BENCHMARK(BM_SecondReading)->ArgsProduct({{contexts, line, zeros}, {1, 10, 100}})->Unit(benchmark::kMicrosecond);

} // namespace
