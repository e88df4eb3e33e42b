#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <chrono>
#include <memory>
#include <string>

namespace ruvo::testing {

// A bare X server for a test: Xvfb on a display it picks itself, ended with the object.
class XServer {
public:
    // `arguments` follow the display options (a screen size, key repeat, -noreset). Absent, with the
    // reason, when Xvfb is missing or does not name its display in time.
    static std::unique_ptr<XServer> start(std::string& reason, const QStringList& arguments = {},
                                          std::chrono::milliseconds timeLimit = std::chrono::seconds(30)) {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) {
            reason = "Xvfb is not installed";
            return nullptr;
        }
        std::unique_ptr<XServer> server(new XServer());
        QProcess& process = server->process_;
        process.setStandardErrorFile(QProcess::nullDevice());
        // The server writes the number of the display it picked on standard output.
        process.start(xvfb, QStringList{"-displayfd", "1", "-nolisten", "tcp"} + arguments);
        auto deadline = std::chrono::steady_clock::now() + timeLimit;
        while (!process.canReadLine() && process.state() != QProcess::NotRunning &&
               std::chrono::steady_clock::now() < deadline)
            process.waitForReadyRead(100);
        QByteArray number = process.readLine().trimmed();
        if (number.isEmpty()) {
            reason = "Xvfb did not start";
            return nullptr;
        }
        server->display_ = ":" + number.toStdString();
        return server;
    }

    ~XServer() {
        // Asked first, so that the server removes its socket and lock file.
        process_.terminate();
        if (process_.waitForFinished(5000)) return;
        process_.kill();
        process_.waitForFinished(5000);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N"
    const std::string& display() const { return display_; }

private:
    XServer() = default;

    QProcess process_;
    std::string display_;
};

} // namespace ruvo::testing
