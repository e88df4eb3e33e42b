/*
 * Copies ASCII letters and digits, plus any ASCII character the caller lists in keptPunctuation,
 * and writes every other byte as "%XX" from the hex table.
 */
#include "Base/PercentEncoding.h"

namespace ruvo::PercentEncoding {

std::string encoded(std::string_view text, std::string_view keptPunctuation) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    (byte < 0x80 && keptPunctuation.find(c) != std::string_view::npos);
        if (kept) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0xF]);
        }
    }
    return out;
}

} // namespace ruvo::PercentEncoding
