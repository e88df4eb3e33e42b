#pragma once

#include "Base/UniqueFd.h"
#include "Support/Eventually.h"
#include "Support/TemporaryFolder.h"

#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ruvo::testing {

// A small engine on a unix socket that answers the provider's requests from what the test set,
// each connection on a thread of its own, and holds every event stream open until the test drops it.
class FakeDockerEngine {
public:
    FakeDockerEngine() : folder_("ruvo-fde", "/tmp"), socketPath_(folder_ / "engine.sock") {
        listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::copy(socketPath_.begin(), socketPath_.end(), address.sun_path);
        if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_.get(), 16) != 0)
            throw std::runtime_error("fake engine cannot listen");
        acceptor_ = std::jthread([this] { serve(); });
    }

    ~FakeDockerEngine() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            holdListings_ = false;
            for (int fd : eventStreams_) ::shutdown(fd, SHUT_RDWR);
        }
        released_.notify_all();
        ::shutdown(listener_.get(), SHUT_RDWR);
        acceptor_.join();
        for (auto& connection : connections_) connection.join();
    }

    const std::string& socketPath() const { return socketPath_; }

    void setContainers(nlohmann::json list, int status = 200) {
        std::lock_guard lock(mutex_);
        containers_ = std::move(list);
        listStatus_ = status;
    }
    // While held, container listings wait for their answer.
    void holdListings(bool hold) {
        {
            std::lock_guard lock(mutex_);
            holdListings_ = hold;
        }
        released_.notify_all();
    }
    void setStartedAt(const std::string& id, const std::string& text) {
        std::lock_guard lock(mutex_);
        startedAt_[id] = text;
    }

    // Request lines ("GET /containers/json?all=1") in arrival order.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    size_t count(const std::string& prefix) const {
        std::lock_guard lock(mutex_);
        return static_cast<size_t>(std::ranges::count_if(requests_, [&](const std::string& line) {
            return line.starts_with(prefix);
        }));
    }
    bool awaitCount(const std::string& prefix, size_t count) const {
        return eventually([&] { return this->count(prefix) >= count; });
    }

    // Event streams opened so far, whether or not still open.
    size_t eventStreamsOpened() const { return count("GET /events"); }
    bool awaitOpenEventStream() const {
        return eventually([&] {
            std::lock_guard lock(mutex_);
            return !eventStreams_.empty();
        });
    }

    // One event on every open stream, as one chunk.
    void sendEvent(const std::string& action, const std::string& id) {
        std::string line = nlohmann::json{{"Action", action}, {"id", id}, {"Type", "container"}}.dump() + "\n";
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", line.size());
        std::string chunk = size + line + "\r\n";
        std::lock_guard lock(mutex_);
        for (int fd : eventStreams_) ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
    }

    // Closes every open event stream, as an engine that quits does.
    void dropEventStreams() {
        std::lock_guard lock(mutex_);
        for (int fd : eventStreams_) ::shutdown(fd, SHUT_RDWR);
        eventStreams_.clear();
    }

private:
    void serve() {
        while (true) {
            UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            std::lock_guard lock(mutex_);
            if (closing_) return;
            connections_.emplace_back(
                [this, connection = std::move(connection)]() mutable { handle(std::move(connection)); });
        }
    }

    static bool sendAll(int fd, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) return false;
            sent += static_cast<size_t>(count);
        }
        return true;
    }

    static std::string response(int status, const std::string& body) {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    void handle(UniqueFd connection) {
        const int fd = connection.get();
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            if (count <= 0) break;
            request.append(buffer, static_cast<size_t>(count));
        }
        std::string line = request.substr(0, request.find(" HTTP/"));
        std::string answer;
        {
            std::unique_lock lock(mutex_);
            requests_.push_back(line);
            if (line.starts_with("GET /events")) {
                if (closing_) return;
                eventStreams_.push_back(fd);
            } else if (line.starts_with("GET /containers/json")) {
                released_.wait(lock, [&] { return !holdListings_; });
                answer = response(listStatus_, listStatus_ == 200 ? containers_.dump() : R"({"message":"broken"})");
            } else if (line.starts_with("GET /containers/")) {
                std::string id = line.substr(std::string("GET /containers/").size());
                id = id.substr(0, id.find('/'));
                auto found = startedAt_.find(id);
                std::string started = found == startedAt_.end() ? "0001-01-01T00:00:00Z" : found->second;
                answer = response(200, nlohmann::json{{"State", {{"StartedAt", started}}}}.dump());
            } else if (line.starts_with("POST /containers/")) {
                answer = line.find("/missing/") != std::string::npos ? response(404, R"({"message":"no such container"})")
                                                                     : response(204, "");
            } else {
                answer = response(404, R"({"message":"page not found"})");
            }
        }
        if (!answer.empty()) {
            sendAll(fd, answer);
            return;
        }
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        // Held until the test drops it or the engine goes; the client's end closing also ends it.
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        {
            std::lock_guard lock(mutex_);
            std::erase(eventStreams_, fd);
        }
    }

    TemporaryFolder folder_;
    std::string socketPath_;
    UniqueFd listener_;
    mutable std::mutex mutex_;
    bool closing_ = false;
    nlohmann::json containers_ = nlohmann::json::array();
    int listStatus_ = 200;
    bool holdListings_ = false;
    std::condition_variable released_;
    std::map<std::string, std::string> startedAt_;
    std::vector<std::string> requests_;
    std::vector<int> eventStreams_;
    std::jthread acceptor_;
    std::list<std::jthread> connections_;
};

} // namespace ruvo::testing
