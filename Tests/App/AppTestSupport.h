#pragma once

#include "AppModel/AppModel.h"
#include "AppModel/ModelTestSupport.h"
#include "AppModel/ScriptedRegistry.h"
#include "AppModel/VirtualClock.h"
#include "AppUI/QtApplication.h"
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

// A running item as makeItem makes it, with ports and a start date.
inline DetectedItem makeServedItem(const std::string& name, const ProcessCategory& category, int32_t pid,
                                   std::vector<uint16_t> ports, std::optional<Date> startDate) {
    DetectedItem item = makeItem(name, category, pid);
    item.ports = std::move(ports);
    item.startDate = startDate;
    return item;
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
