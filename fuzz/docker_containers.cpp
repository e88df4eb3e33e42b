// The engine's container list and the start time of its inspect answer.

#include "DockerClient/DockerClient.h"
#include "DockerClient/DockerContainer.h"
#include "FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = fuzz::text(data, size);

    // As the client reads a list: a body that does not decode throws the JSON library's error.
    try {
        for (const DockerContainer& container : decodeContainerList(nlohmann::json::parse(bytes))) {
            std::string name = container.name();
            size_t firstName = container.names.empty() ? 0 : container.names.front().size();
            fuzz::require(name.size() <= std::max(container.id.size(), firstName),
                          "the name comes from the names or the id");
            (void)container.isRunning();
            (void)container.composeProject();
            (void)container.composeService();
            (void)container.composeWorkingDirectory();
            auto ports = container.publishedPorts();
            fuzz::require(std::is_sorted(ports.begin(), ports.end()), "published ports ascend");
            (void)std::hash<DockerContainer>{}(container);
        }
    } catch (const nlohmann::json::exception&) {}

    if (auto date = DockerClient::parseTimestamp(bytes))
        fuzz::require(std::isfinite(date->secondsSince1970), "a start date is a finite time");
    return 0;
}
