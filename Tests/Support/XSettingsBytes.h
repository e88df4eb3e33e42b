#pragma once

#include "WindowSystem/XSettings.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

namespace ruvo::testing {

// The bytes of an _XSETTINGS_SETTINGS property holding `settings`, in either byte order, as a manager writes them;
// every setting's serial of last change is the serial.
inline std::string xsettingsBytes(const XSettings& settings, bool bigEndian = false) {
    std::string out;
    auto number = [&](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            int shift = 8 * (bigEndian ? size - 1 - i : i);
            out.push_back(char((value >> shift) & 0xff));
        }
    };
    auto padded = [&](const std::string& text) {
        out += text;
        out.append((4 - text.size() % 4) % 4, '\0');
    };
    number(bigEndian ? 1 : 0, 1);
    out.append(3, '\0');
    number(settings.serial, 4);
    number(settings.values.size(), 4);
    for (const auto& [name, value] : settings.values) {
        number(value.index(), 1);
        out.push_back('\0');
        number(name.size(), 2);
        padded(name);
        number(settings.serial, 4);
        std::visit(
            [&](const auto& held) {
                using Held = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<Held, std::int32_t>) {
                    number(std::uint32_t(held), 4);
                } else if constexpr (std::is_same_v<Held, std::string>) {
                    number(held.size(), 4);
                    padded(held);
                } else {
                    // The format's order: red, blue, green, alpha.
                    for (std::uint16_t channel : {held.red, held.blue, held.green, held.alpha}) number(channel, 2);
                }
            },
            value);
    }
    return out;
}

} // namespace ruvo::testing
