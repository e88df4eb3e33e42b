/*
 * Holds what the user types into the add-item panel and works out, on demand, everything the panel
 * shows while typing. Each setter goes through assign, which emits changed only for a real change,
 * so the view can redraw by reading the getters again. Most derived answers start from
 * expandedDirectory: directoryExists and manifest read it, scriptCommands builds on the manifest
 * and the folder's package manager, and suggestedName and effectiveName fall back on the
 * manifest's name. Folder suggestions mix the caller's recent folders with a listing of the typed
 * parent folder on disk.
 */
#include "AppUI/AddItem/AddItemForm.h"

#include "ProcessCore/Classification/LocalFileReader.h"
#include "ProcessCore/Classification/ProjectLocator.h"
#include "ProcessCore/Classification/ShellQuote.h"
#include "ProcessCore/Providers/ManualItem.h"

#include <QString>

#include <algorithm>
#include <array>
#include <filesystem>
#include <pwd.h>
#include <set>
#include <system_error>

namespace ruvo {
namespace {

// An empty path is answered false without asking the filesystem; the error_code overload turns a
// missing or unreadable path into false instead of an exception.
bool isDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Code point order of the canonically composed text: UTF-8 bytes compare in code point order.
std::string comparisonKey(const std::string& text) {
    // Two spellings of the same name, precomposed and decomposed, get the same key and so sort
    // side by side.
    return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString();
}

// A preferred name ranks by its place in the list (dev 0 through preview 4); every other name
// ranks 99, after all of them, and is then ordered by its comparison key.
int scriptRank(const std::string& name) {
    static constexpr std::array<std::string_view, 5> preferred{"dev", "start", "serve", "watch", "preview"};
    auto found = std::find(preferred.begin(), preferred.end(), name);
    return found == preferred.end() ? 99 : static_cast<int>(found - preferred.begin());
}

// A slash is added only when the parent lacks one: ("/", "usr") gives "/usr", ("/a", "b") gives
// "/a/b"; an empty parent gives the bare name.
std::string joinPath(const std::string& parent, const std::string& name) {
    if (parent.empty() || parent.back() == '/') return parent + name;
    return parent + "/" + name;
}

// The path without its last component ("/a/b" gives "/a", "/a" gives "/"), and that component.
std::pair<std::string, std::string> splitLast(const std::string& path) {
    auto slash = path.find_last_of('/');
    // With no slash the whole text is the last component and the parent is empty, which
    // directorySuggestions then does not list.
    if (slash == std::string::npos) return {std::string(), path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

} // namespace

// A null reader is replaced by a LocalFileReader, so files_ is never null afterwards and manifest
// calls it without checking.
AddItemForm::AddItemForm(std::string home, std::shared_ptr<const FileReading> files, QObject* parent)
    : QObject(parent), home_(std::move(home)),
      files_(files ? std::move(files) : std::make_shared<const LocalFileReader>()) {}

// Comparing first means a setter called with the current value emits no changed and causes no
// redraw.
template <typename T>
void AddItemForm::assign(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    emit changed();
}

void AddItemForm::setCommand(std::string command) { assign(command_, std::move(command)); }
void AddItemForm::setDirectory(std::string directory) { assign(directory_, std::move(directory)); }
void AddItemForm::setName(std::string name) { assign(name_, std::move(name)); }
void AddItemForm::setCategory(std::optional<ProcessCategory> category) { assign(category_, std::move(category)); }
void AddItemForm::setGroup(GroupChoice group) { assign(group_, group); }
void AddItemForm::setNewGroupName(std::string name) { assign(newGroupName_, std::move(name)); }

// Only spaces and tabs count as blank: " \tnpm run dev " gives "npm run dev", and a text of only
// blanks gives an empty string.
std::string AddItemForm::trimmed(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The text is split at its first slash: "~bob/src" gives user "bob" and rest "/src", while "~" and
// "~/src" give an empty user and so use home. A failed lookup returns the path unchanged.
std::string AddItemForm::expandTilde(const std::string& path, const std::string& home) {
    if (path.empty() || path.front() != '~') return path;
    auto slash = path.find('/');
    std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
    std::string base;
    if (user.empty()) {
        base = home;
    } else {
        // getpwnam_r: the buffer is ours, so no other caller's lookup can change it.
        struct passwd entry {};
        struct passwd* found = nullptr;
        std::array<char, 4096> buffer{};
        // The buffer is fixed at 4096 bytes; an entry too large for it makes getpwnam_r fail, and
        // the path then stays unexpanded.
        if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
            return path;
        base = found->pw_dir;
    }
    if (rest.empty()) return base;
    // "~/" stays a folder with a trailing slash; the home's own trailing slash is not doubled.
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // With home "/home/a/" and "~/src", the trailing slash is dropped first, giving "/home/a/src";
    // a root home gives just the rest, so "~/x" becomes "/x", not "//x".
    return base == "/" ? rest : base + rest;
}

// Only a whole leading component matches: with home "/home/a", "/home/a/x" becomes "~/x" while
// "/home/ab" stays as it is. An empty or root home is never abbreviated, since it would match
// every absolute path.
std::string AddItemForm::abbreviateHome(const std::string& path, const std::string& home) {
    if (home.empty() || home == "/" || !path.starts_with(home)) return path;
    if (path.size() == home.size()) return "~";
    if (path[home.size()] != '/') return path;
    return "~" + path.substr(home.size());
}

std::string AddItemForm::expandedDirectory() const { return expandTilde(trimmed(directory_), home_); }

bool AddItemForm::directoryExists() const { return isDirectory(expandedDirectory()); }

// The memo is keyed by the expanded folder and stores a missing or unparsable manifest as nullopt
// too, so a folder without one is not read again either.
std::optional<ProjectManifest> AddItemForm::manifest() {
    std::string folder = expandedDirectory();
    if (manifestCache_ && manifestCache_->directory == folder) return manifestCache_->manifest;
    std::optional<ProjectManifest> found;
    if (auto bytes = files_->contents(folder + "/package.json"))
        found = ProjectLocator::parse(*bytes, ProjectManifest::Kind::node, folder);
    manifestCache_ = CachedManifest{folder, found};
    return found;
}

std::vector<AddItemForm::ScriptCommand> AddItemForm::scriptCommands() {
    auto project = manifest();
    // No manifest, or a folder that is not a directory, gives no commands at all.
    if (!project || !directoryExists()) return {};
    std::string manager = ManualItem::packageManager(expandedDirectory());

    struct Ranked {
        int rank;
        std::string key;
        std::string name;
    };
    std::vector<Ranked> names;
    for (const auto& [script, body] : project->scripts)
        names.push_back({scriptRank(script), comparisonKey(script), script});
    // Rank first, then comparison key; stable_sort keeps the manifest's order for equal keys.
    // Scripts build, lint, start, dev come out as dev, start, build, lint.
    std::stable_sort(names.begin(), names.end(), [](const Ranked& a, const Ranked& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.key < b.key;
    });
    // Cutting after the sort keeps the preferred names when there are more than scriptLimit (six)
    // scripts.
    if (names.size() > scriptLimit) names.resize(scriptLimit);

    std::vector<ScriptCommand> commands;
    for (const auto& entry : names) {
        // The command runs through a shell: the name must stay one word and run nothing of its own.
        std::string word = ShellQuote::quote(entry.name);
        // npm runs a script with "run"; any other manager gets its name followed directly by the
        // quoted script name.
        commands.push_back({entry.name, manager == "npm" ? "npm run " + word : manager + " " + word});
    }
    return commands;
}

std::string AddItemForm::suggestedName() {
    auto project = manifest();
    // The manifest's name, when there is one, goes to defaultTitle along with the command and
    // folder.
    return ManualItem::defaultTitle(command_, expandedDirectory(), project ? project->name : std::nullopt);
}

// A typed name wins; a blank one falls back on the suggestion, which reads the manifest.
std::string AddItemForm::effectiveName() {
    std::string typed = trimmed(name_);
    return typed.empty() ? suggestedName() : typed;
}

// A name is not required: a non-blank command and an existing folder are enough.
bool AddItemForm::canSave() const { return !trimmed(command_).empty() && directoryExists(); }

// Recent entries come first, in the caller's order. An entry is kept when the query is blank, when
// it contains the query ignoring case, or when it starts with the expanded query.
std::vector<std::string> AddItemForm::directorySuggestions(const std::vector<std::string>& recent) const {
    const std::string query = trimmed(directory_);
    const std::string expanded = expandTilde(query, home_);
    const QString queryText = QString::fromStdString(query);

    std::vector<std::string> candidates;
    for (const auto& entry : recent) {
        if (query.empty() || QString::fromStdString(entry).contains(queryText, Qt::CaseInsensitive) ||
            entry.starts_with(expanded))
            candidates.push_back(entry);
    }

    if (query.starts_with('/') || query.starts_with('~')) {
        std::string parent;
        std::string partial;
        // A trailing slash lists the whole folder; otherwise "/home/a/Pro" gives parent "/home/a"
        // and partial "Pro", matched as a prefix ignoring case.
        if (query.ends_with('/'))
            parent = expanded;
        else
            std::tie(parent, partial) = splitLast(expanded);
        const QString partialLower = QString::fromStdString(partial).toLower();

        std::vector<std::pair<std::string, std::string>> listed; // comparison key, path
        std::error_code error;
        // An unknown "~user" stays relative: nothing is listed for it.
        std::filesystem::directory_iterator entries;
        // A default-constructed iterator is already the end, so the loop runs not once for a
        // parent that is not absolute. An error while listing stops the loop and keeps what was
        // found so far.
        if (parent.starts_with('/')) entries = std::filesystem::directory_iterator(parent, error);
        for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
            std::string name = entries->path().filename().string();
            // Hidden folders are never offered.
            if (name.starts_with('.')) continue;
            if (!QString::fromStdString(name).toLower().startsWith(partialLower)) continue;
            std::string path = joinPath(parent, name);
            // Non-directories are dropped here; is_directory follows symbolic links, so a link to
            // a folder stays.
            if (!isDirectory(path)) continue;
            listed.emplace_back(comparisonKey(path), path);
        }
        // Only the listed folders are sorted; they still follow all recent entries in candidates.
        std::sort(listed.begin(), listed.end());
        for (auto& [key, path] : listed) candidates.push_back(std::move(path));
    }

    std::vector<std::string> result;
    std::set<std::string> taken;
    for (auto& path : candidates) {
        // The exact expanded text is what is already typed and is not offered; the set drops a
        // path seen twice, for instance both recent and listed. At most suggestionLimit (five) are
        // returned.
        if (path == expanded || !taken.insert(path).second) continue;
        result.push_back(std::move(path));
        if (result.size() == suggestionLimit) break;
    }
    return result;
}

// Each setter emits changed on its own, so a reset of several filled fields emits changed several
// times.
void AddItemForm::reset() {
    setCommand({});
    setDirectory({});
    setName({});
    setCategory(std::nullopt);
    setGroup(GroupChoice::none());
    setNewGroupName({});
}

} // namespace ruvo
