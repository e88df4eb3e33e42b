#pragma once

#include <exception>
#include <string>

namespace ruvo {

// What the engine client throws. Never shown to the user: callers map each case to their own outcome.
class DockerClientError : public std::exception {
public:
    enum class Kind { socketUnavailable, connectionFailed, http, malformedResponse };

    // The path does not fit a unix-domain socket address.
    static DockerClientError socketUnavailable(std::string path);
    // Creating the socket, connecting or writing failed with this errno.
    static DockerClientError connectionFailed(int error);
    // A status the operation does not accept, with the engine's "message" text or empty text.
    static DockerClientError http(int status, std::string message);
    // No complete response head, or an unreadable status line.
    static DockerClientError malformedResponse();

    Kind kind() const { return kind_; }
    // Each case's payload; for the other cases these are empty text or 0.
    const std::string& path() const { return path_; }
    int error() const { return kind_ == Kind::connectionFailed ? number_ : 0; }
    int status() const { return kind_ == Kind::http ? number_ : 0; }
    const std::string& message() const { return message_; }

    const char* what() const noexcept override { return what_.c_str(); }

    bool operator==(const DockerClientError& other) const {
        return kind_ == other.kind_ && number_ == other.number_ && path_ == other.path_ && message_ == other.message_;
    }

private:
    DockerClientError(Kind kind, int number, std::string path, std::string message);

    Kind kind_;
    int number_;
    std::string path_;
    std::string message_;
    std::string what_;
};

} // namespace ruvo
