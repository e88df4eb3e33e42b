// What the application model stores about single items: the usage history and the pins that follow
// their detected items, and the pin suggestion.
#include "AppModel/AppModel.h"

#include "Base/Calendar.h"
#include "Persistence/History.h"

#include <unordered_map>

namespace ruvo {
namespace {

// The pin rebuilt from the latest detection of its item, keeping what the user gave it.
PinnedItem following(const PinnedItem& pin, const DetectedItem& item) {
    PinnedItem updated(item, pin.customName);
    updated.pinnedAt = pin.pinnedAt;
    updated.isListed = pin.isListed;
    return updated;
}

} // namespace

std::set<std::string> AppModel::pinnedIDs() const {
    std::set<std::string> ids;
    for (const auto& pin : store_->data().pinned) ids.insert(pin.id());
    return ids;
}

std::set<std::string> AppModel::listedIDs() const {
    std::set<std::string> ids;
    for (const auto& pin : store_->data().pinned)
        if (pin.isListed) ids.insert(pin.id());
    return ids;
}

void AppModel::remember(const std::vector<DetectedItem>& items) {
    Date now = clock_->now();
    Calendar calendar = Calendar::current();
    const StoredData& data = store_->data();

    auto history = History::recording(items, data.history, now, calendar);

    std::unordered_map<std::string_view, const DetectedItem*> byID;
    for (const auto& item : items) byID.emplace(item.id, &item);
    auto detection = [&](const PinnedItem& pin) -> const DetectedItem* {
        auto found = byID.find(pin.id());
        return found != byID.end() && found->second->canStart() ? found->second : nullptr;
    };
    // The update is skipped when it would change nothing; the store would not save then either.
    bool pinsFollow = false;
    for (const auto& pin : data.pinned)
        if (const DetectedItem* item = detection(pin); item && following(pin, *item) != pin) pinsFollow = true;

    if (history || pinsFollow) {
        store_->update([&](StoredData& stored) {
            if (history) stored.history = std::move(*history);
            for (auto& pin : stored.pinned)
                if (const DetectedItem* item = detection(pin)) pin = following(pin, *item);
        });
    }

    refreshSuggestion(now, calendar);
}

void AppModel::refreshSuggestion() { refreshSuggestion(clock_->now(), Calendar::current()); }

void AppModel::refreshSuggestion(Date now, const Calendar& calendar) {
    const StoredData& data = store_->data();
    assign(suggestion_, History::suggestion(data.history, pinnedIDs(), data.dismissedSuggestions, now, calendar),
           &AppModel::suggestionChanged);
}

} // namespace ruvo
