/*
 * Checks UTF-8 and repairs it by replacing each maximal ill-formed subpart with one U+FFFD.
 * sequenceAt sizes one sequence from its lead byte, validPrefix scans with it up to the first
 * fault, and isValid and repaired both start from that prefix, repaired then going on sequence by
 * sequence.
 */
#include "Base/Utf8.h"

#include <cstddef>

namespace ruvo::Utf8 {
namespace {

// Length of the well-formed sequence at `i`, or minus the length of its maximal ill-formed subpart.
std::ptrdiff_t sequenceAt(std::string_view bytes, size_t i) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) return 1;
    int need;
    // Only the first continuation byte gets a narrowed range: E0 needs A0–BF (no overlongs), ED
    // 80–9F (no surrogates), F0 90–BF, F4 80–8F (nothing past U+10FFFF).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead == 0xE0) {
        need = 2, low = 0xA0;
    } else if (lead == 0xED) {
        need = 2, high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        need = 2;
    } else if (lead == 0xF0) {
        need = 3, low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        need = 3;
    } else if (lead == 0xF4) {
        need = 3, high = 0x8F;
    } else {
        // Bytes 80–C1 and F5–FF cannot begin a sequence, so the one byte is its own ill-formed
        // subpart.
        return -1;
    }
    for (int k = 1; k <= need; ++k) {
        // A sequence cut off by the end returns -k, covering the lead and the k-1 good bytes
        // before it; E2 82 at the end gives -2.
        if (i + static_cast<size_t>(k) >= bytes.size()) return -k;
        auto next = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
        // The byte that broke the sequence is not counted: E2 41 gives -1, so 41 is read next as
        // ASCII.
        if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return -k;
    }
    return need + 1;
}

// Length of the longest valid prefix.
size_t validPrefix(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::ptrdiff_t n = sequenceAt(bytes, i);
        if (n < 0) break;
        i += static_cast<size_t>(n);
    }
    return i;
}

} // namespace

bool isValid(std::string_view bytes) { return validPrefix(bytes) == bytes.size(); }

std::string repaired(std::string_view bytes) {
    // Most input is valid: copy once, and only start over from the first fault.
    size_t i = validPrefix(bytes);
    if (i == bytes.size()) return std::string(bytes);
    std::string out(bytes.substr(0, i));
    out.reserve(bytes.size() + 16);
    while (i < bytes.size()) {
        std::ptrdiff_t n = sequenceAt(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, static_cast<size_t>(n)));
            i += static_cast<size_t>(n);
        } else {
            out.append(replacementCharacter);
            // Only the ill-formed subpart is skipped, so decoding resumes at the byte that broke
            // it.
            i += static_cast<size_t>(-n);
        }
    }
    return out;
}

} // namespace ruvo::Utf8
