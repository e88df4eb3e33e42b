#pragma once

#include "Base/UniqueFd.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace ruvo {

// The running application's end of the single-instance socket, on the main thread: accepts peers of
// the same user only, reads one message from each, hands its links to the handler and answers with
// the number the handler refused. A peer that sends too much, or not all within the time limit, is
// dropped without an answer. While no descriptor is left for a new connection, accepting pauses
// (it would fail at once, again and again) until one of its own connections closes, or a short
// retry finds one freed elsewhere.
class LinkServer : public QObject {
    Q_OBJECT

public:
    // Returns how many of the links it refused.
    using Handler = std::function<int(const std::vector<std::string>& links)>;

    static constexpr std::chrono::milliseconds defaultPeerTimeLimit{5000};
    static constexpr std::chrono::milliseconds acceptRetryInterval{250};

    // Takes over a listening, non-blocking socket.
    LinkServer(UniqueFd listener, Handler handler, std::chrono::milliseconds peerTimeLimit = defaultPeerTimeLimit,
               QObject* parent = nullptr);
    ~LinkServer() override;

    // Connections being read now.
    size_t pendingPeers() const { return peers_.size(); }
    // Whether accepting waits for a descriptor.
    bool isPaused() const;

private:
    struct Peer;

    void accept();
    void pause(int error);
    void resume();
    void read(Peer* peer);
    void drop(Peer* peer);

    UniqueFd listener_;
    Handler handler_;
    std::chrono::milliseconds peerTimeLimit_;
    QSocketNotifier* notifier_;
    QTimer* retry_;
    // Set from the first failed accept until one finds no one waiting; keeps the log to one line.
    bool starved_ = false;
    std::vector<std::unique_ptr<Peer>> peers_;
};

} // namespace ruvo
