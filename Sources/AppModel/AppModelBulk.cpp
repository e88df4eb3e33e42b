// Stopping and starting many rows at once, and taking a bulk stop back.
#include "AppModel/AppModel.h"

namespace ruvo {

QCoro::Task<> AppModel::stopAll(std::optional<ProcessCategory> category, bool force) {
    QPointer<AppModel> self(this);
    std::vector<std::string> ids;
    for (const auto& section : sections_)
        for (const auto& row : section.rows)
            if (row.phase == Phase::running() && (!category || row.item.signature.category == *category))
                ids.push_back(row.id());
    if (ids.empty()) co_return;

    // All requests go out before any is awaited, so the whole lasts as long as the slowest stop.
    std::vector<QCoro::Task<>> stops;
    stops.reserve(ids.size());
    for (const auto& id : ids) stops.push_back(stop(id, force));
    for (auto& stopping : stops) co_await stopping;

    AppModel* model = alive(self);
    if (!model) co_return;
    std::vector<std::string> restartable;
    for (const auto& id : ids)
        if (auto item = model->known_.find(id); item != model->known_.end() && item->second.canStart())
            restartable.push_back(id);
    if (restartable.empty()) co_return;

    // The count is of every row asked to stop, also those that cannot start again.
    std::string message = ids.size() == 1
                              ? Localization::text("1 parado", model->language_)
                              : Localization::format("%lld parados", model->language_, {std::to_string(ids.size())});
    UndoNotice notice{Uuid::random(), std::move(message), std::move(restartable)};
    Uuid noticeID = notice.id;
    model->assign(model->undoNotice_, std::optional(std::move(notice)), &AppModel::undoNoticeChanged);
    clearUndoNotice(QPointer<AppModel>(model), noticeID, model->clock_, model->commandCancellation());
}

QCoro::Task<> AppModel::clearUndoNotice(QPointer<AppModel> model, Uuid noticeID, std::shared_ptr<ModelClock> clock,
                                        std::shared_ptr<Cancellation> cancellation) {
    auto pause = clock->pause(undoNoticeLifetime, cancellation);
    co_await pause;
    AppModel* self = alive(model);
    // A notice taken back, dismissed or replaced meanwhile is not this task's any more.
    if (!self || !self->undoNotice_ || self->undoNotice_->id != noticeID) co_return;
    self->dismissUndo();
}

QCoro::Task<> AppModel::startAll(std::optional<ProcessCategory> category) {
    QPointer<AppModel> self(this);
    std::vector<std::string> ids;
    for (const auto& section : sections_)
        for (const auto& row : section.rows)
            if (row.phase == Phase::stopped() && row.item.canStart() &&
                (!category || row.item.signature.category == *category))
                ids.push_back(row.id());
    // One after another: each request waits for the registry's answer to the one before.
    for (const auto& id : ids) {
        AppModel* model = alive(self);
        if (!model) co_return;
        auto starting = model->start(id);
        co_await starting;
    }
}

QCoro::Task<> AppModel::undo() {
    QPointer<AppModel> self(this);
    if (!undoNotice_) co_return;
    std::vector<std::string> ids = undoNotice_->itemIDs;
    dismissUndo();
    for (const auto& id : ids) {
        AppModel* model = alive(self);
        if (!model) co_return;
        auto starting = model->start(id);
        co_await starting;
    }
}

void AppModel::dismissUndo() { assign(undoNotice_, std::optional<UndoNotice>(), &AppModel::undoNoticeChanged); }

} // namespace ruvo
