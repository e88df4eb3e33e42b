// The tray icon's quick actions over model states, the menu made of them and what choosing does.
#include "App/AppDelegate.h"
#include "App/QuickActionMenu.h"
#include "App/SettingsWindowController.h"

#include "ShellTestSupport.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using QuickActionMenu::Action;
using QuickActionMenu::Entry;
using QuickActionMenu::Mark;
using testing::makeItem;

// Turns entries into comparable strings: "-" for a separator, otherwise the title with " [on]", "
// [off]" or " [mixed]" for a mark and " (disabled)" when it can't be chosen; an entry with no mark
// gets no suffix.
std::vector<std::string> described(const std::vector<Entry>& entries) {
    std::vector<std::string> lines;
    for (const auto& entry : entries) {
        if (entry.separator) {
            lines.push_back("-");
            continue;
        }
        std::string line = entry.title;
        if (entry.mark == Mark::on) line += " [on]";
        if (entry.mark == Mark::off) line += " [off]";
        if (entry.mark == Mark::mixed) line += " [mixed]";
        if (!entry.enabled) line += " (disabled)";
        lines.push_back(line);
    }
    return lines;
}

// The id that makeItem gives an item of this name, so groups can list members by id.
std::string idOf(const std::string& name) { return makeItem(name).id; }

// Builds a session whose sessionID is the id plus "-link" and whose working directory ends in
// project; only an active session gets a process reference. The expected titles such as "shop:
// precisa de aprovação" carry that last folder name.
ClaudeSession session(const std::string& id, ClaudeSession::State state, const std::string& project, bool active) {
    ClaudeSession made(id, state);
    made.sessionID = id + "-link";
    made.workingDirectory = "/home/ana/work/" + project;
    if (active) made.process = ProcessReference{7000 + int32_t(id.size()), Date{1'600'000'000}};
    return made;
}

// Fixture whose scene rebuilds the store and the model on each call, so the table of cases can
// reuse one fixture instance.
class QuickActionMenuTest : public testing::ShellTest {
public:
    // A model over these reported items, sessions, stored groups and pins, refreshed once.
    AppModel& scene(std::vector<DetectedItem> items, std::vector<ClaudeSession> sessions = {},
                    std::vector<ItemGroup> groups = {}, std::vector<PinnedItem> pins = {}) {
        // Only the items and sessions go into the registry's snapshot; its other fields stay empty
        // or zero.
        registry->setSnapshot(RegistrySnapshot{std::move(items), {}, std::move(sessions), {}, 0, {}, {}});
        store = openStore();
        // Groups and pins are written to the freshly opened store before makeModel, so they are
        // already stored when the model is made.
        store->update([&](StoredData& data) {
            data.groups = groups;
            data.pinned = pins;
        });
        makeModel();
        // One refresh so the model holds the snapshot before the menu is built from it.
        refresh();
        return *model;
    }

    // The case lambdas receive the fixture, and this gives them the registry to set control
    // effects.
    testing::ScriptedRegistry& scripted() { return *registry; }

    // Fixed group ids, each named for the role its group plays in the group case; parse gets valid
    // literals, so the dereference holds.
    const Uuid shop = *Uuid::parse("11111111-1111-4111-8111-111111111111");
    const Uuid mixed = *Uuid::parse("22222222-2222-4222-8222-222222222222");
    const Uuid idle = *Uuid::parse("33333333-3333-4333-8333-333333333333");
    const Uuid empty = *Uuid::parse("44444444-4444-4444-8444-444444444444");
    const Uuid busy = *Uuid::parse("55555555-5555-4555-8555-555555555555");
};

TEST_F(QuickActionMenuTest, EntriesFollowTheModelInOrder) {
    struct Case {
        const char* name;
        std::function<AppModel&(QuickActionMenuTest&)> make;
        bool altDown;
        std::vector<std::string> expected;
    };
    // Every list of entries ends with a separator, add item and settings; with appends that tail
    // to the head each case expects.
    const std::vector<std::string> tail{"-", "Adicionar item…", "Ajustes…"};
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Case cases[] = {
        {"nothing at all: the running count comes first",
         [](QuickActionMenuTest& t) -> AppModel& { return t.scene({}); }, false,
         with({"0 rodando (disabled)", "Iniciar tudo (disabled)", "Parar tudo (disabled)"})},
        {"one running item", [](QuickActionMenuTest& t) -> AppModel& { return t.scene({makeItem("web")}); }, false,
         with({"1 rodando (disabled)", "Iniciar tudo (disabled)", "Parar tudo"})},
        {"Alt held: forcing in place of stopping",
         [](QuickActionMenuTest& t) -> AppModel& {
             return t.scene({makeItem("web"), makeItem("api")});
         },
         true, with({"2 rodando (disabled)", "Iniciar tudo (disabled)", "Forçar encerramento de tudo"})},
        {"Alt held with nothing running: forcing is disabled too",
         [](QuickActionMenuTest& t) -> AppModel& { return t.scene({}); }, true,
         with({"0 rodando (disabled)", "Iniciar tudo (disabled)", "Forçar encerramento de tudo (disabled)"})},
        {"an undo offer and a session waiting for approval, each followed by a separator",
         [](QuickActionMenuTest& t) -> AppModel& {
             // With effects on, the stop takes hold: the expectation shows an undo entry for 1
             // stopped item, a running count of 0 and starting enabled again.
             t.scripted().setControlEffects(true);
             AppModel& made =
                 t.scene({makeItem("web")}, {session("a", ClaudeSession::State::needsApproval, "shop", true),
                                             session("b", ClaudeSession::State::needsApproval, "old", false),
                                             session("c", ClaudeSession::State::working, "api", true)});
             // Of the three sessions, only the active one waiting for approval, "shop", gets an
             // entry: "old" has no process and "api" is working.
             EXPECT_TRUE(testing::finish(made.stopAll(std::nullopt, false)));
             return made;
         },
         false,
         with({"Desfazer: 1 parado", "-", "shop: precisa de aprovação", "-", "0 rodando (disabled)", "Iniciar tudo",
               "Parar tudo (disabled)"})},
        {"a session waiting for approval alone",
         [](QuickActionMenuTest& t) -> AppModel& {
             return t.scene({}, {session("a", ClaudeSession::State::needsApproval, "shop", true)});
         },
         false,
         with({"shop: precisa de aprovação", "-", "0 rodando (disabled)", "Iniciar tudo (disabled)",
               "Parar tudo (disabled)"})},
        {"groups: active on, partly running mixed, stopped off, changing disabled, empty left out",
         [](QuickActionMenuTest& t) -> AppModel& {
             // The registry keeps reporting the queue: its stop stays pending.
             t.scripted().setControlEffects(false);
             // Traced against the expectation: Loja's web and api were started, so on; Misto has
             // db running and cache stopped, so mixed; Parado holds only the stopped cache, so
             // off; Ocupado's queue has a pending stop, so off and disabled; Vazio is left out.
             // The count of 3 leaves out cache and queue.
             AppModel& made = t.scene({makeItem("web"), makeItem("api"), makeItem("db"), makeItem("queue"),
                                       testing::stopped(makeItem("cache"))},
                                      {},
                                      {ItemGroup(t.shop, "Loja", {idOf("web"), idOf("api")}),
                                       ItemGroup(t.mixed, "Misto", {idOf("db"), idOf("cache")}),
                                       ItemGroup(t.idle, "Parado", {idOf("cache")}), ItemGroup(t.empty, "Vazio", {}),
                                       ItemGroup(t.busy, "Ocupado", {idOf("queue")})});
             EXPECT_TRUE(testing::finish(made.startGroup(t.shop)));
             EXPECT_TRUE(testing::finish(made.stopGroup(t.busy)));
             // Only the group started through the model counts as active, even though Misto's db
             // also runs.
             EXPECT_EQ(made.activeGroupIDs(), std::set<Uuid>{t.shop});
             return made;
         },
         false,
         with({"Loja [on]", "Misto [mixed]", "Parado [off]", "Ocupado [off] (disabled)", "-", "3 rodando (disabled)",
               "Iniciar tudo", "Parar tudo"})},
        {"only empty groups: no entry, the separator all the same",
         [](QuickActionMenuTest& t) -> AppModel& { return t.scene({}, {}, {ItemGroup(t.empty, "Vazio", {})}); }, false,
         with({"-", "0 rodando (disabled)", "Iniciar tudo (disabled)", "Parar tudo (disabled)"})},
        {"a stopped item that cannot start again leaves starting disabled",
         [](QuickActionMenuTest& t) -> AppModel& {
             AppModel& made = t.scene({}, {}, {}, {PinnedItem(testing::stopped(testing::unstartable("cron")), {})});
             // The pinned item is listed as a row, yet starting all stays disabled because it
             // cannot start again.
             EXPECT_EQ(made.rows().size(), 1u);
             return made;
         },
         false, with({"0 rodando (disabled)", "Iniciar tudo (disabled)", "Parar tudo (disabled)"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own scene, and SCOPED_TRACE tags any failure with its name.
        AppModel& made = c.make(*this);
        EXPECT_EQ(described(QuickActionMenu::entries(made, c.altDown)), c.expected);
    }
}

TEST_F(QuickActionMenuTest, EntriesCarryWhatTheirActionNeeds) {
    AppModel& made = scene({makeItem("web")}, {session("a", ClaudeSession::State::needsApproval, "shop", true)},
                           {ItemGroup(shop, "Loja", {idOf("web")})});
    // Expected order here: the session entry, the separator after it, the group, then the running
    // count and the rest.
    auto entries = QuickActionMenu::entries(made, false);
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].action, Action::focusSession);
    // A session entry's argument is the session's sessionID, not its id.
    EXPECT_EQ(entries[0].argument, "a-link");
    EXPECT_EQ(entries[0].symbol, "exclamationmark.bubble");
    EXPECT_EQ(entries[2].action, Action::toggleGroup);
    // A group entry's argument is its uuid as a string, which the delegate parses back when
    // chosen.
    EXPECT_EQ(entries[2].argument, shop.string());
    EXPECT_EQ(entries[2].title, "Loja");
    EXPECT_EQ(entries.back().action, Action::settings);
    EXPECT_EQ(entries[entries.size() - 2].action, Action::addItem);
}

TEST_F(QuickActionMenuTest, EnglishTitles) {
    registry->setSnapshot(RegistrySnapshot{{makeItem("web")}, {}, {}, {}, 0, {}, {}});
    // Same single running item, with the model made for English titles.
    makeModel(Language::english);
    refresh();
    // The second argument asks for the quick actions and the third holds Alt, so the stop entry
    // reads "Force quit all"; a separator and quit always close the menu.
    EXPECT_EQ(described(QuickActionMenu::trayMenu(*model, true, true)),
              (std::vector<std::string>{"1 running (disabled)", "Start all (disabled)", "Force quit all", "-",
                                        "Add item…", "Settings…", "-", "Quit Ruvo"}));
    EXPECT_EQ(described(QuickActionMenu::trayMenu(*model, false, false)),
              (std::vector<std::string>{"Settings…", "-", "Quit Ruvo"}));
}

TEST_F(QuickActionMenuTest, TheTrayMenuCarriesTheQuickActionsOnlyWithTheTaskbarIcon) {
    AppModel& made = scene({makeItem("web")});
    // Without the quick actions the Portuguese tray menu is settings, a separator and quit.
    EXPECT_EQ(described(QuickActionMenu::trayMenu(made, false, false)),
              (std::vector<std::string>{"Ajustes…", "-", "Sair do Ruvo"}));
    auto quick = described(QuickActionMenu::entries(made, false));
    quick.insert(quick.end(), {"-", "Sair do Ruvo"});
    // With them, the tray menu is exactly entries() followed by a separator and quit.
    EXPECT_EQ(described(QuickActionMenu::trayMenu(made, true, false)), quick);
}

TEST_F(QuickActionMenuTest, TheMenuShowsMarksAndStatesAndChoosingRunsTheEntryOnce) {
    AppModel& made =
        scene({makeItem("web"), makeItem("db"), testing::stopped(makeItem("cache"))}, {},
              {ItemGroup(shop, "Loja", {idOf("web")}), ItemGroup(mixed, "Misto", {idOf("db"), idOf("cache")}),
               ItemGroup(idle, "Parado", {idOf("cache")})});
    ASSERT_TRUE(testing::finish(made.startGroup(shop)));
    ASSERT_EQ(made.activeGroupIDs(), std::set<Uuid>{shop});

    QMenu menu;
    std::vector<Entry> chosen;
    auto entries = QuickActionMenu::trayMenu(made, true, false);
    // fill gives one QAction per entry, separators included, and passes the entry to the callback
    // when chosen.
    QuickActionMenu::fill(menu, entries, [&](const Entry& entry) { chosen.push_back(entry); });
    auto actions = menu.actions();
    ASSERT_EQ(size_t(actions.size()), entries.size());
    // Looks actions up by their "key" property: groups by title, the running count by its
    // untranslated format string, not its shown text.
    auto byKey = [&](const QString& key) {
        for (QAction* action : actions)
            if (action->property("key").toString() == key) return action;
        return static_cast<QAction*>(nullptr);
    };
    QAction* loja = byKey("Loja");
    QAction* misto = byKey("Misto");
    QAction* parado = byKey("Parado");
    ASSERT_TRUE(loja && misto && parado);
    EXPECT_TRUE(loja->isCheckable() && loja->isChecked());
    EXPECT_TRUE(parado->isCheckable() && !parado->isChecked());
    // A mixed group is not checkable; it carries a "mixed" property and an icon in place of a
    // check state.
    EXPECT_FALSE(misto->isCheckable());
    EXPECT_TRUE(misto->property("mixed").toBool());
    EXPECT_FALSE(misto->icon().isNull());
    EXPECT_FALSE(byKey("%lld rodando")->isEnabled());
    EXPECT_EQ(byKey("Sair do Ruvo")->shortcut(), QKeySequence(QKeySequence::Quit));
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(actions[qsizetype(i)]->isSeparator(), entries[i].separator);

    // Triggering does not call back at once: the callback waits for the event loop, after the menu
    // has finished with the click.
    parado->trigger();
    EXPECT_TRUE(chosen.empty()) << "runs once the menu is done with the click";
    ASSERT_TRUE(testing::runUntil([&] { return chosen.size() == 1; }));
    EXPECT_EQ(chosen[0].action, Action::toggleGroup);
    EXPECT_EQ(chosen[0].argument, idle.string());
    byKey("%lld rodando")->trigger();
    QCoreApplication::processEvents();
    // Processing events after triggering the disabled count still leaves a single chosen entry.
    EXPECT_EQ(chosen.size(), 1u) << "the count does nothing";
}

// While the menu is open the stop entry follows Alt: its title, its key and what choosing it does; the menu is as
// wide as either title needs, and Alt does not close it.
TEST_F(QuickActionMenuTest, TheStopEntryFollowsAltWhileTheMenuIsOpen) {
    AppModel& made = scene({makeItem("web")});
    // Run once with the menu built with Alt up and once with it held, so both starting titles are
    // covered.
    for (bool builtWithAlt : {false, true}) {
        SCOPED_TRACE(builtWithAlt ? "built with Alt held" : "built with Alt up");
        QMenu menu;
        std::vector<Entry> chosen;
        QuickActionMenu::fill(menu, QuickActionMenu::trayMenu(made, true, builtWithAlt),
                              [&](const Entry& entry) { chosen.push_back(entry); });
        QuickActionMenu::keepOpenOnAlt(menu);
        auto stop = [&] {
            for (QAction* action : menu.actions())
                if (action->text() == "Parar tudo" || action->text() == "Forçar encerramento de tudo") return action;
            return static_cast<QAction*>(nullptr);
        };
        ASSERT_NE(stop(), nullptr);
        QAction* action = stop();
        menu.popup(QPoint(20, 20));
        ASSERT_TRUE(testing::runUntil([&] { return menu.isVisible(); }));
        // The width once shown, which every Alt change must keep.
        const int width = menu.width();

        struct Step {
            bool altDown;
            const char* title;
            Action action;
        };
        for (const Step& step : {Step{true, "Forçar encerramento de tudo", Action::forceStopAll},
                                 Step{false, "Parar tudo", Action::stopAll},
                                 Step{true, "Forçar encerramento de tudo", Action::forceStopAll}}) {
            // The key press and release check that Alt reaching the open menu does not close it;
            // setAltDown is what changes the stop entry.
            QTest::keyPress(&menu, Qt::Key_Alt, step.altDown ? Qt::AltModifier : Qt::NoModifier);
            QuickActionMenu::setAltDown(menu, step.altDown);
            QTest::keyRelease(&menu, Qt::Key_Alt, Qt::NoModifier);
            QCoreApplication::processEvents();
            EXPECT_TRUE(menu.isVisible()) << "Alt closed the menu";
            // The same QAction object is retitled and rekeyed in place, not swapped for another.
            EXPECT_EQ(stop(), action) << "the same entry, changed in place";
            EXPECT_EQ(action->text().toStdString(), step.title);
            EXPECT_EQ(action->property("key").toString().toStdString(), step.title);
            EXPECT_EQ(menu.width(), width) << "the menu keeps its size";
            // The minimum width already covers the size hint for either title, which is why the
            // width never moves.
            EXPECT_LE(menu.sizeHint().width(), menu.minimumWidth());
        }
        // Chosen as it reads at the click, also when the key changes before the action runs.
        action->trigger();
        // Alt goes up after the click but before the callback runs; the chosen entry is still the
        // forcing one, as it read at the click.
        QuickActionMenu::setAltDown(menu, false);
        ASSERT_TRUE(testing::runUntil([&] { return chosen.size() == 1; }));
        EXPECT_EQ(chosen[0].action, Action::forceStopAll);
        EXPECT_EQ(chosen[0].title, "Forçar encerramento de tudo");
        action->trigger();
        // Alt is now up, so the second click chooses stopping.
        ASSERT_TRUE(testing::runUntil([&] { return chosen.size() == 2; }));
        EXPECT_EQ(chosen[1].action, Action::stopAll);
        menu.hide();
    }
}

// Opened by the top right corner of the screen, as a tray there opens it, the menu lies on the screen at once and
// while Alt turns its stop entry into the longer one and back: it is placed at the width it shows.
TEST_F(QuickActionMenuTest, TheMenuOpensAtTheWidthItShowsAndStaysOnTheScreenWithAlt) {
    registry->setSnapshot(RegistrySnapshot{{makeItem("web")}, {}, {}, {}, 0, {}, {}});
    // Available geometry of the primary screen, the area the placed menu must stay inside.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    auto printed = [](const QRect& rect) {
        return ::testing::PrintToString(std::vector<int>{rect.x(), rect.y(), rect.width(), rect.height()});
    };
    for (Language language : {Language::portuguese, Language::english}) {
        makeModel(language);
        refresh();
        for (bool builtWithAlt : {false, true}) {
            SCOPED_TRACE(std::string(language == Language::english ? "English" : "Portuguese") +
                         (builtWithAlt ? ", built with Alt held" : ", built with Alt up"));
            QMenu menu;
            auto fill = [&] {
                menu.clear();
                QuickActionMenu::fill(menu, QuickActionMenu::trayMenu(*model, true, builtWithAlt), [](const Entry&) {});
            };
            fill();
            // After fill, the minimum width equals the size hint, so the menu is placed at the
            // width it will show.
            EXPECT_EQ(menu.sizeHint().width(), menu.minimumWidth()) << "measured narrower than it shows";
            // Filled anew as it opens, as the tray icon's menu is.
            QObject::connect(&menu, &QMenu::aboutToShow, &menu, fill);
            QuickActionMenu::keepOpenOnAlt(menu);
            // Opened at the top right corner, where the menu must open leftwards and downwards to
            // stay on the screen.
            menu.popup(QPoint(area.right(), area.top()));
            ASSERT_TRUE(testing::runUntil([&] { return menu.isVisible(); }));
            const QRect placed = menu.geometry();
            EXPECT_TRUE(area.contains(placed)) << printed(placed) << " off " << printed(area);
            // Alt flips to the other state and back; neither the position nor the size may change.
            for (bool altDown : {!builtWithAlt, builtWithAlt}) {
                QuickActionMenu::setAltDown(menu, altDown);
                QCoreApplication::processEvents();
                EXPECT_EQ(menu.geometry(), placed) << printed(menu.geometry());
            }
            menu.hide();
        }
    }
}

// The delegate acts on the entries: groups start or stop by their state when chosen, a group gone since
// the menu was built does nothing, and the settings entry opens the settings window.
using QuickActionDelegateTest = QuickActionMenuTest;

TEST_F(QuickActionDelegateTest, ChosenGroupsStartOrStopAndTheSettingsEntryOpensTheWindow) {
    // Effects on, so starting and stopping through the registry change what it reports.
    registry->setControlEffects(true);
    scene({makeItem("web"), testing::stopped(makeItem("cache"))}, {},
          {ItemGroup(shop, "Loja", {idOf("web")}), ItemGroup(idle, "Parado", {idOf("cache")})});
    // The model moves into the delegate and is reached again through delegate->model().
    launch(std::move(model));
    AppModel& made = delegate->model();

    auto entry = [](Action action, std::string argument) {
        Entry made;
        made.action = action;
        made.argument = std::move(argument);
        return made;
    };
    Entry start = entry(Action::toggleGroup, idle.string());
    // The Parado group is stopped, so toggling it starts its only member, cache.
    delegate->performQuickAction(start);
    EXPECT_TRUE(testing::runUntil([&] { return registry->started() == std::vector<std::string>{idOf("cache")}; }));

    Entry gone = start;
    gone.argument = Uuid::random().string();
    // A well-formed id of no group, then an argument that is no uuid: neither may start or stop
    // anything, as the started list checked below shows.
    delegate->performQuickAction(gone);
    Entry malformed = start;
    malformed.argument = "not a uuid";
    delegate->performQuickAction(malformed);

    ASSERT_TRUE(testing::finish(made.startGroup(shop)));
    ASSERT_TRUE(made.activeGroupIDs().contains(shop));
    // Loja is active, so toggling it stops web rather than starting anything.
    delegate->performQuickAction(entry(Action::toggleGroup, shop.string()));
    EXPECT_TRUE(testing::runUntil([&] { return !registry->stopped().empty(); }));
    EXPECT_EQ(registry->started(), std::vector<std::string>{idOf("cache")});

    // The settings window exists only after the settings entry is chosen, and then it is visible.
    EXPECT_EQ(delegate->settingsWindow().window(), nullptr);
    delegate->performQuickAction(entry(Action::settings, {}));
    ASSERT_NE(delegate->settingsWindow().window(), nullptr);
    EXPECT_TRUE(delegate->settingsWindow().window()->isVisible());
}

} // namespace
} // namespace ruvo
