/*
 * Runs a small HTTP server for the tests on one background thread. The constructor binds and
 * listens on a socket inside its own temporary folder and starts serve(), which handles one
 * connection at a time: it reads the request head, records it under the mutex, hands complete
 * heads to the handler through a FakeConnection, closes the connection and only then counts it as
 * handled. Tests read requests() and waitForHandled() from their own thread, and the destructor
 * stops the loop by shutting down the listener.
 */
#include "FakeEngine.h"

#include "Support/Eventually.h"

#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ruvo::testing {

bool FakeConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE; the
        // loop covers partial writes, and zero bytes written counts as failure.
        ssize_t count = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

bool FakeConnection::sendInSeparateRead(std::string_view bytes) {
    if (!send(bytes)) return false;
    // The bytes still queued at the client's end; zero once its read took them.
    return eventually(
        [&] {
            int queued = 0;
            // Polled every millisecond for up to ten seconds; false if the queue never drains in
            // that time.
            return ioctl(fd_, SIOCOUTQ, &queued) == 0 && queued == 0;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(1));
}

bool FakeConnection::waitForClientClose(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{fd_, POLLIN, 0};
        // A poll timeout or error just loops back, so only the deadline check ends the wait
        // without a close.
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
        ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
        // Data the client still sends is discarded; zero means an orderly close and a negative
        // count an error, both taken as the client gone.
        if (count <= 0) return true;
    }
}

// folder_ is declared before socketPath_, so the folder exists when the path is built from it.
FakeEngine::FakeEngine(Handler handler) : socketPath_(folder_ / "engine.sock"), handler_(std::move(handler)) {
    listener_ = boundSocket(socketPath_);
    if (!listener_ || ::listen(listener_.get(), 16) != 0)
        throw std::runtime_error(std::string("fake engine: ") + std::strerror(errno));
    // The thread starts last, once the listener is listening, so serve() never sees an unready
    // socket.
    thread_ = std::jthread([this] { serve(); });
}

FakeEngine::~FakeEngine() {
    // Wakes the blocked accept; the thread is joined before the listener closes.
    ::shutdown(listener_.get(), SHUT_RDWR);
    // Joining here, before any member is destroyed, keeps serve() from touching the mutex or
    // handler after they are gone.
    thread_.join();
}

std::vector<std::string> FakeEngine::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool FakeEngine::waitForHandled(size_t count, std::chrono::milliseconds limit) const {
    return eventually(
        [&] {
            std::lock_guard lock(mutex_);
            return handled_ >= count;
        },
        limit, std::chrono::milliseconds(1));
}

FakeEngine::Handler FakeEngine::answering(std::string response) {
    return [response](FakeConnection& connection, const std::string&) { connection.send(response); };
}

void FakeEngine::serve() {
    while (true) {
        UniqueFd accepted(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        const int fd = accepted.get();
        if (!accepted) {
            // Any other failure, including the one the destructor's shutdown causes, ends the
            // loop.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        // The head ends with an empty line; a client that closes first sent no request.
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd entry{fd, POLLIN, 0};
            // Each read waits at most ten seconds; a timeout, close or error stops reading with
            // whatever arrived.
            if (::poll(&entry, 1, 10000) <= 0) break;
            ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            if (count <= 0) break;
            request.append(buffer, static_cast<size_t>(count));
        }
        bool complete = request.find("\r\n\r\n") != std::string::npos;
        {
            std::lock_guard lock(mutex_);
            // Incomplete heads are recorded too, but the handler runs only for complete ones.
            requests_.push_back(request);
        }
        if (complete) {
            FakeConnection connection(fd);
            handler_(connection, request);
        }
        // Closed before handled_ grows, so a test that saw waitForHandled succeed counts
        // descriptors without this one.
        accepted.reset();
        std::lock_guard lock(mutex_);
        ++handled_;
    }
}

} // namespace ruvo::testing
