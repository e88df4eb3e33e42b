#pragma once

#include "AppModel/AppModel.h"
#include "AppModel/ModelClock.h"
#include "SharedState/DarwinNotificationObserver.h"
#include "SharedState/SharedStore.h"
#include "SharedState/WidgetCommand.h"
#include "SharedState/WidgetGroup.h"
#include "SharedState/WidgetItem.h"
#include "SharedState/WidgetSnapshot.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ruvo {

// What the bridge needs besides the model and the container; empty fields take the application's own.
struct WidgetBridgeOptions {
    std::shared_ptr<ModelClock> clock;         // "now" and the heartbeat's pause
    std::function<bool(int32_t pid)> activate; // brings a process's application to the front
    std::function<void()> reloadTimelines;     // tells the widget to read the snapshot again
};

// The application's side of the widget link: publishes what the model shows as the snapshot in the
// shared container, keeps the heartbeat fresh, and runs the commands the widget leaves there. All of
// it on the main thread.
class WidgetBridge : public QObject {
    Q_OBJECT

public:
    static constexpr double heartbeatInterval = 30;

    // An absent store leaves the link off. Starts nothing.
    WidgetBridge(AppModel& model, std::optional<SharedStore> store, WidgetBridgeOptions options = {},
                 QObject* parent = nullptr);
    ~WidgetBridge() override;

    // Starts listening for the widget's command notification and the heartbeat, which first runs
    // the commands left while the application was not running. Once, at launch.
    void start();
    // Writes the snapshot when its content differs from the last one written; a write that failed
    // counts as not written, so the same content is tried again at the next publication or beat.
    void publish();
    // What the widget's command notification does, on whichever thread it is told: asks the main thread to read the
    // commands folder. A flood costs one read per turn of the loop: while a read waits for its turn, more
    // notifications add nothing; one told once the read has begun asks for another.
    void commandsPosted();
    // How many times the commands folder was read.
    int commandReads() const { return commandReads_; }
    // Brings the terminal of the Claude Code session with this link key to the front; true only
    // when an application was activated.
    bool focusSession(const std::string& id);

    static WidgetItem widgetItem(const AppModel::Row& row);
    static WidgetGroup widgetGroup(const AppModel::GroupRow& row);
    // The localisation identifier the widget reads ("pt-BR", "en").
    static std::string languageIdentifier(Language language);

    const std::optional<SharedStore>& store() const { return store_; }
    const std::optional<WidgetSnapshot>& lastPublished() const { return lastPublished_; }
    bool isListening() const { return observer_ && observer_->isObserving(); }

private:
    WidgetSnapshot makeSnapshot() const;
    // Reads the commands folder and runs what it held, oldest first, one finished before the next begins. Drains of
    // later reads run beside it.
    QCoro::Task<> handleCommands();
    static QCoro::Task<> heartbeat(QPointer<WidgetBridge> bridge, SharedStore store, std::shared_ptr<ModelClock> clock,
                                   std::shared_ptr<Cancellation> cancellation);
    // Writes the heartbeat; true when the widget may have shown the application as closed since the
    // last one written, because a write failed in between or the widget's time-out passed.
    bool writeHeartbeat();

    AppModel& model_;
    std::optional<SharedStore> store_;
    std::unique_ptr<DarwinNotificationObserver> observer_;
    std::shared_ptr<Cancellation> heartbeatTask_;
    std::optional<WidgetSnapshot> lastPublished_;
    // A read handed to the main thread that has not begun; shared with the notification's thread.
    const std::shared_ptr<std::atomic<bool>> commandReadQueued_ = std::make_shared<std::atomic<bool>>(false);
    int commandReads_ = 0;
    bool publicationPending_ = false;     // the last write failed
    std::optional<double> lastHeartbeat_; // on the clock's uptime, which counts a suspend
    bool heartbeatFailed_ = false;
    const std::shared_ptr<ModelClock> clock_;
    const std::function<bool(int32_t)> activate_;
    const std::function<void()> reloadTimelines_;
};

// Carries out one widget command on the model, which it brings up to date first. Only ids the model
// lists are acted on: an item id of no row, a group id that is not "group:" and a UUID, or one of
// no group does nothing. A stop from the widget is always the polite one.
QCoro::Task<> applyWidgetCommand(QPointer<AppModel> model, WidgetCommand command);

} // namespace ruvo
