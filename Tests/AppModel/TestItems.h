#pragma once

#include "ProcessCore/Model/DetectedItem.h"

#include <optional>
#include <string>
#include <vector>

namespace ruvo::testing {

// A running, startable item of the category whose command, folder and title are `name`.
inline DetectedItem makeItem(const std::string& name, const ProcessCategory& category = ProcessCategory::server,
                             int32_t pid = 4242, std::vector<uint16_t> ports = {},
                             std::optional<Date> startDate = std::nullopt) {
    return DetectedItem(
        ProcessSignature{category, {name}, "~/" + name}, name, std::nullopt, {name}, std::move(ports), startDate,
        ProcessReference{pid, Date{1'600'000'000}}, {ProcessReference{pid, Date{1'600'000'000}}}, std::nullopt,
        LaunchSpec{name, "/tmp/" + name, {}, std::nullopt}, std::nullopt, "ListeningServerProvider", true);
}

// A running item like `makeItem`'s, but with no way to start it again.
inline DetectedItem unstartable(const std::string& name) {
    auto item = makeItem(name);
    item.launch.reset();
    return item;
}

// The same item once it has ended.
inline DetectedItem stopped(DetectedItem item) {
    item.isRunning = false;
    item.members.clear();
    item.root.reset();
    return item;
}

} // namespace ruvo::testing
