#pragma once

#include "ProcessCore/Claude/ClaudePlanUsage.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

class Preferences;

// Asks the Claude plan-usage endpoint, with the OAuth token that Claude Code keeps for the user, how
// much of the plan's windows is used. Holds only its configuration: the token is read at every fetch
// and kept nowhere, and nothing is cached between calls.
class ClaudePlanUsageClient {
public:
    enum class Failure { noCredentials, expired, unavailable };
    using Result = std::expected<ClaudePlanUsage, Failure>;

    static constexpr const char* hostPreferenceKey = "planUsageHost";
    static constexpr const char* defaultHost = "api.anthropic.com";
    static constexpr const char* endpointPath = "/api/oauth/usage";
    static constexpr const char* keychainService = "Claude Code-credentials";
    static constexpr double requestTimeout = 15;

    struct Options {
        // Host name or address with an optional ":port". Absent or empty: the "planUsageHost"
        // preference of the preferences given, else `defaultHost`.
        std::optional<std::string> host;
        // A PEM file of the only certificate authorities to trust in place of the system's.
        // Used by tests; verification itself is never turned off.
        std::string certificateAuthorityFile;
        double timeoutSeconds = requestTimeout;
    };

    // Without a host in the options, the one `preferences` holds now.
    explicit ClaudePlanUsageClient(const Preferences& preferences);
    ClaudePlanUsageClient(const Preferences& preferences, Options options);
    explicit ClaudePlanUsageClient(Options options);

    // Reads the credentials in `configDirectory` (else the keychain item) and asks the endpoint.
    // Never throws; blocks for at most the time-out, so callers run it off the main thread.
    Result fetch(const std::string& configDirectory) const;

    // "https://<host>/api/oauth/usage"; absent when the configured host is not a plain host with an
    // optional port, so that a setting can never change the path or add credentials to the URL.
    const std::optional<std::string>& endpoint() const { return endpoint_; }

    // The endpoint's answer to a successful request; absent when it is not a JSON object or
    // neither window can be read from it.
    static std::optional<ClaudePlanUsage> parseAnswer(std::string_view body);

private:
    Options options_;
    std::optional<std::string> endpoint_;
};

} // namespace ruvo
