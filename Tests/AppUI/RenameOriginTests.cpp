/*
 * Tests that a name edit opens its inline field only in the window where it began. Two RowHosts
 * stand over one model. The edit is begun in each of them through the item menu, the new-group
 * item, a row drop, the new-group card and the group menu. A refresh that rebuilds rows keeps the
 * field where it was. An edit set on the model directly, or begun in a window that has since been
 * destroyed, opens the field in every window.
 */
#include "ViewTestSupport.h"

#include "AppUI/Views/InlineNameField.h"
#include "AppUI/Views/ItemContextMenu.h"
#include "AppUI/Views/NewGroupCard.h"
#include "AppUI/Views/RenameOrigin.h"

#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

#include <functional>

namespace ruvo::testing {
namespace {

// Searches submenus too, depth first, and matches by objectName, so the shown Portuguese labels
// don't matter. Returns null when nothing matches.
QAction* entry(const QMenu& menu, const char* name) {
    for (QAction* action : menu.actions()) {
        if (action->objectName() == QLatin1String(name)) return action;
        if (action->menu())
            if (QAction* inner = entry(*action->menu(), name)) return inner;
    }
    return nullptr;
}

// Two windows over one model, as the popover and the desktop panel: a name edit begun in one opens its field
// there alone, whichever way it began; one that nobody began in a window opens in both.
class RenameOriginTest : public ViewTest {
protected:
    void SetUp() override {
        api = makeItem("api");
        web = makeItem("web", ProcessCategory::node, 4300);
        show({api, web});
        // The second window is built after the first is shown; processEvents lets both finish
        // laying out before a test starts.
        other = std::make_unique<RowHost>(*model, *timeline);
        other->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { other.reset(); }

    // The field of the row or card being renamed now in `host`, or null.
    static InlineNameField* field(RowHost& host, const std::string& renaming) {
        if (renaming.starts_with("group:")) {
            for (const auto& group : host.model_.groups())
                if (GroupRowView::key(group.id()) == renaming)
                    return host.group(group.id()) ? host.group(group.id())->nameField() : nullptr;
            return nullptr;
        }
        return host.row(renaming) ? host.row(renaming)->nameField() : nullptr;
    }

    static void choose(ItemRowView& row, RowHost& host, const char* name) {
        ItemContextMenu menu(row.row(), host.context, &row);
        QAction* action = entry(menu, name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
        QCoreApplication::processEvents();
    }

    // Sends the drag-enter and then the drop straight to the target with the dragged id as text,
    // so no real drag or event loop is involved.
    static void drop(QWidget& target, const std::string& id) {
        QMimeData data;
        data.setText(QString::fromStdString(id));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
    }

    DetectedItem api, web;
    std::unique_ptr<RowHost> other;
};

TEST_F(RenameOriginTest, ANameOpensForEditingOnlyInTheWindowWhereTheEditBegan) {
    struct Case {
        const char* how;
        std::function<void(RowHost&)> begin;
    };
    const Case cases[] = {
        {"the item's menu, Renomear…", [&](RowHost& host) { choose(*host.row(api.id), host, "rename"); }},
        {"the item's menu, Novo grupo…", [&](RowHost& host) { choose(*host.row(web.id), host, "newGroup"); }},
        {"a row dropped on another", [&](RowHost& host) { drop(*host.row(api.id), web.id); }},
        {"the new-group card",
         [&](RowHost& host) {
             NewGroupCard card(host.context, [] {});
             card.toggle(web.id);
             card.toggle(api.id);
             card.create();
         }},
        {"the group card's menu, Renomear…",
         [&](RowHost& host) {
             ASSERT_FALSE(model->groups().empty());
             GroupRowView* group = host.group(model->groups().front().id());
             ASSERT_NE(group, nullptr);
             std::unique_ptr<QMenu> menu(group->makeMenu(nullptr));
             QAction* rename = entry(*menu, "rename");
             ASSERT_NE(rename, nullptr);
             rename->trigger();
             QCoreApplication::processEvents();
         }},
    };
    // Each case runs once begun in each window, so the field follows the window where the edit
    // started, not simply the first window.
    for (bool inOther : {false, true}) {
        RowHost& begun = inOther ? *other : *host;
        RowHost& elsewhere = inOther ? *host : *other;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.how) + (inOther ? ", in the second window" : ", in the first window"));
            // Clearing first makes sure the case itself sets renamingID, and not an edit left over
            // from the previous case.
            model->setRenamingID(std::nullopt);
            c.begin(begun);
            ASSERT_TRUE(model->renamingID());
            const std::string renaming = *model->renamingID();
            EXPECT_NE(field(begun, renaming), nullptr);
            EXPECT_EQ(field(elsewhere, renaming), nullptr);
            // Rows rebuilt by a refresh keep it so.
            refresh();
            EXPECT_NE(field(begun, renaming), nullptr);
            EXPECT_EQ(field(elsewhere, renaming), nullptr);
        }
    }

    // Begun by no window: the field opens wherever the row is.
    model->setRenamingID(std::nullopt);
    model->setRenamingID(api.id);
    EXPECT_NE(field(*host, api.id), nullptr);
    EXPECT_NE(field(*other, api.id), nullptr);

    // A window that began an edit and is gone leaves the next edit of that name to every window.
    model->setRenamingID(std::nullopt);
    {
        // A third window begins the edit and is destroyed at the end of this block.
        auto gone = std::make_unique<RowHost>(*model, *timeline);
        choose(*gone->row(web.id), *gone, "rename");
        // While that window is alive, the first window still shows no field.
        EXPECT_EQ(field(*host, web.id), nullptr);
    }
    model->setRenamingID(std::nullopt);
    model->setRenamingID(web.id);
    EXPECT_NE(field(*host, web.id), nullptr);
    EXPECT_NE(field(*other, web.id), nullptr);
}

} // namespace
} // namespace ruvo::testing
