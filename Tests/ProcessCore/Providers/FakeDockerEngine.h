#pragma once

#include "Support/Eventually.h"
#include "Support/FakeEngine.h"

#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ruvo::testing {

// The fake engine answering the provider's requests from what the test set, each connection on a
// thread of its own, and holding every event stream open until the test drops it.
class FakeDockerEngine {
public:
    FakeDockerEngine() = default;

    ~FakeDockerEngine() {
        // Frees the handlers that wait, so that the engine, destroyed next, can join them.
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            holdListings_ = false;
            for (int fd : eventStreams_) ::shutdown(fd, SHUT_RDWR);
        }
        released_.notify_all();
    }

    const std::string& socketPath() const { return engine_.socketPath(); }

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
        std::vector<std::string> lines;
        for (const std::string& head : engine_.requests()) lines.push_back(requestLine(head));
        return lines;
    }
    size_t count(const std::string& prefix) const {
        return static_cast<size_t>(
            std::ranges::count_if(requests(), [&](const std::string& line) { return line.starts_with(prefix); }));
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
    static std::string requestLine(const std::string& head) { return head.substr(0, head.find(" HTTP/")); }

    static std::string response(int status, const std::string& body) {
        return "HTTP/1.1 " + std::to_string(status) +
               " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

    void handle(FakeConnection& connection, const std::string& request) {
        const int fd = connection.fd();
        const std::string line = requestLine(request);
        std::string answer;
        {
            std::unique_lock lock(mutex_);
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
                answer = line.find("/missing/") != std::string::npos
                             ? response(404, R"({"message":"no such container"})")
                             : response(204, "");
            } else {
                answer = response(404, R"({"message":"page not found"})");
            }
        }
        if (!answer.empty()) {
            connection.send(answer);
            return;
        }
        connection.send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        // Held until the test drops it or the engine goes; the client's end closing also ends it.
        char buffer[4096];
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {}
        {
            std::lock_guard lock(mutex_);
            std::erase(eventStreams_, fd);
        }
    }

    mutable std::mutex mutex_;
    bool closing_ = false;
    nlohmann::json containers_ = nlohmann::json::array();
    int listStatus_ = 200;
    bool holdListings_ = false;
    std::condition_variable released_;
    std::map<std::string, std::string> startedAt_;
    std::vector<int> eventStreams_;
    // Last, so that it goes first and joins its handlers while the state above still stands.
    FakeEngine engine_{[this](FakeConnection& connection, const std::string& request) { handle(connection, request); },
                       FakeEngine::Connections::concurrent};
};

} // namespace ruvo::testing
