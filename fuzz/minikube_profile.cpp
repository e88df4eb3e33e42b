// minikube's profile files, and the arguments of the virtual machines it runs.

#include "FuzzSupport.h"
#include "ProcessCore/Providers/MinikubeProfile.h"
#include "ProcessCore/System/ProcArgs.h"

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = fuzz::text(data, size);
    // The profile is parsed under the fixed name "dev"; a parsed profile must carry a non-empty
    // name.
    if (auto profile = MinikubeProfile::parse(bytes, "dev")) {
        fuzz::require(!profile->name.empty(), "a profile has a name");
        (void)profile->runsInDocker();
        (void)profile->runsAsUserVM();
        (void)std::hash<MinikubeProfile>{}(*profile);
    }
    // The same bytes are read as a command-line block; a profile named in those arguments has its
    // node suffix stripped, and the raw bytes are stripped too, where only a crash would count.
    auto arguments = ProcArgs::argumentsFromCommandLine(std::span<const char>(bytes.data(), bytes.size()));
    if (auto name = MinikubeProfile::profile(arguments)) (void)MinikubeProfile::stripNodeSuffix(*name);
    (void)MinikubeProfile::stripNodeSuffix(bytes);
    return 0;
}
