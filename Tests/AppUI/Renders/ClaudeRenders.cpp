/*
 * Builds render states for session rows, usage bars and the link lines between process rows and
 * sessions. Most states build a widget tree on a ClaudeScene, which wraps an AppModel fed from a
 * scripted registry snapshot. The item and session helpers make fixtures around the fixed time
 * now. projectItems and projectSessions share the two keys, so some items carry a session's
 * sessionID as their claudeSessionID. Lighting comes from the focus state, set after the rows
 * exist; some states add a prepare step that hovers, settles or checks panels before capture. The
 * link states are registered from a static initializer with registerState rather than with
 * RUVO_RENDER.
 */
#include "RenderHarness.h"

#include "AppModel/ScriptedRegistry.h"
#include "AppUI/QtApplication.h"

#include "AppUI/Support/Look.h"
#include "AppUI/Support/RowBackground.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/ClaudeLook.h"
#include "AppUI/Views/ClaudeSessionRowView.h"
#include "AppUI/Views/ClaudeUsageBar.h"
#include "AppUI/Views/LinkAnchorKey.h"
#include "AppUI/Views/LinkConnectors.h"
#include "AppUI/Views/UnfoldingPanel.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace ruvo {
namespace {

using State = ClaudeSession::State;

// Every fixture time and every view clock in this file is derived from this value, so relative
// ages such as now.adding(-20) always come out the same.
const Date now{1'749'581'130.0}; // Tuesday 2025-06-10 18:45:30 UTC
// Items built with one of these keys store it as claudeSessionID, and the matching session stores
// it as sessionID.
const std::string shopKey = "0F8FAD5B-D9CB-469F-A165-70867728950E";
const std::string docsKey = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";

// Makes a node item that runs "npm run <name>" in folder. All items share one process reference
// started 4000 seconds before now, so only name, folder and startedBy tell them apart.
DetectedItem item(const std::string& name, const std::string& folder, std::optional<std::string> startedBy = {}) {
    DetectedItem item(ProcessSignature{ProcessCategory::node, {"npm", "run", name}, folder}, name, std::nullopt,
                      {"npm", "run", name}, {3000}, now.adding(-4000), ProcessReference{4000, now.adding(-4000)},
                      {ProcessReference{4000, now.adding(-4000)}}, std::nullopt,
                      LaunchSpec{"npm run " + name, folder, {}, std::nullopt}, std::nullopt, "NodeProvider", true);
    // startedBy stays empty when omitted, leaving the item with no session.
    item.claudeSessionID = std::move(startedBy);
    return item;
}

// Only non-ended sessions get a process and a terminalPID. An ended session keeps neither,
// whatever its other fields.
ClaudeSession session(std::string id, std::optional<std::string> key, State state, std::optional<std::string> folder,
                      std::optional<std::string> title = {}, std::optional<Date> lastActivity = {}) {
    ClaudeSession s(std::move(id), state);
    s.sessionID = std::move(key);
    s.workingDirectory = std::move(folder);
    s.title = std::move(title);
    s.lastActivity = lastActivity;
    if (state != State::ended) {
        s.process = ProcessReference{5000, now.adding(-9000)};
        s.terminalPID = 4900;
    }
    return s;
}

// A model over a scripted registry, with the context a popover gives its Claude views.
class ClaudeScene : public QWidget {
public:
    // Order matters. The snapshot goes into the registry before the model exists, the refresh is
    // awaited, and only then is the ViewContext built over the loaded model.
    ClaudeScene(renders::Context& context, std::vector<DetectedItem> items, std::vector<ClaudeSession> sessions) {
        RegistrySnapshot snapshot;
        snapshot.items = std::move(items);
        snapshot.claudeSessions = std::move(sessions);
        registry_->setSnapshot(snapshot);
        AppModelOptions options;
        options.homeDirectory = "/home/ana";
        // Plan usage always fails with noCredentials, so no scene here shows fetched plan usage.
        options.fetchPlanUsage = [](const std::string&) -> ClaudePlanUsageClient::Result {
            return std::unexpected(ClaudePlanUsageClient::Failure::noCredentials);
        };
        model_ =
            std::make_unique<AppModel>(registry_, std::make_shared<Store>(std::nullopt),
                                       Preferences(preferences_.filePath("preferences.json").toStdString()), options);
        // runUntil spins until the refresh future is ready, so the rows built next see the
        // snapshot's items and sessions.
        auto refresh = model_->refresh();
        testing::runUntil([&] { return refresh.isReady(); });
        // All three actions do nothing, because these renders never trigger a row action.
        ClaudeSessionContent::Actions nothing{[](int32_t) {},
                                              [](const std::string&, const std::string&, const std::string&) {},
                                              [](const std::string&) {}};
        // The views read the same fixed clock as the fixtures, so ages in the rows are computed
        // against now.
        views_ = std::make_unique<ViewContext>(*model_, context.timeline,
                                               ViewContext::Options{[] { return now; }, nothing, "/home/ana"});
    }
    // The children are deleted in the body, which runs before the members views_ and model_ are
    // destroyed. Left to QWidget's own destructor, the children would outlive the ViewContext they
    // were built on.
    ~ClaudeScene() override {
        // The views hold the model: they go first.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
    }

    AppModel& model() { return *model_; }
    LinkFocusState& focus() { return views_->linkFocus(); }
    ViewContext& views() { return *views_; }
    // With no parent, the row is owned by whichever layout it is added to, because adding it to a
    // layout reparents it into the scene.
    ClaudeSessionRowView* row(const ClaudeSession& session, QWidget* parent = nullptr) {
        return new ClaudeSessionRowView(session, *views_, parent);
    }

private:
    // Declared first, so it is destroyed last: the preferences file's directory outlives the model
    // that writes to it.
    QTemporaryDir preferences_;
    // The registry is made here, not in the constructor, so it already exists when the constructor
    // body gives it the snapshot.
    std::shared_ptr<testing::ScriptedRegistry> registry_ = std::make_shared<testing::ScriptedRegistry>();
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<ViewContext> views_;
};

// A process row as the link lines see it: its anchor, its title and its lighting.
class ItemStandIn : public QWidget {
public:
    // The anchor "item:" + id is what the link lines look up. Repainting on every focus change
    // keeps the lighting in step with the focus.
    ItemStandIn(ClaudeScene& scene, const DetectedItem& item) : scene_(scene), id_(item.id), title_(item.title) {
        LinkAnchorKey::publish(this, "item:" + id_);
        setFixedHeight(30);
        setMinimumWidth(180);
        connect(&scene_.focus(), &LinkFocusState::focusChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    // The fill is the linked row colour when the model's highlight for the current focus contains
    // this item's id. Otherwise it is primary at 3% opacity.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        auto lit = scene_.model().highlighted(scene_.focus().focus());
        QColor fill = lit.rows.contains(id_) ? Look::rowFillColour(Look::RowFill::linked, palette(),
                                                                   ClaudeLook::tint(palette(), Language::portuguese))
                                             : Look::withOpacity(Look::primary(palette()), 0.03);
        Look::paintRowBackground(painter, rect(), fill);
        painter.setFont(Look::font(font(), Look::TextStyle::title));
        painter.setPen(Look::primary(palette()));
        painter.drawText(rect().adjusted(10, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(title_));
    }

private:
    ClaudeScene& scene_;
    std::string id_;
    std::string title_;
};

// Five items: api and storybook carry shopKey, docs-site carries docsKey, and web and redis-lab
// carry no key. redis-lab's folder sits outside the home directory.
std::vector<DetectedItem> projectItems() {
    return {item("api", "/home/ana/shop/api", shopKey), item("web", "/home/ana/shop/web"),
            item("storybook", "/home/ana/shop/ui", shopKey), item("docs-site", "/home/ana/docs", docsKey),
            item("redis-lab", "/srv/lab")};
}

// The shop session is working, has a title with markup characters, 1,234,567 tokens and two
// subagents (one with a long description and a type). The docs session waits for input, has no
// title and was last active 180 seconds ago.
std::vector<ClaudeSession> projectSessions() {
    auto shop = session("pid-1", shopKey, State::working, "/home/ana/shop", "Checkout & <b>payments</b> rework",
                        now.adding(-20));
    shop.tokens = 1'234'567;
    shop.subagents = {ClaudeSubagent("a1",
                                     "Read the payment provider's webhook docs "
                                     "and list every event we ignore",
                                     "Explore"),
                      ClaudeSubagent("a2", "Write the migration")};
    auto docs = session("pid-2", docsKey, State::waitingForInput, "/home/ana/docs", std::nullopt, now.adding(-180));
    return {shop, docs};
}

// Every state of the session row, and its lighting.
std::unique_ptr<QWidget> sessionRows(renders::Context& context, bool expandFirst) {
    // Three rows are added to the project sessions: needsApproval without a key, ended with a key
    // and three hours of age, and ended with no key, folder or title. Together they cover each
    // State value and the missing fields.
    auto sessions = projectSessions();
    sessions.push_back(session("pid-3", std::nullopt, State::needsApproval, "/home/ana/infra", "Terraform plan"));
    sessions.push_back(session("pid-4", "D2C1B9A8-1111-4222-8333-944455556666", State::ended, "/home/ana/old",
                               "Bump dependencies", now.adding(-3 * 3600)));
    sessions.push_back(session("pid-5", std::nullopt, State::ended, std::nullopt));
    auto scene = std::make_unique<ClaudeScene>(context, projectItems(), sessions);
    auto* column = new QVBoxLayout(scene.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Each row is parented to the scene directly, so the scene's destructor deletes it before the
    // views go.
    for (const auto& s : sessions) column->addWidget(scene->row(s, scene.get()));
    scene->setFixedWidth(360);
    // The expanded id is "claude:" followed by the session id. Here that is pid-1, the shop
    // session.
    if (expandFirst) {
        scene->model().setExpandedID("claude:pid-1");
    } else {
        // The docs site holds the focus: its session is lit.
        scene->focus().setFocus(AppModel::LinkFocus::item(projectItems()[3].id));
    }
    return scene;
}

RUVO_RENDER(claudeSessionRows) {
    return renders::State{"claude-session-rows", [](renders::Context& context) { return sessionRows(context, false); }};
}

RUVO_RENDER(claudeSessionRowHovered) {
    renders::State state{"claude-session-row-hovered-legend",
                         [](renders::Context& context) { return sessionRows(context, false); }};
    // The enter event is sent straight to the first row, so no real pointer is needed. Settling
    // and then processing events lets the hover animation and the relayout finish before the size
    // is read.
    state.prepare = [](QWidget& view, renders::Context& context) {
        auto* first = view.findChildren<ClaudeSessionRowView*>().front();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(first, &enter);
        context.settle();
        QCoreApplication::processEvents();
        // The legend makes the row taller: the canvas follows.
        view.adjustSize();
        // The canvas is resized to the view's new size plus 16 pixels in each direction.
        view.parentWidget()->resize(view.size() + QSize(16, 16));
    };
    return state;
}

RUVO_RENDER(claudeSessionDetails) {
    renders::State state{"claude-session-details",
                         [](renders::Context& context) { return sessionRows(context, true); }};
    // After settling, no UnfoldingPanel may still be moving; otherwise the capture would catch the
    // details mid-unfold.
    state.prepare = [](QWidget& view, renders::Context& context) {
        context.settle();
        auto panels = view.findChildren<UnfoldingPanel*>();
        EXPECT_TRUE(std::none_of(panels.begin(), panels.end(), [](auto* panel) { return panel->isMoving(); }));
    };
    return state;
}

RUVO_RENDER(claudeSessionDetailsEnded) {
    return renders::State{"claude-session-details-ended", [](renders::Context& context) -> std::unique_ptr<QWidget> {
                              // The folder is far longer than the 360-pixel row, and 999 tokens
                              // stays below a thousand.
                              auto ended = session("pid-4", "D2C1B9A8-1111-4222-8333-944455556666", State::ended,
                                                   "/home/ana/a/very/long/path/to/the/project/that/does/not/fit/old",
                                                   "Bump dependencies", now.adding(-3 * 3600));
                              ended.tokens = 999;
                              auto scene = std::make_unique<ClaudeScene>(context, projectItems(),
                                                                         std::vector<ClaudeSession>{ended});
                              auto* column = new QVBoxLayout(scene.get());
                              column->setContentsMargins(0, 0, 0, 0);
                              column->addWidget(scene->row(ended, scene.get()));
                              scene->setFixedWidth(360);
                              scene->model().setExpandedID("claude:pid-4");
                              return scene;
                          }};
}

RUVO_RENDER(claudeUsageBar) {
    return renders::State{"claude-usage-bar", [](renders::Context&) -> std::unique_ptr<QWidget> {
                              auto column = std::make_unique<QWidget>();
                              auto* stack = new QVBoxLayout(column.get());
                              stack->setContentsMargins(0, 0, 0, 0);
                              stack->setSpacing(6);
                              // A fixed time zone makes the reset times come out the same on every
                              // machine.
                              auto calendar = Calendar::withTimeZone("America/Sao_Paulo");
                              using Window = ClaudePlanUsage::Window;
                              // Each percent makes one bar whose second window shows half of it:
                              // 37 gives 18.5, 100 gives 50, and NaN stays NaN. The windows reset
                              // one hour and three days after now.
                              const double percents[] = {0, 37, 100, std::numeric_limits<double>::quiet_NaN()};
                              for (double percent : percents) {
                                  auto* bar = new ClaudeUsageBar(
                                      Language::portuguese, [] { return now; }, calendar);
                                  bar->setUsage(ClaudePlanUsage{Window{percent, now.adding(3600)},
                                                                Window{percent / 2, now.adding(86'400 * 3)}},
                                                {12'345, 1'234'567});
                                  stack->addWidget(bar);
                              }
                              auto* english = new ClaudeUsageBar(
                                  Language::english, [] { return now; }, calendar);
                              // An English bar with a single window and no reset time.
                              english->setUsage(ClaudePlanUsage{Window{83, std::nullopt}, std::nullopt}, {0, 42});
                              stack->addWidget(english);
                              auto* tokensOnly = new ClaudeUsageBar(
                                  Language::portuguese, [] { return now; }, calendar);
                              // No plan usage at all, only token counts.
                              tokensOnly->setUsage(std::nullopt, {0, 150'000});
                              stack->addWidget(tokensOnly);
                              column->setFixedWidth(340);
                              return column;
                          }};
}

// Process rows on the left, sessions on the right, lines between them.
std::unique_ptr<QWidget> columnsLayout(renders::Context& context, std::optional<AppModel::LinkFocus> focus) {
    auto items = projectItems();
    auto sessions = projectSessions();
    auto scene = std::make_unique<ClaudeScene>(context, items, sessions);
    auto* columns = new QHBoxLayout(scene.get());
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(28);
    auto* processes = new QVBoxLayout;
    processes->setSpacing(4);
    for (const auto& i : items) processes->addWidget(new ItemStandIn(*scene, i));
    processes->addStretch(1);
    auto* claude = new QVBoxLayout;
    claude->setSpacing(4);
    for (const auto& s : sessions) claude->addWidget(scene->row(s));
    claude->addStretch(1);
    columns->addLayout(processes, 1);
    columns->addLayout(claude, 1);
    scene->setFixedSize(600, 200);
    // The connectors are parented to the scene without being in a layout, so they paint over the
    // rows rather than taking a place among them.
    new LinkConnectors(scene->views(), LinkGeometry::Layout::columns, scene.get());
    scene->focus().setFocus(std::move(focus));
    return scene;
}

// One column: rows above and below the session, elbows in lanes at the left.
std::unique_ptr<QWidget> stackedLayout(renders::Context& context, std::optional<AppModel::LinkFocus> focus) {
    auto items = projectItems();
    auto sessions = projectSessions();
    auto scene = std::make_unique<ClaudeScene>(context, items, sessions);
    auto* column = new QVBoxLayout(scene.get());
    column->setContentsMargins(22, 0, 0, 0); // room for the lanes
    column->setSpacing(4);
    // The order puts api and storybook (shop items) above the shop session, web and redis-lab (no
    // key) between the sessions, and docs-site below the docs session.
    column->addWidget(new ItemStandIn(*scene, items[0]));
    column->addWidget(new ItemStandIn(*scene, items[2]));
    column->addWidget(scene->row(sessions[0]));
    column->addWidget(new ItemStandIn(*scene, items[1]));
    column->addWidget(new ItemStandIn(*scene, items[4]));
    column->addWidget(scene->row(sessions[1]));
    column->addWidget(new ItemStandIn(*scene, items[3]));
    scene->setFixedWidth(360);
    new LinkConnectors(scene->views(), LinkGeometry::Layout::stacked, scene.get());
    scene->focus().setFocus(std::move(focus));
    return scene;
}

// The lines of each layout: without a focus, with the shop session's, and (beside the columns) with the web row's.
enum class Lit { none, session, item };

// Runs once at static initialization and registers five states; the stacked layout has no item-lit
// case. Each lambda captures its case by value, because the cases array is gone once this
// initializer returns.
[[maybe_unused]] const bool linkStatesRegistered = [] {
    using Layout = std::unique_ptr<QWidget> (*)(renders::Context&, std::optional<AppModel::LinkFocus>);
    struct Case {
        const char* name;
        Layout layout;
        Lit lit;
    };
    const Case cases[] = {
        {"claude-links-columns-unlit", columnsLayout, Lit::none},
        {"claude-links-columns-session", columnsLayout, Lit::session},
        {"claude-links-columns-item", columnsLayout, Lit::item},
        {"claude-links-stacked-unlit", stackedLayout, Lit::none},
        {"claude-links-stacked-session", stackedLayout, Lit::session},
    };
    for (const auto& c : cases)
        renders::registerState({c.name, [c](renders::Context& context) {
                                    std::optional<AppModel::LinkFocus> focus;
                                    if (c.lit == Lit::session) focus = AppModel::LinkFocus::session(shopKey);
                                    // Item 1 is web, which carries no session key.
                                    if (c.lit == Lit::item) focus = AppModel::LinkFocus::item(projectItems()[1].id);
                                    return c.layout(context, std::move(focus));
                                }});
    return true;
}();

} // namespace
} // namespace ruvo
