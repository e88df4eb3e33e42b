#pragma once

#include <chrono>
#include <optional>
#include <string>

// Generic-password items of the desktop's secret store: the Secret Service, asked through the
// `secret-tool` command found on PATH. An item is matched by its attribute "service" and, when one
// is given, "account": the attributes that programs using libsecret's generic schema write.
namespace ruvo::SecretStore {

// Long enough for the user to answer an unlock prompt; a service that hangs is given up after it.
inline constexpr std::chrono::milliseconds defaultTimeLimit{60'000};

// The item's secret, byte for byte; absent when secret-tool is missing, finds nothing, fails or
// overruns the time limit (it is then killed with everything it started).
std::optional<std::string> genericPassword(const std::string& service,
                                           const std::optional<std::string>& account = std::nullopt,
                                           std::chrono::milliseconds timeLimit = defaultTimeLimit);

} // namespace ruvo::SecretStore
