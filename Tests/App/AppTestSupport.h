/*
 * LogCapture records the category, type and text of each Qt log line while it lives, through a
 * message handler it installs. The handler finds the capture through one static pointer under one
 * static mutex, and the destructor puts back the previous handler.
 */
#pragma once

#include "AppModel/ModelTestSupport.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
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
        // handle never calls the previous handler, so captured lines are not printed.
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        std::lock_guard lock(mutex());
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Returns a copy taken under the lock, so the count helpers read a stable snapshot.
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

} // namespace ruvo::testing
