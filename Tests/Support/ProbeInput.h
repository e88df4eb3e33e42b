#pragma once

// The commands of a probe program: lines on its standard input, and the answer to "ping".
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <unistd.h>

namespace ruvo::testing {

// Hands each line of standard input to `handle`; the application quits when the input ends.
class ProbeInput {
public:
    explicit ProbeInput(std::function<void(const std::string&)> handle)
        : handle_(std::move(handle)), input_(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&input_, &QSocketNotifier::activated, [this] { read(); });
    }

private:
    void read() {
        char buffer[1024];
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending_.append(buffer, static_cast<size_t>(n));
        for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            const std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            handle_(line);
        }
    }

    std::function<void(const std::string&)> handle_;
    QSocketNotifier input_;
    std::string pending_;
};

// Says "pong" once every event the X server sent before the "ping" has been handled: a round trip
// brings them in; two turns of the loop handle them and then the actions they queued.
inline void answerPing() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    std::cout << "pong" << std::endl;
}

} // namespace ruvo::testing
