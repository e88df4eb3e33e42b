#pragma once

#include "Base/Date.h"
#include "DockerClient/DockerContainer.h"
#include "DockerClient/UnixSocketHTTP.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

class DockerEventStream;

// Client of the Docker Engine API. Holds only the socket path; every operation opens its own
// connection, so copies are independent and usable from any thread. The operations block their
// caller for one exchange and throw DockerClientError; a container list that does not decode and
// an inspect answer that is not JSON throw nlohmann::json::exception instead.
struct DockerClient {
    std::string socketPath;

    bool operator==(const DockerClient&) const = default;

    using Environment = std::map<std::string, std::string>;

    // What one operation sends and accepts. The container id is percent-encoded as one path
    // segment, so it can never reach another endpoint; ordinary ids and names pass unchanged.
    struct Request {
        std::string method;
        std::string path;
        std::set<int> accepted;
        double timeout = 0; // seconds, per read and write; the whole exchange gets twice that

        bool operator==(const Request&) const = default;
    };
    static Request containersRequest(bool all);
    static Request startedAtRequest(std::string_view id);
    static Request startRequest(std::string_view id);
    static Request stopRequest(std::string_view id, int timeout);
    static Request killRequest(std::string_view id);

    // Running containers only unless `all`, in the engine's order.
    std::vector<DockerContainer> containers(bool all) const;
    // When the container last started; absent when it never did or the answer does not say.
    std::optional<Date> startedAt(std::string_view id) const;
    void start(std::string_view id) const;
    // The engine kills the container `timeout` seconds after its polite stop signal.
    void stop(std::string_view id, int timeout) const;
    void kill(std::string_view id) const;

    // Follows the engine's container events until the stream is cancelled or destroyed.
    std::unique_ptr<DockerEventStream> events() const;

    // The first candidate that is a socket (links followed), without connecting; absent when none is.
    static std::optional<std::string> discoverSocket(const std::string& home, const Environment& environment);
    // The same over other fixed places, so tests never look at the machine's own.
    static std::optional<std::string> discoverSocket(const std::string& home, const Environment& environment,
                                                     const std::vector<std::string>& fixedPaths);
    // DOCKER_HOST (unix:// only), then the current context, then the fixed places.
    static std::vector<std::string> socketCandidates(const std::string& home, const Environment& environment,
                                                     const std::vector<std::string>& fixedPaths);
    // Where Docker Desktop, the system engine, OrbStack, Colima and Rancher Desktop put their socket.
    static std::vector<std::string> fixedSocketPaths(const std::string& home);
    // The unix socket of the docker command's current context; absent for "default" or on any failure.
    static std::optional<std::string> currentContextSocket(const std::string& home);

    // The engine's time text; absent for its zero time or text that does not read as a date.
    static std::optional<Date> parseTimestamp(std::string_view text);

private:
    UnixSocketHTTP::Response perform(const Request& request) const;
};

} // namespace ruvo
