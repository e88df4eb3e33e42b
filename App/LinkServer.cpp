/*
 * Accepts connections on a listening socket, keeps each same-user peer in peers_ with its own read
 * notifier and deadline timer, and reads one length-prefixed message from it. The listener's
 * notifier drives accept(), each peer's notifier drives read(), and its timer drives drop(). Once
 * a whole message is in, read() decodes the links, calls the handler, sends back one byte and
 * drops the peer. When accepting fails for want of descriptors, pause() disables the listener's
 * notifier and starts the retry timer; resume() runs from that timer, or from drop() once a peer
 * has been deleted.
 */
#include "App/LinkServer.h"

#include "App/AppLog.h"
#include "App/SingleInstance.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace ruvo {

// One accepted connection and the bytes it has sent so far. It is owned by peers_, while its
// notifier and timer lambdas hold only a raw pointer, which drop() looks up before use.
struct LinkServer::Peer {
    UniqueFd socket;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> deadline;
    // Grows across activations because a non-blocking recv may deliver the message in pieces;
    // read() keeps it at or below 4 + maximumMessage bytes.
    std::string received;
};

LinkServer::LinkServer(UniqueFd listener, Handler handler, std::chrono::milliseconds peerTimeLimit, QObject* parent)
    : QObject(parent), listener_(std::move(listener)), handler_(std::move(handler)), peerTimeLimit_(peerTimeLimit),
      notifier_(new QSocketNotifier(listener_.get(), QSocketNotifier::Read, this)), retry_(new QTimer(this)) {
    connect(notifier_, &QSocketNotifier::activated, this, &LinkServer::accept);
    // resume() stops it anyway, and pause() restarts it on every failed accept.
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &LinkServer::resume);
}

LinkServer::~LinkServer() = default;

// The paused state is exactly the time during which the retry timer runs.
bool LinkServer::isPaused() const { return retry_->isActive(); }

void LinkServer::accept() {
    // Loops until accept4 reports EAGAIN, so one activation takes every connection already
    // waiting.
    for (;;) {
        UniqueFd socket(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!socket) {
            int error = errno;
            if (error == EINTR || error == ECONNABORTED) continue;
            if (error == EAGAIN || error == EWOULDBLOCK) {
                starved_ = false; // no one else waits
                return;
            }
            // Out of descriptors or memory: the listener stays readable, so the notifier would fire again at once.
            pause(error);
            return;
        }
        // Another user's process must not drive the application.
        if (!SingleInstance::isSameUserPeer(socket.get())) continue;
        auto peer = std::make_unique<Peer>();
        peer->socket = std::move(socket);
        // Parentless: it lives and dies with the Peer, which disconnects its lambdas when it is
        // deleted.
        peer->notifier = std::make_unique<QSocketNotifier>(peer->socket.get(), QSocketNotifier::Read);
        peer->deadline = std::make_unique<QTimer>();
        peer->deadline->setSingleShot(true);
        Peer* raw = peer.get();
        connect(peer->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { read(raw); });
        connect(peer->deadline.get(), &QTimer::timeout, this, [this, raw] { drop(raw); });
        // The whole message must arrive within peerTimeLimit_ of the accept, 5000 ms by default;
        // the timer is never restarted.
        peer->deadline->start(peerTimeLimit_);
        peers_.push_back(std::move(peer));
    }
}

// Disabling the notifier ends the busy loop, and the retry comes after acceptRetryInterval (250
// ms). The warning is logged once per episode, because starved_ is cleared only when accept()
// drains the queue.
void LinkServer::pause(int error) {
    notifier_->setEnabled(false);
    retry_->start(acceptRetryInterval);
    if (starved_) return;
    starved_ = true;
    qCWarning(popoverLog).nospace() << "cannot accept a link connection (" << std::strerror(error)
                                    << "); accepting pauses until a descriptor is freed";
}

void LinkServer::resume() {
    // Needed when called from drop(), where the retry timer is still running.
    retry_->stop();
    notifier_->setEnabled(true);
    // A failure here goes through pause() again, which restarts the timer.
    accept();
}

void LinkServer::read(Peer* peer) {
    char buffer[4096];
    for (;;) {
        ssize_t got = ::recv(peer->socket.get(), buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // A result of zero is end of stream and a negative one is an error; either way the peer is
        // dropped without an answer.
        if (got <= 0) {
            drop(peer); // ended before the whole message
            return;
        }
        peer->received.append(buffer, static_cast<size_t>(got));
        // Checked on every chunk, so a peer cannot grow the buffer without bound.
        if (peer->received.size() > 4 + SingleInstance::maximumMessage) {
            drop(peer);
            return;
        }
    }
    if (peer->received.size() < 4) return;
    uint32_t length = 0;
    // The prefix is big-endian: the bytes 00 00 01 02 give a length of 258.
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(peer->received[i]);
    if (length > SingleInstance::maximumMessage) {
        drop(peer);
        return;
    }
    // The body is incomplete, so the code waits for more data while the deadline keeps running.
    if (peer->received.size() < 4 + length) return;

    // Bytes after 4 + length are ignored.
    auto links = SingleInstance::decodeBody(std::string_view(peer->received).substr(4, length));
    peer->notifier->setEnabled(false);
    int refused = 0;
    try {
        refused = handler_ ? handler_(links) : 0;
    } catch (...) {
        // A handler that throws counts as refusing every link.
        refused = static_cast<int>(links.size());
    }
    // Clamped into one byte: a result of 300 answers 255 and -1 answers 0. MSG_DONTWAIT keeps the
    // send from blocking, MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE, and
    // the result is not checked.
    unsigned char answer = static_cast<unsigned char>(std::clamp(refused, 0, 255));
    ::send(peer->socket.get(), &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(peer);
}

void LinkServer::drop(Peer* peer) {
    auto found = std::find_if(peers_.begin(), peers_.end(), [peer](const auto& entry) { return entry.get() == peer; });
    // A second drop() for the same peer, such as a deadline firing after read() dropped it, ends
    // here.
    if (found == peers_.end()) return;
    // Deleted later: this may run inside the peer's own notifier or timer signal.
    auto owned = std::move(*found);
    peers_.erase(found);
    // From here on no read or timeout can fire for a peer that is about to be deleted.
    owned->notifier->setEnabled(false);
    owned->deadline->stop();
    QTimer::singleShot(0, this, [this, gone = std::shared_ptr<Peer>(std::move(owned))]() mutable {
        gone.reset();
        // Its descriptor is free now: the first place a paused accept can find one.
        if (isPaused()) resume();
    });
}

} // namespace ruvo
