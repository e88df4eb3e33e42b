#include "RenderHarness.h"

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

using testing::ScriptedRegistry;
using testing::VirtualClock;

constexpr double now = 1'750'000'000;

// The world a popover state shows: its items, Claude sessions, stored groups and plan usage.
struct Scene {
    std::vector<DetectedItem> running;
    std::vector<DetectedItem> pinned; // stopped items the user keeps
    std::vector<ItemGroup> groups;
    std::vector<ClaudeSession> sessions;
    ClaudeTokenLedger::Totals tokens{};
    std::optional<ClaudePlanUsage> plan;
    std::set<std::string> collapsed;
    std::vector<HistoryEntry> history;          // items seen on earlier days, for the pin suggestion
    std::string addItemShortcut = "Ctrl+Alt+P"; // empty without a binding
};

DetectedItem item(const std::string& title, const char* category, const std::string& folder, uint16_t port, int32_t pid,
                  double age, std::optional<std::string> session = std::nullopt) {
    ProcessSignature signature{ProcessCategory{category}, {title}, "~/work/" + folder};
    std::vector<uint16_t> ports;
    if (port) ports.push_back(port);
    ProcessReference root{pid, Date{now - age}};
    DetectedItem detected(signature, title, folder, {title}, ports, Date{now - age}, root, {root}, pid,
                          LaunchSpec{title, "/home/ana/work/" + folder, {}, std::nullopt}, std::nullopt,
                          "ListeningServerProvider", true);
    detected.claudeSessionID = std::move(session);
    return detected;
}

DetectedItem stoppedItem(const std::string& title, const char* category, const std::string& folder) {
    DetectedItem detected = item(title, category, folder, 0, 1, 0);
    detected.isRunning = false;
    detected.members.clear();
    detected.root.reset();
    detected.startDate.reset();
    detected.processGroupID.reset();
    return detected;
}

ClaudeSession session(const std::string& id, ClaudeSession::State state, const std::string& title,
                      const std::string& folder, bool active, int64_t tokens) {
    ClaudeSession made(id, state);
    made.sessionID = id;
    made.title = title;
    made.workingDirectory = "/home/ana/work/" + folder;
    made.lastActivity = Date{now - 40};
    if (active) made.process = ProcessReference{9000 + int32_t(id.size()), Date{now - 3600}};
    made.tokens = tokens;
    return made;
}

// A popover over a model fed by a scripted registry, with the model's files in a temporary folder.
class PopoverScene : public QWidget {
public:
    PopoverScene(const Scene& scene, renders::Context& context) {
        registry_->setControlEffects(true);
        registry_->setSnapshot(RegistrySnapshot{scene.running, {}, scene.sessions, scene.tokens, 0, {}, {}});
        store_->update([&](StoredData& data) {
            for (const auto& stopped : scene.pinned) {
                PinnedItem pin(stopped, std::nullopt);
                bool grouped = false;
                for (const auto& group : scene.groups)
                    grouped = grouped || std::find(group.memberIDs.begin(), group.memberIDs.end(), stopped.id) !=
                                             group.memberIDs.end();
                pin.isListed = !grouped;
                data.pinned.push_back(pin);
            }
            data.groups = scene.groups;
            for (const auto& entry : scene.history) data.history[entry.item.id()] = entry;
        });
        Preferences preferences(folder_.filePath("preferences.json").toStdString());
        if (!scene.collapsed.empty())
            preferences.set(AppModel::collapsedSectionsKey,
                            nlohmann::json(std::vector<std::string>(scene.collapsed.begin(), scene.collapsed.end())));
        AppModelOptions options;
        options.clock = clock_;
        options.homeDirectory = "/home/ana";
        options.logDirectory = folder_.filePath("logs").toStdString();
        auto plan = scene.plan;
        options.fetchPlanUsage = [plan](const std::string&) -> ClaudePlanUsageClient::Result {
            if (plan) return *plan;
            return std::unexpected(ClaudePlanUsageClient::Failure::noCredentials);
        };
        model_ = std::make_unique<AppModel>(registry_, store_, preferences, options);
        model_->setIsPresented(true);
        model_->start();
        auto refreshed = model_->refresh();
        testing::processEventsUntil([&] { return refreshed.isReady(); }, 10000);
        if (scene.plan) testing::processEventsUntil([&] { return model_->claudePlan().has_value(); }, 10000);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto shortcut = scene.addItemShortcut;
        popover_ = new PopoverView(*model_, preferences, context.timeline,
                                   PopoverView::Actions{[] {}, [shortcut] { return shortcut; }, [] {}, [] {}});
        layout->addWidget(popover_);
    }
    ~PopoverScene() override { delete popover_; }

    AppModel& model() { return *model_; }
    PopoverView& popover() { return *popover_; }

private:
    QTemporaryDir folder_;
    std::shared_ptr<VirtualClock> clock_ = std::make_shared<VirtualClock>(Date{now});
    std::shared_ptr<ScriptedRegistry> registry_ = std::make_shared<ScriptedRegistry>();
    std::shared_ptr<Store> store_ = std::make_shared<Store>(std::nullopt);
    std::unique_ptr<AppModel> model_;
    PopoverView* popover_ = nullptr;
};

Scene typicalDay() {
    Scene scene;
    const std::string shopSession = "5f0c2c1e-8a8b-4c1a-9e0a-3b2f4d5e6a7b";
    const std::string apiSession = "a1b2c3d4-0000-4000-8000-123456789abc";
    scene.running = {
        item("shop (dev)", "node", "shop", 3000, 101, 7'200, shopSession),
        item("api (start)", "node", "api", 4000, 102, 26'000),
        item("docs (dev)", "node", "docs", 5173, 103, 900),
        item("postgres-dev", "docker", "shop", 5433, 201, 86'000),
        item("redis-cache", "docker", "shop", 6380, 202, 86'000),
        item("postgres", "database", "shop", 5432, 301, 200'000),
        item("redis-server", "database", "shop", 6379, 302, 200'000),
        item("http.server", "server", "site", 8000, 401, 600, shopSession),
        item("caddy", "server", "proxy", 8080, 402, 50'000),
    };
    scene.pinned = {
        stoppedItem("admin (dev)", "node", "admin"),
        stoppedItem("mailhog", "docker", "admin"),
        stoppedItem("vite preview", "server", "landing"),
    };
    scene.groups = {
        ItemGroup(*Uuid::parse("0B0E8F4A-1D2C-4E5F-8A9B-0C1D2E3F4A5B"), "Loja",
                  {scene.running[0].id, scene.running[5].id, scene.running[6].id}),
        ItemGroup(*Uuid::parse("1C1F9A5B-2E3D-4F60-9BAC-1D2E3F4A5B6C"), "Admin & e-mail",
                  {scene.pinned[0].id, scene.pinned[1].id}),
    };
    scene.sessions = {
        session(shopSession, ClaudeSession::State::working, "Fix the login form", "shop", true, 48'200),
        session(apiSession, ClaudeSession::State::waitingForInput, "Explain the router", "api", true, 12'900),
    };
    scene.tokens = {184'000, 1'250'000};
    ClaudePlanUsage plan;
    plan.fiveHour = ClaudePlanUsage::Window{42, Date{now + 2 * 3600}};
    plan.week = ClaudePlanUsage::Window{67, Date{now + 3 * 86'400}};
    scene.plan = plan;
    return scene;
}

Scene crowdedDay() {
    Scene scene = typicalDay();
    const char* categories[] = {"node", "docker", "database", "server", "kubernetes"};
    for (int i = 0; i < 30; ++i) {
        std::string name = "service-" + std::to_string(i + 1);
        scene.running.push_back(
            item(name, categories[i % 5], "fleet/" + name, uint16_t(7000 + i), 600 + i, 3'600.0 * (i + 1)));
    }
    ClaudeSession ended =
        session("pid-4711", ClaudeSession::State::ended, "Rename the fixtures", "fleet", false, 3'100);
    ended.sessionID.reset();
    scene.sessions.push_back(ended);
    scene.collapsed = {"kubernetes"};
    return scene;
}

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

// Only ended Claude sessions: they are the recent list, titled as the only one.
std::vector<ClaudeSession> endedSessions() {
    ClaudeSession first = session("c0ffee00-0000-4000-8000-000000000001", ClaudeSession::State::ended,
                                  "Rename the fixtures", "web", false, 3'100);
    ClaudeSession second = session("c0ffee00-0000-4000-8000-000000000002", ClaudeSession::State::ended,
                                   "Explain the router", "api", false, 12'900);
    return {first, second};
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
        testing::processEventsUntil([&] { return stop.isReady(); }, 10000);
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
