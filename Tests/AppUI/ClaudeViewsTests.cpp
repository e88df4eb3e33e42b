/*
 * Tests the Claude session views against a real AppModel fed by a scripted registry: session rows,
 * their details panel, the link legend and the connector overlay that draws lines between session
 * rows and process rows. The fixture publishes an "api" item started by a session and a "web" item
 * in a chosen folder, then refreshes the model. Views are built over one shared ViewContext, whose
 * clock is fixed, whose actions only record calls and whose animations move only when the manual
 * timeline advances. Link focus flows through the context's LinkFocusState: hovering a row sets
 * it, and rows, legends and connectors read it to decide what to light or draw.
 */
#include "AppUI/Views/ClaudeSessionDetails.h"
#include "AppUI/Views/ClaudeSessionRowView.h"
#include "AppUI/Views/LinkAnchorKey.h"
#include "AppUI/Views/LinkConnectors.h"
#include "AppUI/Views/LinkLegend.h"
#include "AppUI/Views/UnfoldingPanel.h"

#include "AppModel/ModelTestSupport.h"
#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/ViewTextLine.h"
#include "ClaudeTestSupport.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ruvo::testing {
namespace {

using Focus = AppModel::LinkFocus;
using State = ClaudeSession::State;

// A UUID-shaped session key that "api" carries as the session that started it. The details test
// sets it against a key of another shape to get a different action.
const std::string uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// Claude views over a real model fed by a scripted registry.
class ClaudeViewTest : public ModelTest {
protected:
    // Each action appends a readable line to calls, so tests compare what a click asked for
    // without opening any terminal.
    void SetUp() override {
        makeModel();
        actions.focusTerminal = [this](int32_t pid) { calls.push_back("focus " + std::to_string(pid)); };
        actions.runInTerminal = [this](const std::string& command, const std::string& folder, const std::string& name) {
            calls.push_back("run " + command + " | " + folder + " | " + name);
        };
        actions.openTerminal = [this](const std::string& folder) { calls.push_back("open " + folder); };
    }

    ClaudeSession session(const std::string& id, std::optional<std::string> sessionID, State state = State::working,
                          std::optional<std::string> folder = "/tmp") {
        ClaudeSession s(id, state);
        s.sessionID = std::move(sessionID);
        s.workingDirectory = std::move(folder);
        // Only a session that hasn't ended gets a process reference, pid 777 at time 1.
        if (state != State::ended) s.process = ProcessReference{777, Date{1}};
        return s;
    }

    // "api" was started by the session keyed `uuid`; "web" runs in `webFolder`.
    void publish(std::vector<ClaudeSession> sessions, const std::string& webFolder = "/tmp/web") {
        // The snapshot replaces all items and sessions at once, and refresh is called after it so
        // that views built afterwards see both rows.
        auto api = makeItem("api");
        api.claudeSessionID = uuid;
        auto web = makeItem("web");
        web.launch->workingDirectory = webFolder;
        apiID = api.id;
        webID = web.id;
        RegistrySnapshot snapshot;
        snapshot.items = {api, web};
        snapshot.claudeSessions = std::move(sessions);
        registry->setSnapshot(snapshot);
        refresh();
    }

    // One per test, made once the model and the actions are there.
    ViewContext& context() {
        // Every view in a test gets this one context, so they all share its link focus.
        if (!context_)
            context_ = std::make_unique<ViewContext>(*model, timeline,
                                                     ViewContext::Options{[] { return now; }, actions, folder.path()});
        return *context_;
    }
    LinkFocusState& focus() { return context().linkFocus(); }

    // Sends the event straight to the widget, so hover handling runs without a real pointer.
    static void enter(QWidget* widget) {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget* widget) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }

    static constexpr Date now{1'749'581'130.0};
    std::string apiID;
    std::string webID;
    // A manual timeline moves only when a test calls advance, so each animation frame can be
    // checked at a known time.
    std::unique_ptr<AnimationTimeline> timelineOwner{AnimationTimeline::manual()};
    AnimationTimeline& timeline = *timelineOwner;
    ClaudeSessionContent::Actions actions;
    std::vector<std::string> calls;

private:
    std::unique_ptr<ViewContext> context_;
};

TEST_F(ClaudeViewTest, RowShowsTitleStatusAndGlyphOfItsStateAndFollowsTheSession) {
    auto s = session("pid-1", uuid, State::waitingForInput);
    s.title = "<b>Fix & ship</b>";
    s.lastActivity = now.adding(-120);
    publish({s});
    ClaudeSessionRowView row(s, context());
    EXPECT_EQ(row.titleLine()->text().toStdString(), "<b>Fix & ship</b>");
    EXPECT_EQ(row.statusLine().project, "tmp");
    // The last activity was 120 s ago, which reads as 2 minutes; the project is the last component
    // of /tmp.
    EXPECT_EQ(row.statusLine().stateText, "esperando você · há 2 min");
    EXPECT_EQ(row.statusLine().countText,
              "1"); // "api" runs and was started by it
    EXPECT_EQ(row.glyph()->phase(), GlyphPhase::idle());

    // Ending the session should give the stopped glyph, the secondary title colour and a status
    // with only the elapsed time.
    s.state = State::ended;
    s.process.reset();
    s.lastActivity = now.adding(-3 * 3600);
    row.setSession(s);
    EXPECT_EQ(row.statusLine().stateText, "há 3 h");
    EXPECT_EQ(row.glyph()->phase(), GlyphPhase::stopped());
    EXPECT_EQ(row.titleLine()->textColour(), Look::secondary(row.titleLine()->palette()));
    // The anchor key is "session:" plus the session key, the key that connectors look up.
    EXPECT_EQ(LinkAnchorKey::id(&row), "session:" + uuid);
}

TEST(ClaudeSessionRowElapsed, ChangesOnTheMinuteHourAndDayOfTheLastActivity) {
    const Date since{1'700'000'000};
    struct Case {
        double elapsed;
        double untilChange;
    };
    // The result is the time to the next label change. Under a minute it is 60 minus the elapsed
    // seconds. Under an hour it is the rest of the minute (130 → 180, so 50), and under a day the
    // rest of the hour (7000 → 7200, so 200). At each exact boundary a full unit is left.
    const Case cases[] = {
        {0, 60},
        {59, 1},
        {60, 60},
        {130, 50},
        {3599, 1},
        {3600, 3600},
        {7000, 200},
        {86399, 1},
        {86400, 86400},
        // An activity a little ahead of the clock reads "now" until its first minute.
        {-30, 60},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ClaudeSessionRowView::nextElapsedChange(since, since.adding(c.elapsed)), c.untilChange)
            << c.elapsed;
}

TEST_F(ClaudeViewTest, TheTimeSinceTheLastActivityFollowsTheClockWhileShown) {
    auto s = session("pid-1", uuid, State::waitingForInput);
    // At 90 s it reads one minute; 30 s later, at 120 s, it reads two, with no new session given,
    // because the row waits on the test clock.
    s.lastActivity = clock->now().adding(-90);
    publish({s});
    ViewContext following(*model, timeline,
                          ViewContext::Options{[this] { return clock->now(); }, actions, folder.path()});
    QWidget host;
    auto* row = new ClaudeSessionRowView(s, following, &host);
    host.show();
    EXPECT_EQ(row->statusLine().stateText, "esperando você · há 1 min");

    clock->advance(30);
    EXPECT_EQ(row->statusLine().stateText, "esperando você · há 2 min");

    // Hidden, the row waits for nothing; shown again, it is up to date at once and follows on.
    const auto waiting = clock->pendingPauses();
    // pendingPauses counts what waits on the clock, and hiding the host must drop exactly the
    // row's one wait.
    host.hide();
    EXPECT_EQ(clock->pendingPauses(), waiting - 1);
    clock->advance(3600);
    // After 120 + 3600 s the row must read 1 h the moment it shows, before the clock moves again.
    host.show();
    EXPECT_EQ(row->statusLine().stateText, "esperando você · há 1 h");
    clock->advance(3600);
    EXPECT_EQ(row->statusLine().stateText, "esperando você · há 2 h");
}

TEST_F(ClaudeViewTest, HoverTakesTheLinkFocusAndLeavingGivesBackOnlyItsOwn) {
    auto s = session("pid-1", uuid);
    auto other = session("pid-2", "T");
    publish({s, other});
    ClaudeSessionRowView row(s, context());
    // A focus held by another session is taken over on entering.
    focus().setFocus(Focus::session("T"));
    enter(&row);
    EXPECT_TRUE(row.isHovering());
    EXPECT_EQ(focus().focus(), Focus::session(uuid));
    EXPECT_EQ(row.rowFill(), Look::RowFill::hovered);
    // Leaving clears the focus because the row still holds its own.
    leave(&row);
    EXPECT_EQ(focus().focus(), std::nullopt);

    // Second round: the focus changes while the pointer is over the row, so leaving must leave the
    // other focus alone.
    enter(&row);
    focus().setFocus(Focus::item(webID)); // another row took the focus meanwhile
    leave(&row);
    EXPECT_EQ(focus().focus(), Focus::item(webID));
    // "web" runs in the session's folder, so its focus lights the row.
    EXPECT_EQ(row.rowFill(), Look::RowFill::linked);
}

TEST_F(ClaudeViewTest, AProcessRowOfTheSessionLightsItAlsoWhileExpandedOrHovered) {
    auto s = session("pid-1", uuid);
    publish({s});
    ClaudeSessionRowView row(s, context());
    // Focusing "api", which this session started, lights the row.
    focus().setFocus(Focus::item(apiID));
    EXPECT_TRUE(row.isLinkLit());
    model->setExpandedID("claude:pid-1");
    enter(&row); // takes the focus: its own session focus never lights it
    EXPECT_FALSE(row.isLinkLit());
    EXPECT_EQ(row.rowFill(), Look::RowFill::expanded);
    // A linking focus shows the linked fill over the expanded one. A focus on an unknown item
    // lights nothing, so the expanded fill shows again.
    focus().setFocus(Focus::item(apiID));
    EXPECT_EQ(row.rowFill(), Look::RowFill::linked);
    focus().setFocus(Focus::item("missing"));
    EXPECT_EQ(row.rowFill(), Look::RowFill::expanded);
}

TEST_F(ClaudeViewTest, TheContextWorksOutWhatAFocusLightsForEveryRowAndFollowsTheModel) {
    publish({session("pid-1", uuid)});
    ViewContext& rows = context();
    // Each focus is compared with the model's own answer; the item focus appears twice to check
    // that a repeated request gives the same result.
    for (const std::optional<Focus>& focus :
         {std::optional<Focus>(), std::optional(Focus::item(apiID)), std::optional(Focus::item("missing")),
          std::optional(Focus::session(uuid)), std::optional(Focus::item(apiID))})
        EXPECT_EQ(rows.highlighted(focus), model->highlighted(focus));
    EXPECT_EQ(rows.highlighted(std::nullopt), AppModel::Highlight{});
    EXPECT_FALSE(rows.highlighted(Focus::item(apiID)).sessions.empty());
    // The session ends: what the same focus lights is worked out again.
    publish({});
    // With the session gone the link is gone, so the context must not keep what it worked out for
    // the earlier model state.
    EXPECT_EQ(rows.highlighted(Focus::item(apiID)), AppModel::Highlight{});
    EXPECT_EQ(rows.highlighted(Focus::item(apiID)), model->highlighted(Focus::item(apiID)));
}

TEST_F(ClaudeViewTest, LegendShowsWhileTheSessionIsFocusedAndItsLinksNeedOne) {
    auto s = session("pid-1", uuid); // api (started) and web (in /tmp): both kinds
    publish({s});
    ClaudeSessionRowView row(s, context());
    row.show();
    EXPECT_FALSE(row.showsLegend());
    int plain = row.sizeHint().height();
    enter(&row);
    EXPECT_TRUE(row.showsLegend());
    // One unit of the manual timeline finishes the unfold, and processEvents lets posted layout
    // requests run before the height is read.
    timeline.advance(1); // unfolded
    QCoreApplication::processEvents();
    EXPECT_GT(row.sizeHint().height(), plain + 4) << "the legend adds its height";
    EXPECT_TRUE(row.findChild<QWidget*>("legend")->isVisibleTo(&row));
    leave(&row);
    EXPECT_FALSE(row.showsLegend());
    EXPECT_TRUE(row.findChild<QWidget*>("legend")->isVisibleTo(&row)) << "fades out first";
    timeline.advance(1);
    EXPECT_FALSE(row.findChild<QWidget*>("legend")->isVisibleTo(&row)) << "fades out";
}

TEST_F(ClaudeViewTest, TheLegendSlidesFourPointsAsItFadesAndTheRowsHeightFollows) {
    auto s = session("pid-1", uuid); // both kinds of link: the legend is needed
    publish({s});
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* row = new ClaudeSessionRowView(s, context());
    column->addWidget(row);
    column->addStretch(1);
    window.show();
    QCoreApplication::processEvents();
    auto* legend = row->findChild<QWidget*>("legend");
    ASSERT_NE(legend, nullptr);
    const int plain = row->sizeHint().height();
    const int spacing = 1; // under the status line, once the legend is there
    const SpringCurve spring = LinkLegend::focusSpring();
    // Times into the spring at which a frame is sampled; each step advances the timeline by the
    // difference from the previous time.
    const double frames[] = {0.02, 0.05, 0.08, 0.12, 0.18};
    struct Seen {
        double shown;
        int below, height; // the legend's top under the title's, the row's height
    };
    // The row laid out again at the height it asks for.
    auto settle = [&] {
        // Waits until header and row both sit at their hinted heights, so each frame measures a
        // finished layout.
        QWidget* header = row->header();
        ASSERT_TRUE(runUntil([&] {
            return header->height() == header->sizeHint().height() && row->height() == row->sizeHint().height();
        }));
    };
    auto below = [&] { return legend->mapTo(row, QPoint(0, 0)).y() - row->titleLine()->mapTo(row, QPoint(0, 0)).y(); };
    auto play = [&](bool entering) {
        std::vector<Seen> seen;
        if (entering)
            enter(row);
        else
            leave(row);
        double at = 0;
        for (double frame : frames) {
            timeline.advance(frame - at);
            settle();
            at = frame;
            // The spring value is clamped to 0–1 before it is used as the shown fraction; leaving
            // uses 1 minus it.
            double progress = std::clamp(spring.value(frame), 0.0, 1.0);
            seen.push_back({entering ? progress : 1 - progress, below(), row->sizeHint().height()});
        }
        timeline.advance(1);
        settle();
        return seen;
    };
    auto comingIn = play(true);
    ASSERT_TRUE(row->showsLegend());
    const int placed = below();
    const int full = row->sizeHint().height();
    // Full height: the plain row, 1 point of spacing, the 4-point slide and the legend's own
    // height.
    EXPECT_EQ(full, plain + spacing + 4 + legend->sizeHint().height());
    auto goingOut = play(false);
    ASSERT_FALSE(row->showsLegend());
    EXPECT_EQ(row->sizeHint().height(), plain);
    for (const auto& each : {comingIn, goingOut})
        for (const Seen& frame : each) {
            // From 4 points above its place while hidden; the height in proportion.
            EXPECT_NEAR(frame.below, placed - 4 * (1 - frame.shown), 1) << frame.shown;
            EXPECT_NEAR(frame.height, plain + spacing + (full - plain - spacing) * frame.shown, 1) << frame.shown;
        }

    // With reduced motion the legend comes and goes at once.
    context().environment().setReduceMotion(true);
    enter(row);
    // settle only waits for layout; no timeline advance is needed, since reduced motion gives no
    // frames in between.
    settle();
    EXPECT_EQ(row->height(), full);
    leave(row);
    settle();
    EXPECT_EQ(row->height(), plain);
}

TEST_F(ClaudeViewTest, ExpansionIsExclusiveAcrossItemGroupAndSessionRows) {
    auto first = session("pid-1", uuid);
    auto second = session("pid-2", "T");
    publish({first, second});
    QWidget list;
    auto* layout = new QVBoxLayout(&list);
    auto* a = new ClaudeSessionRowView(first, context());
    auto* b = new ClaudeSessionRowView(second, context());
    layout->addWidget(a);
    layout->addWidget(b);

    QTest::mouseClick(a->header(), Qt::LeftButton);
    EXPECT_EQ(model->expandedID(), "claude:pid-1"); // the id, not the session key
    EXPECT_TRUE(a->isExpanded());
    ASSERT_NE(a->details(), nullptr);
    QTest::mouseClick(b->header(), Qt::LeftButton);
    EXPECT_EQ(model->expandedID(), "claude:pid-2");
    EXPECT_FALSE(a->isExpanded());
    EXPECT_TRUE(b->isExpanded());
    // The model holds one expanded id for every kind of row, so expanding an item or a group
    // collapses the session rows.
    model->setExpandedID(apiID); // an item row
    EXPECT_FALSE(b->isExpanded());
    QTest::mouseClick(b->header(), Qt::LeftButton);
    model->setExpandedID("group:5C9E5E3B-0000-4000-8000-000000000001");
    EXPECT_FALSE(b->isExpanded());
    QTest::mouseClick(a->header(), Qt::LeftButton);
    QTest::mouseClick(a->header(), Qt::LeftButton); // collapses again
    EXPECT_EQ(model->expandedID(), std::nullopt);
    // The details are removed only once the fold ends, hence the wait.
    EXPECT_TRUE(runUntil([&] { return a->details() == nullptr; }));
}

TEST_F(ClaudeViewTest, DetailsUnfoldWithTheRowSpringAndFoldAwayAfterIt) {
    auto s = session("pid-1", uuid);
    publish({s});
    QWidget window;
    auto* row = new ClaudeSessionRowView(s, context());
    (new QVBoxLayout(&window))->addWidget(row);
    window.show();
    // The height before any click, used to see that the unfolded details add more than 20 points.
    int folded = row->height();
    QTest::mouseClick(row->header(), Qt::LeftButton);
    auto* panel = row->findChild<UnfoldingPanel*>("detailsPanel");
    ASSERT_NE(row->details(), nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isMoving());
    EXPECT_LT(panel->progress(), 1) << "starts folded";
    EXPECT_LT(panel->content()->y(), 0) << "slides down from above";
    // Under the title: 8 + 20 + 10 from the row's leading edge; 10 on the trailing side.
    EXPECT_EQ(row->details()->geometry().left(), 38);
    // QRect::right is inclusive, hence the minus one when measuring the trailing margin.
    EXPECT_EQ(panel->content()->width() - row->details()->geometry().right() - 1, 10);
    timeline.advance(0.1);
    EXPECT_TRUE(panel->isMoving());
    // The panel's progress at 0.1 s equals the row spring's value there, with no delay or other
    // curve.
    EXPECT_NEAR(panel->progress(), Look::rowSpring().value(0.1), 1e-9) << "follows the row spring";
    timeline.advance(1);
    EXPECT_FALSE(panel->isMoving());
    EXPECT_EQ(panel->progress(), 1);
    EXPECT_TRUE(runUntil([&] { return row->height() > folded + 20; }));

    QTest::mouseClick(row->header(), Qt::LeftButton);
    EXPECT_NE(row->details(), nullptr) << "folds away first";
    timeline.advance(1);
    EXPECT_TRUE(runUntil([&] { return row->details() == nullptr && !panel->isVisible(); }));
}

TEST_F(ClaudeViewTest, DetailsOfferTheOneActionThatFitsAndRunIt) {
    struct Case {
        std::string name;
        ClaudeSession session;
        std::string title; // empty: no action
        std::string call;
    };
    auto active = session("pid-1", uuid);
    active.terminalPID = 900;
    auto ended = session("pid-2", uuid, State::ended, "/srv/shop");
    auto plain = session("pid-3", "not-a-uuid", State::ended, "/srv/shop");
    auto nowhere = session("pid-4", std::nullopt, State::working, std::nullopt);
    // One action per session, as the cases show. A terminal pid offers focusing it. An ended
    // session with a UUID key offers resuming in its folder, named after the key. An ended one
    // with another key offers a terminal in its folder, and without key and folder there is none.
    const std::vector<Case> cases = {
        {"go to terminal", active, "Ir para o terminal", "focus 900"},
        {"resume", ended, "Retomar sessão", "run claude --resume " + uuid + " | /srv/shop | resume-" + uuid},
        {"terminal", plain, "Terminal", "open /srv/shop"},
        {"nothing", nowhere, "", ""},
    };
    // No sessions are published; each details view is built straight from its case's session.
    publish({});
    for (const auto& c : cases) {
        calls.clear();
        ClaudeSessionDetails details(c.session, context());
        auto* button = details.findChild<QAbstractButton*>("action");
        if (c.title.empty()) {
            EXPECT_EQ(button, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->text().toStdString(), c.title);
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.name;
    }
}

TEST_F(ClaudeViewTest, DetailsListFactsAndLinkedNamesThatOpenTheirRow) {
    // The context is given the test folder as its third option, and a folder under it is expected
    // to show as ~/shop.
    auto s = session("pid-1", uuid, State::working, folder.path() + "/shop");
    s.lastActivity = now.adding(-7200);
    s.tokens = 0;
    s.subagents = {ClaudeSubagent("a1", "<i>Read & summarise</i> the logs", "Explore"), ClaudeSubagent("a2", "Plan")};
    // "web" runs in a subfolder of the session's folder and is expected among the linked names.
    publish({s}, folder.path() + "/shop/web");
    auto* row = new ClaudeSessionRowView(s, context());
    QWidget window;
    (new QVBoxLayout(&window))->addWidget(row);
    model->setExpandedID("claude:pid-1");
    auto* details = row->details();
    ASSERT_NE(details, nullptr);
    auto textOf = [&](const char* name) {
        auto* line = details->findChild<ViewTextLine*>(name);
        return line ? line->text().toStdString() : std::string("(none)");
    };
    // Lines are found by object name: "value:" or "label:" plus the Portuguese fact label.
    EXPECT_EQ(textOf("value:Pasta"), "~/shop");
    EXPECT_EQ(textOf("value:Atividade"), "há 2 h");
    EXPECT_EQ(textOf("value:Tokens"), "(none)"); // a count of 0 hides the row
    EXPECT_EQ(textOf("label:Iniciou"), "Iniciou");
    EXPECT_EQ(textOf("label:No projeto"), "No projeto");
    ASSERT_NE(details->findChild<QWidget*>("divider"), nullptr);
    auto* agent = details->findChild<QWidget*>("subagent:a1");
    ASSERT_NE(agent, nullptr);
    // Shown as it stands, never read as markup.
    EXPECT_EQ(agent->toolTip(), Look::plainToolTip("<i>Read & summarise</i> the logs"));
    EXPECT_NE(agent->toolTip(), "<i>Read & summarise</i> the logs");

    auto* web = details->findChild<QAbstractButton*>(QString::fromStdString("linked:" + webID));
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->text(), "web");
    // Clicking a linked name expands that item's row, which closes this session row.
    QTest::mouseClick(web, Qt::LeftButton);
    EXPECT_EQ(model->expandedID(), webID);
    EXPECT_FALSE(row->isExpanded());
}

TEST_F(ClaudeViewTest, DetailsKeepTheirWidgetsWhileOnlyTextsChange) {
    auto s = session("pid-1", uuid);
    s.terminalPID = 900;
    s.tokens = 1200;
    s.lastActivity = now.adding(-120);
    publish({s});
    ClaudeSessionDetails details(s, context());
    auto* button = details.findChild<QAbstractButton*>("action");
    ASSERT_NE(button, nullptr);
    // The button is only pressed, not released. The click must still land after setSession, which
    // shows that the widget was kept.
    QTest::mousePress(button, Qt::LeftButton);

    // The session works on: more tokens, a later activity. The pressed button stays and its click lands.
    s.tokens = 2500;
    s.lastActivity = now.adding(-3600);
    details.setSession(s);
    EXPECT_EQ(details.findChild<QAbstractButton*>("action"), button);
    EXPECT_EQ(details.findChild<ViewTextLine*>("value:Tokens")->text().toStdString(), "2,5\u00a0mil");
    EXPECT_EQ(details.findChild<ViewTextLine*>("value:Atividade")->text().toStdString(), "há 1 h");
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(calls, std::vector<std::string>{"focus 900"});

    // A fact that comes or goes changes what is laid out: built anew.
    QPointer<QAbstractButton> kept(button);
    s.tokens.reset();
    details.setSession(s);
    // Replaced widgets are deleted through posted deferred-delete events, so these run before the
    // QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(kept, nullptr);
    EXPECT_EQ(details.findChild<ViewTextLine*>("value:Tokens"), nullptr);
    EXPECT_NE(details.findChild<QAbstractButton*>("action"), nullptr);
}

TEST_F(ClaudeViewTest, LinkedNamesTakeNoAmpersandForAShortcut) {
    auto s = session("pid-1", uuid);
    auto item = makeItem("R&D api");
    item.claudeSessionID = uuid;
    RegistrySnapshot snapshot;
    snapshot.items = {item};
    snapshot.claudeSessions = {s};
    registry->setSnapshot(snapshot);
    refresh();
    ClaudeSessionDetails details(s, context());
    auto* name = details.findChild<QAbstractButton*>(QString::fromStdString("linked:" + item.id));
    ASSERT_NE(name, nullptr);
    // The ampersand shows as typed, and no mnemonic shortcut is made from the letter after it.
    EXPECT_EQ(name->text(), "R&D api");
    EXPECT_TRUE(name->shortcut().isEmpty());
}

TEST_F(ClaudeViewTest, ASessionWithoutSubagentsHasNoSubagentColumn) {
    auto s = session("pid-1", std::nullopt, State::ended, std::nullopt);
    publish({s});
    ClaudeSessionDetails details(s, context());
    EXPECT_EQ(details.findChild<QWidget*>("divider"), nullptr);
    EXPECT_EQ(details.findChild<QWidget*>("subagents"), nullptr);
    EXPECT_EQ(details.facts(), ClaudeSessionContent::Facts{});
    EXPECT_EQ(details.action(), std::nullopt);
}

// A process row stand-in that publishes its anchor like an item row does.
QWidget* itemRow(const std::string& id, QWidget* parent) {
    // A fixed 200×30 size gives the connector tests known edges and middles for each anchor.
    auto* row = new QWidget(parent);
    row->setFixedSize(200, 30);
    LinkAnchorKey::publish(row, "item:" + id);
    return row;
}

// `colour` at `opacity` over white.
QColor overWhite(const QColor& colour, double opacity) {
    // Blends one channel with white: 0 at 0.85 gives 0 × 0.85 + 255 × 0.15 = 38.25, rounded to 38.
    auto channel = [&](int c) { return int(std::lround(c * opacity + 255 * (1 - opacity))); };
    return QColor(channel(colour.red()), channel(colour.green()), channel(colour.blue()));
}

TEST_F(ClaudeViewTest, ConnectorsDrawTheFocusedLinksOverTheColumnsAndLetClicksThrough) {
    auto s = session("pid-1", uuid);
    publish({s});
    QWidget container;
    container.resize(600, 200);
    itemRow(apiID, &container)->move(10, 20);
    itemRow(webID, &container)->move(10, 120);
    auto* sessionRow = new ClaudeSessionRowView(s, context(), &container);
    sessionRow->setGeometry(350, 60, 240, 40);
    // The overlay is a child of the container and is expected to cover it and follow its resizes.
    auto* overlay = new LinkConnectors(context(), LinkConnectors::Layout::columns, &container);
    container.show();
    EXPECT_EQ(overlay->geometry(), container.rect());
    EXPECT_TRUE(overlay->currentLinks().empty());

    focus().setFocus(Focus::session(uuid));
    auto links = overlay->currentLinks();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].id, apiID);
    // The start is 3 points inside the session row's left edge and 8 below its top (350, 60 → 353,
    // 68). The end is 3 points inside the api row's right edge at its middle (10 + 200 − 3 = 207,
    // 20 + 15 = 35).
    EXPECT_EQ(links[0].start, QPointF(353, 68));
    EXPECT_EQ(links[0].end, QPointF(207, 35));
    EXPECT_EQ(links[1].kind, AppModel::LinkKind::sameProject);
    // A focus change starts a fade, and one unit of the timeline ends it.
    EXPECT_TRUE(overlay->isAnimating());
    timeline.advance(1);
    EXPECT_FALSE(overlay->isAnimating());
    QImage image(container.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    container.render(&image);
    // Between the columns, where only lines can be (the session row's glyph has the tint too).
    const QRect between(215, 0, 130, 200);
    EXPECT_TRUE(showsColour(image.copy(between), overWhite(overlay->tint(), 0.85), 16)); // a started process's line
    // Clicks and hover reach the rows beneath.
    QWidget* hit = container.childAt(QPoint(355, 70));
    // A point inside the session row must hit the row, not the overlay lying over it.
    EXPECT_TRUE(hit == sessionRow || sessionRow->isAncestorOf(hit));

    // Moving a row moves its line.
    container.findChildren<QWidget*>().front()->move(10, 0);
    // The first child is the api row; with its top at 0 its middle is 15, and the link's end
    // follows with no focus change.
    EXPECT_EQ(overlay->currentLinks()[0].end.y(), 15);

    focus().setFocus(std::nullopt);
    EXPECT_TRUE(overlay->currentLinks().empty());
    // Clearing the focus empties the links at once, while the drawn lines still fade out over the
    // timeline.
    EXPECT_TRUE(overlay->isAnimating());
    timeline.advance(1);
    EXPECT_FALSE(overlay->isAnimating());
    image.fill(Qt::white);
    container.render(&image);
    EXPECT_FALSE(showsColour(image.copy(between), overWhite(overlay->tint(), 0.85), 16));

    container.resize(700, 300);
    EXPECT_EQ(overlay->geometry(), container.rect());
}

TEST_F(ClaudeViewTest, ConnectorsInStackedLanesAndAnchorsOfHiddenRows) {
    auto s = session("pid-1", uuid);
    publish({s});
    QWidget container;
    container.resize(300, 300);
    auto* sessionRow = new ClaudeSessionRowView(s, context(), &container);
    sessionRow->setGeometry(20, 100, 260, 40);
    itemRow(apiID, &container)->move(20, 200);
    auto* hidden = itemRow(webID, &container);
    hidden->move(20, 10);
    hidden->hide(); // a collapsed section: no anchor, no line
    LinkConnectors overlay(context(), LinkConnectors::Layout::stacked, &container);
    focus().setFocus(Focus::session(uuid));
    auto links = overlay.currentLinks();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].id, apiID);
    EXPECT_EQ(links[0].lane, 18);
    // In stacked lanes both ends sit 3 points in from the shared left edge at each row's middle
    // (100 + 20 = 120, 200 + 15 = 215).
    EXPECT_EQ(links[0].start, QPointF(23, 120));
    EXPECT_EQ(links[0].end, QPointF(23, 215));
    // Anchors published twice: the later view wins.
    auto* again = itemRow(apiID, &container);
    again->move(20, 250);
    // collect maps each key to the rectangle of the widget published under it, in the container's
    // coordinates.
    EXPECT_EQ(LinkAnchorKey::collect(&container, &container).at("item:" + apiID).top(), 250);
}

} // namespace
} // namespace ruvo::testing
