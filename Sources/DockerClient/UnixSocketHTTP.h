#pragma once

#include "Base/UniqueFd.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// A minimal HTTP/1.1 client over a unix-domain stream socket: one request without a body per
// connection, the response read until the peer closes. It sends paths as its callers built them.
// Bytes are held in std::string. Every failure is a DockerClientError.
class UnixSocketHTTP {
public:
    UnixSocketHTTP() = delete;

    struct Response {
        int status = 0;
        std::map<std::string, std::string> headers; // lower-cased names, trimmed values
        std::string body;                           // decoded when it was chunked

        bool operator==(const Response&) const = default;
    };

    struct Head {
        int status = 0;
        std::map<std::string, std::string> headers;

        bool operator==(const Head&) const = default;
    };

    // Paths longer than this many bytes do not fit the socket address on every platform we serve.
    static constexpr size_t maximumPathLength = 103;

    // A connected socket. Without a time-out the connect, reads and writes block without limit; with
    // one (seconds, finite, not negative) each of them waits at most that.
    static UniqueFd connect(const std::string& socketPath, std::optional<double> timeout);

    // The request head, ready to write. A CR or LF in the method or path is written as %0D or %0A,
    // so no input can end the request line or add a header.
    static std::string requestHead(std::string_view method, std::string_view path, bool keepAlive);

    // Writes every byte; a failed, interrupted or timed-out write throws connectionFailed.
    static void write(std::string_view bytes, int fd);

    // The bytes of a response head without its terminating empty line.
    static Head parseHead(std::string_view bytes);
    static Response parseResponse(std::string_view bytes);

    // Bounds on one exchange, against an engine that trickles, floods or never ends.
    struct Limits {
        // Seconds for the whole exchange; past it the exchange fails with connectionFailed(ETIMEDOUT).
        double deadline = 10;
        // Bytes received, head and body as sent; past it the exchange fails with malformedResponse.
        size_t maximumSize = defaultMaximumResponseSize;
    };
    static constexpr size_t defaultMaximumResponseSize = 32u << 20;

    // One complete exchange; each read and write waits at most the time-out, the whole exchange at
    // most twice that.
    static Response perform(std::string_view method, std::string_view path, const std::string& socketPath,
                            double timeout);
    static Response perform(std::string_view method, std::string_view path, const std::string& socketPath,
                            double timeout, const Limits& limits);
};

} // namespace ruvo
