// The preferences file. Reading never fails; setting one key keeps every other key as it was.

#include "Platform/Preferences.h"
#include "FuzzSupport.h"
#include "ProcessCore/Control/ProcessTerminator.h"
#include "Support/TemporaryFolder.h"

#include <algorithm>
#include <cmath>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(fuzz::text(data, size));
    testing::TemporaryFolder folder("ruvo-fuzz");
    Preferences preferences(folder.write("Ruvo/preferences.json", bytes));

    for (const char* key : {"stopGracePeriod", "showDockIcon", "showDesktopPanel", "planUsageHost", "language"}) {
        (void)preferences.value(key);
        (void)preferences.number(key);
        (void)preferences.boolean(key);
        (void)preferences.string(key);
    }
    double grace = ProcessTerminator::configuredGracePeriod(preferences);
    fuzz::require(std::isfinite(grace) && grace > 0, "the grace period is a positive time");

    // Values far deeper than any preference may be cut short; every other one must stay as it was.
    int depth = 0;
    auto measure = [&](int level, nlohmann::json::parse_event_t, nlohmann::json&) {
        depth = std::max(depth, level);
        return true;
    };
    nlohmann::json before = nlohmann::json::parse(bytes, measure, false);
    if (!preferences.set("showDockIcon", true)) return 0;
    nlohmann::json after = nlohmann::json::parse(testing::readFile(preferences.path()), nullptr, false);
    fuzz::require(after.is_object() && after["showDockIcon"] == true, "a set value is stored");
    if (before.is_object() && depth < 32) {
        for (const auto& [key, value] : before.items())
            if (key != "showDockIcon") fuzz::require(after.contains(key) && after[key] == value, "other keys stay");
    }
    return 0;
}
