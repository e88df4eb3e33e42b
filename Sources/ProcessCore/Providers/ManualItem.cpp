/*
 * Turns a typed command and folder into the parts of a hand-added item. The command is split into
 * words here, and that split feeds the category guess, the signature and the default title.
 * Signature and title then pass the words through CommandNormalizer, as the providers do.
 * packageManager is the only function that touches the disk, looking for lock files in the folder.
 */
#include "ProcessCore/Providers/ManualItem.h"

#include "ProcessCore/Classification/CommandNormalizer.h"
#include "ProcessCore/Classification/UnicodeText.h"
#include "ProcessCore/Model/PathTail.h"
#include "ProcessCore/Providers/DatabaseProvider.h"

#include <sys/stat.h>

namespace ruvo {

std::vector<std::string> ManualItem::words(std::string_view command) {
    enum class Quote { none, single, double_ };
    std::vector<std::string> out;
    std::string word;
    bool started = false;
    bool escaping = false;
    // Set when a backslash began the current word, so a lone one at the very end adds no word.
    bool startedByEscape = false;
    Quote quote = Quote::none;
    // Iterates whole characters from UnicodeText, so a multi-byte character is appended or escaped
    // as a unit.
    for (std::string_view character : UnicodeText::characters(command)) {
        if (escaping) {
            word += character;
            escaping = false;
            continue;
        }
        if (character == "\\" && quote != Quote::single) {
            escaping = true;
            startedByEscape = !started;
            started = true;
            continue;
        }
        if (quote != Quote::none) {
            if ((quote == Quote::single && character == "'") || (quote == Quote::double_ && character == "\""))
                quote = Quote::none;
            else
                word += character;
            continue;
        }
        // An opening quote starts a word even if nothing follows, so '' yields one empty word
        // rather than none.
        if (character == "'" || character == "\"") {
            quote = character == "'" ? Quote::single : Quote::double_;
            started = true;
            continue;
        }
        if (UnicodeText::isWhitespace(character)) {
            if (started) {
                out.push_back(std::move(word));
                word.clear();
                started = false;
            }
            continue;
        }
        word += character;
        started = true;
    }
    // An unclosed quote keeps its text as the last word. A trailing backslash that began its own
    // word adds nothing: "ls \" gives only "ls". One that follows text keeps that text: "ab\"
    // gives "ab".
    if (started && !(escaping && startedByEscape)) out.push_back(std::move(word));
    return out;
}

ProcessCategory ManualItem::suggestedCategory(std::string_view command, bool directoryHasPackageJSON) {
    std::vector<std::string> split = words(command);
    // An empty or blank command has no tool, so the package.json flag alone decides.
    if (split.empty()) return directoryHasPackageJSON ? ProcessCategory::node : ProcessCategory::server;
    std::string tool = pathTail(split.front());
    if (CommandNormalizer::packageManagers().contains(tool)) return ProcessCategory::node;
    if (tool == "node" || tool == "bun" || tool == "deno" || tool == "npx" || tool == "tsx" || tool == "vite" ||
        tool == "next")
        return ProcessCategory::node;
    if (DatabaseProvider::knownServerName(tool)) return ProcessCategory::database;
    // Any other tool run from a node project is node tooling, but a script runtime is a server.
    if (directoryHasPackageJSON && !CommandNormalizer::isScriptRuntime(tool)) return ProcessCategory::node;
    return ProcessCategory::server;
}

std::string ManualItem::providerID(const ProcessCategory& category) {
    if (category == ProcessCategory::node) return "NodeProvider";
    if (category == ProcessCategory::database) return "DatabaseProvider";
    return "ListeningServerProvider";
}

ProcessSignature ManualItem::signature(std::string_view command, const std::string& directory,
                                       const ProcessCategory& category, const std::string& home) {
    std::vector<std::string> normalized = CommandNormalizer::normalize(words(command), directory, home, true);
    return ProcessSignature{category, std::move(normalized), homeAbbreviated(directory, home)};
}

std::string ManualItem::defaultTitle(std::string_view command, const std::string& directory,
                                     const std::optional<std::string>& projectName) {
    // Passes an empty home here, unlike signature, which passes the real one.
    std::vector<std::string> normalized = CommandNormalizer::normalize(words(command), directory, "", true);
    // Without a project name the folder's last component names the item, so "/work/api" gives
    // "api".
    std::string name = projectName ? *projectName : pathTail(directory);
    std::optional<std::string> summary = CommandNormalizer::summary(normalized);
    if (!summary) return name;
    if (name.empty()) return *summary;
    return name + " (" + *summary + ")";
}

std::string ManualItem::packageManager(const std::string& directory) {
    // Checked in this order and the first file present wins, so a folder with both pnpm-lock.yaml
    // and yarn.lock counts as pnpm.
    static constexpr std::pair<const char*, const char*> lockFiles[] = {
        {"pnpm-lock.yaml", "pnpm"},
        {"yarn.lock", "yarn"},
        {"bun.lockb", "bun"},
        {"bun.lock", "bun"},
    };
    for (const auto& [file, manager] : lockFiles) {
        struct stat info {};
        // Any stat failure, whether a missing file or an unreadable folder, simply moves on to the
        // next lock file.
        if (::stat((directory + "/" + file).c_str(), &info) == 0) return manager;
    }
    return "npm";
}

} // namespace ruvo
