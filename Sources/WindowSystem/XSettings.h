#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace ruvo {

// The settings an XSETTINGS manager (gnome-settings-daemon, xfsettingsd, xsettingsd) publishes for a screen, as
// the bytes of its _XSETTINGS_SETTINGS property hold them: a serial and each setting by name. Reading is bounded by
// the bytes given, whatever the counts and lengths inside them claim.
struct XSettings {
    struct Colour {
        std::uint16_t red = 0;
        std::uint16_t green = 0;
        std::uint16_t blue = 0;
        std::uint16_t alpha = 0;
        bool operator==(const Colour&) const = default;
    };
    using Value = std::variant<std::int32_t, std::string, Colour>;

    std::uint32_t serial = 0;
    std::map<std::string, Value> values;

    bool operator==(const XSettings&) const = default;

    // Absent when the bytes are cut short or name an unknown byte order or kind of value. Bytes after the announced
    // settings are ignored; a later setting of a name replaces an earlier one.
    static std::optional<XSettings> parse(std::span<const std::byte> bytes);

    // The integer setting of that name; absent when there is none or it is not an integer.
    std::optional<std::int32_t> integer(const std::string& name) const;
};

} // namespace ruvo
