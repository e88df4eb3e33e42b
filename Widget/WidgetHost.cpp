#include "Widget/WidgetHost.h"

#include "SharedState/SharedConstants.h"
#include "Widget/ToggleItemIntent.h"

#include <QPointer>

#include <algorithm>

namespace ruvo {

WidgetHost::WidgetHost(Provider provider, WidgetSortOrder sortOrder, std::shared_ptr<WidgetClock> clock,
                       QObject* parent)
    : QObject(parent), provider_(std::move(provider)), sortOrder_(sortOrder),
      clock_(clock ? std::move(clock) : std::make_shared<SystemWidgetClock>()) {}

WidgetHost::~WidgetHost() {
    // Joins the delivery thread before anything it might reach goes away.
    observer_.reset();
    clock_->setAlarm(Date::distantPast(), {});
}

void WidgetHost::start(bool observe) {
    if (observe && !observer_) {
        QPointer<WidgetHost> self(this);
        auto queued = reloadQueued_;
        observer_ =
            std::make_unique<DarwinNotificationObserver>(std::string(SharedConstants::widgetKind), [self, queued] {
                // On the observer's thread: only hand over to the main thread.
                if (queued->exchange(true)) return;
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, queued] {
                        queued->store(false);
                        if (self) self->reload();
                    },
                    Qt::QueuedConnection);
            });
    }
    reload();
}

void WidgetHost::reload() {
    ++reloads_;
    const size_t largeReleases = provider_.largeReleases();
    timeline_ = provider_.timeline(sortOrder_);
    if (timeline_.entries.empty()) timeline_.entries.push_back(provider_.placeholder());
    Date now = clock_->now();
    // The latest entry whose date has come; the first one when none has.
    size_t index = 0;
    for (size_t i = 1; i < timeline_.entries.size(); ++i)
        if (timeline_.entries[i].date <= now) index = i;
    show(index, now);
    // The entries shown before, here and in the view, went only now.
    if (provider_.largeReleases() != largeReleases) SharedStoreReader::handBackFreedMemory();
    schedule();
}

void WidgetHost::setSortOrder(WidgetSortOrder sortOrder) {
    if (sortOrder == sortOrder_) return;
    sortOrder_ = sortOrder;
    reload();
}

void WidgetHost::toggle(const QString& itemID, bool start) {
    ToggleItemIntent(itemID.toStdString(), start).run(provider_.store(), clock_->now());
    reload();
}

void WidgetHost::show(size_t index, Date now) {
    shown_ = index;
    const Entry& next = timeline_.entries[index];
    // A reload that found what is shown already (the heartbeat's watch, mostly) must not make the view draw the
    // whole widget again; the time it shows still moves on.
    Entry dated = current_;
    dated.date = next.date;
    const bool changed = !hasShown_ || !(dated == next);
    // A new copy, not one assigned over the old: that would keep room for every item the old one had.
    current_ = Entry(next);
    hasShown_ = true;
    lastRedraw_ = now;
    emit nowChanged(now);
    if (changed) emit entryShown(current_);
}

void WidgetHost::wake() {
    Date now = clock_->now();
    // A clock set back before the timeline began makes its dates meaningless: ask anew.
    bool setBack = now < timeline_.entries.front().date;
    if (setBack || now >= timeline_.reloadAfter || (timeline_.statusExpires && now >= *timeline_.statusExpires)) {
        reload();
        return;
    }
    size_t index = shown_;
    while (index + 1 < timeline_.entries.size() && timeline_.entries[index + 1].date <= now) ++index;
    if (index != shown_) {
        show(index, now);
    } else if (now.since(lastRedraw_) >= redrawInterval || now < lastRedraw_) {
        lastRedraw_ = now;
        emit nowChanged(now);
    }
    schedule();
}

void WidgetHost::schedule() {
    Date next = timeline_.reloadAfter;
    if (timeline_.statusExpires) next = std::min(next, *timeline_.statusExpires);
    if (shown_ + 1 < timeline_.entries.size()) next = std::min(next, timeline_.entries[shown_ + 1].date);
    next = std::min(next, std::min(lastRedraw_, clock_->now()).adding(redrawInterval));
    nextWake_ = next;
    QPointer<WidgetHost> self(this);
    clock_->setAlarm(next, [self] {
        if (self) self->wake();
    });
}

} // namespace ruvo
