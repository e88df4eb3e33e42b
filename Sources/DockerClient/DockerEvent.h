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
};

} // namespace ruvo
