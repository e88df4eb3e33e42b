/*
 * Speaks HTTP/1.1 to the engine over a unix-domain socket. connect opens a close-on-exec socket
 * with optional time-outs, requestHead builds the head with CR and LF escaped, and write sends it
 * whole. perform then reads the reply under both a per-read wait and an overall deadline. Arriving
 * bytes go through ResponseAssembler, which parses the head once its blank line appears, decodes a
 * chunked body as it comes and caps the total bytes taken. parseHead and parseResponse give the
 * same parsing to callers that already hold the bytes.
 */
#include "DockerClient/UnixSocketHTTP.h"

#include "Base/LineText.h"
#include "Base/Utf8.h"
#include "DockerClient/ChunkedDecoder.h"
#include "DockerClient/DockerClientError.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace ruvo {
namespace {

constexpr std::string_view headEnd = "\r\n\r\n";

// Only ASCII letters change, so header names compare without regard to case while other bytes pass
// untouched.
std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// A decimal integer with an optional sign that fits an int.
bool parseStatus(std::string_view text, int& status) {
    // "404" gives 404, "-1" gives -1, and a lone "+" fails on the empty check below.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // The bound is checked after every digit, so "2147483648" fails and the value never grows
        // past one digit beyond an int.
        if (value > 2147483647LL) return false;
    }
    status = static_cast<int>(negative ? -value : value);
    return true;
}

// Only CR and LF could break the head's framing; everything else passes unchanged.
void appendHeadSafe(std::string& head, std::string_view text) {
    // A path like "a\r\nX: y" becomes "a%0D%0AX: y" and stays inside the request line.
    for (char c : text) {
        if (c == '\r')
            head.append("%0D");
        else if (c == '\n')
            head.append("%0A");
        else
            head.push_back(c);
    }
}

// Takes a response as it arrives: the head until its empty line, then the body, decoded at once when
// chunked, so nothing is held twice. Past `maximumSize` received bytes it throws malformedResponse.
class ResponseAssembler {
public:
    explicit ResponseAssembler(size_t maximumSize) : maximumSize_(maximumSize) {}

    void add(std::string_view bytes) {
        // The check is written as a subtraction so received_ plus the new size never overflows.
        // With a maximum of 10 and 8 bytes received, 3 more bytes throw.
        if (bytes.size() > maximumSize_ - received_) throw DockerClientError::malformedResponse();
        received_ += bytes.size();
        if (!head_) {
            // The terminator can straddle two reads, as in "\r\n\r" followed by "\n". Starting
            // three bytes back finds it either way without rescanning the whole head.
            size_t searchFrom = headBytes_.size() < 3 ? 0 : headBytes_.size() - 3;
            headBytes_.append(bytes);
            size_t end = headBytes_.find(headEnd, searchFrom);
            if (end == std::string::npos) return;
            head_ = UnixSocketHTTP::parseHead(std::string_view(headBytes_).substr(0, end));
            auto encoding = head_->headers.find("transfer-encoding");
            // Any transfer-encoding that contains "chunked" in any case, such as "gzip, Chunked",
            // switches to chunk decoding.
            chunked_ =
                encoding != head_->headers.end() && lowercased(encoding->second).find("chunked") != std::string::npos;
            // Bytes after the blank line in the same read are already body. headBytes_ is emptied
            // because head_ now records that the head is done.
            std::string rest = headBytes_.substr(end + headEnd.size());
            headBytes_ = std::string();
            addBody(rest);
            return;
        }
        addBody(bytes);
    }

    // The response as it stands when the peer has stopped sending.
    UnixSocketHTTP::Response finish() {
        // No head means the peer stopped before the blank line; a body cut short still returns
        // what arrived.
        if (!head_) throw DockerClientError::malformedResponse();
        return {head_->status, std::move(head_->headers), std::move(body_)};
    }

private:
    void addBody(std::string_view bytes) {
        if (chunked_)
            decoder_.feed(bytes, body_);
        else
            body_.append(bytes);
    }

    size_t maximumSize_;
    size_t received_ = 0;
    std::string headBytes_;
    std::optional<UnixSocketHTTP::Head> head_;
    bool chunked_ = false;
    ChunkedDecoder decoder_;
    std::string body_;
};

} // namespace

UniqueFd UnixSocketHTTP::connect(const std::string& socketPath, std::optional<double> timeout) {
    // Close-on-exec, so processes we start never inherit a connection to the engine.
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) throw DockerClientError::connectionFailed(errno);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The length check comes before the copy, so memcpy never writes past sun_path.
    if (socketPath.size() > maximumPathLength) throw DockerClientError::socketUnavailable(socketPath);
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    if (timeout) {
        timeval interval{};
        double whole = std::trunc(*timeout);
        interval.tv_sec = static_cast<time_t>(whole);
        // A time-out of 2.5 gives 2 seconds and 500000 microseconds.
        interval.tv_usec = static_cast<suseconds_t>((*timeout - whole) * 1000000.0);
        // The send time-out also bounds a connect that the listener does not take up.
        setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &interval, sizeof interval);
        setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &interval, sizeof interval);
    }
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw DockerClientError::connectionFailed(errno);
    return socket;
}

std::string UnixSocketHTTP::requestHead(std::string_view method, std::string_view path, bool keepAlive) {
    std::string head;
    appendHeadSafe(head, method);
    head.push_back(' ');
    appendHeadSafe(head, path);
    head.append(" HTTP/1.1\r\nHost: docker\r\nUser-Agent: Ruvo\r\n");
    // POST sends an explicit zero length because it carries no body.
    if (method == "POST") head.append("Content-Length: 0\r\n");
    // Without keep-alive the engine is asked to close after replying, so the reply's end shows up
    // as the peer closing.
    head.append(keepAlive ? "\r\n" : "Connection: close\r\n\r\n");
    return head;
}

void UnixSocketHTTP::write(std::string_view bytes, int fd) {
    size_t written = 0;
    // send may take only part of the bytes, so the loop resumes from `written`. A count of 0 is
    // treated as a failure with errno.
    while (written < bytes.size()) {
        // MSG_NOSIGNAL: a peer that has gone away gives EPIPE instead of killing us with SIGPIPE.
        ssize_t count = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (count <= 0) throw DockerClientError::connectionFailed(errno);
        written += static_cast<size_t>(count);
    }
}

UnixSocketHTTP::Head UnixSocketHTTP::parseHead(std::string_view bytes) {
    std::string text = Utf8::repaired(bytes);
    std::vector<std::string_view> lines;
    std::string_view rest(text);
    while (true) {
        // The last line is kept even without a trailing CRLF, so `lines` always holds at least one
        // entry and front() below has something to read.
        size_t end = rest.find("\r\n");
        if (end == std::string_view::npos) {
            lines.push_back(rest);
            break;
        }
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 2);
    }

    std::vector<std::string_view> pieces;
    std::string_view statusLine = lines.front();
    // Splitting on single spaces while skipping empty pieces reads "HTTP/1.1  200 OK" as status
    // 200 despite the double space; the reason phrase is ignored.
    while (!statusLine.empty()) {
        size_t end = statusLine.find(' ');
        std::string_view piece = statusLine.substr(0, end);
        if (!piece.empty()) pieces.push_back(piece);
        if (end == std::string_view::npos) break;
        statusLine.remove_prefix(end + 1);
    }
    Head head;
    if (pieces.size() < 2 || !pieces[0].starts_with("HTTP/") || !parseStatus(pieces[1], head.status))
        throw DockerClientError::malformedResponse();

    // Lines without a colon are skipped. Names are lowercased and values trimmed, and a repeated
    // header keeps its last value.
    for (size_t i = 1; i < lines.size(); ++i) {
        size_t colon = lines[i].find(':');
        if (colon == std::string_view::npos) continue;
        head.headers[lowercased(lines[i].substr(0, colon))] =
            std::string(trimmingSpacesAndTabs(lines[i].substr(colon + 1)));
    }
    return head;
}

UnixSocketHTTP::Response UnixSocketHTTP::parseResponse(std::string_view bytes) {
    // There is no size cap here, since the caller already holds every byte.
    ResponseAssembler assembler(std::numeric_limits<size_t>::max());
    assembler.add(bytes);
    return assembler.finish();
}

UnixSocketHTTP::Response UnixSocketHTTP::perform(std::string_view method, std::string_view path,
                                                 const std::string& socketPath, double timeout) {
    // The whole exchange defaults to twice the per-read wait: a 5 second wait allows 10 seconds in
    // all.
    return perform(method, path, socketPath, timeout, Limits{2 * timeout, defaultMaximumResponseSize});
}

UnixSocketHTTP::Response UnixSocketHTTP::perform(std::string_view method, std::string_view path,
                                                 const std::string& socketPath, double timeout, const Limits& limits) {
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.deadline));
    const auto readWait = std::chrono::duration<double>(timeout);
    UniqueFd socket = connect(socketPath, timeout);
    write(requestHead(method, path, false), socket.get());
    ResponseAssembler assembler(limits.maximumSize);
    std::vector<char> buffer(65536);
    while (true) {
        auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) throw DockerClientError::connectionFailed(ETIMEDOUT);
        // When less than one read wait remains, poll waits only until the deadline, and its
        // time-out loops back to the check above, which throws ETIMEDOUT.
        bool deadlineFirst = left <= readWait;
        auto wait = deadlineFirst ? std::chrono::duration<double>(left) : readWait;
        pollfd entry{socket.get(), POLLIN, 0};
        // Rounding up keeps a remaining wait of 0.4 ms at 1 ms rather than a zero wait that would
        // spin.
        int ready = ::poll(&entry, 1, static_cast<int>(std::ceil(wait.count() * 1000.0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && deadlineFirst) continue; // the check above reports it
        // An error or a time-out ends the response like the peer closing it; what came is parsed.
        if (ready <= 0) break;
        ssize_t count = ::read(socket.get(), buffer.data(), buffer.size());
        if (count <= 0) break;
        assembler.add(std::string_view(buffer.data(), static_cast<size_t>(count)));
    }
    // The status is not judged here; callers decide which statuses they accept.
    return assembler.finish();
}

} // namespace ruvo
