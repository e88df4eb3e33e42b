// The program itself: its command line, and on a desktop of its own (Xvfb, openbox) beside the real
// application over a temporary home with real listening servers: the window's states, a click on the
// server row's button that stops the server and a second one that starts it again, and a double click
// that stops one server of several; and, without the application, where widgets open beside each other.
// Skipped when Xvfb, openbox, trayer, xdotool or xprop is missing.
#include "ProcessCore/Registry/RegistryTestSupport.h"
#include "SharedState/SharedConstants.h"
#include "SharedState/SharedStore.h"
#include "Widget/RuvoWidgetConfiguration.h"
#include "Widget/ToggleItemIntent.h"

#include "Support/Files.h"
#include "Support/PrivateHome.h"
#include "Support/QtApplication.h"
#include "Support/XSession.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <signal.h>

namespace ruvo {
namespace {

using namespace std::chrono_literals;
using Rect = testing::XSession::Rect;

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProgramRun runWidget(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Answers come before any display is needed.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(environment);
    process.start(RUVO_WIDGET_PROGRAM, arguments);
    ProgramRun run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

TEST(WidgetProgramTest, HelpNamesTheWidgetItsDescriptionAndTheFamilies) {
    for (const char* option : {"--help", "-h"}) {
        ProgramRun run = runWidget({option});
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_TRUE(run.out.starts_with("Ruvo\nO que está rodando na sua máquina, com iniciar e parar.\n")) << run.out;
        for (const char* family : {"small", "medium", "large", "extraLarge"})
            EXPECT_NE(run.out.find(family), std::string::npos) << family;
    }
}

TEST(WidgetProgramTest, RefusesWhatItCannotUseWithAMessage) {
    struct Case {
        QStringList arguments;
        const char* message;
    };
    for (const auto& c : std::vector<Case>{
             {{}, "--family is required"},
             {{"--family", "tiny"}, "unknown family \"tiny\""},
             {{"--family", "small", "--instance", "../../etc/x"}, "letters, digits"},
             {{"--family", "small", "--instance", "a/b"}, "letters, digits"},
             {{"--family", "small", "--bogus"}, "unknown argument"},
         }) {
        ProgramRun run = runWidget(c.arguments);
        EXPECT_NE(run.exitCode, 0) << c.arguments.join(' ').toStdString();
        EXPECT_NE(run.exitCode, -1) << "it ended by itself";
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

// One line of the program's layout report.
struct Shown {
    std::string className, objectName, accessibleName, text;
    Rect rect;
};

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = line.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(line.substr(start, end - start));
    parts.push_back(line.substr(start));
    return parts;
}

class WidgetDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::qtApplication<QApplication>("ruvo_widget_desktop_tests");
        if (QStandardPaths::findExecutable("xprop").isEmpty()) GTEST_SKIP() << "xprop is not installed";
        python3 = testing::python();
        if (python3.empty()) GTEST_SKIP() << "python3 is not installed";
        std::string reason;
        session = testing::XSession::start(reason);
        if (!session) GTEST_SKIP() << "no desktop for the widget: " << reason;
        environment = session->environment();
        std::string runtime = testing::usePrivateHome(environment, folder);
        // The application, and so the widget, in Portuguese.
        environment.insert("LC_ALL", "pt_BR.UTF-8");
        environment.insert("LANGUAGE", "pt_BR");
        scoped.set("XDG_RUNTIME_DIR", runtime);
        container = folder / ("data/" + std::string(SharedConstants::appGroupIdentifier));
    }

    void TearDown() override {
        if (isolated && ruvo.state() != QProcess::NotRunning) {
            // unshare ignores SIGTERM; its end takes the namespace's first process, and so everything in it, along.
            ::kill(pid_t(ruvo.processId()), SIGKILL);
            ruvo.waitForFinished(10000);
        }
        // What the application started again goes with the test: asked to stop as the widget would.
        if (!isolated && restartedID && testing::accepts(port)) {
            ToggleItemIntent(*restartedID, false).perform(SharedStore(container));
            testing::eventually([&] { return !testing::accepts(port); }, 30s);
        }
        for (QProcess* process : {&widget, &ruvo}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(10000)) process->kill();
            process->waitForFinished(5000);
        }
    }

    // Whether this machine lets us make a PID namespace with its own /proc.
    static bool canIsolate() {
        QProcess probe;
        probe.start("unshare", {"-p", "-f", "--mount-proc", "true"});
        return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }

    // The servers and the application. As root the application sees every process of the machine, and the
    // servers of tests running beside this one could fill the widget's rows; so all run, where the machine
    // allows it, in a PID namespace of their own, whose first process (a shell) reaps what ends in it.
    void startServersAndApplication(const std::vector<uint16_t>& ports) {
        ruvo.setProcessEnvironment(environment);
        ruvo.setProcessChannelMode(QProcess::MergedChannels);
        ruvo.setStandardOutputFile(QString::fromStdString(folder / "ruvo.log"));
        auto allAccept = [&] {
            return std::all_of(ports.begin(), ports.end(), [](uint16_t each) { return testing::accepts(each); });
        };
        isolated = canIsolate();
        if (isolated) {
            // Each server leads a session of its own, so that stopping its group leaves the shell alone; the
            // application starts once the test has seen the servers answer (a line on the shell's input), so
            // that its first look finds them.
            const char* script = "site=$1 python=$2 program=$3; shift 3; for port in \"$@\"; do "
                                 "(cd \"$site\" && exec setsid \"$python\" -m http.server \"$port\" --bind 127.0.0.1 "
                                 "</dev/null) & done; read go; \"$program\"";
            QStringList arguments{"-p",
                                  "-f",
                                  "--mount-proc",
                                  "--kill-child=SIGKILL",
                                  "sh",
                                  "-c",
                                  script,
                                  "sh",
                                  QString::fromStdString(folder / "site"),
                                  QString::fromStdString(python3),
                                  RUVO_PROGRAM};
            for (uint16_t each : ports) arguments << QString::number(each);
            ruvo.start("unshare", arguments);
            ASSERT_TRUE(ruvo.waitForStarted(10000));
            ASSERT_TRUE(testing::eventually(allAccept, 30s)) << "the servers did not start; " << logs();
            ruvo.write("go\n");
            ASSERT_TRUE(ruvo.waitForBytesWritten(10000));
            ruvo.closeWriteChannel();
            return;
        }
        for (uint16_t each : ports) {
            servers.push_back(std::make_unique<testing::ChildProcess>(testing::ChildProcess::Options{
                .program = python3,
                .arguments = {python3, "-m", "http.server", std::to_string(each), "--bind", "127.0.0.1"},
                .directory = folder / "site",
                .ownGroup = true}));
        }
        ASSERT_TRUE(testing::eventually(allAccept, 30s));
        ruvo.start(RUVO_PROGRAM, {});
        ASSERT_TRUE(ruvo.waitForStarted(10000));
    }

    // Whether the published items outnumber the item rows of an extra-large widget (seven at the fewest).
    bool crowdedOut() { return SharedStore(container).readSnapshot().items.size() > 7; }

    std::optional<WidgetItem> publishedItem(uint16_t which) {
        for (const auto& item : SharedStore(container).readSnapshot().items)
            if (item.port == which) return item;
        return std::nullopt;
    }
    std::optional<WidgetItem> publishedItem() { return publishedItem(port); }

    // Starts the widget of a family, reporting its layout, and waits for its window.
    void startWidget(const char* family, const char* instance) {
        QProcessEnvironment widgetEnvironment = environment;
        widgetEnvironment.insert("RUVO_WIDGET_REPORT_LAYOUT", "1");
        widget.setProcessEnvironment(widgetEnvironment);
        widget.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        widget.start(RUVO_WIDGET_PROGRAM, {"--family", family, "--instance", instance});
        ASSERT_TRUE(widget.waitForStarted(10000));
        ASSERT_TRUE(testing::XSession::eventually([&] { return session->window(widget.processId(), "Ruvo"); }))
            << "the widget's window is not shown; " << logs();
    }

    // Collects the widget's report lines as they come.
    void readWidget() {
        std::lock_guard lock(mutex);
        output += widget.readAllStandardOutput().toStdString();
    }

    // Every complete report so far, oldest first; `seen` gets when the test first had each one.
    std::vector<std::vector<Shown>> reports() {
        QCoreApplication::processEvents();
        readWidget();
        std::vector<std::vector<Shown>> all;
        std::vector<Shown> current;
        for (const auto& line : split(output, '\n')) {
            if (line == "shown") {
                all.push_back(std::move(current));
                current.clear();
                if (seen.size() < all.size()) seen.push_back(std::chrono::steady_clock::now());
                continue;
            }
            auto fields = split(line, '\t');
            if (fields.size() != 9 || fields[0] != "layout") continue;
            current.push_back({fields[1], fields[2], fields[3], fields[4],
                               Rect{std::atoi(fields[5].c_str()), std::atoi(fields[6].c_str()),
                                    std::atoi(fields[7].c_str()), std::atoi(fields[8].c_str())}});
        }
        return all;
    }

    static std::string describe(const std::vector<Shown>& report) {
        std::string out;
        for (const auto& shown : report)
            out += shown.className + " '" + shown.objectName + "' '" + shown.accessibleName + "' '" + shown.text +
                   "' " + std::to_string(shown.rect.x) + "," + std::to_string(shown.rect.y) + " " +
                   std::to_string(shown.rect.width) + "x" + std::to_string(shown.rect.height) + "\n";
        return out;
    }

    // The start/stop button of the item's row: a button named by the item, else the right-most button
    // on the line of a widget that names the item.
    static std::optional<Shown> rowButton(const std::vector<Shown>& report, const WidgetItem& item) {
        auto names = [&](const Shown& shown) {
            return shown.objectName == item.id || shown.accessibleName.find(item.title) != std::string::npos ||
                   shown.text == item.title;
        };
        auto isButton = [](const Shown& shown) { return shown.className.find("Button") != std::string::npos; };
        for (const auto& shown : report)
            if (isButton(shown) && names(shown)) return shown;
        for (const auto& row : report) {
            if (!names(row)) continue;
            std::optional<Shown> found;
            for (const auto& shown : report) {
                bool sameLine = shown.rect.centerY() >= row.rect.y && shown.rect.centerY() < row.rect.bottom();
                if (isButton(shown) && sameLine && (!found || shown.rect.x > found->rect.x)) found = shown;
            }
            if (found) return found;
        }
        return std::nullopt;
    }

    static bool contains(const Rect& outer, const Rect& inner) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
               inner.bottom() <= outer.bottom();
    }

    // Whether a text is shown in the row of the button: the smallest widget around the button.
    static bool lineShows(const std::vector<Shown>& report, const Shown& button, const std::string& text) {
        std::optional<Rect> row;
        for (const auto& shown : report) {
            bool around = contains(shown.rect, button.rect) &&
                          (shown.rect.width > button.rect.width || shown.rect.height > button.rect.height);
            if (around && (!row || shown.rect.width * shown.rect.height < row->width * row->height)) row = shown.rect;
        }
        if (!row) return false;
        for (const auto& shown : report)
            if (contains(*row, shown.rect) &&
                (shown.text.find(text) != std::string::npos || shown.accessibleName.find(text) != std::string::npos))
                return true;
        return false;
    }

    // Waits for a report after the first `after` ones that satisfies the condition; the last one seen.
    std::optional<std::vector<Shown>> waitForReport(size_t after,
                                                    const std::function<bool(const std::vector<Shown>&)>& condition,
                                                    std::chrono::seconds limit = 60s) {
        std::optional<std::vector<Shown>> match;
        testing::XSession::eventually(
            [&] {
                auto all = reports();
                for (size_t i = after; i < all.size(); ++i)
                    if (condition(all[i])) {
                        match = all[i];
                        return true;
                    }
                return false;
            },
            limit);
        return match;
    }

    // The start/stop buttons of a report, top to bottom, each at its place in the window.
    static std::vector<Shown> buttonsInWindow(const std::vector<Shown>& report) {
        std::vector<Shown> found;
        std::optional<Rect> window;
        for (const auto& shown : report) {
            if (shown.className.find("WidgetWindow") != std::string::npos) window = shown.rect;
            if (shown.className.find("ToggleButton") != std::string::npos) found.push_back(shown);
        }
        for (auto& shown : found) {
            shown.rect.x -= window ? window->x : 0;
            shown.rect.y -= window ? window->y : 0;
        }
        std::sort(found.begin(), found.end(), [](const Shown& a, const Shown& b) { return a.rect.y < b.rect.y; });
        return found;
    }

    // Whether, by the reports so far, the button of `id` has certainly stood where the last one shows it,
    // asking for the same (its accessible name says what a click does), for longer than the double-click
    // interval: the widget takes no click before. The test's interval is the widget's: neither has a
    // desktop setting that changes Qt's.
    bool standsLongEnough(const std::vector<std::vector<Shown>>& all, const std::string& id) {
        auto in = [&](const std::vector<Shown>& report) -> std::optional<Shown> {
            for (const auto& button : buttonsInWindow(report))
                if (button.objectName == id) return button;
            return std::nullopt;
        };
        if (all.empty()) return false;
        auto last = in(all.back());
        if (!last) return false;
        size_t since = all.size() - 1;
        for (; since > 0; --since) {
            auto before = in(all[since - 1]);
            if (!before || before->rect.x != last->rect.x || before->rect.y != last->rect.y ||
                before->accessibleName != last->accessibleName)
                break;
        }
        // A report comes after the rows it shows were built, and the test reads it later still.
        const auto interval = std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        return std::chrono::steady_clock::now() - seen[since] > interval;
    }

    // The button of the item's row once it takes a click, as the last report shows it.
    std::optional<Shown> steadyButton(const WidgetItem& item) {
        std::optional<Shown> button;
        testing::XSession::eventually([&] {
            auto all = reports();
            return !all.empty() && (button = rowButton(all.back(), item)) && standsLongEnough(all, item.id);
        });
        return button;
    }

    std::string logs() {
        readWidget();
        return "ruvo's log:\n" + testing::readFile(folder / "ruvo.log") + "\nwidget's output:\n" + output;
    }

    testing::TemporaryFolder folder{"ruvo-widget-desktop"};
    testing::ScopedEnvironment scoped;
    std::unique_ptr<testing::XSession> session;
    QProcessEnvironment environment;
    std::string container;
    std::string python3;
    uint16_t port = 0;
    bool isolated = false;
    std::vector<std::unique_ptr<testing::ChildProcess>> servers;
    std::optional<std::string> restartedID;
    QProcess ruvo;
    QProcess widget;
    std::mutex mutex;
    std::string output;
    std::vector<std::chrono::steady_clock::time_point> seen;
};

TEST_F(WidgetDesktopTest, AClickOnTheServerRowsButtonStopsItAndASecondOneStartsItAgain) {
    port = testing::freePort();
    std::filesystem::create_directories(folder / "site");
    ASSERT_NO_FATAL_FAILURE(startServersAndApplication({port}));
    std::optional<WidgetItem> item;
    ASSERT_TRUE(testing::eventually([&] { return (item = publishedItem()) && item->isRunning; }, 90s))
        << "the application did not publish the server; " << logs();

    QProcessEnvironment widgetEnvironment = environment;
    widgetEnvironment.insert("RUVO_WIDGET_REPORT_LAYOUT", "1");
    widget.setProcessEnvironment(widgetEnvironment);
    widget.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    widget.start(RUVO_WIDGET_PROGRAM, {"--family", "extraLarge", "--instance", "desktop-test"});
    ASSERT_TRUE(widget.waitForStarted(10000));
    std::optional<Rect> window;
    ASSERT_TRUE(testing::XSession::eventually([&] { return (window = session->window(widget.processId(), "Ruvo")); }))
        << "the widget's window is not shown; " << logs();
    EXPECT_EQ(window->width, 768);
    EXPECT_EQ(window->height, 382);

    // Below the others, on every desktop, out of the taskbar and pager.
    QProcess search;
    search.setProcessEnvironment(session->environment());
    search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(widget.processId())});
    ASSERT_TRUE(search.waitForFinished(30000));
    QString windowID = QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).value(0);
    ASSERT_FALSE(windowID.isEmpty());
    std::string properties;
    ASSERT_TRUE(testing::XSession::eventually([&] {
        QProcess xprop;
        xprop.setProcessEnvironment(session->environment());
        xprop.start("xprop", {"-id", windowID, "_NET_WM_STATE", "_NET_WM_DESKTOP"});
        xprop.waitForFinished(30000);
        properties = xprop.readAllStandardOutput().toStdString();
        return properties.find("_NET_WM_STATE_BELOW") != std::string::npos &&
               properties.find("4294967295") != std::string::npos;
    })) << properties;
    for (const char* state : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_NE(properties.find(state), std::string::npos) << state << "\n" << properties;
    // On every desktop: openbox supports no sticky state and says so with the desktop "all" alone.
    EXPECT_NE(properties.find("_NET_WM_DESKTOP(CARDINAL) = 4294967295"), std::string::npos) << properties;

    // Stop.
    std::optional<Shown> button;
    auto shown = waitForReport(0, [&](const auto& report) { return (button = rowButton(report, *item)).has_value(); });
    if (!shown && !isolated && crowdedOut())
        GTEST_SKIP() << "other servers of this machine take every row of the widget, and no PID namespace of its own "
                        "can hide them (unshare -p -f --mount-proc fails here)";
    ASSERT_TRUE(shown) << "the server's row (\"" << item->title << "\") is not shown; last report:\n"
                       << (reports().empty() ? std::string("none") : describe(reports().back())) << logs();

    // A drag that starts on the button moves the window, saves its place and presses nothing.
    Rect from = *session->window(widget.processId(), "Ruvo");
    QPoint press(button->rect.centerX(), button->rect.centerY());
    QPoint offset(-60, 40);
    ASSERT_TRUE(session->run("xdotool", {"mousemove", QString::number(press.x()), QString::number(press.y()),
                                         "mousedown", "1", "sleep", "0.1", "mousemove", QString::number(press.x() - 30),
                                         QString::number(press.y() + 20), "sleep", "0.1", "mousemove",
                                         QString::number(press.x() + offset.x()),
                                         QString::number(press.y() + offset.y()), "sleep", "0.1", "mouseup", "1"}));
    std::string configuration = folder / "config/Ruvo/widgets/desktop-test.json";
    ASSERT_TRUE(testing::XSession::eventually([&] { return std::filesystem::exists(configuration); }))
        << "the place was not saved after the drag; " << logs();
    // The click a release could have fired would have run before the place was saved.
    EXPECT_FALSE(std::filesystem::exists(container + "/pending.json")) << "the drag pressed the button";
    EXPECT_TRUE(testing::XSession::eventually([&] {
        auto now = session->window(widget.processId(), "Ruvo");
        return now && now->x == from.x + offset.x() && now->y == from.y + offset.y();
    })) << "the window did not follow the drag";
    std::string saved = testing::readFile(configuration);
    EXPECT_NE(saved.find("\"x\": " + std::to_string(from.x + offset.x())), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"y\": " + std::to_string(from.y + offset.y())), std::string::npos) << saved;
    button->rect.x += offset.x();
    button->rect.y += offset.y();

    ASSERT_TRUE(steadyButton(*item)) << "the button does not stand still; " << logs();
    size_t before = reports().size();
    ASSERT_TRUE(session->click(button->rect.centerX(), button->rect.centerY()));
    EXPECT_TRUE(waitForReport(
        before, [&](const auto& report) { return lineShows(report, *button, "Parando…"); }, 10s))
        << "no busy row right after the click; " << describe(reports().back());
    ASSERT_TRUE(testing::eventually(
        [&] { return !testing::accepts(port) && (servers.empty() || servers[0]->hasEnded()); }, 60s))
        << "the server did not stop; " << logs();
    EXPECT_TRUE(waitForReport(before, [&](const auto& report) {
        auto again = rowButton(report, *item);
        return again && lineShows(report, *again, "Parado");
    })) << describe(reports().back());

    // Start again, from the same row.
    ASSERT_TRUE(waitForReport(reports().size() - 1,
                              [&](const auto& report) { return (button = rowButton(report, *item)).has_value(); }));
    // It asks for the opposite now, and takes a click once it has done so for a moment.
    ASSERT_TRUE(button = steadyButton(*item)) << "the button does not stand still; " << logs();
    restartedID = item->id;
    ASSERT_TRUE(session->click(button->rect.centerX(), button->rect.centerY()));
    EXPECT_TRUE(testing::eventually([&] { return testing::accepts(port); }, 60s))
        << "the server did not start again; " << logs();
    EXPECT_TRUE(testing::eventually(
        [&] {
            auto published = publishedItem();
            return published && published->isRunning;
        },
        60s));
    EXPECT_EQ(widget.state(), QProcess::Running);
    EXPECT_EQ(ruvo.state(), QProcess::Running);
}

// A click stops a server and the application publishes within a fraction of a second: the stopped row
// leaves for the end, and the next row's enabled button comes under the pointer. The second click of a
// double click, at every pace quicker than the desktop's double-click interval, must not reach it.
TEST_F(WidgetDesktopTest, ADoubleClickOnAStopButtonStopsOneServer) {
    if (!canIsolate())
        GTEST_SKIP() << "the widget's rows must be this test's servers alone, and no PID namespace of its own can "
                        "hide the others of this machine (unshare -p -f --mount-proc fails here)";
    // Six servers: a medium widget shows four rows, and each of three rounds stops one.
    std::vector<uint16_t> ports;
    while (ports.size() < 6)
        if (uint16_t each = testing::freePort(); std::find(ports.begin(), ports.end(), each) == ports.end())
            ports.push_back(each);
    std::filesystem::create_directories(folder / "site");
    ASSERT_NO_FATAL_FAILURE(startServersAndApplication(ports));
    std::map<std::string, uint16_t> portOf;
    ASSERT_TRUE(testing::eventually(
        [&] {
            portOf.clear();
            for (uint16_t each : ports)
                if (auto item = publishedItem(each); item && item->isRunning) portOf[item->id] = each;
            return portOf.size() == ports.size();
        },
        90s))
        << "the application did not publish the servers; " << logs();
    ASSERT_NO_FATAL_FAILURE(startWidget("medium", "double-click-test"));

    const auto interval = std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    std::set<uint16_t> running(ports.begin(), ports.end());
    std::map<std::string, std::string> asked;
    QPoint shift(-40, 30);
    for (int delay : {120, 250, 400}) {
        SCOPED_TRACE(::testing::Message() << "clicks " << delay << " ms apart");
        ASSERT_LT(std::chrono::milliseconds(delay), interval + std::chrono::milliseconds(1));
        // The fourth row once the widget shows four running servers, none of them on its way.
        auto ready = [&](const std::vector<Shown>& report) {
            auto found = buttonsInWindow(report);
            if (found.size() != 4) return false;
            for (const auto& button : found) {
                auto port = portOf.find(button.objectName);
                if (port == portOf.end() || !running.contains(port->second)) return false;
            }
            auto onScreen = std::find_if(report.begin(), report.end(), [&](const Shown& shown) {
                return shown.className == found[3].className && shown.objectName == found[3].objectName;
            });
            return !lineShows(report, *onScreen, "Parando…") && !lineShows(report, *onScreen, "Iniciando…");
        };
        std::optional<Shown> fourth;
        ASSERT_TRUE(testing::XSession::eventually(
            [&] {
                auto all = reports();
                if (all.empty() || !ready(all.back())) return false;
                fourth = buttonsInWindow(all.back())[3];
                return standsLongEnough(all, fourth->objectName);
            },
            60s))
            << "the widget does not show four running servers; " << logs();
        const uint16_t stopping = portOf.at(fourth->objectName);

        // The double click, and then a drag of the window: once the drag has moved it, the widget has
        // handled both clicks.
        std::optional<Rect> window = session->window(widget.processId(), "Ruvo");
        ASSERT_TRUE(window);
        QPoint at(window->x + fourth->rect.centerX(), window->y + fourth->rect.centerY());
        QPoint grip(window->x + window->width / 2, window->y + 4);
        QPoint half = grip + shift / 2, end = grip + shift;
        QString actions = QStringLiteral("mousemove %1 %2 click --repeat 2 --delay %3 1 "
                                         "mousemove %4 %5 mousedown 1 sleep 0.1 mousemove %6 %7 sleep 0.1 "
                                         "mousemove %8 %9 sleep 0.1 mouseup 1")
                              .arg(at.x())
                              .arg(at.y())
                              .arg(delay)
                              .arg(grip.x())
                              .arg(grip.y())
                              .arg(half.x())
                              .arg(half.y())
                              .arg(end.x())
                              .arg(end.y());
        ASSERT_TRUE(session->run("xdotool", actions.split(' ')));
        std::string configuration = folder / "config/Ruvo/widgets/double-click-test.json";
        const RuvoWidgetConfiguration::Place moved{window->x + shift.x(), window->y + shift.y()};
        ASSERT_TRUE(testing::XSession::eventually([&] {
            return RuvoWidgetConfiguration::load(configuration).place == moved;
        })) << "the drag after the clicks did not move the widget; "
            << logs();
        shift = -shift;

        ASSERT_TRUE(testing::eventually([&] { return !testing::accepts(stopping); }, 60s))
            << "the clicked server did not stop; " << logs();
        running.erase(stopping);
        asked[fourth->objectName] = "stop";
        std::map<std::string, std::string> recorded;
        for (const auto& [id, command] :
             SharedStore(container).pendingCommands(WidgetSnapshot::empty(), Date::now(), 24 * 3600))
            recorded[id] = WidgetCommand::rawValue(command.action);
        EXPECT_EQ(recorded, asked) << "the second click asked for more";
        for (uint16_t each : running) EXPECT_TRUE(testing::accepts(each)) << "port " << each;
        ASSERT_TRUE(testing::eventually(
            [&] {
                auto item = publishedItem(stopping);
                return item && !item->isRunning;
            },
            60s))
            << "the stop was not published; " << logs();
        if (HasFailure()) break;
    }
    EXPECT_EQ(widget.state(), QProcess::Running);
    EXPECT_EQ(ruvo.state(), QProcess::Running);
}

// Widgets of the program beside each other, with no application: each is a process of its own.
class WidgetPlacementDesktopTest : public WidgetDesktopTest {
protected:
    void TearDown() override {
        for (auto& each : widgets) {
            each->terminate();
            if (!each->waitForFinished(10000)) each->kill();
            each->waitForFinished(5000);
        }
        WidgetDesktopTest::TearDown();
    }

    QProcess& startWidgetProcess(const char* family, const std::string& instance) {
        auto& process = *widgets.emplace_back(std::make_unique<QProcess>());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(RUVO_WIDGET_PROGRAM, {"--family", family, "--instance", QString::fromStdString(instance)});
        return process;
    }

    // The window manager's frame around the shown window of the process: the top-level window that holds it.
    std::optional<Rect> frameOf(qint64 pid) {
        xcb_connection_t* x = session->connection();
        for (uint32_t client : session->cardinals(session->root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
            auto owner = session->cardinals(client, "_NET_WM_PID", XCB_ATOM_CARDINAL);
            if (owner.empty() || owner.front() != uint32_t(pid) || !session->viewable(client)) continue;
            xcb_window_t window = client;
            for (;;) {
                std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                    xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr), &std::free);
                if (!tree) return std::nullopt;
                if (tree->parent == session->root()) break;
                window = tree->parent;
            }
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr), &std::free);
            if (!geometry) return std::nullopt;
            const int border = 2 * geometry->border_width;
            return Rect{geometry->x, geometry->y, geometry->width + border, geometry->height + border};
        }
        return std::nullopt;
    }

    Rect workArea() {
        auto area = session->cardinals(session->root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
        if (area.size() < 4) return {0, 0, testing::XSession::screenWidth, testing::XSession::screenHeight};
        return {int(area[0]), int(area[1]), int(area[2]), int(area[3])};
    }

    static bool overlap(const Rect& a, const Rect& b) {
        return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
    }

    static std::string describe(const Rect& rect) {
        return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
               std::to_string(rect.height);
    }

    std::vector<std::unique_ptr<QProcess>> widgets;
};

TEST_F(WidgetPlacementDesktopTest, AWidgetWithNoStoredPlaceOpensWhereItCoversNoOtherWidget) {
    struct Case {
        const char* name;
        bool atOnce;
    };
    int round = 0;
    for (const Case& c : {Case{"the large one once the small one is shown", false}, Case{"both at once", true}}) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(round++);
        QProcess& small = startWidgetProcess("small", "small-" + suffix);
        std::optional<Rect> smallFrame, largeFrame;
        if (!c.atOnce) {
            ASSERT_TRUE(testing::XSession::eventually([&] {
                return (smallFrame = frameOf(small.processId())).has_value();
            })) << "the small widget is not shown";
        }
        QProcess& large = startWidgetProcess("large", "large-" + suffix);
        ASSERT_TRUE(testing::XSession::eventually([&] {
            return (smallFrame = frameOf(small.processId())).has_value() &&
                   (largeFrame = frameOf(large.processId())).has_value();
        })) << "the widgets are not shown";
        const Rect area = workArea();
        EXPECT_FALSE(overlap(*smallFrame, *largeFrame))
            << "small at " << describe(*smallFrame) << ", large at " << describe(*largeFrame);
        for (const Rect& frame : {*smallFrame, *largeFrame})
            EXPECT_TRUE(contains(area, frame)) << describe(frame) << " outside the work area " << describe(area);

        if (!c.atOnce) {
            // A stored place is kept as it is, even over another widget.
            const RuvoWidgetConfiguration::Place stored{smallFrame->x + 40, smallFrame->y + 40};
            ASSERT_TRUE((RuvoWidgetConfiguration{WidgetSortOrder::category, stored})
                            .save(folder / "config/Ruvo/widgets/kept.json"));
            QProcess& kept = startWidgetProcess("small", "kept");
            std::optional<Rect> keptFrame;
            ASSERT_TRUE(testing::XSession::eventually([&] {
                return (keptFrame = frameOf(kept.processId())).has_value();
            })) << "the widget with a stored place is not shown";
            EXPECT_EQ(keptFrame->x, stored.x);
            EXPECT_EQ(keptFrame->y, stored.y);
        }

        // The next round starts on an empty desktop.
        std::vector<qint64> ended;
        for (auto& each : widgets) {
            if (each->state() == QProcess::NotRunning) continue;
            ended.push_back(each->processId());
            each->terminate();
            ASSERT_TRUE(each->waitForFinished(30000));
        }
        ASSERT_TRUE(testing::XSession::eventually([&] {
            return std::none_of(ended.begin(), ended.end(), [&](qint64 pid) { return frameOf(pid).has_value(); });
        }));
    }
}

} // namespace
} // namespace ruvo
