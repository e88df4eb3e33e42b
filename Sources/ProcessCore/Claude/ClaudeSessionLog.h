#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <ranges>
#include <string>
#include <string_view>

namespace ruvo {

// What the end of a transcript says about its session. Reading never fails: lines that are not
// complete JSON objects are skipped.
struct ClaudeSessionLog {
    enum class LastTurn { userPrompt, toolResult, toolUse, reply, interrupted };

    std::optional<std::string> sessionID;
    std::optional<std::string> title;
    std::optional<std::string> lastPrompt;
    std::optional<std::string> workingDirectory;
    std::optional<LastTurn> lastTurn;

    bool operator==(const ClaudeSessionLog&) const = default;

    // The last bytes of a transcript; the first line may start anywhere inside a record.
    static ClaudeSessionLog parseTail(std::string_view bytes);

    // Any sequence of lines (strings or string views).
    template <std::ranges::input_range Lines>
    static ClaudeSessionLog parseLines(const Lines& lines) {
        ClaudeSessionLog log;
        for (const auto& line : lines) log.absorbLine(std::string_view(line));
        return log;
    }

    // A side-chain or meta record.
    static bool isAside(const nlohmann::json& record);
    // The kind of a user message with this content (null when the message has none).
    static LastTurn userTurn(const nlohmann::json& content);

private:
    void absorbLine(std::string_view line);
    void absorb(const nlohmann::json& record);
};

const char* toString(ClaudeSessionLog::LastTurn turn);

} // namespace ruvo
