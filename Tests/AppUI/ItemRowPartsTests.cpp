/*
 * Checks the smaller parts of item and group rows against the model: context menu entries and the
 * operations they run, the facts and buttons of the detail panel, a group's status text, switch
 * and crossfades, the drag preview's environment, group and member menus, the suggestion bar with
 * its middle shortening, and escaping of menu titles. The PartsTest fixture builds model rows,
 * group rows and history entries by hand, so views can be checked without the model producing
 * them. Other tests show real items through the ViewTest base and drive them through menus,
 * buttons and the fake clock and timeline. Each then reads back the model, the registry or the
 * store.
 */
#include "ViewTestSupport.h"

#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/ViewEnvironment.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/DragPreview.h"
#include "AppUI/Views/InlineNameField.h"
#include "AppUI/Views/ItemContextMenu.h"
#include "AppUI/Views/ItemDetailView.h"
#include "AppUI/Views/MiniSwitch.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/PlainText.h"
#include "AppUI/Views/SuggestionBar.h"
#include "AppUI/Views/SymbolLabel.h"
#include "AppUI/Views/UnfoldingPanel.h"
#include "Persistence/History.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

using Phase = AppModel::Phase;

// The entries of a menu by name, "-" for a divider.
std::vector<std::string> entries(const QMenu& menu) {
    // Separators become "-" and every other action gives its objectName, in menu order. A submenu
    // appears once, by its own action's name, and its contents are not listed.
    std::vector<std::string> names;
    for (QAction* action : menu.actions())
        names.push_back(action->isSeparator() ? "-" : action->objectName().toStdString());
    return names;
}

// Searches the top level first and only then descends into submenus, depth first. A top-level
// action therefore wins over a submenu action with the same name, and nullptr comes back when no
// action anywhere matches.
QAction* entry(const QMenu& menu, const char* name) {
    for (QAction* action : menu.actions())
        if (action->objectName() == QLatin1String(name)) return action;
    for (QAction* action : menu.actions())
        if (action->menu())
            if (QAction* inner = entry(*action->menu(), name)) return inner;
    return nullptr;
}

// Chooses a menu entry as a click would: its operation runs once the event loop turns.
void choose(QAction* action) {
    // In a void helper the ASSERT only returns from here, so a missing entry fails the test
    // without triggering through a null pointer.
    ASSERT_NE(action, nullptr);
    action->trigger();
    // The operation is queued rather than run inside trigger(), so without this turn of the loop
    // the checks that follow would still see the old model state.
    QCoreApplication::processEvents();
}

// Fixture whose builders make model rows directly, so views and their static helpers can be fed
// states the model would only reach through timing or control.
class PartsTest : public ViewTest {
protected:
    // Only item, phase, title and pin state are filled in. The title is copied from the item, and
    // every other Row field keeps its default.
    AppModel::Row row(const DetectedItem& item, Phase phase, bool pinned) {
        AppModel::Row made;
        made.item = item;
        made.phase = phase;
        made.title = item.title;
        made.isPinned = pinned;
        return made;
    }
    // Clearing the launch spec is what marks an item as one that cannot be started, which removes
    // start, pin, rename and grouping from its menu.
    DetectedItem unstartable(const std::string& name) {
        auto item = makeItem(name);
        item.launch.reset();
        return item;
    }
    // Makes members named m0, m1 and so on, one per phase, all unpinned, with memberIDs in the
    // same order as the rows. The group gets a fresh random id and the name "g", so each call
    // yields a distinct group. For example, {run, stop} gives members m0 running and m1 stopped.
    AppModel::GroupRow groupOf(std::vector<Phase> phases, bool active) {
        AppModel::GroupRow made;
        made.group = ItemGroup(Uuid::random(), "g", {});
        for (std::size_t i = 0; i < phases.size(); ++i) {
            auto item = makeItem("m" + std::to_string(i));
            made.group.memberIDs.push_back(item.id);
            made.members.push_back(row(item, phases[i], false));
        }
        made.isActive = active;
        return made;
    }
    // daysAgo must not be empty, since back() is read. Sorting descending puts the smallest value
    // last, so the entry's time is the most recent sighting and its day strings run oldest first.
    // For example, {0, 1, 2, 3} becomes {3, 2, 1, 0}: the time is now, and the days are 3, 2, 1
    // and 0 days back.
    HistoryEntry seen(const DetectedItem& item, std::vector<int> daysAgo, std::optional<std::string> customName = {}) {
        std::sort(daysAgo.rbegin(), daysAgo.rend());
        HistoryEntry entry{PinnedItem(item, std::move(customName)), {}, clock->now().adding(-86400.0 * daysAgo.back())};
        for (int day : daysAgo)
            entry.days.push_back(History::dayString(clock->now().adding(-86400.0 * day), Calendar::current()));
        return entry;
    }
};

TEST_F(PartsTest, ContextMenuEntriesFollowTheRowsState) {
    auto api = makeItem("api");
    show({api});
    auto fixed = unstartable("fixed");
    struct Case {
        const char* name;
        AppModel::Row row;
        std::vector<std::string> expected;
    };
    // The table encodes the menu rules. Stop shows only while running, forceStop also while
    // stopping, and start only when stopped and startable. A divider follows run control when
    // anything comes after it. Pin and unpin swap by pin state, and forget appears only for a
    // stopped, unpinned item. An item without a launch spec keeps only its run control.
    const Case cases[] = {
        {"running", row(api, Phase::running(), false), {"stop", "forceStop", "-", "pin", "rename", "addToGroup"}},
        {"running, cannot start", row(fixed, Phase::running(), false), {"stop", "forceStop", "-"}},
        {"stopping, pinned",
         row(api, Phase::stopping(clock->now()), true),
         {"forceStop", "-", "unpin", "rename", "addToGroup"}},
        {"starting", row(api, Phase::starting(clock->now()), false), {"pin", "rename", "addToGroup"}},
        {"stopped", row(api, Phase::stopped(), false), {"start", "-", "pin", "rename", "addToGroup", "-", "forget"}},
        {"stopped, pinned", row(api, Phase::stopped(), true), {"start", "-", "unpin", "rename", "addToGroup"}},
        {"stopped, cannot start", row(fixed, Phase::stopped(), false), {"-", "forget"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh menu per case, because the menu reads the row once when it is built.
        ItemContextMenu menu(c.row, viewContext());
        EXPECT_EQ(entries(menu), c.expected);
    }

    // The titles lambda uses entry's recursive search, which is how "newGroup" is found inside the
    // "Adicionar ao grupo" submenu.
    ItemContextMenu menu(row(api, Phase::running(), false), viewContext());
    auto titles = [&](std::initializer_list<const char*> names) {
        std::vector<std::string> out;
        for (const char* name : names) out.push_back(entry(menu, name)->text().toStdString());
        return out;
    };
    // The view context is Portuguese, and the ellipsis on rename and new group marks entries that
    // open further input.
    EXPECT_EQ(titles({"stop", "forceStop", "pin", "rename", "addToGroup", "newGroup"}),
              (std::vector<std::string>{"Parar", "Forçar encerramento", "Fixar na lista", "Renomear…",
                                        "Adicionar ao grupo", "Novo grupo…"}));
    // Without groups the submenu holds only the new group.
    EXPECT_EQ(entries(*entry(menu, "addToGroup")->menu()), std::vector<std::string>{"newGroup"});
}

// Walks the menu operations end to end: pinning, renaming, creating and joining groups, stop,
// forced stop, start and forget. Each is checked in the model or in the registry's record of
// control calls.
TEST_F(PartsTest, ContextMenuEntriesRunTheirModelOperations) {
    auto api = makeItem("api");
    auto web = makeItem("web", ProcessCategory::node, 4300);
    // The stops and the start below wait for the rows' phases to change, and they rely on this
    // registry setting.
    registry->setControlEffects(true);
    show({api, web});
    // The menu is rebuilt from the current row each time so that entries like pin and unpin match
    // the latest state. The temporary unique_ptr lives until the end of the full expression, which
    // covers choose() and its event turn.
    auto menuOf = [&](const std::string& id) { return std::make_unique<ItemContextMenu>(*rowOf(id), viewContext()); };

    choose(entry(*menuOf(api.id), "pin"));
    EXPECT_TRUE(rowOf(api.id)->isPinned);
    choose(entry(*menuOf(api.id), "unpin"));
    EXPECT_FALSE(rowOf(api.id)->isPinned);
    choose(entry(*menuOf(api.id), "rename"));
    EXPECT_EQ(model->renamingID(), api.id);

    // A new group opens in rename mode; the group's entry then shows as stored and is disabled for
    // its members.
    choose(entry(*menuOf(api.id), "newGroup"));
    ASSERT_EQ(model->groups().size(), 1u);
    Uuid groupID = model->groups().front().id();
    EXPECT_EQ(model->renamingID(), GroupRowView::key(groupID));
    model->renameGroup(groupID, "Loja & API");
    auto apiMenu = menuOf(api.id);
    // Existing groups appear in the submenu under "group:" plus the group's id string.
    QAction* own = entry(*apiMenu, ("group:" + groupID.string()).c_str());
    ASSERT_NE(own, nullptr);
    // The "&" is doubled so that Qt draws it literally instead of taking it as a keyboard
    // mnemonic.
    EXPECT_EQ(own->text(), "Loja && API");
    // The entry is disabled because api is already a member. For web, which is not a member, the
    // same entry is enabled below.
    EXPECT_FALSE(own->isEnabled());
    EXPECT_EQ(entries(*entry(*apiMenu, "addToGroup")->menu()),
              (std::vector<std::string>{"group:" + groupID.string(), "-", "newGroup"}));
    auto webMenu = menuOf(web.id);
    QAction* join = entry(*webMenu, ("group:" + groupID.string()).c_str());
    EXPECT_TRUE(join->isEnabled());
    choose(join);
    // Joining appends, so web comes after the api member that created the group.
    EXPECT_EQ(model->groups().front().group.memberIDs, (std::vector<std::string>{api.id, web.id}));

    // Run control, on rows no group holds (a stopped item kept only for a group leaves the list).
    auto db = makeItem("db", ProcessCategory::database, 4400);
    auto cache = makeItem("cache", ProcessCategory::database, 4500);
    registry->setItems({api, web, db, cache});
    refresh();
    // Waits until the row exists and reports stopped, since the stop finishes asynchronously after
    // the menu's operation runs.
    auto stoppedRow = [&](const std::string& id) {
        return runUntil([&] { return rowOf(id) && rowOf(id)->phase == Phase::stopped(); });
    };
    choose(entry(*menuOf(db.id), "stop"));
    ASSERT_TRUE(stoppedRow(db.id));
    choose(entry(*menuOf(cache.id), "forceStop"));
    ASSERT_TRUE(stoppedRow(cache.id));
    // The registry records a forced stop as the id with "!" appended, in call order.
    EXPECT_EQ(registry->stopped(), (std::vector<std::string>{db.id, cache.id + "!"}));
    settle();
    choose(entry(*menuOf(db.id), "start"));
    ASSERT_TRUE(runUntil([&] { return registry->started() == std::vector<std::string>{db.id}; }));
    settle();

    // Removal of a stopped item that no group holds.
    choose(entry(*menuOf(cache.id), "forget"));
    // A stopped, unpinned item that no group holds has no row once it is forgotten.
    EXPECT_FALSE(rowOf(cache.id));
}

// Checks ItemDetailView's static helpers, which turn a row plus an optional usage sample into
// labelled facts and a list of buttons, all formatted for the given locale.
TEST_F(PartsTest, DetailFactsFollowTheRow) {
    // The working directory below lies under this home, so it shows shortened to "~/code/api".
    const std::string home = "/home/al";
    const Date now = clock->now();
    DisplayLocale locale = DisplayLocale::of(Language::portuguese);
    auto api = makeItem("api");
    api.commandLine = {"node", "server.js"};
    api.ports = {3000, 3001};
    // Started 7500 s ago, which is 2 hours and 5 minutes, hence "2 h 5 min" for "Ativo há".
    api.startDate = now.adding(-7200 - 300);
    api.launch->workingDirectory = "/home/al/code/api";
    api.root = ProcessReference{4242, now};
    // The root pid and the member count together give "4242 · 3 processos".
    api.members = {ProcessReference{4242, now}, ProcessReference{4243, now}, ProcessReference{4244, now}};
    using Fact = ItemDetailView::Fact;
    auto running = row(api, Phase::running(), false);
    // With the Portuguese locale, 12.34 % shows as "12,3%" with a decimal comma, and 512 × 1024 ×
    // 1024 bytes shows as "512 MB".
    EXPECT_EQ(ItemDetailView::facts(running, ResourceUsage{12.34, 512ull * 1024 * 1024}, now, home, locale),
              (std::vector<Fact>{{"Comando", "node server.js", Fact::Kind::command},
                                 {"Pasta", "~/code/api", Fact::Kind::folder},
                                 {"PID", "4242 · 3 processos"},
                                 {"Portas", "3000, 3001"},
                                 {"Ativo há", "2 h 5 min"},
                                 {"CPU · Mem", "12,3% · 512 MB"}}));
    // Terminal comes with a launch working directory and browser with ports. Copy is expected in
    // every case shown here.
    EXPECT_EQ(ItemDetailView::buttons(running),
              (std::vector<ItemDetailView::Button>{ItemDetailView::Button::terminal, ItemDetailView::Button::browser,
                                                   ItemDetailView::Button::copy}));

    // No sample yet, then a sample without CPU.
    EXPECT_EQ(ItemDetailView::facts(running, std::nullopt, now, home, locale).back().value, "—");
    EXPECT_EQ(ItemDetailView::facts(running, ResourceUsage{std::nullopt, 512ull * 1024 * 1024}, now, home, locale)
                  .back()
                  .value,
              "— · 512 MB");

    // One process, one port, no start date, no launch spec, no command line.
    auto bare = api;
    bare.members = {ProcessReference{4242, now}};
    bare.ports = {8080};
    bare.startDate.reset();
    bare.launch.reset();
    bare.commandLine.clear();
    bare.signature.command = {"redis-server", "*:6379"};
    auto bareRow = row(bare, Phase::running(), false);
    EXPECT_EQ(ItemDetailView::facts(bareRow, std::nullopt, now, home, locale),
              (std::vector<Fact>{{"Comando", "redis-server *:6379", Fact::Kind::command},
                                 {"PID", "4242"},
                                 {"Porta", "8080"},
                                 {"CPU · Mem", "—"}}));
    // Without a launch spec there is no terminal button.
    EXPECT_EQ(ItemDetailView::buttons(bareRow),
              (std::vector<ItemDetailView::Button>{ItemDetailView::Button::browser, ItemDetailView::Button::copy}));
    // copyText is checked on the items themselves rather than on rows.
    EXPECT_EQ(ItemDetailView::copyText(bare), "redis-server *:6379");
    EXPECT_EQ(ItemDetailView::copyText(api), "api");

    // A stopped pinned item: command and folder, terminal and copy.
    auto stoppedRow = row(stopped(api), Phase::stopped(), true);
    // A stopped item keeps only its command and folder facts, and it has no browser button.
    EXPECT_EQ(ItemDetailView::facts(stoppedRow, std::nullopt, now, home, locale).size(), 2u);
    EXPECT_EQ(ItemDetailView::buttons(stoppedRow),
              (std::vector<ItemDetailView::Button>{ItemDetailView::Button::terminal, ItemDetailView::Button::copy}));
}

// The fake commands record each launch, which recorded() reads back, so nothing really opens.
TEST_F(PartsTest, DetailButtonsOpenTheTerminalTheBrowserAndCopy) {
    fake("xdg-open");
    fake("xterm");
    auto api = makeItem("api");
    api.ports = {5173};
    // The terminal opens in this folder, which exists, unlike the made-up paths elsewhere.
    api.launch->workingDirectory = folder.path();
    show({api});
    ItemDetailView view(viewContext());
    view.setRow(*rowOf(api.id), std::nullopt);
    view.findChild<PlainButton*>("copy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "api");
    view.findChild<PlainButton*>("browser")->click();
    view.findChild<PlainButton*>("terminal")->click();
    // The launches run asynchronously, so the test waits until each fake has been run exactly
    // once.
    ASSERT_TRUE(runUntil([&] {
        auto lines = recorded();
        return std::count(lines.begin(), lines.end(), "xterm") == 1 &&
               std::count(lines.begin(), lines.end(), "http://localhost:5173") == 1;
    }));
    EXPECT_EQ(view.findChild<PlainButton*>("browser")->title(), "Navegador");
}

// Checks GroupRowView::statusText for several mixes of member phases, then the switch, the spinner
// and the accessible value of built group rows.
TEST_F(PartsTest, GroupStatusTextFollowsTheCounts) {
    show({});
    const Phase run = Phase::running();
    const Phase stop = Phase::stopped();
    const Phase starting = Phase::starting(clock->now());
    struct Case {
        std::vector<Phase> phases;
        std::string status;
    };
    const Case cases[] = {
        {{}, "0 itens · parados"},
        {{stop}, "1 item · parado"},
        {{run}, "rodando"},
        {{run, run, run}, "todos os 3 rodando"},
        {{run, stop, stop}, "1 de 3 rodando"},
        {{stop, stop, stop}, "3 itens · parados"},
        {{run, starting, stop}, "1 de 3 · alterando…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(GroupRowView::statusText(groupOf(c.phases, false), Language::portuguese), c.status);
    }
    EXPECT_EQ(GroupRowView::statusText(groupOf({run, run}, false), Language::english), "all 2 running");

    // The switch: on exactly when the group counts as started, off without members, a spinner while
    // a member is in transition.
    GroupRowView activeButStopped(groupOf({stop, stop, stop}, true), host->context, host.get());
    EXPECT_TRUE(activeButStopped.switchControl()->isOn());
    EXPECT_EQ(activeButStopped.status(), "3 itens · parados");
    GroupRowView empty(groupOf({}, false), host->context, host.get());
    EXPECT_FALSE(empty.switchControl()->isEnabled());
    // Shown so that the visibility of the switch against the spinner is settled before it is read.
    GroupRowView changing(groupOf({run, starting, stop}, true), host->context, host.get());
    changing.show();
    EXPECT_FALSE(changing.switchControl()->isVisibleTo(&changing));
    EXPECT_TRUE(changing.findChild<QWidget*>("spinner")->isVisibleTo(&changing));
    // While the switch is hidden, its accessible value still carries the status text.
    EXPECT_EQ(changing.switchControl()->accessibleValue(), "1 de 3 · alterando…");
}

// Checks that a group row animates a change of counts and of its folder symbol, that a change made
// mid-animation ends on the newest values, and that reduced motion skips the animation.
TEST_F(PartsTest, AGroupsNumbersCountAndItsFolderIsReplacedWhenItsMembersChange) {
    show({});
    const Phase run = Phase::running();
    const Phase stop = Phase::stopped();
    // Parented to the host and placed in its layout; the event turn lets the layout place it
    // before parts are looked up.
    auto* group = new GroupRowView(groupOf({run, stop, stop}, false), host->context, host.get());
    host->layout()->addWidget(group);
    QCoreApplication::processEvents();
    auto* status = group->findChild<ViewTextLine*>("status");
    auto* folder = group->findChild<SymbolLabel*>("folder");

    // One more member running, with the group marked active. The status crossfades from "1 de 3"
    // to "2 de 3", and the folder is replaced by the filled symbol that goes with an active group.
    AppModel::GroupRow next = group->row();
    next.members[1].phase = run;
    next.isActive = true;
    group->setRow(next);
    EXPECT_TRUE(status->isChanging());
    EXPECT_EQ(status->leavingText(), "1 de 3 rodando");
    EXPECT_EQ(status->text(), "2 de 3 rodando");
    EXPECT_TRUE(folder->isReplacing());
    EXPECT_EQ(folder->name(), "folder.fill");

    // A second change before the first has ended: the row ends on the newest counts.
    timeline->advance(0.1);
    next.members[2].phase = run;
    group->setRow(next);
    timeline->advance(Look::defaultSpring().settlingDuration() + 0.01);
    EXPECT_FALSE(status->isChanging());
    EXPECT_FALSE(folder->isReplacing());
    EXPECT_EQ(status->shownText(), "todos os 3 rodando");
    EXPECT_EQ(group->switchControl()->accessibleValue(), "todos os 3 rodando");

    // Reduced motion: the new counts stand at once.
    host->environment().setReduceMotion(true);
    next.members[0].phase = stop;
    next.isActive = false;
    group->setRow(next);
    EXPECT_FALSE(status->isChanging());
    EXPECT_FALSE(folder->isReplacing());
    EXPECT_EQ(status->shownText(), "2 de 3 rodando");
    EXPECT_EQ(folder->name(), "folder");
}

// Checks that a row's detail line crossfades from the old text to the new one and settles on the
// new one once the spring has run.
TEST_F(PartsTest, AnItemsDetailCrossFadesWhenItChanges) {
    auto api = makeItem("api");
    show({api});
    ItemRowView* view = host->row(api.id);
    ASSERT_NE(view, nullptr);
    auto* detail = view->findChild<ViewTextLine*>("detail");
    QString before = detail->text();
    AppModel::Row next = view->row();
    next.phase = Phase::stopping(clock->now());
    view->setRow(next);
    EXPECT_TRUE(detail->isChanging());
    EXPECT_EQ(detail->leavingText(), before);
    EXPECT_EQ(detail->text(), "Parando…");
    timeline->advance(Look::defaultSpring().settlingDuration() + 0.01);
    EXPECT_FALSE(detail->isChanging());
    QCoreApplication::processEvents(); // lays the new text out
    EXPECT_EQ(detail->shownText(), "Parando…");
}

// Checks that a drag preview gets its own environment, in which glyph motion is paused, while it
// still reads everything else from the row's environment.
TEST_F(PartsTest, TheDragPreviewIsAContainerOfItsOwnWhoseGlyphStandsStill) {
    auto api = makeItem("api");
    show({api});
    ItemRowView& row = rowView(api.id);
    host->environment().setReduceMotion(false);
    DragPreview preview(row.row(), row.glyphPhase(), row.detailText(), host->environment());
    EXPECT_TRUE(preview.environment().glyphMotionPaused());
    EXPECT_FALSE(host->environment().glyphMotionPaused());
    EXPECT_FALSE(preview.findChild<ProcessGlyph*>()->configuration().animates);
    EXPECT_TRUE(row.glyph()->configuration().animates);
    // What the preview does not set comes from the row's environment.
    host->environment().setReduceMotion(true);
    EXPECT_TRUE(preview.environment().reduceMotion());
}

// Checks that clicking a group's switch starts the group when it does not count as started, and
// stops its members when it does.
TEST_F(PartsTest, TheGroupSwitchStartsOrStopsByWhetherTheGroupCountsAsStarted) {
    auto api = makeItem("api");
    show({api});
    auto groupID = model->createGroup(api.id);
    ASSERT_TRUE(groupID);
    // A new group opens in rename mode; ending that mode keeps the name field from standing in for
    // the header.
    model->setRenamingID(std::nullopt);
    QCoreApplication::processEvents();
    GroupRowView* group = host->group(*groupID);
    ASSERT_NE(group, nullptr);
    // Running members, but not started as a group: the switch is off and starts it.
    EXPECT_FALSE(group->switchControl()->isOn());
    EXPECT_EQ(group->status(), "rodando");
    QTest::mouseClick(group->switchControl(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return model->activeGroupIDs().contains(*groupID); }));
    settle();
    ASSERT_TRUE(runUntil([&] { return host->group(*groupID)->switchControl()->isOn(); }));
    // api was already running, so starting the group marks it active without a start call to the
    // registry.
    EXPECT_TRUE(registry->started().empty());

    QTest::mouseClick(host->group(*groupID)->switchControl(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return registry->stopped() == std::vector<std::string>{api.id}; }));
    EXPECT_FALSE(model->activeGroupIDs().contains(*groupID));
}

// Covers a new group's rename field, the group menu's rename and delete entries, and the member
// menu's move and remove entries.
TEST_F(PartsTest, GroupMenusRenameDeleteMoveAndRemove) {
    auto api = makeItem("api");
    auto web = makeItem("web", ProcessCategory::node, 4300);
    show({api, web});
    auto groupID = model->createGroup(api.id);
    ASSERT_TRUE(groupID);
    QCoreApplication::processEvents();
    GroupRowView* group = host->group(*groupID);
    ASSERT_NE(group, nullptr);

    // A new group opens in rename mode; a blank name stores "Grupo".
    InlineNameField* field = group->nameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Novo grupo");
    // focusDelay is in milliseconds, while the timeline advances in seconds.
    timeline->advance(InlineNameField::focusDelay / 1000.0);
    ASSERT_TRUE(runUntil([&] { return field->hasFocus(); }));
    field->selectAll();
    // A name of only spaces counts as blank, and committing a blank name stores "Grupo".
    QTest::keyClicks(field, "   ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(model->groups().front().group.name, "Grupo");
    EXPECT_EQ(model->renamingID(), std::nullopt);
    EXPECT_EQ(group->nameField(), nullptr);
    EXPECT_EQ(group->findChild<ViewTextLine*>("name")->text(), "Grupo");

    // makeMenu with no parent leaves ownership with the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(group->makeMenu(nullptr));
    EXPECT_EQ(entries(*menu), (std::vector<std::string>{"rename", "deleteGroup"}));
    EXPECT_EQ(entry(*menu, "deleteGroup")->text(), "Excluir grupo");
    choose(entry(*menu, "rename"));
    EXPECT_EQ(model->renamingID(), group->key());
    ASSERT_NE(group->nameField(), nullptr);
    // Cancelling keeps the name.
    QTest::keyClick(group->nameField(), Qt::Key_Escape);
    EXPECT_EQ(model->renamingID(), std::nullopt);
    EXPECT_EQ(model->groups().front().group.name, "Grupo");

    model->add(web.id, *groupID);
    QCoreApplication::processEvents();
    ASSERT_EQ(group->row().members.size(), 2u);
    // Member lines exist only inside the unfolded member panel, so the group is expanded first.
    model->setExpandedID(group->key());
    auto lines = group->memberLines();
    ASSERT_EQ(lines.size(), 2u);
    // Members run: their glyphs show the idle phase.
    EXPECT_EQ(lines[0]->findChild<ProcessGlyph*>()->phase(), GlyphPhase::idle());

    std::unique_ptr<QMenu> first(group->makeMemberMenu(0, nullptr));
    std::unique_ptr<QMenu> last(group->makeMemberMenu(1, nullptr));
    // The first member cannot move up and the last cannot move down; the entries stay in place but
    // are disabled.
    EXPECT_EQ(entries(*first), (std::vector<std::string>{"moveUp", "moveDown", "-", "removeFromGroup"}));
    EXPECT_FALSE(entry(*first, "moveUp")->isEnabled());
    EXPECT_TRUE(entry(*first, "moveDown")->isEnabled());
    EXPECT_TRUE(entry(*last, "moveUp")->isEnabled());
    EXPECT_FALSE(entry(*last, "moveDown")->isEnabled());
    choose(entry(*first, "moveDown"));
    EXPECT_EQ(model->groups().front().group.memberIDs, (std::vector<std::string>{web.id, api.id}));
    // A new menu is built because the first menu was made for index 0 before the order changed.
    std::unique_ptr<QMenu> again(group->makeMemberMenu(0, nullptr));
    choose(entry(*again, "removeFromGroup"));
    EXPECT_EQ(model->groups().front().group.memberIDs, std::vector<std::string>{api.id});

    std::unique_ptr<QMenu> card(group->makeMenu(nullptr));
    choose(entry(*card, "deleteGroup"));
    EXPECT_TRUE(model->groups().empty());
}

// Checks that an expanded group without members unfolds its panel with no member lines and shows a
// hint instead.
TEST_F(PartsTest, AnEmptyExpandedGroupShowsTheHint) {
    show({});
    GroupRowView group(groupOf({}, false), host->context, host.get());
    model->setExpandedID(group.key());
    EXPECT_TRUE(group.memberPanel()->isUnfolded());
    EXPECT_TRUE(group.memberLines().empty());
    EXPECT_NE(group.findChild<QWidget*>("emptyHint"), nullptr);
}

// Checks that the suggestion bar shows the model's suggestion by name, and that its two buttons
// dismiss or pin it through the model and the store.
TEST_F(PartsTest, TheSuggestionBarPinsOrDismissesTheModelsSuggestion) {
    auto api = makeItem("api");
    auto web = makeItem("web", ProcessCategory::node, 4300);
    store = openStore();
    // api is seen on four days with a custom name that contains "&" and tag-like text, and web on
    // three. The bar must show that name verbatim, with no markup.
    store->update([&](StoredData& data) {
        data.history[api.id] = seen(api, {0, 1, 2, 3}, "Loja & <b>");
        data.history[web.id] = seen(web, {1, 2, 3});
    });
    show({});
    ASSERT_TRUE(model->suggestion());
    SuggestionBar bar(*model->suggestion(), viewContext());
    bar.resize(348, bar.sizeHint().height());
    bar.show();
    QCoreApplication::processEvents();
    auto sentence = bar.shownSentence();
    EXPECT_EQ(sentence.text, "Você roda Loja & <b> com frequência");
    EXPECT_EQ(sentence.text.mid(sentence.nameStart, sentence.nameLength), "Loja & <b>");

    // Dismissing records api's id in the store, and the model moves on to web.
    bar.findChild<PlainButton*>("dismissSuggestion")->click();
    EXPECT_EQ(store->data().dismissedSuggestions, std::set<std::string>{api.id});
    ASSERT_TRUE(model->suggestion());
    EXPECT_EQ(model->suggestion()->item.id(), web.id);

    // The bar does not follow the model by itself, so the new suggestion is handed to it.
    bar.setSuggestion(*model->suggestion());
    EXPECT_EQ(bar.shownSentence().text, "Você roda web com frequência");
    bar.findChild<PlainButton*>("acceptSuggestion")->click();
    ASSERT_TRUE(rowOf(web.id));
    EXPECT_TRUE(rowOf(web.id)->isPinned);
    EXPECT_EQ(model->suggestion(), std::nullopt);

    // Without a suggestion both buttons do nothing.
    auto before = store->data();
    bar.findChild<PlainButton*>("acceptSuggestion")->click();
    bar.findChild<PlainButton*>("dismissSuggestion")->click();
    EXPECT_EQ(store->data(), before);
}

// Checks the static sentence builder. The name lies between fixed leading and trailing text, and
// nameStart and nameLength mark the run drawn in semibold.
TEST_F(PartsTest, ALongSuggestionIsShortenedInItsMiddleOnOneLine) {
    QFont regular;
    regular.setPixelSize(12);
    QFont semibold = regular;
    semibold.setWeight(QFont::DemiBold);
    const QString name = "storybook do design system com um nome muito comprido";
    auto fits = SuggestionBar::sentence("Você roda ", "vite", " com frequência", regular, semibold, 400);
    EXPECT_EQ(fits.text, "Você roda vite com frequência");
    // "Você roda " is 10 characters, so the name starts at 10 and "vite" gives a length of 4.
    EXPECT_EQ(fits.nameStart, 10);
    EXPECT_EQ(fits.nameLength, 4);
    // At 280 pixels the long name does not fit and is cut in the middle with an ellipsis, while
    // the fixed text on both sides stays whole.
    auto cut = SuggestionBar::sentence("Você roda ", name, " com frequência", regular, semibold, 280);
    EXPECT_TRUE(cut.text.contains(QChar(0x2026)));
    EXPECT_TRUE(cut.text.startsWith("Você roda "));
    EXPECT_TRUE(cut.text.endsWith(" com frequência"));
    // The semibold run stays on what is left of the name, the ellipsis included.
    ASSERT_GE(cut.nameStart, 0);
    ASSERT_LE(cut.nameStart + cut.nameLength, cut.text.size());
    EXPECT_TRUE(cut.text.mid(cut.nameStart, cut.nameLength).contains(QChar(0x2026)));
    EXPECT_TRUE(cut.text.mid(cut.nameStart, cut.nameLength).startsWith("story"));
}

// Checks the shortening across widths 60 to 420 in steps of 15: the sentence always fits, is cut
// at most once, and leaves less than one character's width unused.
TEST_F(PartsTest, TheSuggestionIsShortenedOnlyAsMuchAsNeeded) {
    QFont regular;
    regular.setPixelSize(12);
    QFont semibold = regular;
    semibold.setWeight(QFont::DemiBold);
    const QString before = "Você roda ", after = " com frequência";
    // The last name is written with escapes, which is why the width below is measured per grapheme
    // rather than per QChar.
    const QString names[] = {
        "storybook do design system com um nome muito comprido",
        "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
        "vite",
        "cafe\u0301 \U0001F680 servidor de documentac\u0327a\u0303o interna",
    };
    for (const QString& name : names) {
        const QString full = before + name + after;
        // The widest character of the sentence, in semibold: one more kept character takes no more.
        double widest = 0;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, full);
        for (qsizetype at = 0, next = finder.toNextBoundary(); next >= 0; at = next, next = finder.toNextBoundary())
            widest = std::max(widest, QFontMetricsF(semibold).horizontalAdvance(full.mid(at, next - at)));
        for (int width = 60; width <= 420; width += 15) {
            SCOPED_TRACE(name.toStdString() + " in " + std::to_string(width));
            auto shown = SuggestionBar::sentence(before, name, after, regular, semibold, width);
            double drawn = SuggestionBar::width(shown, regular, semibold);
            // An uncut sentence must simply fit; the cut checks below do not apply.
            if (shown.text == full) {
                EXPECT_LE(drawn, width);
                continue;
            }
            // One sentence cut once in its middle, the two sides from the sentence's ends.
            ASSERT_EQ(shown.text.count(QChar(0x2026)), 1);
            qsizetype cut = shown.text.indexOf(QChar(0x2026));
            EXPECT_TRUE(full.startsWith(shown.text.left(cut)));
            EXPECT_TRUE(full.endsWith(shown.text.mid(cut + 1)));
            EXPECT_LE(std::abs(int(cut) - int(shown.text.size() - cut - 1)), 4) << "about as much kept on either side";
            // It fits, and what is left over would not hold another character.
            EXPECT_LE(drawn, width);
            // The leftover width must be below one more character, plus one pixel of rounding
            // slack.
            EXPECT_LT(width - drawn, widest + 1) << shown.text.toStdString();
            // The semibold run is on what is left of the name.
            QString bold = shown.text.mid(shown.nameStart, shown.nameLength);
            // At narrow widths the name may vanish entirely, which leaves the bold run empty.
            // Otherwise its part before the ellipsis must begin the name.
            EXPECT_TRUE(bold.isEmpty() || name.startsWith(bold.section(QChar(0x2026), 0, 0))) << bold.toStdString();
        }
    }
}

// Every "&" is doubled for both string types, so "&&" becomes "&&&&".
TEST(PlainTextTest, OutsideTextStaysPlain) {
    EXPECT_EQ(PlainText::menuTitle(QString("Loja & API")), "Loja && API");
    EXPECT_EQ(PlainText::menuTitle(std::string("&&")), "&&&&");
}

} // namespace
} // namespace ruvo::testing
