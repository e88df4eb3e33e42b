/*
 * Reads plan usage for two windows from an HTTPS endpoint, using a stored OAuth access token. The
 * constructors fix the endpoint once from the given host, the host preference or the default.
 * fetch() loads credentials from the config folder or the keychain, checks the token's form and
 * expiry, and makes one GET through libcurl. parseAnswer() then turns the JSON answer into a
 * ClaudePlanUsage. Each failure maps to a Failure value. The token is overwritten in each buffer
 * here that holds it before that buffer is released.
 */
#include "ProcessCore/Claude/ClaudePlanUsageClient.h"

#include "Base/FileIO.h"
#include "Base/Iso8601.h"
#include "Platform/Preferences.h"
#include "Platform/SecretStore.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace ruvo {
namespace {

using Json = nlohmann::json;

// The endpoint answers with two small objects; anything far larger is not its answer.
constexpr size_t maximumBodySize = 1 << 20;

// explicit_bzero is not optimised away the way a plain memset before clear() could be.
void wipe(std::string& text) {
    if (!text.empty()) explicit_bzero(text.data(), text.size());
    text.clear();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// At most five digits, so the value cannot overflow; "0" and "65536" are refused, "8443" passes.
bool isValidPort(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    int value = 0;
    for (char c : port) {
        if (!isDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

// A host name, IPv4 address or bracketed IPv6 address with an optional port, and nothing that
// could reach the URL's user, path, query or fragment.
bool isPlainHost(std::string_view host) {
    // In bracketed form "[::1]:8443" is accepted, while "[]" and a missing ']' are refused. Inside
    // the brackets only hex digits, ':' and '.' are checked.
    std::string_view rest;
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        for (char c : host.substr(1, close - 1))
            if (!isHexDigit(c) && c != ':' && c != '.') return false;
        rest = host.substr(close + 1);
    } else {
        // Without brackets, everything from the first colon is the port part, so "a:b:c" fails the
        // port check.
        auto colon = host.find(':');
        std::string_view name = host.substr(0, colon);
        if (name.empty()) return false;
        for (char c : name) {
            bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!letter && !isDigit(c) && c != '-' && c != '.') return false;
        }
        rest = colon == std::string_view::npos ? std::string_view() : host.substr(colon);
    }
    if (rest.empty()) return true;
    // After a bracketed address only ":port" may follow, so "[::1]/x" is refused.
    return rest.front() == ':' && isValidPort(rest.substr(1));
}

// An empty given host or empty preference counts as unset and falls through to the next source.
std::string configuredHost(const std::optional<std::string>& given, const Preferences* preferences) {
    if (given && !given->empty()) return *given;
    if (preferences) {
        if (auto preferred = preferences->string(ClaudePlanUsageClient::hostPreferenceKey);
            preferred && !preferred->empty())
            return *preferred;
    }
    return ClaudePlanUsageClient::defaultHost;
}

// An unacceptable host leaves the client with no endpoint, and fetch then reports unavailable
// without making a request.
std::optional<std::string> endpointFor(const std::string& host) {
    if (!isPlainHost(host)) return std::nullopt;
    return "https://" + host + ClaudePlanUsageClient::endpointPath;
}

// A header field value may not hold control characters: a line break in a token would add
// header fields of its own.
bool fitsInHeader(const std::string& token) {
    for (unsigned char c : token)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// The "claudeAiOauth" object of the credentials file, or of the keychain item when the file
// cannot be read. A file that exists is never supplemented from the keychain.
std::optional<Json> credentials(const std::string& configDirectory) {
    auto text = readWholeFile(configDirectory + "/.credentials.json");
    if (!text) text = SecretStore::genericPassword(ClaudePlanUsageClient::keychainService);
    if (!text) return std::nullopt;
    Json document = Json::parse(*text, nullptr, false);
    wipe(*text);
    if (!document.is_object()) return std::nullopt;
    auto oauth = document.find("claudeAiOauth");
    if (oauth == document.end() || !oauth->is_object()) return std::nullopt;
    return std::move(*oauth);
}

// Fractional seconds are required; a missing time zone means UTC.
std::optional<Date> parseResetDate(const std::string& text) {
    // Requires a '.' right after the 19 characters of date and time. When only digits follow the
    // dot, "Z" is appended; anything after the digits is left for parseIso8601 to judge.
    if (text.size() < 21 || text[19] != '.') return std::nullopt;
    size_t end = 20;
    while (end < text.size() && isDigit(text[end])) ++end;
    if (end == text.size()) return parseIso8601(text + "Z");
    return parseIso8601(text);
}

// A window needs a numeric utilization; a missing or malformed resets_at keeps the window but
// leaves resetsAt absent.
std::optional<ClaudePlanUsage::Window> window(const Json& document, const char* key) {
    auto found = document.find(key);
    if (found == document.end() || !found->is_object()) return std::nullopt;
    auto utilization = found->find("utilization");
    if (utilization == found->end() || !utilization->is_number()) return std::nullopt;
    ClaudePlanUsage::Window result{utilization->get<double>(), std::nullopt};
    if (auto resets = found->find("resets_at"); resets != found->end() && resets->is_string())
        result.resetsAt = parseResetDate(resets->get_ref<const std::string&>());
    return result;
}

size_t collectBody(char* data, size_t size, size_t count, void* context) {
    auto* body = static_cast<std::string*>(context);
    size_t length = size * count;
    // Returning less than length makes libcurl abort the transfer, so a body past maximumBodySize
    // fails the request rather than being cut short.
    if (body->size() + length > maximumBodySize) return 0;
    body->append(data, length);
    return length;
}

struct Response {
    long status = 0;
    std::string body;
};

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// The header list holds the token: cleared before it is freed.
struct HeaderListDeleter {
    void operator()(curl_slist* list) const {
        for (curl_slist* item = list; item; item = item->next)
            if (item->data) explicit_bzero(item->data, std::strlen(item->data));
        curl_slist_free_all(list);
    }
};

std::optional<Response> get(const std::string& url, const std::string& token,
                            const ClaudePlanUsageClient::Options& options) {
    static std::once_flag initialised;
    // curl_global_init is not thread-safe, so call_once runs it once across all threads.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) return std::nullopt;
    CURL* curl = handle.get();

    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    auto add = [&](const std::string& line) {
        // For a non-empty list the returned head is the same pointer, so the owner releases before
        // reset rather than freeing the list it still uses. On failure the old list stays owned.
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown) return false;
        (void)headers.release();
        headers.reset(grown);
        return true;
    };
    std::string authorization = "Authorization: Bearer " + token;
    // "Accept:" with no value removes libcurl's own Accept field: only Host and these two go out.
    bool listed = add("Accept:") && add(authorization) && add("anthropic-beta: oauth-2025-04-20");
    // curl_slist_append copies its text, so this string is wiped as soon as the list is built,
    // whether or not that succeeded.
    wipe(authorization);
    if (!listed) return std::nullopt;

    Response response;
    // Seconds become whole milliseconds, never below one: 0.0004 s becomes 1 ms instead of 0,
    // which libcurl reads as no timeout.
    long timeout = std::max(1L, std::lround(options.timeoutSeconds * 1000));
    // The request allows only HTTPS, no redirects, and full certificate and host-name checks.
    // NOSIGNAL keeps the timeout from relying on signals in a multi-threaded process. If any
    // setopt fails, no request is made.
    bool configured =
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body) == CURLE_OK;
    // A custom CA file replaces the default trust store; clearing CAPATH keeps a default
    // certificate folder from adding to it.
    if (configured && !options.certificateAuthorityFile.empty()) {
        configured = curl_easy_setopt(curl, CURLOPT_CAINFO, options.certificateAuthorityFile.c_str()) == CURLE_OK &&
                     curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    }
    if (!configured) return std::nullopt;
    if (curl_easy_perform(curl) != CURLE_OK) return std::nullopt;
    // Any completed exchange counts as a response whatever its status; fetch decides what each
    // status means.
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status) != CURLE_OK) return std::nullopt;
    return response;
}

} // namespace

// Absent unless the body is a JSON object with at least one window; "seven_day" fills week.
std::optional<ClaudePlanUsage> ClaudePlanUsageClient::parseAnswer(std::string_view body) {
    Json document = Json::parse(body, nullptr, false);
    if (!document.is_object()) return std::nullopt;
    ClaudePlanUsage usage{window(document, "five_hour"), window(document, "seven_day")};
    if (!usage.fiveHour && !usage.week) return std::nullopt;
    return usage;
}

ClaudePlanUsageClient::ClaudePlanUsageClient(const Preferences& preferences)
    : ClaudePlanUsageClient(preferences, Options{}) {}

ClaudePlanUsageClient::ClaudePlanUsageClient(const Preferences& preferences, Options options)
    : options_(std::move(options)), endpoint_(endpointFor(configuredHost(options_.host, &preferences))) {}

ClaudePlanUsageClient::ClaudePlanUsageClient(Options options)
    : options_(std::move(options)), endpoint_(endpointFor(configuredHost(options_.host, nullptr))) {}

// Checks run from cheapest to dearest: credentials, token form, local expiry, endpoint, then the
// request itself.
ClaudePlanUsageClient::Result ClaudePlanUsageClient::fetch(const std::string& configDirectory) const {
    try {
        auto oauth = credentials(configDirectory);
        if (!oauth) return std::unexpected(Failure::noCredentials);
        auto token = oauth->find("accessToken");
        if (token == oauth->end() || !token->is_string()) return std::unexpected(Failure::noCredentials);
        // A reference into the parsed credentials, so the wipe below clears that copy itself on
        // every return path.
        std::string& tokenText = token->get_ref<std::string&>();
        struct WipeOnExit {
            std::string& text;
            ~WipeOnExit() { wipe(text); }
        } wipeToken{tokenText};
        // A token holding a line break or other control character is treated as missing and never
        // sent.
        if (!fitsInHeader(tokenText)) return std::unexpected(Failure::noCredentials);

        if (auto expiresAt = oauth->find("expiresAt"); expiresAt != oauth->end() && expiresAt->is_number()) {
            // expiresAt is in milliseconds since the epoch, so 1700000000000 becomes 1700000000
            // seconds. A missing or non-numeric expiry skips this check.
            Date expiry{expiresAt->get<double>() / 1000};
            if (expiry < Date::now()) return std::unexpected(Failure::expired);
        }

        if (!endpoint_) return std::unexpected(Failure::unavailable);
        auto response = get(*endpoint_, tokenText, options_);
        if (!response) return std::unexpected(Failure::unavailable);
        // A 200 with an unreadable body, or any status other than 200 and 401, is unavailable; 401
        // means the server rejected the token.
        if (response->status == 200) {
            if (auto usage = parseAnswer(response->body)) return *usage;
            return std::unexpected(Failure::unavailable);
        }
        if (response->status == 401) return std::unexpected(Failure::expired);
        return std::unexpected(Failure::unavailable);
    } catch (...) {
        // Only allocation can throw here; the caller still gets an answer.
        return std::unexpected(Failure::unavailable);
    }
}

} // namespace ruvo
