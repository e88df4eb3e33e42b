// The windows of a class on the desktop the test program starts; skipped without it.
#include "WindowSystem/PeerWindows.h"
#include "WindowSystem/WindowStates.h"
#include "WindowSystem/XConnection.h"

#include "Support/EventLoop.h"

#include <QGuiApplication>
#include <QRasterWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace ruvo;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

class PeerWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qGuiApp) GTEST_SKIP() << "no desktop";
        x_ = XConnection::ofQt();
        ASSERT_NE(x_, nullptr);
        root_ = XConnection::rootWindow(x_);
    }

    // The top-level window that holds the window (the window manager's frame once it manages it), border included.
    QRect topLevelOf(xcb_connection_t* x, xcb_window_t window) {
        for (;;) {
            XConnection::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr),
                                                            &std::free);
            if (!tree || tree->parent == root_) break;
            window = tree->parent;
        }
        XConnection::Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr), &std::free);
        if (!geometry) return {};
        const int border = 2 * geometry->border_width;
        return QRect(geometry->x, geometry->y, geometry->width + border, geometry->height + border);
    }

    bool isManaged(xcb_connection_t* x, xcb_window_t window) {
        auto clients = XConnection::values(x, root_, XConnection::atom(x, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        return std::find(clients.begin(), clients.end(), window) != clients.end();
    }

    const std::string ownClass = QGuiApplication::applicationName().toStdString();
    xcb_connection_t* x_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

TEST_F(PeerWindowsTest, AWindowOfTheProgramCountsFromItsCreationAndOnceShownWithItsFrame) {
    QRasterWindow window;
    window.setGeometry(QRect(100, 120, 200, 100));
    window.create();
    // Qt names the window's class after the application.
    EXPECT_THAT(PeerWindows::frames(ownClass), Contains(QRect(100, 120, 200, 100)));
    EXPECT_THAT(PeerWindows::frames("ruvo-no-such-program"), IsEmpty());

    window.show();
    const xcb_window_t id = WindowStates::nativeId(&window);
    ASSERT_TRUE(ruvo::testing::runUntil([&] { return window.isExposed() && isManaged(x_, id); }));
    // Decorated by the window manager: its frame, title bar included, is what it covers.
    ASSERT_TRUE(ruvo::testing::runUntil([&] {
        QRect frame = topLevelOf(x_, id);
        return frame.height() > 100 && frame.contains(window.geometry()) &&
               std::ranges::count(PeerWindows::frames(ownClass), frame) == 1;
    })) << "frame "
        << topLevelOf(x_, id).x() << "," << topLevelOf(x_, id).y() << " " << topLevelOf(x_, id).width() << "x"
        << topLevelOf(x_, id).height();
}

TEST_F(PeerWindowsTest, AnotherProgramsWindowCountsBeforeAndAfterTheWindowManagerHasIt) {
    std::unique_ptr<xcb_connection_t, Disconnect> other(xcb_connect(nullptr, nullptr));
    ASSERT_FALSE(xcb_connection_has_error(other.get()));
    xcb_connection_t* x = other.get();
    const xcb_window_t window = xcb_generate_id(x);
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, root_, 300, 200, 50, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const char wmClass[] = "ruvo-peer\0Ruvo-peer-class";
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    // Placed where asked, as a program that chose its place.
    uint32_t sizeHints[18] = {1 | 2, 300, 200, 50, 60};
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        sizeHints);
    XConnection::Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr),
                                                         &std::free);

    // Made, not shown yet; only its class counts, not its instance name.
    EXPECT_EQ(PeerWindows::frames("Ruvo-peer-class"), std::vector<QRect>{QRect(300, 200, 50, 60)});
    EXPECT_THAT(PeerWindows::frames("ruvo-peer"), IsEmpty());
    EXPECT_THAT(PeerWindows::frames(ownClass), Not(Contains(QRect(300, 200, 50, 60))));

    xcb_map_window(x, window);
    xcb_flush(x);
    ASSERT_TRUE(ruvo::testing::runUntil([&] {
        if (!isManaged(x_, window)) return false;
        // In the window manager's frame, with its title bar.
        const QRect frame = topLevelOf(x_, window);
        return frame.height() > 60 && PeerWindows::frames("Ruvo-peer-class") == std::vector<QRect>{frame};
    }));

    // Gone from the window manager before the connection ends: the next connection's windows may get its number.
    xcb_destroy_window(x, window);
    xcb_flush(x);
    EXPECT_TRUE(ruvo::testing::runUntil([&] { return !isManaged(x_, window); }));
}

TEST_F(PeerWindowsTest, AWindowInAFrameNotPlacedYetCountsWhereItsProgramAskedToHaveIt) {
    // As a window manager holds a window it has just taken: in a frame of its own, at the corner until it places it.
    std::unique_ptr<xcb_connection_t, Disconnect> other(xcb_connect(nullptr, nullptr));
    ASSERT_FALSE(xcb_connection_has_error(other.get()));
    xcb_connection_t* x = other.get();
    const xcb_window_t frame = xcb_generate_id(x), window = xcb_generate_id(x);
    const uint32_t unmanaged = 1;
    xcb_create_window(x, XCB_COPY_FROM_PARENT, frame, root_, 0, 0, 70, 90, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, frame, 10, 20, 50, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const char wmClass[] = "ruvo-framed\0Ruvo-framed-class";
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    XConnection::Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr),
                                                         &std::free);
    EXPECT_THAT(PeerWindows::frames("Ruvo-framed-class"), IsEmpty()) << "a pop-up's window";

    const uint32_t managed = 0;
    xcb_change_window_attributes(x, frame, XCB_CW_OVERRIDE_REDIRECT, &managed);
    // Where nobody asked: where it is.
    sync.reset(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    EXPECT_EQ(PeerWindows::frames("Ruvo-framed-class"), std::vector<QRect>{QRect(10, 20, 50, 60)});
    // Where its program asked, as the user's or as its own choice.
    for (uint32_t flag : {1u, 4u}) {
        uint32_t sizeHints[18] = {flag, 400, 300, 50, 60};
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            sizeHints);
        sync.reset(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        EXPECT_EQ(PeerWindows::frames("Ruvo-framed-class"), std::vector<QRect>{QRect(400, 300, 50, 60)}) << flag;
    }
}

TEST_F(PeerWindowsTest, PopUpsOfTheProgramDoNotCount) {
    QRasterWindow popup;
    popup.setFlags(Qt::Popup);
    popup.setGeometry(QRect(500, 400, 80, 90));
    popup.show();
    ASSERT_TRUE(ruvo::testing::runUntil([&] { return popup.isExposed(); }));
    EXPECT_THAT(PeerWindows::frames(ownClass), Not(Contains(QRect(500, 400, 80, 90))));
}

} // namespace
