#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What libplist may be given. Its parsers and its freeing recurse once per nested container, its
// binary parser compares each object with all of its ancestors and copies an object once for every
// reference to it: a deep or widely shared list exhausts a thread's stack, the time or the memory.
// A list is measured here first, without recursion and in bounded time, whatever its bytes are.
namespace ruvo::PropertyListGuard {

// Containers (dictionaries and arrays) nested in one another, the outermost included.
inline constexpr size_t maximumDepth = 64;
// A binary list with every reference expanded into its own copy, as libplist builds it: its objects,
// and the bytes of the strings, data and numbers among them.
inline constexpr size_t maximumObjects = 65536;
inline constexpr size_t maximumContentBytes = 1 << 20;

enum class Verdict {
    acceptable,
    tooDeep,    // more than maximumDepth containers nested, or a container inside itself
    tooLarge,   // a binary list that expands beyond maximumObjects or maximumContentBytes
    unmeasured, // a structure the measure cannot follow, so the parser must not see it either
};

// Whether the parser takes the bytes for the binary form (else the XML form).
bool isBinary(std::string_view bytes);

// Measures the binary form of isBinary bytes, the XML form of others. The XML form is measured by
// counting opened and closed containers, rather too many than too few: every "<dict" and "<array"
// opens one except the empty forms, wherever it stands, and only a closing tag outside comments,
// character data, other tags and declarations closes one.
Verdict check(std::string_view bytes);

// Why a list is refused, for a log line.
std::string describe(Verdict verdict);

} // namespace ruvo::PropertyListGuard
