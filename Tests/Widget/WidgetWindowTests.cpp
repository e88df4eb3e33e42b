/*
 * Tests the frameless window that hosts a widget family's content: its fixed size, telling a tap
 * from a drag, moving and saving its place, the sort-order context menu, restoring its place, and
 * square corners without a compositor. Each test builds a window around the fixture's Content and
 * a configuration path inside a temporary folder. It then sends synthetic mouse and context-menu
 * events straight to the content's button, so the window's handling shows up in the button's click
 * count and the window's position. Whatever a gesture or menu choice saved is read back from disk
 * with RuvoWidgetConfiguration::load.
 */
#include "Widget/WidgetWindow.h"
#include "WindowSystem/XConnection.h"

#include "Support/Files.h"
#include "Support/QtApplication.h"
#include "Support/TemporaryFolder.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <filesystem>

namespace ruvo {
namespace {

// Stands in for the content view: one button.
struct Content {
    QWidget* widget = new QWidget;
    QPushButton* button = new QPushButton("Parar", widget);
    QPointer<QWidget> owned = widget; // the window deletes it once it holds it
    int clicks = 0;
    Content() {
        // The button spans (20,20) to (100,50) in the content, so the local point (40,15) the
        // gestures press at lies inside it.
        button->setGeometry(20, 20, 80, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    ~Content() {
        // Deletes the widget only while no window has taken it as a child; once a window has
        // deleted it, the QPointer is null and nothing is deleted twice.
        if (owned && !owned->parentWidget()) delete owned.data();
    }
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;
};

class WidgetWindowTest : public ::testing::Test {
protected:
    // The window is shown, so the button's mapToGlobal follows where the window actually is.
    std::unique_ptr<WidgetWindow> makeWindow(RuvoWidgetConfiguration configuration = {},
                                             WidgetFamily family = WidgetFamily::extraLarge) {
        // The returned window is destroyed before the fixture's members, and it deletes
        // content.widget on the way.
        auto window = std::make_unique<WidgetWindow>(family, content.widget, path, configuration);
        window->show();
        return window;
    }

    // A mouse event for the button at a point of its own, the screen point following the window.
    void send(QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        // The screen point is computed from the button's current position, so after the window
        // moves, the same local point maps to a new screen point.
        QPoint global = content.button->mapToGlobal(local);
        QMouseEvent event(type, QPointF(local), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(content.button, &event);
    }

    // Press, moves by `offsets` (screen points from the press), release at the last one.
    void gesture(const std::vector<QPoint>& offsets) {
        // Offsets are taken from the press's screen point, not the previous move, and the window
        // may move during the gesture. Each move therefore recomputes its local point with
        // mapFromGlobal.
        QPoint local(40, 15);
        QPoint pressGlobal = content.button->mapToGlobal(local);
        send(QEvent::MouseButtonPress, local, Qt::LeftButton);
        QPoint last = pressGlobal;
        for (QPoint offset : offsets) {
            last = pressGlobal + offset;
            QPoint here = content.button->mapFromGlobal(last);
            QMouseEvent move(QEvent::MouseMove, QPointF(here), QPointF(last), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(content.button, &move);
        }
        // With no offsets, the release lands on the press point, which makes a plain click.
        QPoint here = content.button->mapFromGlobal(last);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(here), QPointF(last), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(content.button, &release);
    }

    // First: the content's widgets need it.
    QApplication& application = testing::qtApplication<QApplication>("ruvo_widget_host_tests");
    testing::TemporaryFolder folder{"ruvo-widget-window"};
    // The file does not exist until the window saves, so its absence shows that nothing was saved.
    std::string path = folder / "widgets/desk.json";
    Content content;
};

TEST_F(WidgetWindowTest, IsAFramelessWindowOfTheFamilysSizeWithTheContentFillingIt) {
    for (WidgetFamily family : WidgetFamilies::all) {
        // Each family gets a fresh Content, because each window takes ownership of the widget it
        // is given. The window is declared after it, so the window is destroyed first and deletes
        // that widget itself.
        Content each;
        WidgetWindow window(family, each.widget, path, {});
        QSize size = WidgetFamilies::size(family).toSize();
        EXPECT_EQ(window.size(), size);
        // Equal minimum and maximum sizes make the window's size fixed.
        EXPECT_EQ(window.minimumSize(), size);
        EXPECT_EQ(window.maximumSize(), size);
        EXPECT_EQ(each.widget->parentWidget(), &window);
        EXPECT_EQ(each.widget->geometry(), QRect(QPoint(0, 0), size));
        EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(window.windowTitle(), "Ruvo");
    }
}

TEST_F(WidgetWindowTest, APressThatMovesLessThanTheDragDistanceIsATap) {
    auto window = makeWindow();
    QPoint before = window->pos();
    // Both moves stay below the drag distance. With a distance of 10, below is 9 and the moves are
    // (4,0) and then (0,9) from the press, with the release at (0,9).
    int below = QApplication::startDragDistance() - 1;
    gesture({QPoint(below / 2, 0), QPoint(0, below)});
    EXPECT_EQ(content.clicks, 1);
    EXPECT_EQ(window->pos(), before);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a tap is no move";
}

TEST_F(WidgetWindowTest, ADragMovesTheWindowFiresNoButtonAndSavesThePlaceOnce) {
    auto window = makeWindow();
    QPoint before = window->pos();
    int distance = QApplication::startDragDistance();
    // The press starts on the button; moving back over it before the release fires nothing either.
    QPoint local(40, 15);
    QPoint pressGlobal = content.button->mapToGlobal(local);
    send(QEvent::MouseButtonPress, local, Qt::LeftButton);
    // The first offset is exactly the drag distance, so reaching the threshold already starts the
    // drag. From then on, the window's position follows the pointer's total offset from the press.
    for (QPoint offset : {QPoint(distance, 0), QPoint(60, 25), QPoint(120, 40)}) {
        QPoint global = pressGlobal + offset;
        QMouseEvent move(QEvent::MouseMove, QPointF(content.button->mapFromGlobal(global)), QPointF(global),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(content.button, &move);
        EXPECT_TRUE(window->isDragging());
        EXPECT_EQ(window->pos(), before + offset);
        EXPECT_FALSE(std::filesystem::exists(path)) << "saved once, at the end of the drag";
    }
    QPoint global = pressGlobal + QPoint(120, 40);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(content.button->mapFromGlobal(global)), QPointF(global),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(content.button, &release);

    EXPECT_EQ(content.clicks, 0);
    EXPECT_FALSE(content.button->isDown()) << "the button heard of the release";
    EXPECT_FALSE(window->isDragging());
    QPoint after = before + QPoint(120, 40);
    EXPECT_EQ(window->pos(), after);
    RuvoWidgetConfiguration saved = RuvoWidgetConfiguration::load(path);
    ASSERT_TRUE(saved.place);
    EXPECT_EQ(QPoint(saved.place->x, saved.place->y), after);
    // The sort order comes from the default configuration and the drag does not change it.
    EXPECT_EQ(saved.sortOrder, WidgetSortOrder::category);

    // The next tap is a tap again.
    gesture({});
    EXPECT_EQ(content.clicks, 1);
}

TEST_F(WidgetWindowTest, TheContextMenuChoosesTheSortOrderAndKeepsIt) {
    auto window = makeWindow({WidgetSortOrder::category, RuvoWidgetConfiguration::Place{30, 40}});
    std::vector<WidgetSortOrder> announced;
    QObject::connect(window.get(), &WidgetWindow::sortOrderChanged,
                     [&](WidgetSortOrder order) { announced.push_back(order); });

    // The menu is made without a parent, so the caller owns it and the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(window->makeContextMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* title = menu->actions()[0];
    EXPECT_EQ(title->text(), "Ordenar por");
    ASSERT_TRUE(title->menu());
    auto orders = title->menu()->actions();
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0]->text(), "Tipo de processo");
    EXPECT_EQ(orders[1]->text(), "Iniciados por último");
    // Each menu is built from the current order, so only the entry for category is checked.
    EXPECT_TRUE(orders[0]->isCheckable() && orders[0]->isChecked());
    EXPECT_TRUE(orders[1]->isCheckable() && !orders[1]->isChecked());

    // Triggering the entry announces the new order and saves it, keeping the place loaded at
    // construction.
    orders[1]->trigger();
    EXPECT_EQ(announced, std::vector<WidgetSortOrder>{WidgetSortOrder::recent});
    EXPECT_EQ(RuvoWidgetConfiguration::load(path),
              (RuvoWidgetConfiguration{WidgetSortOrder::recent, RuvoWidgetConfiguration::Place{30, 40}}));
    // Choosing the order it has changes nothing.
    window->chooseSortOrder(WidgetSortOrder::recent);
    EXPECT_EQ(announced.size(), 1u);

    // A new menu reflects the order chosen through the earlier one.
    std::unique_ptr<QMenu> again(window->makeContextMenu(nullptr));
    auto checked = again->actions()[0]->menu()->actions();
    EXPECT_FALSE(checked[0]->isChecked());
    EXPECT_TRUE(checked[1]->isChecked());

    // In the language of the entry shown.
    window->setLanguage(Language::english);
    std::unique_ptr<QMenu> english(window->makeContextMenu(nullptr));
    EXPECT_EQ(english->actions()[0]->text(), "Sort by");
    auto englishOrders = english->actions()[0]->menu()->actions();
    EXPECT_EQ(englishOrders[0]->text(), "Process type");
    EXPECT_EQ(englishOrders[1]->text(), "Most recently started");
}

TEST_F(WidgetWindowTest, ARightClickAnywhereOnTheContentOpensTheMenu) {
    auto window = makeWindow();
    QPoint local(5, 5);
    // The event targets the button, a child of the content, rather than the content itself.
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, content.button->mapToGlobal(local));
    QCoreApplication::sendEvent(content.button, &event);
    // The menu is popped up rather than returned, so the test finds it as the active popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Ordenar por");
    menu->close();
    // Running the deferred deletions after closing the menu leaves no popup behind for the next
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QApplication::activePopupWidget());
}

TEST_F(WidgetWindowTest, ComesBackAtItsPlaceWhileThatIsOnAScreen) {
    // A small window fits at (100,50) on the screen, so the saved place is kept as it is.
    auto window = makeWindow({WidgetSortOrder::category, RuvoWidgetConfiguration::Place{100, 50}}, WidgetFamily::small);
    EXPECT_EQ(window->pos(), QPoint(100, 50));

    Content other;
    // A place far outside any screen makes the window fall back to a default place within the
    // primary screen's available area.
    WidgetWindow lost(WidgetFamily::small, other.widget, path,
                      {WidgetSortOrder::category, RuvoWidgetConfiguration::Place{-50000, 40000}});
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(lost.geometry())) << "a place on no screen gives the default one";
}

TEST_F(WidgetWindowTest, WithoutACompositorTheCornersAreSquare) {
    auto window = makeWindow();
    EXPECT_FALSE(XConnection::hasCompositor()) << "the offscreen platform has none";
    EXPECT_FALSE(window->isTranslucent());
    EXPECT_FALSE(window->testAttribute(Qt::WA_TranslucentBackground));
}

} // namespace
} // namespace ruvo
