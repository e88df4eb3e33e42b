// Paints the widget offscreen in named states to PNG files (renders/widget-<state>.png), with the
// Inter font pinned so that pictures are stable. The widget is always dark: one picture per state.

#include "Widget/RuvoWidgetView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ruvo {
namespace {

using AppStatus = SharedStore::AppStatus;
using State = WidgetSession::State;
using Transition = WidgetItem::Transition;
using Action = WidgetCommand::Action;

// Device pixel ratio given to the image, so each logical pixel of the desk is painted as a 2 by 2
// block and the saved file is twice the desk's size in each direction.
constexpr double pixelRatio = 2;
// Space left on every side of the view inside the desk: a medium view of 364 by 170 gives a 384 by
// 190 desk and, at the ratio above, a 768 by 380 file.
constexpr int margin = 10;
// One fixed moment serves as the entry's date, the snapshot's update time, the base of the start
// times and the view's clock, so relative times come out the same on every run.
const Date now{1'765'800'000};

// One picture to make. name is the file's suffix and, with dashes turned to underscores, the
// test's name; family picks the view's size.
struct RenderState {
    std::string name;
    WidgetFamily family;
    Entry entry;
};

// Builds an entry stamped with the fixed moment. The snapshot is taken by value, given its
// language and update time, and moved in, so the caller's copy is left as it was.
Entry entry(AppStatus status, WidgetSnapshot snapshot, const char* language = "pt-BR") {
    Entry result;
    result.date = now;
    snapshot.language = language;
    snapshot.updatedAt = now;
    result.snapshot = std::move(snapshot);
    result.appStatus = status;
    return result;
}

// The start time is minutesAgo minutes before the fixed moment, so 42 gives now.adding(-2520);
// without minutesAgo the item has no start time. The braced list follows WidgetItem's member
// order, where transition comes before port, not this function's parameter order.
WidgetItem item(const char* id, const char* title, const char* category, bool running,
                std::optional<uint16_t> port = std::nullopt, std::optional<double> minutesAgo = std::nullopt,
                std::optional<Transition> transition = std::nullopt) {
    std::optional<Date> started;
    if (minutesAgo) started = now.adding(-*minutesAgo * 60);
    return {id, title, category, running, transition, port, started};
}

// Running with items, groups and sessions.
WidgetSnapshot busyDesk() {
    WidgetSnapshot snapshot = WidgetSnapshot::empty();
    snapshot.sessions = {
        {"a1", "Refatorar o parser de portas", "ruvo", State::needsApproval},
        {"b2", "Escrever os testes do widget", "ruvo-widget", State::working},
        {"c3", "Revisar a migração", "billing", State::waitingForInput},
    };
    // The fourth number is the running count and the flag is isActive: one group partly running,
    // one fully running and active, and one with none running.
    snapshot.groups = {
        {"group:1", "Backend", 3, 2, false},
        {"group:2", "Loja completa", 4, 4, true},
        {"group:3", "Observabilidade", 2, 0, false},
    };
    // Running and stopped items, with and without ports and start times; 60 * 26 minutes puts the
    // postgres start a day and two hours back, so a long duration is drawn too.
    snapshot.items = {
        item("web", "next dev — loja", "node", true, 3000, 42),
        item("api", "api-gateway", "docker", true, 8080, 185),
        item("pg", "postgres", "database", true, 5432, 60 * 26),
        item("kind", "kind-dev", "kubernetes", true, std::nullopt, 12),
        item("vite", "vite — painel", "node", false, 5173),
        item("redis", "redis", "database", false, 6379),
        item("caddy", "caddy", "server", true, 443),
        item("docs", "docs 2", "node", false),
        item("docs10", "docs 10", "node", false),
        item("bun", "bun run worker", "node", true, std::nullopt, 3),
        item("mongo", "mongo", "database", false, 27017),
        item("jobs", "jobs", "custom", true, 9000, 8),
        item("mailpit", "mailpit", "docker", false, 8025),
        item("traefik", "traefik", "server", false),
    };
    return snapshot;
}

WidgetSnapshot onlyStopped() {
    WidgetSnapshot snapshot = WidgetSnapshot::empty();
    // The group has none running either, so no row in this picture shows anything running.
    snapshot.groups = {{"group:1", "Backend", 3, 0, false}};
    snapshot.items = {item("web", "next dev — loja", "node", false, 3000), item("pg", "postgres", "database", false),
                      item("api", "api-gateway", "docker", false, 8080), item("caddy", "caddy", "server", false),
                      item("kind", "kind-dev", "kubernetes", false)};
    return snapshot;
}

// Rows on their way: every transition and pending command, and stopped ones.
Entry busyRows() {
    WidgetSnapshot snapshot = WidgetSnapshot::empty();
    // The first group carries a starting transition as its sixth field; the second is fully
    // running and active.
    snapshot.groups = {{"group:1", "Backend", 3, 1, false, Transition::starting}, {"group:2", "Loja", 2, 2, true}};
    snapshot.items = {
        item("a", "starting", "node", false, 3000, std::nullopt, Transition::starting),
        item("b", "stopping, start asked", "docker", true, 8080, 30, Transition::stopping),
        item("c", "stop asked", "database", true, 5432, 90),
        item("d", "start asked", "server", false, 443),
        item("e", "stopped", "kubernetes", false),
    };
    Entry result = entry(AppStatus::running, snapshot);
    // Pending commands are keyed by row id and cover items and a group: b pairs a stopping
    // transition with a start request, c and d have a request but no transition, and e has
    // neither.
    result.pending = {{"b", Action::start}, {"c", Action::stop}, {"d", Action::start}, {"group:2", Action::stop}};
    return result;
}

// count picks what runs: 0 runs nothing, 1 runs caddy, and 2 runs caddy and web and adds a session
// waiting for approval; postgres stays stopped in all three.
WidgetSnapshot glows(int count) {
    WidgetSnapshot snapshot = WidgetSnapshot::empty();
    snapshot.items = {item("web", "next dev", "node", count >= 2, 3000, 5),
                      item("caddy", "caddy", "server", count >= 1, 443, 50), item("pg", "postgres", "database", false)};
    if (count >= 2) snapshot.sessions = {{"a1", "Aprovar o comando", "ruvo", State::needsApproval}};
    return snapshot;
}

// Six pictures for each family in WidgetFamilies::all, then single pictures for the recent sort
// order, the busy rows in two languages and two families, English status screens, and three glow
// counts.
std::vector<RenderState> states() {
    std::vector<RenderState> result;
    for (auto family : WidgetFamilies::all) {
        std::string name(WidgetFamilies::rawValue(family));
        result.push_back({name + "-running", family, entry(AppStatus::running, busyDesk())});
        result.push_back({name + "-running-en", family, entry(AppStatus::running, busyDesk(), "en")});
        result.push_back({name + "-stopped", family, entry(AppStatus::running, onlyStopped())});
        result.push_back({name + "-empty", family, entry(AppStatus::running, WidgetSnapshot::empty())});
        result.push_back({name + "-closed", family, entry(AppStatus::notRunning, WidgetSnapshot::empty())});
        result.push_back({name + "-no-access", family, entry(AppStatus::noAccess, WidgetSnapshot::empty())});
    }
    Entry recent = entry(AppStatus::running, busyDesk());
    recent.sortOrder = WidgetSortOrder::recent;
    result.push_back({"extraLarge-running-recent", WidgetFamily::extraLarge, recent});
    result.push_back({"large-busy-rows", WidgetFamily::large, busyRows()});
    // A copy of the busy rows with only the language changed; its pending commands stay.
    Entry busyEnglish = busyRows();
    busyEnglish.snapshot.language = "en";
    result.push_back({"large-busy-rows-en", WidgetFamily::large, busyEnglish});
    result.push_back({"medium-busy-rows", WidgetFamily::medium, busyRows()});
    result.push_back(
        {"small-closed-en", WidgetFamily::small, entry(AppStatus::notRunning, WidgetSnapshot::empty(), "en")});
    result.push_back(
        {"medium-empty-en", WidgetFamily::medium, entry(AppStatus::running, WidgetSnapshot::empty(), "en")});
    result.push_back(
        {"medium-no-access-en", WidgetFamily::medium, entry(AppStatus::noAccess, WidgetSnapshot::empty(), "en")});
    // Produces medium-glass-0-glows, medium-glass-1-glows and medium-glass-2-glows.
    for (int count = 0; count <= 2; ++count) {
        result.push_back({"medium-glass-" + std::to_string(count) + "-glows", WidgetFamily::medium,
                          entry(AppStatus::running, glows(count))});
    }
    return result;
}

// The desk is a translucent parent kept off screen. It owns the view, which is freed with it when
// paint returns. Entry and clock are set before show, so the first layout already has them.
void paint(const RenderState& state) {
    QWidget desk;
    desk.setAttribute(Qt::WA_DontShowOnScreen);
    desk.setAttribute(Qt::WA_TranslucentBackground);
    auto* view = new RuvoWidgetView(state.family, &desk);
    view->setEntry(state.entry);
    view->setNow(now);
    view->move(margin, margin);
    desk.resize(view->size() + QSize(2 * margin, 2 * margin));
    desk.show();
    // Lets the events queued by the entry and by show run a few times before painting; the count
    // is fixed, not waited on.
    for (int turn = 0; turn < 4; ++turn) QCoreApplication::processEvents();

    // Sized in device pixels; with the ratio set on the image, painting still uses the desk's
    // logical coordinates.
    QImage image((QSizeF(desk.size()) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    // A desktop behind it, so that the rounded corners and the glass's edge show.
    image.fill(QColor(0x4a, 0x55, 0x68));
    // DrawWindowBackground is left out of the flags, so the desk paints no background of its own
    // and the fill stays visible around the view.
    desk.render(&image, {}, {}, QWidget::DrawChildren);
    // RUVO_RENDER_OUTPUT is a build-time macro naming the folder main creates, so a name like
    // medium-running is saved there as widget-medium-running.png.
    std::string path = std::string(RUVO_RENDER_OUTPUT) + "/widget-" + state.name + ".png";
    ASSERT_TRUE(image.save(QString::fromStdString(path))) << path;
}

// A test holding one state by value; main's factory makes one for each picture and gtest calls
// TestBody to paint it.
class WidgetRender : public ::testing::Test {
public:
    explicit WidgetRender(RenderState state) : state_(std::move(state)) {}
    void TestBody() override { paint(state_); }

private:
    RenderState state_;
};

// Registers four weights of the font and reports whether at least one file loaded. The call sits
// on the left of || so every file is tried even after an earlier success. On success the family
// becomes the application's default at 13 pixels, so text layout does not rest on the machine's
// own default font.
bool pinInter() {
    const char* files[] = {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf"};
    bool loaded = false;
    for (const char* file : files) {
        QString path = QStringLiteral("/usr/share/fonts/opentype/inter/") + file;
        loaded = QFontDatabase::addApplicationFont(path) >= 0 || loaded;
    }
    if (!loaded) return false;
    QFont inter("Inter");
    inter.setPixelSize(13);
    QApplication::setFont(inter);
    return true;
}

} // namespace
} // namespace ruvo

// The platform variable must be set before QApplication is made, so windows are drawn offscreen
// without a display.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs neither the font nor the output folder, so a listing works on a
    // machine that has neither.
    if (!::testing::GTEST_FLAG(list_tests)) {
        if (!ruvo::pinInter()) {
            std::fprintf(stderr, "renders: the Inter font is missing (install fonts-inter)\n");
            return 1;
        }
        std::filesystem::create_directories(RUVO_RENDER_OUTPUT);
    }
    // Each state is copied into its factory, so the registered tests keep their data after the
    // vector from states() is gone.
    for (auto& state : ruvo::states()) {
        // A filter reads '-' as the start of its negative patterns.
        std::string testName = "widget_" + state.name;
        // For example medium-glass-0-glows becomes widget_medium_glass_0_glows.
        std::replace(testName.begin(), testName.end(), '-', '_');
        ::testing::RegisterTest("Render", testName.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [state]() -> ::testing::Test* { return new ruvo::WidgetRender(state); });
    }
    return RUN_ALL_TESTS();
}
