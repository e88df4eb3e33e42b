#include "SystemChild.h"

#include "ProcessCore/System/LibProc.h"
#include "ProcessCore/System/ResourceSampler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <thread>

namespace ruvo {
namespace {

using test::SystemChild;

ProcessReference referenceOf(const SystemChild& child) {
    return ProcessReference{child.pid(), LibProc::bsdInfo(child.pid())->startDate};
}

constexpr uint64_t second = 1'000'000'000;

// Processes and a clock under the test's control.
struct FakeSystem {
    std::map<int32_t, ResourceSampler::Reading> processes;
    uint64_t now = 10 * second;

    ResourceSampler sampler() {
        return ResourceSampler(
            [this](const ProcessReference& reference) -> std::optional<ResourceSampler::Reading> {
                auto found = processes.find(reference.pid);
                if (found == processes.end()) return std::nullopt;
                return found->second;
            },
            [this] { return now; });
    }
};

const ProcessReference a{101, Date{1000}};
const ProcessReference b{102, Date{1000}};

TEST(ResourceSampler, PercentIsTheSumOfEachProcesssRate) {
    struct Case {
        const char* name;
        uint64_t cpuA; // CPU nanoseconds each process used during one second
        uint64_t cpuB;
        double percent;
    };
    const Case cases[] = {
        {"half a CPU", second / 2, 0, 50},
        {"two halves", second / 2, second / 2, 100},
        {"three busy threads", 3 * second, 0, 300},
        {"idle", 0, 0, 0},
    };
    for (const auto& c : cases) {
        FakeSystem system;
        system.processes = {{101, {5 * second, 1000}}, {102, {7 * second, 2000}}};
        auto sampler = system.sampler();
        auto first = sampler.usage({a, b});
        EXPECT_EQ(first, (ResourceUsage{std::nullopt, 3000})) << c.name;
        system.now += second;
        system.processes[101].cpuNanoseconds += c.cpuA;
        system.processes[102].cpuNanoseconds += c.cpuB;
        auto later = sampler.usage({a, b});
        ASSERT_TRUE(later.cpuPercent) << c.name;
        EXPECT_DOUBLE_EQ(*later.cpuPercent, c.percent) << c.name;
        EXPECT_EQ(later.residentBytes, 3000u) << c.name;
    }
}

TEST(ResourceSampler, NoFigureWithoutAUsablePreviousSample) {
    FakeSystem system;
    system.processes = {{101, {5 * second, 100}}, {102, {5 * second, 200}}};
    auto sampler = system.sampler();
    sampler.usage({a});
    // Same instant: no interval to divide by.
    EXPECT_EQ(sampler.usage({a}).cpuPercent, std::nullopt);
    system.now += second;
    // CPU time that went backwards gives no figure either.
    system.processes[101].cpuNanoseconds -= 1;
    EXPECT_EQ(sampler.usage({a}).cpuPercent, std::nullopt);
    // Sampling another item forgets the first one's samples.
    system.now += second;
    EXPECT_EQ(sampler.usage({b}).cpuPercent, std::nullopt);
    system.now += second;
    EXPECT_EQ(sampler.usage({a}).cpuPercent, std::nullopt);
    system.now += second;
    EXPECT_TRUE(sampler.usage({a}).cpuPercent);
    // An empty list measures nothing and forgets everything.
    EXPECT_EQ(sampler.usage({}), (ResourceUsage{std::nullopt, 0}));
    system.now += second;
    EXPECT_EQ(sampler.usage({a}).cpuPercent, std::nullopt);
}

TEST(ResourceSampler, AnEndedMemberIsDroppedAndItsPidsNextOwnerStartsAfresh) {
    FakeSystem system;
    system.processes = {{101, {1 * second, 100}}, {102, {1 * second, 200}}};
    auto sampler = system.sampler();
    sampler.usage({a, b});
    system.processes.erase(102);
    system.now += second;
    system.processes[101].cpuNanoseconds += second / 4;
    auto usage = sampler.usage({a, b});
    EXPECT_EQ(usage, (ResourceUsage{25.0, 100}));
    // The pid comes back as a new process: a new reference without a previous sample.
    system.processes[102] = {0, 300};
    const ProcessReference reborn{102, Date{2000}};
    system.now += second;
    usage = sampler.usage({a, reborn});
    EXPECT_EQ(usage.residentBytes, 400u);
    EXPECT_DOUBLE_EQ(*usage.cpuPercent, 0.0);
}

// The kernel's own CPU clock of a process and the monotonic clock, read together.
struct ClockPair {
    double cpu = 0;
    double wall = 0;
};

ClockPair readClocks(pid_t pid) {
    clockid_t clock{};
    timespec cpu{}, wall{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &cpu) != 0) return {};
    clock_gettime(CLOCK_MONOTONIC, &wall);
    return {cpu.tv_sec + cpu.tv_nsec / 1e9, wall.tv_sec + wall.tv_nsec / 1e9};
}

TEST(ResourceSampler, ABusyChildUsesAboutOneCPU) {
    SystemChild child;
    ASSERT_EQ(child.request("busy"), "ok");
    ResourceSampler sampler;
    auto reference = referenceOf(child);
    ClockPair before = readClocks(child.pid());
    auto first = sampler.usage({reference});
    EXPECT_FALSE(first.cpuPercent);
    EXPECT_GT(first.residentBytes, 0u);
    // The shortest interval that clock-tick CPU accounting measures with a few percent of error.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto second = sampler.usage({reference});
    ClockPair after = readClocks(child.pid());
    ASSERT_TRUE(second.cpuPercent);
    // On an idle machine the spinning child gets a whole CPU; on a loaded one it gets what the
    // scheduler gave it, which the kernel's own CPU clock of the child tells independently.
    double share = (after.cpu - before.cpu) / (after.wall - before.wall) * 100;
    ASSERT_GT(share, 5.0) << "the child hardly ran";
    EXPECT_LT(*second.cpuPercent, 130.0);
    EXPECT_NEAR(*second.cpuPercent, share, 10.0 + share * 0.2);
}

TEST(ResourceSampler, ResidentMemoryIsSummedOverLiveMembers) {
    SystemChild large;
    SystemChild small;
    ASSERT_EQ(large.request("alloc 64"), "ok");
    ResourceSampler sampler;
    auto largeReference = referenceOf(large);
    auto smallReference = referenceOf(small);
    uint64_t largeBytes = sampler.usage({largeReference}).residentBytes;
    uint64_t smallBytes = sampler.usage({smallReference}).residentBytes;
    EXPECT_GE(largeBytes, uint64_t{64} << 20);
    EXPECT_GT(smallBytes, 0u);
    uint64_t both = sampler.usage({largeReference, smallReference}).residentBytes;
    EXPECT_NEAR(static_cast<double>(both), static_cast<double>(largeBytes + smallBytes), 1 << 20);
    // A reference whose start date is not the process's belongs to an earlier process of that pid.
    ProcessReference stale{small.pid(), smallReference.startDate.adding(-30)};
    EXPECT_EQ(sampler.usage({stale}), (ResourceUsage{std::nullopt, 0}));
    small.send("exit");
    small.reap();
    EXPECT_NEAR(static_cast<double>(sampler.usage({largeReference, smallReference}).residentBytes),
                static_cast<double>(largeBytes), 1 << 20);
}

} // namespace
} // namespace ruvo
