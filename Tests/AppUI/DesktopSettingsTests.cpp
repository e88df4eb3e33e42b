#include "AppUI/Support/DesktopMotion.h"
#include "WindowSystem/XSettings.h"

#include "Base/FileIO.h"
#include "Support/ChildProcess.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"
#include "Support/XServer.h"

#include <gtest/gtest.h>

#include <csignal>

namespace ruvo {
namespace {

TEST(DesktopMotion, ReducesMotionOnlyWhileTheAnimationSwitchIsOff) {
    struct Case {
        std::optional<XSettings::Value> value;
        bool reduces;
    };
    const std::vector<Case> cases = {
        {0, true},
        {1, false},
        {-1, false},
        {std::string("0"), false},
        {XSettings::Colour{}, false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        XSettings settings{1, {{"Net/ThemeName", std::string("Adwaita")}}};
        if (c.value) settings.values[DesktopMotion::animationSetting] = *c.value;
        EXPECT_EQ(DesktopMotion::reducesMotion(settings), c.reduces) << settings.values.size();
    }
    // Off the X server (the tests' offscreen platform) there is no desktop setting: motion is not reduced.
    DesktopMotion offscreen;
    EXPECT_FALSE(offscreen.reduceMotion());
}

// A real X server with a real XSETTINGS manager (xsettingsd) and the views' setting in a program of its own.
TEST(DesktopMotionOnX11, ViewsFollowTheDesktopsAnimationSwitch) {
    for (const char* tool : {"Xvfb", "xsettingsd"}) {
        if (!findOnPath(tool))
            GTEST_SKIP() << tool << " is not installed; the desktop's animation switch is not tested";
    }
    std::string reason;
    auto server = testing::XServer::start(reason, {"-screen", "0", "640x480x24"});
    ASSERT_TRUE(server) << reason;
    testing::TemporaryFolder folder("ruvo-xsettings");
    const std::string config = folder / "xsettingsd.conf";
    auto manager = [&](int animations) {
        testing::writeFile(config,
                           "Net/ThemeName \"Adwaita\"\nGtk/EnableAnimations " + std::to_string(animations) + "\n");
        return std::make_unique<testing::ChildProcess>(testing::ChildProcess::Options{
            .arguments = {"xsettingsd", "-c", config}, .environment = {{"DISPLAY", server->display()}}});
    };

    auto xsettingsd = manager(0);
    testing::ChildProcess probe({.arguments = {RUVO_DESKTOP_MOTION_PROBE},
                                 .environment = {{"DISPLAY", server->display()}, {"QT_QPA_PLATFORM", "xcb"}},
                                 .input = true,
                                 .output = 1});
    // The manager may still be starting: the probe starts either without it or with its setting. The
    // deadlines are for a loaded machine, where a program on X can take seconds to start.
    auto first = probe.readLine(std::chrono::seconds(30));
    ASSERT_TRUE(first);
    if (*first == "motion 0 1 1") first = probe.readLine(std::chrono::seconds(20));
    EXPECT_EQ(first, "motion 1 0 0") << "the switch off: reduced, the glyph still, no frames asked for";

    // The switch turned on and off again, as the desktop's settings panel would.
    for (int animations : {1, 0}) {
        testing::writeFile(config, "Gtk/EnableAnimations " + std::to_string(animations) + "\n");
        ASSERT_TRUE(xsettingsd->signal(SIGHUP));
        EXPECT_EQ(probe.readLine(std::chrono::seconds(20)), animations ? "motion 0 1 1" : "motion 1 0 0");
    }

    // The manager ends: no setting, no reduced motion; a new one that says off is heard.
    ASSERT_TRUE(xsettingsd->signal(SIGTERM));
    EXPECT_EQ(probe.readLine(std::chrono::seconds(20)), "motion 0 1 1");
    xsettingsd = manager(0);
    EXPECT_EQ(probe.readLine(std::chrono::seconds(20)), "motion 1 0 0");
}

} // namespace
} // namespace ruvo
