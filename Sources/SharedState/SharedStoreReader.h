#pragma once

#include "Base/Date.h"
#include "Base/FileVersion.h"
#include "SharedState/SharedStore.h"
#include "SharedState/WidgetCommand.h"
#include "SharedState/WidgetSnapshot.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace ruvo {

// The widget's reading of the shared container, with SharedStore's results: each file is read again
// only when another version of it is there (FileVersion), so a look at an unchanged container costs
// one status call per file. A file larger than its bound is unreadable and said so once per version.
// After a large reading the heap's free memory is handed back to the system. Safe from any thread.
class SharedStoreReader {
public:
    // A reading at least this large leaves enough freed memory behind to hand it back.
    static constexpr size_t largeReading = size_t{1} << 20;

    explicit SharedStoreReader(SharedStore store);

    const SharedStore& store() const { return store_; }

    WidgetSnapshot readSnapshot();
    std::map<std::string, WidgetCommand> pendingCommands(const WidgetSnapshot& after, Date now, double maximumAge);
    SharedStore::AppStatus appStatus(Date now);
    std::optional<Date> heartbeat();

    // How often a large reading, or dropping one, handed freed memory back. Whoever holds copies of what
    // was read hands it back once more after dropping them (handBackFreedMemory).
    size_t largeReleases() const { return largeReleases_; }
    static void handBackFreedMemory();

private:
    // What one file held when it was last read.
    template <class Value>
    struct Cached {
        FileVersion version;
        Value value;
        // The size of the text it was decoded from: dropping a value of a large text frees as much again.
        size_t textSize = 0;
    };
    // Brings `cache` up to the file `name`: emptied when the file cannot be opened (the error number
    // is returned), kept while its version is unchanged, else read and decoded anew; a file above
    // `bound` holds `unreadable`.
    template <class Value, class Decode>
    int refresh(std::optional<Cached<Value>>& cache, const char* name, size_t bound, const Value& unreadable,
                Decode decode);

    void releaseAfter(size_t textSize);

    SharedStore store_;
    std::mutex mutex_;
    std::optional<Cached<WidgetSnapshot>> snapshot_;
    std::optional<Cached<std::map<std::string, WidgetCommand>>> pending_;
    std::optional<Cached<std::optional<Date>>> heartbeat_;
    // The version of each oversized file last said to be so, by file name.
    std::map<std::string, FileVersion> refused_;
    std::atomic<size_t> largeReleases_ = 0;
};

} // namespace ruvo
