/*
 * Checks Provider, which reads a SharedStore container's snapshot, pending commands and heartbeat
 * and turns them into entries and timelines. A table of cases fixes the rules: a command stays
 * pending only while it is under twenty seconds old and newer than the snapshot, missing or broken
 * files read as empty, and a heartbeat 90 seconds old means not running. Further tests cover a
 * missing container, the preview and placeholder, and the clock being read on each use. They also
 * cover rereading a file only when its inode, size or modification time changes, and size bounds
 * logged once per file version. The last ones run huge sparse files under a memory limit, and
 * check that memory from a large reading goes back, each in a forked child.
 */
#include "Widget/Provider.h"

#include "SharedState/WidgetJson.h"

#include "Support/CoreLogCapture.h"
#include "Support/Files.h"
#include "Support/ForkedChild.h"
#include "Support/MemoryLimit.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {
namespace {

using Action = WidgetCommand::Action;
using Status = SharedStore::AppStatus;

// The only time any Provider in this file is given.
constexpr Date now{2'000'000'000};

struct Command {
    std::string itemID;
    Action action;
    // How long before `now` the command was marked pending.
    double secondsAgo;
};

struct TimelineCase {
    const char* name;
    // Seconds before now; absent: no file. `snapshotText` replaces the file when set.
    std::optional<double> snapshotAge;
    // Raw text written over snapshot.json after any published snapshot; nullptr writes nothing.
    const char* snapshotText;
    std::vector<Command> commands;
    const char* pendingText; // replaces "pending.json" when set
    // Absent: no heartbeat file is written.
    std::optional<double> heartbeatAge;
    // Expected:
    std::vector<std::pair<std::string, Action>> pending;
    Status status;
    // True when the expected snapshot is WidgetSnapshot::empty() rather than published().
    bool emptySnapshot;
};

WidgetSnapshot published(Date at) {
    return WidgetSnapshot{
        {WidgetItem("a", "web", "node", true, std::nullopt, uint16_t{3000}, Date{now.adding(-600)})}, {}, {}, "en", at};
}

// Columns: name, snapshot age, snapshot text, commands, pending text, heartbeat age, then expected
// pending, status and empty flag. In CommandBeforeTheSnapshot the snapshot is 3 s old and the
// command 5 s, so the snapshot came after the command and nothing is pending. A command exactly 20
// s old no longer counts, while one 19.5 s old still does.
const std::vector<TimelineCase> timelineCases = {
    {"NothingPending", 10, nullptr, {}, nullptr, 5, {}, Status::running, false},
    {"CommandFiveSecondsAgoAfterTheSnapshot",
     30,
     nullptr,
     {{"a", Action::stop, 5}},
     nullptr,
     5,
     {{"a", Action::stop}},
     Status::running,
     false},
    {"GroupStartIsPendingUnderTheGroupId",
     30,
     nullptr,
     {{"group:7D9A6C52-3F1B-4C1E-9E0A-2B8F4D1C6A55", Action::start, 1}},
     nullptr,
     5,
     {{"group:7D9A6C52-3F1B-4C1E-9E0A-2B8F4D1C6A55", Action::start}},
     Status::running,
     false},
    {"CommandBeforeTheSnapshot", 3, nullptr, {{"a", Action::stop, 5}}, nullptr, 5, {}, Status::running, false},
    {"CommandTwentySecondsOld", 60, nullptr, {{"a", Action::stop, 20}}, nullptr, 5, {}, Status::running, false},
    {"CommandJustYoungerThanTwentySeconds",
     60,
     nullptr,
     {{"a", Action::start, 19.5}},
     nullptr,
     5,
     {{"a", Action::start}},
     Status::running,
     false},
    {"OnlyTheYoungOfTwoCommands",
     60,
     nullptr,
     {{"a", Action::stop, 30}, {"b", Action::start, 2}},
     nullptr,
     5,
     {{"b", Action::start}},
     Status::running,
     false},
    {"MissingSnapshotIsEmpty", std::nullopt, nullptr, {}, nullptr, 5, {}, Status::running, true},
    {"BrokenSnapshotIsEmpty", 10, "{\"items\": [", {}, nullptr, 5, {}, Status::running, true},
    {"BrokenPendingFileIsNothingPending", 30, nullptr, {}, "[not json", 5, {}, Status::running, false},
    {"HeartbeatNinetySecondsOld", 10, nullptr, {}, nullptr, 90, {}, Status::notRunning, false},
    {"NoHeartbeat", 10, nullptr, {}, nullptr, std::nullopt, {}, Status::notRunning, false},
};

class ProviderTimelineTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(ProviderTimelineTest, EntriesPendingStatusAndReloadDate) {
    const TimelineCase& c = GetParam();
    testing::TemporaryFolder folder("ruvo-widget-provider");
    SharedStore store(folder / "container");
    // Made up front, because the raw-text cases write into the folder without the store creating
    // it.
    std::filesystem::create_directories(store.root());
    if (c.snapshotAge) store.writeSnapshot(published(now.adding(-*c.snapshotAge)));
    // Written after the published snapshot, so this text replaces it.
    if (c.snapshotText) testing::writeFile(store.root() + "/snapshot.json", c.snapshotText);
    for (const auto& command : c.commands)
        store.markPending(
            WidgetCommand(command.itemID, command.action, Uuid::random(), now.adding(-command.secondsAgo)));
    if (c.pendingText) testing::writeFile(store.root() + "/pending.json", c.pendingText);
    if (c.heartbeatAge) store.touchHeartbeat(now.adding(-*c.heartbeatAge));

    Provider provider(store, [] { return now; });
    Timeline timeline = provider.timeline(WidgetSortOrder::recent);

    // A second, follow-up entry exists only when some row is pending.
    ASSERT_EQ(timeline.entries.size(), c.pending.empty() ? 1u : 2u);
    const Entry& first = timeline.entries[0];
    EXPECT_EQ(first.date, now);
    EXPECT_EQ(first.sortOrder, WidgetSortOrder::recent);
    EXPECT_EQ(first.appStatus, c.status);
    std::map<std::string, Action> expected(c.pending.begin(), c.pending.end());
    EXPECT_EQ(first.pending, expected);
    WidgetSnapshot expectedSnapshot =
        c.emptySnapshot ? WidgetSnapshot::empty() : published(now.adding(-*c.snapshotAge));
    EXPECT_EQ(first.snapshot, expectedSnapshot);
    if (!c.pending.empty()) {
        // The follow-up: the same state without busy rows, twenty seconds on.
        Entry settled = first;
        // Twenty seconds on is when the youngest pending command can be no younger than twenty
        // seconds.
        settled.date = now.adding(20);
        settled.pending.clear();
        EXPECT_EQ(timeline.entries[1], settled);
    }
    EXPECT_EQ(timeline.reloadAfter, now.adding(1800));
    std::optional<Date> expires;
    // Every running case sets heartbeatAge. With a heartbeat 5 s old, the status expires at now +
    // 85, when the heartbeat turns 90 s old.
    if (c.status == Status::running) expires = now.adding(90 - *c.heartbeatAge);
    EXPECT_EQ(timeline.statusExpires, expires);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProviderTimelineTest, ::testing::ValuesIn(timelineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProviderTest, NoContainerIsOneNoAccessEntryOfTheEmptySnapshot) {
    // No container at all, which is a different case from an empty container.
    Provider provider(std::nullopt, [] { return now; });
    Timeline timeline = provider.timeline(WidgetSortOrder::recent);
    ASSERT_EQ(timeline.entries.size(), 1u);
    EXPECT_EQ(timeline.entries[0].appStatus, Status::noAccess);
    EXPECT_EQ(timeline.entries[0].snapshot, WidgetSnapshot::empty());
    EXPECT_TRUE(timeline.entries[0].pending.empty());
    EXPECT_EQ(timeline.entries[0].date, now);
    EXPECT_EQ(timeline.entries[0].sortOrder, WidgetSortOrder::recent);
    EXPECT_EQ(timeline.reloadAfter, now.adding(1800));
    EXPECT_FALSE(timeline.statusExpires);

    Entry loaded = provider.load();
    EXPECT_EQ(loaded.appStatus, Status::noAccess);
    // load() takes the category order when none is given.
    EXPECT_EQ(loaded.sortOrder, WidgetSortOrder::category);
}

TEST(ProviderTest, PreviewAndPlaceholderAreTheSampleWithTheConfiguredOrder) {
    testing::TemporaryFolder folder("ruvo-widget-provider");
    SharedStore store(folder.path());
    store.writeSnapshot(published(now.adding(-1)));
    store.touchHeartbeat(now);
    Provider provider(store, [] { return now; });

    // The placeholder is the sample whatever the store holds.
    EXPECT_EQ(provider.placeholder(), Entry::sample());
    // With true, the preview is the sample carrying the requested order; with false, the entry
    // comes from the store.
    Entry preview = provider.snapshot(WidgetSortOrder::recent, true);
    Entry expected = Entry::sample();
    expected.sortOrder = WidgetSortOrder::recent;
    EXPECT_EQ(preview, expected);

    Entry live = provider.snapshot(WidgetSortOrder::recent, false);
    EXPECT_EQ(live.snapshot, published(now.adding(-1)));
    EXPECT_EQ(live.appStatus, Status::running);
    EXPECT_EQ(live.sortOrder, WidgetSortOrder::recent);
    EXPECT_EQ(provider.snapshot(WidgetSortOrder::category, false).sortOrder, WidgetSortOrder::category);
}

TEST(ProviderTest, TheCurrentTimeIsReadAnewForEachUse) {
    testing::TemporaryFolder folder("ruvo-widget-provider");
    SharedStore store(folder.path());
    store.writeSnapshot(published(now.adding(-60)));
    store.markPending(WidgetCommand("a", Action::stop, Uuid::random(), now.adding(-1)));
    Date clock = now;
    // Captured by reference, so moving `clock` changes what the provider sees on its next use.
    Provider provider(store, [&clock] { return clock; });
    EXPECT_EQ(provider.load().pending.size(), 1u);
    // The command was marked 1 s before now, so at now + 19 it is 20 s old and no longer pending:
    // one entry.
    clock = now.adding(19);
    EXPECT_EQ(provider.timeline(WidgetSortOrder::category).entries.size(), 1u);
    EXPECT_EQ(provider.timeline(WidgetSortOrder::category).reloadAfter, clock.adding(1800));
}

// The modification time of a file, and a way to set it back, so that a test decides what "changed".
timespec modifiedOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Nanosecond precision, which the "a nanosecond later" case needs.
    return st.st_mtim;
}

void setModified(const std::string& path, timespec when) {
    // Access and modification times are both set to `when`.
    timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Writes the text over the file's first bytes without making another file: the same inode.
void overwriteInPlace(const std::string& path, const std::string& text) {
    // Opened without O_TRUNC, so the inode stays and the size changes only when the text is
    // longer.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

TEST(ProviderTest, AFileIsReadAgainOnlyWhenAnotherVersionOfItIsThere) {
    const WidgetSnapshot first = published(now.adding(-60));
    WidgetSnapshot second = first;
    second.items[0].title = "wed"; // as long as "web"
    const std::string firstText = WidgetJson::dump(first), secondText = WidgetJson::dump(second);
    // Equal sizes, so only the inode or the time can tell the two versions apart.
    ASSERT_EQ(firstText.size(), secondText.size());

    struct Case {
        const char* name;
        // Puts the second snapshot where the first is, given the first's modification time.
        std::function<void(const std::string& path, timespec modified)> replace;
        bool readAgain;
    };
    // Only a change of inode, size or modification time counts as another version; new content
    // alone doesn't.
    const Case cases[] = {
        {"the same inode, size and time",
         [&](const std::string& path, timespec modified) {
             overwriteInPlace(path, secondText);
             setModified(path, modified);
         },
         false},
        {"a nanosecond later",
         [&](const std::string& path, timespec modified) {
             overwriteInPlace(path, secondText);
             // Wraps within the same second, so 999999999 becomes 0, which is still a different
             // time.
             modified.tv_nsec = (modified.tv_nsec + 1) % 1'000'000'000;
             setModified(path, modified);
         },
         true},
        {"another file of the same size and time in its place",
         [&](const std::string& path, timespec modified) {
             testing::writeFile(path + ".new", secondText);
             setModified(path + ".new", modified);
             // Renaming replaces the file with another inode, while size and time match the old
             // one.
             std::filesystem::rename(path + ".new", path);
         },
         true},
        {"another size at the same time",
         [&](const std::string& path, timespec modified) {
             // One byte longer, at the same time.
             overwriteInPlace(path, secondText + " ");
             setModified(path, modified);
         },
         true},
    };
    for (const auto& c : cases) {
        testing::TemporaryFolder folder("ruvo-widget-provider");
        SharedStore store(folder.path());
        const std::string path = folder / "snapshot.json";
        // Kept open, so that no other file of this test can take the first one's inode.
        testing::writeFile(path, firstText);
        // Keeps the first file alive, so the inode can't be reused by the file renamed into its
        // place.
        int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        Provider provider(store, [] { return now; });
        EXPECT_EQ(provider.load().snapshot, first) << c.name;

        c.replace(path, modifiedOf(path));
        EXPECT_EQ(provider.load().snapshot, c.readAgain ? second : first) << c.name;
        // A copy of the provider shares what was read.
        Provider copy = provider;
        EXPECT_EQ(copy.load().snapshot, c.readAgain ? second : first) << c.name;
        // The disk always holds the second snapshot, so a `first` result can only come from what
        // the provider read earlier.
        EXPECT_EQ(SharedStore(folder.path()).readSnapshot(), second) << c.name << ": the file itself";
        ::close(held);
    }
}

// A valid text padded with spaces to `size` bytes.
std::string padded(std::string text, size_t size) {
    // Trailing spaces keep the JSON valid; a text already longer than `size` is left as it is.
    text.resize(std::max(size, text.size()), ' ');
    return text;
}

TEST(ProviderTest, FilesLargerThanTheirBoundAreUnreadableAndSaidOncePerVersion) {
    testing::TemporaryFolder folder("ruvo-widget-provider");
    SharedStore store(folder.path());
    store.touchHeartbeat(now);
    const WidgetSnapshot snapshot = published(now.adding(-60));
    const WidgetCommand command("a", Action::stop, Uuid::random(), now.adding(-1));
    const std::string pendingText = WidgetJson::dump(nlohmann::json{{"a", command}});
    const std::string snapshotPath = folder / "snapshot.json", pendingPath = folder / "pending.json";
    testing::CoreLogCapture log;
    // Counts the captured log lines that name `path`.
    auto said = [&](const std::string& path) {
        auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(path) != std::string::npos; });
    };
    Provider provider(store, [] { return now; });

    // One byte over each bound: both files unreadable, each said once however often it is looked at.
    testing::writeFile(snapshotPath, padded(WidgetJson::dump(snapshot), SharedStore::maximumSnapshotSize + 1));
    testing::writeFile(pendingPath, padded(pendingText, SharedStore::maximumPendingSize + 1));
    // Three loads of the same version give each file exactly one line.
    for (int look = 0; look < 3; ++look) {
        Entry entry = provider.load();
        EXPECT_EQ(entry.snapshot, WidgetSnapshot::empty());
        EXPECT_TRUE(entry.pending.empty());
        // The heartbeat is fine, so the status stays running even though both files are
        // unreadable.
        EXPECT_EQ(entry.appStatus, Status::running);
    }
    EXPECT_EQ(said(snapshotPath), 1);
    EXPECT_EQ(said(pendingPath), 1);
    ASSERT_FALSE(log.lines().empty());
    // The first message states the bound in MiB.
    EXPECT_NE(log.lines().front().find("2 MiB"), std::string::npos) << log.lines().front();

    // Another version over the bound is said once more.
    testing::writeFile(snapshotPath, padded(WidgetJson::dump(snapshot), SharedStore::maximumSnapshotSize + 2));
    provider.load();
    provider.load();
    EXPECT_EQ(said(snapshotPath), 2);

    // At the bound both read, and say nothing.
    testing::writeFile(snapshotPath, padded(WidgetJson::dump(snapshot), SharedStore::maximumSnapshotSize));
    testing::writeFile(pendingPath, padded(pendingText, SharedStore::maximumPendingSize));
    Entry entry = provider.load();
    EXPECT_EQ(entry.snapshot, snapshot);
    EXPECT_EQ(entry.pending, (std::map<std::string, Action>{{"a", Action::stop}}));
    // Two lines for the snapshot and one for the pending file; reading at the bound adds none.
    EXPECT_EQ(log.lines().size(), 3u);
}

// Loads the container through a new provider in a child process that may map only 16 MiB more; the child's
// exit says how it went. A reading of a whole huge file dies of it there.
std::string loadInAChild(const SharedStore& store) {
    // Flushes buffered output, so the child doesn't write a second copy of it.
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        try {
            // Built before the limit, so only the load is measured against it.
            Provider provider(store, [] { return now; });
            if (!testing::allowOnly(size_t{16} << 20)) ::_exit(10);
            Entry entry = provider.load();
            // All three files are huge, so the heartbeat is unreadable too and the status is not
            // running.
            bool unreadable = entry.snapshot == WidgetSnapshot::empty() && entry.pending.empty() &&
                              entry.appStatus == Status::notRunning;
            ::_exit(unreadable ? 0 : 11);
        } catch (...) {
            ::_exit(12);
        }
    }
    int status = 0;
    // A negative pid means fork failed.
    if (child < 0 || ::waitpid(child, &status, 0) != child) return "no child";
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    switch (WEXITSTATUS(status)) {
    case 0: return "unreadable";
    case 10: return "no memory limit";
    case 11: return "read as something";
    case 12: return "threw (out of memory, most likely)";
    default: return "failed: " + std::to_string(WEXITSTATUS(status));
    }
}

TEST(ProviderTest, HugeFilesCostNoMemory) {
    testing::TemporaryFolder folder("ruvo-widget-provider");
    // A gigabyte each that costs no disk, and would cost a gigabyte of memory each if read.
    for (const char* name : {"snapshot.json", "pending.json", "heartbeat"}) {
        testing::writeFile(folder / name, "");
        // 1 << 30 bytes, a GiB, made by resize_file as a hole with no disk blocks behind it.
        std::filesystem::resize_file(folder / name, size_t{1} << 30);
    }
    testing::CoreLogCapture log;
    EXPECT_EQ(loadInAChild(SharedStore(folder.path())), "unreadable");
}

// Fills `store` with a snapshot of nearly as many small items as the bound allows, and gives its item count.
size_t writeLargeSnapshot(const SharedStore& store) {
    WidgetSnapshot large = published(now.adding(-60));
    const WidgetItem item("item-000000", "service", "node", true, std::nullopt, uint16_t{3000}, now.adding(-600));
    // Plus one for the comma that separates items in the array.
    const size_t itemSize = WidgetJson::dump(nlohmann::json(item)).size() + 1;
    // Aims at nine tenths of the bound, leaving room for the snapshot's other fields.
    for (size_t i = 0; i < SharedStore::maximumSnapshotSize * 9 / 10 / itemSize; ++i) {
        large.items.push_back(item);
        large.items.back().id = "item-" + std::to_string(1000000 + i);
    }
    const std::string text = WidgetJson::dump(large);
    // Returns 0 if the text still went over the bound; the caller treats that as failure.
    if (text.size() > SharedStore::maximumSnapshotSize) return 0;
    testing::writeFile(std::filesystem::path(store.root()) / "snapshot.json", text);
    return large.items.size();
}

// After a large reading the widget holds no more memory than before it: what the text and its decoding took
// goes back to the system, not only into the heap's free lists, once the next reading drops it.
TEST(ProviderTest, MemoryOfALargeReadingIsHandedBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory itself";
#endif
    testing::TemporaryFolder folder("ruvo-widget-provider");
    SharedStore store(folder.path());
    const std::string smallText = WidgetJson::dump(published(now.adding(-30)));
    const std::string said = testing::inAForkedChild([&]() -> std::string {
        Provider provider(store, [] { return now; });
        // A small reading first, so the baseline includes the provider's steady state.
        testing::writeFile(folder / "snapshot.json", smallText);
        provider.load();
        const long before = testing::anonymousKiB();
        const size_t items = writeLargeSnapshot(store);
        long held = 0;
        {
            const Entry large = provider.load();
            if (items == 0 || large.snapshot.items.size() != items) return "the large snapshot was not read";
            held = testing::anonymousKiB();
        }
        testing::writeFile(folder / "snapshot.json", smallText);
        // Reading the small snapshot again drops what the large reading held.
        provider.load();
        const long after = testing::anonymousKiB();
        // A few pages of heap and stack may hold what came to live meanwhile; the reading costs megabytes.
        if (held - before < 4096) return "the reading cost too little to tell: " + std::to_string(held - before);
        if (after - before > 256)
            return std::to_string(after - before) + " KiB more held than before, of " + std::to_string(held - before) +
                   " KiB the reading took";
        return "handed back";
    });
    EXPECT_EQ(said, "handed back");
}

} // namespace
} // namespace ruvo
