#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// One line of the engine's event stream; any JSON object is an event.
struct DockerEvent {
    std::optional<std::string> action; // "Action"
    std::optional<std::string> id;     // "id"

    // Absent when the line is not a JSON object or a key holds another type than text or null.
    static std::optional<DockerEvent> decode(std::string_view line);

    // Whether the action can change what a container listing shows: Docker's create, start, restart,
    // die, stop, kill, destroy, pause, unpause, rename, update and oom, and podman's names for its
    // own steps of the same changes. Exec, health, attach and mount events are not.
    bool changesContainers() const;
};

} // namespace ruvo
