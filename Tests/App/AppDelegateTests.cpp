/*
 * Tests the shell's AppDelegate on the offscreen platform, where there is no tray and the popover
 * opens as a window. The fixture's launch builds the delegate over a fake clock and a bridge that
 * records terminal activations. A test may set trayAvailable or makeContent before calling launch,
 * to fake a tray that appears later or to supply custom popover content. The tests advance the
 * clock by hand to drive content release after closing and the tray search that runs every 5 s for
 * 120 s. They check results through log lines, the model, the store file and resident memory.
 */
#include "App/AppDelegate.h"
#include "AppUI/Views/PopoverView.h"

#include "AppModel/ModelTestSupport.h"
#include "AppUI/QtApplication.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <unistd.h>

namespace ruvo {
namespace {

using testing::makeItem;

// The shell on the offscreen platform, which has no system tray: the popover is an ordinary window.
class AppDelegateTest : public testing::ModelTest {
protected:
    void launch() {
        AppDelegateOptions options;
        options.clock = clock;
        options.widgetStore = SharedStore(folder / "container");
        options.bridge.reloadTimelines = [] {};
        // Records each pid asked to come forward and reports success, so link tests can see which
        // terminal was activated.
        options.bridge.activate = [this](int32_t pid) {
            activated.push_back(pid);
            return true;
        };
        options.trayAvailable = trayAvailable;
        options.makeContent = makeContent;
        delegate = std::make_unique<AppDelegate>(newModel(), Preferences(preferencesPath()), std::move(options));
        delegate->applicationDidFinishLaunching();
    }

    PopoverWindow& popover() { return *delegate->popover(); }
    bool shown() { return delegate->popover()->isShown(); }
    void close() {
        delegate->closePopover();
        ASSERT_FALSE(shown());
    }
    static std::vector<RuvoLink> links(std::initializer_list<const char*> texts) {
        std::vector<RuvoLink> out;
        for (const char* text : texts) out.push_back(*RuvoLink::parse(text));
        return out;
    }
    // Counts the exact release line, which is logged once each time the content is dropped.
    int released() { return log.count("com.kesp.ruvo.popover", "popover content released"); }

    testing::LogCapture log;
    std::unique_ptr<AppDelegate> delegate;
    std::vector<int32_t> activated;
    // Absent: the platform's answer (none on the offscreen platform).
    std::function<bool()> trayAvailable;
    // Absent: the popover view.
    PopoverContentFactory makeContent;
};

// The process's resident memory in bytes.
long residentBytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Without a tray there is no status item, and the popover appears at once as a window that
// presents the model. The "shown in" line is logged later, so the test waits for it.
TEST_F(AppDelegateTest, WithoutATraySaysSoAndOpensThePopoverAsAWindow) {
    launch();
    EXPECT_EQ(delegate->statusItem(), nullptr);
    EXPECT_EQ(log.count("com.kesp.ruvo.popover", "no system tray; the popover opens as a window"), 1);
    EXPECT_EQ(popover().style(), PopoverWindow::Style::window);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(delegate->model().isPresented());
    EXPECT_TRUE(
        testing::runUntil([&] { return log.countContaining("com.kesp.ruvo.popover", "popover shown in") == 1; }));
    EXPECT_EQ(log.countContaining("com.kesp.ruvo.popover", "popover activate "), 1);
    EXPECT_NE(dynamic_cast<PopoverView*>(popover().content()), nullptr);
}

// The release comes at exactly 20 s after a close: 19.9 s keeps the content, the next 0.1 s drops
// it, and 60 s more adds no second release. Showing again before then cancels the pending release.
TEST_F(AppDelegateTest, ContentIsReleasedTwentySecondsAfterClosingUnlessShownAgain) {
    launch();
    QPointer<QWidget> first = popover().content();
    ASSERT_TRUE(first);
    delegate->model().setExpandedID("web");
    close();
    EXPECT_FALSE(delegate->model().isPresented());
    EXPECT_FALSE(delegate->model().expandedID().has_value()) << "no row stays expanded across openings";

    // Shown again in time: the same content, and no release.
    clock->advance(19.9);
    EXPECT_TRUE(first);
    delegate->showPopover();
    clock->advance(5);
    EXPECT_EQ(released(), 0);
    EXPECT_EQ(popover().content(), first.data());

    close();
    clock->advance(19.9);
    EXPECT_TRUE(first);
    EXPECT_EQ(released(), 0);
    clock->advance(0.1);
    EXPECT_FALSE(first) << "the content is gone";
    EXPECT_EQ(popover().content(), nullptr);
    EXPECT_EQ(released(), 1);
    clock->advance(60);
    EXPECT_EQ(released(), 1);

    // The next opening builds new content.
    delegate->showPopover();
    EXPECT_NE(dynamic_cast<PopoverView*>(popover().content()), nullptr);
}

TEST_F(AppDelegateTest, ReleasedContentGivesItsFreedMemoryBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory itself";
#endif
    // Content made of small blocks with blocks the test keeps in between: what the content frees lies in the middle
    // of the heap, which the allocator does not give back by itself.
    struct Blocks : QWidget {
        std::vector<std::unique_ptr<char[]>> blocks;
    };
    // 16384 blocks of 4000 bytes is 65,536,000 bytes. Every 64th block, 256 in all, is kept by the
    // test to pin the heap, so the content owns 16128 blocks.
    constexpr std::size_t blockSize = 4000, blockCount = 16384;
    std::vector<std::unique_ptr<char[]>> kept;
    makeContent = [&](AppModel&, PopoverActions) -> std::unique_ptr<QWidget> {
        auto content = std::make_unique<Blocks>();
        content->blocks.reserve(blockCount);
        kept.reserve(blockCount / 64);
        for (std::size_t i = 0; i < blockCount; ++i) {
            auto block = std::make_unique_for_overwrite<char[]>(blockSize);
            // Writing each byte makes the pages resident, so freeing them shows up in the statm
            // figure.
            std::memset(block.get(), 1, blockSize);
            (i % 64 == 0 ? kept : content->blocks).push_back(std::move(block));
        }
        return content;
    };
    launch();
    close();
    // Measured after the close but before the delay, while the content still lives.
    long before = residentBytes();
    clock->advance(AppDelegate::contentReleaseDelay);
    ASSERT_EQ(released(), 1);
    long given = before - residentBytes();
    // At least half of the 65,536,000 bytes, 32,768,000, must leave the resident set.
    EXPECT_GT(given, long(blockSize * blockCount / 2)) << "resident memory went down by " << given << " bytes only";
}

// A session link with a known id and a terminal pid, "my%20key" decoding to "my key", brings
// terminal 999 forward instead of showing the popover. Debug links do nothing. Every other link,
// including one for a session without a terminal, shows the popover, and repeating it while shown
// keeps it shown.
TEST_F(AppDelegateTest, LinksOpenThePopoverOrFocusASessionsTerminal) {
    ClaudeSession session("pid-9", ClaudeSession::State::working);
    session.sessionID = "my key";
    session.terminalPID = 999;
    ClaudeSession loose("pid-10", ClaudeSession::State::working);
    RegistrySnapshot snapshot;
    snapshot.claudeSessions = {session, loose};
    registry->setSnapshot(snapshot);
    launch();
    ASSERT_TRUE(testing::finish(delegate->model().refresh()));
    close();

    delegate->open(links({"ruvo://session/my%20key"}));
    EXPECT_EQ(activated, std::vector<int32_t>{999});
    EXPECT_FALSE(shown()) << "the terminal came forward instead";

    delegate->open(links({"ruvo://debug/anything", "ruvo://debug"}));
    EXPECT_FALSE(shown());

    for (const char* text : {"ruvo://open", "ruvo://session/", "ruvo://session/pid-10", "ruvo://session/unknown",
                             "ruvo://elsewhere", "ruvo:"}) {
        delegate->open(links({text}));
        EXPECT_TRUE(shown()) << text;
        // A second one while it shows changes nothing.
        delegate->open(links({text}));
        EXPECT_TRUE(shown()) << text;
        close();
    }
    // Across all these links only the one terminal activation happened.
    EXPECT_EQ(activated.size(), 1u);
}

// The running state follows the model's rows after each refresh.
TEST_F(AppDelegateTest, TheIconShowsWhetherSomethingRunsOnlyForRunningRows) {
    launch();
    EXPECT_FALSE(delegate->isAnythingRunning());
    registry->setItems({makeItem("api")});
    ASSERT_TRUE(testing::finish(delegate->model().refresh()));
    EXPECT_TRUE(delegate->isAnythingRunning());
    // The model's change hook also reached the widget link.
    EXPECT_EQ(SharedStore(folder / "container").readSnapshot().items.size(), 1u);

    registry->setItems({});
    ASSERT_TRUE(testing::finish(delegate->model().refresh()));
    EXPECT_FALSE(delegate->isAnythingRunning());
}

TEST_F(AppDelegateTest, ThePopoverHostsThePopoverViewOverTheModel) {
    registry->setItems({makeItem("api"), makeItem("web", ProcessCategory::node)});
    launch();
    ASSERT_TRUE(testing::finish(delegate->model().refresh()));
    auto* view = dynamic_cast<PopoverView*>(popover().content());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(&view->model(), &delegate->model());
    // The two items produce two sections, one per category.
    EXPECT_NE(view->sectionView("node"), nullptr);
    EXPECT_NE(view->sectionView("server"), nullptr);
    // The window takes the view's size at its next layout pass.
    EXPECT_TRUE(testing::runUntil([&] { return popover().size() == view->size(); }))
        << "window " << popover().width() << "x" << popover().height() << ", view " << view->width() << "x"
        << view->height();
}

// The first check happens at launch and the next only after a full trayRetryInterval. When the
// tray turns up, the icon is added, but the window opened for want of a tray is not turned into a
// popover until it is closed and shown again.
TEST_F(AppDelegateTest, ATrayThatAppearsLaterGetsTheIconWhileTheWindowOpenedForWantOfItStaysOpen) {
    bool tray = false;
    int checks = 0;
    trayAvailable = [&] {
        ++checks;
        return tray;
    };
    launch();
    ASSERT_EQ(delegate->statusItem(), nullptr);
    ASSERT_TRUE(shown());
    EXPECT_EQ(checks, 1);

    clock->advance(AppDelegate::trayRetryInterval - 0.1);
    EXPECT_EQ(checks, 1) << "not looked for again before the interval";
    tray = true;
    clock->advance(0.1);
    EXPECT_EQ(checks, 2);
    ASSERT_NE(delegate->statusItem(), nullptr);
    EXPECT_TRUE(delegate->statusItem()->isVisible());
    EXPECT_EQ(log.count("com.kesp.ruvo.popover", "a system tray appeared after 5 s; the icon is in it"), 1);
    // The window stays open as it was, also when the application loses the focus.
    EXPECT_TRUE(shown());
    EXPECT_EQ(popover().style(), PopoverWindow::Style::window);
    // Losing focus would close a popover-style window; this one stays.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(shown());

    // The icon follows the running state as if it had been there from the start.
    registry->setItems({makeItem("api")});
    ASSERT_TRUE(testing::finish(delegate->model().refresh()));
    EXPECT_TRUE(delegate->isAnythingRunning());

    // Closed and opened again, it is a popover; nothing looks for the tray any more.
    close();
    delegate->showPopover();
    EXPECT_TRUE(shown());
    EXPECT_EQ(popover().style(), PopoverWindow::Style::popover);
    EXPECT_NE(dynamic_cast<PopoverView*>(popover().content()), nullptr);
    // Once the tray is found the search stops, so the count stays at 2.
    clock->advance(AppDelegate::trayRetryPeriod * 2);
    EXPECT_EQ(checks, 2);
}

TEST_F(AppDelegateTest, TheTrayIsLookedForEveryFiveSecondsForTwoMinutesOnly) {
    struct Case {
        const char* name;
        std::optional<double> appearsAt; // seconds after start
        int checks;                      // the one at start included
        bool icon;
    };
    // Checks run at 0, 5, …, 120 s, 25 in all. A tray present from 10 s is found at the third
    // check; one from 12 s is found at 15 s, the fourth. One from 121 s is never seen, which logs
    // the give-up line.
    const Case cases[] = {
        {"at the second check", 10, 3, true}, {"between two checks: found at the next", 12, 4, true},
        {"at the last check", 120, 25, true}, {"after the last check", 121, 25, false},
        {"never", std::nullopt, 25, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh delegate but shares the capture, so the give-up count is
        // read as a baseline first.
        delegate.reset();
        double started = clock->uptime();
        int checks = 0;
        trayAvailable = [&] {
            ++checks;
            return c.appearsAt && clock->uptime() - started >= *c.appearsAt;
        };
        int gaveUp = log.count("com.kesp.ruvo.popover", "still no system tray after 120 s; the popover stays a window");
        launch();
        for (int second = 0; second < 300; ++second) clock->advance(1);
        EXPECT_EQ(checks, c.checks);
        EXPECT_EQ(delegate->statusItem() != nullptr, c.icon);
        EXPECT_TRUE(shown());
        EXPECT_EQ(log.count("com.kesp.ruvo.popover", "still no system tray after 120 s; the popover stays a window"),
                  gaveUp + (c.icon ? 0 : 1));
    }
}

} // namespace
} // namespace ruvo
