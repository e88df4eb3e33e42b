#pragma once

#include <expected>
#include <system_error>

namespace ruvo {

// The service that opens the application when the user's session starts.
class LoginItem {
public:
    enum class Status { notRegistered, enabled, requiresApproval };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    // A failure is the system's error: the interface words its cause in its own language.
    virtual std::expected<void, std::error_code> registerItem() = 0;
    virtual std::expected<void, std::error_code> unregisterItem() = 0;
    // Where the user approves programs started at login, when the system has such a place.
    virtual void openSystemSettings() = 0;
};

} // namespace ruvo
