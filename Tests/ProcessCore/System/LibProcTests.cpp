/*
 * Checks LibProc, ProcFS and ControlGroupFiles against live children started through SystemChild,
 * and against hand-written /proc text. LibProc answers per-pid questions: bsdInfo, executable
 * path, working directory and listening TCP ports. ProcFS parses stat, status, cgroup and socket
 * tables, and ControlGroupFiles keeps a process's cgroup file open across reads. Most tests spawn
 * a child, steer it by sending request strings (bind a socket, exit, and so on), then compare the
 * queries with values the test already knows. The parsing tests feed literal text so that odd
 * command names, cut-short rows and invalid UTF-8 are covered without needing a live process.
 */
#include "SystemChild.h"

#include "ProcessCore/System/ControlGroupFiles.h"
#include "ProcessCore/System/LibProc.h"
#include "ProcessCore/System/ProcFS.h"
#include "Support/Eventually.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace ruvo {
namespace {

namespace fs = std::filesystem;
using test::SystemChild;
using testing::eventually;
using testing::TemporaryFolder;

TEST(LibProc, BSDInfoDescribesAChild) {
    // ownGroup makes the child lead its own process group, which is why processGroupID is expected
    // to equal the child's pid rather than the test's group.
    SystemChild child({.arguments = {"ruvo_system_test_child"}, .ownGroup = true});
    // Read after the spawn, so the real start lies slightly before it; the check below only
    // requires the two to be within three seconds either way.
    Date before = Date::now();
    auto info = LibProc::bsdInfo(child.pid());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->parentPID, getpid());
    EXPECT_EQ(info->processGroupID, child.pid());
    EXPECT_EQ(info->uid, geteuid());
    EXPECT_FALSE(info->isZombie);
    // The kernel keeps 15 bytes of the program's file name.
    EXPECT_EQ(info->command, "ruvo_system_tes");
    EXPECT_LT(std::abs(info->startDate.since(before)), 3.0);
    // The start date is the same on every read.
    EXPECT_EQ(LibProc::bsdInfo(child.pid())->startDate, info->startDate);
}

TEST(LibProc, AStartDateFallsBetweenTheClockReadingsAroundTheSpawn) {
    // The kernel counts a start in clock ticks and drops the rest; a little more for the clock reads.
    double slack = 1.0 / static_cast<double>(ProcFS::clockTicksPerSecond()) + 0.002;
    // Each round spawns a fresh child, so the bounds are checked on three separate start dates.
    for (int round = 0; round < 3; ++round) {
        Date before = Date::now();
        SystemChild child;
        Date after = Date::now();
        auto info = LibProc::bsdInfo(child.pid());
        ASSERT_TRUE(info);
        // since(before) is negative when the recorded start precedes the first reading; truncation
        // to whole ticks allows that by at most the slack.
        EXPECT_GE(info->startDate.since(before), -slack) << "started before the spawn";
        EXPECT_LE(info->startDate.since(after), slack) << "started after the spawn returned";
    }
}

TEST(LibProc, AZombieIsReportedAsOne) {
    SystemChild child;
    // The child exits but is not reaped, so it stays a zombie whose parent is still this test
    // process.
    child.send("exit");
    // Polls because the exit happens some time after the request is sent.
    EXPECT_TRUE(eventually([&] {
        auto info = LibProc::bsdInfo(child.pid());
        return info && info->isZombie;
    }));
    // A zombie still has bsdInfo, unlike the reaped pid in the next test.
    EXPECT_EQ(LibProc::bsdInfo(child.pid())->parentPID, getpid());
}

TEST(LibProc, AGonePidYieldsNothing) {
    SystemChild child;
    pid_t pid = child.pid();
    child.send("exit");
    // After reaping, the pid has no /proc entry, so every query must report nothing rather than
    // fail.
    child.reap();
    EXPECT_FALSE(LibProc::bsdInfo(pid));
    EXPECT_FALSE(LibProc::executablePath(pid));
    EXPECT_FALSE(LibProc::workingDirectory(pid));
    // listeningTCPPorts signals absence with an empty list, not an empty optional.
    EXPECT_TRUE(LibProc::listeningTCPPorts(pid).empty());
    // 0 and -1 are never valid process ids, so these calls must fail too.
    for (int32_t invalid : {0, -1}) {
        EXPECT_FALSE(LibProc::bsdInfo(invalid));
        EXPECT_FALSE(LibProc::executablePath(invalid));
    }
}

TEST(LibProc, AThreadIsNoProcess) {
    // Thread ids have folders under /proc too, but only whole processes have BSD information.
    std::atomic<pid_t> threadID{0};
    std::atomic<bool> done{false};
    std::jthread worker([&] {
        threadID = gettid();
        while (!done) std::this_thread::yield();
    });
    EXPECT_TRUE(eventually([&] { return threadID != 0; }));
    // A thread id of this process has a /proc folder, yet it must not count as a process.
    EXPECT_FALSE(LibProc::bsdInfo(threadID));
    // The process's own pid still succeeds, which shows that the failure above comes from using a
    // thread id.
    EXPECT_TRUE(LibProc::bsdInfo(getpid()));
    // Must be set before join; otherwise the worker spins forever and join never returns.
    done = true;
    worker.join();
}

TEST(LibProc, PathsAreTheChildsOwn) {
    TemporaryFolder folder;
    // The child runs in the temporary folder, which gives it a known working directory to compare
    // against.
    SystemChild child({.arguments = {"ruvo_system_test_child"}, .directory = folder.path()});
    EXPECT_EQ(LibProc::workingDirectory(child.pid()), folder.path());
    // canonical resolves symlinks, because the reported executable path is the resolved file.
    EXPECT_EQ(LibProc::executablePath(child.pid()), fs::canonical(RUVO_TEST_CHILD).string());
}

TEST(LibProc, RemovedFilesKeepTheirPaths) {
    TemporaryFolder folder;
    // The name contains a space, so the path must come back whole.
    fs::path program = folder / "copy of child";
    fs::path directory = folder / "work";
    fs::copy_file(RUVO_TEST_CHILD, program);
    fs::permissions(program, fs::perms::owner_all);
    fs::create_directory(directory);
    SystemChild child({.program = program.string(), .arguments = {"child"}, .directory = directory.string()});
    // Both are removed while the child runs; the kernel then shows such links with a " (deleted)"
    // suffix, and LibProc must return the original path without it.
    fs::remove(program);
    fs::remove(directory);
    EXPECT_EQ(LibProc::executablePath(child.pid()), program.string());
    EXPECT_EQ(LibProc::workingDirectory(child.pid()), directory.string());
}

TEST(LibProc, DeletedMarkIsDroppedOnlyFromRemovedFiles) {
    struct Case {
        std::string name;  // of the program and of the working folder
        bool removed;      // both removed while the child runs
        bool decoy;        // then something else made under the marked name
        std::string shown; // the name both paths end in
    };
    // For the removed "x (deleted)" the kernel shows "x (deleted) (deleted)", and dropping one
    // mark gives the real name back; for the one still present, nothing is dropped.
    const Case cases[] = {
        {"x (deleted)", false, false, "x (deleted)"}, // the real name ends so
        {"x (deleted)", true, false, "x (deleted)"},
        {"x", true, false, "x"},
        {"x", true, true, "x"}, // "x (deleted)" exists, but it is another file
    };
    for (const auto& [name, removed, decoy, shown] : cases) {
        TemporaryFolder temporary;
        fs::path folder = temporary.path();
        fs::path program = folder / "bin" / name;
        fs::path directory = folder / "work" / name;
        fs::create_directories(program.parent_path());
        fs::create_directories(directory);
        fs::copy_file(RUVO_TEST_CHILD, program);
        fs::permissions(program, fs::perms::owner_all);
        SystemChild child({.program = program.string(), .arguments = {"child"}, .directory = directory.string()});
        // Removal happens after the spawn, so the child is already running from these paths.
        if (removed) {
            fs::remove(program);
            fs::remove(directory);
        }
        // The decoy puts a real file and folder at the marked name, so the result must not depend
        // on whether such a path exists.
        if (decoy) {
            fs::copy_file(RUVO_TEST_CHILD, folder / "bin" / (name + " (deleted)"));
            fs::create_directory(folder / "work" / (name + " (deleted)"));
        }
        // Names the case in failure messages, since the loop body is shared by all four.
        std::string label = name + (removed ? ", removed" : "") + (decoy ? ", decoy" : "");
        EXPECT_EQ(LibProc::executablePath(child.pid()), (folder / "bin" / shown).string()) << label;
        EXPECT_EQ(LibProc::workingDirectory(child.pid()), (folder / "work" / shown).string()) << label;
    }
}

TEST(LibProc, ListeningPortsComeOnceAndSorted) {
    TemporaryFolder folder;
    SystemChild child;
    // requestPort asks the child to open a socket of the named kind and returns its port; tcpboth
    // yields one port although it may back more than one socket.
    uint16_t both = child.requestPort("tcpboth");
    uint16_t four = child.requestPort("tcp4");
    uint16_t six = child.requestPort("tcp6");
    uint16_t udp = child.requestPort("udp");
    uint16_t bound = child.requestPort("bound");
    // The client's local port belongs to a connected socket, not a listener.
    uint16_t client = child.requestPort("connect " + std::to_string(four));
    // A unix socket has no port and must be skipped without breaking the list.
    ASSERT_EQ(child.request("unix " + (folder / "socket")), "ok");
    std::vector<uint16_t> expected{both, four, six};
    // Sorted because listeningTCPPorts returns each port once in ascending order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(LibProc::listeningTCPPorts(child.pid()), expected);
    // This overload takes a table read once up front and must give the same answer as the one that
    // reads its own table.
    EXPECT_EQ(LibProc::listeningTCPPorts(child.pid(), LibProc::listeningSocketTable()), expected);
    // UDP sockets, bound-only sockets and connected sockets must never appear as listeners.
    for (uint16_t other : {udp, bound, client}) EXPECT_EQ(std::count(expected.begin(), expected.end(), other), 0);
}

TEST(LibProc, AProcessWithoutListenersHasNoPorts) {
    SystemChild child;
    child.requestPort("udp");
    EXPECT_TRUE(LibProc::listeningTCPPorts(child.pid()).empty());
    // With an empty table no socket can match, whatever the child holds.
    EXPECT_TRUE(LibProc::listeningTCPPorts(child.pid(), LibProc::ListeningSocketTable{}).empty());
}

TEST(LibProc, UserPIDsListTheUsersProcessesButNoKernelThreads) {
    SystemChild child;
    // Filters by effective user id, so this test process and its child must both be listed.
    auto pids = LibProc::userPIDs(geteuid());
    EXPECT_NE(std::find(pids.begin(), pids.end(), child.pid()), pids.end());
    EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());
    for (int32_t pid : pids) {
        auto info = LibProc::bsdInfo(pid);
        if (!info) continue; // ended meanwhile
        EXPECT_NE(info->parentPID, 2) << pid;
        EXPECT_EQ(info->uid, geteuid()) << pid;
    }
    // pid 2 itself must not be listed, and the loop above rejects any listed process whose parent
    // is pid 2.
    EXPECT_EQ(std::find(pids.begin(), pids.end(), 2), pids.end());
    // A uid that differs from the test's own by a fixed offset: the child must not appear under
    // it.
    auto other = LibProc::userPIDs(geteuid() + 54321);
    EXPECT_EQ(std::find(other.begin(), other.end(), child.pid()), other.end());
}

TEST(ProcFS, KernelThreadsAreKnownByTheirFlagNotByTheNumberTwo) {
    // The kthread bit of the flags field in a stat line.
    constexpr uint32_t kthread = 0x00200000;
    struct Case {
        int32_t pid;
        int32_t parent;
        uint32_t flags;
        bool kernel;
    } cases[] = {
        {2, 0, kthread | 0x8040, true}, // kthreadd
        {57, 2, kthread, true},
        // In a PID namespace: its second process, and that one's child.
        {2, 1, 0x400100, false},
        {3, 2, 0x400000, false},
        {4242, 1, 0, false},
    };
    // Pairs with the same parent but different flags get different answers, so the parent pid
    // alone cannot decide.
    for (const auto& c : cases) {
        // Only parentPID and flags are filled in, so isKernelThread must decide from those two
        // fields alone.
        ProcFS::Stat stat;
        stat.parentPID = c.parent;
        stat.flags = c.flags;
        EXPECT_EQ(ProcFS::isKernelThread(stat), c.kernel) << c.pid << " " << c.parent;
    }
}

TEST(LibProc, CStringStopsAtTheFirstZeroAndReplacesBadBytes) {
    // cString reads a fixed-size byte field: it ends at the first zero, or at the end if there is
    // none, as in the sixteen-byte case, and an invalid byte becomes the three-byte UTF-8
    // replacement character.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("node\0\0\0\0", 8), "node"},
        {"sixteen-bytes-xy", "sixteen-bytes-xy"},
        {std::string("a\0b", 3), "a"},
        {"", ""},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"bad\xFFz", "bad\xEF\xBF\xBDz"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(LibProc::cString(std::span<const char>(bytes.data(), bytes.size())), text);
}

TEST(ProcFS, BothSocketSourcesAgreeOnAChildsListeners) {
    SystemChild child;
    // tcpboth gives two listening sockets that share one port, so that port appears twice below;
    // here sockets are counted by inode and not deduplicated.
    uint16_t both = child.requestPort("tcpboth");
    uint16_t six = child.requestPort("tcp6");
    // A merely bound socket must be absent from both sources.
    child.requestPort("bound");
    ProcFS::ListenerMap fromNetlink;
    ProcFS::ListenerMap fromText;
    // The netlink read must succeed; the text read's return is not checked, only the map it fills.
    ASSERT_TRUE(ProcFS::listeningSocketsFromNetlink(fromNetlink));
    ProcFS::listeningSocketsFromText(fromText);
    // Maps each socket descriptor of the child to its inode; a ListenerMap maps inode to port, so
    // the two are joined on the inode.
    auto sockets = ProcFS::socketDescriptors(child.pid());
    ASSERT_TRUE(sockets);
    std::vector<uint16_t> netlinkPorts;
    std::vector<uint16_t> textPorts;
    for (const auto& [descriptor, inode] : *sockets) {
        if (fromNetlink.contains(inode)) netlinkPorts.push_back(fromNetlink[inode]);
        if (fromText.contains(inode)) textPorts.push_back(fromText[inode]);
    }
    // Sorted because descriptor order says nothing about port order.
    std::sort(netlinkPorts.begin(), netlinkPorts.end());
    std::sort(textPorts.begin(), textPorts.end());
    std::vector<uint16_t> expected{both, both, six};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(netlinkPorts, expected);
    EXPECT_EQ(textPorts, expected);
}

TEST(ProcFS, OnlyListeningRowsOfTheTextTablesCount) {
    const std::string text =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 111 1 0\n"
        "   1: 0100007F:0BB8 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        0 222 1 0\n"
        "   2: 00000000:0000 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 333 1 0\n"
        "   3: 0100007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 0 1 0\n"
        "   4: 0100007F:ZZ 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 444 1 0\n"
        "   5: cut short\n"
        "   6: 00000000000000000000000001000000:1389 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000  1000        0 555 1 0";
    // The header is skipped. Row 0 is listening (state 0A) on port 1F90 = 8080 with inode 111. Row
    // 1 has state 01, row 2 has port 0, row 3 has inode 0, row 4 has a bad hex port and row 5 is
    // cut short, so none of those count. Row 6 is an IPv6 listener on 1389 = 5001 with inode 555.
    ProcFS::ListenerMap listeners;
    ProcFS::addListeningRows(text, listeners);
    EXPECT_EQ(listeners, (ProcFS::ListenerMap{{111, 8080}, {555, 5001}}));
}

TEST(ProcFS, StatParsingSurvivesOddCommandNames) {
    // The command name itself contains ") b (", so the parser must end the name at the last ')'
    // and not the first.
    std::string text = "4242 (a) b (c) S 1 4242 4242 0 -1 4194560 10 0 0 0 7 3 0 0 20 0 1 0 12345 1000 50 "
                       "18446744073709551615 0 0 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
    auto stat = ProcFS::parseStat(text);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->command, "a) b (c");
    EXPECT_EQ(stat->state, 'S');
    EXPECT_EQ(stat->parentPID, 1);
    EXPECT_EQ(stat->processGroupID, 4242);
    // Counting the pid as field 1, user and system ticks are fields 14 and 15 (7 and 3), and the
    // start is field 22 (12345).
    EXPECT_EQ(stat->userTicks, 7u);
    EXPECT_EQ(stat->systemTicks, 3u);
    EXPECT_EQ(stat->startTicks, 12345u);
    // Too few fields after the name, or no name in parentheses at all, both fail.
    EXPECT_FALSE(ProcFS::parseStat("4242 (cut short) S 1 2"));
    EXPECT_FALSE(ProcFS::parseStat("no parentheses at all"));
}

TEST(ProcFS, ControlGroupIsTheWholeCgroupFileOfALiveProcess) {
    SystemChild child;
    auto text = ProcFS::controlGroup(child.pid());
    ASSERT_TRUE(text);
    // Read straight from /proc for comparison, with nothing asked of the child between the two
    // reads.
    std::ifstream file("/proc/" + std::to_string(child.pid()) + "/cgroup");
    EXPECT_EQ(*text, std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    EXPECT_FALSE(text->empty());
    pid_t pid = child.pid();
    child.send("exit");
    // After reaping, the pid's folder is gone, so the read must fail rather than return stale
    // text.
    child.reap();
    EXPECT_FALSE(ProcFS::controlGroup(pid));
    EXPECT_FALSE(ProcFS::controlGroup(-1));
}

TEST(ControlGroupFiles, AKeptFileIsReadAgainAndEndsWithItsProcess) {
    SystemChild child;
    ControlGroupFiles files;
    pid_t pid = child.pid();
    auto first = files.read(pid);
    ASSERT_TRUE(first);
    // The kept file gives the same text as a one-off ProcFS read.
    EXPECT_EQ(first, ProcFS::controlGroup(pid));
    EXPECT_EQ(files.openCount(), 1u);
    // The second read reuses the open file instead of opening another.
    EXPECT_EQ(files.read(pid), first);
    EXPECT_EQ(files.openCount(), 1u);
    child.send("exit");
    child.reap();
    // The kept file tells nothing of an ended process, and the pid's folder is gone.
    EXPECT_FALSE(files.read(pid));
    // The failed read also closes the kept file, so the count drops to zero.
    EXPECT_EQ(files.openCount(), 0u);
    EXPECT_FALSE(files.read(-1));
}

TEST(ControlGroupFiles, FilesNotAskedAboutSinceTheLastCloseAreClosed) {
    SystemChild asked;
    SystemChild forgotten;
    ControlGroupFiles files;
    ASSERT_TRUE(files.read(asked.pid()));
    ASSERT_TRUE(files.read(forgotten.pid()));
    // Both were read since the previous close (there was none), so both stay open.
    files.closeUnused();
    EXPECT_EQ(files.openCount(), 2u);
    ASSERT_TRUE(files.read(asked.pid()));
    // Only asked was read since the last close, so forgotten's file is closed.
    files.closeUnused();
    EXPECT_EQ(files.openCount(), 1u);
    // Nothing was read since the last call, so the remaining file closes too.
    files.closeUnused();
    EXPECT_EQ(files.openCount(), 0u);
}

TEST(ProcFS, StatusGivesTheEffectiveUser) {
    // Uid lists the real, effective, saved and filesystem ids; the second, 501, is the effective
    // one, and 77 is the pid, which Tgid and Pid both hold here.
    auto ids = ProcFS::parseStatus("Name:\tx\nTgid:\t77\nPid:\t77\nUid:\t1000\t501\t1000\t1000\nGid:\t0\t0\t0\t0\n");
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->first, 501u);
    EXPECT_EQ(ids->second, 77);
    // Without a Uid line the parse fails.
    EXPECT_FALSE(ProcFS::parseStatus("Name:\tx\nTgid:\t77\n"));
}

} // namespace
} // namespace ruvo
