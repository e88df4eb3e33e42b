#pragma once

// The built program on a desktop of its own (Xvfb, openbox and a tray), with a home of its own in the test's
// folder and its output in the folder's "ruvo.log". Skipped when the desktop cannot come up.
#include "AppUI/QtApplication.h"
#include "Support/Files.h"
#include "Support/PrivateHome.h"
#include "Support/TemporaryFolder.h"
#include "Support/XSession.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace ruvo::testing {

class ProgramDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        std::string reason;
        session = XSession::start(reason);
        if (!session) GTEST_SKIP() << "no desktop for the application: " << reason;
        environment = session->environment();
        usePrivateHome(environment, folder);
    }
    void TearDown() override { end(ruvo); }

    // Ends a program the test started, if it still runs.
    static void end(QProcess& process) {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(10000)) process.kill();
        process.waitForFinished(5000);
    }

    std::string log() const { return "log:\n" + readFile(folder / "ruvo.log"); }

    // Started, and its icon in the tray.
    void launch() {
        ruvo.setProcessEnvironment(environment);
        ruvo.setProcessChannelMode(QProcess::MergedChannels);
        ruvo.setStandardOutputFile(QString::fromStdString(folder / "ruvo.log"));
        ruvo.start(RUVO_PROGRAM, {});
        ASSERT_TRUE(ruvo.waitForStarted(10000));
        ASSERT_TRUE(XSession::eventually([&] { return (icon = session->trayIcon(ruvo.processId())).has_value(); }))
            << log();
    }

    // Launched, and its event loop running: it has answered a link ("debug" links are ignored), so start-up,
    // the hot key's registration included, is over.
    void launchUntilItAnswers() {
        ASSERT_NO_FATAL_FAILURE(launch());
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(RUVO_PROGRAM, {"ruvo://debug"});
        ASSERT_TRUE(second.waitForFinished(60000));
        ASSERT_EQ(second.exitCode(), 0) << log();
    }

    TemporaryFolder folder{"ruvo-program-desktop"};
    std::unique_ptr<XSession> session;
    QProcessEnvironment environment;
    QProcess ruvo;
    std::optional<XSession::Rect> icon; // where launching found the tray icon
};

} // namespace ruvo::testing
