/*
 * Reads a Claude Code transcript, which holds one JSON object per line, and keeps what its latest
 * records say. parseTail repairs the bytes to valid UTF-8, splits them at newlines and hands each
 * line to absorbLine. absorbLine parses without exceptions and drops anything that is not an
 * object. absorb then overwrites fields record by record, so later records win and the result
 * describes the end of the transcript. User and assistant records set lastTurn, but side-chain and
 * meta records are ignored.
 */
#include "ProcessCore/Claude/ClaudeSessionLog.h"

#include "Base/Utf8.h"

namespace ruvo {
namespace {

using nlohmann::json;

// A user message whose text starts with this counts as an interrupted turn.
constexpr std::string_view interruptionPrefix = "[Request interrupted";

// Null when the key is absent, which lets callers tell a missing member from a JSON null.
const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Also null when the member exists but is not a string.
const std::string* stringMember(const json& object, const char* key) {
    const json* value = member(object, key);
    return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

bool isArrayOfObjects(const json& value) {
    if (!value.is_array()) return false;
    for (const auto& element : value)
        if (!element.is_object()) return false;
    return true;
}

// Elements without a string "type" are passed over, not rejected.
bool hasElementOfType(const json& array, std::string_view type) {
    for (const auto& element : array)
        if (const std::string* t = stringMember(element, "type"); t && *t == type) return true;
    return false;
}

} // namespace

ClaudeSessionLog ClaudeSessionLog::parseTail(std::string_view bytes) {
    // A tail can begin in the middle of a character or a record. Repairing the bytes keeps invalid
    // UTF-8 away from the parser, and a cut first line then fails to parse and is skipped.
    std::string text = Utf8::repaired(bytes);
    ClaudeSessionLog log;
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty()) log.absorbLine(line);
        // A final piece without a newline is still absorbed before the loop ends.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return log;
}

void ClaudeSessionLog::absorbLine(std::string_view line) {
    // Only lines whose first byte is '{' reach the parser, so a line with leading whitespace is
    // skipped without parsing.
    if (line.empty() || line.front() != '{') return;
    // Passing false makes a parse error return a discarded value instead of throwing.
    json record = json::parse(line, nullptr, false);
    if (record.is_discarded() || !record.is_object()) return;
    absorb(record);
}

bool ClaudeSessionLog::isAside(const json& record) {
    // Only a JSON true counts; the string "true" or the number 1 does not.
    auto isTrue = [&](const char* key) {
        const json* value = member(record, key);
        return value && value->is_boolean() && value->get<bool>();
    };
    return isTrue("isSidechain") || isTrue("isMeta");
}

ClaudeSessionLog::LastTurn ClaudeSessionLog::userTurn(const json& content) {
    // With array content, any tool_result element decides the kind at once. Otherwise the text
    // pieces are joined and tested for the prefix, so [{"type":"text","text":"[Request interrupted
    // by user]"}] gives interrupted.
    if (isArrayOfObjects(content)) {
        if (hasElementOfType(content, "tool_result")) return LastTurn::toolResult;
        std::string joined;
        for (const auto& element : content)
            if (const std::string* text = stringMember(element, "text")) joined += *text;
        return joined.starts_with(interruptionPrefix) ? LastTurn::interrupted : LastTurn::userPrompt;
    }
    if (content.is_string())
        return content.get_ref<const std::string&>().starts_with(interruptionPrefix) ? LastTurn::interrupted
                                                                                     : LastTurn::userPrompt;
    // Null, numbers, objects and arrays holding a non-object all fall back to userPrompt.
    return LastTurn::userPrompt;
}

void ClaudeSessionLog::absorb(const json& record) {
    // sessionId and cwd are taken from records of any type; an empty cwd is ignored so it cannot
    // erase an earlier one.
    if (const std::string* id = stringMember(record, "sessionId")) sessionID = *id;
    if (const std::string* cwd = stringMember(record, "cwd"); cwd && !cwd->empty()) workingDirectory = *cwd;
    const std::string* type = stringMember(record, "type");
    if (!type) return;

    if (*type == "ai-title") {
        // The first key present decides. If it holds an empty or non-string value, the later keys
        // are not tried and the title stays as it was.
        for (const char* key : {"aiTitle", "customTitle", "title"}) {
            const json* value = member(record, key);
            if (!value) continue;
            if (value->is_string() && !value->get_ref<const std::string&>().empty()) title = value->get<std::string>();
            break;
        }
    } else if (*type == "last-prompt") {
        if (const std::string* prompt = stringMember(record, "lastPrompt"); prompt && !prompt->empty())
            lastPrompt = *prompt;
    } else if (*type == "user") {
        if (isAside(record)) return;
        const json* message = member(record, "message");
        if (!message || !message->is_object()) return;
        // Never a copy of the content: copying recurses once per level, and a transcript may nest deeply.
        static const json none;
        // A message without content is judged on the shared null value, which gives userPrompt.
        const json* content = member(*message, "content");
        lastTurn = userTurn(content ? *content : none);
    } else if (*type == "assistant") {
        if (isAside(record)) return;
        const json* message = member(record, "message");
        if (!message || !message->is_object()) return;
        // A tool_use stop reason decides at once; otherwise the content is searched for tool_use
        // elements, so an assistant record always ends as toolUse or reply.
        if (const std::string* stop = stringMember(*message, "stop_reason"); stop && *stop == "tool_use") {
            lastTurn = LastTurn::toolUse;
            return;
        }
        const json* content = member(*message, "content");
        bool asksForTool = content && isArrayOfObjects(*content) && hasElementOfType(*content, "tool_use");
        lastTurn = asksForTool ? LastTurn::toolUse : LastTurn::reply;
    }
}

const char* toString(ClaudeSessionLog::LastTurn turn) {
    switch (turn) {
    case ClaudeSessionLog::LastTurn::userPrompt: return "userPrompt";
    case ClaudeSessionLog::LastTurn::toolResult: return "toolResult";
    case ClaudeSessionLog::LastTurn::toolUse: return "toolUse";
    case ClaudeSessionLog::LastTurn::reply: return "reply";
    case ClaudeSessionLog::LastTurn::interrupted: return "interrupted";
    }
    // Reached only for a value outside the five enumerators.
    return "userPrompt";
}

} // namespace ruvo
