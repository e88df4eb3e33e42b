// The program's application and its exception barrier at event dispatch.
#include "App/RuvoApplication.h"

#include "AppModel/ModelTestSupport.h"
#include "AppUI/QtApplication.h"
#include "Support/LogCapture.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr const char* category = "com.kesp.ruvo.popover";

TEST(RuvoApplicationTest, AnExceptionThrownInASlotIsLoggedAndTheApplicationKeepsRunning) {
    ASSERT_NE(qobject_cast<RuvoApplication*>(QCoreApplication::instance()), nullptr);
    testing::LogCapture log;
    QObject receiver;
    receiver.setObjectName(QStringLiteral("thrower"));
    int laterEvents = 0;

    // Inside the running event loop: both exceptions are caught at dispatch, the events queued after
    // them are still delivered and the loop ends only when asked.
    QEventLoop loop;
    QTimer::singleShot(0, &receiver, [] { throw std::runtime_error("slot failed"); });
    QTimer::singleShot(0, &receiver, [&] { ++laterEvents; });
    QMetaObject::invokeMethod(
        &receiver, [] { throw 42; }, Qt::QueuedConnection);
    QTimer::singleShot(0, &receiver, [&] {
        ++laterEvents;
        loop.quit();
    });
    loop.exec();

    EXPECT_EQ(laterEvents, 2);
    EXPECT_EQ(log.countContaining(category, "exception at event dispatch: \"slot failed\""), 1);
    EXPECT_EQ(log.countContaining(category, "exception at event dispatch: \"unknown exception\""), 1);
    for (const auto& line : log.lines()) {
        if (line.message.find("exception at event dispatch") == std::string::npos) continue;
        EXPECT_EQ(line.category, category);
        EXPECT_EQ(line.type, QtCriticalMsg);
        EXPECT_NE(line.message.find("receiver QObject/thrower"), std::string::npos) << line.message;
        EXPECT_NE(line.message.find("MetaCall"), std::string::npos) << line.message;
    }

    // And afterwards too.
    bool after = false;
    QTimer::singleShot(0, &receiver, [&] { after = true; });
    EXPECT_TRUE(testing::runUntil([&] { return after; }));
}

} // namespace
} // namespace ruvo
