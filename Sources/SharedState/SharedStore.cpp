/*
 * Reads and writes the application's and the widget's shared files. `appGroup` finds or makes the
 * container and checks that it is this user's own folder. Writers stage inside the root and
 * replace whole files. Readers read regular files up to a size bound without following links, and
 * fall back to empty or absent on any failure. Commands go through "commands": `enqueue` writes
 * one file each, and `drainCommands` lists, reads and deletes every entry, returning them sorted
 * by issue time. "pending.json" is read, updated and rewritten whole by `markPending`. The static
 * decoders serve readers that read the files themselves.
 */
#include "SharedState/SharedStore.h"

#include "Base/FileIO.h"
#include "Base/UniqueFd.h"
#include "Platform/Paths.h"
#include "SharedState/SharedConstants.h"
#include "SharedState/WidgetJson.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <expected>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ruvo {
namespace {

constexpr const char* commandsName = "commands";

[[noreturn]] void throwErrno(int error, const std::string& what) {
    // Error 0 becomes EIO, so a thrown error never reads as success.
    throw std::system_error(error ? error : EIO, std::generic_category(), what);
}

// A file of the container, never read through a link, nor beyond `bound` + 1 bytes.
std::expected<std::string, int> readRegular(const std::string& path, size_t bound) {
    return readRegularFileUpTo(path, bound, LinkPolicy::refuse);
}

// Staged in the container's root (same file system), so a reader sees the old or the new file;
// zero or the failing step's error number.
int writeAtomically(const std::string& staging, const std::string& target, const std::string& contents) {
    // Staged in the root with mode 0600.
    auto written = writeFileAtomically(target, contents, AtomicWriteOptions{0600, staging});
    return written ? 0 : written.error();
}

// Makes the folder and its missing parents with mode 0700; zero or the error number.
int makeFolders(const std::string& path) {
    // errno is cleared first: a failure that leaves errno alone reports ENOTDIR rather than a
    // stale error.
    errno = 0;
    if (makeDirectories(path, 0700)) return 0;
    return errno ? errno : ENOTDIR;
}

// Makes `name` under `parent` (0700) and refuses it when it is a link or not a folder.
int makeSubfolder(const std::string& parent, const char* name) {
    std::string path = parent + "/" + name;
    // An existing entry is accepted here. lstat does not follow links, so a link named like the
    // folder gives ENOTDIR.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// The heartbeat's text: shortest decimal that reads back the same, never in exponent form, always
// with a fractional part ("100.0", "1.5").
std::string heartbeatText(double seconds) {
    char buffer[512];
    // Fixed format with the shortest round-trip digits. 100.0 gives "100" and 1.5 gives "1.5"; 512
    // bytes hold even the largest double's 309 digits.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    if (result.ec != std::errc()) return {};
    std::string text(buffer, result.ptr);
    // Only digits and a sign means no point, so ".0" is added: "100" becomes "100.0".
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

std::optional<double> parseNumber(std::string_view text) {
    // from_chars rejects a leading '+', so one is stripped: "+1.5" reads 1.5, while "+-1" and
    // "++1" are kept and fail.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number, so "12x", or "100" followed by a newline, is refused.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// "inf" would read as a heartbeat that never ages.
std::optional<double> heartbeatSeconds(std::string_view text) {
    auto beat = parseNumber(text);
    // Also rejects NaN, since isfinite is false for it.
    if (!beat || !std::isfinite(*beat)) return std::nullopt;
    return beat;
}

std::map<std::string, WidgetCommand> decodePending(const std::string& path) {
    auto text = readRegular(path, SharedStore::maximumPendingSize);
    // A missing, unreadable or oversized file gives the empty map.
    if (!text) return {};
    return SharedStore::pendingFrom(*text);
}

} // namespace

SharedStore::SharedStore(std::string root) : root_(std::move(root)) {}

std::optional<SharedStore> SharedStore::appGroup(std::string_view identifier) {
    // "." and "..", a '/' or a NUL would leave the one entry under the data folder.
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return std::nullopt;
    std::string dataHome = Paths::dataHome();
    // A relative HOME would put the container under whatever folder the program runs in.
    if (dataHome.empty() || dataHome.front() != '/') return std::nullopt;
    if (!makeDirectories(dataHome, 0700)) return std::nullopt;
    std::string container = dataHome + "/" + std::string(identifier);
    // An existing entry passes here. The open with O_DIRECTORY and O_NOFOLLOW then refuses a link
    // or a file.
    if (::mkdir(container.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    UniqueFd fd(::open(container.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct stat st {};
    // Another user's folder could feed the application commands or read what it shows.
    bool usable = ::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                  ((st.st_mode & 077) == 0 || ::fchmod(fd.get(), 0700) == 0);
    if (!usable) return std::nullopt;
    // Writes killed half-way leave their temporary files in the container.
    removeStaleTemporaries(container, isAtomicWriteTemporary);
    return SharedStore(container);
}

void SharedStore::writeSnapshot(const WidgetSnapshot& snapshot) const {
    // Throws before the file is touched when the folders cannot be made.
    if (int error = makeFolders(root_)) throwErrno(error, "cannot create " + root_);
    std::string text = WidgetJson::dump(snapshot);
    std::string path = root_ + "/" + snapshotFileName;
    if (int error = writeAtomically(root_, path, text)) throwErrno(error, "cannot write " + path);
}

WidgetSnapshot SharedStore::readSnapshot() const {
    auto text = readRegular(root_ + "/" + snapshotFileName, maximumSnapshotSize);
    if (!text) return WidgetSnapshot::empty();
    return snapshotFrom(*text);
}

bool SharedStore::touchHeartbeat(Date date) const {
    std::string text = heartbeatText(date.secondsSince1970);
    // Empty text means the number could not be formatted, so nothing is written.
    return !text.empty() && writeAtomically(root_, root_ + "/" + heartbeatFileName, text) == 0;
}

SharedStore::AppStatus SharedStore::appStatus(Date now) const {
    auto text = readRegular(root_ + "/" + heartbeatFileName, maximumHeartbeatSize);
    // A refused read means noAccess. A missing, linked, oversized or otherwise unreadable file
    // means notRunning.
    if (!text) return text.error() == EACCES || text.error() == EPERM ? AppStatus::noAccess : AppStatus::notRunning;
    auto beat = heartbeatFrom(*text);
    return beat ? statusAt(*beat, now) : AppStatus::notRunning;
}

std::optional<Date> SharedStore::heartbeat() const {
    auto text = readRegular(root_ + "/" + heartbeatFileName, maximumHeartbeatSize);
    if (!text) return std::nullopt;
    return heartbeatFrom(*text);
}

void SharedStore::enqueue(const WidgetCommand& command) const {
    if (int error = makeFolders(root_)) throwErrno(error, "cannot create " + root_);
    if (int error = makeSubfolder(root_, commandsName))
        throwErrno(error, "cannot create " + root_ + "/" + commandsName);
    std::string text = WidgetJson::dump(command);
    // The name comes from the command's id, so a repeated id replaces the earlier file.
    std::string path = root_ + "/" + commandsName + "/" + command.id.string() + ".json";
    // Staged outside "commands", so a drain never meets a command half written.
    if (int error = writeAtomically(root_, path, text)) throwErrno(error, "cannot write " + path);
}

void SharedStore::markPending(const WidgetCommand& command) const {
    std::string path = root_ + "/" + pendingFileName;
    // A damaged or missing file decodes to nothing, so it is replaced by one holding only this
    // command.
    auto pending = decodePending(path);
    // Keyed by target: a newer command for the same item replaces the older.
    pending.insert_or_assign(command.itemID, command);
    try {
        nlohmann::json json = nlohmann::json::object();
        for (const auto& [key, value] : pending) json[key] = value;
        writeAtomically(root_, path, WidgetJson::dump(json));
    } catch (const std::exception&) {
        // Only a hint for the widget's busy marks; nothing to report.
    }
}

std::map<std::string, WidgetCommand> SharedStore::pendingCommands(const WidgetSnapshot& after, Date now,
                                                                  double maximumAge) const {
    return pendingAfter(decodePending(root_ + "/" + pendingFileName), after, now, maximumAge);
}

WidgetSnapshot SharedStore::snapshotFrom(std::string_view text) {
    try {
        return WidgetJson::decode<WidgetSnapshot>(text);
    } catch (const std::exception&) {
        return WidgetSnapshot::empty();
    }
}

std::map<std::string, WidgetCommand> SharedStore::pendingFrom(std::string_view text) {
    try {
        auto json = nlohmann::json::parse(text);
        if (!json.is_object()) return {};
        std::map<std::string, WidgetCommand> out;
        // Any entry that fails to decode throws, and all entries are dropped with it.
        for (const auto& [key, value] : json.items()) out.emplace(key, value.get<WidgetCommand>());
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<Date> SharedStore::heartbeatFrom(std::string_view text) {
    auto beat = heartbeatSeconds(text);
    if (!beat) return std::nullopt;
    return Date{*beat};
}

SharedStore::AppStatus SharedStore::statusAt(Date beat, Date now) {
    // The age is now minus beat: a beat at 1000 is running at 1080 (80 < 90) and not running at
    // 1090. A beat later than now has a negative age and counts as running.
    return now.since(beat) < SharedConstants::heartbeatTimeout ? AppStatus::running : AppStatus::notRunning;
}

std::map<std::string, WidgetCommand> SharedStore::pendingAfter(std::map<std::string, WidgetCommand> pending,
                                                               const WidgetSnapshot& after, Date now,
                                                               double maximumAge) {
    std::erase_if(pending, [&](const auto& entry) {
        const WidgetCommand& command = entry.second;
        // A command issued exactly at the snapshot's time is dropped, since only strictly later
        // ones are kept.
        return !(command.issuedAt > after.updatedAt && now.since(command.issuedAt) < maximumAge);
    });
    return pending;
}

std::vector<WidgetCommand>
SharedStore::drainCommands(const std::function<void(const std::string& name)>& removedUnread) const {
    std::string folderPath = root_ + "/" + commandsName;
    // O_NOFOLLOW refuses a link named "commands"; a missing folder means no commands.
    UniqueFd folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return {};
    std::vector<std::string> names;
    // closedir closes the descriptor fdopendir takes, so the listing gets a duplicate, and
    // `folder` stays open for the reads and unlinks below.
    UniqueFd listed(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
    // The listing owns its descriptor once it exists.
    if (DIR* listing = listed ? ::fdopendir(listed.get()) : nullptr) {
        listed.release();
        // Names are gathered first and removed afterwards, so unlinking never runs while the
        // directory is being read.
        while (dirent* entry = ::readdir(listing)) {
            std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        ::closedir(listing);
    }
    std::vector<WidgetCommand> commands;
    for (const auto& name : names) {
        // The name is opened relative to the folder's descriptor, not through a path.
        auto text = readRegularFileUpTo(name, maximumCommandSize, LinkPolicy::refuse, folder.get());
        if (text) {
            try {
                commands.push_back(WidgetJson::decode<WidgetCommand>(*text));
            } catch (const std::exception&) {
                // Consumed below all the same, so a damaged file is never retried.
            }
        }
        // unlinkat without AT_REMOVEDIR fails on a folder, with EISDIR or EPERM depending on the
        // system, so that entry is removed with everything in it.
        if (::unlinkat(folder.get(), name.c_str(), 0) != 0 && (errno == EISDIR || errno == EPERM)) {
            std::error_code ignored;
            std::filesystem::remove_all(folderPath + "/" + name, ignored);
        }
        // Only an oversized file is reported; other files that could not be read are removed
        // silently.
        if (!text && text.error() == EFBIG && removedUnread) removedUnread(name);
    }
    folder.reset();
    // Commands with equal issue times keep the order in which the folder listed them.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const WidgetCommand& a, const WidgetCommand& b) { return a.issuedAt < b.issuedAt; });
    return commands;
}

} // namespace ruvo
