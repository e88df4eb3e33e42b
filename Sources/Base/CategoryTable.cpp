/*
 * Holds a fixed table of known categories, built at compile time, plus one fallback entry for
 * every other category. Callers list the entries in table order, look one up by its exact raw
 * value, or take the fallback when find knows nothing of a raw value.
 */
#include "Base/CategoryTable.h"

#include <array>

namespace ruvo::CategoryTable {
namespace {

// The orders leave gaps: Claude after the item categories, every other category after all of them.
constexpr std::array<Entry, 6> table{{
    {"node", "Node", false, "leaf.fill", CategoryTint::srgb(0.42, 0.80, 0.47), GlyphAnimation::still(), 0},
    {"docker", "Docker", false, "shippingbox.fill", CategoryTint::srgb(0.35, 0.68, 0.95), GlyphAnimation::bob(1.5, 2.2),
     1},
    {"kubernetes", "Kubernetes", false, "helm", CategoryTint::srgb(0.36, 0.78, 0.80), GlyphAnimation::pulse(0.5, 2.8),
     2},
    {"database", "Bancos e serviços", true, "cylinder.fill", CategoryTint::srgb(0.96, 0.66, 0.32),
     GlyphAnimation::pulse(0.55, 2.4), 3},
    {"server", "Servidores", true, "dot.radiowaves.left.and.right", CategoryTint::srgb(0.55, 0.62, 0.98),
     GlyphAnimation::waves(1.8), 4},
    {"claude", "Claude", false, "sparkle", CategoryTint::srgb(0.93, 0.58, 0.47), GlyphAnimation::pulse(0.45, 1.6), 10,
     false},
}};

// Its empty raw value is never matched, because find searches only the table. This entry is
// reached through fallback alone.
constexpr Entry fallbackEntry{
    "", "Outros", true, "circle.hexagongrid.fill", CategoryTint::secondary(), GlyphAnimation::pulse(0.6, 2.4), 99};

} // namespace

std::span<const Entry> entries() { return table; }

// Scans the six entries in order and returns the first exact match. The pointer refers into the
// static table, so it stays valid for the life of the program.
const Entry* find(std::string_view rawValue) {
    for (const auto& entry : table) {
        if (entry.rawValue == rawValue) return &entry;
    }
    return nullptr;
}

const Entry& fallback() { return fallbackEntry; }

} // namespace ruvo::CategoryTable
