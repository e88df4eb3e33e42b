#pragma once

#include "Persistence/StoreJson.h"
#include "Persistence/StoredData.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// Owns the one StoredData of the application and the file that holds it. Loaded once at creation,
// saved in full after every update that changes something. Used from one thread only.
class Store {
public:
    // "Ruvo/data.json" under the user's data folder ($XDG_DATA_HOME); absent when there is none.
    static std::optional<std::string> defaultURL();

    // Runs one file write. The default runs it at once; a caller that must not wait for the disk (the
    // application's main thread) passes one that hands it to a worker, which runs writes in order. A
    // write that fails throws std::runtime_error naming the file and the reason, for the executor to
    // report and perhaps run again later (it holds all it writes); the default one drops it.
    using WriteExecutor = std::function<void(std::function<void()> write)>;

    // An absent url keeps the data in memory only. A file that exists but cannot be read or decoded is
    // moved aside to "<file>.unreadable-<UTC time>" and the store starts empty. Never fails.
    explicit Store(std::optional<std::string> url, WriteExecutor writeExecutor = {});

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const StoredData& data() const { return data_; }

    // Runs the mutation once on a copy; saves only when the copy differs. The data is current at once;
    // the file is written through the write executor. A failed save loses nothing: the change stays in
    // memory and goes out with the next saved change.
    void update(const std::function<void(StoredData&)>& mutation);

    // The file's text: pretty-printed, every object's keys sorted, dates in seconds since 2001.
    static std::string encode(const StoredData& data);
    static std::expected<StoredData, StoreDecodingError> decode(std::string_view text);

private:
    void load();
    void save();
    // Moves what lies at the url aside: where it went, empty when it was gone, or the error number.
    std::expected<std::string, int> keepUnreadableFileAside();

    std::optional<std::string> url_;
    WriteExecutor writeExecutor_;
    StoredData data_;
    // Set while an unreadable file still sits at the url; no save may replace it.
    bool unreadableFileInPlace_ = false;
};

} // namespace ruvo
