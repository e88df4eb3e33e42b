#include "ViewTestSupport.h"

#include "AppUI/Views/ItemContextMenu.h"
#include "AppUI/Views/UnfoldingPanel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>

namespace ruvo::testing {
namespace {

using Phase = AppModel::Phase;

// Every menu of the rows opened as a secondary click opens it, each entry chosen by a real press and release on
// it: whatever the entry changes (up to the line or card that owns the menu going away) happens after the menu has
// finished with the click.
class RowMenuTest : public ViewTest {
protected:
    void SetUp() override {
        api = makeItem("api");
        web = makeItem("web", ProcessCategory::node, 4300);
        db = makeItem("db", ProcessCategory::database, 4400);
        registry->setControlEffects(true);
        show({api, web, db});
        // Panels unfold at once, so that member lines stand where a click finds them.
        host->environment().setReduceMotion(true);
    }

    // The menu `widget` opens on a secondary click at its middle, sent to its window as the window system would.
    QMenu* openMenu(QWidget* widget) {
        EXPECT_NE(widget, nullptr);
        if (!widget) return nullptr;
        // Whatever moves after the last change comes to rest first.
        timeline->advance(2);
        QCoreApplication::processEvents();
        QWidget* top = widget->window();
        EXPECT_NE(top->windowHandle(), nullptr);
        if (!top->windowHandle()) return nullptr;
        QPoint at = widget->mapTo(top, widget->rect().center());
        QTest::mouseMove(top->windowHandle(), at);
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, at);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_NE(menu, nullptr) << "no menu opened";
        if (menu) {
            EXPECT_TRUE(runUntil([&] { return menu->isVisible() && menu->windowHandle(); }));
        }
        return menu;
    }

    static QAction* find(QMenu& menu, const QString& name) {
        for (QAction* action : menu.actions())
            if (action->objectName() == name) return action;
        return nullptr;
    }
    // The entry in the menu or one of its submenus.
    static QAction* findEntry(QMenu& menu, const QString& name) {
        if (QAction* action = find(menu, name)) return action;
        for (QAction* candidate : menu.actions())
            if (candidate->menu())
                if (QAction* action = findEntry(*candidate->menu(), name)) return action;
        return nullptr;
    }

    // Presses and releases the pointer on the entry `name`, first opening the submenu that holds it.
    void choose(QMenu* menu, const QString& name) {
        ASSERT_NE(menu, nullptr);
        QAction* action = find(*menu, name);
        if (!action) {
            for (QAction* candidate : menu->actions()) {
                if (!candidate->menu() || !find(*candidate->menu(), name)) continue;
                QMenu* submenu = candidate->menu();
                QPoint opener = menu->actionGeometry(candidate).center();
                QTest::mouseMove(menu->windowHandle(), opener);
                QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, opener);
                ASSERT_TRUE(runUntil([&] { return submenu->isVisible(); })) << "the submenu did not open";
                choose(submenu, name);
                return;
            }
        }
        ASSERT_NE(action, nullptr) << name.toStdString();
        ASSERT_TRUE(action->isEnabled()) << name.toStdString();
        QRect place = menu->actionGeometry(action);
        QTest::mouseMove(menu->windowHandle(), place.center());
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, place.center());
    }

    // Opens the menu, chooses the entry, then waits for the menu to be gone and `done` to hold. While the menu still
    // handles the click, `done` must not hold yet: a change then may remove the menu's owner, and the menu with it.
    void chooseFrom(QWidget* owner, const QString& name, const std::function<bool()>& done) {
        QMenu* menu = openMenu(owner);
        ASSERT_NE(menu, nullptr);
        QPointer<QMenu> opened(menu);
        QAction* action = findEntry(*menu, name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        bool changedInsideTheClick = false;
        auto watch = QObject::connect(action, &QAction::triggered, [&] { changedInsideTheClick = done(); });
        auto unwatch = qScopeGuard([&] { QObject::disconnect(watch); });
        choose(menu, name);
        EXPECT_FALSE(changedInsideTheClick) << name.toStdString() << " acted while the menu still handled the click";
        ASSERT_TRUE(runUntil(done)) << name.toStdString() << " changed nothing";
        ASSERT_TRUE(runUntil([&] { return !opened || !opened->isVisible(); }));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }

    GroupRowView* groupRow() {
        EXPECT_EQ(model->groups().size(), 1u);
        return model->groups().empty() ? nullptr : host->group(model->groups().front().id());
    }
    std::vector<std::string> members() {
        return model->groups().empty() ? std::vector<std::string>{} : model->groups().front().group.memberIDs;
    }
    QWidget* memberLine(std::size_t index) {
        GroupRowView* group = groupRow();
        if (!group) return nullptr;
        auto lines = group->memberLines();
        EXPECT_LT(index, lines.size());
        return index < lines.size() ? lines[index] : nullptr;
    }

    DetectedItem api, web, db;
};

TEST_F(RowMenuTest, EveryEntryOfAnItemsMenuActsFromTheOpenMenu) {
    auto row = [&](const DetectedItem& item) { return host->row(item.id); };
    auto pinned = [&](const DetectedItem& item) { return rowOf(item.id) && rowOf(item.id)->isPinned; };

    chooseFrom(row(api), "pin", [&] { return pinned(api); });
    chooseFrom(row(api), "unpin", [&] { return !pinned(api); });
    chooseFrom(row(api), "rename", [&] { return model->renamingID() == api.id; });
    model->setRenamingID(std::nullopt);
    chooseFrom(row(api), "newGroup", [&] { return model->groups().size() == 1; });
    model->setRenamingID(std::nullopt);
    std::string groupEntry = "group:" + model->groups().front().id().string();
    chooseFrom(row(web), QString::fromStdString(groupEntry), [&] { return members().size() == 2; });
    EXPECT_EQ(members(), (std::vector<std::string>{api.id, web.id}));

    auto phaseOf = [&](const DetectedItem& item) {
        return rowOf(item.id) ? rowOf(item.id)->phase.kind() : Phase::Kind::starting;
    };
    chooseFrom(row(db), "stop", [&] { return phaseOf(db) == Phase::Kind::stopped; });
    settle();
    chooseFrom(row(db), "start", [&] { return registry->started() == std::vector<std::string>{db.id}; });
    settle();
    refresh();
    ASSERT_TRUE(runUntil([&] { return phaseOf(db) == Phase::Kind::running; }));
    chooseFrom(row(db), "forceStop", [&] { return phaseOf(db) == Phase::Kind::stopped; });
    settle();
    EXPECT_EQ(registry->stopped(), (std::vector<std::string>{db.id, db.id + "!"}));
    // The row whose menu it is leaves the list.
    chooseFrom(row(db), "forget", [&] { return !rowOf(db.id) && !host->row(db.id); });
}

TEST_F(RowMenuTest, EveryEntryOfAGroupsMenusActsFromTheOpenMenu) {
    auto groupID = model->createGroup(api.id);
    ASSERT_TRUE(groupID);
    model->setRenamingID(std::nullopt);
    model->add(web.id, *groupID);
    model->add(db.id, *groupID);
    QCoreApplication::processEvents();
    ASSERT_EQ(members(), (std::vector<std::string>{api.id, web.id, db.id}));
    model->setExpandedID(groupRow()->key());
    ASSERT_TRUE(runUntil([&] { return groupRow()->memberLines().size() == 3; }));

    // The member lines' menus: each change rebuilds the lines, the one that leaves with its open menu.
    chooseFrom(memberLine(0), "moveDown", [&] { return members().front() == web.id; });
    EXPECT_EQ(members(), (std::vector<std::string>{web.id, api.id, db.id}));
    chooseFrom(memberLine(2), "moveUp", [&] { return members().back() == api.id; });
    EXPECT_EQ(members(), (std::vector<std::string>{web.id, db.id, api.id}));
    chooseFrom(memberLine(1), "removeFromGroup", [&] { return members().size() == 2; });
    EXPECT_EQ(members(), (std::vector<std::string>{web.id, api.id}));
    chooseFrom(memberLine(1), "removeFromGroup", [&] { return members().size() == 1; });
    EXPECT_EQ(members(), std::vector<std::string>{web.id});

    // The card's menu: renaming, then deleting the card itself.
    chooseFrom(groupRow(), "rename", [&] { return model->renamingID() == GroupRowView::key(*groupID); });
    model->setRenamingID(std::nullopt);
    chooseFrom(groupRow(), "deleteGroup", [&] { return model->groups().empty(); });
    EXPECT_TRUE(runUntil([&] { return host->group(*groupID) == nullptr; }));
}

// A menu takes the pointer from the card or row it opens on: the hover ends as it opens, also where the window
// system sends no Leave then, and after it closed with the pointer elsewhere nothing stays lit.
TEST_F(RowMenuTest, AMenuTakesThePointerFromItsOwner) {
    auto groupID = model->createGroup(api.id);
    ASSERT_TRUE(groupID);
    model->setRenamingID(std::nullopt);
    model->setExpandedID(GroupRowView::key(*groupID));
    ASSERT_TRUE(runUntil([&] { return groupRow() && groupRow()->memberLines().size() == 1; }));
    struct Case {
        const char* name;
        std::function<QWidget*()> owner;
        std::function<bool()> hovering;
    };
    const Case cases[] = {
        {"group card", [&] { return static_cast<QWidget*>(groupRow()); }, [&] { return groupRow()->isHovering(); }},
        {"member line", [&] { return memberLine(0); }, [&] { return groupRow()->isHovering(); }},
        {"item row", [&] { return static_cast<QWidget*>(host->row(web.id)); },
         [&] { return host->row(web.id)->isHovering() || host->focus->focus() == AppModel::LinkFocus::item(web.id); }},
    };
    QWidget* top = host->window();
    auto pointAt = [&](QWidget* widget) {
        QTest::mouseMove(top->windowHandle(), widget->mapTo(top, widget->rect().center()));
        QCoreApplication::processEvents();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pointAt(c.owner());
        EXPECT_TRUE(c.hovering());
        {
            // While the menu has the pointer.
            NoLeaveEvents noLeave;
            QMenu* menu = openMenu(c.owner());
            ASSERT_NE(menu, nullptr);
            EXPECT_FALSE(c.hovering());
            QPointer<QMenu> opened(menu);
            // The pointer moves over the menu, which closes; then it rests on the row of "db", away from the owner.
            QTest::mouseMove(menu->windowHandle(), menu->rect().center());
            QTest::keyClick(menu, Qt::Key_Escape);
            ASSERT_TRUE(runUntil([&] { return !opened || !opened->isVisible(); }));
        }
        pointAt(host->row(db.id));
        EXPECT_FALSE(c.hovering());
        EXPECT_EQ(host->focus->focus(), AppModel::LinkFocus::item(db.id));
    }
}

} // namespace
} // namespace ruvo::testing
