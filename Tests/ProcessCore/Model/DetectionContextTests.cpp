#include "ProcessCore/Model/DetectionContext.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

RawProcess proc(int32_t pid, int32_t parent, int32_t group = 0, std::string exe = "/bin/x") {
    return RawProcess(pid, parent, group, std::move(exe), {}, {}, std::nullopt, Date{1}, {});
}

std::vector<int32_t> pids(const std::vector<RawProcess>& list) {
    std::vector<int32_t> out;
    for (const auto& p : list) out.push_back(p.pid);
    return out;
}

TEST(DetectionContext, DescendantsStopAtClaimedProcesses) {
    DetectionContext context({proc(300, 200), proc(100, 1), proc(200, 100), proc(400, 100)}, "/home/dev", 50);
    EXPECT_EQ(pids(context.descendants(100)), (std::vector<int32_t>{200, 400, 300}));
    auto claimed = context.claimingPids(std::vector<int32_t>{200});
    EXPECT_EQ(pids(claimed.descendants(100)), (std::vector<int32_t>{400}));
    EXPECT_TRUE(context.descendants(300).empty());
    EXPECT_EQ(context.unclaimed().size(), 4u); // the original is untouched
}

TEST(DetectionContext, UnclaimedProcessesAreSortedAndLeaveClaimedOut) {
    DetectionContext context({proc(30, 1), proc(10, 1), proc(20, 1)}, "/home/dev", 50);
    EXPECT_EQ(pids(context.unclaimedProcesses()), (std::vector<int32_t>{10, 20, 30}));
    DetectedItem item;
    item.members = {{20, Date{1}}, {99, Date{1}}};
    EXPECT_EQ(pids(context.claiming({item}).unclaimedProcesses()), (std::vector<int32_t>{10, 30}));
}

TEST(DetectionContext, ClaimingAnExpiringContextKeepsTheWholeTable) {
    DetectionContext context({proc(30, 1), proc(10, 1), proc(20, 30)}, "/home/dev", 50);
    DetectedItem item;
    item.members = {{30, Date{1}}};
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
    EXPECT_EQ(context.exclusiveProcessGroup(at(100), {at(100), at(101)}), 100);
    EXPECT_EQ(context.exclusiveProcessGroup(at(200), {at(201)}), std::nullopt); // the shell is not a member
    EXPECT_EQ(context.exclusiveProcessGroup(at(5), {at(5)}), std::nullopt);
    EXPECT_EQ(context.exclusiveProcessGroup(at(7), {at(7)}), std::nullopt);
}

} // namespace
} // namespace ruvo
