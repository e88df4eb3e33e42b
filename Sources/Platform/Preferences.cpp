#include "Platform/Preferences.h"

#include "Base/CoreLog.h"
#include "Base/FileIO.h"
#include "Base/FileVersion.h"
#include "Base/Iso8601.h"
#include "Platform/Paths.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <system_error>

namespace ruvo {
namespace {

constexpr int deepestNesting = 64;

struct CachedFile {
    FileVersion version;
    std::shared_ptr<const nlohmann::json> document;
    std::string problem;
    Preferences::Unreadable remedy = Preferences::Unreadable::keptAside;
    // A failure that may pass (no descriptor or memory left, an I/O error): not kept.
    bool passing = false;
    bool refusalSaid = false;
};

struct SharedState {
    std::mutex mutex;
    int nextToken = 1;
    std::map<int, std::pair<std::string, Preferences::Observer>> observers; // token -> (path, observer)
    std::mutex writeMutex;
    // Taken after writeMutex when both are held.
    std::mutex cacheMutex;
    std::map<std::string, CachedFile> files; // by path
};

SharedState& shared() {
    static SharedState state;
    return state;
}

const std::shared_ptr<const nlohmann::json>& emptyDocument() {
    static const auto empty = std::make_shared<const nlohmann::json>(nlohmann::json::object());
    return empty;
}

std::string tooLarge() { return "it holds more than " + std::to_string(Preferences::maximumFileSize >> 20) + " MiB"; }

std::string describe(int error) {
    if (error == EINVAL) return "it is not a regular file";
    return std::generic_category().message(error);
}

// The file as it is now: its version and what it holds, or nothing when it is gone.
std::optional<CachedFile> readDocument(const std::string& path, const struct stat& status) {
    auto unreadable = [](const FileVersion& version, std::string problem) {
        return CachedFile{version, nullptr, std::move(problem)};
    };
    auto failed = [](const FileVersion& version, int error) {
        // A file this process may not read still has bytes to keep. Anything else is no file of
        // settings (a folder, a device), or a failure of the moment that a later reading may not meet.
        const bool denied = error == EACCES || error == EPERM;
        return CachedFile{version, nullptr, describe(error),
                          denied ? Preferences::Unreadable::keptAside : Preferences::Unreadable::refused,
                          !denied && error != EINVAL};
    };
    if (S_ISREG(status.st_mode) && static_cast<uintmax_t>(status.st_size) > Preferences::maximumFileSize)
        return unreadable(FileVersion::of(status), tooLarge());
    auto file = openRegularFile(path);
    if (!file) {
        if (file.error() == ENOENT) return std::nullopt;
        return failed(FileVersion::of(status), file.error());
    }
    // The version of the file as opened: one put in its place since the stat is read again next time.
    struct stat opened {};
    if (::fstat(file->get(), &opened) != 0) return failed(FileVersion::of(status), errno);
    const auto version = FileVersion::of(opened);
    auto text = readAtMost(file->get(), Preferences::maximumFileSize);
    if (!text && text.error() == EFBIG) return unreadable(version, tooLarge());
    if (!text) return failed(version, text.error());
    file->reset();
    // Copying, comparing and writing a document recurse once per level: containers nested deeper
    // than any preference are left out on reading, so no file can exhaust the stack.
    auto shallow = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        bool opens =
            event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
        return !opens || depth < deepestNesting;
    };
    auto document = nlohmann::json::parse(*text, shallow, false);
    if (document.is_discarded()) return unreadable(version, "it is not valid JSON");
    if (!document.is_object()) return unreadable(version, "it is not a JSON object");
    return CachedFile{version, std::make_shared<const nlohmann::json>(std::move(document)), {}};
}

// rename() that fails with EEXIST instead of replacing `to`. File systems without the no-replace
// flag get a check before a plain rename.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat taken {};
    if (::lstat(to.c_str(), &taken) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

std::string Preferences::defaultPath() { return Paths::configHome() + "/Ruvo/preferences.json"; }

Preferences Preferences::standard() { return Preferences(defaultPath()); }

Preferences::Preferences(std::string path, Clock clock) : path_(std::move(path)), clock_(clock) {}

Preferences::Reading Preferences::load() const {
    std::string said;
    Reading reading = [&] {
        auto& state = shared();
        std::lock_guard lock(state.cacheMutex);
        struct stat status {};
        if (::stat(path_.c_str(), &status) != 0) {
            state.files.erase(path_);
            return Reading{emptyDocument(), {}};
        }
        auto it = state.files.find(path_);
        if (it == state.files.end() || !(it->second.version == FileVersion::of(status))) {
            auto read = readDocument(path_, status);
            if (!read || read->passing) {
                state.files.erase(path_);
                if (!read) return Reading{emptyDocument(), {}};
                return Reading{nullptr, read->problem, read->remedy};
            }
            // Said once for each version of the file, as it is first read: nothing may write it for a long
            // while, and meanwhile every setting the user made is off.
            if (!read->document) {
                const bool refused = read->remedy == Unreadable::refused;
                said = "preferences file " + CoreLog::quoted(path_) + " cannot be read (" + read->problem +
                       "): defaults apply; " +
                       (refused ? "preferences are not saved" : "it is kept aside before any change is saved");
                read->refusalSaid = refused;
            }
            it = state.files.insert_or_assign(path_, std::move(*read)).first;
        }
        return Reading{it->second.document, it->second.problem, it->second.remedy};
    }();
    if (!said.empty()) CoreLog::warning(said);
    return reading;
}

bool Preferences::keepAside(const std::string& problem) {
    // A date in the basic ISO form, "20260307T123005Z", which no tool takes for a host or a drive.
    std::string date = formatIso8601(clock_());
    std::erase_if(date, [](char c) { return c == '-' || c == ':'; });
    const std::string base = path_ + ".unreadable-" + date;
    int error = EEXIST;
    for (int attempt = 1; attempt <= 1000 && error == EEXIST; ++attempt) {
        std::string aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        error = renameWithoutReplacing(path_, aside);
        if (error == 0) {
            CoreLog::warning("preferences file " + CoreLog::quoted(path_) + " cannot be read (" + problem +
                             "): kept aside as " + CoreLog::quoted(aside) + ", defaults apply");
            return true;
        }
    }
    sayNotSaved(problem + ") nor kept aside (" + std::generic_category().message(error));
    return false;
}

void Preferences::sayNotSaved(const std::string& problem) {
    // Said once for each version of the file.
    bool say = false;
    {
        auto& state = shared();
        std::lock_guard lock(state.cacheMutex);
        auto it = state.files.find(path_);
        if (it != state.files.end() && !it->second.refusalSaid) say = it->second.refusalSaid = true;
    }
    if (say)
        CoreLog::warning("preferences file " + CoreLog::quoted(path_) + " cannot be read (" + problem +
                         "): preferences are not saved");
}

bool Preferences::store(const nlohmann::json& document) {
    auto slash = path_.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path_.substr(0, slash), 0700)) return false;
    std::string text = document.dump(2) + "\n";
    // Such a file would be thrown aside by the next reading.
    if (text.size() > maximumFileSize) return false;
    return writeFileAtomically(path_, text, 0600).has_value();
}

std::optional<nlohmann::json> Preferences::value(const std::string& key) const {
    auto document = load().document;
    if (!document) return std::nullopt;
    auto it = document->find(key);
    if (it == document->end()) return std::nullopt;
    return *it;
}

std::expected<double, Preferences::Miss> Preferences::number(const std::string& key) const {
    auto found = value(key);
    if (!found) return std::unexpected(Miss::missing);
    if (!found->is_number()) return std::unexpected(Miss::wrongKind);
    return found->get<double>();
}

std::expected<bool, Preferences::Miss> Preferences::boolean(const std::string& key) const {
    auto found = value(key);
    if (!found) return std::unexpected(Miss::missing);
    if (!found->is_boolean()) return std::unexpected(Miss::wrongKind);
    return found->get<bool>();
}

std::expected<std::string, Preferences::Miss> Preferences::string(const std::string& key) const {
    auto found = value(key);
    if (!found) return std::unexpected(Miss::missing);
    if (!found->is_string()) return std::unexpected(Miss::wrongKind);
    return found->get<std::string>();
}

bool Preferences::update(const std::string& key, const std::function<bool(nlohmann::json&)>& change) {
    bool written;
    {
        std::lock_guard lock(shared().writeMutex);
        auto reading = load();
        nlohmann::json document = reading.document ? *reading.document : nlohmann::json::object();
        if (!change(document)) return true;
        // What cannot be read is moved beside, never written over, so no setting the user had is lost.
        if (!reading.document) {
            if (reading.remedy == Unreadable::refused) {
                sayNotSaved(reading.problem);
                return false;
            }
            if (!keepAside(reading.problem)) return false;
        }
        written = store(document);
        std::lock_guard cacheLock(shared().cacheMutex);
        shared().files.erase(path_);
    }
    if (written) notify(key);
    return written;
}

bool Preferences::set(const std::string& key, const nlohmann::json& newValue) {
    return update(key, [&](nlohmann::json& document) {
        if (auto it = document.find(key); it != document.end() && *it == newValue) return false;
        document[key] = newValue;
        return true;
    });
}

bool Preferences::remove(const std::string& key) {
    return update(key, [&](nlohmann::json& document) { return document.erase(key) > 0; });
}

int Preferences::addObserver(Observer observer) {
    std::lock_guard lock(shared().mutex);
    int token = shared().nextToken++;
    shared().observers.emplace(token, std::make_pair(path_, std::move(observer)));
    return token;
}

void Preferences::removeObserver(int token) {
    std::lock_guard lock(shared().mutex);
    shared().observers.erase(token);
}

void Preferences::notify(const std::string& key) {
    std::vector<Observer> targets;
    {
        std::lock_guard lock(shared().mutex);
        for (const auto& [token, entry] : shared().observers)
            if (entry.first == path_) targets.push_back(entry.second);
    }
    // Called outside the lock so an observer may read or write preferences.
    for (const auto& observer : targets) observer(key);
}

} // namespace ruvo
