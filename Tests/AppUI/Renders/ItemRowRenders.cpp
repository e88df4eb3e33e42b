/*
 * Builds the named render states of item rows, group rows, their context menus, help texts,
 * session link lines, suggestion bars and drag previews for the snapshot harness. Each RUVO_RENDER
 * returns a renders::State whose factory makes a Stage: a widget that owns an AppModel over a
 * ScriptedRegistry holding three items and one Claude session, on a VirtualClock that moves only
 * when told. The helpers itemRowState and helpTextState apply an optional `then` change under
 * reduced motion, so the frame shows where it ends. menuState instead returns a snapshot of a menu
 * and lets its stage go. Some states also set a `prepare` hook that receives the built widget and
 * the context, and groupRowCounting lists several `frames`.
 */
#include "RenderHarness.h"

#include "AppModel/AppModel.h"
#include "AppModel/LinkFocusState.h"
#include "AppModel/ScriptedRegistry.h"
#include "AppModel/VirtualClock.h"
#include "AppUI/QtApplication.h"
#include "AppUI/Views/ClaudeSessionRowView.h"
#include "AppUI/Views/DragPreview.h"
#include "AppUI/Views/GroupRowView.h"
#include "AppUI/Views/InlineNameField.h"
#include "AppUI/Views/ItemContextMenu.h"
#include "AppUI/Views/ItemRowView.h"
#include "AppUI/Views/LinkConnectors.h"
#include "AppUI/Views/MiniSwitch.h"
#include "AppUI/Views/SuggestionBar.h"
#include "AppUI/Views/ViewContext.h"
#include "Snapshot.h"
#include "Support/TemporaryFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace ruvo {
namespace {

constexpr int rowWidth = 348; // the process column's 360 points less its padding

// The task is held by reference while testing::runUntil turns the event loop. Control returns only
// once the task reports ready, so the stage constructor continues only after the model's refresh
// has completed.
void finish(QCoro::Task<> task) {
    testing::runUntil([&] { return task.isReady(); });
}

// A running item of the category, started `age` seconds before `now`.
DetectedItem item(const std::string& name, const ProcessCategory& category, std::vector<uint16_t> ports, Date now,
                  double age) {
    // Read before the ports are moved into the item.
    std::string port = ports.empty() ? std::string("0") : std::to_string(ports.front());
    // Every process reference carries the same time, `age` seconds before `now`. For example,
    // web's age of 5 * 60 + 7 puts it 307 s back. The command line ends with the first port, or
    // "0" when the list is empty. The launch spec runs "npm run dev" in the item's own folder.
    DetectedItem made(ProcessSignature{category, {"npm", "run", "dev"}, "~/code/" + name}, name, name,
                      {"node", "/home/dev/code/" + name + "/node_modules/.bin/vite", "--port", port}, std::move(ports),
                      now.adding(-age), ProcessReference{4242, now.adding(-age)},
                      {ProcessReference{4242, now.adding(-age)}, ProcessReference{4243, now.adding(-age)},
                       ProcessReference{4250, now.adding(-age)}},
                      4242, LaunchSpec{"npm run dev", "/home/dev/code/" + name, {}, std::nullopt}, std::nullopt,
                      "NodeProvider", true);
    return made;
}

// A model over a scripted registry with a few items, on a clock that stands still, hosting the
// views of one render; the container of the rows holds the context they are built with.
class Stage : public QWidget {
public:
    // The order matters. The model is built, then the registry is given its snapshot and usage,
    // then the refresh is awaited, and only after that is the ViewContext made. The views
    // therefore start from rows that already exist. folder, clock and registry are set by their
    // declarations before this body runs, so they can be used here.
    explicit Stage(renders::Context& context, int width = rowWidth) {
        setFixedWidth(width);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(4);
        AppModelOptions options;
        options.clock = clock;
        options.homeDirectory = "/home/dev";
        options.logDirectory = folder / "logs";
        // Plan usage always fails with noCredentials, so no render here ever shows plan figures.
        options.fetchPlanUsage = [](const std::string&) -> ClaudePlanUsageClient::Result {
            return std::unexpected(ClaudePlanUsageClient::Failure::noCredentials);
        };
        model = std::make_unique<AppModel>(registry, std::make_shared<Store>(std::nullopt),
                                           Preferences(folder / "preferences.json"), options);

        Date now = clock->now();
        RegistrySnapshot snapshot;
        // The three items have different ages. Web is 307 s old, has two ports and is tied to the
        // session through claudeSessionID. Postgres is 26 * 3600 + 600 = 94,200 s old. The server
        // is 59 s old, and its title contains characters that rich text would read as markup.
        auto web = item("web", ProcessCategory::node, {3000, 3001}, now, 5 * 60 + 7);
        web.claudeSessionID = sessionID;
        snapshot.items = {web, item("postgres", ProcessCategory::database, {5432}, now, 26 * 3600 + 600),
                          item("api & worker <b>", ProcessCategory::server, {8080}, now, 59)};
        ClaudeSession session(sessionID, ClaudeSession::State::working);
        session.sessionID = sessionID;
        session.title = "Refactor the dev server";
        session.workingDirectory = "/home/dev/code/web";
        session.process = ProcessReference{1000, now};
        snapshot.claudeSessions = {session};
        registry->setSnapshot(snapshot);
        // Only web gets a usage sample. Its second value is 187 * 1024 * 1024 = 196,083,712.
        registry->setUsage(web.id, ResourceUsage{12.34, 187ull * 1024 * 1024});
        finish(model->refresh());
        // The views share the harness timeline from the context, so the harness drives their
        // animations.
        views = std::make_unique<ViewContext>(*model, context.timeline);
        focus = &views->linkFocus();
    }
    // The body deletes only direct widget children; the layout is not a widget and stays. After
    // the body, members are destroyed in reverse order: views before model, and the temporary
    // folder last.
    ~Stage() override {
        // The views go before the model they show; samples held back are let go, so that the model's
        // workers can end.
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
        // The model waits for its samples as it goes.
        for (const auto& id : heldUsage_) registry->holdUsage(id, false);
    }

    // This is a linear search by title, and the first match wins. When no title matches, a
    // default-constructed Row is returned.
    AppModel::Row row(const std::string& title) const {
        for (const auto& candidate : model->rows())
            if (candidate.title == title) return candidate;
        return {};
    }
    // Only the returned copy is changed, and the model still sees the item running. The running
    // flag, member processes, root and phase are all cleared to the stopped look.
    AppModel::Row stopped(const std::string& title) const {
        auto shown = row(title);
        shown.item.isRunning = false;
        shown.item.members.clear();
        shown.item.root.reset();
        shown.phase = AppModel::Phase::stopped();
        return shown;
    }
    // Only the phase changes. For example, starting(now) on postgres keeps its ports, processes
    // and start date.
    AppModel::Row inPhase(const std::string& title, AppModel::Phase phase) const {
        auto shown = row(title);
        shown.phase = phase;
        return shown;
    }
    // The view is parented to the stage and appended to the column, and the destructor's loop
    // deletes it.
    ItemRowView* add(AppModel::Row shown) {
        auto* view = new ItemRowView(std::move(shown), *views, this);
        column_->addWidget(view);
        return view;
    }
    GroupRowView* add(AppModel::GroupRow shown) {
        auto* view = new GroupRowView(std::move(shown), *views, this);
        column_->addWidget(view);
        return view;
    }
    void addWidget(QWidget* widget) { column_->addWidget(widget); }
    // Every group made here carries the same parsed id. memberIDs follow the order of `members`,
    // and `active` is passed through unchanged, whatever the members' states.
    AppModel::GroupRow group(const std::string& name, std::vector<AppModel::Row> members, bool active) const {
        AppModel::GroupRow made;
        made.group.id = *Uuid::parse("0F6D2C4A-8B1E-4C3D-9A7F-5E2B1D0C3A4B");
        made.group.name = name;
        for (const auto& member : members) made.group.memberIDs.push_back(member.item.id);
        made.members = std::move(members);
        made.isActive = active;
        return made;
    }

    // Changes shown at once, as with reduced motion, so that the frame shows where they end.
    template <typename Change>
    void atOnce(Change&& change) {
        // Reduce motion is switched off again after pending events are processed. This way later
        // changes, such as those in a `prepare` hook, animate normally.
        views->environment().setReduceMotion(true);
        change();
        QCoreApplication::processEvents();
        views->environment().setReduceMotion(false);
    }
    // Samples of the item wait until the stage goes: its panel shows no sample.
    void holdUsage(const std::string& id) {
        // The id is recorded so that the destructor releases the hold.
        registry->holdUsage(id, true);
        heldUsage_.push_back(id);
    }
    // This waits until the model has a usage sample, so the expanded panel shows its figures. An
    // item under holdUsage would never return here, which is why itemRowExpandedNoSample calls
    // setExpandedID directly.
    void expand(const std::string& id) {
        atOnce([&] { model->setExpandedID(id); });
        testing::runUntil([&] { return model->usage().has_value(); });
    }

    // The same id is used for web's claudeSessionID, the scripted session and the link focus in
    // the linked renders.
    static constexpr const char* sessionID = "9b1f0c2e-5d3a-4f7e-9a61-2c0d8e4b7a13";
    testing::TemporaryFolder folder{"ruvo-renders"};
    // The clock starts at a fixed Date and changes only through advance, so every ago and age text
    // is the same on each run.
    std::shared_ptr<testing::VirtualClock> clock = std::make_shared<testing::VirtualClock>(Date{1'750'000'000});
    std::shared_ptr<testing::ScriptedRegistry> registry = std::make_shared<testing::ScriptedRegistry>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ViewContext> views;
    // This points into the views and is valid only while `views` lives.
    LinkFocusState* focus;

private:
    QVBoxLayout* column_;
    std::vector<std::string> heldUsage_;
};

// The enter event at (10, 10) is sent straight to the widget without moving the real pointer. Its
// global position comes from mapToGlobal.
void hover(QWidget& widget) {
    QPointF local(10, 10);
    QEnterEvent enter(local, local, widget.mapToGlobal(local));
    QCoreApplication::sendEvent(&widget, &enter);
}

// The event is sent synchronously. The mime data lives on this function's stack and is gone once
// the call returns.
void dragOver(QWidget& widget, const QString& text) {
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &enter);
}

// Rows in one state, made by `make` on a fresh stage and then changed by `then` at once, before the
// harness sizes the stage.
renders::State itemRowState(std::string name, std::function<void(Stage&)> make, std::function<void(Stage&)> then = {}) {
    // make and then are captured by value, so the factory can run more than once, building a fresh
    // stage each time.
    return renders::State{std::move(name), [make, then](renders::Context& context) -> std::unique_ptr<QWidget> {
                              auto stage = std::make_unique<Stage>(context);
                              make(*stage);
                              if (then) stage->atOnce([&] { then(*stage); });
                              return stage;
                          }};
}

// findChild searches recursively and returns the first ItemRowView found, or null when the stage
// has none.
ItemRowView* firstRow(Stage& stage) { return stage.findChild<ItemRowView*>(); }

// The window made active and the time moved past the rename field's wait, so that it takes the focus as it would
// on screen.
void giveFieldFocus(QWidget& view, renders::Context& context) {
    // EXPECT_TRUE records a failure but does not stop the render, so a field without focus is
    // still painted.
    QApplication::setActiveWindow(view.window());
    context.settle();
    auto* field = view.findChild<InlineNameField*>();
    EXPECT_TRUE(field && field->hasFocus());
}

// Postgres is shown stopped and pinned, while the model itself still runs it.
RUVO_RENDER(itemRowStopped) {
    return itemRowState("item-row-stopped", [](Stage& stage) {
        auto row = stage.stopped("postgres");
        row.isPinned = true;
        stage.add(row);
    });
}

RUVO_RENDER(itemRowStarting) {
    return itemRowState("item-row-starting", [](Stage& stage) {
        stage.add(stage.inPhase("postgres", AppModel::Phase::starting(stage.clock->now())));
    });
}

RUVO_RENDER(itemRowRunning) {
    return itemRowState("item-row-running", [](Stage& stage) { stage.add(stage.row("web")); });
}

// The first step shows web stopping from the current time. The second then moves the clock on and
// lets the views react within the same at-once change.
RUVO_RENDER(itemRowStopping) {
    return itemRowState(
        "item-row-stopping",
        [](Stage& stage) { stage.add(stage.inPhase("web", AppModel::Phase::stopping(stage.clock->now()))); },
        // A stop pending for 1.5 s offers the forced stop.
        [](Stage& stage) {
            stage.clock->advance(ItemRowView::forceOfferDelay);
            QCoreApplication::processEvents();
        });
}

RUVO_RENDER(itemRowError) {
    return itemRowState("item-row-error", [](Stage& stage) {
        auto row = stage.stopped("api & worker <b>");
        // This covers two error shapes. One has an action that opens a log; the other, a long
        // message about the busy port, has no action at all.
        row.error = AppModel::RowError{"Não foi possível iniciar", AppModel::ErrorAction::openLog("/tmp/api.log")};
        stage.add(row);
        auto busy = stage.stopped("postgres");
        busy.error = AppModel::RowError{"Porta 5432 ocupada por postgres (pid 812), um processo que não é deste item",
                                        std::nullopt};
        stage.add(busy);
    });
}

RUVO_RENDER(itemRowExpanded) {
    return itemRowState(
        "item-row-expanded", [](Stage& stage) { stage.add(stage.row("web")); },
        [](Stage& stage) { stage.expand(stage.row("web").item.id); });
}

// The expanded id is set without waiting for a usage sample, unlike the running case.
RUVO_RENDER(itemRowExpandedStopped) {
    return itemRowState(
        "item-row-expanded-stopped",
        [](Stage& stage) {
            auto row = stage.stopped("postgres");
            row.isPinned = true;
            stage.add(row);
        },
        [](Stage& stage) { stage.model->setExpandedID(stage.row("postgres").item.id); });
}

RUVO_RENDER(itemRowHovered) {
    return itemRowState(
        "item-row-hovered", [](Stage& stage) { stage.add(stage.row("postgres")); },
        [](Stage& stage) { hover(*firstRow(stage)); });
}

// The forcing flag is set on the shared environment before the hover, so the hovered row is drawn
// with it on.
RUVO_RENDER(itemRowForcing) {
    return itemRowState(
        "item-row-forcing", [](Stage& stage) { stage.add(stage.row("postgres")); },
        [](Stage& stage) {
            stage.views->environment().setForcing(true);
            hover(*firstRow(stage));
        });
}

RUVO_RENDER(itemRowDropTarget) {
    return itemRowState(
        "item-row-drop-target",
        [](Stage& stage) {
            stage.add(stage.row("postgres"));
            stage.add(stage.row("web"));
        },
        [](Stage& stage) {
            // Web's id is dragged over the postgres row, which is the first row. The expansion
            // that follows is applied to that same drop target.
            dragOver(*firstRow(stage), QString::fromStdString(stage.row("web").item.id));
            // Expanded or lit, a drop target still shows its own look.
            stage.model->setExpandedID(stage.row("postgres").item.id);
        });
}

RUVO_RENDER(itemRowRenaming) {
    auto state = itemRowState(
        "item-row-renaming", [](Stage& stage) { stage.add(stage.row("web")); },
        [](Stage& stage) { stage.model->setRenamingID(stage.row("web").item.id); });
    // The rename field takes focus only in this hook, after the widget exists.
    state.prepare = giveFieldFocus;
    return state;
}

RUVO_RENDER(itemRowsLinked) {
    return itemRowState(
        "item-rows-linked",
        [](Stage& stage) {
            stage.add(stage.row("web"));
            stage.add(stage.row("postgres"));
            stage.add(stage.row("api & worker <b>"));
        },
        // A focused session lights its rows; the others step back.
        [](Stage& stage) { stage.focus->setFocus(AppModel::LinkFocus::session(Stage::sessionID)); });
}

// There are three cases. The first is active with one of three members running, the second is
// inactive with all stopped, and the third is active with both members running.
RUVO_RENDER(groupRowCollapsed) {
    return itemRowState("group-row-collapsed", [](Stage& stage) {
        stage.add(stage.group("Loja & API",
                              {stage.row("web"), stage.stopped("postgres"), stage.stopped("api & worker <b>")}, true));
        stage.add(stage.group("Tudo parado", {stage.stopped("postgres")}, false));
        stage.add(stage.group("Todos", {stage.row("web"), stage.row("postgres")}, true));
    });
}

RUVO_RENDER(groupRowExpanded) {
    return itemRowState(
        "group-row-expanded",
        [](Stage& stage) {
            stage.add(stage.group("Loja & API",
                                  {stage.row("web"), stage.stopped("postgres"), stage.row("api & worker <b>")}, true));
        },
        [](Stage& stage) {
            auto* group = stage.findChild<GroupRowView*>();
            // The group's key serves as the expanded id, in the same slot that item ids use.
            stage.model->setExpandedID(group->key());
            hover(*group);
        });
}

RUVO_RENDER(groupRowTransitioning) {
    return itemRowState("group-row-transitioning", [](Stage& stage) {
        stage.add(
            stage.group("Loja",
                        {stage.row("web"), stage.inPhase("postgres", AppModel::Phase::starting(stage.clock->now())),
                         stage.stopped("api & worker <b>")},
                        true));
    });
}

RUVO_RENDER(groupRowEmpty) {
    return itemRowState(
        "group-row-empty", [](Stage& stage) { stage.add(stage.group("Novo grupo", {}, false)); },
        [](Stage& stage) { stage.model->setExpandedID(stage.findChild<GroupRowView*>()->key()); });
}

RUVO_RENDER(groupRowRenaming) {
    auto state = itemRowState(
        "group-row-renaming", [](Stage& stage) { stage.add(stage.group("Novo grupo", {stage.row("web")}, false)); },
        [](Stage& stage) {
            auto* group = stage.findChild<GroupRowView*>();
            // A drag enter and a rename are applied to the same group together, so both looks are
            // painted at once.
            dragOver(*group, QString::fromStdString(stage.row("postgres").item.id));
            stage.model->setRenamingID(group->key());
        });
    state.prepare = giveFieldFocus;
    return state;
}

// A group whose second member has come up: its counts roll and its folder is replaced; below it an
// item row's detail cross-fades from stopped to starting. Early, half way and at rest.
RUVO_RENDER(groupRowCounting) {
    auto state = itemRowState("group-row-counting", [](Stage& stage) {
        stage.add(stage.group("Loja & API",
                              {stage.row("web"), stage.stopped("postgres"), stage.stopped("api & worker <b>")}, false));
        stage.add(stage.stopped("postgres"));
    });
    state.frames = {0.05, 0.12, 1.0};
    // The changes are made here, outside atOnce, so they animate across the listed frames.
    // members[1] is postgres, which goes from stopped to running and makes the group active, while
    // the separate postgres row moves from stopped to starting.
    state.prepare = [](QWidget& widget, renders::Context&) {
        auto& stage = static_cast<Stage&>(widget);
        auto* group = stage.findChild<GroupRowView*>();
        AppModel::GroupRow next = group->row();
        next.members[1] = stage.row("postgres");
        next.isActive = true;
        group->setRow(next);
        firstRow(stage)->setRow(stage.inPhase("postgres", AppModel::Phase::starting(stage.clock->now())));
    };
    return state;
}

// Rows in their rarer states, and their menus and help texts as the desktop shows them over the rows.

// An item that neither has a launch command nor a handle: nothing can start it.
AppModel::Row cannotStart(AppModel::Row row) {
    // Clearing both the launch spec and the handle is what makes the row unable to start.
    row.item.launch.reset();
    row.item.handle.reset();
    return row;
}

RUVO_RENDER(itemRowStoppedCannotStart) {
    return itemRowState("item-row-stopped-cannot-start",
                        [](Stage& stage) { stage.add(cannotStart(stage.stopped("api & worker <b>"))); });
}

// Running, with neither a port nor a start date: the detail line is empty.
RUVO_RENDER(itemRowRunningNoDetail) {
    return itemRowState("item-row-running-no-detail", [](Stage& stage) {
        auto row = stage.row("postgres");
        row.item.ports.clear();
        row.item.startDate.reset();
        stage.add(row);
    });
}

// A busy port held by a listed item, and a stop that failed.
RUVO_RENDER(itemRowErrorActions) {
    return itemRowState("item-row-error-actions", [](Stage& stage) {
        auto busy = stage.stopped("postgres");
        // Both actions point at the api & worker item's id. The busy port shows that item, and the
        // failed stop offers to force-stop it.
        busy.error = AppModel::RowError{"Porta 5432 ocupada",
                                        AppModel::ErrorAction::showItem(stage.row("api & worker <b>").id())};
        stage.add(busy);
        auto hung = stage.row("api & worker <b>");
        hung.error = AppModel::RowError{"Não foi possível parar",
                                        AppModel::ErrorAction::forceStop(stage.row("api & worker <b>").id())};
        stage.add(hung);
    });
}

RUVO_RENDER(itemRowRenamingEmpty) {
    return itemRowState(
        "item-row-renaming-empty", [](Stage& stage) { stage.add(stage.row("web")); },
        [](Stage& stage) {
            stage.model->setRenamingID(stage.row("web").item.id);
            // The name field exists only after renaming is set, so it is cleared second.
            firstRow(stage)->nameField()->clear();
        });
}

// Expanded before the first sample of its processes came back.
RUVO_RENDER(itemRowExpandedNoSample) {
    return itemRowState(
        "item-row-expanded-no-sample", [](Stage& stage) { stage.add(stage.row("postgres")); },
        [](Stage& stage) {
            std::string id = stage.row("postgres").item.id;
            // The hold must come before the expansion, so that the sample requested on expanding
            // waits and the panel is drawn without one.
            stage.holdUsage(id);
            stage.model->setExpandedID(id);
        });
}

// A lone process found by its port: no launch command, no folder, one process.
RUVO_RENDER(itemRowExpandedBare) {
    return itemRowState(
        "item-row-expanded-bare",
        [](Stage& stage) {
            auto row = cannotStart(stage.row("api & worker <b>"));
            row.item.commandLine = {"python3", "-m", "http.server", "8080"};
            // Members are reduced to the root alone, so exactly one process is listed. The usage
            // is set before expanding, so the sample that expand waits for carries 0.4 and 21 *
            // 1024 * 1024 = 22,020,096.
            row.item.members = {*row.item.root};
            stage.registry->setUsage(row.item.id, ResourceUsage{0.4, 21ull * 1024 * 1024});
            stage.add(row);
        },
        [](Stage& stage) { stage.expand(stage.row("api & worker <b>").item.id); });
}

// The group counts as started while none of its members runs.
RUVO_RENDER(groupRowActiveStopped) {
    return itemRowState(
        "group-row-active-stopped",
        [](Stage& stage) {
            // All three members are stopped copies while the group is passed as active.
            stage.add(stage.group("Loja & API",
                                  {stage.stopped("web"), stage.stopped("postgres"), stage.stopped("api & worker <b>")},
                                  true));
        },
        [](Stage& stage) { stage.model->setExpandedID(stage.findChild<GroupRowView*>()->key()); });
}

// A menu made over a stage, painted as it opens, with the submenu of the entry named `open` open
// beside it. The stage goes once the picture is taken.
renders::State menuState(std::string name, std::function<QMenu*(Stage&)> make, QString open = {}) {
    return renders::State{std::move(name), [make, open](renders::Context& context) -> std::unique_ptr<QWidget> {
                              // The stage lives on this factory's stack. The menu, declared after
                              // it, is deleted first, then the stage. Only the returned snapshot
                              // outlives both.
                              Stage stage(context);
                              std::unique_ptr<QMenu> menu(make(stage));
                              QAction* entry = nullptr;
                              if (!open.isEmpty()) {
                                  // `open` is looked up as the object name of a submenu, for
                                  // example "addToGroup".
                                  auto* submenu = menu->findChild<QMenu*>(open);
                                  // If the submenu is missing, the failure is recorded and the
                                  // menu is still painted with no entry open.
                                  EXPECT_NE(submenu, nullptr) << open.toStdString();
                                  if (submenu) entry = submenu->menuAction();
                              }
                              return renders::Snapshot::menu(*menu, context.appearance, entry);
                          }};
}

// The menu is parented to the stage, but menuState holds it in a unique_ptr and deletes it first.
QMenu* itemMenu(Stage& stage, const AppModel::Row& row) { return new ItemContextMenu(row, *stage.views, &stage); }

// Two groups in the model, the first holding "web".
void addGroups(Stage& stage) {
    // createGroup returns an empty value when no group is made, and renaming happens only when one
    // was made. The second group, "Bancos", holds postgres.
    if (auto shop = stage.model->createGroup(stage.row("web").item.id)) stage.model->renameGroup(*shop, "Loja & API");
    if (auto databases = stage.model->createGroup(stage.row("postgres").item.id))
        stage.model->renameGroup(*databases, "Bancos");
}

RUVO_RENDER(itemMenuRunning) {
    return menuState(
        "item-menu-running",
        [](Stage& stage) {
            addGroups(stage);
            return itemMenu(stage, stage.row("web"));
        },
        "addToGroup");
}

RUVO_RENDER(itemMenuRunningCannotStart) {
    return menuState("item-menu-running-cannot-start",
                     [](Stage& stage) { return itemMenu(stage, cannotStart(stage.row("web"))); });
}

RUVO_RENDER(itemMenuStopping) {
    return menuState("item-menu-stopping", [](Stage& stage) {
        auto row = stage.inPhase("web", AppModel::Phase::stopping(stage.clock->now()));
        row.isPinned = true;
        return itemMenu(stage, row);
    });
}

RUVO_RENDER(itemMenuStarting) {
    return menuState("item-menu-starting", [](Stage& stage) {
        return itemMenu(stage, stage.inPhase("postgres", AppModel::Phase::starting(stage.clock->now())));
    });
}

RUVO_RENDER(itemMenuStoppedPinned) {
    return menuState("item-menu-stopped-pinned", [](Stage& stage) {
        auto row = stage.stopped("postgres");
        row.isPinned = true;
        return itemMenu(stage, row);
    });
}

// Unpinned, with no group yet: the submenu holds only "Novo grupo…".
RUVO_RENDER(itemMenuStopped) {
    return menuState(
        "item-menu-stopped", [](Stage& stage) { return itemMenu(stage, stage.stopped("api & worker <b>")); },
        "addToGroup");
}

RUVO_RENDER(itemMenuStoppedCannotStart) {
    return menuState("item-menu-stopped-cannot-start",
                     [](Stage& stage) { return itemMenu(stage, cannotStart(stage.stopped("api & worker <b>"))); });
}

// A single group holds web alone. Otherwise it holds web, a stopped postgres and the running api &
// worker item, in that order.
GroupRowView* shopGroup(Stage& stage, bool single = false) {
    std::vector<AppModel::Row> members{stage.row("web")};
    if (!single) members.insert(members.end(), {stage.stopped("postgres"), stage.row("api & worker <b>")});
    return stage.add(stage.group("Loja & API", members, true));
}

RUVO_RENDER(groupMenu) {
    return menuState("group-menu", [](Stage& stage) { return shopGroup(stage)->makeMenu(&stage); });
}

RUVO_RENDER(groupMemberMenuFirst) {
    // Index 0 is the first of three members, so the menu is built for a member with others below
    // it.
    return menuState("group-member-menu-first",
                     [](Stage& stage) { return shopGroup(stage)->makeMemberMenu(0, &stage); });
}

RUVO_RENDER(groupMemberMenuLast) {
    // Index 2 is the last of the three members.
    return menuState("group-member-menu-last",
                     [](Stage& stage) { return shopGroup(stage)->makeMemberMenu(2, &stage); });
}

RUVO_RENDER(groupMemberMenuOnly) {
    // The group has one member, so index 0 is both first and last.
    return menuState("group-member-menu-only",
                     [](Stage& stage) { return shopGroup(stage, true)->makeMemberMenu(0, &stage); });
}

// Rows on a stage with room below for a help text.
class HelpTextStage : public QWidget {
public:
    // The stage is created with new and reparented here, so this holder owns it and deletes it.
    explicit HelpTextStage(renders::Context& context) : stage(new Stage(context)) { stage->setParent(this); }
    // The stage sizes itself to its content, and the holder takes exactly that size.
    void fit() {
        stage->adjustSize();
        setFixedSize(stage->size());
    }
    Stage* stage;
};

// The help text that the part `target` picks shows for the pointer resting on its middle.
renders::State helpTextState(std::string name, std::function<void(Stage&)> make,
                             std::function<QWidget*(ItemRowView&)> target, std::function<void(Stage&)> then = {}) {
    renders::State state{std::move(name), [make, then](renders::Context& context) -> std::unique_ptr<QWidget> {
                             auto holder = std::make_unique<HelpTextStage>(context);
                             make(*holder->stage);
                             if (then) holder->stage->atOnce([&] { then(*holder->stage); });
                             holder->fit();
                             return holder;
                         }};
    // The name is copied from state.name because the parameter was moved into the state. The
    // holder is fitted again so its size matches the stage as laid out at this point.
    state.prepare = [target, name = state.name](QWidget& view, renders::Context& context) {
        auto& holder = static_cast<HelpTextStage&>(view);
        holder.fit();
        QWidget* part = target(*firstRow(*holder.stage));
        // ASSERT_NE returns from the hook on null, so no help text is placed for a missing part.
        ASSERT_NE(part, nullptr) << name;
        EXPECT_TRUE(renders::Snapshot::placeHelpText(holder, *part, part->rect().center(), context.appearance)) << name;
    };
    return state;
}

// The row's switch is the target for the stop, force and start help texts.
QWidget* switchOf(ItemRowView& row) { return row.switchControl(); }

RUVO_RENDER(itemRowHelpStop) {
    return helpTextState(
        "item-row-help-stop", [](Stage& stage) { stage.add(stage.row("postgres")); }, switchOf);
}

// Alt held over a running row.
RUVO_RENDER(itemRowHelpForce) {
    return helpTextState(
        "item-row-help-force", [](Stage& stage) { stage.add(stage.row("postgres")); }, switchOf,
        [](Stage& stage) {
            stage.views->environment().setForcing(true);
            hover(*firstRow(stage));
        });
}

RUVO_RENDER(itemRowHelpStart) {
    return helpTextState(
        "item-row-help-start", [](Stage& stage) { stage.add(stage.stopped("postgres")); }, switchOf);
}

RUVO_RENDER(itemRowHelpPinned) {
    return helpTextState(
        "item-row-help-pinned",
        [](Stage& stage) {
            auto row = stage.stopped("postgres");
            row.isPinned = true;
            stage.add(row);
        },
        [](ItemRowView& row) { return row.findChild<QWidget*>("pinMark"); });
}

RUVO_RENDER(itemRowHelpStartedBySession) {
    return helpTextState(
        "item-row-help-started-by-session", [](Stage& stage) { stage.add(stage.row("web")); },
        [](ItemRowView& row) { return row.findChild<QWidget*>("claudeMark"); });
}

// Item rows beside the Claude session that started one of them, with the link line of the focused
// session drawn over both columns.
RUVO_RENDER(itemRowsWithSessionLines) {
    return renders::State{"item-rows-with-session-lines", [](renders::Context& context) -> std::unique_ptr<QWidget> {
                              // The width is 348 + 12 + 300 = 660: the process column, the
                              // 12-point spacing set below and 300 for the sessions.
                              auto stage = std::make_unique<Stage>(context, rowWidth + 12 + 300);
                              auto* columns = new QWidget;
                              auto* both = new QHBoxLayout(columns);
                              both->setContentsMargins(0, 0, 0, 0);
                              both->setSpacing(12);
                              auto* processes = new QVBoxLayout;
                              processes->setSpacing(2);
                              for (const char* title : {"postgres", "web", "api & worker <b>"})
                                  processes->addWidget(new ItemRowView(stage->row(title), *stage->views, columns));
                              processes->addStretch(1);
                              auto* sessions = new QVBoxLayout;
                              // The stage's context: the model's home folder ("/home/dev") and clock.
                              sessions->addWidget(
                                  new ClaudeSessionRowView(stage->model->claudeSessions().front(), *stage->views));
                              sessions->addStretch(1);
                              both->addLayout(processes, 0);
                              both->addLayout(sessions, 1);
                              // Stretch entries have no widget and are skipped, so only the three
                              // item rows get the fixed width.
                              for (int i = 0; i < processes->count(); ++i)
                                  if (auto* row = processes->itemAt(i)->widget()) row->setFixedWidth(rowWidth);
                              stage->addWidget(columns);
                              // The connectors are made over `columns`, so their lines can span
                              // both the process and session layouts.
                              new LinkConnectors(*stage->views, LinkGeometry::Layout::columns, columns);
                              // Focus is set last, after the connectors exist, so they draw the
                              // session's link lines.
                              stage->focus->setFocus(AppModel::LinkFocus::session(Stage::sessionID));
                              return stage;
                          }};
}

// Only the title and the custom name are set, and every other field keeps its default.
HistoryEntry suggested(const std::string& title, std::optional<std::string> customName) {
    HistoryEntry entry;
    entry.item.title = title;
    entry.item.customName = std::move(customName);
    return entry;
}

RUVO_RENDER(suggestionBar) {
    return itemRowState("suggestion-bar", [](Stage& stage) {
        stage.addWidget(new SuggestionBar(suggested("vite", std::nullopt), *stage.views));
        // The custom name is longer than the bar's width allows.
        stage.addWidget(new SuggestionBar(
            suggested("x", "storybook do design system com um nome muito comprido que não cabe"), *stage.views));
    });
}

RUVO_RENDER(dragPreview) {
    return renders::State{
        "drag-preview", [](renders::Context& context) -> std::unique_ptr<QWidget> {
            // The stage lives only until this factory returns. The previews are given
            // context.environment and a row copied out of the stage, and the holder has no parent,
            // so it is returned on its own.
            Stage stage(context);
            auto row = stage.inPhase("web", AppModel::Phase::starting(stage.clock->now()));
            auto* holder = new QWidget;
            auto* column = new QVBoxLayout(holder);
            column->setContentsMargins(0, 0, 0, 0);
            // The glyph phase and detail text are passed in directly rather than derived from the
            // row's phase.
            column->addWidget(new DragPreview(row, GlyphPhase::starting(), "Iniciando…", context.environment));
            auto longer = stage.row("api & worker <b>");
            // The title is made longer than the drag card can hold.
            longer.title = "um título muito comprido que não cabe no cartão de arrasto de jeito nenhum";
            column->addWidget(new DragPreview(longer, GlyphPhase::running(),
                                              ":8080 · 1 d 2 h · e um detalhe que também é comprido demais",
                                              context.environment));
            return std::unique_ptr<QWidget>(holder);
        }};
}

} // namespace
} // namespace ruvo
