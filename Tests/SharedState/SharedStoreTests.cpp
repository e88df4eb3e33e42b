/*
 * Tests SharedStore, which keeps the state shared between the app and its widget in one container
 * folder: snapshot.json, a heartbeat text file, a commands folder holding one JSON file per queued
 * command, and pending.json. SharedStoreTest builds a store over `root`, which does not exist
 * until a write makes it, and checks reads, writes, bounds on file sizes and the refusal of links.
 * AppGroupTest points XDG_DATA_HOME at a temporary folder and checks how appGroup() finds,
 * creates, tightens and cleans the container. Failed reads are expected to give neutral results,
 * while failed writes throw.
 */
#include "Base/UniqueFd.h"
#include "SharedState/SharedConstants.h"
#include "SharedState/SharedStore.h"
#include "SharedState/WidgetJson.h"

#include "SharedState/TestSupport.h"
#include "Support/Files.h"
#include "Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ruvo {
namespace {

namespace fs = std::filesystem;
using Status = SharedStore::AppStatus;

using testing::readFile;
using testing::writeFile;

// lstat reports a link as a link rather than as its target; a missing path gives 0, which never
// equals an expected mode.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0; // type and permissions
}

// The most memory this process has held at once, in kilobytes.
long peakResidentKilobytes() {
    // ru_maxrss only grows, so the difference of two readings is how far the peak rose between
    // them; on Linux it is in kilobytes.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class SharedStoreTest : public ::testing::Test {
protected:
    testing::TemporaryFolder temporary;
    fs::path root = temporary / "container";
    // Constructing the store touches nothing on disk; the first test relies on that.
    SharedStore store{root.string()};

    WidgetSnapshot sample(double updatedAt = 1000) const {
        // updatedAt is the only field that varies, so two samples with different dates differ only
        // through it.
        return WidgetSnapshot{{WidgetItem{"a1", "web", "node", true, std::nullopt, uint16_t{3000}, Date{900}}},
                              {WidgetGroup("group:G", "Stack", 1, 1, true)},
                              {WidgetSession{"s1", "t", "p", WidgetSession::State::working}},
                              "en",
                              Date{updatedAt}};
    }
};

TEST_F(SharedStoreTest, MissingContainerGivesNeutralResultsAndCreatesNothingUntilAWrite) {
    EXPECT_EQ(store.readSnapshot(), WidgetSnapshot::empty());
    EXPECT_EQ(store.appStatus(Date{1000}), Status::notRunning);
    EXPECT_TRUE(store.drainCommands().empty());
    // touchHeartbeat does not create the container, so it returns false here; markPending on the
    // next line likewise leaves nothing behind.
    EXPECT_FALSE(store.touchHeartbeat(Date{1000})) << "nothing written";
    store.markPending(WidgetCommand("a", WidgetCommand::Action::start));
    EXPECT_TRUE(store.pendingCommands(WidgetSnapshot::empty(), Date{0}, 20).empty());
    EXPECT_FALSE(fs::exists(root));

    store.writeSnapshot(sample());
    // The first write creates the container private to its owner.
    EXPECT_EQ(modeOf(root), 0700u | S_IFDIR);
    EXPECT_EQ(store.readSnapshot(), sample());

    // enqueue recreates both the container and its commands folder, naming the file after the
    // command's id.
    fs::remove_all(root);
    WidgetCommand command("a", WidgetCommand::Action::stop);
    store.enqueue(command);
    EXPECT_TRUE(fs::is_regular_file(root / "commands" / (command.id.string() + ".json")));
}

TEST_F(SharedStoreTest, SnapshotIsOneCompactPrivateFileReplacedWhole) {
    store.writeSnapshot(sample(1000));
    store.writeSnapshot(sample(2000));
    // The file is exactly WidgetJson::dump of the second snapshot: compact, and with nothing left
    // of the first.
    EXPECT_EQ(readFile(root / "snapshot.json"), WidgetJson::dump(sample(2000)));
    EXPECT_EQ(readFile(root / "snapshot.json").find('\n'), std::string::npos);
    // 0600 keeps the snapshot readable by its owner alone.
    EXPECT_EQ(modeOf(root / "snapshot.json"), 0600u | S_IFREG);
    // Only the snapshot itself: no temporary files left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
    EXPECT_EQ(store.readSnapshot().updatedAt, Date{2000});
}

TEST_F(SharedStoreTest, UnreadableSnapshotsReadAsEmpty) {
    fs::create_directories(root);
    // A text cut short, an empty file and JSON that parses but holds an unknown transition value
    // each read as the empty snapshot instead of throwing.
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{\"items\":["},
        {"empty", ""},
        {"bad enumeration",
         R"({"items":[{"id":"a","title":"t","category":"c","isRunning":true,"transition":"x"}],"updatedAt":1})"},
    };
    for (const auto& [name, text] : cases) {
        writeFile(root / "snapshot.json", text);
        EXPECT_EQ(store.readSnapshot(), WidgetSnapshot::empty()) << name;
    }

    // A link is not followed, even to a good snapshot.
    fs::remove(root / "snapshot.json");
    writeFile(temporary / "elsewhere.json", WidgetJson::dump(sample()));
    fs::create_symlink(temporary / "elsewhere.json", root / "snapshot.json");
    EXPECT_EQ(store.readSnapshot(), WidgetSnapshot::empty());

    fs::remove(root / "snapshot.json");
    // A folder where the file should be also reads as empty.
    fs::create_directory(root / "snapshot.json");
    EXPECT_EQ(store.readSnapshot(), WidgetSnapshot::empty());
}

TEST_F(SharedStoreTest, SnapshotWriteReportsTheFailingStep) {
    // A regular file in place of the container makes the write fail with not_a_directory, the code
    // of the step that failed.
    writeFile(root, "a file where the container should be");
    try {
        store.writeSnapshot(sample());
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::not_a_directory);
    }
    fs::remove(root);
    // A non-empty folder named snapshot.json cannot be replaced by the new file, so this write
    // throws too.
    fs::create_directories(root / "snapshot.json" / "child");
    EXPECT_THROW(store.writeSnapshot(sample()), std::system_error);
}

TEST_F(SharedStoreTest, DateThatJsonCannotCarryFailsTheWriteAndKeepsTheOldFile) {
    store.writeSnapshot(sample(1000));
    WidgetSnapshot broken = sample();
    // JSON has no NaN or infinity, so encoding fails before anything is written and the snapshot
    // dated 1000 still reads back.
    broken.updatedAt = Date{std::nan("")};
    EXPECT_THROW(store.writeSnapshot(broken), WidgetJson::EncodingError);
    broken = sample();
    broken.items[0].startedAt = Date{INFINITY};
    EXPECT_THROW(store.writeSnapshot(broken), WidgetJson::EncodingError);
    EXPECT_EQ(store.readSnapshot(), sample(1000));

    WidgetCommand command("a", WidgetCommand::Action::start, Uuid::random(), Date{std::nan("")});
    EXPECT_THROW(store.enqueue(command), WidgetJson::EncodingError);
    // The failed enqueue leaves the commands folder existing but empty.
    EXPECT_TRUE(fs::is_empty(root / "commands"));
    // markPending swallows the same encoding error and writes no pending file.
    EXPECT_NO_THROW(store.markPending(command));
    EXPECT_FALSE(fs::exists(root / "pending.json"));
}

TEST_F(SharedStoreTest, HeartbeatIsPlainDecimalText) {
    fs::create_directories(root);
    // Each time is written as the shortest decimal that reads back to the same double, always with
    // a fractional part: 100 becomes "100.0" and 0.1 stays "0.1"; negative times are kept.
    const std::pair<double, const char*> cases[] = {
        {1.5, "1.5"},
        {100, "100.0"},
        {1700000000.25, "1700000000.25"},
        {1700000000.123456, "1700000000.123456"},
        {0.1, "0.1"},
        {-62135769600.0, "-62135769600.0"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_TRUE(store.touchHeartbeat(Date{seconds})) << seconds;
        EXPECT_EQ(readFile(root / "heartbeat"), text) << seconds;
        EXPECT_EQ(store.heartbeat(), Date{seconds}) << seconds;
    }
}

TEST_F(SharedStoreTest, AppRunsWhileTheHeartbeatIsYoungerThanTheTimeout) {
    fs::create_directories(root);
    const double beat = 1700000000.25;
    store.touchHeartbeat(Date{beat});
    // Pins the timeout the cases rely on: ages 0 and 89.9 are running, exactly 90 is not, and a
    // heartbeat 30 seconds ahead of now still counts as running.
    EXPECT_EQ(SharedConstants::heartbeatTimeout, 90.0);
    const std::pair<double, Status> cases[] = {
        {0, Status::running},       {89.9, Status::running}, {90, Status::notRunning},
        {3600, Status::notRunning}, {-30, Status::running},
    };
    for (const auto& [age, status] : cases) EXPECT_EQ(store.appStatus(Date{beat + age}), status) << age;
}

TEST_F(SharedStoreTest, HeartbeatThatIsNotANumberMeansNotRunning) {
    fs::create_directories(root);
    // Only a bare decimal is accepted: white space, a newline, a unit suffix, hexadecimal, any
    // infinity or NaN spelling, and 1e400, which overflows a double, all mean no heartbeat.
    for (const char* text : {"", "soon", "1700000000.0\n", " 1700000000.0", "1700000000.0s", "0x10", "inf", "+inf",
                             "-inf", "infinity", "INF", "nan", "-nan", "NaN", "1e400"}) {
        writeFile(root / "heartbeat", text);
        EXPECT_EQ(store.appStatus(Date{1700000000.0}), Status::notRunning) << '"' << text << '"';
        EXPECT_EQ(store.heartbeat(), std::nullopt) << '"' << text << '"';
    }
    // A leading '+' is accepted and the integer reads as 1700000000.0.
    writeFile(root / "heartbeat", "+1700000000");
    EXPECT_EQ(store.appStatus(Date{1700000000.0}), Status::running);
    EXPECT_EQ(store.heartbeat(), Date{1700000000.0});

    fs::remove(root / "heartbeat");
    EXPECT_EQ(store.heartbeat(), std::nullopt);
    writeFile(temporary / "beat", "1700000000.0");
    // A link to a valid heartbeat is not followed, so it counts as none.
    fs::create_symlink(temporary / "beat", root / "heartbeat");
    EXPECT_EQ(store.appStatus(Date{1700000000.0}), Status::notRunning);
    EXPECT_EQ(store.heartbeat(), std::nullopt);
}

TEST_F(SharedStoreTest, HeartbeatThatMayNotBeReadMeansNoAccess) {
    fs::create_directories(root);
    store.touchHeartbeat(Date{1000});
    if (test::runningAsRoot()) {
        // Root reads everything: ask as an ordinary user, for whom the private container is closed.
        fs::permissions(temporary.path(), fs::perms::owner_all | fs::perms::others_exec);
        EXPECT_EQ(test::runHelper({"--as-nobody", "status", root.string(), "1000"}),
                  static_cast<int>(Status::noAccess));
        // The same helper without --as-nobody runs as root, reads the heartbeat of 1000 and exits
        // with running, so the refusal above comes from permissions alone.
        EXPECT_EQ(test::runHelper({"status", root.string(), "1000"}), static_cast<int>(Status::running));
    } else {
        // A non-root owner who removed their own read permission cannot read the file, so the
        // status is noAccess.
        fs::permissions(root / "heartbeat", fs::perms::none);
        EXPECT_EQ(store.appStatus(Date{1000}), Status::noAccess);
    }
}

TEST_F(SharedStoreTest, EnqueuedCommandIsOneFileNamedByItsId) {
    WidgetCommand command("group:ABC", WidgetCommand::Action::start,
                          *Uuid::parse("a1b2c3d4-0000-4000-8000-00000000abcd"), Date{1234.5});
    store.enqueue(command);
    // The id was parsed in lower case but the file name carries it in upper case, with a .json
    // suffix.
    fs::path file = root / "commands" / "A1B2C3D4-0000-4000-8000-00000000ABCD.json";
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(WidgetJson::decode<WidgetCommand>(readFile(file)), command);
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "commands"), fs::directory_iterator()), 1);
    EXPECT_EQ(modeOf(root / "commands"), 0700u | S_IFDIR);
}

TEST_F(SharedStoreTest, EnqueueRefusesACommandsFolderThatIsALink) {
    fs::create_directories(root);
    fs::create_directories(temporary / "other");
    // commands is a link to another folder; enqueue throws instead of writing through it.
    fs::create_directory_symlink(temporary / "other", root / "commands");
    EXPECT_THROW(store.enqueue(WidgetCommand("a", WidgetCommand::Action::start)), std::system_error);
    EXPECT_TRUE(fs::is_empty(temporary / "other"));
}

TEST_F(SharedStoreTest, DrainReturnsCommandsOldestFirstAndEmptiesTheFolder) {
    const double t = 1700000000;
    // Enqueued as first, third, second: drain must sort by issuedAt, not by the order of writing.
    store.enqueue(WidgetCommand("first", WidgetCommand::Action::start, Uuid::random(), Date{t}));
    store.enqueue(WidgetCommand("third", WidgetCommand::Action::stop, Uuid::random(), Date{t + 2}));
    store.enqueue(WidgetCommand("second", WidgetCommand::Action::start, Uuid::random(), Date{t + 1}));
    auto drained = store.drainCommands();
    ASSERT_EQ(drained.size(), 3u);
    EXPECT_EQ(drained[0].itemID, "first");
    EXPECT_EQ(drained[1].itemID, "second");
    EXPECT_EQ(drained[2].itemID, "third");
    // Draining removes every file it returned, so a second drain finds nothing.
    EXPECT_TRUE(fs::is_empty(root / "commands"));
    EXPECT_TRUE(store.drainCommands().empty());
}

TEST_F(SharedStoreTest, DrainKeepsTheListingOrderForEqualTimes) {
    // All eight share issuedAt 5, so the drained order must equal the directory listing below: the
    // sort keeps equal times in listing order.
    for (int i = 0; i < 8; ++i)
        store.enqueue(
            WidgetCommand("item-" + std::to_string(i), WidgetCommand::Action::start, Uuid::random(), Date{5}));
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(root / "commands")) {
        auto command = WidgetJson::decode<WidgetCommand>(readFile(entry.path()));
        listed.push_back(command.itemID);
    }
    std::vector<std::string> drained;
    for (const auto& command : store.drainCommands()) drained.push_back(command.itemID);
    EXPECT_EQ(drained, listed);
}

// Besides the good command the folder holds broken JSON, a non-JSON name, a hidden file, a link, a
// FIFO and a nested folder; drain must return only the good one and remove every entry, nested
// folder included.
TEST_F(SharedStoreTest, DrainConsumesEverythingButReadsOnlyRegularCommandFiles) {
    fs::path commands = root / "commands";
    WidgetCommand good("good", WidgetCommand::Action::start, Uuid::random(), Date{10});
    store.enqueue(good);
    writeFile(commands / "broken.json", "{\"id\":");
    writeFile(commands / "notes.txt", "not a command");
    writeFile(commands / ".hidden", "");
    // A link to a valid command outside the folder is removed, never read, and its target survives.
    fs::path outside = temporary / "outside.json";
    writeFile(outside, WidgetJson::dump(WidgetCommand("linked", WidgetCommand::Action::stop, Uuid::random(), Date{5})));
    fs::create_symlink(outside, commands / "linked.json");
    // A FIFO opened for reading blocks until a writer appears, so drain must not open it.
    ASSERT_EQ(::mkfifo((commands / "pipe.json").c_str(), 0600), 0);
    fs::create_directories(commands / "folder" / "inner");
    writeFile(commands / "folder" / "inner" / "x.json", "{}");

    auto drained = store.drainCommands();
    ASSERT_EQ(drained.size(), 1u);
    EXPECT_EQ(drained[0], good);
    EXPECT_TRUE(fs::is_empty(commands));
    EXPECT_TRUE(fs::is_regular_file(outside));
}

TEST_F(SharedStoreTest, DrainRemovesCommandFilesAboveTheBoundUnread) {
    fs::path commands = root / "commands";
    fs::create_directories(commands);
    // At exactly this many bytes a command is still read; one byte more and the file is removed
    // without being read.
    const size_t bound = SharedStore::maximumCommandSize;
    // A valid command padded with white space to `size` bytes.
    auto padded = [](const WidgetCommand& command, size_t size) {
        std::string text = WidgetJson::dump(command);
        text.resize(std::max(size, text.size()), ' ');
        return text;
    };
    // The id is 200 bytes short of the bound so the dump fits, and padding brings it to exactly
    // the bound, as the assertion below checks.
    WidgetCommand atBound(std::string(bound - 200, 'i'), WidgetCommand::Action::start, Uuid::random(), Date{7});
    writeFile(commands / "at-bound.json", padded(atBound, bound));
    ASSERT_EQ(fs::file_size(commands / "at-bound.json"), bound);
    writeFile(commands / "one-over.json", padded(WidgetCommand("small", WidgetCommand::Action::stop), bound + 1));
    // A command whose item id is 100 MB, streamed to the file.
    {
        // The header opens the itemID string, which 100 writes of 1 MiB then fill before the
        // closing quote and brace: a valid command far over the bound.
        std::string head =
            "{\"id\":\"" + Uuid::random().string() + "\",\"action\":\"start\",\"issuedAt\":7,\"itemID\":\"";
        UniqueFd fd(::open((commands / "huge-id.json").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(fd.valid());
        std::string chunk(1 << 20, 'x');
        ASSERT_EQ(::write(fd.get(), head.data(), head.size()), static_cast<ssize_t>(head.size()));
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(::write(fd.get(), chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        ASSERT_EQ(::write(fd.get(), "\"}", 2), 2);
    }
    // 1 GB that costs no disk, and would cost a gigabyte of memory if read.
    {
        UniqueFd fd(::open((commands / "sparse.json").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        // Truncating to 2^30 bytes makes a file that reports 1 GiB while holding no data blocks.
        ASSERT_EQ(::ftruncate(fd.get(), off_t(1) << 30), 0);
    }

    long peakBefore = peakResidentKilobytes();
    std::set<std::string> removedUnread;
    // The callback gets the name of each file removed unread; here those are exactly the three
    // above the bound.
    auto drained = store.drainCommands([&](const std::string& name) { removedUnread.insert(name); });
    ASSERT_EQ(drained.size(), 1u);
    EXPECT_EQ(drained[0], atBound);
    EXPECT_EQ(removedUnread, (std::set<std::string>{"huge-id.json", "one-over.json", "sparse.json"}));
    EXPECT_TRUE(fs::is_empty(commands));
    // 32 * 1024 kilobytes is 32 MiB, far below the 100 MiB id and the 1 GiB sparse file, so a
    // smaller rise of the peak shows neither was read into memory.
    EXPECT_LT(peakResidentKilobytes() - peakBefore, 32 * 1024) << "kilobytes more at the peak";
}

TEST_F(SharedStoreTest, DrainIgnoresACommandsFolderThatIsALink) {
    fs::create_directories(root);
    fs::path other = temporary / "other";
    fs::create_directories(other);
    writeFile(other / "x.json", WidgetJson::dump(WidgetCommand("a", WidgetCommand::Action::start)));
    fs::create_directory_symlink(other, root / "commands");
    // Drain refuses the linked folder: it returns nothing and the file in the target stays.
    EXPECT_TRUE(store.drainCommands().empty());
    EXPECT_TRUE(fs::exists(other / "x.json"));
}

TEST_F(SharedStoreTest, DrainNeverSeesHalfACommandWrittenByAnotherProcess) {
    const int count = 300;
    std::set<std::string> seen;
    int repeated = 0;
    // The helper enqueues 300 commands from a separate process while the loop below drains, so
    // some drains race with files still being written.
    std::jthread writer([&] { EXPECT_EQ(test::runHelper({"enqueue", root.string(), std::to_string(count)}), 0); });
    bool all = testing::eventually([&] {
        for (const auto& command : store.drainCommands()) {
            // A command read twice is counted here; a half-written file that failed to decode
            // would be removed and lost, so seen could not reach count.
            if (!seen.insert(command.itemID).second) ++repeated;
        }
        return static_cast<int>(seen.size()) == count;
    });
    writer.join();
    // One last drain after the writer has exited picks up anything written after the final loop
    // pass.
    for (const auto& command : store.drainCommands()) seen.insert(command.itemID);
    EXPECT_TRUE(all);
    EXPECT_EQ(static_cast<int>(seen.size()), count);
    EXPECT_EQ(repeated, 0);
    EXPECT_TRUE(fs::is_empty(root / "commands"));
}

TEST_F(SharedStoreTest, PendingKeepsTheLatestCommandPerTarget) {
    fs::create_directories(root);
    WidgetCommand startA("A", WidgetCommand::Action::start, Uuid::random(), Date{100});
    WidgetCommand stopA("A", WidgetCommand::Action::stop, Uuid::random(), Date{101});
    WidgetCommand startGroup("group:G", WidgetCommand::Action::start, Uuid::random(), Date{102});
    store.markPending(startA);
    store.markPending(startGroup);
    // stopA is marked last and has the same target as startA, so it replaces it; pending.json is a
    // JSON object keyed by target.
    store.markPending(stopA);
    auto file = nlohmann::json::parse(readFile(root / "pending.json"));
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file["A"].get<WidgetCommand>(), stopA);
    EXPECT_EQ(file["group:G"].get<WidgetCommand>(), startGroup);

    // A value that is not a command makes the whole record unreadable, so nothing is pending, and
    // the next markPending starts a new record holding only the group command.
    writeFile(root / "pending.json", "{\"A\": 42}");
    EXPECT_TRUE(store.pendingCommands(WidgetSnapshot::empty(), Date{100}, 20).empty());
    store.markPending(startGroup);
    auto fresh = store.pendingCommands(WidgetSnapshot::empty(), Date{100}, 20);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh.at("group:G"), startGroup);
}

TEST_F(SharedStoreTest, PendingCommandsAreThoseAfterTheSnapshotAndYoungerThanTheLimit) {
    fs::create_directories(root);
    const double now = 1000;
    struct Case {
        const char* target;
        double issuedAt;
        bool pending;
    };
    // With the snapshot at 950, now 1000 and limit 20, a command counts only if issued after 950
    // and less than 20 seconds ago: at-snapshot (950) and exactly-limit (980) fail, while
    // just-inside (980.5) and future (1030) pass.
    const Case cases[] = {
        {"young", now - 5, true},     {"before-snapshot", 940, false},    {"at-snapshot", 950, false},
        {"too-old", now - 25, false}, {"exactly-limit", now - 20, false}, {"just-inside", now - 19.5, true},
        {"future", now + 30, true},
    };
    for (const auto& c : cases)
        store.markPending(WidgetCommand(c.target, WidgetCommand::Action::start, Uuid::random(), Date{c.issuedAt}));
    WidgetSnapshot shown = WidgetSnapshot::empty();
    shown.updatedAt = Date{950};
    auto pending = store.pendingCommands(shown, Date{now}, 20);
    for (const auto& c : cases) EXPECT_EQ(pending.count(c.target) == 1, c.pending) << c.target;
    // young, just-inside and future are the three.
    EXPECT_EQ(pending.size(), 3u);
}

TEST_F(SharedStoreTest, FilesAboveTheirBoundsReadAsMissingAndPendingStartsAnew) {
    fs::create_directories(root);
    const Date now{1000};
    const WidgetCommand young("A", WidgetCommand::Action::start, Uuid::random(), Date{995});
    const std::string pendingText = WidgetJson::dump(nlohmann::json{{"A", young}});
    // A valid text padded to `size` bytes: spaces after JSON, zeros after the heartbeat's fraction.
    auto padded = [](std::string text, size_t size, char filler) {
        text.resize(std::max(size, text.size()), filler);
        return text;
    };
    struct Case {
        size_t extra; // bytes over the bound
        bool readable;
    };
    // Extra 0 sits exactly at each bound and must read normally; 1 and 4096 bytes over make every
    // file read as missing.
    for (const auto& c : {Case{0, true}, Case{1, false}, Case{4096, false}}) {
        writeFile(root / "snapshot.json",
                  padded(WidgetJson::dump(sample()), SharedStore::maximumSnapshotSize + c.extra, ' '));
        writeFile(root / "pending.json", padded(pendingText, SharedStore::maximumPendingSize + c.extra, ' '));
        writeFile(root / "heartbeat", padded("999.5", SharedStore::maximumHeartbeatSize + c.extra, '0'));
        EXPECT_EQ(store.readSnapshot(), c.readable ? sample() : WidgetSnapshot::empty()) << c.extra;
        EXPECT_EQ(store.pendingCommands(WidgetSnapshot::empty(), now, 20).size(), c.readable ? 1u : 0u) << c.extra;
        // The heartbeat of 999.5 is 0.5 seconds old at 1000, so only its size decides between
        // running and notRunning.
        EXPECT_EQ(store.appStatus(now), c.readable ? Status::running : Status::notRunning) << c.extra;
        EXPECT_EQ(store.heartbeat(), c.readable ? std::optional<Date>(Date{999.5}) : std::nullopt) << c.extra;
    }

    // The next command starts a fresh record, which is small again.
    const WidgetCommand next("B", WidgetCommand::Action::stop, Uuid::random(), Date{999});
    // After the loop pending.json is 4096 bytes over its bound; markPending treats it as missing
    // and writes a record holding B alone.
    store.markPending(next);
    EXPECT_EQ(store.pendingCommands(WidgetSnapshot::empty(), now, 20),
              (std::map<std::string, WidgetCommand>{{"B", next}}));
}

// Points XDG_DATA_HOME at a temporary folder so appGroup() places the container at dataHome joined
// with the identifier.
class AppGroupTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_DATA_HOME", dataHome.string().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }
    testing::TemporaryFolder temporary;
    fs::path dataHome = temporary / "data";
    fs::path container = dataHome / std::string(SharedConstants::appGroupIdentifier);
};

TEST_F(AppGroupTest, ContainerIsAPrivateFolderUnderTheDataHome) {
    // appGroup creates the missing container, private to its owner, and the store's root is its
    // path.
    auto store = SharedStore::appGroup(SharedConstants::appGroupIdentifier);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->root(), container.string());
    EXPECT_EQ(modeOf(container), 0700u | S_IFDIR);
    store->writeSnapshot(WidgetSnapshot::empty());
    // A second appGroup call reaches the same folder and reads the snapshot written through the
    // first.
    EXPECT_EQ(SharedStore::appGroup(SharedConstants::appGroupIdentifier)->readSnapshot(), WidgetSnapshot::empty());
}

TEST_F(AppGroupTest, LoosePermissionsAreTightened) {
    fs::create_directories(container);
    fs::permissions(container, fs::perms::all);
    ASSERT_TRUE(SharedStore::appGroup(SharedConstants::appGroupIdentifier));
    EXPECT_EQ(modeOf(container), 0700u | S_IFDIR);
}

TEST_F(AppGroupTest, RefusesLinksFilesAndNamesThatAreNotOneFolder) {
    fs::create_directories(dataHome);
    fs::create_directories(temporary / "elsewhere");
    // The container as a link to another folder, then as a regular file: both are refused.
    fs::create_directory_symlink(temporary / "elsewhere", container);
    EXPECT_FALSE(SharedStore::appGroup(SharedConstants::appGroupIdentifier));
    fs::remove(container);
    writeFile(container, "");
    EXPECT_FALSE(SharedStore::appGroup(SharedConstants::appGroupIdentifier));
    // Identifiers that are empty, ".", ".." or hold a slash are refused, and "../escape" creates
    // nothing beside the data folder.
    for (std::string_view name : {"", ".", "..", "a/b", "../escape"}) EXPECT_FALSE(SharedStore::appGroup(name)) << name;
    EXPECT_FALSE(fs::exists(temporary / "escape"));
}

TEST_F(AppGroupTest, DataFolderMustBeAbsolute) {
    struct Case {
        std::string home;
        std::optional<std::string> dataHome;
        std::optional<fs::path> container; // absent: refused
    };
    const std::string id(SharedConstants::appGroupIdentifier);
    const fs::path absoluteHome = temporary / "home";
    // HOME and XDG_DATA_HOME are each used only when absolute; a relative XDG_DATA_HOME falls back
    // to HOME/.local/share, and with no absolute choice the call is refused.
    const Case cases[] = {
        {"relative/home", std::nullopt, std::nullopt},
        {"relative/home", "data", std::nullopt}, // a relative XDG_DATA_HOME counts as unset
        {".", std::nullopt, std::nullopt},
        {"relative/home", dataHome.string(), container},
        {absoluteHome.string(), std::nullopt, absoluteHome / ".local/share" / id},
        {absoluteHome.string(), "data", absoluteHome / ".local/share" / id},
    };
    // Run where a relative path would land, to see that nothing is made there.
    fs::path workplace = temporary / "workplace";
    fs::create_directories(workplace);
    fs::path previous = fs::current_path();
    // Relative paths now resolve inside workplace, so anything made from a relative HOME or
    // XDG_DATA_HOME would appear there; the check after the loop expects it empty.
    fs::current_path(workplace);
    for (const auto& [home, data, expected] : cases) {
        testing::ScopedEnvironment environment("HOME", home);
        if (data)
            environment.set("XDG_DATA_HOME", *data);
        else
            environment.unset("XDG_DATA_HOME");
        auto store = SharedStore::appGroup(id);
        if (expected) {
            ASSERT_TRUE(store) << home;
            EXPECT_EQ(store->root(), expected->string()) << home;
        } else {
            EXPECT_FALSE(store) << home << " " << data.value_or("-");
        }
    }
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_empty(workplace));
}

TEST_F(AppGroupTest, OpeningRemovesTemporaryFilesThatInterruptedWritesLeft) {
    struct Case {
        std::string name;
        double age;
        bool removed;
    };
    // In these cases only names of the form .ruvo-write- followed by six letters or digits are
    // cleaned, and only once old: ages 61 and 120 are removed while 0 and 30 are kept; a short
    // suffix, a '-', a missing dot or a file inside commands is never touched.
    const Case files[] = {
        {".ruvo-write-Ab12Cd", 120, true}, // a write killed two minutes ago
        {".ruvo-write-zzzzzz", 61, true},
        {".ruvo-write-Xy34Zw", 0, false}, // the other program may be writing it now
        {".ruvo-write-Qr56St", 30, false},
        {".ruvo-write-abc", 120, false}, // not what our writer makes
        {".ruvo-write-Ab-2Cd", 120, false},
        {"ruvo-write-Ab12Cd", 120, false},
        {"snapshot.json", 120, false},
        {"heartbeat", 120, false},
        {"commands/.ruvo-write-Ab12Cd", 120, false}, // writes are staged in the container itself
    };
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Sets both access and modification times to `seconds` before now; AT_SYMLINK_NOFOLLOW changes
    // a link's own times, not its target's.
    auto age = [&](const fs::path& path, double seconds) {
        timespec then{now.tv_sec - static_cast<time_t>(seconds), now.tv_nsec};
        timespec times[2] = {then, then};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    };
    fs::create_directories(container / "commands");
    for (const auto& entry : files) {
        writeFile(container / entry.name, "{");
        age(container / entry.name, entry.age);
    }
    fs::path target = temporary / "precious";
    writeFile(target, "keep");
    age(target, 120);
    // A matching name that is a link to an old file, and one that is a folder: both must stay, and
    // the link's target with them.
    fs::create_symlink(target, container / ".ruvo-write-Lnk123");
    fs::create_directory(container / ".ruvo-write-Dir123");

    ASSERT_TRUE(SharedStore::appGroup(SharedConstants::appGroupIdentifier));
    for (const auto& entry : files) EXPECT_EQ(fs::exists(container / entry.name), !entry.removed) << entry.name;
    EXPECT_TRUE(fs::is_symlink(container / ".ruvo-write-Lnk123"));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(fs::is_directory(container / ".ruvo-write-Dir123"));
}

TEST_F(AppGroupTest, RefusesAnotherUsersContainer) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "changing a folder's owner needs root";
    fs::create_directories(container);
    // Handing the container to another user, which needs root, makes appGroup refuse it.
    ASSERT_EQ(::chown(container.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(SharedStore::appGroup(SharedConstants::appGroupIdentifier));
}

} // namespace
} // namespace ruvo
