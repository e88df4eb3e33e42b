/*
 * Computes a signature's persistent id as a 64-bit FNV-1a hash written in hex, and maps signatures
 * to and from JSON. The id feeds the category, a separator, the directory, and then a separator
 * before each command word into one running hash, so that byte order fixes every stored id.
 * std::hash combines the same fields through HashCombine instead.
 */
#include "ProcessCore/Model/ProcessSignature.h"

#include "Base/HashCombine.h"

#include <nlohmann/json.hpp>

namespace ruvo {
namespace {

constexpr uint64_t fnvOffsetBasis = 0xCBF29CE484222325ULL;
constexpr uint64_t fnvPrime = 0x100000001B3ULL;

uint64_t fnv1a(uint64_t hash, std::string_view bytes) {
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= fnvPrime;
    }
    return hash;
}

} // namespace

std::string ProcessSignature::id() const {
    static constexpr std::string_view separator = "\x1f";
    uint64_t hash = fnv1a(fnvOffsetBasis, category.rawValue);
    hash = fnv1a(hash, separator);
    // A missing directory hashes the same as an empty one, so the two give the same id.
    hash = fnv1a(hash, workingDirectory.value_or(""));
    for (const auto& word : command) {
        hash = fnv1a(hash, separator);
        hash = fnv1a(hash, word);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the right, four bits per digit, so the result is always 16 characters,
    // zero-padded.
    for (int i = 15; i >= 0; --i) {
        out[static_cast<size_t>(i)] = digits[hash & 0xF];
        hash >>= 4;
    }
    return out;
}

void to_json(nlohmann::json& json, const ProcessSignature& signature) {
    json = nlohmann::json{{"category", signature.category}, {"command", signature.command}};
    if (signature.workingDirectory) json["workingDirectory"] = *signature.workingDirectory;
}

void from_json(const nlohmann::json& json, ProcessSignature& signature) {
    ProcessSignature out;
    out.category = json.at("category").get<ProcessCategory>();
    out.command = json.at("command").get<std::vector<std::string>>();
    // A null workingDirectory reads as absent, which matches to_json omitting the key in that
    // case.
    if (auto it = json.find("workingDirectory"); it != json.end() && !it->is_null())
        out.workingDirectory = it->get<std::string>();
    signature = std::move(out);
}

} // namespace ruvo

size_t std::hash<ruvo::ProcessSignature>::operator()(const ruvo::ProcessSignature& s) const noexcept {
    size_t seed = ruvo::hashValues(s.category, s.workingDirectory);
    ruvo::hashCombineRange(seed, s.command);
    return seed;
}
