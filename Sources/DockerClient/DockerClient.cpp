#include "DockerClient/DockerClient.h"

#include "Base/FileIO.h"
#include "Base/Iso8601.h"
#include "Base/PercentEncoding.h"
#include "Base/StrictJson.h"
#include "DockerClient/DockerClientError.h"
#include "DockerClient/DockerEventStream.h"
#include "DockerClient/UnixSocketHTTP.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <initializer_list>
#include <sys/stat.h>

namespace ruvo {
namespace {

// Seconds; used for every request except stop, and as the event stream's connect timeout.
constexpr double requestTimeout = 5;
constexpr std::string_view unixScheme = "unix://";

// Unreserved characters stay; every other byte becomes %XX. A segment of dots alone is escaped
// as well, so "." or ".." cannot climb out of /containers/.
std::string encodePathSegment(std::string_view segment) {
    // Only a segment made of nothing but dots is treated this way; "a.b" keeps its dot.
    bool onlyDots = !segment.empty() && segment.find_first_not_of('.') == std::string_view::npos;
    return PercentEncoding::encoded(segment, onlyDots ? "-_~" : PercentEncoding::unreservedPunctuation);
}

std::string containerPath(std::string_view id, std::string_view suffix) {
    std::string path = "/containers/";
    path += encodePathSegment(id);
    path += suffix;
    return path;
}

bool isSocket(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a socket counts as a socket.
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFSOCK;
}

std::optional<nlohmann::json> readJsonFile(const std::string& path) {
    std::optional<std::string> contents = readWholeFile(path);
    if (!contents) return std::nullopt;
    // Parsed without exceptions: invalid JSON comes back discarded and is reported as absent.
    nlohmann::json document = nlohmann::json::parse(*contents, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    return document;
}

// The text at the end of a path of object keys; absent when a step is missing or of another kind.
std::optional<std::string> textAt(const nlohmann::json& document, std::initializer_list<const char*> keys) {
    const nlohmann::json* node = &document;
    for (const char* key : keys) {
        node = StrictJsonRules::member(*node, key);
        if (!node) return std::nullopt;
    }
    if (!node->is_string()) return std::nullopt;
    return node->get<std::string>();
}

std::optional<std::string> sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest returns 1 on success; the digest is then 32 bytes long for SHA-256.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return std::nullopt;
    static constexpr char hex[] = "0123456789abcdef";
    std::string result;
    for (unsigned int i = 0; i < length; ++i) {
        // Two lowercase hex characters per byte, high nibble first.
        result.push_back(hex[digest[i] >> 4]);
        result.push_back(hex[digest[i] & 0xF]);
    }
    return result;
}

} // namespace

DockerClient::Request DockerClient::containersRequest(bool all) {
    // all=1 also lists containers that are not running.
    return {"GET", std::string("/containers/json?all=") + (all ? "1" : "0"), {200}, requestTimeout};
}

DockerClient::Request DockerClient::startedAtRequest(std::string_view id) {
    return {"GET", containerPath(id, "/json"), {200}, requestTimeout};
}

DockerClient::Request DockerClient::startRequest(std::string_view id) {
    // 304 is accepted too: the engine answers with it when the container is already started.
    return {"POST", containerPath(id, "/start"), {204, 304}, requestTimeout};
}

DockerClient::Request DockerClient::stopRequest(std::string_view id, int timeout) {
    // The engine may take the whole grace period before it answers.
    return {
        "POST", containerPath(id, "/stop?t=" + std::to_string(timeout)), {204, 304}, static_cast<double>(timeout) + 10};
}

DockerClient::Request DockerClient::killRequest(std::string_view id) {
    // 409 is accepted: the engine answers with it when the container is not running.
    return {"POST", containerPath(id, "/kill"), {204, 409}, requestTimeout};
}

UnixSocketHTTP::Response DockerClient::perform(const Request& request) const {
    UnixSocketHTTP::Response response =
        UnixSocketHTTP::perform(request.method, request.path, socketPath, request.timeout);
    // An accepted status returns the response. Any other status throws, with the body's message
    // when the body is JSON holding a string "message", otherwise with an empty one.
    if (request.accepted.contains(response.status)) return response;
    const nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
    throw DockerClientError::http(response.status, textAt(body, {"message"}).value_or(""));
}

std::vector<DockerContainer> DockerClient::containers(bool all) const {
    // This parse throws on an invalid body, unlike the non-throwing parses in the helpers.
    return decodeContainerList(nlohmann::json::parse(perform(containersRequest(all)).body));
}

std::optional<Date> DockerClient::startedAt(std::string_view id) const {
    std::optional<std::string> started =
        textAt(nlohmann::json::parse(perform(startedAtRequest(id)).body), {"State", "StartedAt"});
    if (!started) return std::nullopt;
    return parseTimestamp(*started);
}

void DockerClient::start(std::string_view id) const { perform(startRequest(id)); }

void DockerClient::stop(std::string_view id, int timeout) const { perform(stopRequest(id, timeout)); }

void DockerClient::kill(std::string_view id) const { perform(killRequest(id)); }

std::unique_ptr<DockerEventStream> DockerClient::events() const {
    DockerEventStream::Limits limits;
    // Only the connect timeout is set; the other limits keep their defaults.
    limits.connectTimeout = requestTimeout;
    return std::make_unique<DockerEventStream>(socketPath, limits);
}

std::vector<std::string> DockerClient::fixedSocketPaths(const std::string& home) {
    return {
        home + "/.docker/run/docker.sock",     "/var/run/docker.sock",    home + "/.orbstack/run/docker.sock",
        home + "/.colima/default/docker.sock", home + "/.rd/docker.sock",
    };
}

std::vector<std::string> DockerClient::socketCandidates(const std::string& home, const Environment& environment,
                                                        const std::vector<std::string>& fixedPaths) {
    std::vector<std::string> candidates;
    auto host = environment.find("DOCKER_HOST");
    if (host != environment.end() && host->second.starts_with(unixScheme))
        candidates.push_back(host->second.substr(unixScheme.size()));
    if (std::optional<std::string> context = currentContextSocket(home)) candidates.push_back(*context);
    // The fixed paths come last, so the environment and the context are checked first.
    candidates.insert(candidates.end(), fixedPaths.begin(), fixedPaths.end());
    return candidates;
}

std::optional<std::string> DockerClient::discoverSocket(const std::string& home, const Environment& environment) {
    return discoverSocket(home, environment, fixedSocketPaths(home));
}

std::optional<std::string> DockerClient::discoverSocket(const std::string& home, const Environment& environment,
                                                        const std::vector<std::string>& fixedPaths) {
    for (const std::string& candidate : socketCandidates(home, environment, fixedPaths)) {
        if (isSocket(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> DockerClient::currentContextSocket(const std::string& home) {
    std::optional<nlohmann::json> config = readJsonFile(home + "/.docker/config.json");
    std::optional<std::string> context = config ? textAt(*config, {"currentContext"}) : std::nullopt;
    // A missing config, a missing or non-string currentContext, or the context named "default"
    // yields nothing.
    if (!context || *context == "default") return std::nullopt;

    // The docker command names each context's folder after the SHA-256 of the context name.
    std::optional<std::string> digest = sha256Hex(*context);
    if (!digest) return std::nullopt;
    std::optional<nlohmann::json> meta = readJsonFile(home + "/.docker/contexts/meta/" + *digest + "/meta.json");
    std::optional<std::string> host = meta ? textAt(*meta, {"Endpoints", "docker", "Host"}) : std::nullopt;
    // A context whose endpoint is not a Unix socket yields nothing.
    if (!host || !host->starts_with(unixScheme)) return std::nullopt;
    return host->substr(unixScheme.size());
}

std::optional<Date> DockerClient::parseTimestamp(std::string_view text) {
    // The engine's zero time marks a container that never started.
    if (text.starts_with("0001")) return std::nullopt;
    std::string shortened(text);
    // Keep milliseconds of the up to nine fraction digits the engine writes.
    size_t dot = shortened.find('.');
    if (dot != std::string::npos) {
        size_t zone = shortened.find_first_of("Z+-", dot);
        if (zone != std::string::npos) {
            // At most three fraction digits are kept and the zone is reattached: ".123456789Z"
            // becomes ".123Z", and ".5Z" stays ".5Z".
            size_t digits = std::min<size_t>(3, zone - dot - 1);
            shortened = shortened.substr(0, dot + 1) + shortened.substr(dot + 1, digits) + shortened.substr(zone);
        }
    }
    if (std::optional<Date> date = parseIso8601(shortened)) return date;
    // Without a zone the time is UTC.
    if (shortened.size() >= 19 && shortened.find_first_of("Z+-", 19) == std::string::npos)
        return parseIso8601(shortened + "Z");
    return std::nullopt;
}

} // namespace ruvo
