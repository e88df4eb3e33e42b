// The shell on a real desktop (Xvfb, openbox, a trayer tray and an XSETTINGS manager that turns animations off, so
// that what is clicked stands still), driven by real clicks and keys through xdotool: the application's delegate
// runs in a probe program over scripted items. A change made in one window keeps the focus there; a section lets go
// of its bulk buttons after the pointer left it through a menu; the tray icon's menu stays open on Alt and its stop
// entry follows the key; with the tray at the top right, that menu lies inside the work area with Alt up and held.
// Skipped when Xvfb, openbox, trayer, xdotool or xsettingsd is missing.
#include "AppUI/QtApplication.h"
#include "Support/Files.h"
#include "Support/LineProbe.h"
#include "Support/PrivateHome.h"
#include "Support/TemporaryFolder.h"
#include "Support/XSession.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace ruvo {
namespace {

using Lines = testing::LineProbe::Lines;
using Rect = testing::XSession::Rect;

bool inside(const Rect& rect, int x, int y) {
    return x >= rect.x && x < rect.right() && y >= rect.y && y < rect.bottom();
}

class ShellDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        if (QStandardPaths::findExecutable("xsettingsd").isEmpty())
            GTEST_SKIP() << "xsettingsd is not installed; the shell on a desktop is not tested";
        std::string reason;
        session =
            testing::XSession::start(reason, std::chrono::seconds(30), testing::XSession::Tray::atStart, trayEdge);
        if (!session) GTEST_SKIP() << "no desktop for the shell: " << reason;
        // A desktop that asks for no animations: everything stands where it is shown at once.
        testing::writeFile(folder / "xsettingsd.conf", "Gtk/EnableAnimations 0\n");
        xsettingsd.setProcessEnvironment(session->environment());
        xsettingsd.start("xsettingsd", {"-c", QString::fromStdString(folder / "xsettingsd.conf")});
        ASSERT_TRUE(xsettingsd.waitForStarted(10000));
        ASSERT_TRUE(testing::XSession::eventually([&] { return ownsSettings(); })) << "xsettingsd did not start";
    }
    void TearDown() override {
        shell.reset();
        if (xsettingsd.state() != QProcess::NotRunning) {
            xsettingsd.terminate();
            if (!xsettingsd.waitForFinished(5000)) xsettingsd.kill();
            xsettingsd.waitForFinished(5000);
        }
    }

    bool ownsSettings() { return session->selectionOwner("_XSETTINGS_S0") != XCB_WINDOW_NONE; }

    // Starts the probe with these preferences; once it is ready and its icon sits in the tray.
    void start(const std::string& preferences) {
        testing::writeFile(folder / "preferences.json", preferences);
        QProcessEnvironment environment = session->environment();
        testing::usePrivateHome(environment, folder);
        std::map<std::string, std::string> variables;
        for (const QString& name : environment.keys())
            variables[name.toStdString()] = environment.value(name).toStdString();
        variables["QT_QPA_PLATFORM"] = "xcb";
        shell = std::make_unique<testing::LineProbe>(testing::ChildProcess::Options{
            .arguments = {RUVO_SHELL_PROBE, folder / "preferences.json", folder / "data.json"},
            .environment = std::move(variables),
            .onlyGivenEnvironment = true});
        ASSERT_TRUE(shell->started());
        ASSERT_TRUE(shell->waitForLine("ready")) << "the probe does not start";
        for (const auto& line : shell->lines()) {
            std::istringstream words(line);
            std::string verb, name, id;
            if (words >> verb >> name >> id && verb == "item") ids[name] = id;
        }
        ASSERT_TRUE(testing::XSession::eventually([&] { return (icon = session->trayIcon(shell->pid())).has_value(); }))
            << "the icon did not embed";
        // Up once the model has seen the items.
        ASSERT_TRUE(testing::XSession::eventually([&] { return ask("running") == "running 4"; }));
    }

    // Sends a command; the answer, the first line that starts with `prefix` after it (the command's first word by
    // default).
    std::string ask(const std::string& command, std::string prefix = {}) {
        if (prefix.empty()) prefix = command.substr(0, command.find(' '));
        auto answers = [&](const std::string& line) { return line == prefix || line.starts_with(prefix + " "); };
        auto count = [&](const Lines& lines) { return std::count_if(lines.begin(), lines.end(), answers); };
        const long before = count(shell->lines());
        shell->send(command);
        if (!shell->waitFor([&](const Lines& lines) { return count(lines) > before; })) return {};
        auto last = std::find_if(shell->lines().rbegin(), shell->lines().rend(), answers);
        return last != shell->lines().rend() ? *last : std::string();
    }

    // Where a widget of a window ("popover", "panel") or an entry of the open menu ("menu") is on the screen.
    std::optional<Rect> where(const std::string& view, const std::string& name) {
        const std::string prefix = "at " + name;
        std::string answer = ask("where " + view + " " + name, prefix);
        if (answer.size() <= prefix.size()) return std::nullopt;
        std::istringstream words(answer.substr(prefix.size()));
        Rect rect;
        if (!(words >> rect.x >> rect.y >> rect.width >> rect.height)) return std::nullopt;
        return rect;
    }
    std::optional<Rect> waitForWidget(const std::string& view, const std::string& name) {
        std::optional<Rect> found;
        testing::XSession::eventually([&] { return (found = where(view, name)).has_value(); });
        return found;
    }
    ::testing::AssertionResult clickOn(const std::string& view, const std::string& name) {
        auto rect = waitForWidget(view, name);
        if (!rect) return ::testing::AssertionFailure() << name << " is not shown in the " << view;
        if (!session->click(rect->centerX(), rect->centerY())) return ::testing::AssertionFailure() << "xdotool";
        return ::testing::AssertionSuccess();
    }
    bool moveTo(int x, int y) { return session->run("xdotool", {"mousemove", QString::number(x), QString::number(y)}); }
    // Moves the pointer to the middle of the widget where it is now; where that is.
    std::optional<Rect> pointAt(const std::string& view, const std::string& name) {
        auto rect = where(view, name);
        if (!rect || !moveTo(rect->centerX(), rect->centerY())) return std::nullopt;
        return rect;
    }

    // The X windows of the popover and of the desktop panel, 0 for one not shown.
    std::pair<xcb_window_t, xcb_window_t> windows() {
        std::istringstream words(ask("windows"));
        std::string verb;
        unsigned long popover = 0, panel = 0;
        words >> verb >> popover >> panel;
        return {xcb_window_t(popover), xcb_window_t(panel)};
    }

    // Per section of the popover: whether it is hovered and shows its bulk buttons.
    std::map<std::string, std::pair<bool, bool>> sections() {
        ask("sections", "sections end");
        std::map<std::string, std::pair<bool, bool>> found;
        // The last report: the lines just before its end.
        auto end = std::find(shell->lines().rbegin(), shell->lines().rend(), "sections end");
        for (auto it = std::next(end); it != shell->lines().rend() && it->starts_with("section "); ++it) {
            std::istringstream words(*it);
            std::string verb, id;
            int hovering = 0, buttons = 0;
            words >> verb >> id >> hovering >> buttons;
            found[id] = {hovering != 0, buttons != 0};
        }
        return found;
    }

    long stops(const std::string& suffix) {
        return std::count_if(shell->lines().begin(), shell->lines().end(), [&](const std::string& line) {
            return line.starts_with("stopped ") && line.ends_with(suffix);
        });
    }

    // The tray's icon menu, opened with a right click on the icon; absent when it does not open.
    std::optional<Rect> openTrayMenu() {
        // The tray may still be laying its icons out on a loaded machine: a right click that missed is made again.
        std::optional<Rect> menu;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            icon = session->trayIcon(shell->pid());
            if (!icon || !session->rightClick(icon->centerX(), icon->centerY())) return std::nullopt;
            testing::XSession::eventually([&] { return (menu = session->popup(shell->pid())).has_value(); },
                                          std::chrono::seconds(10));
        }
        return menu;
    }

    testing::XSession::TrayEdge trayEdge = testing::XSession::TrayEdge::bottom;
    testing::TemporaryFolder folder{"ruvo-shell"};
    std::unique_ptr<testing::XSession> session;
    QProcess xsettingsd;
    std::unique_ptr<testing::LineProbe> shell;
    std::map<std::string, std::string> ids;
    std::optional<Rect> icon;
};

TEST_F(ShellDesktopTest, ANewGroupsNameOpensForEditingInTheWindowItWasMadeInWhichKeepsTheFocus) {
    start(R"({"showDesktopPanel": true, "desktopPanelMode": "app", "AppleLanguages": ["pt-BR"]})");
    ASSERT_TRUE(testing::XSession::eventually([&] { return windows().second != 0; })) << "no desktop panel";
    ASSERT_TRUE(session->click(icon->centerX(), icon->centerY()));
    ASSERT_TRUE(testing::XSession::eventually([&] {
        auto [popover, panel] = windows();
        return popover != 0 && session->activeWindow() == popover;
    })) << "the popover is not the active window";

    struct Case {
        const char* made;  // where the group is made
        const char* other; // the other window, which shows the same rows
        const char* name;  // typed as its name
    };
    const Case cases[] = {{"popover", "panel", "Loja"}, {"panel", "popover", "Casa"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("made in the ") + c.made);
        ASSERT_TRUE(clickOn(c.made, "newGroupButton"));
        ASSERT_TRUE(clickOn(c.made, "pick:" + ids["web"]));
        ASSERT_TRUE(clickOn(c.made, "pick:" + ids["db"]));
        ASSERT_TRUE(clickOn(c.made, "createGroupButton"));

        // The name opens for editing where the group was made, and nowhere else.
        const std::string fields = c.made == std::string("popover") ? "fields 1 0" : "fields 0 1";
        EXPECT_TRUE(testing::XSession::eventually([&] { return ask("fields") == fields; })) << ask("fields");
        EXPECT_TRUE(testing::XSession::eventually([&] {
            return ask("focus") == "focus " + std::string(c.made) + " inlineNameField";
        })) << ask("focus");
        auto [popover, panel] = windows();
        xcb_window_t made = c.made == std::string("popover") ? popover : panel;
        EXPECT_EQ(session->activeWindow(), made) << "the other window took the focus";

        // The keys reach the field: the group takes the typed name.
        ASSERT_TRUE(session->run("xdotool", {"type", c.name}));
        ASSERT_TRUE(session->key({"Return"}));
        EXPECT_TRUE(testing::XSession::eventually([&] { return ask("groups").find(c.name) != std::string::npos; }))
            << ask("groups");
        EXPECT_EQ(ask("fields"), "fields 0 0");
        EXPECT_EQ(session->activeWindow(), made);
    }
    EXPECT_TRUE(shell->running());
}

TEST_F(ShellDesktopTest, ASectionLetsGoOfItsBulkButtonsWhenThePointerLeftItThroughAMenu) {
    start(R"({"AppleLanguages": ["pt-BR"]})");
    ASSERT_TRUE(session->click(icon->centerX(), icon->centerY()));
    ASSERT_TRUE(testing::XSession::eventually([&] { return windows().first != 0; })) << "no popover";

    // Back and forth between the two sections: after the first menu has closed, the window system tells of no
    // leaving while the next one holds the pointer.
    struct Trip {
        const char* from;
        std::vector<std::string> rows;
        const char* to;
        const char* into;
    };
    const Trip trips[] = {{"server", {"web", "api"}, "database", "db"},
                          {"database", {"db", "cache"}, "server", "web"},
                          {"server", {"web", "api"}, "database", "cache"}};
    for (const auto& trip : trips) {
        SCOPED_TRACE(std::string("from the section ") + trip.from);
        // A row whose menu has its pinning entry outside the section, over another section or outside the popover:
        // where the menu opens depends on the room around the row.
        std::optional<std::pair<int, int>> away;
        for (const auto& name : trip.rows) {
            std::optional<Rect> row;
            ASSERT_TRUE(testing::XSession::eventually([&] {
                return (row = pointAt("popover", "row:" + ids[name])) && sections()[trip.from] == std::pair{true, true};
            })) << "the section does not show its buttons under the pointer";
            auto section = where("popover", std::string("section:") + trip.from);
            ASSERT_TRUE(section);
            ASSERT_TRUE(session->rightClick(row->centerX(), row->centerY()));
            std::optional<Rect> entry;
            ASSERT_TRUE(testing::XSession::eventually([&] {
                return (entry = where("menu", "pin")) || (entry = where("menu", "unpin"));
            })) << "no menu";
            for (int y : {entry->y + 3, entry->centerY(), entry->bottom() - 3})
                for (int x : {entry->x + 4, entry->centerX(), entry->right() - 4})
                    if (!away && !inside(*section, x, y)) away = std::pair{x, y};
            if (away) break;
            ASSERT_TRUE(session->key({"Escape"}));
            ASSERT_TRUE(testing::XSession::eventually([&] { return ask("menu") == "menu none"; }));
        }
        ASSERT_TRUE(away) << "no menu reaches out of the section";
        ASSERT_TRUE(session->click(away->first, away->second));
        ASSERT_TRUE(testing::XSession::eventually([&] { return ask("menu") == "menu none"; }));

        // Into the other section: it shows its buttons, the first one no longer.
        EXPECT_TRUE(testing::XSession::eventually([&] {
            return pointAt("popover", "row:" + ids[trip.into]) && sections()[trip.to] == std::pair{true, true};
        }));
        EXPECT_TRUE(testing::XSession::eventually([&] {
            return sections()[trip.from] == std::pair{false, false};
        })) << "the section still shows its buttons";
    }
}

TEST_F(ShellDesktopTest, TheTrayMenuStaysOpenOnAltAndItsStopEntryFollowsTheKey) {
    start(R"({"showDockIcon": true, "AppleLanguages": ["pt-BR"]})");
    const std::string plain = "Parar tudo", forced = "Forçar encerramento de tudo";
    auto menuHas = [&](const std::string& title) {
        std::string menu = ask("menu");
        return menu.find(title) != std::string::npos;
    };

    std::optional<Rect> menu = openTrayMenu();
    ASSERT_TRUE(menu) << "no menu";
    ASSERT_TRUE(testing::XSession::eventually([&] { return menuHas(plain); })) << ask("menu");

    // Alt held and let go, twice: the menu stays open, of the same size, and the entry follows the key.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(session->run("xdotool", {"keydown", "Alt_L"}));
        EXPECT_TRUE(testing::XSession::eventually([&] { return menuHas(forced); })) << ask("menu");
        EXPECT_FALSE(menuHas(plain));
        auto held = session->popup(shell->pid());
        ASSERT_TRUE(held) << "Alt closed the menu";
        EXPECT_EQ(held->width, menu->width);
        EXPECT_EQ(held->height, menu->height);
        ASSERT_TRUE(session->run("xdotool", {"keyup", "Alt_L"}));
        EXPECT_TRUE(testing::XSession::eventually([&] { return menuHas(plain); })) << ask("menu");
        EXPECT_FALSE(menuHas(forced));
        ASSERT_TRUE(session->popup(shell->pid())) << "letting Alt go closed the menu";
    }

    // Chosen while Alt is held: every running item is stopped by force.
    ASSERT_TRUE(session->run("xdotool", {"keydown", "Alt_L"}));
    ASSERT_TRUE(testing::XSession::eventually([&] { return menuHas(forced); }));
    auto entry = where("menu", forced);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(session->click(entry->centerX(), entry->centerY()));
    ASSERT_TRUE(session->run("xdotool", {"keyup", "Alt_L"}));
    EXPECT_TRUE(shell->waitFor([&](const Lines&) { return stops("!") == 4; }))
        << ::testing::PrintToString(shell->lines());
    ASSERT_TRUE(shell->sync());
    EXPECT_EQ(stops(""), 4) << "forced stops only";
}

// With the tray along the top edge, at the right, as on many desktops.
class ShellTopTrayTest : public ShellDesktopTest {
protected:
    ShellTopTrayTest() { trayEdge = testing::XSession::TrayEdge::top; }

    // The window manager's work area: the screen without the tray's strip.
    std::optional<Rect> workArea() {
        auto area = session->cardinals(session->root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
        if (area.size() < 4) return std::nullopt;
        return Rect{int(area[0]), int(area[1]), int(area[2]), int(area[3])};
    }

    // The open menu's window as the X server shows it, once it is mapped where the menu has placed it.
    std::optional<Rect> settledMenu() {
        std::istringstream words(ask("menuwindow"));
        std::string verb;
        unsigned long window = 0;
        Rect placed;
        if (!(words >> verb >> window >> placed.x >> placed.y >> placed.width >> placed.height) || window == 0)
            return std::nullopt;
        if (!session->viewable(xcb_window_t(window))) return std::nullopt;
        Rect shown = session->geometryOf(xcb_window_t(window));
        if (shown.x != placed.x || shown.y != placed.y || shown.width != placed.width || shown.height != placed.height)
            return std::nullopt;
        return shown;
    }
};

TEST_F(ShellTopTrayTest, TheTrayMenuLiesInsideTheWorkAreaWithAndWithoutAlt) {
    struct Case {
        const char* language;
        std::string plain;
        std::string forced;
    };
    const Case cases[] = {{"pt-BR", "Parar tudo", "Forçar encerramento de tudo"}, {"en", "Stop all", "Force quit all"}};
    std::optional<Rect> area;
    ASSERT_TRUE(testing::XSession::eventually([&] { return (area = workArea()) && area->y > 0; }))
        << "the work area does not leave the tray out";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        start(R"({"showDockIcon": true, "AppleLanguages": [")" + std::string(c.language) + R"("]})");
        ASSERT_TRUE(openTrayMenu()) << "no menu";
        for (bool altDown : {false, true}) {
            SCOPED_TRACE(altDown ? "Alt held" : "Alt up");
            if (altDown) {
                ASSERT_TRUE(session->run("xdotool", {"keydown", "Alt_L"}));
            }
            const std::string& title = altDown ? c.forced : c.plain;
            std::optional<Rect> menu;
            ASSERT_TRUE(testing::XSession::eventually([&] {
                return ask("menu").find(title) != std::string::npos && (menu = settledMenu());
            })) << ask("menu");
            EXPECT_GE(menu->x, area->x);
            EXPECT_GE(menu->y, area->y);
            EXPECT_LE(menu->right(), area->right());
            EXPECT_LE(menu->bottom(), area->bottom());
        }
        ASSERT_TRUE(session->run("xdotool", {"keyup", "Alt_L"}));
        ASSERT_TRUE(session->key({"Escape"}));
        ASSERT_TRUE(testing::XSession::eventually([&] { return ask("menu") == "menu none"; }));
    }
}

} // namespace
} // namespace ruvo
