/*
 * Reads the parts of kubeconfig YAML needed here, line by line and without a full YAML parser: the
 * current context, and each context's name, cluster and namespace. `Reader` keeps the current
 * top-level key, the context entry being read and the indent of a nested list it is skipping. Each
 * entry is kept only if it has a name when it closes. `stripComment`, `keyValue` and `unquote`
 * split lines by user-perceived characters. `paths` finds the files, and the merge functions
 * combine their parsed results with earlier files winning.
 */
#include "ProcessCore/Kubernetes/KubeConfig.h"

#include "Base/LineText.h"
#include "ProcessCore/Classification/CharacterCursor.h"

#include <unordered_set>

namespace ruvo {
namespace {

// Characters here are user-perceived characters, so a quote or "#" that a combining mark follows
// is another character and not a quote or a comment sign. They are walked one at a time rather than
// listed, so that a long line costs no more than its bytes.

// The number of leading U+0020 characters; tabs do not count.
size_t indentOf(std::string_view line) {
    size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    return indent;
}

// One context entry while the reader is inside it.
struct OpenEntry {
    std::optional<std::string> name;
    std::optional<std::string> cluster;
    std::optional<std::string> namespaceName;
    // This is the indent of the dash that opened this entry; a dash indented deeper starts a list
    // nested inside it.
    size_t dashIndent = 0;
    bool inContextMapping = false;
    // This is the indent of the "context:" key; keys indented deeper are the mapping's cluster and
    // namespace.
    size_t mappingIndent = 0;
};

class Reader {
public:
    KubeConfig read(std::string_view text) {
        for (std::string_view line = takeNonEmptyLine(text); !line.empty(); line = takeNonEmptyLine(text))
            readLine(line);
        closeEntry();
        return std::move(result_);
    }

private:
    void readLine(std::string_view line) {
        // An indented line outside "contexts", or inside a skipped list, changes nothing whatever
        // follows its indent, so it is not read further.
        const size_t leadingSpaces = indentOf(line);
        if (leadingSpaces > 0 && (section_ != "contexts" || (skipIndent_ && leadingSpaces > *skipIndent_))) return;

        std::string_view stripped = KubeConfig::stripComment(line);
        std::string_view trimmed = trimmingBlanks(stripped);
        if (trimmed.empty() || trimmed == "---") return;
        const size_t indent = indentOf(stripped);
        CharacterCursor characters(trimmed);
        const std::string_view first = characters.next();

        // A top-level key ends any open entry and any skip. A dash at indent 0 starts an entry
        // instead, so a list under "contexts:" may sit unindented.
        if (indent == 0 && first != "-") {
            closeEntry();
            skipIndent_.reset();
            auto pair = KubeConfig::keyValue(trimmed);
            section_ = pair ? std::optional<std::string>(pair->first) : std::nullopt;
            if (section_ == "current-context")
                result_.currentContext =
                    pair->second && !pair->second->empty() ? std::move(pair->second) : std::nullopt;
            return;
        }
        if (section_ != "contexts") return;

        // A dash counts as a list item only when it stands alone or is followed by a space, so
        // "-x" is not one.
        const bool listItem = first == "-" && (first.size() == trimmed.size() || characters.next() == " ");
        // A list nested inside an entry (minikube's "extensions", say) is skipped whole, so the
        // entry around it keeps its name, cluster and namespace.
        if (skipIndent_) {
            // Deeper lines and sibling dashes of the skipped list stay skipped. A non-dash line at
            // the list's indent, or any shallower line, ends the skip and is read normally.
            if (indent > *skipIndent_ || (indent == *skipIndent_ && listItem)) return;
            skipIndent_.reset();
        }
        if (listItem) {
            // A dash deeper than the open entry's own begins a nested list, which is skipped
            // rather than read as a new entry.
            if (entry_ && indent > entry_->dashIndent) {
                skipIndent_ = indent;
                return;
            }
            closeEntry();
            entry_ = OpenEntry{};
            entry_->dashIndent = indent;
            std::string_view rest = trimmingBlanks(trimmed.substr(1));
            // The key after the dash is read at its column, two past the dash: "- name: a" at
            // indent 0 reads "name: a" at indent 2.
            if (!rest.empty()) readKeyLine(rest, indent + 2);
            return;
        }
        // Lines under "contexts" that come before the first dash belong to no entry and are
        // dropped.
        if (entry_) readKeyLine(trimmed, indent);
    }

    void readKeyLine(std::string_view text, size_t indent) {
        auto pair = KubeConfig::keyValue(text);
        if (!pair) return;
        auto& [key, value] = *pair;
        OpenEntry& entry = *entry_;
        // With "- context:" at indent 0 the mapping opens at indent 2. Then "    cluster: c" at
        // indent 4 sets the cluster, and a later "  name: n" at indent 2 leaves the mapping and
        // sets the name.
        if (!entry.inContextMapping || indent <= entry.mappingIndent) {
            entry.inContextMapping = false;
            if (key == "name") {
                entry.name = std::move(value);
            } else if (key == "context" && !value) {
                entry.inContextMapping = true;
                entry.mappingIndent = indent;
            }
            return;
        }
        if (key == "cluster")
            entry.cluster = std::move(value);
        else if (key == "namespace")
            entry.namespaceName = std::move(value);
    }

    void closeEntry() {
        if (entry_ && entry_->name)
            result_.contexts.push_back(KubeConfig::Context{std::move(*entry_->name), std::move(entry_->cluster),
                                                           std::move(entry_->namespaceName)});
        entry_.reset();
    }

    KubeConfig result_;
    std::optional<std::string> section_;
    std::optional<OpenEntry> entry_;
    std::optional<size_t> skipIndent_;
};

// Earlier configurations win: the first current context, and the first context of each name. The
// names already taken are looked up in the configurations themselves, which outlive the merge.
KubeConfig mergingParts(const std::vector<const KubeConfig*>& parts) {
    KubeConfig merged;
    size_t total = 0;
    for (const KubeConfig* part : parts) total += part->contexts.size();
    merged.contexts.reserve(total);
    std::unordered_set<std::string_view> taken;
    taken.reserve(total);
    for (const KubeConfig* part : parts) {
        if (!merged.currentContext) merged.currentContext = part->currentContext;
        for (const auto& context : part->contexts)
            if (taken.insert(context.name).second) merged.contexts.push_back(context);
    }
    merged.contexts.shrink_to_fit();
    return merged;
}

bool hasRepeatedNames(const KubeConfig& config) {
    std::unordered_set<std::string_view> names;
    names.reserve(config.contexts.size());
    for (const auto& context : config.contexts)
        if (!names.insert(context.name).second) return true;
    return false;
}

} // namespace

std::vector<std::string> KubeConfig::paths(const std::optional<std::string>& explicitPath,
                                           const std::optional<std::string>& environment, const std::string& home) {
    // A non-empty explicit path is the only file; an empty one counts as absent.
    if (explicitPath && !explicitPath->empty()) return {*explicitPath};
    std::vector<std::string> result;
    std::string_view rest = environment ? std::string_view(*environment) : std::string_view();
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view piece = rest.substr(0, colon);
        // Empty pieces are skipped: "a::b:" gives "a" and "b". When there are no pieces at all,
        // the file under `home` is used.
        if (!piece.empty()) result.emplace_back(piece);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    if (result.empty()) result.push_back(home + "/.kube/config");
    return result;
}

KubeConfig KubeConfig::parse(std::string_view text) { return Reader().read(text); }

KubeConfig KubeConfig::merging(const std::vector<KubeConfig>& configs) {
    std::vector<const KubeConfig*> parts;
    parts.reserve(configs.size());
    for (const auto& config : configs) parts.push_back(&config);
    return mergingParts(parts);
}

std::shared_ptr<const KubeConfig>
KubeConfig::mergingShared(const std::vector<std::shared_ptr<const KubeConfig>>& configs) {
    // A configuration that comes again adds nothing: every name it has is taken by then.
    std::vector<const KubeConfig*> parts;
    std::unordered_set<const KubeConfig*> seen;
    for (const auto& config : configs)
        if (seen.insert(config.get()).second) parts.push_back(config.get());
    // One distinct configuration with unique names is handed back as the same shared object, not
    // copied. An empty list merges to an empty configuration.
    if (parts.size() == 1 && !hasRepeatedNames(*parts.front())) return configs.front();
    return std::make_shared<const KubeConfig>(mergingParts(parts));
}

const KubeConfig::Context* KubeConfig::context(const std::optional<std::string>& name) const {
    if (!name) return nullptr;
    for (const auto& context : contexts)
        if (context.name == *name) return &context;
    return nullptr;
}

std::string_view KubeConfig::stripComment(std::string_view line) {
    // Starting with a space makes a "#" at the start of the line a comment. After that, only a "#"
    // that follows a space is one, so "a#b" is kept.
    std::string_view previous = " ";
    std::string_view openQuote;
    CharacterCursor characters(line);
    for (std::string_view character = characters.next(); !character.empty(); character = characters.next()) {
        if (!openQuote.empty()) {
            // Inside quotes only the same quote mark closes them, so "name: 'a #b' # c" cuts to
            // "name: 'a #b' ". An unclosed quote keeps the rest of the line.
            if (character == openQuote) openQuote = {};
        } else if (character == "\"" || character == "'") {
            openQuote = character;
        } else if (character == "#" && previous == " ") {
            return line.substr(0, static_cast<size_t>(character.data() - line.data()));
        }
        previous = character;
    }
    return line;
}

std::string_view KubeConfig::unquote(std::string_view text) {
    CharacterCursor characters(text);
    const std::string_view first = characters.next();
    if (first.size() == text.size()) return text; // fewer than two characters
    const std::string_view last = characters.last();
    // Only a matching pair of double or single quotes is removed; text with mixed ends is left
    // alone.
    if (first != last || (first != "\"" && first != "'")) return text;
    return text.substr(first.size(), text.size() - first.size() - last.size());
}

std::optional<std::pair<std::string, std::optional<std::string>>> KubeConfig::keyValue(std::string_view line) {
    CharacterCursor characters(line);
    for (std::string_view character = characters.next(); !character.empty(); character = characters.next()) {
        // The first colon splits the line, with no space needed after it: "a:b" gives key "a" and
        // value "b".
        if (character != ":") continue;
        const size_t colon = static_cast<size_t>(character.data() - line.data());
        std::string key(unquote(trimmingBlanks(line.substr(0, colon))));
        if (key.empty()) return std::nullopt;
        std::string_view rest = trimmingBlanks(line.substr(colon + 1));
        std::optional<std::string> value;
        // Nothing after the colon leaves the value absent, which is what opens a "context:"
        // mapping.
        if (!rest.empty()) value = std::string(unquote(rest));
        return std::pair{std::move(key), std::move(value)};
    }
    // A line with no colon yields nothing, which at top level leaves no section current.
    return std::nullopt;
}

} // namespace ruvo
