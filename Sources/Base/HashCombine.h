#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>

namespace ruvo {

// Folds `value` into `seed` (the Boost mix, 64-bit constant), so equal inputs in a different
// order give different hashes.
inline void hashCombine(size_t& seed, size_t value) noexcept {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Folds the length and every element of `range`, each hashed by its std::hash.
template <class Range>
void hashCombineRange(size_t& seed, const Range& range) {
    size_t count = 0;
    for (const auto& element : range) {
        hashCombine(seed, std::hash<std::decay_t<decltype(element)>>{}(element));
        ++count;
    }
    hashCombine(seed, count);
}

// One hash of several values, each hashed by its std::hash (std::optional has one).
template <class... Values>
size_t hashValues(const Values&... values) {
    size_t seed = 0;
    (hashCombine(seed, std::hash<Values>{}(values)), ...);
    return seed;
}

} // namespace ruvo
