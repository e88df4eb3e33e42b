/*
 * Lists the local Docker Engine's containers as detected items and starts and stops them through
 * the engine client. The first `detect` sets the client and starts a monitor thread. That thread
 * follows the event stream and marks the cached listing stale on every connection, on every
 * container event and on every disconnection. Later `detect` calls list again only when the cache
 * is stale: they copy the client out, query the engine without the lock, and merge the results
 * back under the mutex. Every start or stop marks the cache stale, whether it succeeds or throws.
 * Reconnection pauses double up to a limit and return to the first pause after a connection that
 * lasted long enough.
 */
#include "ProcessCore/Providers/DockerProvider.h"

#include "DockerClient/DockerEventStream.h"
#include "ProcessCore/Control/ProcessTerminator.h"
#include "ProcessCore/Model/PathTail.h"
#include "ProcessCore/Model/ProcessSignature.h"
#include "ProcessCore/Providers/LocalCluster.h"
#include "ProcessCore/System/Subprocess.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

namespace ruvo {
namespace {

// Stopped containers younger than this are listed even when nothing of their project runs.
constexpr double recentlyCreated = 7 * 24 * 3600;

// Fills in only the empty members, so a caller can replace any subset of the dependencies and keep
// the real ones for the rest.
DockerProvider::Dependencies completed(DockerProvider::Dependencies dependencies, const std::string& home) {
    if (!dependencies.discoverSocket)
        dependencies.discoverSocket = [home] {
            // `home` is captured by copy, so the lambda stays valid after the constructor returns.
            return DockerClient::discoverSocket(home, Subprocess::currentEnvironment());
        };
    if (!dependencies.now) dependencies.now = [] { return ContinuousClock::now(); };
    if (!dependencies.pause)
        dependencies.pause = [](std::chrono::milliseconds pause, std::stop_token stop) {
            ContinuousClock::sleep(pause, stop);
        };
    return dependencies;
}

} // namespace

// `home_` is declared before `dependencies_`, so it is already set when `completed` reads it. The
// `home` parameter itself has been moved from by then.
DockerProvider::DockerProvider(std::string home, Preferences preferences, Dependencies dependencies)
    : home_(std::move(home)), preferences_(std::move(preferences)),
      dependencies_(completed(std::move(dependencies), home_)), events_(std::make_shared<ProviderEvents>()) {}

// The monitor is joined before `finish`, so it cannot announce a change after the events have been
// finished.
DockerProvider::~DockerProvider() {
    if (monitor_.joinable()) {
        monitor_.request_stop();
        monitor_.join();
    }
    events_->finish();
}

std::vector<DetectedItem> DockerProvider::detect(const DetectionContext&) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        // `exchange` sets the flag and returns its old value, so exactly one caller sees `first`
        // even when several calls to `detect` run at once.
        first = !std::exchange(monitorStarted_, true);
    }
    if (first) {
        // Discovery runs before the lock is taken. Setting the client here lets the very first
        // refresh list the containers without waiting for the monitor to connect.
        std::optional<std::string> path = dependencies_.discoverSocket();
        std::lock_guard lock(mutex_);
        if (path) {
            client_ = DockerClient{*path};
            isStale_ = true;
        }
        monitor_ = std::jthread([this](std::stop_token stop) { monitor(stop); });
    }

    std::optional<DockerClient> client;
    std::map<std::string, Date> known;
    {
        std::lock_guard lock(mutex_);
        // The stale flag is cleared before the listing starts, so an event that arrives during the
        // listing marks the cache stale again for the next refresh. The client and the known start
        // dates are copied, so the engine is queried without the lock held.
        if (isStale_ && client_) {
            isStale_ = false;
            client = client_;
            known = startedAt_;
        }
    }
    if (client) {
        std::optional<std::vector<DockerContainer>> listed;
        try {
            listed = client->containers(true);
        } catch (...) {
            // Nothing to report: the containers are left out until a listing succeeds.
        }
        std::map<std::string, Date> found;
        if (listed) {
            // Cluster nodes too: the Kubernetes provider shows their dates.
            for (const auto& container : *listed) {
                // Only running containers whose start date is not yet known are queried, which
                // costs one query per start rather than one per refresh.
                if (!container.isRunning() || known.contains(container.id)) continue;
                try {
                    if (auto date = client->startedAt(container.id)) found.emplace(container.id, *date);
                } catch (...) {
                    // Tried again at the next listing.
                }
            }
        }
        std::lock_guard lock(mutex_);
        // The engine was lost while it answered: what it said is gone with it.
        if (client_) {
            if (!listed) {
                containers_.clear();
                // The next refresh tries again rather than hiding every container until an event.
                isStale_ = true;
            } else {
                containers_ = std::move(*listed);
                // `emplace` keeps any date that is already stored. Dates of containers no longer
                // running are then erased, so a container that restarts gets its new start date
                // fetched.
                for (auto& [id, date] : found) startedAt_.emplace(id, date);
                std::set<std::string> running;
                for (const auto& container : containers_)
                    if (container.isRunning()) running.insert(container.id);
                std::erase_if(startedAt_, [&](const auto& entry) { return !running.contains(entry.first); });
            }
        }
    }

    std::lock_guard lock(mutex_);
    // The items are rebuilt from the cache on every call, even when nothing was listed again. The
    // current time decides which stopped containers are still recent.
    return items(containers_, startedAt_, home_, Date::now());
}

void DockerProvider::start(const DetectedItem& item) {
    std::optional<DockerClient> client = currentClient();
    if (!client || !item.handle) throw ProviderError::missingLaunchSpec();
    // The lambda captures by reference; this is sound because `listAgainAfter` runs it before
    // returning.
    listAgainAfter([&] { client->start(*item.handle); });
}

void DockerProvider::stop(const DetectedItem& item, bool force) {
    std::optional<DockerClient> client = currentClient();
    if (!client || !item.handle) throw ProviderError::notRunning();
    listAgainAfter([&] { stopContainer(*client, *item.handle, force); });
}

DockerProvider::Snapshot DockerProvider::snapshot() const {
    std::lock_guard lock(mutex_);
    // The snapshot is a copy taken under the lock, so the caller can read it without holding the
    // lock.
    return Snapshot{containers_, startedAt_};
}

void DockerProvider::start(const std::vector<std::string>& containers) {
    std::optional<DockerClient> client = currentClient();
    if (!client) throw ProviderError::launchFailed("Docker is not running");
    listAgainAfter([&] {
        // The containers are started one at a time; a throw leaves the later ones unstarted, and
        // the cache is still marked stale.
        for (const auto& id : containers) client->start(id);
    });
}

void DockerProvider::stop(const std::vector<std::string>& containers, bool force) {
    std::optional<DockerClient> client = currentClient();
    if (!client) throw ProviderError::notRunning();
    std::mutex failureMutex;
    std::exception_ptr failure;
    listAgainAfter([&] {
        // Each container is stopped on its own thread. The vector of jthreads joins them all when
        // it is destroyed at the end of the lambda, so the cache is marked stale only after every
        // stop has ended.
        std::vector<std::jthread> workers;
        workers.reserve(containers.size());
        for (const auto& id : containers) {
            // Each worker gets its own copy of `id`. Only the first failure is kept, under
            // `failureMutex`; later failures are dropped.
            workers.emplace_back([&, id] {
                try {
                    stopContainer(*client, id, force);
                } catch (...) {
                    std::lock_guard lock(failureMutex);
                    if (!failure) failure = std::current_exception();
                }
            });
        }
    });
    // The failure is rethrown only after `listAgainAfter` has returned, so the cache is marked
    // stale either way.
    if (failure) std::rethrow_exception(failure);
}

std::vector<DetectedItem> DockerProvider::items(const std::vector<DockerContainer>& containers,
                                                const std::map<std::string, Date>& startedAt, const std::string& home,
                                                Date now) {
    std::vector<const DockerContainer*> candidates;
    std::set<std::string> runningProjects;
    for (const auto& container : containers) {
        // The first pass collects the candidates and the compose projects that have at least one
        // running container.
        if (LocalCluster::isClusterNode(container)) continue;
        candidates.push_back(&container);
        if (auto project = container.composeProject(); project && container.isRunning())
            runningProjects.insert(*project);
    }

    std::vector<DetectedItem> result;
    for (const DockerContainer* container : candidates) {
        const bool running = container->isRunning();
        const std::optional<std::string> project = container->composeProject();
        const std::optional<std::string> service = container->composeService();
        // Example: a stopped container created 3 days ago is listed, since 259200 is less than
        // 604800. One created 10 days ago is listed only when its project has a running container.
        const bool listed = running ||
                            now.secondsSince1970 - static_cast<double>(container->created) < recentlyCreated ||
                            (project && runningProjects.contains(*project));
        if (!listed) continue;

        const std::string name = container->name();
        DetectedItem item;
        item.signature.category = ProcessCategory::docker;
        // For project "shop" and service "db" the command is {"docker", "shop/db"}. A project
        // without a service falls back to the container's name. The item id is derived from this
        // signature.
        item.signature.command = {"docker", project ? *project + "/" + service.value_or(name) : name};
        if (auto directory = container->composeWorkingDirectory())
            item.signature.workingDirectory = homeAbbreviated(*directory, home);
        item.id = item.signature.id();
        // The title reads "db (shop)" only when both the service and the project are known;
        // otherwise it is the container's name.
        item.title = service && project ? *service + " (" + *project + ")" : name;
        item.projectName = project;
        item.commandLine = {"docker", "start", name};
        item.ports = container->publishedPorts();
        if (running) {
            // Only running containers get a start date; a stopped container keeps none even if a
            // date is still stored.
            if (auto started = startedAt.find(container->id); started != startedAt.end())
                item.startDate = started->second;
        }
        item.handle = container->id;
        item.isRunning = running;
        result.push_back(std::move(item));
    }
    return result;
}

int DockerProvider::stopTimeout(const Preferences& preferences) {
    // The terminator's reading: a usable positive number of seconds, else its default.
    return std::max(1, static_cast<int>(std::floor(ProcessTerminator::configuredGracePeriod(preferences))));
}

void DockerProvider::monitor(std::stop_token stop) {
    // With no connection that lasts, the pauses run 1000, 2000, 4000, 8000, 16000 ms, then stay at
    // 20000 ms.
    std::chrono::milliseconds delay = firstPause;
    while (!stop.stop_requested()) {
        bool reset = false;
        try {
            reset = followEvents(stop);
        } catch (...) {
            // Nothing leaves the thread; the next attempt comes after the pause.
        }
        // When a stop is requested the loop returns at once instead of pausing.
        if (stop.stop_requested()) return;
        // After a long connection the pause drops back to `firstPause`, and the next delay becomes
        // 2000 ms.
        const std::chrono::milliseconds pause = reset ? firstPause : delay;
        dependencies_.pause(pause, stop);
        delay = std::min(pause * 2, longestPause);
    }
}

bool DockerProvider::followEvents(std::stop_token stop) {
    std::optional<std::string> path = dependencies_.discoverSocket();
    if (!path) {
        // Without a socket, the client and cache are cleared only if a client is still set, so
        // repeated failed attempts do not announce a change every time.
        if (currentClient()) disconnect();
        return false;
    }
    // Counted from before the request: podman sends the response head only with the first event,
    // so a quiet engine would otherwise never count as connected.
    const ContinuousClock::time_point connected = dependencies_.now();
    DockerClient client{*path};
    {
        std::lock_guard lock(mutex_);
        // The new client is stored and the cache marked stale before the stream is opened, so the
        // next refresh lists at once.
        client_ = client;
        isStale_ = true;
    }
    announce();
    try {
        std::unique_ptr<DockerEventStream> stream = client.events();
        // The loop runs until `next` returns nothing. Only events that change containers mark the
        // cache stale.
        while (std::optional<DockerEvent> event = stream->next(stop)) {
            if (!event->changesContainers()) continue;
            {
                std::lock_guard lock(mutex_);
                isStale_ = true;
            }
            announce();
        }
    } catch (...) {
        // The stream's error only means the engine is gone.
    }
    // When a stop was requested, the client and cache are left as they are for the destructor.
    if (stop.stop_requested()) return false;
    disconnect();
    // True when the connection lasted more than 2000 ms, counted from before the request.
    return dependencies_.now() - connected > resetAfter;
}

void DockerProvider::disconnect() {
    {
        std::lock_guard lock(mutex_);
        // Once `client_` is empty, a `detect` that is still running drops its results, and start
        // and stop throw until the monitor connects again.
        client_.reset();
        containers_.clear();
        startedAt_.clear();
    }
    announce();
}

void DockerProvider::announce() { events_->send(ProviderEvent::changed); }

void DockerProvider::listAgainAfter(const std::function<void()>& control) {
    // Marked stale in both outcomes; on failure the exception is rethrown after the mark.
    auto markStale = [this] {
        std::lock_guard lock(mutex_);
        isStale_ = true;
    };
    try {
        control();
    } catch (...) {
        markStale();
        throw;
    }
    markStale();
}

std::optional<DockerClient> DockerProvider::currentClient() const {
    std::lock_guard lock(mutex_);
    return client_;
}

void DockerProvider::stopContainer(const DockerClient& client, const std::string& id, bool force) const {
    // When forced, the container is killed at once; otherwise the engine stops it within the grace
    // period, which is read from the preferences at each call.
    if (force)
        client.kill(id);
    else
        client.stop(id, stopTimeout(preferences_));
}

} // namespace ruvo
