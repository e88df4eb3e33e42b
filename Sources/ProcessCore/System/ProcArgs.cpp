#include "ProcessCore/System/ProcArgs.h"

#include "Base/Utf8.h"
#include "ProcessCore/System/LibProc.h"

#include <cstdint>
#include <cstring>

namespace ruvo {

namespace {

// The string at `cursor` up to the next zero byte or the end; the cursor moves past the zero byte.
std::optional<std::string_view> readString(std::span<const char> bytes, size_t& cursor) {
    if (cursor >= bytes.size()) return std::nullopt;
    const char* start = bytes.data() + cursor;
    size_t available = bytes.size() - cursor;
    const void* zero = std::memchr(start, 0, available);
    size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - start) : available;
    cursor += length + 1;
    return std::string_view(start, length);
}

// Environment strings from `cursor` on: an empty string ends them; one without "=" after its
// first character is skipped; a later key replaces an earlier one.
void readEnvironment(std::span<const char> bytes, size_t cursor, const ProcArgs::KeySet* keep,
                     std::map<std::string, std::string>& environment) {
    while (cursor < bytes.size()) {
        auto entry = readString(bytes, cursor);
        if (!entry || entry->empty()) break;
        size_t equals = entry->find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        std::string_view key = entry->substr(0, equals);
        // Kept keys are plain text, so the raw bytes can be compared before decoding.
        if (keep && !keep->contains(key)) continue;
        environment.insert_or_assign(Utf8::repaired(key), Utf8::repaired(entry->substr(equals + 1)));
    }
}

} // namespace

std::optional<ProcArgs> ProcArgs::parse(std::span<const char> bytes) {
    if (bytes.data() == nullptr || bytes.size() < 4) return std::nullopt;
    int32_t count = 0;
    std::memcpy(&count, bytes.data(), sizeof count);
    if (count < 0) return std::nullopt;
    size_t cursor = 4;
    auto path = readString(bytes, cursor);
    if (!path) return std::nullopt;
    ProcArgs result;
    result.executablePath = Utf8::repaired(*path);
    while (cursor < bytes.size() && bytes[cursor] == 0) ++cursor;
    for (int32_t i = 0; i < count; ++i) {
        auto argument = readString(bytes, cursor);
        if (!argument) break;
        result.arguments.push_back(Utf8::repaired(*argument));
    }
    readEnvironment(bytes, cursor, nullptr, result.environment);
    return result;
}

std::vector<std::string> ProcArgs::argumentsFromCommandLine(std::span<const char> bytes) {
    std::vector<std::string> arguments;
    size_t cursor = 0;
    while (auto argument = readString(bytes, cursor)) arguments.push_back(Utf8::repaired(*argument));
    return arguments;
}

std::map<std::string, std::string> ProcArgs::environmentFrom(std::span<const char> bytes, const KeySet* keep) {
    std::map<std::string, std::string> environment;
    readEnvironment(bytes, 0, keep, environment);
    return environment;
}

} // namespace ruvo
