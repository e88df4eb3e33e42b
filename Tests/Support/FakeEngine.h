#pragma once

#include "Base/UniqueFd.h"
#include "Support/Eventually.h"
#include "Support/UnixSockets.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <linux/sockios.h>
#include <list>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ruvo::testing {

// One accepted connection of the fake engine, seen from the server side.
class FakeConnection {
public:
    explicit FakeConnection(int fd) : fd_(fd) {}
    int fd() const { return fd_; }

    // Writes all bytes; false when the client has gone.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t count = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (count <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(count));
        }
        return true;
    }

    // Sends, then waits until the client has read every byte, so the next send reaches a later read.
    bool sendInSeparateRead(std::string_view bytes) {
        if (!send(bytes)) return false;
        // The bytes still queued at the client's end; zero once its read took them.
        return eventually(
            [&] {
                int queued = 0;
                return ioctl(fd_, SIOCOUTQ, &queued) == 0 && queued == 0;
            },
            std::chrono::seconds(10), std::chrono::milliseconds(1));
    }

    // Waits until the client closes or shuts down its end; false at the deadline.
    bool waitForClientClose(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        while (true) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
            ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
            if (count <= 0) return true;
        }
    }

private:
    int fd_;
};

// A small HTTP server on a unix socket in a temporary folder. Each connection's request head is
// read and recorded, then the handler answers; the connection is closed when the handler returns.
// Connections are handled one at a time, or each on a thread of its own when handlers hold theirs open.
class FakeEngine {
public:
    using Handler = std::function<void(FakeConnection&, const std::string& request)>;
    enum class Connections { oneAtATime, concurrent };

    explicit FakeEngine(Handler handler, Connections connections = Connections::oneAtATime)
        : socketPath_(folder_ / "engine.sock"), handler_(std::move(handler)), connections_(connections) {
        listener_ = boundSocket(socketPath_);
        if (!listener_ || ::listen(listener_.get(), 16) != 0)
            throw std::runtime_error(std::string("fake engine: ") + std::strerror(errno));
        thread_ = std::jthread([this] { serve(); });
    }

    ~FakeEngine() {
        // Wakes the blocked accept; the threads are joined before the listener closes.
        ::shutdown(listener_.get(), SHUT_RDWR);
        thread_.join();
        handlers_.clear();
    }

    const std::string& socketPath() const { return socketPath_; }

    // The request heads in arrival order; empty for a client that closed before it sent one.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Waits until this many connections have been handled completely.
    bool waitForHandled(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        return eventually(
            [&] {
                std::lock_guard lock(mutex_);
                return handled_ >= count;
            },
            limit, std::chrono::milliseconds(1));
    }

    // A handler that writes `response` and closes.
    static Handler answering(std::string response) {
        return [response](FakeConnection& connection, const std::string&) { connection.send(response); };
    }

private:
    void serve() {
        while (true) {
            UniqueFd accepted(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!accepted) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            if (connections_ == Connections::oneAtATime)
                handle(std::move(accepted));
            else
                handlers_.emplace_back([this, fd = std::move(accepted)]() mutable { handle(std::move(fd)); });
        }
    }

    void handle(UniqueFd accepted) {
        const int fd = accepted.get();
        // The head ends with an empty line; a client that closes first sent no request.
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 10000) <= 0) break;
            ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            if (count <= 0) break;
            request.append(buffer, static_cast<size_t>(count));
        }
        bool complete = request.find("\r\n\r\n") != std::string::npos;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        if (complete) {
            FakeConnection connection(fd);
            handler_(connection, request);
        }
        accepted.reset();
        std::lock_guard lock(mutex_);
        ++handled_;
    }

    SocketFolder folder_;
    std::string socketPath_;
    Handler handler_;
    Connections connections_;
    UniqueFd listener_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    size_t handled_ = 0;
    std::jthread thread_;
    // Threads of the connections handled concurrently; only the serving thread adds to it.
    std::list<std::jthread> handlers_;
};

} // namespace ruvo::testing
