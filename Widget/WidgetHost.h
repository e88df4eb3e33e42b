#pragma once

#include "Base/Date.h"
#include "SharedState/DarwinNotificationObserver.h"
#include "Widget/Entry.h"
#include "Widget/Provider.h"
#include "Widget/WidgetClock.h"
#include "Widget/WidgetSortOrder.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo {

// Stands in for the desktop's widget host: shows each entry of the timeline at its date and asks the
// provider for a new timeline at the reload date, when the application posts the reload notification,
// right after one of the widget's own buttons, and when the heartbeat it last read turns too old.
// Redraws relative times once a minute. Reads the container at no other time. Main thread only.
class WidgetHost : public QObject {
    Q_OBJECT

public:
    static constexpr double redrawInterval = 60;

    WidgetHost(Provider provider, WidgetSortOrder sortOrder, std::shared_ptr<WidgetClock> clock,
               QObject* parent = nullptr);
    ~WidgetHost() override;

    // Shows the first timeline; with `observe`, listens for the application's reload notification.
    void start(bool observe = true);
    // Asks for a new timeline now and shows its first entry.
    void reload();
    // The order of this instance's item rows; a change reloads.
    void setSortOrder(WidgetSortOrder sortOrder);
    WidgetSortOrder sortOrder() const { return sortOrder_; }
    // A row's button: the start or stop intent, then a new timeline.
    void toggle(const QString& itemID, bool start);

    const Entry& currentEntry() const { return current_; }
    const Timeline& timeline() const { return timeline_; }
    // When the host looks at the time next.
    std::optional<Date> nextWake() const { return nextWake_; }
    int reloadCount() const { return reloads_; }
    bool isObserving() const { return observer_ && observer_->isObserving(); }

signals:
    // Both on the main thread. entryShown comes when an entry shows something else than the one before (an
    // entry that differs only by its date is not shown again); nowChanged comes before each entry too.
    void entryShown(const ruvo::Entry& entry);
    void nowChanged(ruvo::Date now);

private:
    void wake();
    void show(size_t index, Date now);
    void schedule();

    Provider provider_;
    WidgetSortOrder sortOrder_;
    std::shared_ptr<WidgetClock> clock_;
    std::unique_ptr<DarwinNotificationObserver> observer_;
    // One queued reload at a time, however many notifications arrive.
    std::shared_ptr<std::atomic<bool>> reloadQueued_ = std::make_shared<std::atomic<bool>>(false);
    Timeline timeline_;
    size_t shown_ = 0;
    Entry current_;
    bool hasShown_ = false;
    Date lastRedraw_;
    std::optional<Date> nextWake_;
    int reloads_ = 0;
};

} // namespace ruvo
