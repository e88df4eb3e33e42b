#pragma once

#include "Base/ContinuousClock.h"
#include "Base/Date.h"
#include "DockerClient/DockerClient.h"
#include "DockerClient/DockerContainer.h"
#include "Platform/Preferences.h"
#include "ProcessCore/Model/DetectedItem.h"
#include "ProcessCore/Model/ProcessProvider.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace ruvo {

// The containers of the local Docker Engine as items, one per container, started and stopped
// through the engine. A monitor thread follows the engine's event stream: every connection, event
// that changes containers and lost connection marks the container cache stale and announces a
// change, and a start or stop of its own marks it stale too, so a refresh lists the engine only
// after something happened. Containers of local clusters are left to the Kubernetes provider,
// which reads them through `snapshot()` and controls them through `start(containers)` and
// `stop(containers, force)`.
class DockerProvider : public ProcessProvider {
public:
    struct Snapshot {
        std::vector<DockerContainer> containers; // the last listing, unfiltered, in the engine's order
        std::map<std::string, Date> startedAt;   // container id to its last start

        bool operator==(const Snapshot&) const = default;
    };

    // What the provider reaches outside itself; an empty member takes the real one.
    struct Dependencies {
        // The engine's socket path; by default the client's discovery over this process's environment.
        std::function<std::optional<std::string>()> discoverSocket;
        // The monitor's clock and its pause between connection attempts (ended early by `stop`).
        std::function<ContinuousClock::time_point()> now;
        std::function<void(std::chrono::milliseconds pause, std::stop_token stop)> pause;
    };

    // Reconnection pauses: the first, the longest, and how long a connection must have lasted for
    // the pauses to start again from the first.
    static constexpr std::chrono::milliseconds firstPause{1000};
    static constexpr std::chrono::milliseconds longestPause{20000};
    static constexpr std::chrono::milliseconds resetAfter{2000};

    // The stop grace period is read from `preferences` at every stop.
    DockerProvider(std::string home, Preferences preferences, Dependencies dependencies);
    // Ends the monitor and finishes `events`.
    ~DockerProvider() override;
    DockerProvider(const DockerProvider&) = delete;
    DockerProvider& operator=(const DockerProvider&) = delete;

    ProcessCategory category() const override { return ProcessCategory::docker; }
    std::string typeName() const override { return "DockerProvider"; }
    std::shared_ptr<ProviderEvents> events() const override { return events_; }

    // Never throws; the context is not used. The first call starts the monitor.
    std::vector<DetectedItem> detect(const DetectionContext& context) override;
    // The container of the item's handle. Without an engine or a handle: missingLaunchSpec;
    // the engine's errors (DockerClientError) pass through.
    void start(const DetectedItem& item) override;
    // Kills when forced, else asks the engine to stop within the grace period. Without an engine
    // or a handle: notRunning.
    void stop(const DetectedItem& item, bool force) override;

    Snapshot snapshot() const;
    // One after the other, in the given order; the first failure ends it. Without an engine:
    // launchFailed("Docker is not running").
    void start(const std::vector<std::string>& containers);
    // All at once; waits for every one, then throws the first failure. Without an engine: notRunning.
    void stop(const std::vector<std::string>& containers, bool force);

    // The items of a listing: cluster nodes left out, stopped containers only while recent or
    // while their compose project runs.
    static std::vector<DetectedItem> items(const std::vector<DockerContainer>& containers,
                                           const std::map<std::string, Date>& startedAt, const std::string& home,
                                           Date now);
    // The engine's stop time-out: the user's stop grace period in whole seconds, at least 1.
    static int stopTimeout(const Preferences& preferences);

private:
    void monitor(std::stop_token stop);
    // One connection to the event stream; true when it lasted long enough to reset the pauses.
    bool followEvents(std::stop_token stop);
    void disconnect();
    void announce();
    // Runs a start or stop, then has the next refresh list the engine whatever came of it: the
    // engine's own events of it may come late.
    void listAgainAfter(const std::function<void()>& control);
    std::optional<DockerClient> currentClient() const;
    // Stops or kills one container with a client of its own.
    void stopContainer(const DockerClient& client, const std::string& id, bool force) const;

    const std::string home_;
    const Preferences preferences_;
    const Dependencies dependencies_;
    const std::shared_ptr<ProviderEvents> events_;

    // Guards what follows; never held across a call to the engine or a wait.
    mutable std::mutex mutex_;
    std::optional<DockerClient> client_;
    std::vector<DockerContainer> containers_;
    std::map<std::string, Date> startedAt_;
    bool isStale_ = true;
    bool monitorStarted_ = false;

    // Last, so it ends before the state it uses goes.
    std::jthread monitor_;
};

} // namespace ruvo
