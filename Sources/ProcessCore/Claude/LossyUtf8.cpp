/*
 * Turns any bytes into valid UTF-8, replacing each maximal invalid subpart with U+FFFD.
 * sequenceLength checks one position against the well-formed ranges, the lead byte narrowing the
 * second byte's range; decodeUtf8Lossy scans first without copying and builds a new string only
 * from the first fault on.
 */
#include "ProcessCore/Claude/LossyUtf8.h"

#include <cstdint>

namespace ruvo {
namespace {

// Length of the valid sequence at `i`, or the length of the maximal invalid subpart as a negative number.
int sequenceLength(const unsigned char* s, size_t size, size_t i) {
    unsigned char b = s[i];
    if (b < 0x80) return 1;
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b == 0xE0) {
        need = 2, lo = 0xA0;
    } else if (b >= 0xE1 && b <= 0xEC) {
        need = 2;
    } else if (b == 0xED) {
        need = 2, hi = 0x9F;
    } else if (b >= 0xEE && b <= 0xEF) {
        need = 2;
    } else if (b == 0xF0) {
        need = 3, lo = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
        need = 3;
    } else if (b == 0xF4) {
        need = 3, hi = 0x8F;
    } else {
        // C0, C1, F5 to FF and lone continuation bytes are each a one-byte invalid part.
        return -1;
    }
    for (int k = 1; k <= need; ++k) {
        // A sequence cut off by the end is one invalid part: E2 82 at the end returns -2, giving
        // one replacement.
        if (i + k >= size) return -k;
        unsigned char c = s[i + k];
        if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) return -k;
    }
    return need + 1;
}

} // namespace

std::string decodeUtf8Lossy(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t size = bytes.size();
    size_t i = 0;
    // Most input is valid: only copy once the first fault is found.
    while (i < size) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        int n = sequenceLength(s, size, i);
        if (n < 0) break;
        i += static_cast<size_t>(n);
    }
    if (i == size) return std::string(bytes);
    std::string out(bytes.substr(0, i));
    out.reserve(size + 16);
    while (i < size) {
        int n = s[i] < 0x80 ? 1 : sequenceLength(s, size, i);
        if (n > 0) {
            out.append(bytes.substr(i, static_cast<size_t>(n)));
            i += static_cast<size_t>(n);
        } else {
            out += "\xEF\xBF\xBD";
            i += static_cast<size_t>(-n);
        }
    }
    return out;
}

} // namespace ruvo
