/*
 * Checks a DesktopWidget built over a temporary shared-store container and a test-driven clock. A
 * click on a row's button leaves one stop command and marks the row busy until twenty seconds
 * pass. Reloads that find the same entry keep the row widgets already built. A click on the widget
 * while the application isn't running opens a link, and a sort order chosen in the window reaches
 * the host, the view and the saved configuration. A large snapshot's memory goes back once a small
 * one replaces it. SetUp publishes a snapshot, and each test calls make() before looking at the
 * view's children.
 */
#include "Widget/DesktopWidget.h"

#include "Widget/ManualWidgetClock.h"
#include "Widget/ToggleButton.h"
#include "Widget/WidgetText.h"

#include "Support/ForkedChild.h"
#include "Support/QtApplication.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace ruvo {
namespace {

using Action = WidgetCommand::Action;
using Status = SharedStore::AppStatus;

// A fixed date that every date in these tests is relative to, so nothing depends on the real time.
constexpr Date start{2'000'000'000};

// One item with id "a", the id that the tests' buttons and commands look for, published at `at`.
WidgetSnapshot published(Date at) {
    return WidgetSnapshot{
        {WidgetItem("a", "web", "node", true, std::nullopt, uint16_t{3000}, start.adding(-600))}, {}, {}, "pt-BR", at};
}

// The program's widget over a container of the test's, on a clock of the test's.
class DesktopWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Widgets need a QApplication, so it exists before any widget is made.
        testing::qtApplication<QApplication>("ruvo_widget_host_tests");
        // Points the runtime directory at a folder of the test's own for as long as `environment`
        // lives.
        environment.set("XDG_RUNTIME_DIR", runtime.path());
        // Published 30 seconds before the clock's start, so the first load already finds a
        // snapshot.
        store.writeSnapshot(published(start.adding(-30)));
    }

    DesktopWidget& make() {
        // The provider's lambda holds its own copy of the shared clock pointer, so the widget and
        // the test read one clock. Links the widget would open are recorded in `opened` instead.
        widget = std::make_unique<DesktopWidget>(
            WidgetFamily::large, Provider(store, [clock = clock] { return clock->now(); }), clock,
            folder / "config/desk.json", RuvoWidgetConfiguration{},
            DesktopWidget::Options{.openLink = [this](const QUrl& url) { opened.push_back(url); }});
        // Started before it is handed back: the tests read the view's entry right after make().
        widget->start(false);
        return *widget;
    }

    ToggleButton* button(const QString& id) {
        // The first ToggleButton in the view whose id matches, or null when no row has one.
        for (auto* found : widget->view().findChildren<ToggleButton*>())
            if (found->id() == id) return found;
        return nullptr;
    }

    bool shows(const QString& text) {
        // True only when some WidgetText in the view shows exactly `text`.
        for (auto* line : widget->view().findChildren<WidgetText*>())
            if (line->text() == text) return true;
        return false;
    }

    static void click(QWidget* target) {
        QPointF inside = QRectF(target->rect()).center();
        QPointF global = target->mapToGlobal(inside);
        // The press carries the left button among the held buttons. The release that follows
        // carries none, because no button is down once it is let go.
        QMouseEvent press(QEvent::MouseButtonPress, inside, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, so the click has been handled when click() returns.
        QCoreApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, inside, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }

    testing::TemporaryFolder runtime{"ruvo-widget-runtime"};
    testing::TemporaryFolder folder{"ruvo-desktop-widget"};
    testing::ScopedEnvironment environment;
    // Declared after `folder`, whose path it takes; members are built in declaration order.
    SharedStore store{folder / "container"};
    // Shared with the widget; only the test moves it, through advance and advanceTo.
    std::shared_ptr<testing::ManualWidgetClock> clock = std::make_shared<testing::ManualWidgetClock>(start);
    // Null until make() is called, and button() and shows() read through it.
    std::unique_ptr<DesktopWidget> widget;
    std::vector<QUrl> opened;
};

TEST_F(DesktopWidgetTest, ARowsButtonLeavesTheCommandAndTheRowIsBusyAtOnce) {
    store.touchHeartbeat(start);
    DesktopWidget& desk = make();
    EXPECT_EQ(desk.view().entry().appStatus, Status::running);
    EXPECT_FALSE(shows("Parando…"));
    ToggleButton* stop = button("a");
    ASSERT_TRUE(stop);
    EXPECT_TRUE(stop->isEnabled());
    // The button has stood in its place long enough to take a click.
    auto steady = std::chrono::steady_clock::now() + ButtonPlaces::interval();
    desk.view().setButtonClock([steady] { return steady; });

    click(stop);
    // The host reloads on the click itself, not on a later alarm, so the busy row can show
    // straight away.
    EXPECT_EQ(desk.host().reloadCount(), 2);
    EXPECT_EQ(desk.view().entry().pending, (std::map<std::string, Action>{{"a", Action::stop}}));
    EXPECT_TRUE(shows("Parando…"));
    // drainCommands empties the store's queue, so the one command found is the one this click
    // left.
    auto commands = store.drainCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].itemID, "a");
    EXPECT_EQ(commands[0].action, Action::stop);
    // A click on a row's button leaves a command and opens no link, unlike a click on the whole
    // widget.
    EXPECT_TRUE(opened.empty());

    // Twenty seconds on, with no answer from the application, the row is back to what it published.
    clock->advance(20);
    // Twenty seconds is where the provider's follow-up entry without busy rows falls.
    EXPECT_TRUE(desk.view().entry().pending.empty());
    EXPECT_FALSE(shows("Parando…"));
}

TEST_F(DesktopWidgetTest, AReloadThatFindsNothingNewLeavesTheViewAsItIs) {
    store.touchHeartbeat(start);
    DesktopWidget& desk = make();
    // A QPointer turns null if its button is deleted, so it tells whether the rows were rebuilt.
    QPointer<ToggleButton> shown = button("a");
    ASSERT_TRUE(shown);

    // The heartbeat's watch looks again as the application beats on.
    for (double beat = 30; beat <= 300; beat += 30) {
        store.touchHeartbeat(start.adding(beat));
        // Each step fires the clock's alarms on the way, and those alarms drive the host's
        // reloads.
        clock->advanceTo(start.adding(beat));
    }
    EXPECT_GE(desk.host().reloadCount(), 3);
    EXPECT_TRUE(shown) << "the rows were built again for the same entry";
    EXPECT_EQ(desk.view().entry().appStatus, Status::running);

    // A publication that changes the row is shown.
    store.writeSnapshot(
        WidgetSnapshot{{WidgetItem("a", "web", "node", false, std::nullopt, std::nullopt, std::nullopt)},
                       {},
                       {},
                       "pt-BR",
                       start.adding(301)});
    // Reloaded by hand, because the clock isn't moved after this publication.
    desk.host().reload();
    EXPECT_FALSE(desk.view().entry().snapshot.items.at(0).isRunning);
    EXPECT_TRUE(shows("Parado"));
}

TEST_F(DesktopWidgetTest, AClosedApplicationsWidgetOpensTheApplicationsLink) {
    DesktopWidget& desk = make();
    // No heartbeat was touched in this test, so the application reads as not running.
    EXPECT_EQ(desk.view().entry().appStatus, Status::notRunning);
    click(&desk.view());
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("ruvo://open")});
}

TEST_F(DesktopWidgetTest, TheWindowsOrderIsTheHostsAndTheViewsOrder) {
    DesktopWidget& desk = make();
    EXPECT_EQ(desk.view().entry().sortOrder, WidgetSortOrder::category);
    desk.window().chooseSortOrder(WidgetSortOrder::recent);
    EXPECT_EQ(desk.host().sortOrder(), WidgetSortOrder::recent);
    EXPECT_EQ(desk.view().entry().sortOrder, WidgetSortOrder::recent);
    // The chosen order is also written to the configuration file given to make().
    EXPECT_EQ(RuvoWidgetConfiguration::load(folder / "config/desk.json").sortOrder, WidgetSortOrder::recent);
    // The window takes the size of the large family, and the view fills it.
    EXPECT_EQ(desk.window().size(), WidgetFamilies::size(WidgetFamily::large).toSize());
    EXPECT_EQ(desk.view().size(), desk.window().size());
}

// What the widget held of a large snapshot, in the reader, the host and the view, goes back to the system
// once the next reading drops it, not only into the heap's free lists.
TEST_F(DesktopWidgetTest, TheMemoryOfALargeSnapshotIsHandedBackOnceItIsDropped) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory itself";
#endif
    WidgetSnapshot large = published(start.adding(-60));
    const WidgetItem item = large.items.front();
    // 12000 copies of one item; the id is 1000000 plus the count, so every id is unique and has
    // seven digits.
    while (large.items.size() < 12000) {
        large.items.push_back(item);
        large.items.back().id = "item-" + std::to_string(1000000 + large.items.size());
    }
    // Measured in a forked child, so the test process's own heap doesn't blur the figures; the
    // child's result comes back as text.
    const std::string said = testing::inAForkedChild([&]() -> std::string {
        DesktopWidget& shown = make();
        QCoreApplication::processEvents();
        const long before = testing::anonymousKiB();
        store.writeSnapshot(large);
        shown.host().reload();
        QCoreApplication::processEvents();
        // Flushes deleteLater'd objects, so the widgets of dropped rows are really freed before
        // measuring.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (shown.view().entry().snapshot.items.size() != large.items.size()) return "the large snapshot was not shown";
        const long held = testing::anonymousKiB();
        store.writeSnapshot(published(start.adding(-10)));
        shown.host().reload();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const long after = testing::anonymousKiB();
        // A few pages of heap and stack may hold what came to live meanwhile; the snapshot costs megabytes.
        if (held - before < 4096) return "the snapshot cost too little to tell: " + std::to_string(held - before);
        // Up to 256 KiB above the baseline is allowed for pages that stayed in use.
        if (after - before > 256)
            return std::to_string(after - before) + " KiB more held than before, of " + std::to_string(held - before) +
                   " KiB the large snapshot took";
        return "handed back";
    });
    EXPECT_EQ(said, "handed back");
}

} // namespace
} // namespace ruvo
