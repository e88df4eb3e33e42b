// Kubernetes client configurations, as read by the line reader of their own (not a YAML reader).

#include "ProcessCore/Kubernetes/KubeConfig.h"
#include "Base/Utf8.h"
#include "FuzzSupport.h"
#include "ProcessCore/Classification/CharacterCursor.h"
#include "ProcessCore/Classification/UnicodeText.h"

#include <memory>
#include <set>

using namespace ruvo;

namespace {

// Checks a parsed configuration against its promises, then merges it with itself, once as values
// and once as shared pointers; both copies hold the same contexts, so the merge can only keep one
// context per distinct name.
void check(const KubeConfig& config) {
    if (config.currentContext) fuzz::require(!config.currentContext->empty(), "a current context has a name");
    // Duplicate names collapse in this set, so its size is the context count a self-merge must
    // produce: contexts a, b, a give two names, and the merge must hold two contexts.
    std::set<std::string> names;
    for (const auto& context : config.contexts) {
        names.insert(context.name);
        fuzz::require(config.context(context.name) != nullptr, "a context is found by its name");
    }
    KubeConfig merged = KubeConfig::merging({config, config});
    fuzz::require(merged.contexts.size() == names.size(), "merging keeps the first context of each name");
    // Both inputs have the same current context, so the merge must report exactly that one,
    // including when it is absent.
    fuzz::require(merged.currentContext == config.currentContext, "merging keeps the first current context");
    const auto shared = std::make_shared<const KubeConfig>(config);
    const auto sharedMerge = KubeConfig::mergingShared({shared, shared});
    fuzz::require(*sharedMerge == merged, "merging shared configurations merges them");
    // Comparing the two booleans demands both directions: with no repeated name the merge must
    // return the very pointer it was given, and with any repeated name it must return a different
    // object.
    fuzz::require((sharedMerge == shared) == (names.size() == config.contexts.size()),
                  "a configuration with nothing to merge comes back itself");
}

// The reader walks characters one at a time: they must be the characters of the whole text.
void checkCharacters(std::string_view text) {
    // The list is taken before the cursor moves, so the cursor's last character is compared while
    // the cursor is still at the start; for empty text, both sides are an empty view.
    const std::vector<std::string_view> characters = UnicodeText::characters(text);
    CharacterCursor cursor(text);
    fuzz::require(cursor.last() == (characters.empty() ? std::string_view() : characters.back()),
                  "the last character is the last of the list");
    for (std::string_view character : characters)
        fuzz::require(cursor.next() == character, "walked characters are the listed ones");
    // Once every listed character is walked, the next call must return an empty view.
    fuzz::require(cursor.next().empty(), "the walk ends with the list");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = fuzz::text(data, size);
    // As the cache reads a file, and as any text, which the reader takes too.
    check(KubeConfig::parse(Utf8::repaired(bytes)));
    check(KubeConfig::parse(bytes));
    checkCharacters(bytes);

    // Splitting only on "\n" leaves any "\r" at the end of a line, so the line helpers also see
    // it.
    for (std::string_view line : fuzz::split(bytes, "\n")) {
        std::string_view stripped = KubeConfig::stripComment(line);
        // Stripping may only shorten the line from its end, never change or skip its start.
        fuzz::require(line.starts_with(stripped), "a comment is cut from the end");
        std::string_view unquoted = KubeConfig::unquote(stripped);
        // Whatever unquoting returns must occur somewhere inside the stripped text.
        fuzz::require(stripped.find(unquoted) != std::string_view::npos, "unquoting keeps the inside");
        if (auto pair = KubeConfig::keyValue(stripped)) fuzz::require(!pair->first.empty(), "a key is not empty");
    }

    // No explicit value, the bytes as the second argument and a fixed home folder; whatever the
    // bytes hold, at least one path comes back and none is empty.
    auto paths = KubeConfig::paths(std::nullopt, std::string(bytes), "/home/ana");
    fuzz::require(!paths.empty(), "there is always a file to read");
    for (const auto& path : paths) fuzz::require(!path.empty(), "no path is empty");
    return 0;
}
