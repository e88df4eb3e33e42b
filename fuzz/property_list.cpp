// Property lists of Homebrew services (XML or binary), measured, then read for their label and program.

#include "FuzzSupport.h"
#include "ProcessCore/Providers/BrewService.h"
#include "ProcessCore/Providers/PropertyListGuard.h"

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = fuzz::text(data, size);
    // The guard's verdict is taken once for the bytes, and any service parsed from those bytes
    // must come from a list the guard accepts.
    const bool acceptable = PropertyListGuard::check(bytes) == PropertyListGuard::Verdict::acceptable;
    // Resolving returns the program unchanged, so the program checked is the one read from the
    // list.
    auto resolve = [](const std::string& program) { return program; };
    // Each list is parsed both unregistered and registered; the flag must come back as given.
    for (bool registered : {false, true}) {
        auto service = BrewService::parse(bytes, registered, resolve);
        if (!service) continue;
        fuzz::require(acceptable, "only a list the guard accepts is parsed");
        fuzz::require(service->isRegistered == registered, "registration is as given");
        // The formula must be non-empty and must end the label.
        fuzz::require(!service->formula.empty() && service->label.ends_with(service->formula),
                      "the formula is the label without its prefix");
        fuzz::require(!service->program.empty(), "a service has a program");
        (void)std::hash<BrewService>{}(*service);
    }
    return 0;
}
