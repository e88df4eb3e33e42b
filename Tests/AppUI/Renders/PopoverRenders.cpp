#include "RenderHarness.h"
#include "SceneModel.h"

#include "AppModel/AppModel.h"
#include "AppModel/ScriptedRegistry.h"
#include "AppModel/VirtualClock.h"
#include "AppUI/QtApplication.h"
#include "AppUI/Support/OverlayScroller.h"
#include "AppUI/Support/OverlayScrollers.h"
#include "AppUI/Views/GroupsSectionView.h"
#include "AppUI/Views/LinkConnectors.h"
#include "AppUI/Views/NewGroupCard.h"
#include "AppUI/Views/PopoverHeader.h"
#include "AppUI/Views/PopoverView.h"
#include "AppUI/Views/ProcessSectionView.h"
#include "AppUI/Views/SizedScrollColumn.h"
#include "Persistence/Store.h"
#include "Snapshot.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using renders::crowdedDay;
using renders::endedSessions;
using renders::item;
using renders::now;
using renders::Scene;
using renders::SceneModel;
using renders::stoppedItem;
using renders::typicalDay;

// A popover over the model of a scene.
class PopoverScene : public QWidget {
public:
    PopoverScene(const Scene& scene, renders::Context& context) : scene_(scene) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto shortcut = scene.addItemShortcut;
        views_ = std::make_unique<ViewContext>(scene_.model(), context.timeline);
        popover_ = new PopoverView(*views_, scene_.preferences(),
                                   PopoverView::Actions{[] {}, [shortcut] { return shortcut; }, [] {}, [] {}});
        layout->addWidget(popover_);
    }
    ~PopoverScene() override { delete popover_; }

    AppModel& model() { return scene_.model(); }
    PopoverView& popover() { return *popover_; }

private:
    SceneModel scene_;
    std::unique_ptr<ViewContext> views_;
    PopoverView* popover_ = nullptr;
};

// A few rows and no group yet: the groups header hints at dragging; a command seen on three days
// is suggested for pinning.
Scene firstRows() {
    Scene scene;
    scene.running = {
        item("web (dev)", "node", "web", 5173, 101, 1'200),
        item("worker (start)", "node", "web", 0, 102, 1'100),
    };
    scene.pinned = {stoppedItem("storybook", "node", "web")};
    HistoryEntry seen;
    seen.item = PinnedItem(item("vite", "server", "landing", 4173, 103, 60), std::nullopt);
    seen.days = {"2025-06-11", "2025-06-12", "2025-06-13"};
    seen.lastSeen = Date{now - 86'400};
    scene.history = {seen};
    return scene;
}

std::unique_ptr<QWidget> makeScene(const Scene& scene, renders::Context& context) {
    return std::make_unique<PopoverScene>(scene, context);
}

RUVO_RENDER(popoverEmpty) {
    return renders::State{"popover-empty", [](renders::Context& context) { return makeScene(Scene{}, context); }};
}

// Nothing runs, but Claude sessions ended a while ago: the empty state beside the session column.
RUVO_RENDER(popoverEmptySessions) {
    return renders::State{"popover-empty-sessions", [](renders::Context& context) {
                              Scene scene;
                              scene.sessions = endedSessions();
                              return makeScene(scene, context);
                          }};
}

// A single row and no group: no groups section.
RUVO_RENDER(popoverOneRow) {
    return renders::State{"popover-one-row", [](renders::Context& context) {
                              Scene scene;
                              scene.running = {item("web (dev)", "node", "web", 5173, 101, 1'200)};
                              scene.sessions = endedSessions();
                              return makeScene(scene, context);
                          }};
}

// The suggestion above the groups hint; the pointer over a section that can both start and stop.
RUVO_RENDER(popoverFirstRows) {
    renders::State state{"popover-first-rows",
                         [](renders::Context& context) { return makeScene(firstRows(), context); }};
    state.prepare = [](QWidget& view, renders::Context&) {
        auto& popover = static_cast<PopoverScene&>(view).popover();
        popover.sectionView("node")->setHovering(true);
        view.adjustSize();
    };
    return state;
}

// Two running sessions carry one session id: each has its row.
RUVO_RENDER(popoverSessionsOfOneID) {
    return renders::State{"popover-sessions-one-id",
                          [](renders::Context& context) { return makeScene(renders::sessionsOfOneID(), context); }};
}

RUVO_RENDER(popoverTypical) {
    return renders::State{"popover-typical",
                          [](renders::Context& context) { return makeScene(typicalDay(), context); }};
}

// The pointer over the Node section, and over the Docker section with Alt held; the groups section
// collapsed, with its summary.
RUVO_RENDER(popoverTypicalHover) {
    renders::State state{"popover-typical-hover", [](renders::Context& context) {
                             Scene scene = typicalDay();
                             scene.collapsed = {"groups", "database"};
                             return makeScene(scene, context);
                         }};
    state.prepare = [](QWidget& view, renders::Context&) {
        auto& popover = static_cast<PopoverScene&>(view).popover();
        popover.sectionView("node")->setHovering(true);
        popover.sectionView("docker")->setHovering(true);
        popover.sectionView("docker")->context().environment().setForcing(true);
        view.adjustSize();
    };
    return state;
}

// The pointer on the shop session: lines join it to the rows it started, which light up while the
// others step back.
RUVO_RENDER(popoverTypicalLinked) {
    renders::State state{"popover-typical-linked", [](renders::Context& context) {
                             Scene scene = typicalDay();
                             scene.collapsed = {"groups", "docker"};
                             return makeScene(scene, context);
                         }};
    state.prepare = [](QWidget& view, renders::Context& context) {
        auto& popover = static_cast<PopoverScene&>(view).popover();
        popover.environment().setReduceMotion(true);
        popover.linkFocus().setFocus(AppModel::LinkFocus::session("5f0c2c1e-8a8b-4c1a-9e0a-3b2f4d5e6a7b"));
        // The lines fade in.
        context.settle();
        EXPECT_FALSE(popover.linkConnectors()->isAnimating());
        view.adjustSize();
    };
    return state;
}

// The new-group card open with two rows ticked.
RUVO_RENDER(popoverNewGroup) {
    renders::State state{"popover-new-group",
                         [](renders::Context& context) { return makeScene(typicalDay(), context); }};
    state.prepare = [](QWidget& view, renders::Context&) {
        auto& scene = static_cast<PopoverScene&>(view);
        scene.popover().groupsSection()->setCreating(true);
        auto rows = scene.model().rows();
        scene.popover().groupsSection()->card()->toggle(rows[2].id());
        scene.popover().groupsSection()->card()->toggle(rows[0].id());
        view.adjustSize();
    };
    return state;
}

// Forty-odd items: the process column stops at its limit and scrolls; a collapsed section; the undo
// bar after a bulk stop.
RUVO_RENDER(popoverCrowded) {
    renders::State state{"popover-crowded", [](renders::Context& context) { return makeScene(crowdedDay(), context); }};
    state.prepare = [](QWidget& view, renders::Context&) {
        auto& scene = static_cast<PopoverScene&>(view);
        auto stop = scene.model().stopAll(ProcessCategory{"server"}, false);
        testing::runUntil([&] { return stop.isReady(); });
        scene.popover().processColumn()->verticalScrollBar()->setValue(120);
        view.adjustSize();
    };
    return state;
}

// The header's menu as it opens: every entry enabled, the add-item binding after its title.
RUVO_RENDER(popoverMenu) {
    return renders::State{"popover-menu", [](renders::Context& context) {
                              auto scene = makeScene(typicalDay(), context);
                              auto& popover = static_cast<PopoverScene&>(*scene).popover();
                              return renders::Snapshot::menu(*popover.header()->menu(), context.appearance);
                          }};
}

// Without a binding, with nothing that runs or could start: the bulk entries are disabled.
RUVO_RENDER(popoverMenuNoBinding) {
    return renders::State{"popover-menu-no-binding", [](renders::Context& context) {
                              Scene scene;
                              scene.addItemShortcut.clear();
                              auto made = makeScene(scene, context);
                              auto& popover = static_cast<PopoverScene&>(*made).popover();
                              return renders::Snapshot::menu(*popover.header()->menu(), context.appearance);
                          }};
}

// A collapsed section whose rows are all stopped, under the pointer: its summary is the bare count
// and it offers only "Iniciar todos".
RUVO_RENDER(popoverStoppedSection) {
    renders::State state{"popover-stopped-section", [](renders::Context& context) {
                             Scene scene;
                             scene.running = {item("web (dev)", "node", "web", 5173, 101, 1'200),
                                              item("postgres", "database", "web", 5432, 301, 90'000)};
                             scene.pinned = {stoppedItem("mailhog", "docker", "web"),
                                             stoppedItem("minio", "docker", "web"),
                                             stoppedItem("rabbitmq", "docker", "web")};
                             scene.collapsed = {"docker"};
                             return makeScene(scene, context);
                         }};
    state.prepare = [](QWidget& view, renders::Context&) {
        auto& popover = static_cast<PopoverScene&>(view).popover();
        popover.sectionView("docker")->setHovering(true);
        view.adjustSize();
    };
    return state;
}

// The groups section open under the pointer: its chevron shows.
RUVO_RENDER(popoverGroupsHovered) {
    renders::State state{"popover-groups-hovered", [](renders::Context& context) {
                             Scene scene = typicalDay();
                             scene.collapsed = {"node", "docker", "database", "server"};
                             return makeScene(scene, context);
                         }};
    state.prepare = [](QWidget& view, renders::Context&) {
        static_cast<PopoverScene&>(view).popover().groupsSection()->setHovering(true);
        view.adjustSize();
    };
    return state;
}

// The new-group card just opened: nothing ticked, so nothing to create yet.
RUVO_RENDER(popoverNewGroupEmpty) {
    renders::State state{"popover-new-group-empty",
                         [](renders::Context& context) { return makeScene(typicalDay(), context); }};
    state.prepare = [](QWidget& view, renders::Context&) {
        static_cast<PopoverScene&>(view).popover().groupsSection()->setCreating(true);
        view.adjustSize();
    };
    return state;
}

// The crowded process column while it scrolls: its overlay scroller shows over the rows.
RUVO_RENDER(popoverCrowdedScrolling) {
    renders::State state{"popover-crowded-scrolling",
                         [](renders::Context& context) { return makeScene(crowdedDay(), context); }};
    state.prepare = [](QWidget& view, renders::Context& context) {
        auto* column = static_cast<PopoverScene&>(view).popover().processColumn();
        column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum() / 2);
        auto* scroller = OverlayScrollerView::scroller(column, Qt::Vertical);
        ASSERT_NE(scroller, nullptr);
        // The fade in runs its course, well before the idle delay; the frame puts the clock back.
        double now = context.timeline.now();
        context.timeline.advance(OverlayScroller::fadeDuration / 1000.0 + 0.01);
        context.timeline.setTime(now);
        view.adjustSize();
    };
    return state;
}

} // namespace
} // namespace ruvo
