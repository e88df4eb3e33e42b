#include "Persistence/Store.h"

#include "Base/CoreLog.h"
#include "Base/Date.h"
#include "Base/FileIO.h"
#include "Platform/Paths.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>

namespace ruvo {
namespace {

std::string utcStamp(Date date) {
    time_t seconds = static_cast<time_t>(std::floor(date.secondsSince1970));
    tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &parts);
    return buffer;
}

// Renames without ever replacing an existing file at `to`.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // File systems without the flag: check first, accepting the small window.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

} // namespace

std::optional<std::string> Store::defaultURL() {
    std::string folder = Paths::dataHome();
    if (folder.empty() || folder.front() != '/') return std::nullopt;
    return (std::filesystem::path(folder) / "Ruvo" / "data.json").string();
}

Store::Store(std::optional<std::string> url, WriteExecutor writeExecutor)
    : url_(std::move(url)), writeExecutor_(std::move(writeExecutor)) {
    try {
        load();
    } catch (const std::exception& error) {
        // Whatever is there was not read: never save over it.
        data_ = StoredData();
        unreadableFileInPlace_ = url_.has_value();
        if (url_)
            CoreLog::warning("store file " + CoreLog::quoted(*url_) + " cannot be read (" + error.what() +
                             "): pins, names and groups start empty, and nothing is saved over it");
    }
}

void Store::load() {
    data_ = StoredData();
    if (!url_) return;
    const std::string& path = *url_;
    const std::filesystem::path location(path);
    // A save killed half-way leaves its temporary file beside the store file.
    removeStaleTemporaries(location.parent_path().string(), isAtomicWriteTemporary);

    struct stat st {};
    std::string problem;
    if (::lstat(path.c_str(), &st) != 0) {
        // Nothing there (or a parent that is no folder): a first start.
        if (errno == ENOENT || errno == ENOTDIR) return;
        problem = std::generic_category().message(errno);
    } else if (::stat(path.c_str(), &st) != 0) {
        problem = std::generic_category().message(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "it is not a regular file";
    } else if (auto bytes = readWholeFile(path); !bytes) {
        problem = "its bytes cannot be read";
    } else if (auto document = decode(*bytes); !document) {
        problem = document.error().what();
    } else {
        data_ = std::move(*document);
        ::chmod(path.c_str(), 0600);
        return;
    }
    // Something is there that cannot be used. Keep it for the user rather than overwrite it later.
    const std::string said = "store file " + CoreLog::quoted(path) + " cannot be read (" + problem + ")";
    auto kept = keepUnreadableFileAside();
    unreadableFileInPlace_ = !kept;
    if (!kept)
        CoreLog::warning(said + " nor kept aside (" + std::generic_category().message(kept.error()) +
                         "): pins, names and groups start empty, and nothing is saved over it");
    else if (!kept->empty())
        CoreLog::warning(said + ": kept aside as " + CoreLog::quoted(*kept) + "; pins, names and groups start empty");
}

std::expected<std::string, int> Store::keepUnreadableFileAside() {
    const std::string& path = *url_;
    std::string base = path + ".unreadable-" + utcStamp(Date::now());
    int error = EEXIST;
    for (int attempt = 1; attempt <= 1000 && error == EEXIST; ++attempt) {
        std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (renameNoReplace(path, target) == 0) {
            struct stat st {};
            if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(target.c_str(), 0600);
            return target;
        }
        error = errno;
    }
    if (error == ENOENT) return std::string(); // gone meanwhile: nothing left to keep
    return std::unexpected(error);
}

void Store::update(const std::function<void(StoredData&)>& mutation) {
    StoredData copy = data_;
    mutation(copy);
    if (copy == data_) return;
    data_ = std::move(copy);
    save();
}

void Store::save() {
    if (!url_) return;
    try {
        if (unreadableFileInPlace_) {
            auto kept = keepUnreadableFileAside();
            if (!kept) return;
            unreadableFileInPlace_ = false;
            if (!kept->empty())
                CoreLog::warning("unreadable store file " + CoreLog::quoted(*url_) + " kept aside as " +
                                 CoreLog::quoted(*kept) + " before the first save");
        }
        // The write owns what it needs, so it may run on another thread after later updates.
        // A failed write leaves the change in memory; the next changing update writes everything again.
        auto write = [path = *url_, data = data_] {
            std::string folder = std::filesystem::path(path).parent_path().string();
            // XDG asks for 0700 on data folders it has to create.
            if (!makeDirectories(folder, 0700)) throw std::runtime_error("cannot make the folder " + folder);
            // Created 0600 from the start and renamed over the old file.
            if (auto written = writeFileAtomically(path, encode(data), 0600); !written)
                throw std::runtime_error("cannot write " + path + ": " +
                                         std::generic_category().message(written.error()));
        };
        if (writeExecutor_)
            writeExecutor_(std::move(write));
        else
            write();
    } catch (const std::exception&) {
        // A failed save, also one written at once: the change stays in memory.
    }
}

std::string Store::encode(const StoredData& data) {
    // Text that is not UTF-8 becomes U+FFFD rather than failing the whole save.
    return toJson(data).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::expected<StoredData, StoreDecodingError> Store::decode(std::string_view text) {
    try {
        return storedDataFromJson(nlohmann::json::parse(text));
    } catch (const StoreDecodingError& error) {
        return std::unexpected(error);
    } catch (const nlohmann::json::parse_error& error) {
        // The parser's own message quotes the bytes it read last, which are the user's and go to the log.
        return std::unexpected(StoreDecodingError("not JSON: a syntax error at byte " + std::to_string(error.byte)));
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(StoreDecodingError(error.what()));
    }
}

} // namespace ruvo
