#pragma once

#include "Platform/NotifyCenter.h"

#include <functional>
#include <memory>
#include <string>

namespace ruvo {

// Calls `handler` once per post of `name`, on its own delivery thread (not the main thread),
// until the observer is destroyed. A delivery means "look again", not one command.
class DarwinNotificationObserver {
public:
    DarwinNotificationObserver(std::string name, std::function<void()> handler);
    // Stops delivery before anything else is released; no call happens after it returns.
    ~DarwinNotificationObserver();

    DarwinNotificationObserver(const DarwinNotificationObserver&) = delete;
    DarwinNotificationObserver& operator=(const DarwinNotificationObserver&) = delete;

    const std::string& name() const { return name_; }
    const std::function<void()>& handler() const { return handler_; }
    // False when the notification folder could not be used (another user's, say): nothing arrives.
    bool isObserving() const { return observation_ != nullptr; }

private:
    std::string name_;
    std::function<void()> handler_;
    std::unique_ptr<NotifyCenter::Observation> observation_;
};

} // namespace ruvo
