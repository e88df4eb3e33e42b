/*
 * Copies the title byte by byte, turning each C0 control byte or DEL into a space and each
 * two-byte C1 sequence into a single space.
 */
#include "ProcessCore/Model/PrintableTitle.h"

namespace ruvo {

std::string printableTitle(std::string_view title) {
    std::string out;
    out.reserve(title.size());
    for (size_t i = 0; i < title.size(); ++i) {
        const auto byte = static_cast<unsigned char>(title[i]);
        if (byte < 0x20 || byte == 0x7F) {
            out += ' ';
        } else if (byte == 0xC2 && i + 1 < title.size() && static_cast<unsigned char>(title[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(title[i + 1]) <= 0x9F) {
            // U+0080 to U+009F: two bytes, one character.
            out += ' ';
            // Skips the C1 sequence's second byte so that it is not copied on its own.
            ++i;
        } else {
            out += title[i];
        }
    }
    return out;
}

} // namespace ruvo
