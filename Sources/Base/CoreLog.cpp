#include "Base/CoreLog.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace ruvo::CoreLog {
namespace {

std::mutex& mutex() {
    static std::mutex instance;
    return instance;
}

Handler& current() {
    static Handler instance;
    return instance;
}

// One line on standard error; control characters are escaped, so a message cannot start a line of its own.
void toStandardError(std::string_view message) {
    std::string line;
    line.reserve(message.size() + 1);
    for (char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static constexpr char digits[] = "0123456789abcdef";
            line += "\\x";
            line += digits[byte >> 4];
            line += digits[byte & 0xF];
        } else {
            line += c;
        }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

Handler setHandler(Handler handler) {
    std::lock_guard lock(mutex());
    return std::exchange(current(), std::move(handler));
}

void warning(std::string_view message) noexcept {
    std::lock_guard lock(mutex());
    try {
        if (current()) return current()(message);
    } catch (...) {
        // A handler that fails loses no line: it goes where it would have gone without one.
    }
    try {
        toStandardError(message);
    } catch (...) {}
}

} // namespace ruvo::CoreLog
