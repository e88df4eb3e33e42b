/*
 * Builds the engine client's error values. Each named constructor fills only the payload its kind
 * uses and leaves the others as empty text or 0. The private constructor then writes the what()
 * text once from the kind.
 */
#include "DockerClient/DockerClientError.h"

#include <cstring>

namespace ruvo {

DockerClientError::DockerClientError(Kind kind, int number, std::string path, std::string message)
    : kind_(kind), number_(number), path_(std::move(path)), message_(std::move(message)) {
    // The text is built here so that what(), which is noexcept, only hands out a stored buffer.
    switch (kind_) {
    case Kind::socketUnavailable: what_ = "docker socket path does not fit a socket address: " + path_; break;
    case Kind::connectionFailed: what_ = std::string("docker connection failed: ") + std::strerror(number_); break;
    case Kind::http:
        // An empty message gives "docker engine answered 404". A message such as "no such
        // container" appends ": no such container".
        what_ = "docker engine answered " + std::to_string(number_) + (message_.empty() ? "" : ": " + message_);
        break;
    case Kind::malformedResponse: what_ = "malformed docker engine response"; break;
    }
}

DockerClientError DockerClientError::socketUnavailable(std::string path) {
    return DockerClientError(Kind::socketUnavailable, 0, std::move(path), {});
}

DockerClientError DockerClientError::connectionFailed(int error) {
    return DockerClientError(Kind::connectionFailed, error, {}, {});
}

DockerClientError DockerClientError::http(int status, std::string message) {
    return DockerClientError(Kind::http, status, {}, std::move(message));
}

DockerClientError DockerClientError::malformedResponse() {
    return DockerClientError(Kind::malformedResponse, 0, {}, {});
}

} // namespace ruvo
