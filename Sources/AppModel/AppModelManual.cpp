// Items added by hand, and the folders the add-item form offers.
#include "AppModel/AppModel.h"

#include "ProcessCore/Providers/ManualItem.h"

#include <algorithm>

namespace ruvo {

// Builds the item from the command, folder and category, replaces any pin with the same id so it
// moves to the end, and when asked starts it before returning the id; a failed start shows as the
// row's error, not here.
QCoro::Task<std::string> AppModel::addManual(std::string command, std::string directory, std::string name,
                                             ProcessCategory category, bool startNow,
                                             std::optional<std::string> customName) {
    DetectedItem item(ManualItem::signature(command, directory, category, homeDirectory_), std::move(name),
                      std::nullopt, ManualItem::words(command), {}, std::nullopt, std::nullopt, {}, std::nullopt,
                      LaunchSpec{command, directory, {}, std::nullopt}, std::nullopt, ManualItem::providerID(category),
                      false);
    std::string id = item.id;

    // One record per id: an earlier one, its custom name and its place in the list go.
    PinnedItem pin(item, std::move(customName));
    pin.pinnedAt = clock_->now();
    store_->update([&](StoredData& data) {
        std::erase_if(data.pinned, [&](const PinnedItem& stored) { return stored.id() == id; });
        data.pinned.push_back(std::move(pin));
    });
    known_[id] = std::move(item);
    rebuild(false);

    if (startNow) {
        auto starting = start(id);
        co_await starting;
    }
    co_return id;
}

// Offers folders from history, newest lastSeen first, then pins in stored order, then Claude
// sessions; a repeated folder keeps its first place. Example: history folder /p seen yesterday and
// a pin in /p give /p once, in the history's position.
std::vector<std::string> AppModel::recentDirectories() const {
    const StoredData& data = store_->data();
    std::vector<const HistoryEntry*> entries;
    entries.reserve(data.history.size());
    for (const auto& [id, entry] : data.history) entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const HistoryEntry* a, const HistoryEntry* b) { return a->lastSeen > b->lastSeen; });

    std::vector<std::string> folders;
    std::set<std::string> seen;
    // seen.insert reports false for a folder already offered, so it is not appended twice; an
    // absent folder is skipped.
    auto offer = [&](const std::optional<std::string>& folder) {
        if (folder && seen.insert(*folder).second) folders.push_back(*folder);
    };
    for (const HistoryEntry* entry : entries)
        if (entry->item.launch) offer(entry->item.launch->workingDirectory);
    for (const auto& pin : data.pinned)
        if (pin.launch) offer(pin.launch->workingDirectory);
    for (const auto& session : claudeSessions_) offer(session.workingDirectory);
    return folders;
}

} // namespace ruvo
