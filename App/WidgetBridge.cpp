/*
 * Keeps the widget's shared container in step with the model. makeSnapshot turns the model's rows,
 * sessions and groups into a WidgetSnapshot, and publish writes it only when its content changed.
 * A heartbeat coroutine rewrites a liveness stamp every heartbeatInterval seconds and retries a
 * failed publication. Commands the widget leaves as files are drained by handleCommands, first
 * when the heartbeat starts and then after each notification. Notifications arrive on another
 * thread, and commandsPosted folds them into one queued main-thread read through a shared atomic
 * flag. Each command goes through applyWidgetCommand, which refreshes the model and acts only on
 * ids the model lists at that moment.
 */
#include "App/WidgetBridge.h"

#include "App/AppLog.h"
#include "SharedState/DarwinNotification.h"
#include "SharedState/SharedConstants.h"
#include "WindowSystem/WindowActivation.h"

#include <QMetaObject>
#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace ruvo {
namespace {

// Stopping still counts as running, so an item keeps its running place and its start date until
// the stop finishes.
bool isRunningPhase(const AppModel::Phase& phase) {
    return phase.kind() == AppModel::Phase::Kind::running || phase.kind() == AppModel::Phase::Kind::stopping;
}

// Only the two in-between phases give a transition; settled phases give none.
std::optional<WidgetItem::Transition> transitionOf(const AppModel::Phase& phase) {
    switch (phase.kind()) {
    case AppModel::Phase::Kind::starting: return WidgetItem::Transition::starting;
    case AppModel::Phase::Kind::stopping: return WidgetItem::Transition::stopping;
    default: return std::nullopt;
    }
}

// Plain string order: Unicode scalar values of the canonically composed text. UTF-8 bytes compare
// in scalar order.
std::string plainOrderKey(const std::string& text) {
    // Composing first gives the same key to a precomposed letter and to its base letter followed
    // by a combining accent. The comparison is then a plain byte comparison, not locale collation.
    return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString();
}

// Ended sessions map to nothing and are left out of the snapshot.
std::optional<WidgetSession::State> widgetState(ClaudeSession::State state) {
    switch (state) {
    case ClaudeSession::State::working: return WidgetSession::State::working;
    case ClaudeSession::State::needsApproval: return WidgetSession::State::needsApproval;
    case ClaudeSession::State::waitingForInput: return WidgetSession::State::waitingForInput;
    case ClaudeSession::State::ended: return std::nullopt;
    }
    // Reached only for a value outside the listed enumerators.
    return std::nullopt;
}

} // namespace

// Each empty option falls back to the application's default: a boot clock, process activation, and
// posting the widget-kind notification.
WidgetBridge::WidgetBridge(AppModel& model, std::optional<SharedStore> store, WidgetBridgeOptions options,
                           QObject* parent)
    : QObject(parent), model_(model), store_(std::move(store)),
      clock_(options.clock ? options.clock : std::make_shared<BootClock>()),
      activate_(options.activate ? options.activate : WindowActivation::activateProcess),
      reloadTimelines_(options.reloadTimelines ? options.reloadTimelines
                                               : [] { DarwinNotification::post(SharedConstants::widgetKind); }) {}

WidgetBridge::~WidgetBridge() {
    // The observer joins its thread here, so no delivery reaches a bridge being destroyed.
    observer_.reset();
    // Cancelling stops the heartbeat at its next wake-up. The heartbeat holds its own copy of the
    // store and its own clock.
    if (heartbeatTask_) heartbeatTask_->cancel();
}

void WidgetBridge::start() {
    if (!store_) {
        qCCritical(widgetLog, "App Group container unavailable; widget disabled");
        return;
    }
    // Guarded, so a second call adds neither another observer nor a second heartbeat.
    if (observer_ || heartbeatTask_) return;
    // The observer's thread is joined before the bridge goes, so it may call the bridge.
    observer_ = std::make_unique<DarwinNotificationObserver>(std::string(SharedConstants::commandNotification),
                                                             [this] { commandsPosted(); });
    QPointer<WidgetBridge> self(this);
    heartbeatTask_ = std::make_shared<Cancellation>();
    heartbeat(self, *store_, clock_, heartbeatTask_);
}

QCoro::Task<> WidgetBridge::heartbeat(QPointer<WidgetBridge> bridge, SharedStore store,
                                      std::shared_ptr<ModelClock> clock, std::shared_ptr<Cancellation> cancellation) {
    try {
        // Commands left while the application was not running go first.
        if (bridge) {
            auto handling = bridge->handleCommands();
            // Awaited to the end, so every leftover command has been applied before the first beat
            // is written.
            co_await handling;
        }
        while (!cancellation->isCancelled()) {
            if (!bridge) {
                // Without a bridge only the stamp is written, through the task's own copy of the
                // store.
                store.touchHeartbeat(clock->now());
            } else if (bridge->writeHeartbeat()) {
                // Nothing else may change what the widget shows, so it would go on saying "closed".
                bridge->reloadTimelines_();
            }
            // Retries a failed snapshot write once per beat; a successful publish clears the flag.
            if (bridge && bridge->publicationPending_) bridge->publish();
            auto pause = clock->pause(heartbeatInterval, cancellation);
            co_await pause;
        }
    } catch (const std::exception& error) {
        qCCritical(widgetLog, "heartbeat stopped: %s", error.what());
    }
}

bool WidgetBridge::writeHeartbeat() {
    double uptime = clock_->uptime();
    // A failed write leaves lastHeartbeat_ as it was, so the next success measures from the last
    // stamp that was actually written.
    if (!store_->touchHeartbeat(clock_->now())) {
        heartbeatFailed_ = true;
        return false;
    }
    // A gap is either a failure since the last success or at least heartbeatTimeout seconds of
    // uptime between two successes. For example, with a last beat at 100 s and a timeout of 60, a
    // beat at 170 s after a suspend gives true. The first beat, with nothing before it, is never a
    // gap.
    bool gap = heartbeatFailed_ || (lastHeartbeat_ && uptime - *lastHeartbeat_ >= SharedConstants::heartbeatTimeout);
    heartbeatFailed_ = false;
    lastHeartbeat_ = uptime;
    return gap;
}

WidgetSnapshot WidgetBridge::makeSnapshot() const {
    // Each title is normalised once, not at every comparison of the sort.
    std::vector<std::pair<std::string, WidgetItem>> keyed;
    // The sections in their order: the rows without the copy that `rows()` makes.
    for (const auto& section : model_.sections())
        for (const auto& row : section.rows) {
            WidgetItem item = widgetItem(row);
            keyed.emplace_back(plainOrderKey(item.title), std::move(item));
        }
    // Running items come first, then items ordered by key; stable_sort keeps the section order
    // among equal keys.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.isRunning != b.second.isRunning) return a.second.isRunning;
        return a.first < b.first;
    });
    WidgetSnapshot snapshot;
    snapshot.items.reserve(keyed.size());
    for (auto& entry : keyed) snapshot.items.push_back(std::move(entry.second));

    for (const auto& session : model_.claudeSessions()) {
        auto state = widgetState(session.state);
        // Skips ended sessions and inactive ones.
        if (!state || !session.isActive()) continue;
        std::string project = session.projectName();
        snapshot.sessions.push_back(
            WidgetSession{session.linkKey(), session.title ? *session.title : project, project, *state});
    }
    // Sessions that need approval move to the front; all other order comes from the model.
    std::stable_partition(snapshot.sessions.begin(), snapshot.sessions.end(), [](const WidgetSession& session) {
        return session.state == WidgetSession::State::needsApproval;
    });

    for (const auto& group : model_.groups()) snapshot.groups.push_back(widgetGroup(group));
    snapshot.language = languageIdentifier(model_.language());
    snapshot.updatedAt = clock_->now();
    return snapshot;
}

void WidgetBridge::publish() {
    if (!store_) return;
    WidgetSnapshot snapshot = makeSnapshot();
    // An unchanged snapshot is not rewritten. It also clears a pending retry, because the
    // container already holds that content.
    if (lastPublished_ && snapshot.hasSameContent(*lastPublished_)) {
        publicationPending_ = false;
        return;
    }
    try {
        store_->writeSnapshot(snapshot);
    } catch (const std::exception& error) {
        publicationPending_ = true;
        qCCritical(widgetLog, "snapshot write failed: %s", error.what());
        return;
    }
    // Only a written snapshot counts as published.
    lastPublished_ = std::move(snapshot);
    publicationPending_ = false;
    // A written snapshot also counts as a beat. Its gap result is ignored, because the reload
    // follows here anyway.
    writeHeartbeat();
    reloadTimelines_();
}

void WidgetBridge::commandsPosted() {
    // exchange returns the old value, so only the call that turns the flag from false to true
    // queues a read. A burst of notifications before that read runs costs one read.
    if (commandReadQueued_->exchange(true)) return;
    // Handed to the main thread; dropped there if the bridge has gone by then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A notification from now on may bring a command this read misses, so it asks for another.
            commandReadQueued_->store(false);
            // Not awaited: the task runs up to its first suspension here and then goes on by
            // itself.
            handleCommands();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> WidgetBridge::handleCommands() {
    if (!store_) co_return;
    // Guarded pointers, because the bridge or the model may be destroyed while a command is
    // awaited.
    QPointer<WidgetBridge> self(this);
    QPointer<AppModel> model(&model_);
    std::vector<WidgetCommand> commands;
    // Counted before the read, so a read that throws still counts.
    ++commandReads_;
    try {
        // drainCommands removes the files it reads; a file that is too large is reported through
        // this callback and left out.
        commands = store_->drainCommands([](const std::string& name) {
            qCWarning(widgetLog, "widget command file %s is larger than %zu bytes; removed unread",
                      qUtf8Printable(loggedText(name)), SharedStore::maximumCommandSize);
        });
    } catch (const std::exception& error) {
        qCCritical(widgetLog, "reading the widget's commands failed: %s", error.what());
        co_return;
    }
    // Each read drains on its own: a command read later need not wait for a slow stop read before it. The files are
    // gone once read, so no other drain runs these.
    for (auto& command : commands) {
        qCInfo(widgetLog, "widget command %s %s", WidgetCommand::rawValue(command.action).data(),
               qUtf8Printable(loggedText(command.itemID)));
        auto applying = applyWidgetCommand(model, std::move(command));
        co_await applying;
        // A destroyed bridge stops the remaining commands. They are not run later, because their
        // files are already gone.
        if (!self) co_return;
    }
}

bool WidgetBridge::focusSession(const std::string& id) {
    const auto& sessions = model_.claudeSessions();
    auto found = std::find_if(sessions.begin(), sessions.end(),
                              [&](const ClaudeSession& session) { return session.linkKey() == id; });
    // No session with that key, or a session without a terminal process id, activates nothing.
    if (found == sessions.end() || !found->terminalPID) return false;
    return activate_(*found->terminalPID);
}

WidgetItem WidgetBridge::widgetItem(const AppModel::Row& row) {
    bool running = isRunningPhase(row.phase);
    std::optional<uint16_t> port;
    // Only the first port reaches the widget.
    if (!row.item.ports.empty()) port = row.item.ports.front();
    return WidgetItem(row.item.id, row.title, row.item.signature.category.rawValue, running, transitionOf(row.phase),
                      port, running ? row.item.startDate : std::nullopt);
}

WidgetGroup WidgetBridge::widgetGroup(const AppModel::GroupRow& row) {
    // A starting member takes precedence over a stopping one: a group that has both shows as
    // starting.
    auto has = [&](AppModel::Phase::Kind kind) {
        return std::any_of(row.members.begin(), row.members.end(),
                           [kind](const AppModel::Row& member) { return member.phase.kind() == kind; });
    };
    std::optional<WidgetItem::Transition> transition;
    if (has(AppModel::Phase::Kind::starting))
        transition = WidgetItem::Transition::starting;
    else if (has(AppModel::Phase::Kind::stopping))
        transition = WidgetItem::Transition::stopping;
    // The id gets idPrefix, which is how applyWidgetCommand tells a group from an item.
    return WidgetGroup(std::string(WidgetGroup::idPrefix) + row.group.id.string(), row.group.name,
                       static_cast<int64_t>(row.members.size()), row.runningCount(), row.isActive, transition);
}

std::string WidgetBridge::languageIdentifier(Language language) {
    // Any language other than English maps to "pt-BR".
    return language == Language::english ? "en" : "pt-BR";
}

QCoro::Task<> applyWidgetCommand(QPointer<AppModel> model, WidgetCommand command) {
    try {
        if (!model) co_return;
        // Refreshed first, so the id checks below see rows and groups as they are now rather than
        // as the widget last showed them.
        auto refreshed = model->refresh();
        co_await refreshed;
        // The model may have been destroyed during the refresh.
        if (!model) co_return;
        bool start = command.action == WidgetCommand::Action::start;
        std::string_view target = command.itemID;
        if (target.starts_with(WidgetGroup::idPrefix)) {
            // Whatever follows the prefix must parse as a UUID, and that group must still exist.
            auto id = Uuid::parse(target.substr(WidgetGroup::idPrefix.size()));
            const auto& groups = model->groups();
            if (!id || std::none_of(groups.begin(), groups.end(),
                                    [&](const AppModel::GroupRow& group) { return group.id() == *id; }))
                co_return;
            auto task = start ? model->startGroup(*id) : model->stopGroup(*id);
            co_await task;
            co_return;
        }
        auto rows = model->rows();
        if (std::none_of(rows.begin(), rows.end(), [&](const AppModel::Row& row) { return row.id() == target; }))
            co_return;
        // false asks for the polite stop, never the forced one.
        auto task = start ? model->start(command.itemID) : model->stop(command.itemID, false);
        co_await task;
    } catch (const std::exception& error) {
        qCCritical(widgetLog, "widget command failed: %s", error.what());
    }
}

} // namespace ruvo
