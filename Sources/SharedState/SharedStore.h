#pragma once

#include "Base/Date.h"
#include "SharedState/WidgetCommand.h"
#include "SharedState/WidgetSnapshot.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// The files the application and the widget exchange in their shared container: "snapshot.json",
// "heartbeat", "pending.json" and one file per command in "commands". Every write replaces a whole
// file atomically; files inside are opened without following links and only regular files are
// read. Holds no open files; every call blocks on the file system.
class SharedStore {
public:
    enum class AppStatus { running, notRunning, noAccess };

    // A store over any folder; nothing is created.
    explicit SharedStore(std::string root);

    const std::string& root() const { return root_; }

    // The container of an App Group: $XDG_DATA_HOME/<identifier>, made with mode 0700 when missing
    // (looser permissions are tightened). Absent when the identifier is not one plain folder name,
    // or the container is a link, not a folder, another user's or cannot be made.
    static std::optional<SharedStore> appGroup(std::string_view identifier);

    // The files of the folder, by name.
    static constexpr const char* snapshotFileName = "snapshot.json";
    static constexpr const char* heartbeatFileName = "heartbeat";
    static constexpr const char* pendingFileName = "pending.json";

    // The most the widget reads of each file; a larger file is unreadable. A snapshot of a few hundred items
    // holds some tens of KB and one of ten thousand items with long titles under 2 MiB, while reading more
    // than that already costs a widget a noticeable pause and tens of MB of memory. "pending.json" keeps one
    // command of some hundred bytes for every target ever pressed; the heartbeat is one number.
    static constexpr size_t maximumSnapshotSize = size_t{2} << 20;
    static constexpr size_t maximumPendingSize = size_t{2} << 20;
    static constexpr size_t maximumHeartbeatSize = 1024;

    // Makes `root` and its missing parents (0700). Throws std::system_error with the failing
    // step's error, or WidgetJson::EncodingError before anything is written.
    void writeSnapshot(const WidgetSnapshot& snapshot) const;
    // The empty snapshot when the file is missing, unreadable, larger than maximumSnapshotSize or does
    // not decode.
    WidgetSnapshot readSnapshot() const;

    // Writes the date's seconds since 1970 as plain decimal text; a missing root is not made. False
    // when nothing was written, so the writer can tell the widget once a heartbeat goes out again.
    bool touchHeartbeat(Date date) const;
    // Running while the heartbeat is younger than SharedConstants::heartbeatTimeout (a heartbeat
    // later than `now` counts as young); noAccess when the heartbeat may not be read.
    AppStatus appStatus(Date now) const;
    // The moment the heartbeat holds; absent when it is missing, unreadable or not a finite number.
    std::optional<Date> heartbeat() const;

    // Writes "commands/<UUID>.json", making the folders. Throws like writeSnapshot.
    void enqueue(const WidgetCommand& command) const;
    // Records the command as the latest for its target in "pending.json"; failures are ignored.
    void markPending(const WidgetCommand& command) const;
    // The recorded commands issued after the snapshot and younger than `maximumAge` seconds; none when
    // "pending.json" is larger than maximumPendingSize.
    std::map<std::string, WidgetCommand> pendingCommands(const WidgetSnapshot& after, Date now,
                                                         double maximumAge) const;
    // A command file is a few hundred bytes; a larger one than this is no command.
    static constexpr size_t maximumCommandSize = 64 * 1024;

    // Every command file's command, oldest first (stable), and every entry of "commands" removed,
    // also those that do not decode. A file larger than maximumCommandSize is removed unread, and its
    // name handed to `removedUnread`.
    std::vector<WidgetCommand>
    drainCommands(const std::function<void(const std::string& name)>& removedUnread = {}) const;

    // What the files' texts mean, for readers that read the files themselves (SharedStoreReader): the empty
    // snapshot, no commands and no moment when a text does not decode.
    static WidgetSnapshot snapshotFrom(std::string_view text);
    static std::map<std::string, WidgetCommand> pendingFrom(std::string_view text);
    static std::optional<Date> heartbeatFrom(std::string_view text);
    // The status that a heartbeat at `beat` gives at `now`.
    static AppStatus statusAt(Date beat, Date now);
    // The commands of `pending` issued after the snapshot and younger than `maximumAge` seconds at `now`.
    static std::map<std::string, WidgetCommand> pendingAfter(std::map<std::string, WidgetCommand> pending,
                                                             const WidgetSnapshot& after, Date now, double maximumAge);

    bool operator==(const SharedStore&) const = default;

private:
    std::string root_;
};

} // namespace ruvo
