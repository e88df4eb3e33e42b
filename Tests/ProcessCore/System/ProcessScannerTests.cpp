/*
 * Runs ProcessScanner against live children to check what each scan lists and when it reuses
 * remembered data. A scan returns RawProcess records sorted by pid. It leaves out the scanning
 * process, zombies, and processes that end partway through being read. The scanner takes a clock:
 * with real time a young child is read in full on every scan, while settledScanner's clock makes
 * every child settled, so its identity is remembered and its arguments come from the cache. The
 * working directory, process group and listening ports are still read on every scan. Children are
 * steered by request strings to retitle themselves, change directory, open or close sockets, or
 * exec another program.
 */
#include "SystemChild.h"

#include "ProcessCore/System/LibProc.h"
#include "ProcessCore/System/ProcessScanner.h"
#include "Support/ChildProcess.h"
#include "Support/Eventually.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace ruvo {
namespace {

namespace fs = std::filesystem;
using test::SystemChild;
using testing::eventually;
using testing::readFile;

// Returns a copy so the result can outlive a temporary scan vector.
std::optional<RawProcess> find(const std::vector<RawProcess>& processes, int32_t pid) {
    auto found = std::find_if(processes.begin(), processes.end(), [&](const auto& p) { return p.pid == pid; });
    if (found == processes.end()) return std::nullopt;
    return *found;
}

// A scanner whose clock runs a minute ahead, so every process already counts as settled.
ProcessScanner settledScanner() {
    return ProcessScanner([] { return Date::now().adding(60); });
}

// The last argument is the title that the retitle request later rewrites in place.
SystemChild::Options titled(std::string title) {
    return {.arguments = {"ruvo_system_test_child", "--title", std::move(title)}};
}

TEST(ProcessScanner, ListsAChildWithEverythingItIs) {
    testing::TemporaryFolder temporary;
    const std::string& folder = temporary.path();
    // onlyGivenEnvironment gives the child exactly these variables, and the empty final argument
    // checks that an empty string survives as an argument.
    SystemChild child({.arguments = {"dev-server", "--flag", "value with spaces", ""},
                       .environment = {{"PATH", "/usr/local/bin:/usr/bin"},
                                       {"PORT", "4321"},
                                       {"HOME", "/home/nobody"},
                                       {"CLAUDE_PID", "77"},
                                       {"FOO", "bar"},
                                       {"NODE_ENV", "development"}},
                       .onlyGivenEnvironment = true,
                       .directory = folder,
                       .ownGroup = true});
    uint16_t port = child.requestPort("tcp4");
    ProcessScanner scanner;
    auto processes = scanner.scan();

    auto process = find(processes, child.pid());
    ASSERT_TRUE(process);
    EXPECT_EQ(process->parentPID, getpid());
    EXPECT_EQ(process->processGroupID, child.pid());
    EXPECT_EQ(process->executablePath, fs::canonical(RUVO_TEST_CHILD).string());
    EXPECT_EQ(process->executableName, "ruvo_system_test_child");
    EXPECT_EQ(process->arguments, (std::vector<std::string>{"dev-server", "--flag", "value with spaces", ""}));
    // HOME and FOO are absent from the expected map, so only some environment keys are kept.
    EXPECT_EQ(
        process->environment,
        (std::map<std::string, std::string>{
            {"PATH", "/usr/local/bin:/usr/bin"}, {"PORT", "4321"}, {"CLAUDE_PID", "77"}, {"NODE_ENV", "development"}}));
    EXPECT_EQ(process->workingDirectory, folder);
    EXPECT_EQ(process->listeningPorts, std::vector<uint16_t>{port});
    EXPECT_EQ(process->startDate, LibProc::bsdInfo(child.pid())->startDate);
    EXPECT_FALSE(find(processes, getpid())) << "the scanning process lists itself";
    // Sorted by pid, which lets callers search or merge scans in order.
    EXPECT_TRUE(
        std::is_sorted(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; }));
}

TEST(ProcessScanner, AProcessThatEndsDuringTheScanIsLeftOut) {
    // Children that start and end all the time: some end after the scan read their stat but
    // before it read their program and arguments.
    std::atomic<bool> churning = true;
    std::mutex mutex;
    std::set<int32_t> churned;
    std::vector<std::jthread> churners;
    for (int i = 0; i < 4; ++i)
        churners.emplace_back([&] {
            while (churning) {
                testing::ChildProcess child({.arguments = {"/bin/true"}});
                if (!child.started()) continue;
                {
                    std::lock_guard lock(mutex);
                    churned.insert(child.pid());
                }
                child.wait();
            }
        });
    ProcessScanner scanner;
    std::vector<RawProcess> lacking;
    // At least 60 scans, and on until more than 60 children have come and gone: a loaded machine starts
    // them slower.
    auto churnedEnough = [&] {
        std::lock_guard lock(mutex);
        return churned.size() > 60;
    };
    // Each scan checks every listed process, not only the churned ones.
    for (int scan = 0; scan < 60 || !churnedEnough(); ++scan) {
        for (auto& process : scanner.scan()) {
            bool ours;
            {
                std::lock_guard lock(mutex);
                ours = churned.contains(process.pid);
            }
            // A process counts as lacking when it has no executable path and no real arguments, or
            // when it is a churned child listed without a path.
            bool noProgram = process.executablePath.empty() &&
                             (process.arguments.empty() || process.arguments == std::vector<std::string>{""});
            if (noProgram || (ours && process.executablePath.empty())) lacking.push_back(std::move(process));
        }
    }
    // The flag goes down first; clearing the vector then joins each jthread once its current child
    // has been waited for.
    churning = false;
    churners.clear();
    EXPECT_GT(churned.size(), 60u);
    for (const auto& process : lacking)
        ADD_FAILURE() << "pid " << process.pid << " listed without its program (" << process.arguments.size()
                      << " arguments)";
}

TEST(ProcessScanner, AYoungProcessIsReadAgainOnEveryScan) {
    SystemChild child(titled("AAAAAAAA"));
    ProcessScanner scanner; // real time: the child is seconds old
    ASSERT_TRUE(find(scanner.scan(), child.pid()));
    // A process only seconds old is not cached, so the retitled arguments must appear on the next
    // scan.
    EXPECT_FALSE(scanner.remembersIdentity(child.pid()));
    ASSERT_EQ(child.request("retitle"), "ok");
    auto process = find(scanner.scan(), child.pid());
    ASSERT_TRUE(process);
    EXPECT_EQ(process->arguments.back(), "BBBBBBBB");
}

TEST(ProcessScanner, ASettledProcessComesFromTheCache) {
    SystemChild child(titled("AAAAAAAA"));
    auto scanner = settledScanner();
    ASSERT_TRUE(find(scanner.scan(), child.pid()));
    // With the clock a minute ahead the child is settled, and its identity is remembered after one
    // scan.
    EXPECT_TRUE(scanner.remembersIdentity(child.pid()));
    ASSERT_EQ(child.request("retitle"), "ok");
    auto process = find(scanner.scan(), child.pid());
    ASSERT_TRUE(process);
    // The old title comes back because settled arguments are served from the cache.
    EXPECT_EQ(process->arguments.back(), "AAAAAAAA");
    // The working directory is read on every scan all the same.
    EXPECT_EQ(process->workingDirectory, LibProc::workingDirectory(child.pid()));
}

TEST(ProcessScanner, ASettledProcessThatMovesIsSeenMovedOnTheNextScan) {
    testing::TemporaryFolder temporary;
    SystemChild child;
    auto scanner = settledScanner();
    auto before = find(scanner.scan(), child.pid());
    ASSERT_TRUE(before);
    // The child starts in the test's own process group.
    EXPECT_EQ(before->processGroupID, getpgrp());
    ASSERT_EQ(child.request("chdir " + temporary.path()), "ok");
    // After newgroup the child leads its own group, as the processGroupID check below shows.
    ASSERT_EQ(child.request("newgroup"), "ok");
    auto after = find(scanner.scan(), child.pid());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->workingDirectory, temporary.path());
    EXPECT_EQ(after->processGroupID, child.pid());
    EXPECT_EQ(after->parentPID, getpid());
    // The start date is unchanged, so this is still the same process even though its group and
    // directory moved.
    EXPECT_EQ(after->startDate, before->startDate);
}

TEST(ProcessScanner, AProcessThatIsNotDumpableIsListed) {
    // Its files in /proc then belong to root, but not its folder. As root, the child and the scan both
    // take another user, since a process of root's own would pass either way.
    const bool root = getuid() == 0;
    // A fixed non-root uid that the child and, under root, the scanning fork both switch to.
    constexpr uid_t other = 65534;
    SystemChild child;
    ASSERT_EQ(child.request(root ? "nondumpable " + std::to_string(other) : "nondumpable"), "ok");
    struct stat descriptors {};
    ASSERT_EQ(::stat(("/proc/" + std::to_string(child.pid()) + "/fd").c_str(), &descriptors), 0);
    // Root owning the fd folder shows that the child really became non-dumpable before anything is
    // scanned.
    ASSERT_EQ(descriptors.st_uid, 0u) << "the child is still dumpable";
    if (!root) {
        ProcessScanner scanner;
        EXPECT_TRUE(find(scanner.scan(), child.pid()));
        return;
    }
    // Forks so that only the scanning child changes user; exit code 0 means listed, 1 means not
    // listed, 2 means the user change failed.
    pid_t scan = fork();
    if (scan == 0) {
        // The group is set first, because after giving up root the process could no longer change
        // its group.
        if (setgid(other) != 0 || setuid(other) != 0) _exit(2);
        ProcessScanner scanner;
        // _exit skips the test framework's teardown, which belongs to the parent.
        _exit(find(scanner.scan(), child.pid()) ? 0 : 1);
    }
    ASSERT_GT(scan, 0);
    int status = 0;
    ASSERT_EQ(waitpid(scan, &status, 0), scan);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 1 ? "not listed" : "could not change user");
}

TEST(ProcessScanner, ANewProgramImageIsReadAfresh) {
    SystemChild child(titled("AAAAAAAA"));
    auto scanner = settledScanner();
    auto before = find(scanner.scan(), child.pid());
    ASSERT_TRUE(before);
    Date startDate = before->startDate;
    // exec replaces the program image in place, so the pid and start date stay the same.
    child.send("exec /bin/sleep sleep 300");
    // The name changes before the new image's arguments are in place: wait for both.
    ASSERT_TRUE(eventually([&] {
        auto info = LibProc::bsdInfo(child.pid());
        auto arguments = readFile("/proc/" + std::to_string(child.pid()) + "/cmdline");
        return info && info->command == "sleep" &&
               arguments == std::string("sleep\0"
                                        "300\0",
                                        10);
    }));
    // Although the child is settled, the new program and arguments must appear, so a cached
    // identity must not outlive an exec.
    auto after = find(scanner.scan(), child.pid());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->startDate, startDate);
    EXPECT_EQ(after->executablePath, fs::canonical("/bin/sleep").string());
    EXPECT_EQ(after->arguments, (std::vector<std::string>{"sleep", "300"}));
}

TEST(ProcessScanner, TheCacheForgetsEndedProcesses) {
    auto scanner = settledScanner();
    SystemChild child;
    pid_t pid = child.pid();
    scanner.scan();
    ASSERT_TRUE(scanner.remembersIdentity(pid));
    child.send("exit");
    // A zombie is no longer listed, and neither is its identity kept.
    ASSERT_TRUE(eventually([&] { return LibProc::bsdInfo(pid) && LibProc::bsdInfo(pid)->isZombie; }));
    EXPECT_FALSE(find(scanner.scan(), pid));
    EXPECT_FALSE(scanner.remembersIdentity(pid));
    child.reap();
    // After reaping, the pid is gone entirely and still not listed.
    EXPECT_FALSE(find(scanner.scan(), pid));
}

TEST(ProcessScanner, ListenersThatComeAndGoAreSeenOnTheNextScan) {
    auto scanner = settledScanner();
    SystemChild child;
    // openfile takes a descriptor slot that the later swap request reuses.
    ASSERT_EQ(child.request("openfile"), "ok");
    auto ports = [&] {
        auto process = find(scanner.scan(), child.pid());
        // 99 stands in when the child is missing, so a vanished child cannot pass as one without
        // ports.
        return process ? process->listeningPorts : std::vector<uint16_t>{99};
    };
    // Two scans in a row, so the second one runs with the child's identity already remembered.
    EXPECT_TRUE(ports().empty());
    EXPECT_TRUE(ports().empty());
    // Same number of descriptors as before: the file's slot now holds a listener.
    uint16_t first = child.requestPort("swap");
    EXPECT_EQ(ports(), std::vector<uint16_t>{first});
    EXPECT_EQ(ports(), std::vector<uint16_t>{first});
    uint16_t second = child.requestPort("tcp6");
    // Ports are listed in ascending order whatever order they were opened in.
    EXPECT_EQ(ports(), (std::vector<uint16_t>{std::min(first, second), std::max(first, second)}));
    // After closeall the child has no listeners, and the next scan must drop the old ports.
    ASSERT_EQ(child.request("closeall"), "ok");
    EXPECT_TRUE(ports().empty());
    uint16_t third = child.requestPort("tcp4");
    EXPECT_EQ(ports(), std::vector<uint16_t>{third});
}

TEST(ProcessScanner, EveryHolderOfAListenerReportsItsPort) {
    auto scanner = settledScanner();
    SystemChild holder;
    SystemChild later;
    // The first scan remembers both children before either one has a listener.
    scanner.scan();
    uint16_t port = holder.requestPort("tcp4");
    auto processes = scanner.scan();
    ASSERT_TRUE(find(processes, holder.pid()));
    EXPECT_EQ(find(processes, holder.pid())->listeningPorts, std::vector<uint16_t>{port});
    // The other child, scanned alongside, has no listener yet.
    EXPECT_TRUE(find(processes, later.pid())->listeningPorts.empty());
    // A second listener in another settled process is found although the first is known already.
    uint16_t other = later.requestPort("tcp4");
    processes = scanner.scan();
    EXPECT_EQ(find(processes, holder.pid())->listeningPorts, std::vector<uint16_t>{port});
    EXPECT_EQ(find(processes, later.pid())->listeningPorts, std::vector<uint16_t>{other});
}

} // namespace
} // namespace ruvo
