/*
 * Tests named notifications between processes: NotifyCenter::post and DarwinNotification::post
 * signal a name, and each DarwinNotificationObserver or NotifyCenter::Observation watching that
 * name runs its handler on another thread. Each posted name leaves a one-byte file in a private
 * folder; the fixture points XDG_RUNTIME_DIR at a temporary folder, so that folder is `folder` and
 * every test starts clean. Counter turns handler calls into a count a test can wait on, and
 * postFromChild posts from the helper process.
 */
#include "Platform/NotifyCenter.h"
#include "SharedState/DarwinNotification.h"
#include "SharedState/DarwinNotificationObserver.h"
#include "SharedState/SharedConstants.h"

#include "SharedState/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

namespace ruvo {
namespace {

namespace fs = std::filesystem;

// Counts handler calls and lets the test wait for the next one.
class Counter {
public:
    // The handler keeps a pointer to this Counter, so each test declares its Counter before the
    // observer that uses it, and the observer is destroyed first.
    std::function<void()> handler() {
        return [this] {
            std::lock_guard lock(mutex_);
            ++count_;
            changed_.notify_all();
        };
    }
    // Returns true once the count reaches atLeast and false if the deadline passes first; a zero
    // deadline makes it a check without waiting.
    bool waitFor(int atLeast, std::chrono::seconds deadline = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return count_ >= atLeast; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", temporary.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    // Posts from a separate process, as the widget does.
    static void postFromChild(const std::string& name) { ASSERT_EQ(test::runHelper({"post", name}), 0); }

    testing::TemporaryFolder temporary;
    // Matches folderPath(): the runtime folder joined with "ruvo-notify".
    fs::path folder = temporary / "ruvo-notify";
    const std::string name{SharedConstants::commandNotification};
};

TEST_F(NotificationTest, PostFromAnotherProcessReachesTheObserver) {
    Counter counter;
    DarwinNotificationObserver observer(name, counter.handler());
    ASSERT_TRUE(observer.isObserving());
    EXPECT_EQ(observer.name(), name);
    postFromChild(name);
    ASSERT_TRUE(counter.waitFor(1));
    postFromChild(name);
    EXPECT_TRUE(counter.waitFor(2));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Posting created the folder private to its owner.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // However often it is posted, the name's file stays one byte.
    EXPECT_EQ(fs::file_size(folder / name), 1u);
}

TEST_F(NotificationTest, ReleasedObserverIsNoLongerCalled) {
    Counter released;
    Counter witness;
    auto observer = std::make_unique<DarwinNotificationObserver>(name, released.handler());
    DarwinNotificationObserver stays(name, witness.handler());
    postFromChild(name);
    ASSERT_TRUE(released.waitFor(1));
    ASSERT_TRUE(witness.waitFor(1));
    observer.reset();
    // Counted after the reset; witness reaching 2 proves both later posts were delivered, so an
    // unchanged count means the released observer was not called.
    int before = released.count();
    postFromChild(name);
    postFromChild(name);
    ASSERT_TRUE(witness.waitFor(2));
    EXPECT_EQ(released.count(), before);
}

TEST_F(NotificationTest, OnlyTheObservedNameIsDelivered) {
    Counter other;
    Counter mine;
    DarwinNotificationObserver observeOther("com.kesp.ruvo.other", other.handler());
    DarwinNotificationObserver observeMine(name, mine.handler());
    DarwinNotification::post(name);
    ASSERT_TRUE(mine.waitFor(1));
    EXPECT_EQ(other.count(), 0);
}

TEST_F(NotificationTest, EarlierPostIsNotKeptForALaterObserver) {
    // Posting with nobody observing still succeeds; the observer made afterwards must count only
    // the post made after it.
    EXPECT_TRUE(NotifyCenter::post(name));
    Counter counter;
    DarwinNotificationObserver observer(name, counter.handler());
    DarwinNotification::post(name);
    ASSERT_TRUE(counter.waitFor(1));
    EXPECT_EQ(counter.count(), 1); // the earlier post was not kept for it
}

TEST_F(NotificationTest, ReleaseWaitsForAHandlerThatIsRunning) {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, mayFinish = false, finished = false, releaseReturned = false;
    auto observer = std::make_unique<DarwinNotificationObserver>(name, [&] {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return mayFinish; });
        finished = true;
    });
    DarwinNotification::post(name);
    // The main thread holds the mutex from here on except while it waits, which lets the handler
    // set entered and later lets the releaser record its result.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    bool finishedWhenReleased = false;
    std::jthread releaser([&] {
        observer.reset();
        std::lock_guard inner(mutex);
        finishedWhenReleased = finished;
        releaseReturned = true;
        changed.notify_all();
    });
    // Blocking can only be seen by waiting: the release must not return while the handler runs.
    EXPECT_FALSE(changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return releaseReturned; }));
    // Only now may the handler return; the releaser then reads finished as true if reset blocked
    // until the handler ended.
    mayFinish = true;
    changed.notify_all();
    lock.unlock();
    releaser.join();
    EXPECT_TRUE(finishedWhenReleased);
}

TEST_F(NotificationTest, HandlerMayReleaseItsOwnObservation) {
    std::unique_ptr<NotifyCenter::Observation> observation;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int calls = 0;
    {
        // The mutex is held across observe and the assignment, so a handler that fires at once
        // waits here and cannot reset `observation` before it is stored.
        std::lock_guard lock(mutex);
        observation = NotifyCenter::observe(name, [&] {
            std::lock_guard inner(mutex);
            ++calls;
            // Releasing the observation from inside its own handler must neither deadlock nor call
            // the handler again, which calls == 1 checks.
            observation.reset();
            released = true;
            changed.notify_all();
        });
        ASSERT_TRUE(observation);
    }
    NotifyCenter::post(name);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; }));
    EXPECT_EQ(calls, 1);
}

TEST_F(NotificationTest, AThrowingHandlerKeepsTheObservationAlive) {
    Counter counter;
    auto count = counter.handler();
    DarwinNotificationObserver observer(name, [&] {
        count();
        // The exception leaves the handler; the second post must still be counted.
        throw std::runtime_error("handler failed");
    });
    DarwinNotification::post(name);
    ASSERT_TRUE(counter.waitFor(1));
    DarwinNotification::post(name);
    EXPECT_TRUE(counter.waitFor(2));
}

TEST_F(NotificationTest, ObservationOutlivesTheRemovalOfItsFolder) {
    Counter counter;
    DarwinNotificationObserver observer(name, counter.handler());
    fs::remove_all(folder);
    // The observer makes the folder anew; until its watch is back a post may go unseen, so keep posting.
    EXPECT_TRUE(testing::eventually([&] {
        NotifyCenter::post(name);
        return counter.waitFor(1, std::chrono::seconds(0));
    }));
}

TEST_F(NotificationTest, AnotherUsersFolderIsRefused) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "changing a folder's owner needs root";
    fs::create_directories(folder);
    // Only root may hand the folder to another user; post and observe must then both refuse it,
    // and no file for the name is created.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(NotifyCenter::post(name));
    EXPECT_FALSE(fs::exists(folder / name));
    DarwinNotificationObserver observer(name, [] {});
    EXPECT_FALSE(observer.isObserving());
}

TEST_F(NotificationTest, LinksAreNotFollowed) {
    fs::path elsewhere = temporary / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, folder);
    EXPECT_FALSE(NotifyCenter::post(name));
    // A folder that is a link elsewhere is refused by observe as well as post, and nothing is
    // written through it.
    EXPECT_FALSE(NotifyCenter::observe(name, [] {}));
    EXPECT_TRUE(fs::is_empty(elsewhere));

    fs::remove(folder);
    fs::create_directories(folder);
    fs::path target = temporary / "target";
    std::ofstream(target) << "keep";
    // The name's own file is now a link; post refuses rather than write into the target, whose
    // text stays "keep".
    fs::create_symlink(target, folder / name);
    EXPECT_FALSE(NotifyCenter::post(name));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}

TEST_F(NotificationTest, LooseFolderPermissionsAreTightened) {
    fs::create_directories(folder);
    // perms::all is 0777; a successful post narrows it to 0700.
    fs::permissions(folder, fs::perms::all);
    EXPECT_TRUE(NotifyCenter::post(name));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(NotifyCenter, NamesBecomeOnePlainEntryOfTheFolder) {
    // Each name maps to one file name: '/' and '%' become %2F and %25, a leading '.' becomes %2E
    // so no name is ".", ".." or hidden, the empty name becomes "%", and each byte of a non-ASCII
    // character is escaped.
    const std::pair<std::string, std::string> cases[] = {
        {"com.kesp.ruvo.widget-command", "com.kesp.ruvo.widget-command"},
        {"a/b", "a%2Fb"},
        {"..", "%2E."},
        {".hidden", "%2Ehidden"},
        {"", "%"},
        {"50%", "50%25"},
        {"ação", "a%C3%A7%C3%A3o"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(NotifyCenter::fileName(name), file) << name;
}

TEST(NotifyCenter, FolderIsInTheRuntimeFolderOrElsePerUserInTmp) {
    ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(NotifyCenter::folderPath(), "/run/user/4242/ruvo-notify");
    ::unsetenv("XDG_RUNTIME_DIR");
    // Without a runtime folder the path falls back to /tmp with the effective uid in its name, so
    // users do not share a folder.
    EXPECT_EQ(NotifyCenter::folderPath(), "/tmp/ruvo-notify-" + std::to_string(::geteuid()));
}

} // namespace
} // namespace ruvo
