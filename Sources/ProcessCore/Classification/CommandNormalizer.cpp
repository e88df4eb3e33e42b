/*
 * Turns a process's arguments into a short display form and a one-word summary. `normalize` splits
 * a title written into the first argument, replaces a script runtime with the tool its script
 * belongs to, and can shorten paths under the working directory or home. `summary` picks the word
 * that tells what the tool is doing. Prefix, suffix and character tests count whole characters,
 * and fall back to plain byte tests for ASCII text.
 */
#include "ProcessCore/Classification/CommandNormalizer.h"

#include "ProcessCore/Classification/UnicodeText.h"
#include "ProcessCore/Model/PathTail.h"

#include <algorithm>

namespace ruvo {
namespace {

bool isASCII(unsigned char c) { return c < 0x80; }

// Whether a character starts at byte `offset`. Between two ASCII characters there is always a
// boundary except inside CR LF, so only text with other characters needs the segmenter.
bool isCharacterBoundary(std::string_view text, size_t offset) {
    if (offset == 0 || offset >= text.size()) return true;
    auto before = static_cast<unsigned char>(text[offset - 1]);
    auto at = static_cast<unsigned char>(text[offset]);
    if (isASCII(before) && isASCII(at)) return !(before == '\r' && at == '\n');
    // Outside ASCII, the character lengths are summed until they reach the offset (a boundary) or
    // pass it (inside a character).
    size_t position = 0;
    for (std::string_view character : UnicodeText::characters(text)) {
        if (position == offset) return true;
        if (position > offset) return false;
        position += character.size();
    }
    return position == offset;
}

// Prefix and suffix tests on whole characters, as a user would read them.
bool hasPrefix(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) && isCharacterBoundary(text, prefix.size());
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix) && isCharacterBoundary(text, text.size() - suffix.size());
}

bool containsCharacter(std::string_view text, char wanted) {
    size_t at = text.find(wanted);
    if (at == std::string_view::npos) return false;
    // In ASCII text every byte is a character; otherwise the byte might belong to a longer
    // character, so only a one-byte character counts.
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return isASCII(static_cast<unsigned char>(c)); });
    if (ascii) return true;
    const char single[1] = {wanted};
    for (std::string_view character : UnicodeText::characters(text))
        if (character == std::string_view(single, 1)) return true;
    return false;
}

// Pieces between the separator characters, empty pieces dropped.
std::vector<std::string> splitDroppingEmpty(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    // Flushing only nonempty pieces drops the gaps left by repeated or edge separators; for
    // example, "  a  b " gives {a, b}.
    auto flush = [&] {
        if (!piece.empty()) pieces.push_back(std::move(piece));
        piece.clear();
    };
    if (std::all_of(text.begin(), text.end(), [](char c) { return isASCII(static_cast<unsigned char>(c)); })) {
        for (char c : text) {
            if (c == separator)
                flush();
            else
                piece += c;
        }
    } else {
        for (std::string_view character : UnicodeText::characters(text)) {
            if (character.size() == 1 && character[0] == separator)
                flush();
            else
                piece += character;
        }
    }
    flush();
    return pieces;
}

bool startsWithDash(std::string_view word) { return hasPrefix(word, "-"); }

} // namespace

const std::set<std::string>& CommandNormalizer::packageManagers() {
    static const std::set<std::string> names{"npm", "pnpm", "yarn", "bun", "npx", "pnpx", "bunx"};
    return names;
}

const std::set<std::string>& CommandNormalizer::javaScriptRuntimes() {
    static const std::set<std::string> names{"node", "bun", "deno"};
    return names;
}

std::vector<std::string> CommandNormalizer::restoringRetitledArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return arguments;
    const std::string& first = arguments.front();
    // A first word that starts with a slash is kept whole even when it holds a space.
    if (!containsCharacter(first, ' ') || hasPrefix(first, "/")) return arguments;
    // Any nonempty later argument means the arguments were not retitled; for example, {"node
    // server.js", "", ""} becomes {"node", "server.js"}.
    for (size_t i = 1; i < arguments.size(); ++i)
        if (!arguments[i].empty()) return arguments;
    return splitDroppingEmpty(first, ' ');
}

bool CommandNormalizer::hasOverwrittenCommand(const std::vector<std::string>& arguments,
                                              const std::map<std::string, std::string>& environment) {
    // A title set by a process that kept its environment (npm, next-server) only rewrote the
    // arguments and is split again by restoringRetitledArguments.
    if (arguments.size() < 2 || !environment.empty() || arguments.front().find(' ') == std::string::npos) return false;
    return std::all_of(arguments.begin() + 1, arguments.end(), [](const std::string& word) { return word.empty(); });
}

bool CommandNormalizer::isScriptRuntime(std::string_view executableName) {
    std::string lower = UnicodeText::lowercased(executableName);
    return javaScriptRuntimes().contains(lower) || hasPrefix(lower, "python") || lower == "ruby" || lower == "perl";
}

std::string CommandNormalizer::cleanToolName(std::string_view fileName) {
    static constexpr std::string_view suffixes[] = {".js", ".cjs", ".mjs", ".ts"};
    std::string_view name = fileName;
    // The suffixes are tried once each, in this order, so "tool-cli.js" becomes "tool", while
    // "a.js.ts" keeps ".js".
    for (std::string_view suffix : suffixes)
        if (hasSuffix(name, suffix)) name.remove_suffix(suffix.size());
    if (hasSuffix(name, "-cli")) name.remove_suffix(4);
    return std::string(name);
}

std::optional<std::string> CommandNormalizer::toolName(std::string_view scriptPath) {
    if (!containsCharacter(scriptPath, '/')) return std::nullopt;
    std::vector<std::string> pieces = splitDroppingEmpty(scriptPath, '/');
    if (pieces.size() < 2) return std::nullopt;
    const std::string& parent = pieces[pieces.size() - 2];
    if (parent == "bin" || parent == ".bin") return cleanToolName(pieces.back());
    // The last node_modules in the path is found by searching backwards. `index` turns that back
    // into a forward position: for {a, node_modules, vite, x.js}, rend minus the iterator is 2, so
    // `index` is 1 and the package is vite.
    auto modules = std::find(pieces.rbegin(), pieces.rend(), "node_modules");
    if (modules == pieces.rend()) return std::nullopt;
    size_t index = static_cast<size_t>(pieces.rend() - modules - 1);
    if (index + 1 >= pieces.size()) return std::nullopt;
    const std::string& package = pieces[index + 1];
    // For a scoped package such as @babel/core, the name after the scope is returned.
    if (hasPrefix(package, "@") && index + 2 < pieces.size()) return pieces[index + 2];
    return package;
}

std::vector<std::string> CommandNormalizer::normalize(const std::vector<std::string>& arguments,
                                                      const std::optional<std::string>& workingDirectory,
                                                      const std::string& home, bool abbreviatePaths) {
    std::vector<std::string> words = restoringRetitledArguments(arguments);
    if (words.empty()) return {};
    std::string tool = pathTail(words.front());
    std::vector<std::string> rest(words.begin() + 1, words.end());

    std::optional<std::string> scriptTool;
    // When a runtime's first argument resolves to a tool, the script path is dropped; for example,
    // .../node_modules/npm/bin/npm-cli.js install gives npm install.
    if (isScriptRuntime(tool) && !rest.empty()) {
        scriptTool = toolName(rest.front());
        if (scriptTool) rest.erase(rest.begin());
    }

    std::vector<std::string> out;
    out.reserve(rest.size() + 1);
    if (!abbreviatePaths) {
        out.push_back(scriptTool ? *scriptTool : words.front());
        out.insert(out.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
        return out;
    }
    out.push_back(scriptTool ? *scriptTool : tool);
    const std::string homePrefix = home + "/";
    // The trailing slash limits shortening to paths inside the folder: with /w, "/w/src" becomes
    // "src", but "/wx" and "/w" stay as they are.
    const std::optional<std::string> directoryPrefix =
        workingDirectory ? std::optional<std::string>(*workingDirectory + "/") : std::nullopt;
    for (std::string& word : rest) {
        // The working directory is tried before home; with home /h, "/h" becomes "~" and "/h/a"
        // becomes "~/a".
        if (directoryPrefix && hasPrefix(word, *directoryPrefix))
            out.push_back(word.substr(directoryPrefix->size()));
        else if (word == home)
            out.push_back("~");
        else if (hasPrefix(word, homePrefix))
            out.push_back("~" + word.substr(home.size()));
        else
            out.push_back(std::move(word));
    }
    return out;
}

bool CommandNormalizer::isSubcommand(std::string_view word) {
    if (startsWithDash(word)) return false;
    if (containsCharacter(word, '/') || containsCharacter(word, '.') || containsCharacter(word, '=')) return false;
    std::vector<std::string_view> characters = UnicodeText::characters(word);
    if (characters.size() > 16) return false;
    return std::any_of(characters.begin(), characters.end(), UnicodeText::isLetter);
}

std::optional<std::string> CommandNormalizer::summary(const std::vector<std::string>& words) {
    if (words.empty()) return std::nullopt;
    const std::string& tool = words.front();
    std::vector<const std::string*> positional;
    for (size_t i = 1; i < words.size(); ++i)
        if (!startsWithDash(words[i])) positional.push_back(&words[i]);

    if (packageManagers().contains(tool)) {
        // A package manager with no positional word gives its own name, except npm, which gives
        // nothing.
        if (positional.empty()) return tool == "npm" ? std::nullopt : std::optional<std::string>(tool);
        const std::string& first = *positional.front();
        // For run, exec and their kin, the summary is the word after them; pnpm run dev gives dev,
        // and npm run alone gives nothing.
        if (first == "run" || first == "run-script" || first == "exec" || first == "dlx" || first == "x") {
            if (positional.size() < 2) return std::nullopt;
            return *positional[1];
        }
        return first;
    }

    if (isScriptRuntime(tool) || tool == "deno") {
        // A word after -m takes precedence over the positional words; python -m http.server 8000
        // gives http.server.
        auto module = std::find(words.begin(), words.end(), "-m");
        if (module != words.end() && module + 1 != words.end()) return *(module + 1);
        if (positional.empty()) return std::nullopt;
        const std::string* chosen = positional.front();
        for (const std::string* word : positional) {
            if (*word != "run" && *word != "serve") {
                chosen = word;
                break;
            }
        }
        return pathTail(*chosen);
    }

    // Any other tool is summarised alone, or with its second word when that word looks like a
    // subcommand: git commit gives "git commit", while ls -la gives "ls".
    if (words.size() == 1) return tool;
    if (isSubcommand(words[1])) return tool + " " + words[1];
    return tool;
}

} // namespace ruvo
