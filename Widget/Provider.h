#pragma once

#include "Base/Date.h"
#include "SharedState/SharedStore.h"
#include "SharedState/SharedStoreReader.h"
#include "Widget/Entry.h"
#include "Widget/WidgetSortOrder.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo {

// What the host shows and when it asks again.
struct Timeline {
    std::vector<Entry> entries;
    // The host asks for a new timeline at this date at the latest.
    Date reloadAfter;
    // While the first entry says the application runs: when the heartbeat it read turns too old to
    // say so, so the host can ask again then instead of at the reload date.
    std::optional<Date> statusExpires;
};

// Turns what the application left in the shared container into entries. Every request looks at the
// files anew, and reads again only those that changed since (SharedStoreReader); copies share what
// was read. Never throws.
class Provider {
public:
    // A pending command marks its row busy for this long at most.
    static constexpr double busyWindow = 20.0;
    static constexpr double reloadInterval = 1800.0;

    // An absent store is no container. `now` is read anew for every use.
    explicit Provider(std::optional<SharedStore> store, std::function<Date()> now = &Date::now);

    Entry placeholder() const;
    // The sample for previews, the container's state otherwise; with the configured order either way.
    Entry snapshot(WidgetSortOrder sortOrder, bool isPreview) const;
    Timeline timeline(WidgetSortOrder sortOrder) const;
    // One entry for the current moment, sorted by category.
    Entry load() const;

    const std::optional<SharedStore>& store() const { return store_; }
    // See SharedStoreReader::largeReleases.
    size_t largeReleases() const { return reader_ ? reader_->largeReleases() : 0; }

private:
    std::optional<SharedStore> store_;
    std::shared_ptr<SharedStoreReader> reader_; // null without a container
    std::function<Date()> now_;
};

} // namespace ruvo
