#include "SharedState/DarwinNotificationObserver.h"

namespace ruvo {

DarwinNotificationObserver::DarwinNotificationObserver(std::string name, std::function<void()> handler)
    : name_(std::move(name)), handler_(std::move(handler)) {
    // The delivery thread keeps its own copy, so a handler that releases this observer is safe.
    observation_ = NotifyCenter::observe(name_, [handler = handler_] {
        if (handler) handler();
    });
}

DarwinNotificationObserver::~DarwinNotificationObserver() { observation_.reset(); }

} // namespace ruvo
