#pragma once

#include "AppUI/AppModel.h"
#include "AppUI/ScriptedRegistry.h"
#include "AppUI/TestItems.h"
#include "AppUI/VirtualClock.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <QApplication>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ruvo::testing {

// The test program's one application, on the offscreen platform: there is no system tray there.
inline QApplication& application() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ruvo_app_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop until `done` holds or `limit` has passed; true when it held.
template <typename Condition>
bool runUntil(Condition&& done, std::chrono::duration<double> limit = std::chrono::seconds(10)) {
    application();
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Collects the log lines of the application's categories while it exists.
class LogCapture {
public:
    struct Line {
        std::string category;
        QtMsgType type;
        std::string message;
    };

    LogCapture() {
        std::lock_guard lock(mutex());
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        std::lock_guard lock(mutex());
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const {
        std::lock_guard lock(mutex());
        return lines_;
    }
    // How many lines of the category read exactly `message`.
    int count(const std::string& category, const std::string& message) const {
        int n = 0;
        for (const auto& line : lines())
            if (line.category == category && line.message == message) ++n;
        return n;
    }
    int countContaining(const std::string& category, const std::string& part) const {
        int n = 0;
        for (const auto& line : lines())
            if (line.category == category && line.message.find(part) != std::string::npos) ++n;
        return n;
    }

private:
    static std::mutex& mutex() {
        static std::mutex instance;
        return instance;
    }
    static LogCapture*& current() {
        static LogCapture* instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        std::lock_guard lock(mutex());
        if (LogCapture* capture = current())
            capture->lines_.push_back({context.category ? context.category : "", type, message.toStdString()});
    }

    QtMessageHandler previous_ = nullptr;
    std::vector<Line> lines_;
};

// Runs the event loop until the task has ended.
inline bool finish(QCoro::Task<> task) {
    return runUntil([&] { return task.isReady(); });
}

// A model over a scripted registry, an in-memory store and preferences in a temporary folder, on
// virtual time; the notification folder is the temporary one too.
class ModelFixture : public ::testing::Test {
protected:
    ModelFixture() {
        application();
        environment.set("XDG_CONFIG_HOME", folder / "config");
        environment.set("XDG_DATA_HOME", folder / "data");
        environment.set("XDG_RUNTIME_DIR", folder.path());
        environment.set("HOME", folder.path());
    }

    AppModelOptions modelOptions(Language language = Language::portuguese) {
        AppModelOptions options;
        options.clock = clock;
        options.language = language;
        options.homeDirectory = folder.path();
        options.logDirectory = folder / "logs";
        options.fetchPlanUsage = [](const std::string&) -> ClaudePlanUsageClient::Result {
            return std::unexpected(ClaudePlanUsageClient::Failure::noCredentials);
        };
        return options;
    }

    std::unique_ptr<AppModel> newModel(Language language = Language::portuguese) {
        return std::make_unique<AppModel>(registry, store, Preferences(folder / "config/Ruvo/preferences.json"),
                                          modelOptions(language));
    }

    TemporaryFolder folder{"ruvo-app"};
    ScopedEnvironment environment;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<ScriptedRegistry> registry = std::make_shared<ScriptedRegistry>();
    std::shared_ptr<Store> store = std::make_shared<Store>(std::nullopt);
};

} // namespace ruvo::testing
