// The status item's place, offscreen: a plain widget named as Qt names its embedded tray icon's window
// stands in for it, not yet shown (the tray has not taken it) or shown.
#include "App/StatusItemGeometry.h"

#include "AppUI/QtApplication.h"

#include <QSystemTrayIcon>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace ruvo {
namespace {

using namespace std::chrono_literals;

class StatusItemGeometryTest : public ::testing::Test {
protected:
    StatusItemGeometryTest() { testing::application(); }

    // The tray's window for the icon, made but not shown.
    void makeEmbeddedWindow() {
        embedded = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        embedded->setObjectName(QStringLiteral("QSystemTrayIconSys"));
        embedded->resize(22, 22);
        embedded->winId();
    }

    QSystemTrayIcon icon;
    std::unique_ptr<QWidget> embedded;
    int calls = 0;
    std::function<void()> count = [this] { ++calls; };
};

TEST_F(StatusItemGeometryTest, WithoutAnEmbeddedWindowNothingWaits) {
    StatusItemGeometry geometry(icon, 1h);
    EXPECT_FALSE(geometry.isPending());
    geometry.whenSettled(count);
    EXPECT_EQ(calls, 1);
    // Offscreen the tray tells nothing of the icon.
    EXPECT_EQ(geometry.geometry(), std::nullopt);
}

TEST_F(StatusItemGeometryTest, TheLatestRequestRunsOnceWhenTheTrayShowsTheIcon) {
    makeEmbeddedWindow();
    StatusItemGeometry geometry(icon, 1h);
    ASSERT_TRUE(geometry.isPending());
    int earlier = 0;
    geometry.whenSettled([&] { ++earlier; });
    geometry.whenSettled(count);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls + earlier, 0);

    embedded->show();
    ASSERT_TRUE(testing::runUntil([&] { return calls > 0; }));
    EXPECT_FALSE(geometry.isPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(earlier, 0);
    // Shown, the icon has no waiting any more.
    geometry.whenSettled(count);
    EXPECT_EQ(calls, 2);
}

TEST_F(StatusItemGeometryTest, ATrayThatDoesNotShowTheIconInTimeIsNoLongerWaitedFor) {
    makeEmbeddedWindow();
    StatusItemGeometry geometry(icon, 1ms);
    geometry.whenSettled(count);
    ASSERT_TRUE(testing::runUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(geometry.isPending());
    // Its place is still unknown.
    EXPECT_EQ(geometry.geometry(), std::nullopt);
}

} // namespace
} // namespace ruvo
