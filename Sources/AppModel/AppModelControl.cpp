// Starting and stopping single items: the row is marked at once, the registry is asked on a worker,
// and a refusal or failure becomes the row's error.
#include "AppModel/AppModel.h"

#include "AppModel/FailureOf.h"
#include "AppModel/ModelLog.h"

#include <QtConcurrent/QtConcurrentRun>

namespace ruvo {
namespace {

// The row shows only that a request failed; the message goes to the log.
void logFailure(const char* request, const std::string& id, const std::string& message) {
    // Quoted by the stream, so that neither an id nor a message can forge log lines.
    qCWarning(modelLog).nospace() << request << " of " << QString::fromStdString(id)
                                  << " failed: " << QString::fromStdString(message);
}

} // namespace

std::shared_ptr<Cancellation> AppModel::commandCancellation() {
    std::erase_if(commandCancellations_, [](const std::weak_ptr<Cancellation>& weak) { return weak.expired(); });
    auto cancellation = std::make_shared<Cancellation>();
    commandCancellations_.push_back(cancellation);
    return cancellation;
}

std::optional<AppModel::RowError> AppModel::busyPortError(const DetectedItem& item) const {
    for (uint16_t port : item.ports) {
        auto owner = portOwners_.find(port);
        if (owner == portOwners_.end()) continue;
        std::string number = std::to_string(port);
        if (owner->second.itemID)
            return RowError{Localization::format("Porta %@ ocupada", language_, {number}),
                            ErrorAction::showItem(*owner->second.itemID)};
        return RowError{Localization::format("Porta %@ ocupada por %@ (pid %@)", language_,
                                             {number, owner->second.name, std::to_string(owner->second.pid)}),
                        std::nullopt};
    }
    return std::nullopt;
}

const DetectedItem* AppModel::runningNow(const std::string& id) const {
    if (auto settled = running_.find(id); settled != running_.end()) return &settled->second;
    if (auto young = seenRunning_.find(id); young != seenRunning_.end()) return &young->second;
    return nullptr;
}

void AppModel::toggle(std::string id, bool force) {
    std::optional<Phase::Kind> phase;
    for (const auto& section : sections_)
        for (const auto& row : section.rows)
            if (!phase && row.id() == id) phase = row.phase.kind();
    // Neither task is kept: each checks after every await that the model is still there.
    if (phase == Phase::Kind::stopped)
        start(std::move(id));
    else if (phase == Phase::Kind::running)
        stop(std::move(id), force);
}

QCoro::Task<> AppModel::start(std::string id) {
    QPointer<AppModel> self(this);
    // From the checks to the marking nothing suspends, so of two overlapping requests one gets through.
    // Also not while it runs since less than the settle age, restarted outside the application.
    if (runningNow(id) || transitions_.contains(id)) co_return;
    auto found = known_.find(id);
    if (found == known_.end()) co_return;
    DetectedItem item = found->second;
    errors_.erase(id);
    if (auto busy = busyPortError(item)) {
        errors_[id] = std::move(*busy);
        rebuild(false);
        co_return;
    }
    transitions_[id] = Phase::starting(clock_->now());
    rebuild(false);
    schedulePolling();

    auto job = QtConcurrent::run(&workers_, [registry = registry_, item = std::move(item)] {
        return failureOf([&] { registry->start(item); });
    });
    std::optional<std::string> failure = co_await job;
    if (failure) logFailure("start", id, *failure);
    AppModel* model = alive(self);
    if (!model || !failure) co_return;
    model->transitions_.erase(id);
    model->errors_[id] = RowError{Localization::text("Não foi possível iniciar", model->language_),
                                  ErrorAction::openLog(model->logURL(id))};
    model->rebuild(false);
}

QCoro::Task<> AppModel::stop(std::string id, bool force) {
    QPointer<AppModel> self(this);
    const DetectedItem* found = runningNow(id);
    if (!found || transitions_.contains(id)) co_return;
    DetectedItem item = *found;
    errors_.erase(id);
    transitions_[id] = Phase::stopping(clock_->now());
    rebuild(false);
    schedulePolling();

    auto job = QtConcurrent::run(&workers_, [registry = registry_, item = std::move(item), force] {
        return failureOf([&] { registry->stop(item, force); });
    });
    std::optional<std::string> failure = co_await job;
    if (failure) logFailure(force ? "forced stop" : "stop", id, *failure);
    AppModel* model = alive(self);
    if (!model) co_return;
    if (failure) {
        model->transitions_.erase(id);
        std::optional<ErrorAction> action;
        if (!force) action = ErrorAction::forceStop(id);
        model->errors_[id] = RowError{Localization::text("Não foi possível parar", model->language_), action};
    }
    // The refresh rebuilds.
    auto refreshed = model->refresh();
    co_await refreshed;
}

QCoro::Task<> AppModel::forceStop(std::string id) {
    QPointer<AppModel> self(this);
    const DetectedItem* found = runningNow(id);
    if (!found) co_return;
    auto pending = transitions_.find(id);
    if (pending == transitions_.end() || pending->second.kind() != Phase::Kind::stopping) {
        // Nothing pending: a stop with force; a pending start: that stop does nothing.
        auto stopping = stop(std::move(id), true);
        co_await stopping;
        co_return;
    }

    // A polite stop is under way: its phase and date stay, the forced stop goes out beside it.
    DetectedItem item = *found;
    errors_.erase(id);
    rebuild(false);
    auto job = QtConcurrent::run(&workers_, [registry = registry_, item = std::move(item)] {
        return failureOf([&] { registry->stop(item, true); });
    });
    std::optional<std::string> failure = co_await job;
    if (failure) logFailure("forced stop", id, *failure);
    AppModel* model = alive(self);
    if (!model) co_return;
    if (failure)
        model->errors_[id] = RowError{Localization::text("Não foi possível parar", model->language_), std::nullopt};
    auto refreshed = model->refresh();
    co_await refreshed;
}

} // namespace ruvo
