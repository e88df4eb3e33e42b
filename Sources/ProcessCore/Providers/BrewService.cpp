/*
 * Reads a Homebrew service property list into a BrewService. It checks the size and the guard
 * first, then runs the parser for the form the guard detects, then takes the Label's prefix and
 * the program. PlistPtr owns the parsed tree, so every return after parsing frees it; stringValue
 * and programOf only read nodes inside it.
 */
#include "ProcessCore/Providers/BrewService.h"

#include "Base/HashCombine.h"
#include "ProcessCore/Providers/PropertyListGuard.h"

#include <plist/plist.h>

#include <cstdint>
#include <memory>

namespace ruvo {
namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

// Copies by the reported length rather than to the first NUL, so an embedded NUL is kept and parse
// can refuse the program.
std::optional<std::string> stringValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text) return std::nullopt;
    return std::string(text, static_cast<size_t>(length));
}

std::optional<std::string> programOf(plist_t dictionary) {
    plist_t arguments = plist_dict_get_item(dictionary, "ProgramArguments");
    if (arguments && plist_get_node_type(arguments) == PLIST_ARRAY) {
        uint32_t count = plist_array_get_size(arguments);
        // An empty array or any non-string element makes the whole list unusable, and the Program
        // key is read instead.
        bool allText = count > 0;
        for (uint32_t i = 0; i < count && allText; ++i)
            allText = stringValue(plist_array_get_item(arguments, i)).has_value();
        if (allText) return stringValue(plist_array_get_item(arguments, 0));
    }
    return stringValue(plist_dict_get_item(dictionary, "Program"));
}

} // namespace

std::optional<BrewService> BrewService::parse(std::string_view plist, bool registered,
                                              const std::function<std::string(const std::string&)>& resolve) {
    // Nothing shorter than the binary form's header is a property list.
    if (plist.size() < 8 || plist.size() > maximumFileSize) return std::nullopt;
    if (PropertyListGuard::check(plist) != PropertyListGuard::Verdict::acceptable) return std::nullopt;
    plist_t raw = nullptr;
    // The form is chosen as the guard chose it, so no other form's parser sees unmeasured bytes.
    const auto length = static_cast<uint32_t>(plist.size());
    if (PropertyListGuard::isBinary(plist))
        plist_from_bin(plist.data(), length, &raw);
    else
        plist_from_xml(plist.data(), length, &raw);
    PlistPtr root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;

    std::optional<std::string> label = stringValue(plist_dict_get_item(root.get(), "Label"));
    if (!label) return std::nullopt;
    std::optional<std::string> formula;
    for (std::string_view prefix : labelPrefixes) {
        if (label->starts_with(prefix)) {
            // With the label "homebrew.mxcl.postgresql" the formula is "postgresql". A label equal
            // to its prefix leaves formula absent, and the break keeps the next prefix from being
            // tried.
            if (label->size() > prefix.size()) formula = label->substr(prefix.size());
            break;
        }
    }
    if (!formula) return std::nullopt;
    std::optional<std::string> program = programOf(root.get());
    // An empty path would match every process whose executable could not be read.
    if (!program || program->empty() || program->find('\0') != std::string::npos) return std::nullopt;
    // A null resolve keeps the program as written.
    return BrewService{*formula, *label, resolve ? resolve(*program) : *program, registered};
}

} // namespace ruvo

size_t std::hash<ruvo::BrewService>::operator()(const ruvo::BrewService& service) const noexcept {
    return ruvo::hashValues(service.formula, service.label, service.program, service.isRegistered);
}
