/*
 * Converts the widget's item records to and from JSON objects and hashes them over every field.
 * Required text and flag fields always appear, while transition, port and start time are written
 * only when set and read back as absent when their key is missing. Decoding builds a separate
 * record and fails as a whole on any bad field.
 */
#include "SharedState/WidgetItem.h"

#include "Base/HashCombine.h"
#include "SharedState/WidgetJson.h"

namespace ruvo {

WidgetItem::WidgetItem(std::string id, std::string title, std::string category, bool isRunning,
                       std::optional<Transition> transition, std::optional<uint16_t> port,
                       std::optional<Date> startedAt)
    : id(std::move(id)), title(std::move(title)), category(std::move(category)), isRunning(isRunning),
      transition(transition), port(port), startedAt(startedAt) {}

// Only Transition::starting gives "starting"; every other value gives "stopping".
std::string_view WidgetItem::rawValue(Transition transition) {
    return transition == Transition::starting ? "starting" : "stopping";
}

std::optional<WidgetItem::Transition> WidgetItem::transitionFromRaw(std::string_view raw) {
    if (raw == "starting") return Transition::starting;
    if (raw == "stopping") return Transition::stopping;
    return std::nullopt;
}

void to_json(nlohmann::json& json, const WidgetItem& item) {
    // Built aside and moved in last: `json` may be a value still under construction, which
    // nobody destroys if encoding throws half-way.
    nlohmann::json out{
        {"id", item.id},
        {"title", item.title},
        {"category", item.category},
        {"isRunning", item.isRunning},
    };
    // Absent optionals are left out of the object rather than written as null, which keeps reading
    // symmetric with optionalRawValue and optional.
    if (item.transition) out["transition"] = WidgetItem::rawValue(*item.transition);
    if (item.port) out["port"] = *item.port;
    // encodeDate throws for a non-finite start time, before `json` is touched.
    if (item.startedAt) out["startedAt"] = WidgetJson::encodeDate(*item.startedAt, "startedAt");
    json = std::move(out);
}

// Every field lands in a local that is moved into `item` only after all fields succeeded, so a
// throw leaves `item` unchanged.
void from_json(const nlohmann::json& json, WidgetItem& item) {
    const auto& object = WidgetFields::object(json, "item");
    WidgetItem out;
    out.id = WidgetFields::requiredString(object, "id");
    out.title = WidgetFields::requiredString(object, "title");
    out.category = WidgetFields::requiredString(object, "category");
    out.isRunning = WidgetFields::requiredBool(object, "isRunning");
    out.transition = WidgetFields::optionalRawValue(object, "transition", &WidgetItem::transitionFromRaw);
    // The value is read with bounds 0 to 65535, the whole range of uint16_t, before the cast
    // narrows it.
    if (const auto* port = WidgetFields::optional(object, "port"))
        out.port = static_cast<uint16_t>(WidgetFields::integer(*port, "port", 0, 65535));
    out.startedAt = WidgetJson::optionalDate(object, "startedAt");
    item = std::move(out);
}

} // namespace ruvo

// Hashes every field that operator== compares, with startedAt reduced to its secondsSince1970, so
// an absent date stays an empty optional.
size_t std::hash<ruvo::WidgetItem>::operator()(const ruvo::WidgetItem& item) const noexcept {
    std::optional<double> startedAt;
    if (item.startedAt) startedAt = item.startedAt->secondsSince1970;
    return ruvo::hashValues(item.id, item.title, item.category, item.isRunning, item.transition, item.port, startedAt);
}
