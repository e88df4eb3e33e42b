/*
 * Decodes the bytes of an _XSETTINGS_SETTINGS property into XSettings. Reader walks the bytes with
 * an offset and returns nothing instead of reading past the end, so each field read in parse also
 * checks the bounds. parse takes the byte order from the first byte, then reads a serial, a count
 * and that many entries, each holding a kind, a name, the serial of its last change and a value.
 */
#include "WindowSystem/XSettings.h"

namespace ruvo {
namespace {

// Reads the format's fields in its byte order, never past the end.
class Reader {
public:
    // The span is not copied; the bytes must outlive the reader.
    Reader(std::span<const std::byte> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    std::size_t left() const { return bytes_.size() - offset_; }

    bool skip(std::size_t count) {
        if (count > left()) return false;
        offset_ += count;
        return true;
    }

    template <typename Unsigned>
    std::optional<Unsigned> number() {
        if (sizeof(Unsigned) > left()) return std::nullopt;
        Unsigned value = 0;
        for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
            auto byte = Unsigned(std::to_integer<std::uint8_t>(bytes_[offset_ + i]));
            std::size_t shift = 8 * (bigEndian_ ? sizeof(Unsigned) - 1 - i : i);
            value = Unsigned(value | Unsigned(byte << shift));
        }
        offset_ += sizeof(Unsigned);
        return value;
    }

    // `length` bytes of text, then the padding to the next multiple of four.
    std::optional<std::string> paddedText(std::size_t length) {
        if (length > left()) return std::nullopt;
        std::string text(reinterpret_cast<const char*>(bytes_.data() + offset_), length);
        offset_ += length;
        // Text of length 5 is followed by 3 padding bytes and text of length 8 by none; missing
        // padding fails the read even at the very end.
        if (!skip((4 - length % 4) % 4)) return std::nullopt;
        return text;
    }

private:
    std::span<const std::byte> bytes_;
    bool bigEndian_;
    std::size_t offset_ = 0;
};

enum Kind : std::uint8_t { integerKind = 0, stringKind = 1, colourKind = 2 };

} // namespace

std::optional<XSettings> XSettings::parse(std::span<const std::byte> bytes) {
    if (bytes.empty()) return std::nullopt;
    auto order = std::to_integer<std::uint8_t>(bytes[0]);
    // LSBFirst and MSBFirst as the X protocol numbers them.
    if (order > 1) return std::nullopt;
    Reader reader(bytes, order == 1);
    // Skips the order byte and three unused bytes. With fewer than four bytes the skip fails, and
    // the serial read below then fails too.
    reader.skip(4);
    auto serial = reader.number<std::uint32_t>();
    auto count = reader.number<std::uint32_t>();
    // A count of zero is valid and gives settings with no values; only a missing field fails.
    if (!serial || !count) return std::nullopt;

    XSettings settings;
    settings.serial = *serial;
    // Each setting takes at least twelve bytes, so the count is bounded by the bytes whatever it claims.
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto kind = reader.number<std::uint8_t>();
        // The byte after the kind is unused.
        if (!kind || !reader.skip(1)) return std::nullopt;
        auto nameLength = reader.number<std::uint16_t>();
        if (!nameLength) return std::nullopt;
        auto name = reader.paddedText(*nameLength);
        if (!name || !reader.number<std::uint32_t>()) return std::nullopt; // the serial of its last change
        Value value;
        switch (*kind) {
        case integerKind: {
            auto number = reader.number<std::uint32_t>();
            if (!number) return std::nullopt;
            // The unsigned word is read as its two's-complement signed value, so 0xffffffff gives
            // -1.
            value = std::int32_t(*number);
            break;
        }
        case stringKind: {
            auto length = reader.number<std::uint32_t>();
            if (!length) return std::nullopt;
            auto text = reader.paddedText(*length);
            if (!text) return std::nullopt;
            value = std::move(*text);
            break;
        }
        case colourKind: {
            auto red = reader.number<std::uint16_t>();
            auto blue = reader.number<std::uint16_t>();
            auto green = reader.number<std::uint16_t>();
            auto alpha = reader.number<std::uint16_t>();
            if (!red || !blue || !green || !alpha) return std::nullopt;
            // The fields are read in the order red, blue, green, alpha and stored by name.
            value = Colour{*red, *green, *blue, *alpha};
            break;
        }
        default: return std::nullopt;
        }
        // Assigning by name lets a later entry replace an earlier one.
        settings.values[std::move(*name)] = std::move(value);
    }
    return settings;
}

std::optional<std::int32_t> XSettings::integer(const std::string& name) const {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    if (const auto* number = std::get_if<std::int32_t>(&found->second)) return *number;
    return std::nullopt;
}

} // namespace ruvo
