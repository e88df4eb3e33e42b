/*
 * Tests for ToggleItemIntent. On success, perform writes exactly one command file, named after the
 * command's id, under the store's commands folder. That command replaces any earlier pending one
 * for the same item, and the command notification is posted. With no store, nothing is written,
 * logged or posted. When the write fails, pending.json stays as it was, one log line is written
 * and nothing is posted. Each test gets its own XDG_RUNTIME_DIR, set in SetUp, so wasPosted only
 * sees this test's posts.
 */
#include "Widget/ToggleItemIntent.h"

#include "Platform/NotifyCenter.h"
#include "SharedState/DarwinNotificationObserver.h"
#include "SharedState/SharedConstants.h"
#include "SharedState/WidgetJson.h"

#include "Support/Eventually.h"
#include "Support/Files.h"
#include "Support/LogCapture.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace ruvo {
namespace {

namespace fs = std::filesystem;
using Action = WidgetCommand::Action;

// A fixed instant, so issuedAt can be compared exactly; earlier commands are placed before it with
// adding(-100) or adding(-5).
constexpr Date now{2'000'000'000};

// Returns an empty list when commands is missing or is not a directory, so a run that wrote
// nothing gives zero files.
std::vector<fs::path> commandFiles(const std::string& root) {
    std::vector<fs::path> files;
    if (fs::is_directory(root + "/commands"))
        for (const auto& entry : fs::directory_iterator(root + "/commands")) files.push_back(entry.path());
    return files;
}

class ToggleItemIntentTest : public ::testing::Test {
protected:
    void SetUp() override { environment.set("XDG_RUNTIME_DIR", runtime.path()); }

    // Counts the command notification from the moment the test asks.
    struct Posts {
        std::atomic<int> count{0};
        // Counting starts when Posts is built, so tests build it after their setup writes and
        // count only posts from the intent.
        DarwinNotificationObserver observer{std::string(SharedConstants::commandNotification), [this] { ++count; }};
    };

    // A post leaves its file in the notification folder; nothing else makes it.
    static bool wasPosted() {
        return fs::exists(NotifyCenter::folderPath() + "/" +
                          NotifyCenter::fileName(SharedConstants::commandNotification));
    }

    testing::TemporaryFolder runtime{"ruvo-widget-runtime"};
    testing::TemporaryFolder folder{"ruvo-widget-intent"};
    testing::ScopedEnvironment environment;
    // Nothing creates the store's root until something writes to it; the no-container test depends
    // on that.
    SharedStore store{folder / "container"};
};

struct IntentCase {
    const char* name;
    const char* itemID;
    bool start;
    Action action;
};

class ToggleItemIntentCommandTest : public ToggleItemIntentTest, public ::testing::WithParamInterface<IntentCase> {};

TEST_P(ToggleItemIntentCommandTest, WritesTheCommandMarksItPendingAndPostsTheNotification) {
    const IntentCase& c = GetParam();
    // An earlier command for the same id, and one for another id.
    store.markPending(WidgetCommand(c.itemID, Action::start, Uuid::random(), now.adding(-100)));
    // Issued 100 before now, this command should be outside the window of 20 passed to
    // pendingCommands below.
    store.markPending(WidgetCommand("other", Action::stop, Uuid::random(), now.adding(-100)));
    Posts posts;
    ASSERT_TRUE(posts.observer.isObserving());

    ToggleItemIntent intent(c.itemID, c.start);
    intent.perform(store, now);

    auto files = commandFiles(store.root());
    ASSERT_EQ(files.size(), 1u);
    auto command = WidgetJson::decode<WidgetCommand>(testing::readFile(files[0]));
    EXPECT_EQ(command.itemID, c.itemID);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.issuedAt, now);
    // The file name must be the command's own id plus ".json", not just any unique name.
    EXPECT_EQ(files[0].filename(), command.id.string() + ".json");

    // A window of 20 keeps the new command, issued at now, and drops "other", issued at now minus
    // 100.
    auto pending = store.pendingCommands(WidgetSnapshot::empty(), now, 20);
    ASSERT_EQ(pending.count(c.itemID), 1u);
    EXPECT_EQ(pending.at(c.itemID), command);
    EXPECT_EQ(pending.size(), 1u) << "the earlier command for the id is replaced; the other one is old";
    EXPECT_TRUE(testing::eventually([&] { return posts.count.load() >= 1; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, ToggleItemIntentCommandTest,
                         ::testing::Values(IntentCase{"StopARunningItem", "a1", false, Action::stop},
                                           IntentCase{"StartAGroup", "group:7D9A6C52-3F1B-4C1E-9E0A-2B8F4D1C6A55", true,
                                                      Action::start}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToggleItemIntentTest, WithoutAContainerNothingHappensAndNothingIsRaised) {
    testing::LogCapture log;
    Posts posts;
    ToggleItemIntent intent("a1", true);
    EXPECT_NO_THROW(intent.perform(std::nullopt, now));
    // run returns true here, even though there was no container and nothing was done.
    EXPECT_TRUE(intent.run(std::nullopt, now));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(wasPosted());
    EXPECT_FALSE(fs::exists(store.root()));
}

TEST_F(ToggleItemIntentTest, ACommandThatCannotBeWrittenChangesNothingElseAndIsLogged) {
    fs::create_directories(store.root());
    store.markPending(WidgetCommand("a1", Action::start, Uuid::random(), now.adding(-5)));
    // Saved so the failed attempt can be shown to leave the pending record byte for byte
    // unchanged.
    std::string pendingBefore = testing::readFile(store.root() + "/pending.json");
    // A regular file where the folder of commands should be made.
    testing::writeFile(store.root() + "/commands", "in the way");
    Posts posts;
    testing::LogCapture log;

    ToggleItemIntent intent("a1", false);
    // perform lets the filesystem error through, while run returns false instead.
    EXPECT_THROW(intent.perform(store, now), std::system_error);
    EXPECT_FALSE(intent.run(store, now));

    EXPECT_EQ(testing::readFile(store.root() + "/pending.json"), pendingBefore);
    EXPECT_EQ(testing::readFile(store.root() + "/commands"), "in the way");
    // Exactly one line is expected across both the perform and run attempts.
    EXPECT_EQ(log.countContaining("com.kesp.ruvo.widget", {"cannot leave the command to stop a1"}), 1);
    EXPECT_FALSE(wasPosted());

    // Once the way is clear, the same intent goes through.
    fs::remove(store.root() + "/commands");
    // The same intent object can be performed again once the obstacle is gone.
    intent.perform(store, now);
    EXPECT_TRUE(wasPosted());
    EXPECT_TRUE(testing::eventually([&] { return posts.count.load() >= 1; }));
}

} // namespace
} // namespace ruvo
