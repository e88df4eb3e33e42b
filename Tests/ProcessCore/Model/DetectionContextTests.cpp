/*
 * Checks DetectionContext, a snapshot of the process table together with a home directory and the
 * process group of this process. Claiming returns a new context with some pids left out of
 * descendant walks and the unclaimed list, while lookups still see the whole table. Container
 * detection combines plumbing executables found by name, the processes below them, and cgroup text
 * from an optional reader, which the test expects to be called once per pid across a context and
 * the copies claimed from it.
 */
#include "ProcessCore/Model/DetectionContext.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

namespace ruvo {
namespace {

// pid, parent and process group vary, and the executable defaults to "/bin/x"; every other field
// is fixed.
RawProcess proc(int32_t pid, int32_t parent, int32_t group = 0, std::string exe = "/bin/x") {
    return RawProcess(pid, parent, group, std::move(exe), {}, {}, std::nullopt, Date{1}, {});
}

std::vector<int32_t> pids(const std::vector<RawProcess>& list) {
    std::vector<int32_t> out;
    for (const auto& p : list) out.push_back(p.pid);
    return out;
}

// Overload for the pointer lists that descendants() and unclaimedProcesses() return.
std::vector<int32_t> pids(const std::vector<const RawProcess*>& list) {
    std::vector<int32_t> out;
    for (const auto* p : list) out.push_back(p->pid);
    return out;
}

TEST(DetectionContext, DescendantsStopAtClaimedProcesses) {
    DetectionContext context({proc(300, 200), proc(100, 1), proc(200, 100), proc(400, 100)}, "/home/dev", 50);
    // Children of 100 come before its grandchild, in table order (200 then 400). Claiming 200 also
    // cuts off 300 below it.
    EXPECT_EQ(pids(context.descendants(100)), (std::vector<int32_t>{200, 400, 300}));
    auto claimed = context.claimingPids(std::vector<int32_t>{200});
    EXPECT_EQ(pids(claimed.descendants(100)), (std::vector<int32_t>{400}));
    EXPECT_TRUE(context.descendants(300).empty());
    EXPECT_EQ(context.unclaimed().size(), 4u); // the original is untouched
}

TEST(DetectionContext, UnclaimedProcessesAreSortedAndLeaveClaimedOut) {
    DetectionContext context({proc(30, 1), proc(10, 1), proc(20, 1)}, "/home/dev", 50);
    // The order is by pid, not table order. A claimed member pid missing from the table (99) is
    // simply ignored.
    EXPECT_EQ(pids(context.unclaimedProcesses()), (std::vector<int32_t>{10, 20, 30}));
    DetectedItem item;
    item.members = {{20, Date{1}}, {99, Date{1}}};
    EXPECT_EQ(pids(context.claiming({item}).unclaimedProcesses()), (std::vector<int32_t>{10, 30}));
}

TEST(DetectionContext, ClaimingAnExpiringContextKeepsTheWholeTable) {
    DetectionContext context({proc(30, 1), proc(10, 1), proc(20, 30)}, "/home/dev", 50);
    DetectedItem item;
    item.members = {{30, Date{1}}};
    // Claiming from an rvalue context must still keep all three processes reachable by lookup. pid
    // 20's parent is 30, which is claimed, yet parent() finds it.
    DetectionContext remaining = std::move(context).claimingPids(std::vector<int32_t>{10});
    remaining = std::move(remaining).claiming({item});
    EXPECT_EQ(pids(remaining.unclaimedProcesses()), (std::vector<int32_t>{20}));
    EXPECT_EQ(remaining.processes().size(), 3u);
    ASSERT_NE(remaining.parent(*remaining.process(20)), nullptr);
    EXPECT_EQ(remaining.homeDirectory(), "/home/dev");
    EXPECT_EQ(remaining.ownProcessGroup(), 50);
}

TEST(DetectionContext, Abbreviate) {
    DetectionContext context({}, "/Users/dev", 1);
    // Matches only at a folder boundary, and an absent path stays absent.
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"/Users/dev", "~"}, {"/Users/dev/src/app", "~/src/app"}, {"/Users/devops/x", "/Users/devops/x"},
        {"/tmp", "/tmp"},    {std::nullopt, std::nullopt},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(context.abbreviate(in), out);
}

TEST(DetectionContext, AppBundles) {
    EXPECT_TRUE(DetectionContext::isAppBundleExecutable("/Applications/Editor.app/Contents/MacOS/Editor"));
    EXPECT_FALSE(DetectionContext::isAppBundleExecutable(
        "/Applications/Editor.app/Contents/Frameworks/Kit.framework/Versions/A/Kit"));
    // Only a direct child (11) of a bundle executable counts as owned by it; the grandchild (12)
    // does not.
    DetectionContext context(
        {proc(10, 1, 0, "/Applications/Editor.app/Contents/MacOS/Editor"), proc(11, 10), proc(12, 11)}, "/h", 1);
    EXPECT_TRUE(context.isOwnedByApp(*context.process(11)));
    EXPECT_FALSE(context.isOwnedByApp(*context.process(12)));
}

TEST(DetectionContext, ExclusiveProcessGroup) {
    DetectionContext context(
        {proc(100, 1, 100), proc(101, 100, 100), proc(200, 1, 200), proc(201, 200, 200), proc(5, 1, 1), proc(7, 1, 50)},
        "/h", 50);
    auto at = [&](int32_t pid) { return *context.process(pid); };
    // Group 100 is returned when members hold each process of that group. The other cases give
    // none: group 200 also holds 200, which is missing from members; pid 5's group is 1; and pid
    // 7's group 50 is the context's own.
    EXPECT_EQ(context.exclusiveProcessGroup(at(100), {at(100), at(101)}), 100);
    EXPECT_EQ(context.exclusiveProcessGroup(at(200), {at(201)}), std::nullopt); // the shell is not a member
    EXPECT_EQ(context.exclusiveProcessGroup(at(5), {at(5)}), std::nullopt);
    EXPECT_EQ(context.exclusiveProcessGroup(at(7), {at(7)}), std::nullopt);
}

TEST(DetectionContext, ContainerGroupsOfCgroupFiles) {
    using Groups = std::vector<std::string>;
    // An arbitrary container id used only as text.
    const std::string id = "69091ecc8709";
    // Expectations across the cases. A path repeated over several hierarchies yields one entry. A
    // trailing "/container" is cut back to its ".scope". The kubelet cgroupfs layout yields the
    // parent of the pod folder. Session, terminal, daemon and user-unit paths yield nothing, and
    // so do root-only, empty or colon-free text.
    const struct {
        const char* name;
        std::string text;
        Groups expected;
    } cases[] = {
        {"podman, cgroupfs, hybrid hierarchy",
         "9:name=systemd:/libpod_parent/libpod-" + id + "\n8:pids:/libpod_parent/libpod-" + id +
             "\n4:memory:/libpod_parent/libpod-" + id + "\n0::/libpod_parent/libpod-" + id + "\n",
         {"/libpod_parent/libpod-" + id}},
        {"podman's monitor, cgroupfs",
         "9:name=systemd:/\n8:pids:/libpod_parent/conmon\n0::/\n",
         {"/libpod_parent/conmon"}},
        {"podman, systemd, rootless",
         "0::/user.slice/user-1000.slice/user@1000.service/user.slice/libpod-" + id + ".scope/container\n",
         {"/user.slice/user-1000.slice/user@1000.service/user.slice/libpod-" + id + ".scope"}},
        {"podman's monitor, systemd",
         "0::/machine.slice/libpod-conmon-" + id + ".scope\n",
         {"/machine.slice/libpod-conmon-" + id + ".scope"}},
        {"docker, systemd", "0::/system.slice/docker-" + id + ".scope", {"/system.slice/docker-" + id + ".scope"}},
        {"docker, cgroupfs", "12:pids:/docker/" + id + "\n11:memory:/docker/" + id + "\n", {"/docker/" + id}},
        {"docker's shims", "0::/system.slice/containerd.service\n", {"/system.slice/containerd.service"}},
        {"cri-o",
         "0::/kubepods.slice/kubepods-burstable.slice/kubepods-burstable-pod1.slice/crio-" + id + ".scope\n",
         {"/kubepods.slice/kubepods-burstable.slice/kubepods-burstable-pod1.slice/crio-" + id + ".scope"}},
        {"containerd under kubelet",
         "0::/kubepods/besteffort/pod1/cri-containerd-" + id + ".scope\n",
         {"/kubepods/besteffort/pod1/cri-containerd-" + id + ".scope"}},
        {"kubelet, cgroupfs", "0::/kubepods/besteffort/pod1/" + id + "\n", {"/kubepods/besteffort"}},
        {"login session", "0::/user.slice/user-1000.slice/session-2.scope\n", {}},
        {"terminal tab",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/vte-spawn-1.scope\n",
         {}},
        {"the docker daemon", "0::/system.slice/docker.service\n", {}},
        {"a user's unit named after docker",
         "0::/user.slice/user-1000.slice/user@1000.service/docker-sync.service\n",
         {}},
        {"root only", "12:pids:/\n0::/\n", {}},
        {"empty", "", {}},
        {"no colons", "libpod-" + id, {}},
        {"cut short", "0::/libpod_parent/libpod-" + id.substr(0, 4), {"/libpod_parent/libpod-" + id.substr(0, 4)}},
        {"ends below a holder", "0::/docker", {"/docker"}},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectionContext::containerGroups(c.text), c.expected) << c.name;
}

TEST(DetectionContext, ContainerPlumbingByExecutableName) {
    // Matches the executable's tail name case-sensitively: the exact names, "pasta." with a
    // suffix, and names beginning "containerd-shim". The engines themselves and longer names such
    // as "conmonitor" are not plumbing.
    const std::pair<const char*, bool> cases[] = {
        {"/usr/bin/conmon", true},
        {"/usr/libexec/podman/rootlessport", true},
        {"/usr/bin/slirp4netns", true},
        {"/usr/bin/pasta", true},
        {"/usr/bin/pasta.avx2", true},
        {"/usr/bin/docker-proxy", true},
        {"/usr/bin/containerd-shim", true},
        {"/usr/bin/containerd-shim-runc-v2", true},
        {"/usr/libexec/podman/aardvark-dns", true},
        {"/usr/bin/podman", false},
        {"/usr/bin/dockerd", false},
        {"/usr/bin/containerd", false},
        {"/usr/bin/Conmon", false},
        {"/home/dev/bin/conmonitor", false},
        {"", false},
    };
    for (const auto& [exe, expected] : cases)
        EXPECT_EQ(DetectionContext::isContainerPlumbing(proc(10, 1, 0, exe)), expected) << exe;
}

// A table with a container below podman's monitor, a container whose engine is not in the table
// (only its cgroup tells), the user's own processes, and the application's own container.
TEST(DetectionContext, ContainerProcesses) {
    // The test process's own pid maps to the toolbox cgroup, so processes sharing that cgroup
    // (401, 402) count as this process's surroundings rather than as containers.
    const int32_t self = static_cast<int32_t>(::getpid());
    const std::string toolbox = "0::/user.slice/libpod-7007.scope/container\n";
    const std::map<int32_t, std::string> groups{
        {self, toolbox},
        {101, "0::/user.slice/libpod-5005.scope/container\n"},
        {102, "0::/user.slice/libpod-5005.scope/container\n"},
        {200, "0::/system.slice/docker-6006.scope\n"},
        {301, "0::/user.slice/user-1000.slice/session-2.scope\n"},
        {401, toolbox},
        {402, toolbox},
        {501, "0::/docker/8008\n"},
    };
    // Stands in for reading a cgroup file; a pid missing from the map reads as unreadable.
    auto reader = [&](int32_t pid) -> std::optional<std::string> {
        auto found = groups.find(pid);
        return found == groups.end() ? std::nullopt : std::optional(found->second);
    };
    const std::vector<RawProcess> table{
        proc(100, 1, 100, "/usr/bin/conmon"),
        proc(101, 100, 101, "/bin/busybox"),
        proc(102, 101, 101, "/usr/bin/node"),
        proc(103, 100, 101, "/bin/sh"),             // its cgroup unreadable
        proc(200, 2, 200, "/usr/bin/redis-server"), // engine not in the table
        proc(300, 1, 300, "/bin/zsh"),
        proc(301, 300, 300, "/usr/bin/python3"),
        proc(302, 300, 302, "/usr/bin/node"), // its cgroup unreadable
        proc(400, 1, 400, "/usr/bin/conmon"),
        proc(401, 400, 401, "/bin/bash"), // the toolbox we run in
        proc(402, 401, 401, "/usr/bin/node"),
        proc(501, 300, 300, "/bin/busybox"),
        proc(600, 601, 600, "/bin/x"),
        proc(601, 600, 600, "/bin/y"), // a cycle
    };
    // 103 is unreadable but below conmon 100, and 200 and 501 are known only by their cgroups. 302
    // is unreadable and not below plumbing. 400 is plumbing even though it holds our toolbox. The
    // 600/601 parent cycle must end in false rather than loop.
    const std::pair<int32_t, bool> withGroups[] = {
        {100, true},  {101, true}, {102, true},  {103, true},  {200, true}, {300, false}, {301, false},
        {302, false}, {400, true}, {401, false}, {402, false}, {501, true}, {600, false}, {601, false},
    };
    DetectionContext context(table, "/h", 1, reader);
    for (const auto& [pid, expected] : withGroups)
        EXPECT_EQ(context.isContainerProcess(*context.process(pid)), expected) << "pid " << pid;

    // Without cgroups only plumbing and what runs below it are known.
    const std::pair<int32_t, bool> withoutGroups[] = {
        {100, true}, {101, true}, {102, true}, {103, true}, {200, false}, {301, false}, {402, true}, {501, false},
    };
    // With no reader, 402 now counts because it runs below conmon 400 and its cgroup is unknown,
    // while 200 and 501 can no longer be told apart.
    DetectionContext blind(table, "/h", 1);
    for (const auto& [pid, expected] : withoutGroups)
        EXPECT_EQ(blind.isContainerProcess(*blind.process(pid)), expected) << "pid " << pid;
}

TEST(DetectionContext, EachCgroupFileIsReadOncePerRefresh) {
    std::map<int32_t, int> reads;
    auto reader = [&](int32_t pid) -> std::optional<std::string> {
        ++reads[pid];
        return pid == 20 ? std::optional<std::string>("0::/docker/1\n") : std::nullopt;
    };
    DetectionContext context({proc(10, 1), proc(20, 1), proc(30, 1)}, "/h", 1, reader);
    // The claimed copy shares the first context's cache: over three rounds each pid is read once,
    // the test's own pid once, and the never-asked pid 30 not at all.
    DetectionContext claimed = context.claimingPids(std::vector<int32_t>{30});
    for (int round = 0; round < 3; ++round) {
        EXPECT_FALSE(context.isContainerProcess(*context.process(10)));
        EXPECT_TRUE(claimed.isContainerProcess(*claimed.process(20)));
    }
    EXPECT_EQ(reads, (std::map<int32_t, int>{{10, 1}, {20, 1}, {static_cast<int32_t>(::getpid()), 1}}));
}

} // namespace
} // namespace ruvo
