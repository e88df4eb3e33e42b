/*
 * Tests DesktopPanelView, the panel that shows running rows, groups, Claude sessions and usage in
 * a narrow single column or a wide two-column layout. The fixture feeds a scripted registry into
 * the model, refreshes it once, and builds a ViewContext over the model and a manual timeline.
 * Animation therefore moves only when a test advances time. Tests resize the view, click its
 * buttons, change the link focus or send hover and key events. They then read the view's exposed
 * parts: which layout shows, which captions and rows are visible, margin widths and state flags.
 */
#include "AppModel/ModelTestSupport.h"
#include "AppUI/ClaudeTestSupport.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/ClaudeSessionRowView.h"
#include "AppUI/Views/ClaudeUsageBar.h"
#include "AppUI/Views/DesktopPanelView.h"
#include "AppUI/Views/GroupsSectionView.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/PlainLabel.h"
#include "AppUI/Views/ProcessSectionView.h"
#include "AppUI/Views/SectionTitle.h"
#include "AppUI/Views/UndoBar.h"
#include "AppUI/Views/ViewContext.h"
#include "QtApplication.h"

#include <QAction>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace ruvo::testing {
namespace {

// A desktop panel view over a model fed by a scripted registry, on a manual timeline.
class DesktopPanelViewTest : public ModelTest {
protected:
    // The Qt application must exist before any widget is made.
    DesktopPanelViewTest() { application(); }
    // The view goes first, then the context, and deferred deletions are flushed here, before the
    // ModelTest base is destroyed. That way no widget queued with deleteLater outlives the model
    // it shows.
    ~DesktopPanelViewTest() override {
        view.reset();
        context.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The id makeItem gives for a name and category, used to focus or group a row without a
    // snapshot at hand.
    static std::string id(const std::string& name, const ProcessCategory& category = ProcessCategory::server) {
        return makeItem(name, category).id;
    }

    // The panel over what the registry reports, refreshed once, shown at this size.
    DesktopPanelView& show(RegistrySnapshot snapshot, int width = 400, int height = 600, bool reduceMotion = true) {
        // The views go before the context and the model they show.
        view.reset();
        context.reset();
        // Set before the refresh below so it reports this snapshot. The model is kept across calls
        // unless forgetModel dropped it.
        registry->setSnapshot(std::move(snapshot));
        if (!model) makeModel();
        refresh();
        context = std::make_unique<ViewContext>(*model, *timeline);
        // Reduced motion is the default, so layout and margin changes land without advancing the
        // timeline.
        context->environment().setReduceMotion(reduceMotion);
        // The two callbacks count presses of the layout button and requests to open the settings.
        view = std::make_unique<DesktopPanelView>(
            *context, [this] { ++toggles; }, [this] { ++settingsOpened; });
        view->resize(width, height);
        view->show();
        QCoreApplication::processEvents();
        return *view;
    }

    // The next show makes a new model.
    void forgetModel() {
        view.reset();
        context.reset();
        model.reset();
    }

    // Sends Enter or Leave straight to the widget instead of moving a pointer.
    static void hover(QWidget* widget, bool inside) {
        if (inside) {
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QCoreApplication::sendEvent(widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(widget, &leave);
        }
    }

    // Collects the texts of SectionTitles visible within the view, in findChildren order; a title
    // hidden along with its layout is left out.
    std::vector<std::string> visibleCaptions(QWidget* box) const {
        std::vector<std::string> texts;
        for (auto* title : box->findChildren<SectionTitle*>())
            if (title->isVisibleTo(view.get())) texts.push_back(title->text().toStdString());
        return texts;
    }

    // Manual from time 0: time moves only through advance.
    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual(0)};
    std::unique_ptr<ViewContext> context;
    std::unique_ptr<DesktopPanelView> view;
    int toggles = 0;
    int settingsOpened = 0;
};

// An inactive session in the ended state, whose folder is /srv/<id>.
ClaudeSession endedSession(const std::string& id) {
    return makeSession(
        {.id = id, .sessionID = id, .folder = "/srv/" + id, .active = false, .state = ClaudeSession::State::ended});
}

// Covers Portuguese and English wording; zero has its own phrase instead of a count.
TEST(DesktopPanelSummary, CountsRunningRowsOnly) {
    struct Case {
        int running;
        Language language;
        const char* expected;
    };
    const Case cases[] = {
        {0, Language::portuguese, "nada rodando"}, {1, Language::portuguese, "1 rodando"},
        {2, Language::portuguese, "2 rodando"},    {40, Language::portuguese, "40 rodando"},
        {0, Language::english, "nothing running"}, {2, Language::english, "2 running"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopPanelView::summary(c.running, c.language).toStdString(), c.expected) << c.running;
}

// fits is true from 520 inclusive, and even 519.99 is narrow. The column widths match 45 percent
// of the panel width with a floor of 240: 520 gives 234 and so 240, 540 gives 243, and 1000 gives
// 450.
TEST(DesktopPanelLayout, WideFromExactlyTheThresholdAndTheClaudeColumnsWidth) {
    EXPECT_TRUE(DesktopPanelView::fits(520));
    EXPECT_FALSE(DesktopPanelView::fits(519));
    EXPECT_FALSE(DesktopPanelView::fits(519.99));
    struct Case {
        int width, column;
    };
    const Case cases[] = {{520, 240}, {533, 240}, {534, 240}, {540, 243}, {749, 337}, {1000, 450}};
    for (const auto& c : cases) EXPECT_EQ(DesktopPanelView::claudeColumnWidth(c.width), c.column) << c.width;
}

TEST_F(DesktopPanelViewTest, SummaryCountsOnlyRunningRowsAndNoSessions) {
    auto starting = makeItem("web");
    ClaudeSession active = makeSession({.id = "s1", .sessionID = "s1", .folder = "/srv/s1"});
    // api and db run, web is stopped, and the active session is no running row, so the count is
    // two.
    show(RegistrySnapshot{
        {makeItem("api"), makeItem("db", ProcessCategory::database), stopped(starting)}, {}, {active}, {}, 0, {}, {}});
    EXPECT_EQ(view->summaryLine()->text(), "2 rodando");
    EXPECT_EQ(view->title()->text(), "Ruvo");
    // A row that is starting is not counted; once it runs, it is.
    ASSERT_TRUE(finish(model->start(starting.id)));
    ASSERT_EQ(rowOf(starting.id).value().phase.kind(), AppModel::Phase::Kind::starting);
    EXPECT_EQ(view->summaryLine()->text(), "2 rodando");
    registry->setItems({makeItem("api"), makeItem("db", ProcessCategory::database), starting});
    refresh();
    EXPECT_EQ(view->summaryLine()->text(), "3 rodando");
    registry->setItems({});
    refresh();
    EXPECT_EQ(view->summaryLine()->text(), "nada rodando");
}

// The width machine: what the view shows after each width report, press of the layout button and passing of time.
TEST_F(DesktopPanelViewTest, WidthMachineFollowsTheWidthExceptWhileAPressIsPending) {
    enum class Do { width, press, wait };
    struct Step {
        Do action;
        double value; // a width, or seconds
        bool wide, fits;
        std::optional<bool> pending;
    };
    struct Case {
        const char* name;
        int startWidth;
        std::vector<Step> steps;
        int toggles;
    };
    // A width report switches the layout at the 520 threshold. A press flips the layout at once,
    // counts a toggle and sets pendingWide to the layout pressed for. While a press is pending,
    // width reports change only fitsWide. 0.5 seconds after the press, the pending value clears
    // and the layout follows the fit again. In the last case, the first press's wait ends at 0.5
    // and clears it. The second press's wait, ending at 0.8, leaves the wide layout that the 600
    // width chose.
    const Case cases[] = {
        {"first report narrow", 400, {{Do::wait, 0, false, false, std::nullopt}}, 0},
        {"first report wide at exactly 520", 520, {{Do::wait, 0, true, true, std::nullopt}}, 0},
        {"resized across the threshold",
         400,
         {{Do::width, 520, true, true, std::nullopt},
          {Do::width, 519, false, false, std::nullopt},
          {Do::width, 700, true, true, std::nullopt}},
         0},
        {"press on a wide panel narrows at once; the window's reports do not switch it back",
         700,
         {{Do::press, 0, false, true, false},
          {Do::width, 650, false, true, false},
          {Do::wait, 0.3, false, true, false},
          {Do::width, 380, false, false, false},
          {Do::wait, 0.2, false, false, std::nullopt}},
         1},
        {"a press for wide on a window that stays narrow settles back to narrow",
         400,
         {{Do::press, 0, true, false, true},
          {Do::width, 500, true, false, true},
          {Do::wait, 0.49, true, false, true},
          {Do::wait, 0.01, false, false, std::nullopt}},
         1},
        {"a press for wide that the window follows stays wide",
         400,
         {{Do::press, 0, true, false, true},
          {Do::width, 749, true, true, true},
          {Do::wait, 0.5, true, true, std::nullopt}},
         1},
        {"a second press during the wait: the first wait to end clears the pending layout",
         400,
         {{Do::press, 0, true, false, true},
          {Do::wait, 0.3, true, false, true},
          {Do::press, 0, false, false, false},
          {Do::wait, 0.2, false, false, std::nullopt},
          {Do::width, 600, true, true, std::nullopt},
          {Do::wait, 0.3, true, true, std::nullopt}},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toggles = 0;
        // Each case starts from a fresh view at its own width, with toggles reset.
        show(RegistrySnapshot{}, c.startWidth);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            switch (step.action) {
            case Do::width: view->resize(int(step.value), 600); break;
            case Do::press: QTest::mouseClick(view->layoutButton(), Qt::LeftButton); break;
            case Do::wait: timeline->advance(step.value); break;
            }
            EXPECT_EQ(view->isWide(), step.wide) << "step " << i;
            EXPECT_EQ(view->fitsWide(), step.fits) << "step " << i;
            EXPECT_EQ(view->pendingWide(), step.pending) << "step " << i;
            // Exactly one layout is visible: the one isWide names.
            EXPECT_EQ(view->wideLayout()->isVisible(), step.wide) << "step " << i;
            EXPECT_EQ(view->narrowLayout()->isVisible(), !step.wide) << "step " << i;
        }
        EXPECT_EQ(toggles, c.toggles);
    }
}

// The button shows the symbol and help text for the layout it would switch to, and is 22 by 18.
TEST_F(DesktopPanelViewTest, LayoutButtonShowsTheOtherLayoutsSymbolAndHelp) {
    show(RegistrySnapshot{}, 700);
    ASSERT_TRUE(view->isWide());
    EXPECT_EQ(view->layoutButton()->symbol(), "rectangle.portrait.split.2x1");
    EXPECT_EQ(view->layoutButton()->toolTip(), "Coluna única");
    EXPECT_EQ(view->layoutButton()->size(), QSize(22, 18));
    QTest::mouseClick(view->layoutButton(), Qt::LeftButton);
    EXPECT_FALSE(view->isWide());
    EXPECT_EQ(view->layoutButton()->symbol(), "rectangle.split.2x1");
    EXPECT_EQ(view->layoutButton()->toolTip(), "Claude ao lado");
}

// With motion on, a press starts a fade that ends after layoutAnimationDuration and removes its
// graphics effect. With reduced motion the switch is instant.
TEST_F(DesktopPanelViewTest, TheLayoutsFadeInOnTheTimelineUnlessMotionIsReduced) {
    show(RegistrySnapshot{}, 400, 600, false);
    QTest::mouseClick(view->layoutButton(), Qt::LeftButton);
    EXPECT_TRUE(view->isWide());
    EXPECT_TRUE(view->isLayoutFading());
    timeline->advance(DesktopPanelView::layoutAnimationDuration);
    EXPECT_FALSE(view->isLayoutFading());
    EXPECT_EQ(view->wideLayout()->graphicsEffect(), nullptr);

    context->environment().setReduceMotion(true);
    QTest::mouseClick(view->layoutButton(), Qt::LeftButton);
    EXPECT_FALSE(view->isWide());
    EXPECT_FALSE(view->isLayoutFading());
}

// With one row and no group there is nothing to group; two rows, or any group, show the section.
TEST_F(DesktopPanelViewTest, GroupsSectionAndEmptyTextFollowTheRowsAndGroups) {
    struct Case {
        std::vector<std::string> running;
        std::vector<std::vector<std::string>> groups; // members of each group made
        bool groupsShown, emptyShown;
    };
    // All rows share one category, so there is at most one process section; the empty text shows
    // only when there are no rows.
    const Case cases[] = {
        {{}, {}, false, true},
        {{"a"}, {}, false, false},
        {{"a", "b"}, {}, true, false},
        {{"a"}, {{"a"}}, true, false},
        {{"a", "b", "c"}, {{"a", "b"}}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.running));
        std::vector<DetectedItem> items;
        for (const auto& name : c.running) items.push_back(makeItem(name));
        // A fresh model per case, so groups made by an earlier case are gone.
        forgetModel();
        show(RegistrySnapshot{items, {}, {}, {}, 0, {}, {}});
        for (const auto& members : c.groups) {
            std::vector<std::string> ids;
            for (const auto& name : members) ids.push_back(id(name));
            ASSERT_TRUE(model->createGroupWithMembers(ids));
        }
        EXPECT_EQ(view->groupsSection()->isVisible(), c.groupsShown);
        EXPECT_EQ(view->emptyState()->isVisible(), c.emptyShown);
        EXPECT_EQ(view->sectionViews().size(), c.running.empty() ? 0u : 1u);
        if (c.emptyShown) {
            auto labels = view->emptyState()->findChildren<PlainLabel*>();
            ASSERT_EQ(labels.size(), 1u);
            EXPECT_EQ(labels[0]->text(), "Nada rodando por aqui");
        }
    }
}

// A row of another category adds a second process section as well as bringing the groups section.
TEST_F(DesktopPanelViewTest, ASecondRowBringsTheGroupsSection) {
    show(RegistrySnapshot{{makeItem("a")}, {}, {}, {}, 0, {}, {}});
    EXPECT_FALSE(view->groupsSection()->isVisible());
    registry->setItems({makeItem("a"), makeItem("b", ProcessCategory::node)});
    refresh();
    EXPECT_TRUE(view->groupsSection()->isVisible());
    EXPECT_EQ(view->sectionViews().size(), 2u);
}

// The Claude column stands beside the processes only while the model has a session, active or ended.
TEST_F(DesktopPanelViewTest, ClaudeColumnOnlyWithASession) {
    struct Case {
        const char* name;
        std::vector<ClaudeSession> sessions;
        int64_t weekTokens;
        bool column;
        bool usageNarrow, usageWide;
        std::vector<std::string> captions;
    };
    // Usage with week tokens shows in the narrow layout even without a session, but in the wide
    // layout only inside the Claude column.
    const Case cases[] = {
        {"nothing", {}, 0, false, false, false, {}},
        {"usage without a session: narrow only", {}, 5000, false, true, false, {}},
        {"an ended session", {endedSession("e1")}, 0, true, false, false, {"Claude · recentes"}},
        {"active and ended with usage",
         {makeSession({.id = "s1", .sessionID = "s1", .folder = "/srv/s1"}), endedSession("e1")},
         5000,
         true,
         true,
         true,
         {"Claude · ativas", "Claude · recentes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetModel();
        show(RegistrySnapshot{{}, {}, c.sessions, {0, c.weekTokens}, 0, {}, {}}, 400);
        EXPECT_EQ(view->usageBar()->isVisible(), c.usageNarrow);
        std::vector<std::string> captions = visibleCaptions(view->narrowLayout());
        EXPECT_EQ(captions, c.captions);
        // 800 is over the 520 threshold, and with reduced motion the switch happens at once.
        view->resize(800, 600);
        ASSERT_TRUE(view->isWide());
        EXPECT_EQ(view->claudeColumn()->isVisible(), c.column);
        EXPECT_EQ(view->divider()->isVisible(), c.column);
        EXPECT_EQ(view->usageBar()->isVisibleTo(view.get()), c.usageWide);
        EXPECT_EQ(visibleCaptions(view->wideLayout()), c.captions);
        // Geometry settles on posted layout events, so these are processed before widths are read.
        QCoreApplication::processEvents();
        if (c.column) {
            // 45 percent of 800.
            EXPECT_EQ(view->claudeColumn()->width(), 360);
        } else {
            // The process column takes the full width.
            EXPECT_EQ(view->processColumn()->width(), 800);
        }
        // Back to narrow: the parts return to the one column in their order.
        view->resize(400, 600);
        EXPECT_FALSE(view->isWide());
        EXPECT_EQ(visibleCaptions(view->narrowLayout()), c.captions);
    }
}

// Narrow: usage, active sessions, processes, recent sessions in one column; wide: the processes beside the rest.
TEST_F(DesktopPanelViewTest, EachLayoutPlacesTheSamePartsInItsOrder) {
    show(RegistrySnapshot{{makeItem("a")},
                          {},
                          {makeSession({.id = "s1", .sessionID = "s1", .folder = "/srv/s1"}), endedSession("e1")},
                          {0, 5000},
                          0,
                          {},
                          {}});
    // Checks that every part sits inside the container and that their top edges, in that
    // container's coordinates, come in the listed order.
    auto topsIn = [&](QWidget* container, std::vector<QWidget*> parts) {
        std::vector<int> tops;
        for (QWidget* part : parts) {
            EXPECT_TRUE(container->isAncestorOf(part)) << part->objectName().toStdString();
            tops.push_back(part->mapTo(container, QPoint(0, 0)).y());
        }
        return std::is_sorted(tops.begin(), tops.end());
    };
    QCoreApplication::processEvents();
    EXPECT_TRUE(topsIn(view->narrowLayout(),
                       {view->usageBar(), view->activeSessions(), view->processes(), view->recentSessions()}));
    // The same part widgets move into the two columns of the wide layout.
    view->resize(700, 600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(topsIn(view->processColumn(), {view->processes()}));
    EXPECT_TRUE(topsIn(view->claudeColumn(), {view->usageBar(), view->activeSessions(), view->recentSessions()}));
    for (QWidget* part :
         {static_cast<QWidget*>(view->usageBar()), view->activeSessions(), view->recentSessions(), view->processes()})
        EXPECT_TRUE(part->isVisible()) << part->objectName().toStdString();
}

// Five ended sessions with one active session among them. The rows are the active session first,
// then the first three ended sessions in the model's own order, which may differ from the
// snapshot's.
TEST_F(DesktopPanelViewTest, RecentSessionsAreTheFirstThreeEndedOnesInTheModelsOrder) {
    std::vector<ClaudeSession> sessions;
    for (const char* each : {"e1", "e2", "e3", "e4", "e5"}) sessions.push_back(endedSession(each));
    sessions.insert(sessions.begin() + 2, makeSession({.id = "a1", .sessionID = "a1", .folder = "/srv/a1"}));
    show(RegistrySnapshot{{}, {}, sessions, {}, 0, {}, {}});
    std::vector<std::string> model_order;
    for (const auto& session : model->claudeSessions())
        if (!session.isActive()) model_order.push_back(session.id);
    ASSERT_EQ(model_order.size(), 5u);
    std::vector<std::string> shown;
    for (auto* row : view->sessionRows()) shown.push_back(row->session().id);
    std::vector<std::string> expected{"a1"};
    expected.insert(expected.end(), model_order.begin(), model_order.begin() + 3);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(visibleCaptions(view->narrowLayout()),
              (std::vector<std::string>{"Claude · ativas", "Claude · recentes"}));
}

// After the same snapshot is refreshed again and pending deletions are run, the rows are the same
// widgets with the same titles. A multiset compares the titles without regard to order.
TEST_F(DesktopPanelViewTest, TwoRunningSessionsOfOneIdEachShowARowThatTheNextRefreshKeeps) {
    RegistrySnapshot snapshot{{}, {}, twoRunningSessionsOfOneID(), {}, 0, {}, {}};
    show(snapshot);
    const std::multiset<std::string> all{"Fix the login form", "Write the API docs", "Tidy the styles"};
    EXPECT_EQ(activeRowTitles(view->sessionRows()), all);
    auto rows = view->sessionRows();

    registry->setSnapshot(snapshot);
    refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->sessionRows(), rows);
    EXPECT_EQ(activeRowTitles(view->sessionRows()), all);
}

// Sessions S (its rows: "api", started by it) and T (no rows); rows "api" and "lone".
class DesktopPanelLinks : public DesktopPanelViewTest {
protected:
    // api carries session id S, while lone runs in a folder of its own with no session id. s has
    // id s-id but session id S. T has no session id, so its id T is its key.
    RegistrySnapshot linked() {
        auto api = makeItem("api");
        api.claudeSessionID = "S";
        auto lone = makeItem("lone", ProcessCategory::node);
        lone.launch->workingDirectory = "/elsewhere/lone";
        ClaudeSession s = makeSession({.id = "s-id", .sessionID = "S", .folder = "/srv/s"});
        ClaudeSession t = makeSession({.id = "T", .sessionID = std::nullopt, .folder = "/srv/t"});
        return RegistrySnapshot{{api, lone}, {}, {s, t}, {}, 0, {}, {}};
    }
};

TEST_F(DesktopPanelLinks, ShowsLinksOnlyWhenTheFocusHasSomethingToConnect) {
    show(linked());
    using Focus = AppModel::LinkFocus;
    struct Case {
        std::optional<Focus> focus;
        bool shows;
    };
    // A focus on S or on api shows links, since api carries S. T and lone have nothing linked, and
    // unknown ids show nothing.
    const Case cases[] = {
        {std::nullopt, false},
        {Focus::session("S"), true},
        {Focus::session("T"), false},
        {Focus::session("s-id"), false}, // a session with a session id is keyed by it
        {Focus::session("gone"), false},
        {Focus::item(id("api")), true},
        {Focus::item(id("lone", ProcessCategory::node)), false},
        {Focus::item("gone"), false},
    };
    for (const auto& c : cases) {
        // The static check on the model and the view's own flag agree for each focus.
        EXPECT_EQ(DesktopPanelView::showsLinks(c.focus, *model), c.shows) << (c.focus ? c.focus->value : "none");
        context->linkFocus().setFocus(c.focus);
        EXPECT_EQ(view->showsLinks(), c.shows);
    }
}

// The margin of the narrow layout: what it is after each event, pointer over it or not.
TEST_F(DesktopPanelLinks, LinkMarginOpensWithLinksAndNeverClosesUnderThePointer) {
    using Focus = AppModel::LinkFocus;
    enum class Do { focus, enter, leave };
    struct Step {
        Do action;
        std::optional<Focus> focus;
        bool open;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The margin is 20 wide when open and 8 when closed, and it opens with links. While the
    // pointer rests on it, it stays open even after the focus clears, and closes on leave. Leaving
    // while links still show keeps it open until the focus loses its links.
    const Case cases[] = {
        {"opens and closes with the focus", {{Do::focus, Focus::session("S"), true}, {Do::focus, std::nullopt, false}}},
        {"a focus without links leaves it closed",
         {{Do::focus, Focus::session("T"), false}, {Do::focus, Focus::item("gone"), false}}},
        {"stays open while the pointer rests on it, closes when it leaves",
         {{Do::focus, Focus::item(id("api")), true},
          {Do::enter, std::nullopt, true},
          {Do::focus, std::nullopt, true},
          {Do::leave, std::nullopt, false}}},
        {"leaving while links show keeps it open",
         {{Do::enter, std::nullopt, false},
          {Do::focus, Focus::session("S"), true},
          {Do::leave, std::nullopt, true},
          {Do::focus, Focus::session("gone"), false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view per case, with reduced motion so widths change at once.
        show(linked());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            switch (step.action) {
            case Do::focus: context->linkFocus().setFocus(step.focus); break;
            case Do::enter: hover(view->linkMargin(), true); break;
            case Do::leave: hover(view->linkMargin(), false); break;
            }
            EXPECT_EQ(view->isLinkMarginOpen(), step.open) << "step " << i;
            EXPECT_EQ(view->linkMarginWidth(), step.open ? 20 : 8) << "step " << i;
        }
    }
}

// With motion on, the margin grows from 8 to 20: it is part way after 0.075 seconds and at 20
// after 0.15.
TEST_F(DesktopPanelLinks, LinkMarginMovesOverAFifthOfASecondAndKeepsItsStateWhileWide) {
    show(linked(), 400, 600, false);
    context->linkFocus().setFocus(AppModel::LinkFocus::session("S"));
    EXPECT_TRUE(view->isLinkMarginOpen());
    timeline->advance(0.075);
    EXPECT_GT(view->linkMarginWidth(), 8);
    EXPECT_LT(view->linkMarginWidth(), 20);
    timeline->advance(0.075);
    EXPECT_EQ(view->linkMarginWidth(), 20);

    // While wide, the focus leaves the margin alone.
    view->resize(600, 600);
    ASSERT_TRUE(view->isWide());
    context->linkFocus().setFocus(std::nullopt);
    EXPECT_TRUE(view->isLinkMarginOpen());
    // Narrow again, the margin follows changes from now on.
    view->resize(400, 600);
    // Back in the narrow layout, the margin is still open from before.
    timeline->advance(1);
    EXPECT_TRUE(view->isLinkMarginOpen());
    // Setting S and then clearing it is a change the margin now follows, so it closes.
    context->linkFocus().setFocus(AppModel::LinkFocus::session("S"));
    context->linkFocus().setFocus(std::nullopt);
    EXPECT_FALSE(view->isLinkMarginOpen());
}

// Hovering the panel lets glyphs move and starts watching keys, and Alt while hovering turns on
// forcing. Leaving ends forcing and pauses motion, even with Alt still down.
TEST_F(DesktopPanelViewTest, PointerOverThePanelMovesGlyphsAndLetsAltForce) {
    show(RegistrySnapshot{{makeItem("a")}, {}, {}, {}, 0, {}, {}});
    // The offscreen pointer rests in the screen's corner, over the panel: it leaves first.
    hover(view.get(), false);
    EXPECT_FALSE(view->isHovering());
    EXPECT_TRUE(context->environment().glyphMotionPaused());
    EXPECT_FALSE(view->keys().isWatching());

    hover(view.get(), true);
    EXPECT_TRUE(view->isHovering());
    EXPECT_FALSE(context->environment().glyphMotionPaused());
    EXPECT_TRUE(view->keys().isWatching());
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(view.get(), &alt);
    EXPECT_TRUE(context->environment().isForcing());

    // Leaving with Alt still held: no forcing, no motion.
    hover(view.get(), false);
    EXPECT_FALSE(view->isHovering());
    EXPECT_FALSE(context->environment().isForcing());
    EXPECT_TRUE(context->environment().glyphMotionPaused());
    EXPECT_FALSE(view->keys().isWatching());
}

// The menu has one entry, and triggering it calls the settings callback once.
TEST_F(DesktopPanelViewTest, ContextMenuOpensTheSettings) {
    show(RegistrySnapshot{});
    auto actions = view->contextMenu()->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text(), "Ajustes…");
    actions[0]->trigger();
    EXPECT_EQ(settingsOpened, 1);
}

// With control effects on, stopping both rows posts an undo notice, shown as a bar reading 2
// parados. After dismissUndo the bar goes only once events are processed, so the test turns the
// loop until it is gone.
TEST_F(DesktopPanelViewTest, UndoBarComesWithTheNoticeAndGoesWithIt) {
    registry->setControlEffects(true);
    show(RegistrySnapshot{{makeItem("a"), makeItem("b", ProcessCategory::node)}, {}, {}, {}, 0, {}, {}});
    EXPECT_EQ(view->undoBar(), nullptr);
    ASSERT_TRUE(finish(model->stopAll(std::nullopt, false)));
    ASSERT_NE(view->undoBar(), nullptr);
    EXPECT_EQ(view->undoBar()->message(), "2 parados");
    EXPECT_TRUE(view->undoBar()->isVisible());
    model->dismissUndo();
    EXPECT_TRUE(runUntil([&] { return view->undoBar() == nullptr; }));
}

} // namespace
} // namespace ruvo::testing
