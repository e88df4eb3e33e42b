// Lines of the engine's event stream.

#include "DockerClient/DockerEvent.h"
#include "FuzzSupport.h"

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (std::string_view line : fuzz::split(fuzz::text(data, size), "\n")) (void)DockerEvent::decode(line);
    return 0;
}
