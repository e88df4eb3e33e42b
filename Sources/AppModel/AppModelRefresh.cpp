// The refresh loop of the application model: polling, plan usage, change listening and the
// single-flight refresh that merges each registry snapshot into the model.
#include "AppModel/AppModel.h"

#include "AppModel/Completion.h"
#include "AppModel/ModelLog.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace ruvo {

// Starts three independent loops, each with its own cancellation: polling, plan usage and change
// listening. None is awaited here, so each one runs up to its first await and then carries on by
// itself.
void AppModel::start() {
    schedulePolling();

    planTask_ = std::make_shared<Cancellation>();
    planUsageTask(QPointer<AppModel>(this), planTask_, clock_);

    changeTask_ = std::make_shared<Cancellation>();
    changeTask(QPointer<AppModel>(this), registry_, changeTask_, clock_, changeStop_.get_token());
}

void AppModel::schedulePolling() {
    // Swapping in a fresh token cancels the loop that was running before. If that loop is in its
    // pause, it resumes inside cancel(), sees the cancellation and ends; otherwise it ends at its
    // next check.
    if (auto previous = std::exchange(pollTask_, std::make_shared<Cancellation>())) previous->cancel();
    pollingTask(QPointer<AppModel>(this), pollTask_, clock_);
}

QCoro::Task<> AppModel::pollingTask(QPointer<AppModel> model, std::shared_ptr<Cancellation> cancellation,
                                    std::shared_ptr<ModelClock> clock) {
    for (;;) {
        // Checked before every round, because the model or the token may have gone while the loop
        // was suspended.
        if (cancellation->isCancelled() || !alive(model)) co_return;
        auto refreshed = model->refresh();
        co_await refreshed;
        // The model is looked up again after the await, because it may have been destroyed while
        // the refresh ran.
        AppModel* self = alive(model);
        if (!self) co_return;
        // The short pause applies while the model is presented or any start or stop is pending, so
        // those settle quickly; otherwise the slow pause applies.
        bool fast = self->isPresented_ || !self->transitions_.empty();
        auto pause = clock->pause(fast ? fastPollingPause : slowPollingPause, cancellation);
        co_await pause;
    }
}

QCoro::Task<> AppModel::planUsageTask(QPointer<AppModel> model, std::shared_ptr<Cancellation> cancellation,
                                      std::shared_ptr<ModelClock> clock) {
    for (;;) {
        AppModel* self = alive(model);
        if (cancellation->isCancelled() || !self) co_return;
        // The fetch function and the directory are captured by value, so the worker thread never
        // touches the model itself.
        auto job =
            QtConcurrent::run(&self->workers_,
                              [fetch = self->fetchPlanUsage_,
                               directory = self->homeDirectory_ + "/.claude"]() -> ClaudePlanUsageClient::Result {
                                  try {
                                      return fetch(directory);
                                  } catch (const std::exception&) {
                                      // Without its message: this code handles the user's credentials.
                                      qCWarning(modelLog, "plan usage fetch threw; taken as unavailable");
                                      // Any exception counts the same as an unavailable service,
                                      // which keeps the last shown value.
                                      return std::unexpected(ClaudePlanUsageClient::Failure::unavailable);
                                  }
                              });
        auto result = co_await job;
        // The pointer taken before the await may dangle, so it is fetched afresh.
        self = alive(model);
        if (!self) co_return;
        if (result) {
            self->assign(self->claudePlan_, std::optional(*result), &AppModel::claudePlanChanged);
        } else if (result.error() == ClaudePlanUsageClient::Failure::noCredentials) {
            // No further fetch in this run.
            self->assign(self->claudePlan_, std::optional<ClaudePlanUsage>(), &AppModel::claudePlanChanged);
            co_return;
        }
        // Expired or unavailable: the last value stays shown.
        auto pause = clock->pause(planUsageInterval, cancellation);
        co_await pause;
    }
}

QCoro::Task<> AppModel::changeTask(QPointer<AppModel> model, std::shared_ptr<ModelRegistry> registry,
                                   std::shared_ptr<Cancellation> cancellation, std::shared_ptr<ModelClock> clock,
                                   std::stop_token stop) {
    // A registry that offers no change stream means no listening at all.
    auto changes = registry->changes();
    if (!changes) co_return;
    for (;;) {
        AppModel* self = alive(model);
        if (!self || cancellation->isCancelled()) co_return;
        // Blocks one worker; the stream keeps only the newest signal, so a burst becomes one refresh.
        auto job = QtConcurrent::run(&self->workers_, [changes, stop] { return changes->next(stop).has_value(); });
        // A stream that ends without a signal, for example through the stop token, ends the loop.
        bool signalled = co_await job;
        if (!signalled || cancellation->isCancelled()) co_return;
        // After a signal the loop waits the change delay and then refreshes. A cancellation during
        // that wait ends the pause early and is caught by the check that follows.
        auto pause = clock->pause(changeDelay, cancellation);
        co_await pause;
        if (cancellation->isCancelled()) co_return;
        // The refresh is awaited before listening again, so at most one refresh per signal comes
        // from this loop.
        if (AppModel* current = alive(model)) {
            auto refreshed = current->refresh();
            co_await refreshed;
        }
    }
}

// Single-flight with at most one queued follow-up. If A calls while idle, it runs. If B calls
// during A's run, it queues a follow-up that waits for A to finish and then runs. If C calls
// during A's run, it joins B's follow-up. Both B and C resume once that second run ends.
QCoro::Task<> AppModel::refresh() {
    // Joining the waiting follow-up comes first, also in the moment before it has begun.
    if (auto queued = refreshQueued_) {
        co_await *queued;
        co_return;
    }
    if (!refreshInFlight_) {
        auto run = runRefresh();
        co_await run;
        co_return;
    }
    auto queued = std::make_shared<Completion>();
    refreshQueued_ = queued;
    // The follow-up is given this run's in-flight record, so it starts only after that run
    // completes.
    followUpRefresh(QPointer<AppModel>(this), refreshInFlight_, queued);
    co_await *queued;
}

QCoro::Task<> AppModel::followUpRefresh(QPointer<AppModel> model, std::shared_ptr<Completion> inFlight,
                                        std::shared_ptr<Completion> queued) {
    co_await *inFlight;
    if (AppModel* self = alive(model)) {
        auto run = self->runRefresh();
        co_await run;
    }
    queued->complete();
}

QCoro::Task<> AppModel::runRefresh() {
    QPointer<AppModel> self(this);
    // Cleared at the start of the run, so callers who arrive during this run queue a new follow-up
    // rather than joining one whose run has already begun.
    refreshQueued_.reset();
    // The generation shows whether a later run has taken over refreshInFlight_. Say run 3
    // completes its record, and the follow-up resumes inside complete() and starts run 4. Back in
    // run 3, 4 ≠ 3, so the record of run 4 stays.
    int64_t generation = ++refreshGeneration_;
    auto inFlight = std::make_shared<Completion>();
    refreshInFlight_ = inFlight;
    auto perform = performRefresh();
    co_await perform;
    // Waiters first: a follow-up begins its own run now and takes the in-flight record over.
    inFlight->complete();
    AppModel* model = alive(self);
    if (model && model->refreshGeneration_ == generation) model->refreshInFlight_.reset();
}

QCoro::Task<> AppModel::performRefresh() {
    QPointer<AppModel> self(this);
    // The registry is captured as a shared pointer, so the worker keeps it alive even if the model
    // goes.
    auto job = QtConcurrent::run(&workers_, [registry = registry_]() -> std::optional<RegistrySnapshot> {
        try {
            return registry->refresh();
        } catch (const std::exception& error) {
            qCWarning(modelLog) << "refresh failed:" << QString::fromUtf8(error.what());
            // A failed refresh leaves the model as it was; the next poll tries again.
            return std::nullopt;
        }
    });
    auto snapshot = co_await job;
    AppModel* model = alive(self);
    if (!model || !snapshot) co_return;
    auto merge = model->mergeSnapshot(std::move(*snapshot));
    co_await merge;
}

QCoro::Task<> AppModel::mergeSnapshot(RegistrySnapshot snapshot) {
    QPointer<AppModel> self(this);

    // This set includes items that have not yet settled; it is what a pending stop checks.
    std::map<std::string, DetectedItem> seenRunning;
    for (const auto& item : snapshot.items)
        if (item.isRunning) seenRunning.emplace(item.id, item);
    seenRunning_ = std::move(seenRunning);

    // Items younger than the settle age take no part in this refresh.
    Date now = clock_->now();
    std::vector<DetectedItem> settled;
    settled.reserve(snapshot.items.size());
    for (auto& item : snapshot.items)
        if (!item.startDate || now.since(*item.startDate) >= settleAge) settled.push_back(std::move(item));

    std::map<std::string, DetectedItem> running;
    for (const auto& item : settled)
        if (item.isRunning) running.emplace(item.id, item);
    running_ = std::move(running);

    // A startable item stays in known_ after it stops, so it keeps a row, updated to its latest
    // snapshot.
    for (const auto& item : settled)
        if (item.canStart()) known_[item.id] = item;

    portOwners_ = std::move(snapshot.portOwners);

    // Sessions are compared first, so the signal fires only on a real change. That same change
    // forces the rebuild to notify.
    bool sessionsChanged = claudeSessions_ != snapshot.claudeSessions;
    if (sessionsChanged) {
        claudeSessions_ = std::move(snapshot.claudeSessions);
        emit claudeSessionsChanged();
    }
    assign(claudeTokens_, snapshot.claudeTokens, &AppModel::claudeTokensChanged);

    remember(settled);
    // This must run after running_ and seenRunning_ are replaced above, because it reads both.
    resolveTransitions();

    auto sample = sampleUsage();
    co_await sample;
    // The usage sample suspends, so the model may have gone in the meantime.
    AppModel* model = alive(self);
    if (!model) co_return;
    // The first merge always notifies, even when nothing changed, so the views receive their
    // initial rows.
    bool first = !std::exchange(model->publishedOnce_, true);
    model->rebuild(sessionsChanged || first);
}

} // namespace ruvo
