#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

struct Uuid {
    std::array<uint8_t, 16> bytes{};

    // A random (version 4) UUID.
    static Uuid random();
    // Accepts the 8-4-4-4-12 form in either case.
    static std::optional<Uuid> parse(std::string_view text);
    // Upper case, 8-4-4-4-12.
    std::string string() const;

    auto operator<=>(const Uuid&) const = default;
};

} // namespace ruvo

template <>
struct std::hash<ruvo::Uuid> {
    size_t operator()(const ruvo::Uuid& uuid) const noexcept {
        uint64_t h = 0xCBF29CE484222325ULL;
        for (uint8_t b : uuid.bytes) h = (h ^ b) * 0x100000001B3ULL;
        return static_cast<size_t>(h);
    }
};
