// The connection's helpers on the desktop the test program starts; skipped without it.
#include "WindowSystem/X11Display.h"
#include "WindowSystem/XConnection.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace ruvo;

namespace {

// Works on Qt's own connection, so the tests see what Qt itself selected and created.
class XConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qGuiApp) GTEST_SKIP() << "no desktop";
        connection_ = XConnection::ofQt();
        ASSERT_NE(connection_, nullptr);
        root_ = XConnection::rootWindow(connection_);
        ASSERT_NE(root_, xcb_window_t(XCB_WINDOW_NONE));
    }

    // your_event_mask is the set of events this client selected on the window. A failed request
    // gives 0.
    uint32_t eventMask(xcb_window_t window) const {
        XConnection::Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr),
            &std::free);
        return attributes ? attributes->your_event_mask : 0;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

TEST_F(XConnectionTest, TheDisplayQtShowsOnIsTheOneThatAnswers) {
    EXPECT_TRUE(X11Display::isAvailable());
    EXPECT_TRUE(X11Display::canOpen(std::getenv("DISPLAY")));
    EXPECT_FALSE(X11Display::canOpen("/nonexistent/x11-socket:0"));
    // Qt's root window is the first screen's root in the connection setup.
    EXPECT_EQ(root_, xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root);
}

TEST_F(XConnectionTest, ReadsAListPropertyOnlyInTheFormAskedFor) {
    // The window manager names its check window on the root window.
    const xcb_atom_t check = XConnection::atom(connection_, "_NET_SUPPORTING_WM_CHECK");
    // The check window is read as the WINDOW type it is stored with, and the property holds
    // exactly one.
    auto windows = XConnection::values(connection_, root_, check, XCB_ATOM_WINDOW);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_NE(windows.front(), uint32_t(XCB_WINDOW_NONE));
    // The same property asked for as CARDINAL gives nothing, because its type does not match.
    EXPECT_TRUE(XConnection::values(connection_, root_, check, XCB_ATOM_CARDINAL).empty());
    EXPECT_TRUE(XConnection::values(connection_, root_, XConnection::atom(connection_, "RUVO_NO_SUCH_PROPERTY"),
                                    XCB_ATOM_WINDOW)
                    .empty());
}

TEST_F(XConnectionTest, AddingEventsKeepsTheOnesQtSelected) {
    // A nonzero mask here lets the later comparison show that the added events were merged in
    // rather than replacing Qt's.
    const uint32_t before = eventMask(root_);
    ASSERT_NE(before, 0u) << "Qt listens to the root window";
    const uint32_t added = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    EXPECT_TRUE(XConnection::addEvents(connection_, root_, added));
    EXPECT_EQ(eventMask(root_), before | added);
    // A window that does not exist.
    EXPECT_FALSE(XConnection::addEvents(connection_, 0x1fffffff, XCB_EVENT_MASK_PROPERTY_CHANGE));
}

TEST(X11Display, OnlyAnotherPlatformAskedForMeansNoX11) {
    // The variable's value is saved so that it can be restored at the end, and the cases do not
    // leak into other tests.
    const char* saved = std::getenv("QT_QPA_PLATFORM");
    const std::optional<std::string> original = saved ? std::optional<std::string>(saved) : std::nullopt;
    struct Case {
        std::optional<std::string> platform;
        bool requested;
    };
    // An unset or empty platform counts as asking for X11, just as xcb does; any other named
    // platform does not.
    for (const Case& c : {Case{std::nullopt, true}, Case{"", true}, Case{"xcb", true}, Case{"offscreen", false},
                          Case{"wayland", false}}) {
        if (c.platform)
            setenv("QT_QPA_PLATFORM", c.platform->c_str(), 1);
        else
            unsetenv("QT_QPA_PLATFORM");
        EXPECT_EQ(X11Display::isRequested(), c.requested) << c.platform.value_or("(unset)");
    }
    if (original)
        setenv("QT_QPA_PLATFORM", original->c_str(), 1);
    else
        unsetenv("QT_QPA_PLATFORM");
}

} // namespace
