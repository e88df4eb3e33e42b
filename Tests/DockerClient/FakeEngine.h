#pragma once

#include "DockerTestSupport.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ruvo::testing {

// One accepted connection of the fake engine, seen from the server side.
class FakeConnection {
public:
    explicit FakeConnection(int fd) : fd_(fd) {}
    int fd() const { return fd_; }

    // Writes all bytes; false when the client has gone.
    bool send(std::string_view bytes);
    // Sends, then waits until the client has read every byte, so the next send reaches a later read.
    bool sendInSeparateRead(std::string_view bytes);
    // Waits until the client closes or shuts down its end; false at the deadline.
    bool waitForClientClose(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    int fd_;
};

// A small HTTP server on a unix socket in a temporary folder. Each connection's request head is
// read and recorded, then the handler answers; the connection is closed when the handler returns.
class FakeEngine {
public:
    using Handler = std::function<void(FakeConnection&, const std::string& request)>;

    explicit FakeEngine(Handler handler);
    ~FakeEngine();

    const std::string& socketPath() const { return socketPath_; }
    std::vector<std::string> requests() const;
    // Waits until this many connections have been handled completely.
    bool waitForHandled(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // A handler that writes `response` and closes.
    static Handler answering(std::string response);

private:
    void serve();

    SocketFolder folder_;
    std::string socketPath_;
    Handler handler_;
    UniqueFd listener_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    size_t handled_ = 0;
    std::jthread thread_;
};

} // namespace ruvo::testing
