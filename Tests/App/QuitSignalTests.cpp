// The built program ends on SIGTERM, SIGINT and SIGHUP as on its quit action, with status 0: a stop under way
// (a server that ignores SIGTERM, stopped by a widget command) still ends the server with SIGKILL when the grace
// period is over, and a second signal while it quits changes nothing. Skipped when the desktop cannot come up
// or python3 is missing.
#include "ProgramDesktopTest.h"

#include "ProcessCore/Registry/RegistryTestSupport.h"
#include "SharedState/DarwinNotification.h"
#include "SharedState/SharedConstants.h"
#include "SharedState/SharedStore.h"
#include "SharedState/WidgetCommand.h"

#include "Support/ChildProcess.h"
#include "Support/Eventually.h"
#include "Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <signal.h>
#include <sys/wait.h>

namespace ruvo {
namespace {

using namespace std::chrono_literals;

class QuitSignalTest : public testing::ProgramDesktopTest {
protected:
    void SetUp() override {
        ProgramDesktopTest::SetUp();
        if (IsSkipped()) return;
        python3 = testing::python();
        if (python3.empty()) GTEST_SKIP() << "python3 is not installed";
        // The widget command's notification goes where the program looks for it.
        scoped.set("XDG_RUNTIME_DIR", environment.value("XDG_RUNTIME_DIR").toStdString());
    }

    // Started as a shell starts it, every signal at its default unless `before` (shell words run before it) says
    // otherwise, its output in the folder's "ruvo.log". Once its icon is in the tray it is the instance; once it
    // answers a link its event loop runs.
    void start(const std::string& before = "") {
        std::map<std::string, std::string> variables;
        for (const QString& name : environment.keys())
            variables[name.toStdString()] = environment.value(name).toStdString();
        program.emplace(testing::ChildProcess::Options{
            .arguments = {"/bin/sh", "-c", before + "exec \"$0\" >\"$1\" 2>&1", RUVO_PROGRAM, folder / "ruvo.log"},
            .environment = variables,
            .onlyGivenEnvironment = true});
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(testing::XSession::eventually([&] { return session->trayIcon(program->pid()).has_value(); }))
            << log();
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(RUVO_PROGRAM, {"ruvo://debug"});
        ASSERT_TRUE(second.waitForFinished(60000)) << log();
        ASSERT_EQ(second.exitCode(), 0) << log();
    }

    // Whether its log says `text`, waiting for it while the program runs.
    bool logSays(const std::string& text) {
        auto said = [&] { return log().find(text) != std::string::npos; };
        testing::eventually([&] { return said() || program->hasEnded(); }, 60s);
        return said();
    }

    static std::string describe(int status) {
        if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
        return "status " + std::to_string(status);
    }

    std::string python3;
    testing::ScopedEnvironment scoped;
    std::optional<testing::ChildProcess> program;
};

TEST_F(QuitSignalTest, EachSignalOfALogoutOrATerminalQuitsTheProgramWithStatusZero) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(number));
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(program->signal(number));
        ASSERT_TRUE(testing::eventually([&] { return program->hasEnded(); }, 60s)) << log();
        EXPECT_EQ(describe(program->status()), "exited with 0") << log();
        program.reset();
    }
}

TEST_F(QuitSignalTest, ASignalItWasStartedIgnoringStaysIgnored) {
    // As nohup starts it.
    ASSERT_NO_FATAL_FAILURE(start("trap '' HUP; "));
    ASSERT_TRUE(program->signal(SIGHUP));
    ASSERT_TRUE(program->signal(SIGTERM));
    ASSERT_TRUE(testing::eventually([&] { return program->hasEnded(); }, 60s)) << log();
    EXPECT_EQ(describe(program->status()), "exited with 0") << log();
    EXPECT_EQ(log().find("SIGHUP"), std::string::npos) << log();
}

TEST_F(QuitSignalTest, SigtermWhileAStopWaitsOutItsGracePeriodEndsTheServerWithSigkillThenTheProgram) {
    const uint16_t port = testing::freePort();
    const std::string terms = folder / "terms";
    std::string script = folder.write("stubborn.py", testing::serverScript);
    testing::ChildProcess server({.arguments = {python3, script},
                                  .environment = {{"PORT", std::to_string(port)}, {"RECORD_TERM", terms}},
                                  .ownGroup = true});
    ASSERT_TRUE(testing::eventually([&] { return testing::accepts(port); }, 30s));
    folder.write("config/Ruvo/preferences.json", R"({"stopGracePeriod": 2})");

    ASSERT_NO_FATAL_FAILURE(start());
    SharedStore container(folder / ("data/" + std::string(SharedConstants::appGroupIdentifier)));
    std::optional<std::string> id;
    ASSERT_TRUE(testing::eventually(
        [&] {
            for (const auto& item : container.readSnapshot().items)
                if (item.port == port && item.isRunning) id = item.id;
            return id.has_value();
        },
        90s))
        << "the server was not published";

    // As the widget's stop button leaves it.
    container.enqueue(WidgetCommand(*id, WidgetCommand::Action::stop));
    DarwinNotification::post(SharedConstants::commandNotification);
    ASSERT_TRUE(logSays("widget command stop")) << log();
    // The server has had SIGTERM: the grace period runs.
    ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(terms); }, 30s)) << log();

    ASSERT_TRUE(program->signal(SIGTERM));
    EXPECT_TRUE(logSays("SIGTERM: quitting")) << log();
    // A second signal while it quits; false only once it has ended and been collected.
    program->signal(SIGHUP);

    ASSERT_TRUE(testing::eventually([&] { return program->hasEnded(); }, 60s)) << log();
    EXPECT_EQ(describe(program->status()), "exited with 0") << log();
    ASSERT_TRUE(testing::eventually([&] { return server.hasEnded(); }, 30s)) << "the server was left running";
    EXPECT_EQ(describe(server.status()), "killed by signal 9");
}

} // namespace
} // namespace ruvo
