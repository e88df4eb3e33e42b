#pragma once

#include "Base/UniqueFd.h"
#include "Support/TemporaryFolder.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace ruvo::testing {

// A temporary folder under /tmp whatever TMPDIR says, so that socket paths in it fit a socket address.
class SocketFolder : public TemporaryFolder {
public:
    SocketFolder() : TemporaryFolder("ruvo-dc", "/tmp") {}
};

// The address of the socket file at `path`, which must fit.
inline sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    return address;
}

// A unix socket bound at `path`, which makes the socket file; none, with errno set, when that failed.
inline UniqueFd boundSocket(const std::string& path) {
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        errno = ENAMETOOLONG;
        return {};
    }
    sockaddr_un address = socketAddress(path);
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) return {};
    if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int error = errno;
        socket.reset();
        errno = error;
    }
    return socket;
}

// Leaves a socket file at `path` that nobody listens on; false when it could not be made.
inline bool leaveSocketFile(const std::string& path) { return boundSocket(path).valid(); }

} // namespace ruvo::testing
