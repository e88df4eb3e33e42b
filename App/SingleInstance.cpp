/*
 * Elects one process per runtime folder with an exclusive non-blocking flock on a lock file; the
 * holder rebinds a Unix stream socket beside it and listens. A later start connects with retries
 * until one shared deadline, checks that the peer has its user id, sends a message of a 4-byte
 * big-endian body length followed by each link ending in NUL, and waits for a single byte holding
 * the refused count. The lock stays held for as long as the returned Primary's descriptor lives.
 */
#include "App/SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace ruvo::SingleInstance {
namespace {

using Clock = std::chrono::steady_clock;

std::expected<sockaddr_un, int> address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating NUL: with Linux's 108 bytes a path may have at most
    // 107 characters.
    if (path.size() >= sizeof address.sun_path) return std::unexpected(ENAMETOOLONG);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

int remainingMilliseconds(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped to 0 past the deadline, since a negative timeout would make poll wait forever.
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on the socket until the deadline; 0 when ready, else the error number.
int waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        int ready = ::poll(&entry, 1, remainingMilliseconds(deadline));
        if (ready > 0) return 0;
        if (ready == 0) return ETIMEDOUT;
        // Interrupted waits retry with the remaining time recomputed.
        if (errno != EINTR) return errno;
    }
}

int sendAll(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE; a send of 0 bytes is
        // also reported as EPIPE.
        ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (int error = waitFor(fd, POLLOUT, deadline)) return error;
            continue;
        }
        return sent < 0 ? errno : EPIPE;
    }
    return 0;
}

// Connects to the socket; the listener may not be there yet while the first start is coming up.
std::expected<UniqueFd, int> connectBefore(const std::string& path, Clock::time_point deadline) {
    auto target = address(path);
    if (!target) return std::unexpected(target.error());
    for (;;) {
        // Each attempt gets only the time still left, and the send timeout below is set from it.
        int left = remainingMilliseconds(deadline);
        if (left == 0) return std::unexpected(ETIMEDOUT);
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd) return std::unexpected(errno);
        // A listener whose queue is full (it may be out of descriptors) holds the connect until the deadline only.
        timeval limit{left / 1000, (left % 1000) * 1000};
        ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*target), sizeof *target) == 0) return fd;
        int error = errno;
        // A Unix connect that gives up under the send timeout fails with EAGAIN, reported as a
        // timeout.
        if (error == EAGAIN) return std::unexpected(ETIMEDOUT);
        // ENOENT (not bound yet) and ECONNREFUSED (nobody listening) are retried every 20 ms; any
        // other error ends at once.
        if ((error != ENOENT && error != ECONNREFUSED) || Clock::now() >= deadline) return std::unexpected(error);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

std::expected<std::optional<Primary>, int> claim(const std::string& folder) {
    std::string lockPath = folder + "/" + std::string(lockName);
    // O_NOFOLLOW refuses a symbolic link at the lock path.
    UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock) return std::unexpected(errno);
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        // Another process holds the lock: not an error, just not the primary.
        if (errno == EWOULDBLOCK) return std::optional<Primary>();
        return std::unexpected(errno);
    }
    Primary primary;
    primary.lock = std::move(lock);
    primary.socketPath = folder + "/" + std::string(socketName);
    auto target = address(primary.socketPath);
    if (!target) return std::unexpected(target.error());
    // Holding the lock, nobody else listens here: whatever is at the path is left over.
    struct stat st {};
    if (::lstat(primary.socketPath.c_str(), &st) == 0) {
        // Something other than a socket is left in place and reported as EEXIST.
        if (!S_ISSOCK(st.st_mode)) return std::unexpected(EEXIST);
        ::unlink(primary.socketPath.c_str());
    }
    primary.listener = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!primary.listener) return std::unexpected(errno);
    // Only the owner may connect; the peer check stays the real guard.
    mode_t previous = ::umask(0177);
    int bound = ::bind(primary.listener.get(), reinterpret_cast<const sockaddr*>(&*target), sizeof *target);
    int error = errno;
    ::umask(previous);
    if (bound != 0) return std::unexpected(error);
    // Up to 16 connections may wait before the server accepts them.
    if (::listen(primary.listener.get(), 16) != 0) return std::unexpected(errno);
    return std::optional<Primary>(std::move(primary));
}

std::expected<int, int> handOver(const std::string& folder, const std::vector<std::string>& links,
                                 std::chrono::milliseconds timeLimit) {
    // One deadline covers connecting, sending and the reply.
    auto deadline = Clock::now() + timeLimit;
    auto fd = connectBefore(folder + "/" + std::string(socketName), deadline);
    if (!fd) return std::unexpected(fd.error());
    if (!isSameUserPeer(fd->get())) return std::unexpected(EPERM);
    std::string message = encode(links);
    // Compares the body length, without the 4-byte prefix.
    if (message.size() - 4 > maximumMessage) return std::unexpected(EMSGSIZE);
    if (int error = sendAll(fd->get(), message, deadline)) return std::unexpected(error);
    for (;;) {
        if (int error = waitFor(fd->get(), POLLIN, deadline)) return std::unexpected(error);
        unsigned char refused = 0;
        ssize_t got = ::recv(fd->get(), &refused, 1, MSG_DONTWAIT);
        // The reply is one byte, so the refused count read is 0 to 255.
        if (got == 1) return static_cast<int>(refused);
        // The peer closed without answering.
        if (got == 0) return std::unexpected(ECONNRESET);
        if (errno != EINTR && errno != EAGAIN) return std::unexpected(errno);
    }
}

// {"ab"} becomes the bytes 00 00 00 03 'a' 'b' 00.
std::string encode(const std::vector<std::string>& links) {
    std::string body;
    for (const auto& link : links) {
        body += link;
        body += '\0';
    }
    auto length = static_cast<uint32_t>(body.size());
    std::string message;
    for (int shift = 24; shift >= 0; shift -= 8) message += static_cast<char>((length >> shift) & 0xFF);
    return message + body;
}

// Text after the last NUL is dropped; "a\0\0" gives {"a", ""} and an empty body gives no links.
std::vector<std::string> decodeBody(std::string_view body) {
    std::vector<std::string> links;
    for (size_t end; (end = body.find('\0')) != std::string_view::npos; body.remove_prefix(end + 1))
        links.emplace_back(body.substr(0, end));
    return links;
}

bool isSameUserPeer(int socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // A failed query or a short answer counts as a different user.
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

} // namespace ruvo::SingleInstance
