/*
 * Tests the widget view as a whole: its size for each family, the status screens, the header's
 * running count, how rows are laid out and kept inside the view, what clicks emit, and the
 * animations a new entry plays. The fixture builds entries at a fixed moment and shows views whose
 * buttons read a steady clock that the tests move by hand, so the interval a button must stand in
 * its place before it takes clicks is passed explicitly instead of waited for. Rows are found with
 * findChildren and compared by their place mapped into the view, since the view rebuilds row
 * widgets when entries change.
 */
#include "Widget/GroupRow.h"
#include "Widget/ItemRow.h"
#include "Widget/RuvoMarkView.h"
#include "Widget/RuvoWidgetView.h"
#include "Widget/SessionRow.h"
#include "Widget/ToggleButton.h"
#include "Widget/WidgetGlyph.h"
#include "Widget/WidgetMotion.h"
#include "Widget/WidgetSymbol.h"
#include "Widget/WidgetText.h"

#include "Support/QtApplication.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <vector>

namespace ruvo {
namespace {

using AppStatus = SharedStore::AppStatus;
using State = WidgetSession::State;

// Fixed moment for every entry and for setNow, so relative times such as 2 min come out exact.
const Date now{1'700'000'000};

class RuvoWidgetViewTest : public ::testing::Test {
protected:
    // Makes sure one QApplication exists before any widget is built.
    void SetUp() override { testing::qtApplication<QApplication>("ruvo-widget-view-tests"); }

    // Unlike the render helper this sets no update time on the snapshot. The default language
    // pt-BR gives the Portuguese texts most tests expect.
    static Entry entry(AppStatus status, WidgetSnapshot snapshot, std::string language = "pt-BR") {
        Entry result;
        result.date = now;
        snapshot.language = language;
        result.snapshot = std::move(snapshot);
        result.appStatus = status;
        return result;
    }

    // Two sessions, one group and nine items of which the even indexes run, so five items run (0,
    // 2, 4, 6, 8), which the header shows as 5 rodando. Each item has port 3000 plus its index and
    // started 600 before now.
    static WidgetSnapshot full() {
        WidgetSnapshot snapshot = WidgetSnapshot::empty();
        snapshot.sessions = {{"s1", "Refatorar o parser", "ruvo", State::needsApproval},
                             {"s2", "Testes", "api", State::working}};
        snapshot.groups = {{"group:A", "Backend", 3, 1, false}};
        for (int i = 0; i < 9; ++i) {
            snapshot.items.push_back({"i" + std::to_string(i), "web " + std::to_string(i), "node", i % 2 == 0,
                                      std::nullopt, uint16_t(3000 + i), now.adding(-600)});
        }
        return snapshot;
    }

    // A set, so lines with the same text count once and their order does not matter.
    static std::set<QString> texts(const QWidget& view) {
        std::set<QString> result;
        for (auto* text : view.findChildren<WidgetText*>()) result.insert(text->text());
        return result;
    }

    // On the test's clock of the buttons' places.
    std::unique_ptr<RuvoWidgetView> shown(WidgetFamily family, const Entry& entry) {
        // The clock reads the fixture's steadyNow, so a test moves button time by adding to it;
        // the lambda holds this, so the view must not outlive the fixture.
        auto view = std::make_unique<RuvoWidgetView>(family);
        view->setButtonClock([this] { return steadyNow; });
        view->setEntry(entry);
        view->setNow(now);
        view->show();
        // One pass of events, so the shown view has laid out its rows before the test looks at
        // them.
        QCoreApplication::processEvents();
        return view;
    }

    // The child's rectangle in the view's coordinates, so widgets with different parents can be
    // compared by place.
    static QRect inView(const QWidget& view, const QWidget& child) {
        return QRect(child.mapTo(&view, QPoint(0, 0)), child.size());
    }

    static void click(QWidget& widget) { QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center()); }

    // The item rows' buttons, top to bottom.
    static std::vector<ToggleButton*> itemButtons(const RuvoWidgetView& view) {
        std::vector<ToggleButton*> buttons;
        // findChildren gives no screen order, so the buttons are sorted by their y in the view.
        for (auto* row : view.findChildren<ItemRow*>()) buttons.push_back(&row->button());
        std::sort(buttons.begin(), buttons.end(),
                  [&](ToggleButton* a, ToggleButton* b) { return inView(view, *a).y() < inView(view, *b).y(); });
        return buttons;
    }

    // Starts an hour past the clock's epoch and moves only when a test adds to it.
    std::chrono::steady_clock::time_point steadyNow{std::chrono::hours(1)};
};

TEST_F(RuvoWidgetViewTest, HasTheFamilysSize) {
    // Each family's fixed size. The raw value must round-trip through fromRawValue, and the lookup
    // is case sensitive.
    const std::pair<WidgetFamily, QSize> sizes[] = {{WidgetFamily::small, {170, 170}},
                                                    {WidgetFamily::medium, {364, 170}},
                                                    {WidgetFamily::large, {364, 382}},
                                                    {WidgetFamily::extraLarge, {768, 382}}};
    for (const auto& [family, size] : sizes) {
        EXPECT_EQ(RuvoWidgetView(family).size(), size);
        EXPECT_EQ(WidgetFamilies::fromRawValue(WidgetFamilies::rawValue(family)), family);
    }
    EXPECT_EQ(WidgetFamilies::fromRawValue("Small"), std::nullopt);
}

// Pixel (1,1) lies in the rounded corner: painted opaque in a normal window, left transparent in a
// translucent one, while the centre (85,85) of the 170 by 170 view is opaque either way.
TEST_F(RuvoWidgetViewTest, RoundsItsCornersOnlyInATranslucentWindow) {
    for (bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "translucent" : "opaque");
        RuvoWidgetView view(WidgetFamily::small);
        view.setAttribute(Qt::WA_TranslucentBackground, translucent);
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, {}, {}, QWidget::DrawChildren);
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), translucent ? 0 : 255);
        EXPECT_EQ(qAlpha(image.pixel(85, 85)), 255);
    }
}

TEST_F(RuvoWidgetViewTest, ShowsTheStatusMessages) {
    WidgetSnapshot groupsOnly = WidgetSnapshot::empty();
    groupsOnly.groups = {{"group:A", "Backend", 3, 0, false}};
    struct Case {
        const char* name;
        Entry entry;
        std::set<QString> shown;
    };
    // Groups with no running items still count as nothing running; closed and no access hide every
    // row whatever the snapshot holds.
    const std::vector<Case> cases = {
        {"closed", entry(AppStatus::notRunning, full()), {"Ruvo está fechado", "Toque para abrir"}},
        {"closed, English", entry(AppStatus::notRunning, full(), "en"), {"Ruvo is closed", "Click to open"}},
        {"no access", entry(AppStatus::noAccess, full()), {"Sem acesso aos dados", "Reinstale o Ruvo"}},
        {"empty", entry(AppStatus::running, WidgetSnapshot::empty()), {"Nada rodando"}},
        {"groups only", entry(AppStatus::running, groupsOnly, "en"), {"Nothing running"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto family : WidgetFamilies::all) {
            auto view = shown(family, c.entry);
            EXPECT_EQ(texts(*view), c.shown);
            EXPECT_TRUE(view->findChildren<ItemRow*>().empty());
            EXPECT_TRUE(view->findChildren<GroupRow*>().empty());
            auto marks = view->findChildren<RuvoMarkView*>();
            ASSERT_EQ(marks.size(), 1);
            // On every status screen the single mark is drawn as not running.
            EXPECT_FALSE(marks[0]->running());
        }
    }
}

TEST_F(RuvoWidgetViewTest, AClickOnTheClosedWidgetOpensTheApplication) {
    auto closed = shown(WidgetFamily::medium, entry(AppStatus::notRunning, full()));
    QSignalSpy links(closed.get(), &RuvoWidgetView::linkRequested);
    // Any point of the closed view, here near its lower right, asks to open the application; the
    // same kind of click on a running or no-access view emits nothing.
    QTest::mouseClick(closed.get(), Qt::LeftButton, {}, QPoint(300, 150));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0][0].toUrl(), QUrl("ruvo://open"));

    for (auto status : {AppStatus::noAccess, AppStatus::running}) {
        auto view = shown(WidgetFamily::medium, entry(status, WidgetSnapshot::empty()));
        QSignalSpy none(view.get(), &RuvoWidgetView::linkRequested);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(180, 85));
        EXPECT_TRUE(none.empty());
    }
}

TEST_F(RuvoWidgetViewTest, HeaderCountsEveryRunningItem) {
    WidgetSnapshot stopped = WidgetSnapshot::empty();
    stopped.items = {{"a", "api", "node", false}, {"b", "db", "database", false}};
    WidgetSnapshot one = stopped;
    one.items.push_back({"c", "web", "node", true});
    struct Case {
        WidgetSnapshot snapshot;
        std::string language;
        QString count;
        bool lit;
    };
    // Only running items are counted: full() also has a running group and sessions, yet shows 5.
    const Case cases[] = {
        {stopped, "pt-BR", "0 rodando", false}, {stopped, "en", "0 running", false}, {one, "pt-BR", "1 rodando", true},
        {full(), "pt-BR", "5 rodando", true},   {full(), "en", "5 running", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count.toStdString());
        for (auto family : WidgetFamilies::all) {
            auto view = shown(family, entry(AppStatus::running, c.snapshot, c.language));
            auto* count = view->findChild<WidgetText*>("runningCount");
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->text(), c.count);
            auto marks = view->findChildren<RuvoMarkView*>();
            ASSERT_EQ(marks.size(), 1);
            EXPECT_EQ(marks[0]->running(), c.lit);
        }
    }
}

TEST_F(RuvoWidgetViewTest, EveryFamilyShowsItsRowsUnclipped) {
    WidgetSnapshot groups = full();
    // Four groups with mixed running counts; itemsOnly grows to sixteen items with no sessions or
    // groups, more than the smaller families can show.
    groups.groups = {{"group:A", "A", 2, 0, false},
                     {"group:B", "B", 2, 2, true},
                     {"group:C", "C", 2, 1, false},
                     {"group:D", "D", 2, 0, false}};
    WidgetSnapshot itemsOnly = full();
    itemsOnly.sessions.clear();
    itemsOnly.groups.clear();
    for (int i = 9; i < 16; ++i) itemsOnly.items.push_back({"i" + std::to_string(i), "svc", "docker", true});
    for (const auto& snapshot : {full(), groups, itemsOnly}) {
        for (auto family : WidgetFamilies::all) {
            SCOPED_TRACE(std::string(WidgetFamilies::rawValue(family)));
            auto view = shown(family, entry(AppStatus::running, snapshot));
            const WidgetLayout layout = view->widgetLayout();
            // The rows built must match what the layout chose, one widget for each entry of each
            // list.
            EXPECT_EQ(view->findChildren<SessionRow*>().size(), qsizetype(layout.sessions.size()));
            EXPECT_EQ(view->findChildren<GroupRow*>().size(), qsizetype(layout.groups.size()));
            EXPECT_EQ(view->findChildren<ItemRow*>().size(), qsizetype(layout.items.size()));
            // The content area is the view inset by 12 on each side; every row must lie fully
            // inside it and be at least as tall as a button.
            const QRect content = view->rect().adjusted(12, 12, -12, -12);
            int rows = 0;
            for (auto* row : view->findChildren<QWidget*>()) {
                if (!qobject_cast<ItemRow*>(row) && !qobject_cast<GroupRow*>(row) && !qobject_cast<SessionRow*>(row))
                    continue;
                ++rows;
                EXPECT_TRUE(content.contains(inView(*view, *row))) << inView(*view, *row).y() << "+" << row->height();
                EXPECT_GE(row->height(), ToggleButton::side);
            }
            EXPECT_GT(rows, 0);
        }
    }
    // The medium family: the header and four rows.
    auto medium = shown(WidgetFamily::medium, entry(AppStatus::running, groups));
    EXPECT_EQ(medium->findChildren<GroupRow*>().size(), 4);
}

TEST_F(RuvoWidgetViewTest, ExtraLargeCutsItemsIntoColumnsOfSeven) {
    WidgetSnapshot eight = WidgetSnapshot::empty();
    // Eight running items should fill one column of seven and start a second with one.
    for (int i = 0; i < 8; ++i) eight.items.push_back({"i" + std::to_string(i), "svc", "node", true});
    auto view = shown(WidgetFamily::extraLarge, entry(AppStatus::running, eight));
    std::map<int, int> perColumn;
    // Keyed by the rows' x, so the map's first entry is the leftmost column.
    for (auto* row : view->findChildren<ItemRow*>()) ++perColumn[inView(*view, *row).x()];
    ASSERT_EQ(perColumn.size(), 2u);
    EXPECT_EQ(perColumn.begin()->second, 7);
    EXPECT_EQ(perColumn.rbegin()->second, 1);
    // Without sessions and groups, the first column starts at the content's edge.
    EXPECT_EQ(perColumn.begin()->first, 12);
}

TEST_F(RuvoWidgetViewTest, AClickOnARowsButtonAsksForTheOppositeState) {
    WidgetSnapshot snapshot = WidgetSnapshot::empty();
    snapshot.items = {{"web", "web", "node", true}, {"db", "db", "database", false}};
    snapshot.groups = {{"group:A", "Backend", 3, 0, true}};
    snapshot.sessions = {{"key 1", "Sessão", "ruvo", State::working}};
    Entry shownEntry = entry(AppStatus::running, snapshot);
    // The busy item has a pending stop, so its button is disabled; the session key holds a space
    // so its encoding in the link is checked.
    shownEntry.pending["busy"] = WidgetCommand::Action::stop;
    shownEntry.snapshot.items.push_back({"busy", "busy", "node", true});
    auto view = shown(WidgetFamily::large, shownEntry);
    QSignalSpy toggles(view.get(), &RuvoWidgetView::toggleRequested);
    QSignalSpy links(view.get(), &RuvoWidgetView::linkRequested);
    // Moves the clock past the interval, so every button shown just now takes clicks.
    steadyNow += ButtonPlaces::interval();

    for (auto* row : view->findChildren<ItemRow*>()) click(row->button());
    for (auto* row : view->findChildren<GroupRow*>()) click(row->button());
    std::set<std::pair<QString, bool>> asked;
    // Each click asks for the opposite of the row's state: the running web asks false, the stopped
    // db asks true, the active group asks false.
    for (const auto& signal : toggles) asked.insert({signal[0].toString(), signal[1].toBool()});
    // The busy row's button is disabled.
    EXPECT_EQ(asked, (std::set<std::pair<QString, bool>>{{"web", false}, {"db", true}, {"group:A", false}}));
    EXPECT_EQ(toggles.size(), 3);

    // A press that leaves the button before its release asks nothing.
    auto* row = view->findChildren<ItemRow*>().front();
    QTest::mousePress(&row->button(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&row->button(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(toggles.size(), 3);

    auto sessions = view->findChildren<SessionRow*>();
    ASSERT_EQ(sessions.size(), 1);
    click(*sessions[0]);
    ASSERT_EQ(links.size(), 1);
    // The space in the session key is percent-encoded as %20 in the link.
    EXPECT_EQ(links[0][0].toUrl().toEncoded().toStdString(), "ruvo://session/key%201");
    EXPECT_EQ(toggles.size(), 3);
}

// The host answers a button with a new entry at once, inside the button's release, and the rows are made
// again; the pressed button lives until its release is over. The click comes through the window.
TEST_F(RuvoWidgetViewTest, APressedButtonOutlivesTheRowsItsReleaseReplaces) {
    WidgetSnapshot snapshot = WidgetSnapshot::empty();
    snapshot.items = {{"web", "web", "node", true}};
    auto view = shown(WidgetFamily::large, entry(AppStatus::running, snapshot));
    steadyNow += ButtonPlaces::interval();
    Entry stopping = entry(AppStatus::running, snapshot);
    stopping.pending["web"] = WidgetCommand::Action::stop;
    // The host's answer, made synchronously inside toggleRequested: a pending stop for web, so the
    // rows are rebuilt while the release is still being handled.
    QObject::connect(view.get(), &RuvoWidgetView::toggleRequested, view.get(),
                     [&](const QString&, bool) { view->setEntry(stopping); });
    ASSERT_EQ(itemButtons(*view).size(), 1u);
    // QPointer turns null once the old button is deleted, so the test can see when that happens.
    QPointer<ToggleButton> pressed = itemButtons(*view).front();
    ASSERT_TRUE(view->windowHandle());

    bool clicking = true;
    bool deletedWhileClicking = false;
    QObject watch;
    // Records whether the deletion came while the mouse events were still being delivered.
    QObject::connect(pressed, &QObject::destroyed, &watch, [&] { deletedWhileClicking = clicking; });
    // As the window system delivers them, each at once; QTest's click would run the posted events after it.
    const QPointF at = inView(*view, *pressed).center();
    const QPointF global = view->windowHandle()->mapToGlobal(at);
    // Press and release go straight to the window, timestamps 10 apart, each handled fully before
    // the next line runs.
    qt_handleMouseEvent(view->windowHandle(), at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {},
                        2'000'000'000);
    qt_handleMouseEvent(view->windowHandle(), at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                        2'000'000'010);
    clicking = false;

    EXPECT_TRUE(texts(*view).contains("Parando…")) << "the new entry is not shown";
    EXPECT_FALSE(deletedWhileClicking) << "the pressed button was deleted inside its own release";
    ASSERT_TRUE(pressed);
    ASSERT_EQ(itemButtons(*view).size(), 1u);
    EXPECT_NE(itemButtons(*view).front(), pressed.data());
    // The old button survives hidden and is only deleted as a deferred delete, which the flush
    // below runs.
    EXPECT_FALSE(pressed->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pressed);
}

TEST_F(RuvoWidgetViewTest, AButtonTakesClicksOnlyOnceItHasStoodInItsPlaceForTheDoubleClickInterval) {
    // Five running items; a medium widget shows four.
    WidgetSnapshot snapshot = WidgetSnapshot::empty();
    for (int i = 1; i <= 5; ++i)
        snapshot.items.push_back({"web" + std::to_string(i), "web " + std::to_string(i), "node", true});
    // Medium holds four item rows, so web5 is not shown at first.
    auto view = shown(WidgetFamily::medium, entry(AppStatus::running, snapshot));
    QSignalSpy toggles(view.get(), &RuvoWidgetView::toggleRequested);
    auto buttons = itemButtons(*view);
    ASSERT_EQ(buttons.size(), 4u);
    const QRect fourth = inView(*view, *buttons[3]);

    // Just shown: no click yet.
    click(*buttons[3]);
    EXPECT_EQ(toggles.size(), 0);
    // Once the interval has passed since showing, the same click asks to stop web4 (false, since
    // it runs).
    steadyNow += ButtonPlaces::interval();
    click(*buttons[3]);
    ASSERT_EQ(toggles.size(), 1);
    EXPECT_EQ(toggles[0][0].toString(), "web4");
    EXPECT_FALSE(toggles[0][1].toBool());

    // The application answers at once: the stopped item leaves for the end, and the fifth item's button
    // comes where the fourth one was.
    steadyNow += std::chrono::milliseconds(100);
    // Stopping web4 sends it to the end, so web5 becomes fourth in exactly web4's old place; its
    // count starts at this moment, 100 ms after the accepted click.
    snapshot.items[3].isRunning = false;
    view->setEntry(entry(AppStatus::running, snapshot));
    buttons = itemButtons(*view);
    ASSERT_EQ(buttons.size(), 4u);
    ASSERT_EQ(buttons[3]->id(), "web5");
    ASSERT_EQ(inView(*view, *buttons[3]), fourth);
    // The second click of a double click, and any other before the interval is over, asks nothing.
    click(*buttons[3]);
    // With T as the moment of replacement: the click at T is ignored, the press at T + interval −
    // 1 ms is ignored, and its release at T + interval is still ignored because the press was not
    // taken.
    steadyNow += ButtonPlaces::interval() - std::chrono::milliseconds(1);
    QTest::mousePress(buttons[3], Qt::LeftButton, {}, buttons[3]->rect().center());
    // A press it did not take is no click once the interval is over either.
    steadyNow += std::chrono::milliseconds(1);
    QTest::mouseRelease(buttons[3], Qt::LeftButton, {}, buttons[3]->rect().center());
    EXPECT_EQ(toggles.size(), 1);
    // The buttons that kept their places over the new entry take clicks at once.
    click(*buttons[0]);
    // web1 kept its place through the new entry, so its click counted at once.
    ASSERT_EQ(toggles.size(), 2);
    EXPECT_EQ(toggles[1][0].toString(), "web1");
    // The moved one once it has stood for the interval.
    click(*buttons[3]);
    ASSERT_EQ(toggles.size(), 3);
    // Clicked at T + interval, web5 is accepted.
    EXPECT_EQ(toggles[2][0].toString(), "web5");

    // A button that comes back to where it was counts afresh: rows are known by their ids, whatever
    // widget shows them.
    snapshot.items[3].isRunning = true;
    // Running again, web4 returns to fourth place, but the button there was web5's, so web4's time
    // starts afresh.
    view->setEntry(entry(AppStatus::running, snapshot));
    buttons = itemButtons(*view);
    ASSERT_EQ(buttons[3]->id(), "web4");
    click(*buttons[3]);
    EXPECT_EQ(toggles.size(), 3);
    steadyNow += ButtonPlaces::interval();
    click(*buttons[3]);
    EXPECT_EQ(toggles.size(), 4);
}

TEST_F(RuvoWidgetViewTest, AButtonThatTurnsIntoItsOppositeCountsAfresh) {
    // One item and one group, whose rows stay where they are when the application answers.
    WidgetSnapshot snapshot = WidgetSnapshot::empty();
    snapshot.items = {{"web", "web", "node", true}};
    snapshot.groups = {{"group:A", "Backend", 2, 2, true}};
    auto view = shown(WidgetFamily::large, entry(AppStatus::running, snapshot));
    QSignalSpy toggles(view.get(), &RuvoWidgetView::toggleRequested);
    steadyNow += ButtonPlaces::interval();
    auto* item = view->findChild<ItemRow*>();
    auto* group = view->findChild<GroupRow*>();
    const QRect itemPlace = inView(*view, item->button());
    const QRect groupPlace = inView(*view, group->button());
    click(item->button());
    click(group->button());
    ASSERT_EQ(toggles.size(), 2);

    // The answer arrives 100 ms later, well inside the interval.
    steadyNow += std::chrono::milliseconds(100);
    snapshot.items[0].isRunning = false;
    snapshot.groups[0].isActive = false;
    snapshot.groups[0].runningCount = 0;
    view->setEntry(entry(AppStatus::running, snapshot));
    item = view->findChild<ItemRow*>();
    group = view->findChild<GroupRow*>();
    ASSERT_EQ(inView(*view, item->button()), itemPlace);
    ASSERT_EQ(inView(*view, group->button()), groupPlace);
    // The second click would start what the first one stopped.
    click(item->button());
    click(group->button());
    EXPECT_EQ(toggles.size(), 2);
    steadyNow += ButtonPlaces::interval();
    click(item->button());
    click(group->button());
    ASSERT_EQ(toggles.size(), 4);
    // After the interval both requests are starts (true), the opposite of the first two.
    EXPECT_TRUE(toggles[2][1].toBool());
    EXPECT_TRUE(toggles[3][1].toBool());
}

// Time before show does not count: twice the interval passes between setEntry and show, yet the
// first clicks are ignored.
TEST_F(RuvoWidgetViewTest, ButtonsOfAViewShownLaterCountFromItsShowing) {
    WidgetSnapshot snapshot = WidgetSnapshot::empty();
    snapshot.items = {{"web", "web", "node", true}};
    snapshot.groups = {{"group:A", "Backend", 3, 0, false}};
    RuvoWidgetView view(WidgetFamily::large);
    view.setButtonClock([this] { return steadyNow; });
    view.setEntry(entry(AppStatus::running, snapshot));
    steadyNow += 2 * ButtonPlaces::interval();
    view.show();
    QSignalSpy toggles(&view, &RuvoWidgetView::toggleRequested);
    auto* item = view.findChild<ItemRow*>();
    auto* group = view.findChild<GroupRow*>();
    ASSERT_TRUE(item && group);
    click(item->button());
    click(group->button());
    EXPECT_EQ(toggles.size(), 0);
    steadyNow += ButtonPlaces::interval();
    click(item->button());
    click(group->button());
    EXPECT_EQ(toggles.size(), 2);
}

TEST_F(RuvoWidgetViewTest, RedrawsRelativeTimesAtANewMoment) {
    WidgetSnapshot snapshot = WidgetSnapshot::empty();
    snapshot.items = {{"web", "web", "node", true, std::nullopt, 3000, now.adding(-120)}};
    auto view = shown(WidgetFamily::medium, entry(AppStatus::running, snapshot));
    auto* row = view->findChild<ItemRow*>();
    ASSERT_NE(row, nullptr);
    // Started 120 before now gives 2 min; moving the clock 60 on gives 180 and 3 min, on the same
    // row widget and with no new entry.
    EXPECT_EQ(row->detailText()->text(), ":3000 · 2 min");
    view->setNow(now.adding(60));
    EXPECT_EQ(row->detailText()->text(), ":3000 · 3 min");
}

TEST_F(RuvoWidgetViewTest, UsesThePendingCommandOfEachRow) {
    WidgetSnapshot snapshot = WidgetSnapshot::empty();
    snapshot.items = {{"web", "web", "node", false}};
    snapshot.groups = {{"group:A", "Backend", 3, 0, false}};
    Entry pending = entry(AppStatus::running, snapshot);
    pending.pending = {{"web", WidgetCommand::Action::start}, {"group:A", WidgetCommand::Action::start}};
    auto view = shown(WidgetFamily::large, pending);
    auto* item = view->findChild<ItemRow*>();
    auto* group = view->findChild<GroupRow*>();
    ASSERT_TRUE(item && group);
    // A pending start makes the stopped item read Iniciando… and busy, and the stopped group read
    // Iniciando… and lit.
    EXPECT_EQ(item->detailText()->text(), "Iniciando…");
    EXPECT_TRUE(item->state().busy);
    EXPECT_EQ(group->detailText()->text(), "Iniciando…");
    EXPECT_TRUE(group->lit());
}

TEST_F(RuvoWidgetViewTest, ANewEntryRollsChangedCountsAndReplacesChangedSymbolsWhileShown) {
    WidgetSnapshot before = WidgetSnapshot::empty();
    before.items = {{"web", "web", "node", true}, {"db", "db", "database", false}};
    before.groups = {{"group:A", "Backend", 3, 1, true}};
    before.sessions = {{"s1", "Sessão", "ruvo", State::working}};
    // Before: web running, db stopped, group at 1 of 3, session working. After: db runs too, the
    // group runs 3 of 3, the session needs approval, and api is new.
    WidgetSnapshot after = before;
    after.items[1].isRunning = true;
    after.groups[0].runningCount = 3;
    after.sessions[0].state = State::needsApproval;
    after.items.push_back({"api", "api", "server", false});

    auto view = shown(WidgetFamily::large, entry(AppStatus::running, before));
    view->setEntry(entry(AppStatus::running, after));
    auto text = [&](const QString& shown) -> WidgetText* {
        for (auto* line : view->findChildren<WidgetText*>())
            if (line->text() == shown) return line;
        return nullptr;
    };
    auto button = [&](const QString& id) -> ToggleButton* {
        for (auto* found : view->findChildren<ToggleButton*>())
            if (found->id() == id) return found;
        return nullptr;
    };
    // The header goes from 1 rodando to 2 rodando, and the group's detail from 1 de 3 to tudo
    // rodando.
    WidgetText* count = text("2 rodando");
    WidgetText* detail = text("Grupo · tudo rodando");
    ToggleButton* started = button("db");
    ToggleButton* unchanged = button("web");
    auto* session = view->findChild<SessionRow*>();
    ASSERT_TRUE(count && detail && started && unchanged && session);
    auto* sessionSymbol = session->findChild<WidgetSymbol*>();
    ASSERT_NE(sessionSymbol, nullptr);

    EXPECT_TRUE(count->isChanging());
    EXPECT_EQ(count->leavingText(), "1 rodando");
    EXPECT_TRUE(detail->isChanging());
    EXPECT_EQ(detail->leavingText(), "Grupo · 1 de 3");
    // db's button swaps its play symbol for the stop one; web's symbol did not change, so it plays
    // no swap.
    EXPECT_TRUE(started->isReplacing());
    EXPECT_EQ(started->previousSymbol(), "play.fill");
    EXPECT_STREQ(started->symbol(), "stop.fill");
    EXPECT_FALSE(unchanged->isReplacing());
    EXPECT_TRUE(sessionSymbol->isReplacing());
    EXPECT_EQ(sessionSymbol->previousStyle().name, "sparkle");
    for (auto* glyph : view->findChildren<WidgetGlyph*>()) EXPECT_FALSE(glyph->isReplacing()) << "the same category";
    // Only the row that was not there before comes in with a fade.
    std::set<std::string> fading;
    for (auto* row : view->findChildren<ItemRow*>())
        if (WidgetMotion::isFadingIn(*row)) fading.insert(row->item().id);
    for (auto* row : view->findChildren<GroupRow*>()) EXPECT_FALSE(WidgetMotion::isFadingIn(*row));
    EXPECT_FALSE(WidgetMotion::isFadingIn(*session));
    EXPECT_EQ(fading, std::set<std::string>{"api"});
    // What plays is drawn: a frame in the middle differs from the settled one.
    QImage middle = view->grab().toImage();

    // qWaitFor keeps processing events until every rolling text, symbol swap and fade is over, or
    // its default timeout passes.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        auto rows = view->findChildren<ItemRow*>();
        return !count->isChanging() && !detail->isChanging() && !started->isReplacing() &&
               !sessionSymbol->isReplacing() &&
               std::none_of(rows.begin(), rows.end(), [](auto* row) { return WidgetMotion::isFadingIn(*row); });
    }));
    EXPECT_NE(view->grab().toImage(), middle);

    // The same entry again plays nothing.
    view->setEntry(entry(AppStatus::running, after));
    for (auto* line : view->findChildren<WidgetText*>()) EXPECT_FALSE(line->isChanging()) << line->text().toStdString();
    for (auto* toggle : view->findChildren<ToggleButton*>()) EXPECT_FALSE(toggle->isReplacing());
}

// A view never shown applies a new entry with no roll, swap or fade.
TEST_F(RuvoWidgetViewTest, AViewNotShownChangesAtOnce) {
    WidgetSnapshot before = WidgetSnapshot::empty();
    before.items = {{"db", "db", "database", false}};
    WidgetSnapshot after = before;
    after.items[0].isRunning = true;
    after.items.push_back({"api", "api", "server", false});
    RuvoWidgetView view(WidgetFamily::medium);
    view.setEntry(entry(AppStatus::running, before));
    view.setEntry(entry(AppStatus::running, after));
    for (auto* line : view.findChildren<WidgetText*>()) EXPECT_FALSE(line->isChanging()) << line->text().toStdString();
    for (auto* toggle : view.findChildren<ToggleButton*>()) EXPECT_FALSE(toggle->isReplacing());
    for (auto* row : view.findChildren<ItemRow*>()) EXPECT_FALSE(WidgetMotion::isFadingIn(*row));
}

} // namespace
} // namespace ruvo
