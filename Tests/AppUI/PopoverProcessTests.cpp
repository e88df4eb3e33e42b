/*
 * Drives the whole popover widget against a model whose registry finds real child processes
 * started inside a temporary home: Python HTTP servers, a small scripted listener, an npm project
 * and a copy of sleep named like a database server. The fixture builds a ProcessRegistry over
 * node, database and listening-server providers and wraps it in a HomeOnlyRegistry. Each test
 * starts its processes and waits for their ports. It then calls makeLiveModel and refreshes until
 * the expected rows exist, and only after that calls makePopover, so the view is built over a
 * populated model. Refreshes move a test clock past AppModel::settleAge so fresh processes count
 * as settled. TearDown drops the popover, stops whatever the model relaunched, and resets the
 * model last.
 */
#include "AppModel/HomeOnlyRegistry.h"
#include "AppModel/ModelTestSupport.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/ViewEnvironment.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/ClaudeSessionRowView.h"
#include "AppUI/Views/CollapsibleTitle.h"
#include "AppUI/Views/GroupRowView.h"
#include "AppUI/Views/GroupsSectionView.h"
#include "AppUI/Views/ItemRowList.h"
#include "AppUI/Views/ItemRowView.h"
#include "AppUI/Views/LinkConnectors.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/PopoverView.h"
#include "AppUI/Views/ProcessSectionView.h"
#include "AppUI/Views/SectionTitle.h"
#include "AppUI/Views/SizedScrollColumn.h"
#include "AppUI/Views/UndoBar.h"
#include "ProcessCore/Claude/ClaudeSessionScanner.h"
#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/Providers/DatabaseProvider.h"
#include "ProcessCore/Providers/ListeningServerProvider.h"
#include "ProcessCore/Providers/NodeProvider.h"
#include "ProcessCore/Registry/RegistryTestSupport.h"
#include "QtApplication.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ruvo::testing {
namespace {

// The whole popover over a model whose registry sees real servers, a node project and a Claude Code
// stand-in, all in a temporary home.
class PopoverWithProcesses : public ModelTest {
protected:
    // Every test depends on Python listeners, so the whole suite is skipped when no python3 is
    // found.
    void SetUp() override {
        python3 = python();
        if (python3.empty()) GTEST_SKIP() << "python3 is not installed";
        // Cache and state go under the temporary folder, so nothing the providers or npm write
        // lands in the real home.
        environment.set("XDG_CACHE_HOME", folder / "cache");
        environment.set("XDG_STATE_HOME", folder / "state");
        // Turns off npm's update notifier, funding and audit messages for the npm project started
        // in the first test.
        folder.write(".npmrc", "update-notifier=false\nfund=false\naudit=false\n");
        // Each of the three providers below is constructed from this control, which reads
        // preferences from preferencesPath() and logs login-shell launches under folder/logs.
        LocalProcessControl control{ProcessTerminator(std::make_shared<const Preferences>(preferencesPath())),
                                    LoginShellLauncher(folder / "logs")};
        // The registry is rooted at the temporary folder, and its provider order is node,
        // database, listening server.
        processRegistry = std::make_shared<ProcessRegistry>(
            std::vector<std::shared_ptr<ProcessProvider>>{std::make_shared<NodeProvider>(control),
                                                          std::make_shared<DatabaseProvider>(control),
                                                          std::make_shared<ListeningServerProvider>(control)},
            folder.path());
        // This is the registry handed to the model by makeLiveModel.
        live = std::make_shared<HomeOnlyRegistry>(processRegistry, folder.path());
    }

    void TearDown() override {
        // The popover goes first because it was built over a context that refers to the model
        // reset below.
        popover.reset();
        // What the model started again (through the login shell) is not a child of the test.
        if (model) {
            for (const auto& row : model->rows())
                if (row.item.isRunning) {
                    // A stop that throws is ignored, so teardown still walks every remaining
                    // running row and still resets the model.
                    try {
                        processRegistry->stop(row.item, true);
                    } catch (const std::exception&) {}
                }
        }
        model.reset();
    }

    AppModel& makeLiveModel() {
        // The model speaks Portuguese, which is why every expected title, summary and menu entry
        // in these tests is in Portuguese.
        makeModel(Language::portuguese, live);
        return *model;
    }

    PopoverView& makePopover(PopoverView::Actions actions = {}) {
        // A new context is made on each call, so a popover built after makeLiveModel runs again
        // wraps the current model and not the old one.
        context = std::make_unique<ViewContext>(*model, *timeline);
        popover = std::make_unique<PopoverView>(*context, Preferences(preferencesPath()), std::move(actions));
        // Reduced motion is set before show so the first layout is already the one under test.
        popover->environment().setReduceMotion(true);
        popover->show();
        QApplication::setActiveWindow(popover.get());
        return *popover;
    }

    // The processes started now look older than the settle age to a clock a little ahead.
    void refreshLive() {
        // Now is pushed settleAge + 25 past the real time, so any process started before this call
        // already looks older than the settle age.
        clock->setNow(Date::now().adding(AppModel::settleAge + 25));
        refresh();
    }
    // Refreshes until `done` holds.
    template <typename Condition>
    bool refreshUntil(Condition done) {
        // Each attempt refreshes before checking, so the condition is always tested against a
        // freshly refreshed model.
        return eventually(
            [&] {
                refreshLive();
                return done();
            },
            patience);
    }
    // Runs the event loop, refreshing now and then, until `done` holds.
    template <typename Condition>
    bool waitWithRefreshes(Condition done) {
        auto last = std::chrono::steady_clock::now();
        // Unlike refreshUntil, this keeps the Qt event loop running, so clicks, queued view
        // updates and undo handling get processed between checks.
        return runUntil(
            [&] {
                if (done()) return true;
                // The model is refreshed at most once every 300 ms, so the loop spends most of its
                // time delivering events rather than scanning processes.
                if (std::chrono::steady_clock::now() - last > std::chrono::milliseconds(300)) {
                    last = std::chrono::steady_clock::now();
                    clock->setNow(Date::now().adding(AppModel::settleAge + 25));
                    model->refresh();
                }
                return false;
            },
            patience);
    }

    std::size_t rowsIn(const std::string& section) const {
        // Returns 0 both for an empty section and for one that does not exist yet, so waiting on a
        // count also waits for the section to appear.
        for (const auto& each : model->sections())
            if (each.id() == section) return each.rows.size();
        return 0;
    }
    std::optional<AppModel::Row> rowOnPort(uint16_t port) const {
        // Yields the first row whose item lists the port, or nullopt until the registry has seen
        // that listener.
        for (const auto& row : model->rows())
            if (std::find(row.item.ports.begin(), row.item.ports.end(), port) != row.item.ports.end()) return row;
        return std::nullopt;
    }

    std::unique_ptr<ChildProcess> httpServer(const std::string& name, uint16_t port) {
        std::filesystem::create_directories(folder / name);
        return std::make_unique<ChildProcess>(ChildProcess::Options{
            .program = python3,
            .arguments = {python3, "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1"},
            .directory = folder / name,
            .ownGroup = true});
    }
    // A small listener (lighter than http.server) in a folder of its own.
    std::unique_ptr<ChildProcess> smallServer(const std::string& name, uint16_t port) {
        // The script is written under name/serve.py and learns its port from the PORT environment
        // variable.
        std::string script = folder.write(name + "/serve.py", serverScript);
        return std::make_unique<ChildProcess>(ChildProcess::Options{.program = python3,
                                                                    .arguments = {python3, script},
                                                                    .environment = {{"PORT", std::to_string(port)}},
                                                                    .directory = folder / name,
                                                                    .ownGroup = true});
    }

    // Stays empty only when SetUp skipped the test.
    std::string python3;
    std::shared_ptr<ProcessRegistry> processRegistry;
    std::shared_ptr<ModelRegistry> live;
    // A manual timeline at 0 that every ViewContext made by makePopover shares.
    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual(0)};
    std::unique_ptr<ViewContext> context;
    std::unique_ptr<PopoverView> popover;
};

std::vector<std::string> sectionIDs(const PopoverView& popover) {
    // Gives the section ids in the order the popover lays its section views out.
    std::vector<std::string> ids;
    for (auto* section : popover.sectionViews()) ids.push_back(section->section().id());
    return ids;
}

TEST_F(PopoverWithProcesses, SectionsFollowTheStyleTableWithTheirCountsAndACollapsedOneStaysCollapsed) {
    std::string npm = program("npm");
    // The node section needs both the npm launcher and the node runtime.
    if (npm.empty() || program("node").empty()) GTEST_SKIP() << "node and npm are not installed";
    // A node project run with npm.
    folder.write("shop/package.json", R"({"name": "shop", "private": true, "scripts": {"dev": "node server.js"}})");
    folder.write("shop/server.js", "require('http').createServer((q, r) => r.end('ok'))"
                                   ".listen(Number(process.env.PORT), '127.0.0.1');\n");
    uint16_t shopPort = freePort();
    // npm runs the dev script, which starts server.js listening on shopPort.
    ChildProcess shop({.program = npm,
                       .arguments = {"npm", "run", "dev"},
                       .environment = {{"PORT", std::to_string(shopPort)}},
                       .directory = folder / "shop",
                       .ownGroup = true});
    // A database server, by its name.
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::create_directories(folder / "db");
    // A copy of sleep with a database server's name. It is the only entry meant for the database
    // section, and with argument 300 it lives long enough for the test.
    std::filesystem::copy_file("/bin/sleep", folder / "bin/redis-server");
    ChildProcess redis({.program = folder / "bin/redis-server",
                        .arguments = {"redis-server", "300"},
                        .directory = folder / "db",
                        .ownGroup = true});
    // Two listening servers.
    uint16_t sitePort = freePort(), docsPort = freePort();
    auto site = httpServer("site", sitePort);
    auto docs = httpServer("docs", docsPort);
    // Claude Code: a process named claude that listens itself and starts a dev server in its project.
    std::string project = folder / "work";
    std::string script = folder.write("work/serve.py", serverScript);
    uint16_t claudePort = freePort(), startedPort = freePort();
    // argv[0] is "claude", so the Python process shows that name. CHILD_PORT and CHILD_PYTHON let
    // the script start the second listener on startedPort in the work folder.
    ChildProcess claude({.program = python3,
                         .arguments = {"claude", script},
                         .environment = {{"PORT", std::to_string(claudePort)},
                                         {"CHILD_PORT", std::to_string(startedPort)},
                                         {"CHILD_PYTHON", python3}},
                         .directory = project,
                         .ownGroup = true});
    // All five ports must accept before the model is built, so the first refreshes can already
    // find every listener.
    ASSERT_TRUE(eventually(
        [&] {
            return accepts(shopPort) && accepts(sitePort) && accepts(docsPort) && accepts(claudePort) &&
                   accepts(startedPort);
        },
        patience));
    const std::string sessionID = "5f0c2c1e-8a8b-4c1a-9e0a-3b2f4d5e6a7b";
    // The session file lives under .claude/projects/ in the folder that
    // ClaudeSessionScanner::projectDirectoryName derives from the project path. Its aiTitle line
    // becomes the session row's title checked below.
    folder.write(".claude/projects/" + ClaudeSessionScanner::projectDirectoryName(project) + "/" + sessionID + ".jsonl",
                 R"({"type":"ai-title","sessionId":")" + sessionID +
                     R"(","aiTitle":"Fix the login form"})"
                     "\n");

    makeLiveModel();
    // One node row (the npm project), one database row and three server rows. Together with one
    // Claude session, this is what the summaries below count: 1 + 1 + 3 = 5 running.
    ASSERT_TRUE(refreshUntil([&] {
        return rowsIn("node") == 1 && rowsIn("database") == 1 && rowsIn("server") == 3 &&
               model->claudeSessions().size() == 1;
    })) << model->rows().size()
        << " rows";
    PopoverView& view = makePopover();

    // Sections in the order of the style table, whatever order the providers gave.
    EXPECT_EQ(sectionIDs(view), (std::vector<std::string>{"node", "database", "server"}));
    ProcessSectionView* servers = view.sectionView("server");
    ASSERT_NE(servers, nullptr);
    EXPECT_EQ(view.sectionView("node")->title()->title(), "Node");
    EXPECT_EQ(view.sectionView("database")->title()->title(), "Bancos e serviços");
    EXPECT_EQ(servers->title()->title(), "Servidores");
    EXPECT_EQ(servers->rowsView()->rowViews().size(), 3u);
    // A section summary reads "total · running": 3 rows, of which 3 are running.
    EXPECT_EQ(servers->summary(), "3 · 3 rodando");
    EXPECT_EQ(view.header()->summaryText(), "5 rodando · 1 sessão");
    // The session column stands beside the process column, its session under "Claude · ativas".
    EXPECT_TRUE(view.sessionColumn()->isVisible());
    EXPECT_EQ(view.width(), PopoverView::processColumnWidth + 1 + PopoverView::sessionColumnWidth);
    std::vector<QString> captions;
    for (auto* title : view.sessionList()->findChildren<SectionTitle*>())
        if (title->isVisibleTo(&view)) captions.push_back(title->text());
    EXPECT_EQ(captions, std::vector<QString>{"Claude · ativas"});
    ASSERT_EQ(view.sessionRows().size(), 1u);
    EXPECT_EQ(view.sessionRows()[0]->titleLine()->text(), "Fix the login form");
    // The session row and the row of the server it started are joined while the session has the focus.
    view.linkFocus().setFocus(AppModel::LinkFocus::session(view.sessionRows()[0]->sessionKey()));
    auto started = rowOnPort(startedPort);
    ASSERT_TRUE(started);
    auto links = view.linkConnectors()->currentLinks();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].id, started->id());
    EXPECT_EQ(links[0].kind, AppModel::LinkKind::created);
    // The focus is cleared before the collapse part of the test.
    view.linkFocus().setFocus(std::nullopt);

    // Collapsing the servers: a click on the title; the rows go, the summary shows; the choice is kept.
    QTest::mouseClick(servers->title(), Qt::LeftButton);
    EXPECT_TRUE(servers->isCollapsed());
    EXPECT_FALSE(servers->rowsView()->isVisible());
    EXPECT_TRUE(servers->title()->showsSummary());
    EXPECT_EQ(servers->title()->summary(), "3 · 3 rodando");
    EXPECT_TRUE(view.sectionView("node")->rowsView()->isVisible());
    // The collapse is already written to the preferences file as the collapsedSections array,
    // before any restart.
    std::ifstream file(preferencesPath());
    auto preferences = nlohmann::json::parse(file);
    EXPECT_EQ(preferences["collapsedSections"], nlohmann::json::array({"server"}));

    // A new model and popover over the same preferences, as after a restart.
    popover.reset();
    makeLiveModel();
    ASSERT_TRUE(refreshUntil([&] { return rowsIn("server") == 3; }));
    PopoverView& again = makePopover();
    // The new popover starts with servers collapsed only because it read collapsedSections from
    // the same preferences file.
    EXPECT_TRUE(again.sectionView("server")->isCollapsed());
    EXPECT_FALSE(again.sectionView("server")->rowsView()->isVisible());
    EXPECT_FALSE(again.sectionView("node")->isCollapsed());
}

TEST_F(PopoverWithProcesses, BulkStopFromTheSectionButtonThenUndoStartsThemAgain) {
    uint16_t sitePort = freePort(), docsPort = freePort();
    auto site = httpServer("site", sitePort);
    auto docs = httpServer("docs", docsPort);
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::create_directories(folder / "db");
    std::filesystem::copy_file("/bin/sleep", folder / "bin/redis-server");
    ChildProcess redis({.program = folder / "bin/redis-server",
                        .arguments = {"redis-server", "300"},
                        .directory = folder / "db",
                        .ownGroup = true});
    // Only the HTTP servers are waited on; the sleep copy opens no port.
    ASSERT_TRUE(eventually([&] { return accepts(sitePort) && accepts(docsPort); }, patience));
    makeLiveModel();
    ASSERT_TRUE(refreshUntil([&] { return rowsIn("server") == 2 && rowsIn("database") == 1; }));
    // The model is marked as presented before the popover is built.
    model->setIsPresented(true);
    PopoverView& view = makePopover();
    ProcessSectionView* servers = view.sectionView("server");
    ASSERT_NE(servers, nullptr);

    // The pointer comes over the section: its stop button appears; Alt turns it into a forced stop.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(servers, &enter);
    ASSERT_TRUE(servers->stopButton()->isVisible());
    EXPECT_FALSE(servers->startButton()->isVisible());
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    // The key events go to the popover, not the section, and the button title follows the Alt
    // modifier in both directions.
    QCoreApplication::sendEvent(&view, &altDown);
    EXPECT_EQ(servers->stopButton()->title(), "Forçar todos");
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &altUp);
    EXPECT_EQ(servers->stopButton()->title(), "Parar todos");

    QTest::mouseClick(servers->stopButton(), Qt::LeftButton);
    // The stop and the undo notice only complete while the event loop runs, hence
    // waitWithRefreshes and not refreshUntil.
    ASSERT_TRUE(waitWithRefreshes([&] { return site->hasEnded() && docs->hasEnded() && model->undoNotice(); }));
    EXPECT_FALSE(redis.hasEnded()) << "a stop of the servers reached the database";
    ASSERT_NE(view.undoBar(), nullptr);
    EXPECT_EQ(view.undoBar()->message(), "2 parados");
    EXPECT_EQ(view.undoReveal(), 1);
    ASSERT_TRUE(waitWithRefreshes([&] {
        auto a = rowOnPort(sitePort), b = rowOnPort(docsPort);
        return a && b && a->phase == AppModel::Phase::stopped() && b->phase == AppModel::Phase::stopped();
    }));
    // With nothing running, the summary shrinks to the total alone: "2" rather than "2 · 0
    // rodando".
    EXPECT_EQ(servers->summary(), "2");
    EXPECT_TRUE(servers->startButton()->isVisible());
    EXPECT_FALSE(servers->stopButton()->isVisible());

    // "Desfazer" starts both again from their launch commands; the bar goes.
    QTest::mouseClick(view.undoBar()->undoButton(), Qt::LeftButton);
    // The notice clears at once on the click, while the bar itself only leaves later, which is why
    // it is awaited with runUntil further down.
    EXPECT_FALSE(model->undoNotice());
    ASSERT_TRUE(waitWithRefreshes([&] { return accepts(sitePort) && accepts(docsPort); }));
    ASSERT_TRUE(waitWithRefreshes([&] {
        auto a = rowOnPort(sitePort), b = rowOnPort(docsPort);
        return a && b && a->isRunning() && b->isRunning();
    }));
    EXPECT_TRUE(runUntil([&] { return view.undoBar() == nullptr; }));
    EXPECT_EQ(servers->summary(), "2 · 2 rodando");
}

TEST_F(PopoverWithProcesses, HeaderMenuEntriesFollowTheModelAndActOnEverything) {
    uint16_t port = freePort();
    auto site = httpServer("site", port);
    ASSERT_TRUE(eventually([&] { return accepts(port); }, patience));
    makeLiveModel();
    ASSERT_TRUE(refreshUntil([&] { return rowOnPort(port).has_value(); }));
    int added = 0, settings = 0, quits = 0;
    // Actions, in order: add item, the text of its shortcut, open settings, quit. The counters
    // show which callbacks fire.
    PopoverView& view = makePopover(PopoverView::Actions{[&] { ++added; }, [] { return std::string("Ctrl+Alt+P"); },
                                                         [&] { ++settings; }, [&] { ++quits; }});
    PopoverHeader* header = view.header();
    header->applyMenu();
    std::vector<std::string> entries;
    for (QAction* action : header->menu()->actions())
        entries.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    // The first entry joins "Adicionar item…" with the shortcut text the second action returns.
    EXPECT_EQ(entries, (std::vector<std::string>{"Adicionar item…  Ctrl+Alt+P", "-", "Iniciar tudo", "Parar tudo",
                                                 "Forçar encerramento de tudo", "-", "Mostrar na barra de tarefas",
                                                 "Ajustes…", "-", "Sair do Ruvo"}));
    QAction* startAll = header->action("Iniciar tudo");
    QAction* stopAll = header->action("Parar tudo");
    QAction* forceAll = header->action("Forçar encerramento de tudo");
    QAction* dock = header->action("Mostrar ícone no Dock");
    // With the only item running, start-all is off while stop and force are on. Every one of these
    // flips once the server is killed.
    EXPECT_FALSE(startAll->isEnabled()); // nothing stopped
    EXPECT_TRUE(stopAll->isEnabled());
    EXPECT_TRUE(forceAll->isEnabled());
    EXPECT_TRUE(dock->isCheckable());
    EXPECT_FALSE(dock->isChecked());
    EXPECT_EQ(header->action("Ajustes…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(header->action("Sair do Ruvo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Forcing everything kills the server at once and offers the undo.
    forceAll->trigger();
    ASSERT_TRUE(waitWithRefreshes([&] { return site->hasEnded() && model->undoNotice(); }));
    // The forced stop must end the server by SIGKILL and not by a gentler signal.
    EXPECT_TRUE(WIFSIGNALED(site->status()) && WTERMSIG(site->status()) == SIGKILL);
    // The singular form is used for one item, "1 parado".
    EXPECT_EQ(model->undoNotice()->message, "1 parado");
    ASSERT_TRUE(waitWithRefreshes([&] { return rowOnPort(port) && !rowOnPort(port)->isRunning(); }));
    EXPECT_TRUE(startAll->isEnabled());
    EXPECT_FALSE(stopAll->isEnabled());
    EXPECT_FALSE(forceAll->isEnabled());
    EXPECT_EQ(header->summaryText(), "nada rodando");

    // Toggling the dock entry writes showDockIcon = true at once, and the next applyMenu shows it
    // checked.
    dock->trigger();
    EXPECT_EQ(Preferences(preferencesPath()).boolean("showDockIcon"), true);
    header->applyMenu();
    EXPECT_TRUE(dock->isChecked());
    header->action("Adicionar item…  %@")->trigger();
    header->action("Ajustes…")->trigger();
    // Quit is reached through its Ctrl+Q shortcut on the popover rather than by triggering the
    // action.
    QTest::keyClick(&view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(quits, 1);

    // "Iniciar tudo" starts the stopped server from its launch command.
    startAll->trigger();
    ASSERT_TRUE(waitWithRefreshes([&] { return accepts(port) && rowOnPort(port) && rowOnPort(port)->isRunning(); }));
    EXPECT_EQ(header->summaryText(), "1 rodando");

    // Without the windows behind them, the entries that open them are left out; "&" is plain text.
    ViewContext bareContext(*model, *timeline);
    PopoverView bare(bareContext, Preferences(preferencesPath()),
                     PopoverView::Actions{[] {}, [] { return std::string("Ctrl+&"); }, {}, {}});
    EXPECT_EQ(bare.header()->action("Ajustes…"), nullptr);
    EXPECT_EQ(bare.header()->action("Sair do Ruvo"), nullptr);
    bare.header()->applyMenu();
    // The "&" in the shortcut text is doubled, so Qt shows it literally instead of taking it as a
    // mnemonic marker.
    EXPECT_EQ(bare.header()->action("Adicionar item…  %@")->text(), "Adicionar item…  Ctrl+&&");
}

TEST_F(PopoverWithProcesses, DraggingOneRowOntoAnotherMakesAGroup) {
    uint16_t sitePort = freePort(), docsPort = freePort();
    auto site = httpServer("site", sitePort);
    auto docs = httpServer("docs", docsPort);
    ASSERT_TRUE(eventually([&] { return accepts(sitePort) && accepts(docsPort); }, patience));
    makeLiveModel();
    // The groups section starts collapsed, so the test can also see the drop open it.
    model->setCollapsedSections({"groups"});
    ASSERT_TRUE(refreshUntil([&] { return rowOnPort(sitePort) && rowOnPort(docsPort); }));
    PopoverView& view = makePopover();
    GroupsSectionView* groups = view.groupsSection();
    // The groups section and its hint show even with no groups, because two rows can be dragged
    // together.
    EXPECT_TRUE(groups->isVisible()); // two rows: dragging one onto the other is possible
    EXPECT_TRUE(groups->hint()->isVisible());

    ProcessSectionView* servers = view.sectionView("server");
    std::string dragged = rowOnPort(sitePort)->id(), target = rowOnPort(docsPort)->id();
    ItemRowView* source = servers->rowView(dragged);
    ItemRowView* onto = servers->rowView(target);
    ASSERT_TRUE(source && onto);
    std::unique_ptr<QMimeData> data = source->dragData();
    QPoint middle = onto->rect().center();
    // Drag enter and drop both land at the target row's center with the source row's own drag
    // data, as a real drag would.
    QDragEnterEvent enter(middle, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(onto, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(onto->isDropTarget());
    QDropEvent drop(middle, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(onto, &drop);
    EXPECT_TRUE(drop.isAccepted());

    ASSERT_EQ(model->groups().size(), 1u);
    const AppModel::GroupRow& group = model->groups()[0];
    // The target comes first in the new group's members and the dragged row second.
    EXPECT_EQ(group.group.memberIDs, (std::vector<std::string>{target, dragged}));
    EXPECT_EQ(group.group.name, "Novo grupo");
    // The new group goes straight into renaming, under the id "group:" followed by the group's id.
    EXPECT_EQ(model->renamingID(), "group:" + group.id().string());
    // The section opens on the new group, with its title and summary in place of the hint.
    EXPECT_FALSE(groups->isCollapsed());
    EXPECT_FALSE(groups->hint()->isVisible());
    EXPECT_TRUE(groups->title()->isVisible());
    ASSERT_NE(groups->groupView(group.id()), nullptr);
    EXPECT_TRUE(groups->groupView(group.id())->isVisible());
    // Both items still run and keep their rows.
    EXPECT_FALSE(site->hasEnded());
    EXPECT_EQ(servers->rowsView()->rowViews().size(), 2u);
}

TEST_F(PopoverWithProcesses, ProcessColumnFollowsItsContentUpToItsLimit) {
    std::vector<std::unique_ptr<ChildProcess>> servers;
    std::vector<uint16_t> ports;
    // Each call appends count listeners, numbering their folders by the running total. It then
    // waits for all ports so far, old and new, to accept.
    auto startServers = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ports.push_back(freePort());
            servers.push_back(smallServer("server-" + std::to_string(ports.size()), ports.back()));
        }
        return eventually([&] { return std::all_of(ports.begin(), ports.end(), accepts); }, patience);
    };
    ASSERT_TRUE(startServers(2));
    makeLiveModel();
    ASSERT_TRUE(refreshUntil([&] { return rowsIn("server") == 2; }));
    PopoverView& view = makePopover();
    SizedScrollColumn* column = view.processColumn();
    // Below the limit, the column height is the content height rounded up: it follows its content
    // exactly and does not scroll.
    ASSERT_TRUE(runUntil([&] { return column->height() == int(std::ceil(column->contentHeight())); }));
    EXPECT_LT(column->height(), SizedScrollColumn::maximumHeight);
    EXPECT_GT(column->height(), 60);
    EXPECT_FALSE(column->isScrollEnabled());
    int fewRows = column->height();

    // More rows than fit: the column stops at its limit and scrolls.
    ASSERT_TRUE(startServers(10));
    ASSERT_TRUE(refreshUntil([&] { return rowsIn("server") == 12; }));
    ASSERT_TRUE(runUntil([&] { return column->height() == SizedScrollColumn::maximumHeight; }));
    EXPECT_GT(column->contentHeight(), SizedScrollColumn::maximumHeight);
    EXPECT_TRUE(column->isScrollEnabled());
    // The popover ends up taller than the column's limit, since it holds more than the column.
    EXPECT_TRUE(runUntil([&] { return view.height() > SizedScrollColumn::maximumHeight; }));

    // Collapsed, the section is a title line: the column shrinks to it and stops scrolling.
    QTest::mouseClick(view.sectionView("server")->title(), Qt::LeftButton);
    // After collapsing, the column must be shorter than it was with two rows, because only the
    // section's title line is left.
    ASSERT_TRUE(runUntil([&] { return column->height() < fewRows; }));
    EXPECT_EQ(column->height(), int(std::ceil(column->contentHeight())));
    EXPECT_FALSE(column->isScrollEnabled());
}

} // namespace
} // namespace ruvo::testing
