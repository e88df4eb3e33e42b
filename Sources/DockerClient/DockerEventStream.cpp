#include "DockerClient/DockerEventStream.h"

#include "Base/PercentEncoding.h"
#include "Base/UniqueFd.h"
#include "DockerClient/ChunkedDecoder.h"
#include "DockerClient/DockerClientError.h"
#include "DockerClient/UnixSocketHTTP.h"

#include <mutex>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace ruvo {
namespace {

// The URL query characters, less those the engine's filter syntax uses.
std::string encodeFilter(std::string_view text) { return PercentEncoding::encoded(text, "!$&'()*+-./;=?@_~"); }

} // namespace

// Shared by the reading thread and cancel(); `socket` and `cancelled` only under `lock`.
struct DockerEventStream::Connection {
    std::string socketPath;
    Limits limits;
    std::shared_ptr<Channel<DockerEvent>> channel;
    std::mutex lock;
    UniqueFd socket;
    bool cancelled = false;

    void run();
    void cancel();
    // Ends the stream first, then closes the socket, so cancel() never touches a closed descriptor.
    // Errors are handed over as fresh copies, never as the object this thread caught.
    void end(std::exception_ptr error);
};

void DockerEventStream::Connection::cancel() {
    std::lock_guard guard(lock);
    if (cancelled) return;
    cancelled = true;
    if (socket) ::shutdown(socket.get(), SHUT_RDWR);
}

void DockerEventStream::Connection::end(std::exception_ptr error) {
    channel->finish(std::move(error));
    UniqueFd open;
    std::lock_guard guard(lock);
    cancelled = true;
    open = std::move(socket);
    // `open` closes after the lock is released.
}

void DockerEventStream::Connection::run() {
    UniqueFd connected;
    try {
        // The time-out bounds the connect, so an engine that never accepts cannot hold up a dropped
        // stream; once connected, reads wait without limit, since the stream may stay silent for hours.
        connected = UnixSocketHTTP::connect(socketPath, limits.connectTimeout);
    } catch (const DockerClientError& error) {
        end(std::make_exception_ptr(error));
        return;
    }
    timeval noLimit{};
    setsockopt(connected.get(), SOL_SOCKET, SO_RCVTIMEO, &noLimit, sizeof noLimit);
    // Owned by `socket` from here on; only end() closes it.
    const int fd = connected.get();
    {
        std::lock_guard guard(lock);
        if (cancelled) {
            channel->finish();
            return;
        }
        socket = std::move(connected);
    }
    try {
        UnixSocketHTTP::write(UnixSocketHTTP::requestHead("GET", DockerEventStream::path(), true), fd);
    } catch (const DockerClientError& error) {
        end(std::make_exception_ptr(error));
        return;
    }

    const size_t maximum = limits.maximumEventSize;
    auto tooLarge = [this] { end(std::make_exception_ptr(DockerClientError::malformedResponse())); };
    std::vector<char> buffer(16384);
    std::string head;
    bool headParsed = false;
    ChunkedDecoder decoder;
    std::string lines;
    while (true) {
        ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count <= 0) break;
        std::string_view bytes(buffer.data(), static_cast<size_t>(count));
        std::string bodyStart;
        if (!headParsed) {
            head.append(bytes);
            size_t headEnd = head.find("\r\n\r\n");
            if (headEnd == std::string::npos) {
                if (head.size() <= maximum) continue;
                tooLarge();
                return;
            }
            int status;
            try {
                status = UnixSocketHTTP::parseHead(std::string_view(head).substr(0, headEnd)).status;
            } catch (const DockerClientError& error) {
                end(std::make_exception_ptr(error));
                return;
            }
            if (status != 200) {
                end(std::make_exception_ptr(DockerClientError::http(status, "events")));
                return;
            }
            // Whatever the headers say, the event body is chunked.
            bodyStart = head.substr(headEnd + 4);
            head = std::string();
            headParsed = true;
            bytes = bodyStart;
        }
        decoder.feed(bytes, lines);
        size_t start = 0;
        for (size_t newline; (newline = lines.find('\n', start)) != std::string::npos; start = newline + 1) {
            if (newline - start > maximum) {
                tooLarge();
                return;
            }
            // Lines that are not events are dropped without a report.
            if (auto event = DockerEvent::decode(std::string_view(lines).substr(start, newline - start)))
                channel->send(std::move(*event));
        }
        lines.erase(0, start);
        // The line still open, and a size line the decoder is still waiting for, count against the bound.
        if (lines.size() + decoder.buffer.size() > maximum) {
            tooLarge();
            return;
        }
        if (decoder.finished) break;
    }
    // A partial last line is dropped.
    end(nullptr);
}

DockerEventStream::DockerEventStream(std::string socketPath) : DockerEventStream(std::move(socketPath), Limits{}) {}

DockerEventStream::DockerEventStream(std::string socketPath, Limits limits)
    : channel_(std::make_shared<Channel<DockerEvent>>()), connection_(std::make_unique<Connection>()) {
    Connection* connection = connection_.get();
    connection->socketPath = std::move(socketPath);
    connection->limits = limits;
    connection->channel = channel_;
    thread_ = std::jthread([connection] {
        try {
            connection->run();
        } catch (...) {
            // Only allocation can fail here; the consumer must still see an end.
            connection->end(std::current_exception());
        }
    });
}

// The connection thread is joined when `thread_` goes, before the connection it uses.
DockerEventStream::~DockerEventStream() { cancel(); }

std::optional<DockerEvent> DockerEventStream::next(std::stop_token stop) {
    // Channel::next runs the wake-up of an already stopped token under its own lock and would hang.
    if (stop.stop_requested()) return std::nullopt;
    return channel_->next(stop);
}

void DockerEventStream::cancel() {
    // The consumer stops listening at once, even before the connection thread notices.
    channel_->finish();
    connection_->cancel();
}

const std::string& DockerEventStream::path() {
    // No filter on the action: podman's lets no death ("died" inside it) and no removal ("remove")
    // through, and a stop through its API only at times; the caller picks the actions it wants
    // (DockerEvent::changesContainers).
    static const std::string value = "/events?filters=" + encodeFilter(R"({"type":["container"]})");
    return value;
}

} // namespace ruvo
