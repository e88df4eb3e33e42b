#pragma once

#include <expected>
#include <string>

namespace ruvo {

// The service that opens the application when the user's session starts.
class LoginItem {
public:
    enum class Status { notRegistered, enabled, requiresApproval };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    // The failure's text as the system words it.
    virtual std::expected<void, std::string> registerItem() = 0;
    virtual std::expected<void, std::string> unregisterItem() = 0;
    // Where the user approves programs started at login, when the system has such a place.
    virtual void openSystemSettings() = 0;
};

} // namespace ruvo
