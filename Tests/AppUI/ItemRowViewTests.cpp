/*
 * Checks ItemRowView end to end. It covers the run switch, including forced stops while Alt is
 * held, the detail line and its uptime on the fake clock, pausing while hidden, and the force
 * offer after a long stop. It also covers the error line, layout spacing, exclusive expansion,
 * inline rename, grouping by drag and drop, link focus on hover, accessible actions, and the
 * list's reuse of row widgets. The ItemRowTest fixture adds clicking helpers, a synthetic drop and
 * stored pins. Tests change the fake registry or clock, turn the event loop, and read back rows,
 * the model, the store and the registry's records.
 */
#include "ViewTestSupport.h"

#include "AppUI/Support/ViewEnvironment.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/ErrorLine.h"
#include "AppUI/Views/InlineNameField.h"
#include "AppUI/Views/ItemDetailView.h"
#include "AppUI/Views/LinkAnchorKey.h"
#include "AppUI/Views/MiniSwitch.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/UnfoldingPanel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

using Phase = AppModel::Phase;

class ItemRowTest : public ViewTest {
protected:
    // The ASSERT returns only from this helper; the calling test keeps running after a missing
    // widget is reported.
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    void clickMainLine(ItemRowView& row) {
        auto* line = row.findChild<QWidget*>("mainLine");
        ASSERT_NE(line, nullptr);
        // Between the texts and the switch: a place that is neither button.
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() - 60, line->height() / 2));
    }
    QString detailOf(ItemRowView& row) { return row.findChild<ViewTextLine*>("detail")->text(); }
    // Sends a drop of `text` to the widget as a real drop would arrive; whether it was taken.
    bool dropText(QWidget& target, const QString& text) {
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &drop);
        return drop.isAccepted();
    }
    // A stored, listed pin made of the item.
    void pinned(const DetectedItem& item, std::optional<std::string> customName = std::nullopt) {
        // The store is opened on first use, so several pins in one test land in the same store.
        if (!store) store = openStore();
        PinnedItem pin(item, std::move(customName));
        pin.isListed = true;
        store->update([&](StoredData& data) { data.pinned.push_back(pin); });
    }
};

// Covers starting and stopping from the switch, a start held pending at the registry, and forced
// stops from both the switch and the glyph while the environment reports forcing.
TEST_F(ItemRowTest, TheSwitchStartsAndStopsAndForcesWhileAltIsHeld) {
    auto api = makeItem("api");
    auto web = makeItem("web", ProcessCategory::node, 4300);
    pinned(stopped(api));
    registry->setControlEffects(true);
    show({web});
    ASSERT_EQ(rowView(api.id).row().phase, Phase::stopped());
    EXPECT_FALSE(rowView(api.id).switchControl()->isOn());
    EXPECT_TRUE(rowView(web.id).switchControl()->isOn());
    EXPECT_EQ(rowView(api.id).controlHelp(), "Iniciar");
    EXPECT_EQ(rowView(web.id).controlHelp(), "Parar · segure Alt para forçar");

    // Held at the registry, the start stays pending: the spinner stands where the switch was.
    registry->holdControl(true);
    click(rowView(api.id).switchControl());
    ASSERT_TRUE(runUntil([&] { return registry->started() == std::vector<std::string>{api.id}; }));
    ASSERT_TRUE(runUntil([&] { return rowView(api.id).row().phase.kind() == Phase::Kind::starting; }));
    EXPECT_FALSE(rowView(api.id).switchControl()->isVisibleTo(&rowView(api.id)));
    EXPECT_TRUE(rowView(api.id).findChild<QWidget*>("spinner")->isVisibleTo(&rowView(api.id)));
    EXPECT_FALSE(rowView(api.id).findChild<QWidget*>("glyphButton")->isEnabled());
    EXPECT_EQ(detailOf(rowView(api.id)), "Iniciando…");
    registry->holdControl(false);
    settle();

    click(rowView(web.id).switchControl());
    ASSERT_TRUE(runUntil([&] { return registry->stopped() == std::vector<std::string>{web.id}; }));
    settle();

    // With Alt held (the popover's monitor says so through the environment) a stop is forced, from
    // the switch and from the glyph alike; the switch turns red while pointed at.
    auto db = makeItem("db", ProcessCategory::database, 4400);
    auto cache = makeItem("cache", ProcessCategory::database, 4500);
    registry->setItems({db, cache});
    refresh();
    host->environment().setForcing(true);
    auto& dbRow = rowView(db.id);
    // A synthetic enter event gives the row its hover state, which is when the red tint applies.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QCoreApplication::sendEvent(&dbRow, &enter);
    EXPECT_TRUE(dbRow.switchControl()->tint().has_value());
    EXPECT_EQ(dbRow.controlHelp(), "Forçar encerramento");
    EXPECT_EQ(dbRow.switchControl()->toolTip(), "Forçar encerramento");
    click(dbRow.switchControl());
    click(rowView(cache.id).findChild<QWidget*>("glyphButton"));
    ASSERT_TRUE(runUntil([&] { return registry->stopped().size() == 3; }));
    // The two forced stops run side by side, in either order.
    auto stops = registry->stopped();
    std::sort(stops.begin() + 1, stops.end());
    std::vector<std::string> expected{web.id, db.id + "!", cache.id + "!"};
    std::sort(expected.begin() + 1, expected.end());
    EXPECT_EQ(stops, expected);

    // Released, the look goes back.
    host->environment().setForcing(false);
    EXPECT_FALSE(dbRow.switchControl()->tint().has_value());
}

// Without a launch spec, a stopped row cannot start from its switch, but the glyph button stays
// enabled.
TEST_F(ItemRowTest, AStoppedItemThatCannotStartHasADisabledSwitchButAGlyphThatStillAsks) {
    auto api = makeItem("api");
    api.launch.reset();
    show({api});
    auto row = *rowOf(api.id);
    row.phase = Phase::stopped();
    ItemRowView view(row, host->context, host.get());
    view.show();
    EXPECT_FALSE(view.switchControl()->isEnabled());
    EXPECT_TRUE(view.findChild<QWidget*>("glyphButton")->isEnabled());
}

// Checks that the detail line shows only the first port and the uptime in whole minutes, that the
// uptime ticks with the clock, and that refreshes with no change to this row do not update it.
TEST_F(ItemRowTest, DetailLineShowsTheFirstPortAndTheUptime) {
    auto api = makeItem("api");
    api.ports = {3000, 3001};
    api.startDate = clock->now().adding(-5 * 60 - 20);
    auto bare = makeItem("bare", ProcessCategory::server, 4301);
    bare.startDate.reset();
    show({api, bare});
    EXPECT_EQ(detailOf(rowView(api.id)), ":3000 · 5 min");
    EXPECT_EQ(detailOf(rowView(bare.id)), "");
    EXPECT_EQ(rowView(api.id).switchControl()->accessibleValue(), ":3000 · 5 min");

    // The uptime follows the clock by itself (5 min 20 s in, the sixth minute comes 40 s later); a refresh that
    // changes nothing tells nobody, and one that changes another row leaves this one untouched.
    clock->advance(39);
    EXPECT_EQ(detailOf(rowView(api.id)), ":3000 · 5 min");
    clock->advance(1);
    EXPECT_EQ(detailOf(rowView(api.id)), ":3000 · 6 min");
    clock->advance(20);
    refresh();
    EXPECT_EQ(detailOf(rowView(api.id)), ":3000 · 6 min");
    bare.ports = {9000};
    registry->setItems({api, bare});
    refresh();
    EXPECT_EQ(detailOf(rowView(api.id)), ":3000 · 6 min");
    // updateCount stays 0 because neither the uptime ticks nor another row's change count as
    // updates to this row.
    EXPECT_EQ(rowView(api.id).updateCount(), 0);
}

// Checks the static delay until the uptime text next changes. The text changes every minute
// counted from the start, and every hour once a day has passed.
TEST(ItemRowUptime, ChangesOnTheMinuteOfTheStartAndOnTheHourAfterADay) {
    const Date start{1'700'000'000};
    struct Case {
        double elapsed;
        double untilChange;
    };
    // Worked cases: 320 s is 20 s past minute 5, so 40 s remain. 90061 s is 61 s past the 25-hour
    // mark, so 3600 − 61 = 3539. −30 s must reach 60 s elapsed, so 90 s remain.
    const Case cases[] = {
        {0, 60},
        {20, 40},
        {59.5, 0.5},
        {60, 60},
        {320, 40},
        {3599, 1},
        {3600, 60},
        {86399, 1},
        {86400, 3600},
        {90000, 3600},
        {90061, 3539},
        // A start a little ahead of the clock reads "now" until its first minute.
        {-30, 90},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ItemRowView::nextUptimeChange(start, start.adding(c.elapsed)), c.untilChange) << c.elapsed;
}

// Checks that the uptime ticks in the line, the detail panel and the drag text together, stops
// waiting on the clock while hidden, and catches up when shown again.
TEST_F(ItemRowTest, TheUptimeFollowsTheClockWhileShownAndWaitsWhileHidden) {
    auto api = makeItem("api");
    api.ports = {3000};
    api.startDate = clock->now().adding(-(59 * 60 + 30));
    show({api});
    auto& row = rowView(api.id);
    // Expanded so that the detail panel exists and shows its own uptime fact.
    model->setExpandedID(api.id);
    auto detailPanelShows = [&](const QString& text) {
        for (auto* line : row.detailView()->findChildren<ViewTextLine*>())
            if (line->text() == text) return true;
        return false;
    };
    EXPECT_EQ(detailOf(row), ":3000 · 59 min");
    EXPECT_TRUE(detailPanelShows("59 min"));

    // The hour turns 30 s later, in the line, the panel's "Ativo há" and what a drag would show alike.
    clock->advance(30);
    EXPECT_EQ(detailOf(row), ":3000 · 1 h 0 min");
    EXPECT_TRUE(detailPanelShows("1 h 0 min"));
    EXPECT_EQ(row.detailText(), ":3000 · 1 h 0 min");
    EXPECT_EQ(row.updateCount(), 0);

    // Hidden, the row waits for nothing; shown again, it is up to date at once and follows on.
    const auto waiting = clock->pendingPauses();
    host->hide();
    EXPECT_EQ(clock->pendingPauses(), waiting - 1);
    clock->advance(150);
    EXPECT_EQ(detailOf(row), ":3000 · 1 h 0 min");
    host->show();
    // The row showed 60:00 when hidden, and 150 s later it is 62:30. On showing, the text jumps
    // straight to "1 h 2 min", and 30 s later reaches 63:00.
    EXPECT_EQ(detailOf(row), ":3000 · 1 h 2 min");
    EXPECT_EQ(clock->pendingPauses(), waiting);
    clock->advance(30);
    EXPECT_EQ(detailOf(row), ":3000 · 1 h 3 min");

    // A row that stops shows no uptime and waits for none; running again it follows its new start.
    auto stopping = row.row();
    stopping.phase = AppModel::Phase::stopped();
    row.setRow(stopping);
    EXPECT_EQ(clock->pendingPauses(), waiting - 1);
    auto running = stopping;
    running.phase = AppModel::Phase::running();
    running.item.startDate = clock->now().adding(-10);
    row.setRow(running);
    // A start 10 s ago reads "agora" until a full minute has passed: 50 s later is 60 s, which
    // gives "1 min".
    EXPECT_EQ(detailOf(row), ":3000 · agora");
    clock->advance(50);
    EXPECT_EQ(detailOf(row), ":3000 · 1 min");
}

// Checks that the force offer appears only once a stop has lasted 1.5 s without a break, that it
// forces the pending stop, and that a shorter stop never shows it.
TEST_F(ItemRowTest, TheForceOfferShowsAfterAnUninterruptedStopOfOneAndAHalfSeconds) {
    auto api = makeItem("api");
    pinned(stopped(api));
    registry->setControlEffects(true);
    show({api});
    auto& row = rowView(api.id);
    registry->holdControl(true);
    click(row.switchControl());
    ASSERT_TRUE(runUntil([&] { return row.row().phase.kind() == Phase::Kind::stopping; }));
    ASSERT_TRUE(runUntil([&] { return registry->stopped().size() == 1; }));
    EXPECT_EQ(detailOf(row), "Parando…");
    EXPECT_FALSE(row.switchControl()->isEnabled());
    EXPECT_FALSE(row.findChild<QWidget*>("glyphButton")->isEnabled());

    // At 1.4 s the offer is still hidden, and at 1.5 s it shows; each advance is followed by an
    // event turn so the row can react.
    clock->advance(1.4);
    QCoreApplication::processEvents();
    EXPECT_FALSE(row.offersForce());
    EXPECT_FALSE(row.findChild<QWidget*>("forceOffer")->isVisibleTo(&row));
    clock->advance(0.1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(row.offersForce());
    EXPECT_TRUE(row.findChild<QWidget*>("forceOffer")->isVisibleTo(&row));

    // "Forçar agora" forces the pending stop.
    click(row.findChild<PlainButton*>("forceNow"));
    ASSERT_TRUE(runUntil([&] { return registry->stopped().size() == 2; }));
    EXPECT_EQ(registry->stopped(), (std::vector<std::string>{api.id, api.id + "!"}));
    registry->holdControl(false);
    // Waits until the registry has answered both the held stop and the forced one before expecting
    // the stopped phase.
    ASSERT_TRUE(runUntil([&] { return registry->controlAnswered() == 2; }));
    ASSERT_TRUE(runUntil([&] { return row.row().phase == Phase::stopped(); }));
    settle();
    EXPECT_FALSE(row.offersForce());
    EXPECT_FALSE(row.findChild<QWidget*>("forceOffer")->isVisibleTo(&row));

    // A stop that ends within 1.5 s never offers; a later one counts again from its own start.
    registry->setItems({api});
    refresh();
    registry->holdControl(true);
    ASSERT_TRUE(runUntil([&] { return row.row().phase == Phase::running(); }));
    click(row.switchControl());
    ASSERT_TRUE(runUntil([&] { return row.row().phase.kind() == Phase::Kind::stopping; }));
    ASSERT_TRUE(runUntil([&] { return registry->stopped().size() == 3; }));
    // This stop ends after 1.0 s. Another 1.0 s later, 2.0 s after it began, the offer must still
    // not show, because the stop's end cancelled its timer.
    clock->advance(1.0);
    registry->holdControl(false);
    ASSERT_TRUE(runUntil([&] { return row.row().phase == Phase::stopped(); }));
    settle();
    clock->advance(1.0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(row.offersForce());
}

// Checks that a failed start unfolds an error line with the model's message and a log action, and
// that dismissing clears only that row's error.
TEST_F(ItemRowTest, TheErrorLineShowsTheModelsErrorOpensTheLogAndIsDismissed) {
    fake("xdg-open");
    auto api = makeItem("api");
    auto web = makeItem("web", ProcessCategory::node, 4300);
    pinned(stopped(api));
    pinned(stopped(web));
    // Both starts fail, so two rows hold errors and the dismiss below can be shown to touch one
    // only.
    registry->failStarts({api.id, web.id});
    show({});
    click(rowView(api.id).switchControl());
    click(rowView(web.id).switchControl());
    ASSERT_TRUE(runUntil([&] { return rowView(api.id).errorLine() && rowView(web.id).errorLine(); }));
    auto& row = rowView(api.id);
    EXPECT_TRUE(row.errorPanel()->isUnfolded());
    EXPECT_EQ(row.errorLine()->findChild<ViewTextLine*>("errorMessage")->text(), "Não foi possível iniciar");
    auto* action = row.errorLine()->findChild<PlainButton*>("errorAction");
    ASSERT_TRUE(action->isVisibleTo(row.errorLine()));
    EXPECT_EQ(action->title(), "Ver log");

    // The log does not exist yet: its folder opens.
    click(action);
    ASSERT_TRUE(runUntil([&] { return !recorded().empty(); }));
    EXPECT_EQ(recorded(), (std::vector<std::string>{"xdg-open", folder / "logs"}));

    // Dismissing clears this row's error only.
    click(row.errorLine()->findChild<PlainButton*>("dismissError"));
    EXPECT_EQ(rowOf(api.id)->error, std::nullopt);
    EXPECT_TRUE(rowOf(web.id)->error.has_value());
    EXPECT_FALSE(row.errorPanel()->isUnfolded());
    // The folded panel keeps its error line until the timeline has run, and then lets it go.
    timeline->advance(1);
    EXPECT_TRUE(runUntil([&] { return row.errorLine() == nullptr; }));
    EXPECT_TRUE(rowView(web.id).errorPanel()->isUnfolded());
}

// Checks the main line's fixed geometry and the error line's spacing. QRect::right() is inclusive,
// hence the − 1 terms.
TEST_F(ItemRowTest, TheMainLineAndTheErrorLineKeepTheirPaddingsAndSpacings) {
    auto api = makeItem("api");
    show({api});
    auto& row = rowView(api.id);
    auto at = [&](const QWidget* part) { return QRect(part->mapTo(&row, QPoint(0, 0)), part->size()); };
    QRect glyph = at(row.findChild<QWidget*>("glyphButton"));
    QRect title = at(row.findChild<ViewTextLine*>("title")->parentWidget());
    QRect control = at(row.switchControl());
    // The glyph is 20 × 20 at x 8 and centred vertically, so the title starts at 8 + 20 + 10 = 38.
    EXPECT_EQ(glyph, QRect(8, (row.findChild<QWidget*>("mainLine")->height() - 20) / 2, 20, 20));
    EXPECT_EQ(title.left(), 8 + 20 + 10);
    EXPECT_EQ(control.right(), row.width() - 1 - 8);
    // The flexible space of at least 8 points stands between two spacings of 10.
    EXPECT_EQ(control.left() - title.right() - 1, 10 + 8 + 10);

    // A separator dot keeps its own narrow width; message, dot and link are 5 points apart.
    ErrorLine line(AppModel::RowError{"Falhou", AppModel::ErrorAction::openLog("/x.log")}, api.id, viewContext());
    line.resize(300, line.sizeHint().height());
    line.show();
    QCoreApplication::processEvents();
    const auto parts = line.findChildren<ViewTextLine*>();
    ASSERT_EQ(parts.size(), 2);
    ViewTextLine* message = line.findChild<ViewTextLine*>("errorMessage");
    ViewTextLine* dot = parts[0] == message ? parts[1] : parts[0];
    auto* link = line.findChild<PlainButton*>("errorAction");
    EXPECT_EQ(dot->width(), dot->sizeHint().width());
    EXPECT_EQ(dot->x() - message->geometry().right() - 1, 5);
    EXPECT_EQ(link->x() - dot->geometry().right() - 1, 5);
}

// Checks the labels of the error actions in both languages, the line without an action, and what
// the show-process and force-stop actions do.
TEST_F(ItemRowTest, ErrorLineActionsAndTheirTitles) {
    auto api = makeItem("api");
    auto holder = makeItem("holder", ProcessCategory::database, 4301);
    show({api, holder});
    using ErrorAction = AppModel::ErrorAction;
    EXPECT_EQ(ErrorLine::label(ErrorAction::showItem("x"), Language::portuguese), "Ver processo");
    EXPECT_EQ(ErrorLine::label(ErrorAction::openLog("/x.log"), Language::portuguese), "Ver log");
    EXPECT_EQ(ErrorLine::label(ErrorAction::forceStop("x"), Language::portuguese), "Forçar encerramento");
    EXPECT_EQ(ErrorLine::label(ErrorAction::showItem("x"), Language::english), "Show process");

    // Without an action only the message and the dismiss button show.
    ErrorLine bare(AppModel::RowError{"Falhou", std::nullopt}, api.id, viewContext());
    EXPECT_FALSE(bare.findChild<PlainButton*>("errorAction")->isVisibleTo(&bare));
    EXPECT_TRUE(bare.findChild<PlainButton*>("dismissError")->isVisibleTo(&bare));

    // "Ver processo" opens the holder's panel and closes the one open before.
    model->setExpandedID(api.id);
    // perform runs the action carried by the error, here expanding the holder's row, which closes
    // api's panel.
    ErrorLine busy(AppModel::RowError{"Porta 3000 ocupada", ErrorAction::showItem(holder.id)}, api.id, viewContext());
    busy.perform(*busy.error().action);
    EXPECT_EQ(model->expandedID(), holder.id);
    EXPECT_FALSE(rowView(api.id).isExpanded());
    EXPECT_TRUE(rowView(holder.id).isExpanded());

    // "Forçar encerramento" forces the stop.
    ErrorLine failed(AppModel::RowError{"Não foi possível parar", ErrorAction::forceStop(api.id)}, api.id,
                     viewContext());
    failed.perform(*failed.error().action);
    ASSERT_TRUE(runUntil([&] { return !registry->stopped().empty(); }));
    EXPECT_EQ(registry->stopped(), std::vector<std::string>{api.id + "!"});
}

// Checks that only one item or group row is expanded at a time, that the expanded item gets the
// model's usage sample, and that a folded panel frees its detail view once the spring has run.
TEST_F(ItemRowTest, ExpansionIsExclusiveAcrossItemAndGroupRows) {
    auto api = makeItem("api");
    auto web = makeItem("web", ProcessCategory::node, 4300);
    // Only api has a usage sample, which the model fetches once api is expanded.
    registry->setUsage(api.id, ResourceUsage{12.5, 64ull * 1024 * 1024});
    show({api, web});
    auto groupID = model->createGroup(web.id);
    ASSERT_TRUE(groupID);
    model->setRenamingID(std::nullopt);
    QCoreApplication::processEvents();
    GroupRowView* group = host->group(*groupID);
    ASSERT_NE(group, nullptr);

    clickMainLine(rowView(api.id));
    EXPECT_EQ(model->expandedID(), api.id);
    EXPECT_TRUE(rowView(api.id).detailPanel()->isUnfolded());
    ASSERT_TRUE(runUntil([&] { return model->usage().has_value(); }));
    ASSERT_NE(rowView(api.id).detailView(), nullptr);
    EXPECT_EQ(rowView(api.id).detailView()->usage(), model->usage());

    clickMainLine(rowView(web.id));
    EXPECT_EQ(model->expandedID(), web.id);
    EXPECT_FALSE(rowView(api.id).detailPanel()->isUnfolded());
    EXPECT_TRUE(rowView(web.id).detailPanel()->isUnfolded());

    auto* header = group->findChild<QWidget*>("header");
    // The header is clicked 60 pixels from its right edge, clear of the group's switch.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->width() - 60, header->height() / 2));
    EXPECT_EQ(model->expandedID(), group->key());
    EXPECT_TRUE(group->memberPanel()->isUnfolded());
    EXPECT_FALSE(rowView(web.id).detailPanel()->isUnfolded());

    clickMainLine(rowView(api.id));
    EXPECT_FALSE(group->memberPanel()->isUnfolded());
    // A second click on the expanded row folds it, which leaves nothing expanded.
    clickMainLine(rowView(api.id));
    EXPECT_EQ(model->expandedID(), std::nullopt);
    EXPECT_FALSE(rowView(api.id).detailPanel()->isUnfolded());
    // The folded panel lets its content go once the spring has run.
    EXPECT_NE(rowView(api.id).detailView(), nullptr);
    timeline->advance(1);
    EXPECT_TRUE(runUntil([&] { return rowView(api.id).detailView() == nullptr; }));

    // Clicks on the switch and the glyph do not expand.
    click(rowView(web.id).switchControl());
    EXPECT_EQ(model->expandedID(), std::nullopt);
}

// Checks inline renaming: the title gives way to a field, focus arrives after a delay, Return
// commits a trimmed name, Escape keeps the old one, and one rename ends another.
TEST_F(ItemRowTest, RenameTakesFocusCommitsOnReturnCancelsOnEscapeOneRowAtATime) {
    auto api = makeItem("api");
    auto web = makeItem("web", ProcessCategory::node, 4300);
    show({api, web});
    auto& row = rowView(api.id);
    model->setRenamingID(api.id);
    InlineNameField* field = row.nameField();
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(row.findChild<ViewTextLine*>("title")->isVisibleTo(&row));
    EXPECT_EQ(field->text(), "api");
    EXPECT_EQ(field->placeholderText(), "Nome");
    // The field takes the focus once its delay has passed on the views' clock.
    QCoreApplication::processEvents();
    // Focus waits for the timeline, not the event loop, so a turn of events alone does not give
    // it.
    EXPECT_FALSE(field->hasFocus());
    timeline->advance(InlineNameField::focusDelay / 1000.0);
    ASSERT_TRUE(runUntil([&] { return field->hasFocus(); }));

    field->selectAll();
    // The surrounding spaces are trimmed before storing, giving "Loja web".
    QTest::keyClicks(field, "  Loja web  ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(model->renamingID(), std::nullopt);
    EXPECT_EQ(rowOf(api.id)->title, "Loja web");
    EXPECT_EQ(row.findChild<ViewTextLine*>("title")->text(), "Loja web");
    EXPECT_EQ(row.nameField(), nullptr);
    EXPECT_TRUE(row.findChild<ViewTextLine*>("title")->isVisibleTo(&row));

    // Escape keeps the name.
    model->setRenamingID(api.id);
    field = row.nameField();
    timeline->advance(InlineNameField::focusDelay / 1000.0);
    ASSERT_TRUE(runUntil([&] { return field->hasFocus(); }));
    field->selectAll();
    QTest::keyClicks(field, "outro");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(model->renamingID(), std::nullopt);
    EXPECT_EQ(rowOf(api.id)->title, "Loja web");

    // A rename begun on another row ends this one, and this field's loss of focus leaves it be.
    model->setRenamingID(api.id);
    timeline->advance(InlineNameField::focusDelay / 1000.0);
    ASSERT_TRUE(runUntil([&] { return row.nameField() && row.nameField()->hasFocus(); }));
    // Starting a rename on web removes api's field. Its loss of focus must not cancel the new
    // rename, so renamingID stays on web.
    model->setRenamingID(web.id);
    QCoreApplication::processEvents();
    EXPECT_EQ(row.nameField(), nullptr);
    ASSERT_NE(rowView(web.id).nameField(), nullptr);
    timeline->advance(InlineNameField::focusDelay / 1000.0);
    ASSERT_TRUE(runUntil([&] { return rowView(web.id).nameField()->hasFocus(); }));
    EXPECT_EQ(model->renamingID(), web.id);

    // Moving the focus away after the field had it cancels.
    QLineEdit elsewhere(host.get());
    elsewhere.show();
    elsewhere.setFocus();
    EXPECT_EQ(model->renamingID(), std::nullopt);
    EXPECT_EQ(rowOf(web.id)->title, "web");
}

// Checks on a bare InlineNameField, built with its text, commit and cancel callbacks, language and
// timeline, that losing focus cancels only once the field has held focus.
TEST_F(ItemRowTest, ALossOfFocusBeforeTheFieldHadItEndsNothing) {
    bool cancelled = false;
    QWidget window;
    InlineNameField field(
        "x", [](const std::string&) {}, [&] { cancelled = true; }, Language::portuguese, *timeline, &window);
    QLineEdit other(&window);
    window.show();
    other.setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(field.hadFocus());
    EXPECT_FALSE(cancelled);
    timeline->advance(InlineNameField::focusDelay / 1000.0);
    ASSERT_TRUE(runUntil([&] { return field.hasFocus(); }));
    other.setFocus();
    EXPECT_TRUE(cancelled);
}

// Checks that dropping one row's id on another row makes a new group, that dropping on a group
// adds the first line's item, and that anything else is refused.
TEST_F(ItemRowTest, DropsGroupTwoRowsAndAddToGroupsAndRefuseTheRest) {
    auto api = makeItem("api");
    auto web = makeItem("web", ProcessCategory::node, 4300);
    auto db = makeItem("db", ProcessCategory::database, 4400);
    show({api, web, db});
    // The groups section starts collapsed so that the new group can be shown to reopen it.
    model->setCollapsedSections({AppModel::groupsSectionID});

    // The drag carries the row id as plain text and a picture of the row.
    auto data = rowView(web.id).dragData();
    EXPECT_EQ(data->text().toStdString(), web.id);
    // makeDrag returns a heap QDrag that the caller deletes.
    QDrag* drag = rowView(web.id).makeDrag();
    EXPECT_FALSE(drag->pixmap().isNull());
    EXPECT_EQ(drag->mimeData()->text().toStdString(), web.id);
    delete drag;

    // Refused: the row itself, text that names no row, nothing.
    EXPECT_FALSE(dropText(rowView(api.id), QString::fromStdString(api.id)));
    EXPECT_FALSE(dropText(rowView(api.id), "https://example.com"));
    EXPECT_FALSE(dropText(rowView(api.id), ""));
    EXPECT_FALSE(rowView(api.id).isDropTarget());
    EXPECT_TRUE(model->groups().empty());

    // The target row becomes the first member and the dropped row the second. The new group opens
    // in rename mode under "Novo grupo".
    EXPECT_TRUE(dropText(rowView(api.id), QString::fromStdString(web.id)));
    ASSERT_EQ(model->groups().size(), 1u);
    const auto& made = model->groups().front().group;
    EXPECT_EQ(made.name, "Novo grupo");
    EXPECT_EQ(made.memberIDs, (std::vector<std::string>{api.id, web.id}));
    EXPECT_EQ(model->renamingID(), GroupRowView::key(made.id));
    EXPECT_FALSE(model->collapsedSections().contains(AppModel::groupsSectionID));

    // Onto the group row: the first line of the text joins; members and strangers are refused.
    GroupRowView* group = host->group(made.id);
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(dropText(*group, QString::fromStdString(web.id)));
    EXPECT_FALSE(dropText(*group, "no-such-item"));
    // Only the first line counts: db joins, and the api on the second line is ignored.
    EXPECT_TRUE(dropText(*group, QString::fromStdString(db.id + "\n" + api.id)));
    EXPECT_EQ(model->groups().front().group.memberIDs, (std::vector<std::string>{api.id, web.id, db.id}));
    EXPECT_FALSE(group->isDropTarget());
}

// Checks that any drag carrying text lights the row until it leaves, while drags without text are
// turned away.
TEST_F(ItemRowTest, ADragOverTheRowLightsItUntilItLeaves) {
    auto api = makeItem("api");
    show({api});
    auto& row = rowView(api.id);
    QMimeData data;
    data.setText("x");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(row.isDropTarget());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.isDropTarget());

    // Drags that carry no text are not taken.
    QMimeData image;
    image.setImageData(QImage(2, 2, QImage::Format_ARGB32));
    QDragEnterEvent other(QPoint(5, 5), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&row, &other);
    EXPECT_FALSE(other.isAccepted());
    EXPECT_FALSE(row.isDropTarget());
}

// Checks that hovering a row sets an item link focus, and that a session focus lights the row that
// session started while dimming the others.
TEST_F(ItemRowTest, PointingAtARowFocusesItsLinksAndASessionFocusLightsOrStepsRowsBack) {
    auto web = makeItem("web", ProcessCategory::node, 4300);
    web.claudeSessionID = "key-s";
    auto api = makeItem("api");
    ClaudeSession session("s", ClaudeSession::State::working);
    session.sessionID = "key-s";
    session.title = "Sessão <i>&";
    session.process = ProcessReference{1000, Date{1'600'000'000}};
    // The model is rebuilt before the snapshot so that the session below is read when the rows are
    // shown.
    makeModel();
    RegistrySnapshot snapshot;
    snapshot.claudeSessions = {session};
    registry->setSnapshot(snapshot);
    show({web, api});
    auto& webRow = rowView(web.id);
    auto& apiRow = rowView(api.id);

    // The session that started the row is named on its mark, as plain text.
    auto* mark = webRow.findChild<QWidget*>("claudeMark");
    EXPECT_TRUE(mark->isVisibleTo(&webRow));
    // The session title is HTML-escaped in the tooltip, so "<", ">" and "&" appear as entities.
    EXPECT_TRUE(mark->toolTip().contains("Iniciado pela sessão “Sessão &lt;i&gt;&amp;”"))
        << mark->toolTip().toStdString();
    EXPECT_FALSE(apiRow.findChild<QWidget*>("claudeMark")->isVisibleTo(&apiRow));

    // Anchors for the link lines.
    auto anchors = LinkAnchorKey::collect(host.get(), host.get());
    ASSERT_TRUE(anchors.contains("item:" + web.id));
    // Anchors are keyed "item:" plus the id and hold the row's rectangle in host coordinates.
    EXPECT_EQ(anchors.at("item:" + web.id), QRectF(webRow.mapTo(host.get(), QPoint(0, 0)), QSizeF(webRow.size())));

    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QCoreApplication::sendEvent(&apiRow, &enter);
    EXPECT_EQ(host->focus->focus(), AppModel::LinkFocus::item(api.id));
    EXPECT_TRUE(apiRow.isHovering());
    // An item focus neither lights nor dims other rows.
    EXPECT_FALSE(webRow.isLinkLit());
    EXPECT_FALSE(webRow.stepsBack());

    host->focus->setFocus(AppModel::LinkFocus::session("key-s"));
    EXPECT_TRUE(webRow.isLinkLit());
    EXPECT_FALSE(webRow.stepsBack());
    EXPECT_TRUE(apiRow.stepsBack());
    EXPECT_NE(apiRow.graphicsEffect(), nullptr);

    // Leaving clears only this row's own focus.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&apiRow, &leave);
    EXPECT_EQ(host->focus->focus(), AppModel::LinkFocus::session("key-s"));
    QCoreApplication::sendEvent(&apiRow, &enter);
    EXPECT_FALSE(webRow.isLinkLit());
    EXPECT_FALSE(apiRow.stepsBack());
    QCoreApplication::sendEvent(&apiRow, &leave);
    EXPECT_EQ(host->focus->focus(), std::nullopt);
}

// Checks that assistive technologies see the switch, named by the item's title and offering a
// forced stop, while the glyph button is hidden from them.
TEST_F(ItemRowTest, TheSwitchOffersAForcedStopToAssistiveTechnologies) {
    auto api = makeItem("api");
    show({api});
    // The glyph button, whose action the switch already carries, is hidden.
    QAccessibleInterface* glyphButton =
        QAccessible::queryAccessibleInterface(rowView(api.id).findChild<QWidget*>("glyphButton"));
    ASSERT_NE(glyphButton, nullptr);
    EXPECT_TRUE(glyphButton->state().invisible);
    EXPECT_EQ(glyphButton->role(), QAccessible::NoRole);

    auto* control = rowView(api.id).switchControl();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "api");
    auto* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains("Forçar encerramento"));
    actions->doAction("Forçar encerramento");
    ASSERT_TRUE(runUntil([&] { return !registry->stopped().empty(); }));
    EXPECT_EQ(registry->stopped(), std::vector<std::string>{api.id + "!"});
}

// Checks that updating the list reuses each row's widget and touches only rows whose data changed.
// Rows that leave are deleted, new ones are made, and the order follows the model.
TEST_F(ItemRowTest, TheListTouchesOnlyTheRowsThatChanged) {
    std::vector<DetectedItem> items;
    for (int i = 0; i < 6; ++i)
        items.push_back(makeItem("item" + std::to_string(i), ProcessCategory::server, 5000 + i));
    // One the model will not keep once it stops running.
    items[0].launch.reset();
    show(items);
    std::map<std::string, ItemRowView*> before;
    for (auto* view : host->list->rowViews()) before[view->id()] = view;
    items[2].ports = {9000};
    items[4].title = "renamed";
    registry->setItems(items);
    refresh();
    for (auto* view : host->list->rowViews()) {
        EXPECT_EQ(before.at(view->id()), view) << "the same widget keeps its row";
        bool changed = view->id() == items[2].id || view->id() == items[4].id;
        EXPECT_EQ(view->updateCount(), changed ? 1 : 0) << view->id();
    }
    // A row that leaves goes; one that comes is made.
    std::string left = items.front().id;
    items.erase(items.begin());
    items.push_back(makeItem("late", ProcessCategory::server, 6000));
    registry->setItems(items);
    refresh();
    // Removed rows are deleted later, so the deferred deletions are flushed before checking that
    // the row is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host->list->rowView(left), nullptr);
    EXPECT_NE(host->list->rowView(items.back().id), nullptr);
    EXPECT_EQ(host->list->rowViews().size(), items.size());
    // The widgets stand in the model's order, and the same rows again touch nothing.
    std::vector<std::string> shown, listed;
    for (auto* view : host->list->rowViews()) shown.push_back(view->id());
    for (const auto& row : model->rows()) listed.push_back(row.item.id);
    EXPECT_EQ(shown, listed);
    // setRows returns how many rows it touched; the same rows again touch none.
    EXPECT_EQ(host->list->setRows(model->rows()), 0);
}

} // namespace
} // namespace ruvo::testing
