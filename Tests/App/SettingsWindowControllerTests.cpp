// The settings window on the offscreen platform: one window for the life of the process, hidden on
// close, centred only when it was hidden; Ctrl+, from any window; the taskbar icon preference applied
// after start-up and on every change. On a real X server with openbox, the real program's window asks
// for no minimise control and comes back in front when it was minimised.
#include "App/AppDelegate.h"
#include "App/SettingsShortcut.h"
#include "App/SettingsWindowController.h"

#include "AppUI/AddItem/AddItemShortcut.h"
#include "AppUI/Settings/SettingsView.h"
#include "AppUI/Support/HotKeyRecorder.h"
#include "ShellTestSupport.h"
#include "Support/Files.h"
#include "Support/PrivateHome.h"
#include "Support/TemporaryFolder.h"
#include "Support/XSession.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace ruvo {
namespace {

class SettingsWindowControllerTest : public ::testing::Test {
protected:
    SettingsWindowControllerTest() { testing::application(); }

    SettingsWindowController window{[this] {
                                        ++made;
                                        auto view = std::make_unique<QWidget>();
                                        view->setFixedSize(440, 300);
                                        return view;
                                    },
                                    Language::portuguese};
    int made = 0;
};

QPoint centred(const QWidget& window) {
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return area.center() - QPoint(window.width() / 2, window.height() / 2);
}

TEST_F(SettingsWindowControllerTest, OneWindowMadeAtFirstShowHiddenOnCloseAndCentredOnlyWhenItWasHidden) {
    EXPECT_EQ(window.window(), nullptr);
    window.show();
    QWidget* shown = window.window();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), "Ajustes do Ruvo");
    EXPECT_EQ(shown->pos(), centred(*shown));
    // Titled and closable, neither minimised nor resized.
    EXPECT_EQ(shown->minimumSize(), shown->maximumSize());
    EXPECT_EQ(shown->size(), QSize(440, 300));
    EXPECT_FALSE(shown->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(shown->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(shown->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    // A second show only raises it, where the user put it.
    shown->move(30, 40);
    window.show();
    EXPECT_EQ(window.window(), shown);
    EXPECT_EQ(shown->pos(), QPoint(30, 40));

    // Closed: hidden, kept; the next show centres the same window and view again.
    QWidget* view = window.view();
    EXPECT_TRUE(shown->close());
    EXPECT_FALSE(shown->isVisible());
    window.show();
    EXPECT_EQ(window.window(), shown);
    EXPECT_EQ(window.view(), view);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(shown->pos(), centred(*shown));
    EXPECT_EQ(shown->size(), QSize(440, 300));
}

TEST_F(SettingsWindowControllerTest, TheWindowGrowsWithALineTheFormGainsButKeepsItsWidth) {
    window.show();
    QWidget* shown = window.window();
    QSize before = shown->size();
    auto* line = new QWidget;
    line->setFixedHeight(40);
    auto* layout = new QVBoxLayout;
    window.view()->setMaximumHeight(QWIDGETSIZE_MAX);
    window.view()->setMinimumHeight(0);
    window.view()->setLayout(layout);
    layout->addWidget(line);
    window.view()->setFixedHeight(before.height() + 40);
    EXPECT_TRUE(testing::runUntil([&] { return shown->height() == before.height() + 40; }));
    EXPECT_EQ(shown->width(), before.width());
    EXPECT_EQ(shown->minimumSize(), shown->maximumSize());
}

TEST_F(SettingsWindowControllerTest, CtrlCommaFromAnyWindowOfTheApplication) {
    int opened = 0;
    SettingsShortcut shortcut([&] { ++opened; });
    QWidget other;
    auto* field = new QLineEdit(&other);
    other.show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(testing::runUntil([&] { return opened == 1; }));
    EXPECT_EQ(field->text(), "") << "the key went to the settings, not into the field";
    QTest::keyClick(field, Qt::Key_Comma);
    QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(field->text(), ",");
}

TEST_F(SettingsWindowControllerTest, ARecorderThatIsRecordingTakesCtrlCommaAsItsBinding) {
    int opened = 0;
    SettingsShortcut shortcut([&] { ++opened; });
    testing::TemporaryFolder folder("ruvo-settings-key");
    Preferences preferences(folder / "preferences.json");
    GlobalHotKeys hotKeys(preferences, nullptr);
    HotKeyRecorder recorder(hotKeys, AddItemShortcut::name);
    recorder.show();
    recorder.startRecording();
    recorder.setFocus();
    QTest::keyClick(&recorder, Qt::Key_Comma, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(hotKeys.binding(AddItemShortcut::name), QKeyCombination(Qt::ControlModifier, Qt::Key_Comma));
}

using SettingsShellTest = testing::ShellTest;

TEST_F(SettingsShellTest, TheTaskbarIconPreferenceIsAppliedAfterStartUpAndOnEveryChange) {
    Preferences(preferencesPath()).set("showDockIcon", true);
    launch();
    QSignalSpy changes(delegate.get(), &AppDelegate::showsDockIconChanged);
    EXPECT_FALSE(delegate->showsDockIcon()) << "applied once start-up has returned";
    ASSERT_TRUE(testing::runUntil([&] { return delegate->showsDockIcon(); }));
    EXPECT_TRUE(delegate->settingsWindow().showsInTaskbar());
    EXPECT_EQ(changes.count(), 1);

    Preferences(preferencesPath()).set("showDockIcon", false);
    ASSERT_TRUE(testing::runUntil([&] { return !delegate->showsDockIcon(); }));
    EXPECT_FALSE(delegate->settingsWindow().showsInTaskbar());
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(SettingsShellTest, CtrlCommaInThePopoverOpensTheSettingsForm) {
    launch();
    ASSERT_TRUE(delegate->popover()->isShown());
    QWidget* content = delegate->popover()->content();
    ASSERT_NE(content, nullptr);
    content->activateWindow();
    QTest::keyClick(content, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(testing::runUntil(
        [&] { return delegate->settingsWindow().window() && delegate->settingsWindow().window()->isVisible(); }));
    EXPECT_NE(dynamic_cast<SettingsView*>(delegate->settingsWindow().view()), nullptr);
}

// The real program on a real X server with openbox and a tray.
class SettingsWindowDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        std::string reason;
        session = testing::XSession::start(reason);
        if (!session) GTEST_SKIP() << "no desktop for the application: " << reason;
        environment = session->environment();
        testing::usePrivateHome(environment, folder);
        testing::writeFile(folder / "config/Ruvo/preferences.json", R"({"AppleLanguages": ["pt-BR"]})");
    }
    void TearDown() override {
        if (ruvo.state() == QProcess::NotRunning) return;
        ruvo.terminate();
        if (!ruvo.waitForFinished(10000)) ruvo.kill();
        ruvo.waitForFinished(5000);
    }

    std::string log() { return "log:\n" + testing::readFile(folder / "ruvo.log"); }

    // Started, its icon in the tray and its event loop running (it has answered a link).
    void launch() {
        ruvo.setProcessEnvironment(environment);
        ruvo.setProcessChannelMode(QProcess::MergedChannels);
        ruvo.setStandardOutputFile(QString::fromStdString(folder / "ruvo.log"));
        ruvo.start(RUVO_PROGRAM, {});
        ASSERT_TRUE(ruvo.waitForStarted(10000));
        ASSERT_TRUE(testing::XSession::eventually([&] { return (icon = session->trayIcon(ruvo.processId())); }))
            << log();
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(RUVO_PROGRAM, {"ruvo://debug"});
        ASSERT_TRUE(second.waitForFinished(60000));
        ASSERT_EQ(second.exitCode(), 0) << log();
    }

    // Chooses "Ajustes…" in the tray icon's menu. The tray may still be laying its icons out on a loaded
    // machine: the icon is found again before each right click, and a click that landed while it moved
    // is made again.
    void chooseSettings() {
        std::optional<testing::XSession::Rect> menu;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            icon = session->trayIcon(ruvo.processId());
            ASSERT_TRUE(icon) << log();
            ASSERT_TRUE(session->rightClick(icon->centerX(), icon->centerY()));
            testing::XSession::eventually([&] { return (menu = session->popup(ruvo.processId())).has_value(); },
                                          std::chrono::seconds(10));
        }
        ASSERT_TRUE(menu) << "no menu; " << log();
        // With the taskbar icon off the menu is "Ajustes…", a separator and "Sair do Ruvo".
        ASSERT_TRUE(session->click(menu->centerX(), menu->y + menu->height / 4));
        ASSERT_TRUE(testing::XSession::eventually([&] { return !session->popup(ruvo.processId()); })) << log();
    }

    // The settings window's X window, shown or not.
    xcb_window_t settingsWindow() {
        QProcess search;
        search.setProcessEnvironment(environment);
        search.start("xdotool", {"search", "--pid", QString::number(ruvo.processId()), "--name", "^Ajustes do Ruvo$"});
        if (!search.waitForFinished(30000)) return XCB_WINDOW_NONE;
        bool ok = false;
        auto id = QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0).toUInt(&ok);
        return ok ? xcb_window_t(id) : xcb_window_t(XCB_WINDOW_NONE);
    }

    xcb_atom_t atom(const char* name) {
        auto* connection = session->connection();
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    std::vector<uint32_t> values(xcb_window_t window, const char* name) {
        auto* connection = session->connection();
        auto cookie = xcb_get_property(connection, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
        if (!reply || reply->format != 32) return {};
        auto* begin = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(begin, begin + xcb_get_property_value_length(reply.get()) / 4);
    }
    bool hasState(xcb_window_t window, const char* state) {
        auto states = values(window, "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), atom(state)) != states.end();
    }
    bool isViewable(xcb_window_t window) {
        auto* connection = session->connection();
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
            &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // Shown, not minimised, and the active window.
    bool isInFront(xcb_window_t window) {
        return isViewable(window) && !hasState(window, "_NET_WM_STATE_HIDDEN") && session->activeWindow() == window;
    }

    std::string describe(xcb_window_t window) {
        std::ostringstream text;
        text << "window " << window << ": viewable " << isViewable(window) << ", hidden "
             << hasState(window, "_NET_WM_STATE_HIDDEN") << ", active " << (session->activeWindow() == window)
             << " (the active window is " << session->activeWindow() << "); ";
        return text.str();
    }

    template <typename T>
    using Reply = std::unique_ptr<T, decltype(&std::free)>;

    testing::TemporaryFolder folder{"ruvo-settings-desktop"};
    std::unique_ptr<testing::XSession> session;
    QProcessEnvironment environment;
    QProcess ruvo;
    std::optional<testing::XSession::Rect> icon;
};

TEST_F(SettingsWindowDesktopTest, TheWindowAsksForNoMinimiseControlAndComesBackInFrontWhenMinimised) {
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(chooseSettings());
    xcb_window_t settings = XCB_WINDOW_NONE;
    ASSERT_TRUE(testing::XSession::eventually([&] {
        settings = settingsWindow();
        return settings != XCB_WINDOW_NONE && isInFront(settings);
    })) << describe(settings)
        << log();

    // Motif hints: the functions and decorations are listed, closing and a title among them, minimising
    // and maximising not.
    auto motif = values(settings, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    const uint32_t flags = motif[0], functions = motif[1], decorations = motif[2];
    EXPECT_TRUE(flags & 1u) << "functions given";
    EXPECT_TRUE(flags & 2u) << "decorations given";
    EXPECT_EQ(functions & (1u | 8u | 16u), 0u) << "no minimise or maximise function";
    EXPECT_TRUE(functions & 32u) << "closable";
    EXPECT_EQ(decorations & (1u | 32u | 64u), 0u) << "no minimise or maximise button";
    EXPECT_TRUE(decorations & 8u) << "titled";

    // Minimised all the same (openbox keeps the function for every window), then opened again.
    ASSERT_TRUE(session->run("xdotool", {"windowminimize", QString::number(settings)}));
    ASSERT_TRUE(testing::XSession::eventually(
        [&] { return !isViewable(settings) && hasState(settings, "_NET_WM_STATE_HIDDEN"); }));
    ASSERT_NO_FATAL_FAILURE(chooseSettings());
    EXPECT_TRUE(testing::XSession::eventually([&] { return isInFront(settings); })) << describe(settings) << log();
    EXPECT_EQ(settingsWindow(), settings) << "the same window";
}

} // namespace
} // namespace ruvo
