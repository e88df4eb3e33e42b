/*
 * Encodes and decodes the widget's group records as JSON objects, and hashes them over every field
 * so a group can serve as a key. Decoding takes isActive from the file when it is there, and
 * otherwise derives it from the member and running counts.
 */
#include "SharedState/WidgetGroup.h"

#include "Base/HashCombine.h"
#include "SharedState/WidgetJson.h"

namespace ruvo {

// The parameters take isActive before transition, but the initializer list follows the field
// order, which is the order the members are built in.
WidgetGroup::WidgetGroup(std::string id, std::string name, int64_t memberCount, int64_t runningCount, bool isActive,
                         std::optional<WidgetItem::Transition> transition)
    : id(std::move(id)), name(std::move(name)), memberCount(memberCount), runningCount(runningCount),
      transition(transition), isActive(isActive) {}

void to_json(nlohmann::json& json, const WidgetGroup& group) {
    json = nlohmann::json{
        {"id", group.id},
        {"name", group.name},
        {"memberCount", group.memberCount},
        {"runningCount", group.runningCount},
        {"isActive", group.isActive},
    };
    // The transition key is written only when there is one; on reading, a missing key gives no
    // transition.
    if (group.transition) json["transition"] = WidgetItem::rawValue(*group.transition);
}

void from_json(const nlohmann::json& json, WidgetGroup& group) {
    const auto& object = WidgetFields::object(json, "group");
    WidgetGroup out;
    out.id = WidgetFields::requiredString(object, "id");
    out.name = WidgetFields::requiredString(object, "name");
    out.memberCount = WidgetFields::requiredInteger(object, "memberCount");
    out.runningCount = WidgetFields::requiredInteger(object, "runningCount");
    out.transition = WidgetFields::optionalRawValue(object, "transition", &WidgetItem::transitionFromRaw);
    auto active = WidgetFields::optionalBool(object, "isActive");
    // For example, 3 members with 3 running is active, 3 with 2 running is not, and 0 with 0 is
    // not, because a group needs members.
    out.isActive = active ? *active : out.memberCount > 0 && out.runningCount == out.memberCount;
    group = std::move(out);
}

} // namespace ruvo

// Hashes the same six fields that the defaulted operator== compares, so equal groups hash equally.
size_t std::hash<ruvo::WidgetGroup>::operator()(const ruvo::WidgetGroup& group) const noexcept {
    return ruvo::hashValues(group.id, group.name, group.memberCount, group.runningCount, group.transition,
                            group.isActive);
}
