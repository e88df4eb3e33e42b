#include "ViewTestSupport.h"

#include "AppUI/Views/ClaudeSessionRowView.h"
#include "AppUI/Views/GroupsSectionView.h"
#include "AppUI/Views/PopoverView.h"

#include <QEnterEvent>

#include <gtest/gtest.h>

#include <functional>

namespace ruvo::testing {
namespace {

// The popover in its own window, over a model with a Claude session that started "web"; "api" is in a group.
class PopoverHoverTest : public ViewTest {
protected:
    void SetUp() override {
        web = makeItem("web", ProcessCategory::node, 4300);
        web.claudeSessionID = "key-s";
        api = makeItem("api");
        ClaudeSession session("s", ClaudeSession::State::working);
        session.sessionID = "key-s";
        session.process = ProcessReference{1000, Date{1'600'000'000}};
        makeModel();
        RegistrySnapshot snapshot;
        snapshot.items = {web, api};
        snapshot.claudeSessions = {session};
        registry->setSnapshot(snapshot);
        refresh();
        groupID = *model->createGroup(api.id);
        model->setRenamingID(std::nullopt);

        window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        auto* box = new QVBoxLayout(window.get());
        box->setContentsMargins(0, 0, 0, 0);
        box->setSizeConstraint(QLayout::SetFixedSize);
        context = std::make_unique<ViewContext>(*model, *timeline);
        popover = new PopoverView(*context, Preferences(preferencesPath()));
        box->addWidget(popover);
        present();
    }
    void TearDown() override {
        // Closed first, as the application releases it.
        window->hide();
        window.reset();
    }

    void present() {
        model->setIsPresented(true);
        window->show();
        QCoreApplication::processEvents();
    }
    void close() {
        window->hide();
        model->setIsPresented(false);
        QCoreApplication::processEvents();
    }

    ItemRowView* itemRow(const std::string& id) const {
        for (auto* row : popover->findChildren<ItemRowView*>())
            if (row->id() == id && row->isVisibleTo(popover)) return row;
        return nullptr;
    }
    static void enter(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(widget, &event);
    }
    // Nothing in the popover is lit, dimmed or hovered, and no link is focused.
    void expectNothingPointedAt() {
        EXPECT_EQ(popover->linkFocus().focus(), std::nullopt);
        for (auto* row : popover->findChildren<ItemRowView*>()) {
            EXPECT_FALSE(row->isHovering()) << row->id();
            EXPECT_FALSE(row->stepsBack()) << row->id();
            EXPECT_FALSE(row->isLinkLit()) << row->id();
        }
        for (auto* row : popover->sessionRows()) EXPECT_FALSE(row->isHovering());
        EXPECT_FALSE(popover->groupsSection()->groupView(groupID)->isHovering());
    }

    DetectedItem web, api;
    Uuid groupID;
    std::unique_ptr<ViewContext> context;
    std::unique_ptr<QWidget> window;
    PopoverView* popover = nullptr;
};

// Closed while the pointer rests on a row, and opened again: the window system may send no Leave, but no row keeps
// its hover or its link focus (with a session focused, every unlinked row would stay dimmed).
TEST_F(PopoverHoverTest, ClosingThePopoverEndsHoverAndLinkFocus) {
    struct Case {
        const char* name;
        std::function<QWidget*()> pointed;
        std::function<bool()> pointedAt;
    };
    const Case cases[] = {
        {"session row", [&] { return static_cast<QWidget*>(popover->sessionRow("s")); },
         [&] {
             return itemRow(api.id)->stepsBack() && itemRow(web.id)->isLinkLit() &&
                    popover->linkFocus().focus() == AppModel::LinkFocus::session("key-s");
         }},
        {"item row", [&] { return static_cast<QWidget*>(itemRow(web.id)); },
         [&] {
             return itemRow(web.id)->isHovering() && popover->linkFocus().focus() == AppModel::LinkFocus::item(web.id);
         }},
        {"group card", [&] { return static_cast<QWidget*>(popover->groupsSection()->groupView(groupID)); },
         [&] { return popover->groupsSection()->groupView(groupID)->isHovering(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NoLeaveEvents noLeave;
        enter(c.pointed());
        EXPECT_TRUE(c.pointedAt());
        close();
        expectNothingPointedAt();
        present();
        expectNothingPointedAt();
    }
}

} // namespace
} // namespace ruvo::testing
