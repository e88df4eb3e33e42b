#include "ProcessCore/Kubernetes/KubeConfig.h"

#include "Base/LineText.h"
#include "ProcessCore/Classification/UnicodeText.h"

#include <set>

namespace ruvo {
namespace {

// Characters here are user-perceived characters, so a quote or "#" that a combining mark follows
// is another character and not a quote or a comment sign.
using Characters = std::vector<std::string_view>;

size_t offsetOf(std::string_view text, std::string_view character) {
    return static_cast<size_t>(character.data() - text.data());
}

bool isListItem(const Characters& characters) {
    if (characters.empty() || characters[0] != "-") return false;
    return characters.size() == 1 || characters[1] == " ";
}

// The number of leading U+0020 characters; tabs do not count.
int indentOf(std::string_view line) {
    int indent = 0;
    while (static_cast<size_t>(indent) < line.size() && line[static_cast<size_t>(indent)] == ' ') ++indent;
    return indent;
}

// One context entry while the reader is inside it.
struct OpenEntry {
    std::optional<std::string> name;
    std::optional<std::string> cluster;
    std::optional<std::string> namespaceName;
    int dashIndent = 0;
    bool inContextMapping = false;
    int mappingIndent = 0;
};

class Reader {
public:
    KubeConfig read(std::string_view text) {
        for (std::string_view line : nonEmptyLines(text)) readLine(line);
        closeEntry();
        return std::move(result_);
    }

private:
    void readLine(std::string_view line) {
        std::string_view stripped = KubeConfig::stripComment(line);
        std::string_view trimmed = trimmingBlanks(stripped);
        if (trimmed.empty() || trimmed == "---") return;
        const int indent = indentOf(stripped);
        const Characters characters = UnicodeText::characters(trimmed);

        if (indent == 0 && characters[0] != "-") {
            closeEntry();
            skipIndent_.reset();
            auto pair = KubeConfig::keyValue(trimmed);
            section_ = pair ? std::optional<std::string>(pair->first) : std::nullopt;
            if (section_ == "current-context")
                result_.currentContext = pair->second && !pair->second->empty() ? pair->second : std::nullopt;
            return;
        }
        if (section_ != "contexts") return;

        const bool listItem = isListItem(characters);
        // A list nested inside an entry (minikube's "extensions", say) is skipped whole, so the
        // entry around it keeps its name, cluster and namespace.
        if (skipIndent_) {
            if (indent > *skipIndent_ || (indent == *skipIndent_ && listItem)) return;
            skipIndent_.reset();
        }
        if (listItem) {
            if (entry_ && indent > entry_->dashIndent) {
                skipIndent_ = indent;
                return;
            }
            closeEntry();
            entry_ = OpenEntry{};
            entry_->dashIndent = indent;
            std::string_view rest = trimmingBlanks(trimmed.substr(1));
            if (!rest.empty()) readKeyLine(rest, indent + 2);
            return;
        }
        if (entry_) readKeyLine(trimmed, indent);
    }

    void readKeyLine(std::string_view text, int indent) {
        auto pair = KubeConfig::keyValue(text);
        if (!pair) return;
        const auto& [key, value] = *pair;
        OpenEntry& entry = *entry_;
        if (!entry.inContextMapping || indent <= entry.mappingIndent) {
            entry.inContextMapping = false;
            if (key == "name") {
                entry.name = value;
            } else if (key == "context" && !value) {
                entry.inContextMapping = true;
                entry.mappingIndent = indent;
            }
            return;
        }
        if (key == "cluster")
            entry.cluster = value;
        else if (key == "namespace")
            entry.namespaceName = value;
    }

    void closeEntry() {
        if (entry_ && entry_->name)
            result_.contexts.push_back(KubeConfig::Context{*entry_->name, entry_->cluster, entry_->namespaceName});
        entry_.reset();
    }

    KubeConfig result_;
    std::optional<std::string> section_;
    std::optional<OpenEntry> entry_;
    std::optional<int> skipIndent_;
};

} // namespace

std::vector<std::string> KubeConfig::paths(const std::optional<std::string>& explicitPath,
                                           const std::optional<std::string>& environment, const std::string& home) {
    if (explicitPath && !explicitPath->empty()) return {*explicitPath};
    std::vector<std::string> result;
    std::string_view rest = environment ? std::string_view(*environment) : std::string_view();
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view piece = rest.substr(0, colon);
        if (!piece.empty()) result.emplace_back(piece);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    if (result.empty()) result.push_back(home + "/.kube/config");
    return result;
}

KubeConfig KubeConfig::parse(std::string_view text) { return Reader().read(text); }

KubeConfig KubeConfig::merging(const std::vector<KubeConfig>& configs) {
    KubeConfig merged;
    std::set<std::string> taken;
    for (const auto& config : configs) {
        if (!merged.currentContext) merged.currentContext = config.currentContext;
        for (const auto& context : config.contexts)
            if (taken.insert(context.name).second) merged.contexts.push_back(context);
    }
    return merged;
}

const KubeConfig::Context* KubeConfig::context(const std::optional<std::string>& name) const {
    if (!name) return nullptr;
    for (const auto& context : contexts)
        if (context.name == *name) return &context;
    return nullptr;
}

std::string_view KubeConfig::stripComment(std::string_view line) {
    std::string_view previous = " ";
    std::optional<std::string_view> openQuote;
    for (std::string_view character : UnicodeText::characters(line)) {
        if (openQuote) {
            if (character == *openQuote) openQuote.reset();
        } else if (character == "\"" || character == "'") {
            openQuote = character;
        } else if (character == "#" && previous == " ") {
            return line.substr(0, offsetOf(line, character));
        }
        previous = character;
    }
    return line;
}

std::string_view KubeConfig::unquote(std::string_view text) {
    const Characters characters = UnicodeText::characters(text);
    if (characters.size() < 2) return text;
    std::string_view first = characters.front(), last = characters.back();
    if (first != last || (first != "\"" && first != "'")) return text;
    size_t start = first.size();
    return text.substr(start, offsetOf(text, last) - start);
}

std::optional<std::pair<std::string, std::optional<std::string>>> KubeConfig::keyValue(std::string_view line) {
    for (std::string_view character : UnicodeText::characters(line)) {
        if (character != ":") continue;
        size_t colon = offsetOf(line, character);
        std::string key(unquote(trimmingBlanks(line.substr(0, colon))));
        if (key.empty()) return std::nullopt;
        std::string_view rest = trimmingBlanks(line.substr(colon + 1));
        std::optional<std::string> value;
        if (!rest.empty()) value = std::string(unquote(rest));
        return std::pair{std::move(key), std::move(value)};
    }
    return std::nullopt;
}

} // namespace ruvo
