/*
 * Converts the whole widget snapshot to and from one JSON object, delegating each list element to
 * the item, group or session conversions. Writing always emits the three lists, the date and the
 * language when set. Reading requires items and updatedAt and treats missing groups or sessions as
 * empty. empty() and hasSameContent give the blank starting value and a comparison that ignores
 * the publication time.
 */
#include "SharedState/WidgetSnapshot.h"

#include "SharedState/WidgetJson.h"

namespace ruvo {
namespace {

// A null pointer means the key was absent and gives an empty list, while a present value that is
// not an array fails. Each element is converted with its own from_json, so one bad element fails
// the whole snapshot.
template <class T>
std::vector<T> array(const nlohmann::json* value, const char* key) {
    std::vector<T> out;
    if (!value) return out;
    if (!value->is_array()) throw WidgetJson::DecodingError(std::string("\"") + key + "\": expected an array");
    // Sized once from the array's length, so the pushes below never reallocate.
    out.reserve(value->size());
    for (const auto& element : *value) out.push_back(element.get<T>());
    return out;
}

} // namespace

// Dated at the distant past, so any real publication is newer than it.
WidgetSnapshot WidgetSnapshot::empty() { return WidgetSnapshot{{}, {}, {}, std::nullopt, Date::distantPast()}; }

// Compares the four contents fields and leaves out updatedAt, so two publications that differ only
// in time count as the same.
bool WidgetSnapshot::hasSameContent(const WidgetSnapshot& other) const {
    return items == other.items && groups == other.groups && sessions == other.sessions && language == other.language;
}

void to_json(nlohmann::json& json, const WidgetSnapshot& snapshot) {
    // Built aside and moved in last: `json` may be a value still under construction, which
    // nobody destroys if encoding throws half-way.
    nlohmann::json out = nlohmann::json::object();
    // Lists are always written, as [] when empty.
    out["items"] = nlohmann::json::array();
    // Each push_back converts through the element's to_json, so a non-finite startedAt in one item
    // throws out of the whole snapshot.
    for (const auto& item : snapshot.items) out["items"].push_back(item);
    out["groups"] = nlohmann::json::array();
    for (const auto& group : snapshot.groups) out["groups"].push_back(group);
    out["sessions"] = nlohmann::json::array();
    for (const auto& session : snapshot.sessions) out["sessions"].push_back(session);
    out["updatedAt"] = WidgetJson::encodeDate(snapshot.updatedAt, "updatedAt");
    if (snapshot.language) out["language"] = *snapshot.language;
    json = std::move(out);
}

void from_json(const nlohmann::json& json, WidgetSnapshot& snapshot) {
    const auto& object = WidgetFields::object(json, "snapshot");
    WidgetSnapshot out;
    // required fails when "items" is missing, whereas optional yields null for "groups" and
    // "sessions", which array turns into empty lists.
    out.items = array<WidgetItem>(&WidgetFields::required(object, "items"), "items");
    out.groups = array<WidgetGroup>(WidgetFields::optional(object, "groups"), "groups");
    out.sessions = array<WidgetSession>(WidgetFields::optional(object, "sessions"), "sessions");
    out.language = WidgetFields::optionalString(object, "language");
    // A snapshot without a numeric "updatedAt" fails as a whole.
    out.updatedAt = WidgetJson::requiredDate(object, "updatedAt");
    snapshot = std::move(out);
}

} // namespace ruvo
