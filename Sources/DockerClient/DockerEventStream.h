#pragma once

#include "Base/Channel.h"
#include "DockerClient/DockerEvent.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace ruvo {

// The engine's container events, read on a thread of its own over one long-lived connection.
// Events wait in an unbounded buffer until taken. The stream ends without an error when the
// engine closes the connection, a read fails, the last chunk arrives or it is cancelled; it ends
// with a DockerClientError when the socket cannot be opened or written, the response head is
// malformed, or the status is not 200 (http with the message "events").
class DockerEventStream {
public:
    // Bounds against an engine that never accepts or sends without end.
    struct Limits {
        // Seconds the connect may wait; once connected, reads wait without limit.
        double connectTimeout = 5;
        // The longest event line, and the longest response head; past it the stream ends with
        // malformedResponse.
        size_t maximumEventSize = 1u << 20;
    };

    explicit DockerEventStream(std::string socketPath);
    DockerEventStream(std::string socketPath, Limits limits);
    // Cancels and waits for the connection thread, which is at most the connect time-out away.
    ~DockerEventStream();
    DockerEventStream(const DockerEventStream&) = delete;
    DockerEventStream& operator=(const DockerEventStream&) = delete;

    // The next event, or absent at the end; rethrows the stream's error once the events before it
    // are taken. A stop request returns absent without ending the stream.
    std::optional<DockerEvent> next(std::stop_token stop = {});

    // Ends the stream from any thread: interrupts the connection's read, or keeps it from sending
    // its request when it has not connected yet. Repeated calls do nothing more.
    void cancel();

    // "/events?filters=" and the percent-encoded filter of container events, of every action.
    static const std::string& path();

private:
    struct Connection;

    std::shared_ptr<Channel<DockerEvent>> channel_;
    std::unique_ptr<Connection> connection_;
    std::jthread thread_;
};

} // namespace ruvo
