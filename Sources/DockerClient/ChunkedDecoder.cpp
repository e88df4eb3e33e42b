/*
 * Decodes an HTTP chunked body piece by piece. Each feed walks the input as a size line, then
 * data, then a two-byte terminator, appending data to the output as it arrives. Where a chunk
 * stands between calls lives in remaining and expectingTerminator. Only the bytes of an incomplete
 * size line or terminator wait in buffer. A size that fails to parse, or is zero or negative,
 * marks the body finished, and later input is dropped.
 */
#include "DockerClient/ChunkedDecoder.h"

#include "Base/LineText.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace ruvo {
namespace {

// Hexadecimal with an optional sign; absent when empty, not hexadecimal or out of range.
std::optional<int64_t> parseHex(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    // A negative value may reach one past the int64 maximum, which is the magnitude of the int64
    // minimum.
    const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                                    : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Checked before multiplying, so value * 16 + digit never passes limit.
        if (value > (limit - static_cast<uint64_t>(digit)) / 16) return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    // Written as -(value - 1) - 1 so that a magnitude of 2^63 yields the int64 minimum without
    // negating a value out of range.
    if (negative) return value == 0 ? 0 : -static_cast<int64_t>(value - 1) - 1;
    return static_cast<int64_t>(value);
}

// The size text is the first non-empty piece before any ";" (chunk extensions are ignored).
std::string_view sizeText(std::string_view line) {
    size_t start = 0;
    // Empty pieces before a ';' are skipped: ";a;x" gives "a". A line of only semicolons is
    // returned whole, and it then fails to parse and ends the body.
    while (start <= line.size()) {
        size_t end = line.find(';', start);
        if (end == std::string_view::npos) end = line.size();
        if (end > start) return line.substr(start, end - start);
        start = end + 1;
    }
    return line;
}

} // namespace

std::string ChunkedDecoder::feed(std::string_view input) {
    std::string output;
    feed(input, output);
    return output;
}

void ChunkedDecoder::feed(std::string_view input, std::string& output) {
    if (finished) {
        buffer.clear();
        return;
    }
    // Input goes through `buffer` only when an unfinished piece waits there.
    bool buffered = !buffer.empty();
    if (buffered) buffer.append(input);
    std::string_view data = buffered ? std::string_view(buffer) : input;
    size_t at = 0;
    while (true) {
        if (expectingTerminator) {
            // With fewer than two bytes left it waits for more; the terminator's bytes are skipped
            // without checking their value.
            if (data.size() - at < 2) break;
            at += 2;
            expectingTerminator = false;
        }
        if (remaining == 0) {
            size_t lineEnd = data.find("\r\n", at);
            if (lineEnd == std::string_view::npos) break;
            std::string_view line = data.substr(at, lineEnd - at);
            at = lineEnd + 2;
            std::optional<int64_t> size = parseHex(trimmingSpacesAndTabs(sizeText(line)));
            if (!size || *size <= 0) {
                finished = true;
                break;
            }
            remaining = *size;
        }
        // A size line with nothing after it stops here with remaining set, so the next feed
        // resumes inside the chunk.
        if (at == data.size()) break;
        size_t available = data.size() - at;
        size_t count = static_cast<uint64_t>(remaining) < available ? static_cast<size_t>(remaining) : available;
        output.append(data.substr(at, count));
        at += count;
        remaining -= static_cast<int64_t>(count);
        // The chunk goes on past this input; its rest is copied at the next feed.
        if (remaining > 0) break;
        expectingTerminator = true;
    }
    // Data is always copied out, so any tail kept aside is only part of a size line or terminator.
    // Buffered input drops what was read; unbuffered input keeps its unread tail.
    if (finished)
        buffer.clear();
    else if (buffered)
        buffer.erase(0, at);
    else
        buffer.assign(input.substr(at));
}

} // namespace ruvo
