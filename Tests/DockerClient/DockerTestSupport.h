#pragma once

#include "DockerClient/DockerClientError.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>

namespace ruvo::testing {

// A temporary folder under /tmp whatever TMPDIR says, so that socket paths in it fit a socket address.
class SocketFolder : public TemporaryFolder {
public:
    SocketFolder() : TemporaryFolder("ruvo-dc", "/tmp") {}
};

// A unix socket bound at `path`, which makes the socket file; -1 with errno set when that failed.
inline int boundSocket(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Leaves a socket file at `path` that nobody listens on; false when it could not be made.
inline bool leaveSocketFile(const std::string& path) {
    int fd = boundSocket(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// The error the action throws; a failure of the test when it throws none.
inline DockerClientError errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DockerClientError& error) {
        return error;
    }
    ADD_FAILURE() << "no DockerClientError";
    return DockerClientError::malformedResponse();
}

} // namespace ruvo::testing
