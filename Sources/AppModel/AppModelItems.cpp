// What the user decides about single items: pins, names, forgetting, row errors and the pin suggestion.
#include "AppModel/AppModel.h"

#include "ProcessCore/Classification/UnicodeText.h"

#include <algorithm>

namespace ruvo {
namespace {

// Returns a pointer into data.pinned for the pin with this id, or null; valid only inside the same
// update.
PinnedItem* findPin(StoredData& data, const std::string& id) {
    auto pin = std::find_if(data.pinned.begin(), data.pinned.end(), [&](const PinnedItem& p) { return p.id() == id; });
    return pin != data.pinned.end() ? &*pin : nullptr;
}

} // namespace

// Trims whitespace at both ends by Unicode characters, keeping inner whitespace. Example: "  My
// app \n" gives "My app"; a name of only whitespace gives an empty string.
std::string AppModel::trimmedName(std::string_view name) {
    auto characters = UnicodeText::characters(name);
    auto first = std::find_if_not(characters.begin(), characters.end(), UnicodeText::isWhitespace);
    if (first == characters.end()) return {};
    // The reverse search stops at first, which is known not to be whitespace, so last always finds
    // a character.
    auto last = std::find_if_not(characters.rbegin(), std::make_reverse_iterator(first), UnicodeText::isWhitespace);
    const char* begin = first->data();
    const char* end = last->data() + last->size();
    return std::string(begin, end);
}

void AppModel::pin(std::string id) {
    keep(id, true);
    rebuild(false);
}

// Looks in running_ before known_, and stores nothing for an item that cannot start. A new pin is
// created unlisted or listed as asked; the copy put into known_ keeps the item known after it
// stops.
void AppModel::keep(const std::string& id, bool listed) {
    const DetectedItem* found = nullptr;
    if (auto runningItem = running_.find(id); runningItem != running_.end())
        found = &runningItem->second;
    else if (auto knownItem = known_.find(id); knownItem != known_.end())
        found = &knownItem->second;
    if (!found || !found->canStart()) return;
    DetectedItem item = *found;

    store_->update([&](StoredData& data) {
        if (PinnedItem* pin = findPin(data, id)) {
            // Keeping never unlists a pin, nor changes anything else of it.
            if (listed) pin->isListed = true;
            return;
        }
        PinnedItem pin(item, std::nullopt);
        pin.pinnedAt = clock_->now();
        pin.isListed = listed;
        data.pinned.push_back(std::move(pin));
    });
    known_[id] = std::move(item);
    refreshSuggestion();
}

// A grouped item keeps its record, only unlisted, so the group can still start it; any other pin
// is erased.
void AppModel::unpin(std::string id) {
    bool grouped = isInGroup(id);
    store_->update([&](StoredData& data) {
        auto pin =
            std::find_if(data.pinned.begin(), data.pinned.end(), [&](const PinnedItem& p) { return p.id() == id; });
        if (pin == data.pinned.end()) return;
        if (grouped)
            pin->isListed = false;
        else
            data.pinned.erase(pin);
    });
    refreshSuggestion();
    rebuild(false);
}

// An item not yet pinned is kept and listed first; if keep refuses it, findPin finds nothing and
// no name is stored. A name that is empty or equal to the title clears the custom name.
void AppModel::rename(std::string id, std::string name) {
    std::string trimmed = trimmedName(name);
    setRenamingID(std::nullopt);
    if (!pinnedIDs().contains(id)) keep(id, true);
    store_->update([&](StoredData& data) {
        PinnedItem* pin = findPin(data, id);
        if (!pin) return;
        if (trimmed.empty() || trimmed == pin->title)
            pin->customName.reset();
        else
            pin->customName = trimmed;
    });
    rebuild(false);
}

// Running, listed or grouped items cannot be forgotten; otherwise the item, its error and its
// expansion go.
void AppModel::forget(std::string id) {
    if (running_.contains(id)) return;
    if (listedIDs().contains(id) || isInGroup(id)) return;
    known_.erase(id);
    errors_.erase(id);
    if (expandedID_ == id) setExpandedID(std::nullopt);
    rebuild(false);
}

bool AppModel::isInGroup(const std::string& id) const {
    const auto& groups = store_->data().groups;
    return std::any_of(groups.begin(), groups.end(), [&](const ItemGroup& group) {
        return std::find(group.memberIDs.begin(), group.memberIDs.end(), id) != group.memberIDs.end();
    });
}

void AppModel::dismissError(std::string id) {
    errors_.erase(id);
    rebuild(false);
}

// The grouped set is read before the update, then every pin that is unlisted and in no group is
// erased.
void AppModel::dropUnusedStoredItems() {
    std::set<std::string> grouped;
    for (const auto& group : store_->data().groups) grouped.insert(group.memberIDs.begin(), group.memberIDs.end());
    store_->update([&](StoredData& data) {
        std::erase_if(data.pinned, [&](const PinnedItem& pin) { return !pin.isListed && !grouped.contains(pin.id()); });
    });
}

// A suggested item no longer in known_ is put back there first, since keep only stores items it
// can find.
void AppModel::acceptSuggestion() {
    if (!suggestion_) return;
    std::string id = suggestion_->item.id();
    if (!known_.contains(id)) known_[id] = suggestion_->item.detectedItem();
    keep(id, true);
    rebuild(false);
}

// The id joins the dismissed set, and the suggestion is recomputed without it.
void AppModel::dismissSuggestion() {
    if (!suggestion_) return;
    std::string id = suggestion_->item.id();
    store_->update([&](StoredData& data) { data.dismissedSuggestions.insert(id); });
    refreshSuggestion();
}

} // namespace ruvo
