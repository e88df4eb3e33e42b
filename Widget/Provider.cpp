/*
 * Builds widget entries from the shared store through a reader that is created only when a store
 * exists. load() reads the snapshot, the pending commands and the app status at the current time.
 * timeline() wraps that entry with a reload date, an optional heartbeat expiry, and, when commands
 * are pending, a second entry that clears them.
 */
#include "Widget/Provider.h"

#include "SharedState/SharedConstants.h"

namespace ruvo {

// reader_ is built from store_, which is declared before it and so is already initialised. An
// empty now falls back to Date::now.
Provider::Provider(std::optional<SharedStore> store, std::function<Date()> now)
    : store_(std::move(store)), reader_(store_ ? std::make_shared<SharedStoreReader>(*store_) : nullptr),
      now_(now ? std::move(now) : std::function<Date()>(&Date::now)) {}

Entry Provider::placeholder() const { return Entry::sample(); }

Entry Provider::snapshot(WidgetSortOrder sortOrder, bool isPreview) const {
    Entry entry = isPreview ? Entry::sample() : load();
    entry.sortOrder = sortOrder;
    return entry;
}

Entry Provider::load() const {
    Entry entry;
    entry.date = now_();
    entry.sortOrder = WidgetSortOrder::category;
    // Without a reader, the entry holds an empty snapshot and the noAccess status.
    if (!reader_) {
        entry.snapshot = WidgetSnapshot::empty();
        entry.appStatus = SharedStore::AppStatus::noAccess;
        return entry;
    }
    entry.snapshot = reader_->readSnapshot();
    // Only commands still inside busyWindow of now count. Each call to now_() reads the clock
    // separately, so these dates may differ slightly.
    for (const auto& [id, command] : reader_->pendingCommands(entry.snapshot, now_(), busyWindow))
        entry.pending.emplace(id, command.action);
    entry.appStatus = reader_->appStatus(now_());
    return entry;
}

Timeline Provider::timeline(WidgetSortOrder sortOrder) const {
    Timeline timeline;
    Entry entry = load();
    entry.sortOrder = sortOrder;
    // The expiry is the heartbeat date plus heartbeatTimeout, and only for a running app that has
    // a heartbeat.
    if (entry.appStatus == SharedStore::AppStatus::running && reader_) {
        if (auto beat = reader_->heartbeat()) timeline.statusExpires = beat->adding(SharedConstants::heartbeatTimeout);
    }
    bool busy = !entry.pending.empty();
    timeline.entries.push_back(entry);
    if (busy) {
        // Busy rows return to their published state even if the application never answers.
        Entry settled = entry;
        // For example, an entry at 1000 with pending commands is followed by a copy at 1020 with
        // none.
        settled.date = now_().adding(busyWindow);
        settled.pending.clear();
        timeline.entries.push_back(std::move(settled));
    }
    // Whatever the entries are, the host reloads 1800 later at most.
    timeline.reloadAfter = now_().adding(reloadInterval);
    return timeline;
}

} // namespace ruvo
