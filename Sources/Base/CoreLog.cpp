#include "Base/CoreLog.h"

#include "Base/Utf8.h"

#include <cstdio>
#include <mutex>

namespace ruvo::CoreLog {
namespace {

std::mutex& sinkMutex() {
    static std::mutex instance;
    return instance;
}

Sink& currentSink() {
    static Sink instance;
    return instance;
}

} // namespace

void setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}

void warning(std::string_view line) {
    Sink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = currentSink();
    }
    // Called without the lock, so a sink may log or replace itself.
    if (sink) {
        sink(line);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

std::string quoted(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string repaired = Utf8::repaired(text);
    std::string out = "\"";
    out.reserve(repaired.size() + 2);
    for (char c : repaired) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace ruvo::CoreLog
