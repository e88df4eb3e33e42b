/*
 * Tests the popover's pieces over a model fed by a scripted registry, with a manual animation
 * timeline stepped by hand. They cover the header and section summary texts, a scroll column that
 * grows with its content up to a limit, the groups section and its new-group card, and the bulk
 * buttons. They also cover the forcing value that flows down nested view contexts, the undo bar,
 * and the session column, whose rows survive state changes. Most tests set the registry, refresh
 * the model, build a ViewContext and a PopoverView, then change the registry again and step the
 * timeline or run events before checking widgets. Turning on reduce motion makes changes land at
 * once.
 */
#include "AppModel/ModelTestSupport.h"
#include "AppUI/ClaudeTestSupport.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/OverlayScrollers.h"
#include "AppUI/Support/ViewEnvironment.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/ClaudeSessionDetails.h"
#include "AppUI/Views/ClaudeSessionRowView.h"
#include "AppUI/Views/ClaudeUsageBar.h"
#include "AppUI/Views/CollapsibleTitle.h"
#include "AppUI/Views/GroupsSectionView.h"
#include "AppUI/Views/ItemRowView.h"
#include "AppUI/Views/NewGroupCard.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/PopoverHeader.h"
#include "AppUI/Views/PopoverView.h"
#include "AppUI/Views/ProcessSectionView.h"
#include "AppUI/Views/SectionTitle.h"
#include "AppUI/Views/SizedScrollColumn.h"
#include "AppUI/Views/UndoBar.h"
#include "AppUI/Views/UnfoldingPanel.h"
#include "QtApplication.h"

#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

namespace ruvo::testing {
namespace {

// The pieces of the popover over a model fed by a scripted registry.
class PopoverParts : public ModelTest {
protected:
    // The id of makeItem(name, category).
    static std::string id(const std::string& name, const ProcessCategory& category = ProcessCategory::server) {
        // The id depends only on the name and category, so a test can name a row before or after
        // the registry reports it.
        return makeItem(name, category).id;
    }

    // The context of views made outside a popover, once the model is there.
    ViewContext& viewContext() {
        // Made once on first use; it dereferences the model, so it must come after makeModel.
        if (!context) context = std::make_unique<ViewContext>(*model, *timeline);
        return *context;
    }

    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual(0)};
    std::unique_ptr<ViewContext> context;
};

TEST(PopoverSummary, CountsRunningRowsAndActiveSessions) {
    struct Case {
        int running, sessions;
        Language language;
        const char* expected;
    };
    // Zero running reads as a word instead of a number; sessions follow after " · " only when
    // there are some, in the singular for exactly one.
    const Case cases[] = {
        {0, 0, Language::portuguese, "nada rodando"},          {1, 1, Language::portuguese, "1 rodando · 1 sessão"},
        {2, 3, Language::portuguese, "2 rodando · 3 sessões"}, {0, 2, Language::portuguese, "nada rodando · 2 sessões"},
        {12, 0, Language::portuguese, "12 rodando"},           {0, 0, Language::english, "nothing running"},
        {2, 1, Language::english, "2 running · 1 session"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PopoverHeader::summary(c.running, c.sessions, c.language).toStdString(), c.expected)
            << c.running << " " << c.sessions;
}

TEST(SectionSummary, BareCountUntilSomethingRuns) {
    // The section shows its bare row count until something runs, then adds the running count after
    // " · ".
    EXPECT_EQ(ProcessSectionView::summary(3, 0, Language::portuguese), "3");
    EXPECT_EQ(ProcessSectionView::summary(3, 0, Language::english), "3");
    EXPECT_EQ(ProcessSectionView::summary(3, 1, Language::portuguese), "3 · 1 rodando");
    EXPECT_EQ(ProcessSectionView::summary(10, 10, Language::english), "10 · 10 running");
}

TEST(SizedScrollColumnTest, AsTallAsItsContentUpToTheLimit) {
    application();
    struct Case {
        int content;
        int column;
        bool scrolls;
    };
    // The cases put the cap at 460: content up to it sets the column's height exactly, and one
    // pixel more caps the height and turns scrolling on.
    const Case cases[] = {{0, 1, false},     {1, 1, false},    {300, 300, false},
                          {460, 460, false}, {461, 460, true}, {1200, 460, true}};
    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual()};
    for (const auto& c : cases) {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* block = new QWidget;
        block->setFixedHeight(c.content);
        layout->addWidget(block);
        // With the only block hidden, the content has no visible child; the expected column height
        // in that case is 1, not 0.
        if (c.content == 0) block->hide();
        SizedScrollColumn column(content, *timeline);
        column.setFixedWidth(200);
        column.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(column.height(), c.column) << c.content;
        EXPECT_EQ(column.isScrollEnabled(), c.scrolls) << c.content;
        // The content is stretched to the column's width but keeps its own height.
        EXPECT_EQ(content->width(), 200) << c.content;
        EXPECT_EQ(content->height(), c.content) << c.content;
    }
}

TEST(SizedScrollColumnTest, FollowsItsContentAsItChanges) {
    application();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    std::vector<QWidget*> blocks;
    for (int i = 0; i < 6; ++i) {
        blocks.push_back(new QWidget);
        blocks.back()->setFixedHeight(100);
        layout->addWidget(blocks.back());
    }
    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual()};
    SizedScrollColumn column(content, *timeline);
    column.show();
    QCoreApplication::processEvents();
    // Six blocks of 100 with no spacing or margins make 600.
    EXPECT_EQ(column.contentHeight(), 600);
    EXPECT_EQ(column.height(), SizedScrollColumn::maximumHeight);
    EXPECT_TRUE(column.isScrollEnabled());
    EXPECT_TRUE(OverlayScrollerView::isOverlayStyle(&column));

    // Scrolling first shows that shrinking the content below the limit puts the scroll position
    // back to 0.
    column.verticalScrollBar()->setValue(100);
    for (int i = 0; i < 4; ++i) blocks[i]->hide();
    // runUntil waits because the column does not take its new height at once.
    EXPECT_TRUE(runUntil([&] { return column.height() == 200; }));
    EXPECT_FALSE(column.isScrollEnabled());
    EXPECT_EQ(column.verticalScrollBar()->value(), 0);
}

TEST_F(PopoverParts, GroupsHeaderHintsUntilTheFirstGroupThenSummarises) {
    registry->setItems({makeItem("api"), makeItem("web"), makeItem("db", ProcessCategory::database)});
    makeModel();
    refresh();
    GroupsSectionView section(viewContext());
    section.show();
    EXPECT_TRUE(section.hint()->isVisible());
    EXPECT_FALSE(section.title()->isVisible());
    EXPECT_TRUE(section.newGroupButton()->isVisible());
    EXPECT_EQ(section.newGroupButton()->toolTip(), "Novo grupo");
    // Without rows below it, the section is its 18-pixel header alone, with no spacing under it.
    EXPECT_FALSE(section.groupsView()->isVisible());
    // The value comes from the section's size hint, which counts the header only.
    EXPECT_EQ(section.sizeHint().height(), 18);

    auto first = model->createGroupWithMembers({id("api"), id("web")});
    ASSERT_TRUE(first);
    model->createGroupWithMembers({id("db", ProcessCategory::database)});
    // A third group holding only "web" makes three groups, though "web" already belongs to the
    // first.
    model->createGroupWithMembers({id("web")});
    EXPECT_FALSE(section.hint()->isVisible());
    EXPECT_TRUE(section.title()->isVisible());
    EXPECT_TRUE(section.groupsView()->isVisible());
    // Only direct children are counted, one per group.
    EXPECT_EQ(section.groupsView()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 3u);
    // No group started: the bare number of groups.
    EXPECT_EQ(section.summary(), "3");
    // finish waits for the start to complete before the summary is read.
    ASSERT_TRUE(finish(model->startGroup(*first)));
    EXPECT_EQ(section.summary(), "3 · 1 rodando");

    // Collapsing through the title hides the rows and shows the summary; the model keeps the choice.
    QTest::mouseClick(section.title(), Qt::LeftButton);
    EXPECT_TRUE(model->collapsedSections().contains("groups"));
    EXPECT_TRUE(section.isCollapsed());
    // The rows fade out, then leave.
    EXPECT_TRUE(section.groupsView()->isVisible());
    timeline->advance(1);
    EXPECT_FALSE(section.groupsView()->isVisible());
    EXPECT_TRUE(section.title()->showsSummary());
    EXPECT_EQ(section.title()->toolTip(), "Mostrar");
}

TEST_F(PopoverParts, NewGroupCardTicksInStartOrderAndCreatesTheGroup) {
    registry->setItems({makeItem("a"), makeItem("b"), makeItem("c"), makeItem("d", ProcessCategory::node)});
    makeModel();
    // Both the servers section and the groups section start collapsed, to show the card still
    // appears and still offers their rows.
    model->setCollapsedSections({"server", "groups"});
    refresh();
    GroupsSectionView section(viewContext());
    // Reduce motion makes the card appear without an animation.
    viewContext().environment().setReduceMotion(true);
    section.show();
    QTest::mouseClick(section.newGroupButton(), Qt::LeftButton);
    ASSERT_TRUE(section.isCreating());
    NewGroupCard* card = section.card();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible()); // also under a collapsed header
    EXPECT_EQ(section.newGroupButton()->toolTip(), "Cancelar");
    // The button turns 45 degrees while a group is being made and back to 0 afterwards.
    EXPECT_EQ(section.newGroupButton()->rotation(), 45);
    // Rows of collapsed sections are offered too.
    const std::string a = id("a"), b = id("b"), c = id("c"), d = id("d", ProcessCategory::node);
    for (const auto& each : {a, b, c, d}) EXPECT_NE(card->rowButton(each), nullptr) << each;
    EXPECT_FALSE(card->createButton()->isEnabled());
    // Events must run once so the row buttons have their places before the clicks.
    QCoreApplication::processEvents(); // lays the card out

    // Positions follow the order of ticking, not the order of the rows: a, c, b become 1, 2, 3.
    for (const auto& each : {a, c, b})
        QTest::mouseClick(static_cast<QAbstractButton*>(card->rowButton(each)), Qt::LeftButton);
    EXPECT_EQ(card->position(a), 1);
    EXPECT_EQ(card->position(c), 2);
    EXPECT_EQ(card->position(b), 3);
    // Unticking c moves b up to 2, and c's position becomes 0, meaning unticked.
    card->toggle(c);
    EXPECT_EQ(card->selection(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(card->position(b), 2);
    EXPECT_EQ(card->position(c), 0);
    EXPECT_TRUE(card->createButton()->isEnabled());

    // A ticked row that goes away keeps its place in the start order.
    card->toggle(d);
    registry->setItems({makeItem("a"), makeItem("b"), makeItem("c")});
    refresh();
    model->forget(d);
    EXPECT_EQ(card->rowButton(d), nullptr);
    EXPECT_EQ(card->selection(), (std::vector<std::string>{a, b, d}));
    // Unticking d drops it, so the new group holds only a and b.
    card->toggle(d);

    QTest::mouseClick(card->createButton(), Qt::LeftButton);
    EXPECT_FALSE(section.isCreating());
    EXPECT_EQ(section.newGroupButton()->rotation(), 0);
    ASSERT_EQ(model->groups().size(), 1u);
    // The members keep the order in which they were ticked.
    EXPECT_EQ(model->groups()[0].group.memberIDs, (std::vector<std::string>{a, b}));
    EXPECT_EQ(model->groups()[0].group.name, "Novo grupo");
    // The new group is put up for renaming at once, under the id "group:" followed by the group's
    // id.
    EXPECT_EQ(model->renamingID(), "group:" + model->groups()[0].id().string());
    // The section opens on the new group.
    EXPECT_FALSE(model->collapsedSections().contains("groups"));
    EXPECT_TRUE(section.groupsView()->isVisible());
    EXPECT_EQ(section.card(), nullptr);
}

TEST_F(PopoverParts, NewGroupCardComesDownFromAboveWhileFadingInAndLeavesTheSameWay) {
    registry->setItems({makeItem("a")});
    makeModel();
    refresh();
    GroupsSectionView section(viewContext());
    section.show();
    // The panel that carries the card exists before any card and stays hidden until one is made.
    UnfoldingPanel* panel = section.cardPanel();
    EXPECT_FALSE(panel->isVisible());
    section.setCreating(true);
    ASSERT_NE(section.card(), nullptr);
    EXPECT_TRUE(panel->isMoving());
    EXPECT_EQ(panel->content(), section.card());
    EXPECT_LT(section.card()->y(), 0) << "starts above its place";
    timeline->advance(1);
    EXPECT_FALSE(panel->isMoving());
    // Events must run so the card takes its final place after the motion ends.
    QCoreApplication::processEvents();
    EXPECT_EQ(section.card()->y(), 0);
    EXPECT_EQ(panel->height(), section.card()->height());

    // Ending creation drops the card at once, while the panel stays visible until its motion ends.
    section.setCreating(false);
    EXPECT_EQ(section.card(), nullptr);
    EXPECT_TRUE(panel->isVisible()) << "leaves with the motion";
    timeline->advance(1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->content(), nullptr);
}

TEST_F(PopoverParts, TheSummaryCountsWhenTheRunningCountChangesAndOnlyThen) {
    registry->setItems({makeItem("a")});
    makeModel();
    refresh();
    ViewContext views(*model, *timeline);
    PopoverView popover(views, Preferences(preferencesPath()));
    popover.show();
    ViewTextLine* summary = popover.header()->summaryLine();
    // The texts are Portuguese, the model's language in these tests.
    EXPECT_EQ(summary->text(), "1 rodando");
    EXPECT_FALSE(summary->isChanging());

    registry->setItems({makeItem("a"), makeItem("b")});
    refresh();
    EXPECT_EQ(popover.header()->summaryText(), "2 rodando");
    EXPECT_TRUE(summary->isChanging());
    // While the summary rolls, leavingText still holds the old count.
    EXPECT_EQ(summary->leavingText(), "1 rodando");
    // Advancing just past the spring's settling time finishes the roll.
    timeline->advance(Look::defaultSpring().settlingDuration() + 0.01);
    EXPECT_FALSE(summary->isChanging());

    // A new active session alone: the text changes at once.
    ClaudeSession session("s1", ClaudeSession::State::working);
    session.process = ProcessReference{77, Date{1}};
    registry->setSnapshot(RegistrySnapshot{{makeItem("a"), makeItem("b")}, {}, {session}, {}, 0, {}, {}});
    refresh();
    EXPECT_EQ(popover.header()->summaryText(), "2 rodando · 1 sessão");
    // A change in the sessions alone swaps the text at once without rolling.
    EXPECT_FALSE(summary->isChanging());

    // With reduce motion, even a change in the running count does not roll.
    popover.environment().setReduceMotion(true);
    registry->setSnapshot(RegistrySnapshot{{makeItem("a")}, {}, {session}, {}, 0, {}, {}});
    refresh();
    EXPECT_EQ(popover.header()->summaryText(), "1 rodando · 1 sessão");
    EXPECT_FALSE(summary->isChanging());
}

TEST_F(PopoverParts, NewGroupCardKeysAndCancelForgetTheSelection) {
    registry->setItems({makeItem("a"), makeItem("b")});
    makeModel();
    refresh();
    ViewContext views(*model, *timeline);
    PopoverView popover(views, Preferences(preferencesPath()));
    popover.environment().setReduceMotion(true);
    popover.show();
    // Making the popover the active window lets keyboard focus land on the card.
    QApplication::setActiveWindow(&popover);
    GroupsSectionView* section = popover.groupsSection();
    section->setCreating(true);
    // Ticking a row must leave the focus on the card, so the key presses below reach it.
    section->card()->toggle(id("a"));
    // The card has the keys: Escape closes it without a group.
    EXPECT_TRUE(section->card()->hasFocus());
    QTest::keyClick(section->card(), Qt::Key_Escape);
    EXPECT_FALSE(section->isCreating());
    EXPECT_TRUE(model->groups().empty());

    section->setCreating(true);
    ASSERT_NE(section->card(), nullptr);
    // A card opened again starts with nothing ticked, so Escape threw the earlier choice away.
    EXPECT_TRUE(section->card()->selection().empty());
    QTest::keyClick(section->card(), Qt::Key_Return);
    EXPECT_TRUE(section->isCreating()); // nothing ticked: "Criar grupo" is disabled
    section->card()->toggle(id("b"));
    // Return acts like "Criar grupo" once something is ticked.
    QTest::keyClick(section->card(), Qt::Key_Return);
    EXPECT_FALSE(section->isCreating());
    ASSERT_EQ(model->groups().size(), 1u);
    EXPECT_EQ(model->groups()[0].group.memberIDs, (std::vector<std::string>{id("b")}));
}

TEST_F(PopoverParts, SectionOffersBulkButtonsOnlyUnderThePointerAndAsTheRowsAllow) {
    registry->setItems({makeItem("a"), makeItem("b")});
    makeModel();
    refresh();
    ViewContext views(*model, *timeline);
    PopoverView popover(views, Preferences(preferencesPath()));
    popover.show();
    ProcessSectionView* section = popover.sectionView("server");
    ASSERT_NE(section, nullptr);
    // The bulk buttons are hidden until the pointer is over the section.
    EXPECT_FALSE(section->startButton()->isVisible());
    EXPECT_FALSE(section->stopButton()->isVisible());

    // A synthetic enter event stands for the pointer coming over the section.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(section, &enter);
    ASSERT_TRUE(section->isHovering());
    EXPECT_LT(section->stopButton()->opacity(), 1) << "fades in";
    timeline->advance(1);
    // A one-second step is enough for the fade-in to finish.
    EXPECT_EQ(section->stopButton()->opacity(), 1);
    EXPECT_FALSE(section->startButton()->isVisible()); // nothing stopped
    EXPECT_TRUE(section->stopButton()->isVisible());
    EXPECT_EQ(section->stopButton()->title(), "Parar todos");
    EXPECT_EQ(section->stopButton()->symbol(), "stop.fill");
    EXPECT_EQ(section->stopButton()->toolTip(), "Segure Alt para forçar o encerramento");

    // Alt held: the stop forces.
    popover.environment().setForcing(true);
    EXPECT_EQ(section->stopButton()->title(), "Forçar todos");
    EXPECT_EQ(section->stopButton()->symbol(), "xmark.octagon.fill");
    // Forcing changes the stop button's title, symbol and colour together; letting go restores the
    // secondary colour.
    EXPECT_EQ(section->stopButton()->colour(), Look::red(section->palette()));
    popover.environment().setForcing(false);
    EXPECT_EQ(section->stopButton()->title(), "Parar todos");
    EXPECT_EQ(section->stopButton()->colour(), Look::secondary(section->palette()));

    // Every row starting or stopping: neither button. The registry goes on reporting "a" while it stops.
    registry->setItems({makeItem("a"), stopped(makeItem("b"))});
    refresh();
    ASSERT_TRUE(finish(model->stop(id("a"), false)));
    ASSERT_TRUE(finish(model->start(id("b"))));
    ASSERT_EQ(rowOf(id("a")).value().phase.kind(), AppModel::Phase::Kind::stopping);
    ASSERT_EQ(rowOf(id("b")).value().phase.kind(), AppModel::Phase::Kind::starting);
    EXPECT_FALSE(section->startButton()->isVisible());
    EXPECT_FALSE(section->stopButton()->isVisible());
    // Neither the stopping row nor the starting row counts as running, so the summary is the bare
    // count.
    EXPECT_EQ(section->summary(), "2");

    // When the pointer leaves, the buttons fade out to full transparency.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(section, &leave);
    timeline->advance(1);
    EXPECT_EQ(section->stopButton()->opacity(), 0);
}

TEST_F(PopoverParts, UndoBarShowsTheNoticeAndItsCloseButtonStartsNothing) {
    registry->setControlEffects(true);
    registry->setItems({makeItem("a"), makeItem("b", ProcessCategory::node)});
    makeModel();
    refresh();
    ViewContext views(*model, *timeline);
    PopoverView popover(views, Preferences(preferencesPath()));
    // Reduce motion lets the undo bar appear fully without animating.
    popover.environment().setReduceMotion(true);
    popover.show();
    EXPECT_EQ(popover.undoBar(), nullptr);
    int heightBefore = popover.height();

    // Stopping both rows raises an undo notice that names how many were stopped.
    ASSERT_TRUE(finish(model->stopAll(std::nullopt, false)));
    ASSERT_NE(popover.undoBar(), nullptr);
    EXPECT_EQ(popover.undoBar()->message(), "2 parados");
    EXPECT_EQ(popover.undoReveal(), 1);
    // The popover grows to make room for the bar, but not at once, so the test waits.
    EXPECT_TRUE(runUntil([&] { return popover.height() > heightBefore; }));

    // Closing the bar clears the notice and removes the bar, and nothing the stop affected is
    // started again.
    QTest::mouseClick(popover.undoBar()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(model->undoNotice());
    EXPECT_TRUE(runUntil([&] { return popover.undoBar() == nullptr; }));
    EXPECT_TRUE(registry->started().empty());
}

TEST_F(PopoverParts, AnInnerContextSharesTheModelFocusAndClocksAndDecidesItsOwnValues) {
    makeModel();
    ViewContext outer(*model, *timeline);
    // An inner context is built on an outer one and takes its model, link focus and timeline from
    // it.
    ViewContext inner(&outer);
    EXPECT_EQ(&inner.model(), model.get());
    EXPECT_EQ(&inner.linkFocus(), &outer.linkFocus());
    EXPECT_EQ(&inner.timeline(), timeline.get());
    // Without options, the wall clock and the home folder are the model's.
    EXPECT_EQ(outer.homeDirectory(), model->homeDirectory());
    EXPECT_EQ(inner.homeDirectory(), model->homeDirectory());
    EXPECT_EQ(inner.now(), model->clock()->now());

    // The inner context follows the outer one's forcing until it is given its own value; setting
    // it then leaves the outer unchanged.
    outer.environment().setForcing(true);
    EXPECT_TRUE(inner.environment().isForcing());
    inner.environment().setForcing(false);
    EXPECT_FALSE(inner.environment().isForcing());
    EXPECT_TRUE(outer.environment().isForcing());
}

TEST_F(PopoverParts, EachSectionIsAContainerWhoseForcingReachesItsButtonsAndRowsOnly) {
    registry->setItems({makeItem("a"), makeItem("db", ProcessCategory::database)});
    makeModel();
    refresh();
    ViewContext views(*model, *timeline);
    PopoverView popover(views, Preferences(preferencesPath()));
    popover.show();
    ProcessSectionView* servers = popover.sectionView("server");
    ProcessSectionView* databases = popover.sectionView("database");
    ASSERT_NE(servers, nullptr);
    ASSERT_NE(databases, nullptr);
    // Forcing is set on the database section's own context, so it reaches only that section's
    // button and rows.
    databases->context().environment().setForcing(true);
    EXPECT_EQ(databases->stopButton()->title(), "Forçar todos");
    EXPECT_EQ(servers->stopButton()->title(), "Parar todos");
    EXPECT_TRUE(databases->rowView(id("db", ProcessCategory::database))->isForcing());
    EXPECT_FALSE(servers->rowView(id("a"))->isForcing());
    // Alt held over the popover forces everywhere; the database section keeps its own value.
    popover.environment().setForcing(true);
    EXPECT_EQ(servers->stopButton()->title(), "Forçar todos");
    EXPECT_TRUE(servers->rowView(id("a"))->isForcing());
    popover.environment().setForcing(false);
    EXPECT_EQ(servers->stopButton()->title(), "Parar todos");
    // Its own value keeps the database section forcing after the popover lets go.
    EXPECT_EQ(databases->stopButton()->title(), "Forçar todos");
}

TEST_F(PopoverParts, PresentingRunsTheAltMonitorAndGlyphMotion) {
    makeModel();
    ViewContext views(*model, *timeline);
    PopoverView popover(views, Preferences(preferencesPath()));
    popover.show();
    // Before the popover is presented, no key watching runs and glyph motion is paused.
    EXPECT_FALSE(popover.keys().isWatching());
    EXPECT_TRUE(popover.environment().glyphMotionPaused());

    model->setIsPresented(true);
    EXPECT_TRUE(popover.keys().isWatching());
    EXPECT_FALSE(popover.environment().glyphMotionPaused());
    // A key press carrying the Alt modifier turns forcing on while keys are watched.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(&popover, &press);
    EXPECT_TRUE(popover.environment().isForcing());

    model->setIsPresented(false);
    EXPECT_FALSE(popover.keys().isWatching());
    // Hiding the popover ends the watching and clears forcing as well.
    EXPECT_FALSE(popover.environment().isForcing());
    EXPECT_TRUE(popover.environment().glyphMotionPaused());
}

TEST_F(PopoverParts, ShowsTheGroupsSectionFromTheSecondRowOrTheFirstGroup) {
    registry->setItems({makeItem("a")});
    makeModel();
    refresh();
    ViewContext views(*model, *timeline);
    PopoverView popover(views, Preferences(preferencesPath()));
    popover.show();
    EXPECT_FALSE(popover.groupsSection()->isVisible());
    EXPECT_FALSE(popover.sessionColumn()->isVisible());
    // Without sessions, the popover is as wide as the process column alone.
    EXPECT_EQ(popover.width(), PopoverView::processColumnWidth);

    // A second row brings in the groups section.
    registry->setItems({makeItem("a"), makeItem("b", ProcessCategory::node)});
    refresh();
    EXPECT_TRUE(popover.groupsSection()->isVisible());
    model->createGroup(id("a"));
    registry->setItems({makeItem("a")});
    refresh();
    // Once a group exists, the section stays visible even after the rows drop back to one.
    model->forget(id("b", ProcessCategory::node));
    EXPECT_EQ(model->rows().size(), 1u);
    EXPECT_TRUE(popover.groupsSection()->isVisible());
}

TEST_F(PopoverParts, EmptyStateBesideTheSessionsAndSessionCaptions) {
    ClaudeSession active("s1", ClaudeSession::State::working);
    active.process = ProcessReference{77, Date{1}};
    ClaudeSession ended("s2", ClaudeSession::State::ended);
    // A registry with only an ended session and no items: the process column gives way to the
    // empty state, and the session column shows.
    registry->setSnapshot(RegistrySnapshot{{}, {}, {ended}, {}, 0, {}, {}});
    makeModel();
    refresh();
    ViewContext views(*model, *timeline);
    PopoverView popover(views, Preferences(preferencesPath()));
    popover.show();
    EXPECT_TRUE(popover.emptyState()->isVisible());
    EXPECT_FALSE(popover.processColumn()->isVisible());
    EXPECT_TRUE(popover.sessionColumn()->isVisible());
    // With both columns shown, the width is the two columns plus one pixel.
    EXPECT_EQ(popover.width(), PopoverView::processColumnWidth + 1 + PopoverView::sessionColumnWidth);
    auto captions = [&] {
        std::vector<std::string> texts;
        // Only captions visible within the popover count, since hidden section titles stay among
        // the children.
        for (auto* title : popover.sessionList()->findChildren<SectionTitle*>())
            if (title->isVisibleTo(&popover)) texts.push_back(title->text().toStdString());
        return texts;
    };
    EXPECT_EQ(captions(), (std::vector<std::string>{"Claude · recentes"}));
    registry->setSnapshot(RegistrySnapshot{{}, {}, {active, ended}, {}, 0, {}, {}});
    refresh();
    // Once there is an active session, the list splits into an active caption and a recent one.
    EXPECT_EQ(captions(), (std::vector<std::string>{"Claude · ativas", "Recentes"}));
    // The ended session is not counted in the header's summary.
    EXPECT_EQ(popover.header()->summaryText(), "nada rodando · 1 sessão");
}

TEST_F(PopoverParts, ASessionRowLitByAProcessGoesDarkWhenAnotherSessionClaimsTheProcess) {
    auto web = makeItem("web");
    // Both sessions' folders contain the item's working folder; the inner one matches it exactly
    // and so is closer.
    web.launch->workingDirectory = "/srv/shop/web";
    ClaudeSession outer("s1", ClaudeSession::State::working);
    outer.process = ProcessReference{77, Date{1}};
    outer.workingDirectory = "/srv/shop";
    ClaudeSession inner("s2", ClaudeSession::State::working);
    inner.process = ProcessReference{78, Date{1}};
    inner.workingDirectory = "/srv/shop/web";
    registry->setSnapshot(RegistrySnapshot{{web}, {}, {outer}, {}, 0, {}, {}});
    makeModel();
    refresh();
    ViewContext views(*model, *timeline);
    PopoverView popover(views, Preferences(preferencesPath()));
    // Focusing the item lights the session row linked to its process.
    popover.linkFocus().setFocus(AppModel::LinkFocus::item(web.id));
    EXPECT_TRUE(popover.sessionRow("s1")->isLinkLit());

    // "s1" itself is unchanged; the closer folder of "s2" takes the process.
    registry->setSnapshot(RegistrySnapshot{{web}, {}, {outer, inner}, {}, 0, {}, {}});
    refresh();
    // Only the session that claims the process stays lit.
    EXPECT_FALSE(popover.sessionRow("s1")->isLinkLit());
    EXPECT_TRUE(popover.sessionRow("s2")->isLinkLit());
}

TEST_F(PopoverParts, ASessionThatEndsKeepsItsRowWithItsDetailsUnfolded) {
    ClaudeSession working("s1", ClaudeSession::State::working);
    working.process = ProcessReference{77, Date{1}};
    working.title = "Fix the login form";
    ClaudeSession other("s2", ClaudeSession::State::working);
    other.process = ProcessReference{78, Date{1}};
    registry->setSnapshot(RegistrySnapshot{{}, {}, {working, other}, {}, 0, {}, {}});
    makeModel();
    refresh();
    ViewContext views(*model, *timeline);
    PopoverView popover(views, Preferences(preferencesPath()));
    popover.show();
    ClaudeSessionRowView* row = popover.sessionRow("s1");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->parentWidget()->objectName(), "activeSessions");
    // Expanding through the model by the id "claude:" plus the session id unfolds the row's
    // details.
    model->setExpandedID("claude:s1");
    ClaudeSessionDetails* details = row->details();
    ASSERT_NE(details, nullptr);
    auto* panel = row->findChild<UnfoldingPanel*>("detailsPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isUnfolded());

    // It ends, and another one ends with it; then it comes back.
    ClaudeSession ended = working;
    ended.process.reset();
    ended.state = ClaudeSession::State::ended;
    ClaudeSession otherEnded = other;
    otherEnded.process.reset();
    otherEnded.state = ClaudeSession::State::ended;
    struct Step {
        const char* name;
        std::vector<ClaudeSession> sessions;
        const char* list;
        ClaudeSession::State state;
    };
    const Step steps[] = {
        {"ended", {ended, other}, "recentSessions", ClaudeSession::State::ended},
        {"both ended", {otherEnded, ended}, "recentSessions", ClaudeSession::State::ended},
        {"working again", {working, otherEnded}, "activeSessions", ClaudeSession::State::working},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        registry->setSnapshot(RegistrySnapshot{{}, {}, step.sessions, {}, 0, {}, {}});
        refresh();
        // Flushing deferred deletes first means a row replaced and deleted later could not pass
        // the pointer check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The very same row object is kept across each state change.
        ASSERT_EQ(popover.sessionRow("s1"), row);
        EXPECT_EQ(row->parentWidget()->objectName(), step.list);
        EXPECT_TRUE(row->isVisible());
        EXPECT_EQ(row->session().state, step.state);
        EXPECT_TRUE(row->isExpanded());
        EXPECT_EQ(row->details(), details);
        EXPECT_TRUE(panel->isUnfolded());
        EXPECT_TRUE(panel->isAncestorOf(details));
        // Two sessions, two rows in each step: the ended session never gets a second row.
        EXPECT_EQ(popover.sessionRows().size(), 2u);
    }
}

TEST_F(PopoverParts, TwoRunningSessionsOfOneIdEachShowARowThatTheNextRefreshKeeps) {
    RegistrySnapshot snapshot{{}, {}, twoRunningSessionsOfOneID(), {}, 0, {}, {}};
    registry->setSnapshot(snapshot);
    makeModel();
    refresh();
    ViewContext views(*model, *timeline);
    PopoverView popover(views, Preferences(preferencesPath()));
    popover.show();

    // A multiset compares the titles whatever order the rows come in.
    const std::multiset<std::string> all{"Fix the login form", "Write the API docs", "Tidy the styles"};
    EXPECT_EQ(activeRowTitles(popover.sessionRows()), all);
    std::vector<ClaudeSessionRowView*> rows = popover.sessionRows();
    ASSERT_NE(popover.sessionRow("s1"), nullptr);
    EXPECT_EQ(popover.sessionRow("s1")->session().id, "s1");

    // The same sessions again: the same three rows, none made anew.
    registry->setSnapshot(snapshot);
    refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Same pointers in the same order: the refresh made no row anew.
    EXPECT_EQ(popover.sessionRows(), rows);
    EXPECT_EQ(activeRowTitles(popover.sessionRows()), all);
}

// With plan usage known.
class PopoverWithPlan : public PopoverParts {
protected:
    // Every fetch returns the same known plan, so the model always has one.
    ClaudePlanUsageClient::Result planFetch(const std::string&) override {
        ClaudePlanUsage plan;
        plan.fiveHour = ClaudePlanUsage::Window{30, std::nullopt};
        return plan;
    }
};

TEST_F(PopoverWithPlan, UsageBarAndSessionRowsStandInTheSessionColumnOnly) {
    ClaudeSession session("s1", ClaudeSession::State::working);
    session.process = ProcessReference{77, Date{1}};
    session.title = "Fix the login form";
    registry->setItems({makeItem("a")});
    makeModel();
    // Starting the model runs the fetch and the refresh; the test waits until both the plan and
    // the sections are in.
    model->start();
    ASSERT_TRUE(runUntil([&] { return model->claudePlan().has_value() && !model->sections().empty(); }));
    ViewContext views(*model, *timeline);
    PopoverView popover(views, Preferences(preferencesPath()));
    popover.show();
    // No session: no column, and no usage bar although the plan is known.
    EXPECT_FALSE(popover.sessionColumn()->isVisible());
    EXPECT_FALSE(popover.usageBar()->isVisibleTo(&popover));
    EXPECT_EQ(popover.width(), PopoverView::processColumnWidth);

    registry->setSnapshot(RegistrySnapshot{{makeItem("a")}, {}, {session}, {}, 0, {}, {}});
    refresh();
    EXPECT_TRUE(popover.sessionColumn()->isVisible());
    // The first active session shows the column, and the usage bar with it.
    EXPECT_TRUE(popover.usageBar()->isVisible());
    ClaudeSessionRowView* row = popover.sessionRow("s1");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isVisible());

    // The session ends: the same row moves to the recent list.
    session.process.reset();
    session.state = ClaudeSession::State::ended;
    registry->setSnapshot(RegistrySnapshot{{makeItem("a")}, {}, {session}, {}, 0, {}, {}});
    refresh();
    // The row object is kept and moved to the recent list, not made anew.
    EXPECT_EQ(popover.sessionRow("s1"), row);
    EXPECT_EQ(row->session().state, ClaudeSession::State::ended);
    EXPECT_EQ(row->parentWidget()->objectName(), "recentSessions");
    // The ended session no longer counts in the summary, which shows only the running item.
    EXPECT_EQ(popover.header()->summaryText(), "1 rodando");
}

} // namespace
} // namespace ruvo::testing
