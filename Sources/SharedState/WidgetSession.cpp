#include "SharedState/WidgetSession.h"

#include "SharedState/WidgetJson.h"

#include <cstdint>

namespace ruvo {
namespace {

bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t length;
        uint32_t point;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2, point = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, point = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, point = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = point << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and points past U+10FFFF.
        if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF)) ||
            (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The characters a URL path may carry unescaped.
bool isPathAllowed(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!$&'()*+,-./:=@_~").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

std::string_view WidgetSession::rawValue(State state) {
    switch (state) {
    case State::working: return "working";
    case State::needsApproval: return "needsApproval";
    case State::waitingForInput: return "waitingForInput";
    }
    return "working";
}

std::optional<WidgetSession::State> WidgetSession::stateFromRaw(std::string_view raw) {
    if (raw == "working") return State::working;
    if (raw == "needsApproval") return State::needsApproval;
    if (raw == "waitingForInput") return State::waitingForInput;
    return std::nullopt;
}

std::optional<std::string> WidgetSession::url() const {
    if (!isValidUtf8(id)) return std::nullopt;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "ruvo://session/";
    for (char ch : id) {
        auto c = static_cast<unsigned char>(ch);
        if (isPathAllowed(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

void to_json(nlohmann::json& json, const WidgetSession& session) {
    json = nlohmann::json{
        {"id", session.id},
        {"title", session.title},
        {"project", session.project},
        {"state", WidgetSession::rawValue(session.state)},
    };
}

void from_json(const nlohmann::json& json, WidgetSession& session) {
    const auto& object = WidgetJson::object(json);
    WidgetSession out;
    out.id = WidgetJson::requiredString(object, "id");
    out.title = WidgetJson::requiredString(object, "title");
    out.project = WidgetJson::requiredString(object, "project");
    std::string raw = WidgetJson::requiredString(object, "state");
    auto state = WidgetSession::stateFromRaw(raw);
    if (!state) throw WidgetJson::DecodingError("\"state\": unknown value \"" + raw + "\"");
    out.state = *state;
    session = std::move(out);
}

} // namespace ruvo

size_t std::hash<ruvo::WidgetSession>::operator()(const ruvo::WidgetSession& session) const noexcept {
    std::hash<std::string> text;
    size_t seed = text(session.id);
    seed = seed * 31 + text(session.title);
    seed = seed * 31 + text(session.project);
    seed = seed * 31 + static_cast<size_t>(session.state);
    return seed;
}
