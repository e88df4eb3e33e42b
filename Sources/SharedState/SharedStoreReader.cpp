#include "SharedState/SharedStoreReader.h"

#include "Base/CoreLog.h"
#include "Base/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <malloc.h>
#include <sys/stat.h>
#include <utility>
#include <variant>

namespace ruvo {
namespace {

// A file that is not there, or cannot be opened as a regular file: the error number.
struct Missing {
    int error;
};
// The version read before is still there.
struct Unchanged {};
// More than the bound: left unread, or given up once more than the bound was read of it.
struct TooLarge {
    FileVersion version;
    size_t bytesRead;
};
struct Read {
    FileVersion version;
    std::string text;
};
using Look = std::variant<Missing, Unchanged, TooLarge, Read>;

// The file's text unless `known` is still its version. Never follows a link, and never reads more
// than `bound` + 1 bytes.
Look look(const std::string& path, size_t bound, const std::optional<FileVersion>& known) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Missing{errno};
    if (known && FileVersion::of(st) == *known) return Unchanged{};
    auto file = openRegularFile(path, LinkPolicy::refuse);
    if (!file) return Missing{file.error()};
    // The version of the file as opened: one put in its place since the status above is read next time.
    if (::fstat(file->get(), &st) != 0) return Missing{errno};
    FileVersion version = FileVersion::of(st);
    if (known && version == *known) return Unchanged{};
    if (static_cast<uintmax_t>(st.st_size) > bound) return TooLarge{version, 0};
    // The size is only a hint: a file that grows while it is read is given up at the bound.
    auto text = readAtMost(file->get(), bound);
    if (!text) {
        if (text.error() == EFBIG) return TooLarge{version, bound + 1};
        return Missing{text.error()};
    }
    return Read{version, std::move(*text)};
}

std::string sizeText(size_t bytes) {
    if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

SharedStoreReader::SharedStoreReader(SharedStore store) : store_(std::move(store)) {}

void SharedStoreReader::handBackFreedMemory() { ::malloc_trim(0); }

// The text's pages, and what decoding it left in the heap, back to the system.
void SharedStoreReader::releaseAfter(size_t textSize) {
    if (textSize < largeReading) return;
    handBackFreedMemory();
    ++largeReleases_;
}

template <class Value, class Decode>
int SharedStoreReader::refresh(std::optional<Cached<Value>>& cache, const char* name, size_t bound,
                               const Value& unreadable, Decode decode) {
    const std::string path = store_.root() + "/" + name;
    Look found = look(path, bound, cache ? std::optional<FileVersion>(cache->version) : std::nullopt);
    if (std::holds_alternative<Unchanged>(found)) return 0;
    // What the value read before took goes back too once it is dropped, whatever replaces it.
    const size_t dropped = cache ? cache->textSize : 0;
    if (auto* missing = std::get_if<Missing>(&found)) {
        cache.reset();
        refused_.erase(name);
        releaseAfter(dropped);
        return missing->error;
    }
    if (auto* large = std::get_if<TooLarge>(&found)) {
        cache.emplace(Cached<Value>{large->version, unreadable, large->bytesRead});
        auto [said, added] = refused_.try_emplace(name, large->version);
        if (added || !(said->second == large->version)) {
            said->second = large->version;
            CoreLog::warning("shared file " + CoreLog::quoted(path) + " holds more than " + sizeText(bound) +
                             ", more than the application ever writes: taken as unreadable");
        }
        releaseAfter(std::max(dropped, large->bytesRead));
    } else if (auto* read = std::get_if<Read>(&found)) {
        const size_t size = read->text.size();
        {
            Value value = decode(std::move(read->text));
            cache.emplace(Cached<Value>{read->version, std::move(value), size});
        }
        refused_.erase(name);
        releaseAfter(std::max(dropped, size));
    }
    return 0;
}

WidgetSnapshot SharedStoreReader::readSnapshot() {
    std::lock_guard lock(mutex_);
    refresh(snapshot_, SharedStore::snapshotFileName, SharedStore::maximumSnapshotSize, WidgetSnapshot::empty(),
            [](std::string text) { return SharedStore::snapshotFrom(std::move(text)); });
    return snapshot_ ? snapshot_->value : WidgetSnapshot::empty();
}

std::map<std::string, WidgetCommand> SharedStoreReader::pendingCommands(const WidgetSnapshot& after, Date now,
                                                                        double maximumAge) {
    std::lock_guard lock(mutex_);
    refresh(pending_, SharedStore::pendingFileName, SharedStore::maximumPendingSize,
            std::map<std::string, WidgetCommand>{},
            [](std::string text) { return SharedStore::pendingFrom(std::move(text)); });
    if (!pending_) return {};
    return SharedStore::pendingAfter(pending_->value, after, now, maximumAge);
}

SharedStore::AppStatus SharedStoreReader::appStatus(Date now) {
    std::lock_guard lock(mutex_);
    int error = refresh(heartbeat_, SharedStore::heartbeatFileName, SharedStore::maximumHeartbeatSize,
                        std::optional<Date>{}, [](std::string text) { return SharedStore::heartbeatFrom(text); });
    if (error)
        return error == EACCES || error == EPERM ? SharedStore::AppStatus::noAccess
                                                 : SharedStore::AppStatus::notRunning;
    if (!heartbeat_ || !heartbeat_->value) return SharedStore::AppStatus::notRunning;
    return SharedStore::statusAt(*heartbeat_->value, now);
}

std::optional<Date> SharedStoreReader::heartbeat() {
    std::lock_guard lock(mutex_);
    refresh(heartbeat_, SharedStore::heartbeatFileName, SharedStore::maximumHeartbeatSize, std::optional<Date>{},
            [](std::string text) { return SharedStore::heartbeatFrom(text); });
    return heartbeat_ ? heartbeat_->value : std::nullopt;
}

} // namespace ruvo
