/*
 * Implements the widget's session records: mapping each state to and from its raw text, building
 * the session's link URL, JSON conversion, and a hash over every field. Decoding requires all four
 * keys and fails on a state text outside the three known ones.
 */
#include "SharedState/WidgetSession.h"

#include "Base/HashCombine.h"
#include "Base/PercentEncoding.h"
#include "Base/Utf8.h"
#include "SharedState/WidgetJson.h"

namespace ruvo {

std::string_view WidgetSession::rawValue(State state) {
    // The switch has no default, so adding an enumerator without a case here draws a compiler
    // warning rather than silently mapping it.
    switch (state) {
    case State::working: return "working";
    case State::needsApproval: return "needsApproval";
    case State::waitingForInput: return "waitingForInput";
    }
    // Reached only for a value outside the three enumerators, which falls back to the text of the
    // default state.
    return "working";
}

std::optional<WidgetSession::State> WidgetSession::stateFromRaw(std::string_view raw) {
    if (raw == "working") return State::working;
    if (raw == "needsApproval") return State::needsApproval;
    if (raw == "waitingForInput") return State::waitingForInput;
    return std::nullopt;
}

std::optional<std::string> WidgetSession::url() const {
    // An id that is not valid UTF-8 gets no link at all, rather than one encoded from stray bytes.
    if (!Utf8::isValid(id)) return std::nullopt;
    return "ruvo://session/" + PercentEncoding::encoded(id, PercentEncoding::pathPunctuation);
}

void to_json(nlohmann::json& json, const WidgetSession& session) {
    json = nlohmann::json{
        {"id", session.id},
        {"title", session.title},
        {"project", session.project},
        {"state", WidgetSession::rawValue(session.state)},
    };
}

// Fields are gathered in a local and assigned at the end, so a missing key or unknown state leaves
// `session` unchanged.
void from_json(const nlohmann::json& json, WidgetSession& session) {
    const auto& object = WidgetFields::object(json, "session");
    WidgetSession out;
    out.id = WidgetFields::requiredString(object, "id");
    out.title = WidgetFields::requiredString(object, "title");
    out.project = WidgetFields::requiredString(object, "project");
    out.state = WidgetFields::requiredRawValue(object, "state", &WidgetSession::stateFromRaw);
    session = std::move(out);
}

} // namespace ruvo

// Covers all four fields that operator== compares, keeping equal sessions at equal hashes.
size_t std::hash<ruvo::WidgetSession>::operator()(const ruvo::WidgetSession& session) const noexcept {
    return ruvo::hashValues(session.id, session.title, session.project, session.state);
}
