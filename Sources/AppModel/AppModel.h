#pragma once

#include "AppModel/ModelClock.h"
#include "AppModel/ModelRegistry.h"
#include "Base/Date.h"
#include "Base/Localization.h"
#include "Base/NameCollator.h"
#include "Base/Uuid.h"
#include "Persistence/HistoryEntry.h"
#include "Persistence/ItemGroup.h"
#include "Persistence/Store.h"
#include "Platform/Preferences.h"
#include "ProcessCore/Claude/ClaudePlanUsageClient.h"
#include "ProcessCore/Claude/ClaudeSession.h"
#include "ProcessCore/Claude/ClaudeTokenLedger.h"
#include "ProcessCore/Model/DetectedItem.h"
#include "ProcessCore/Model/ProcessCategory.h"
#include "ProcessCore/Model/ResourceUsage.h"
#include "ProcessCore/Registry/PortOwner.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

class Calendar;
class Completion;

// What the application model is built over besides the registry, the store and the preferences; every
// empty field takes the application's own.
struct AppModelOptions {
    using PlanUsageFetch = std::function<ClaudePlanUsageClient::Result(const std::string& configDirectory)>;

    std::shared_ptr<ModelClock> clock; // the boot-time clock
    Language language = Language::portuguese;
    std::optional<std::string> homeDirectory; // the user's home folder
    std::optional<std::string> logDirectory;  // the launcher's launch-log folder
    PlanUsageFetch fetchPlanUsage;            // the plan-usage endpoint through the shared client
};

// The one model behind every view, menu and the widget link. It lives on the main thread: every
// member is read and written there, the registry's and the store's slow work runs on workers and is
// awaited. Each observable property has its own change signal, emitted only when the value changed.
class AppModel : public QObject {
    Q_OBJECT

public:
    // The state of one row.
    class Phase {
    public:
        enum class Kind { starting, stopping, running, stopped };

        Phase() : Phase(Kind::stopped, Date{}) {}
        static Phase starting(Date since) { return Phase(Kind::starting, since); }
        static Phase stopping(Date since) { return Phase(Kind::stopping, since); }
        static Phase running() { return Phase(Kind::running, Date{}); }
        static Phase stopped() { return Phase(Kind::stopped, Date{}); }

        Kind kind() const { return kind_; }
        // When the start or stop was asked for; absent for running and stopped.
        std::optional<Date> since() const { return isTransitioning() ? std::optional(since_) : std::nullopt; }
        bool isTransitioning() const { return kind_ == Kind::starting || kind_ == Kind::stopping; }

        bool operator==(const Phase&) const = default;

    private:
        Phase(Kind kind, Date since) : kind_(kind), since_(since) {}
        Kind kind_;
        Date since_; // zero unless transitioning, so that equality compares what matters
    };

    // The one action a row error may offer.
    struct ErrorAction {
        enum class Kind { showItem, openLog, forceStop };

        Kind kind = Kind::showItem;
        // The item id for showItem and forceStop, the launch log's path for openLog.
        std::string target;

        static ErrorAction showItem(std::string itemID) { return {Kind::showItem, std::move(itemID)}; }
        static ErrorAction openLog(std::string path) { return {Kind::openLog, std::move(path)}; }
        static ErrorAction forceStop(std::string itemID) { return {Kind::forceStop, std::move(itemID)}; }

        bool operator==(const ErrorAction&) const = default;
    };

    struct RowError {
        std::string message; // localised, shown as plain text
        std::optional<ErrorAction> action;

        bool operator==(const RowError&) const = default;
    };

    // One line of a process section.
    struct Row {
        DetectedItem item;
        Phase phase = Phase::stopped();
        std::optional<RowError> error;
        std::string title;
        bool isPinned = false;

        const std::string& id() const { return item.id; }
        bool isRunning() const { return phase.kind() == Phase::Kind::running; }

        bool operator==(const Row&) const = default;
    };

    // One user group with the rows of its members, in member order.
    struct GroupRow {
        ItemGroup group;
        std::vector<Row> members;
        bool isActive = false;

        const Uuid& id() const { return group.id; }
        int runningCount() const;
        bool isTransitioning() const;

        bool operator==(const GroupRow&) const = default;
    };

    // The notice after a bulk stop, offering to start the items again.
    struct UndoNotice {
        Uuid id;
        std::string message;
        std::vector<std::string> itemIDs;

        bool operator==(const UndoNotice&) const = default;
    };

    // One category section.
    struct Section {
        ProcessCategory category;
        std::vector<Row> rows;

        const std::string& id() const { return category.rawValue; }

        bool operator==(const Section&) const = default;
    };

    // What the pointer or the selection focuses for Claude-link highlighting.
    struct LinkFocus {
        enum class Kind { session, item };

        Kind kind = Kind::session;
        std::string value; // a session key, or a row id

        static LinkFocus session(std::string key) { return {Kind::session, std::move(key)}; }
        static LinkFocus item(std::string id) { return {Kind::item, std::move(id)}; }

        bool operator==(const LinkFocus&) const = default;
    };

    // Why a row is linked to a Claude session.
    enum class LinkKind { created, sameProject };

    using OnChange = std::function<void(const std::vector<Row>&)>;
    using PlanUsageFetch = AppModelOptions::PlanUsageFetch;

    using Options = AppModelOptions;

    static constexpr const char* groupsSectionID = "groups";
    static constexpr const char* collapsedSectionsKey = "collapsedSections";
    static constexpr const char* activeGroupsKey = "activeGroups";

    static constexpr double fastPollingPause = 1.5;
    static constexpr double slowPollingPause = 10;
    static constexpr double changeDelay = 0.25;
    static constexpr double planUsageInterval = 180;
    static constexpr double settleAge = 5.0;
    static constexpr double startTimeout = 30;

    // Reads the saved view state and seeds the known items with the stored pins; starts nothing.
    AppModel(std::shared_ptr<ModelRegistry> registry, std::shared_ptr<Store> store, Preferences preferences,
             Options options = {}, QObject* parent = nullptr);
    ~AppModel() override;

    // Observable state.
    const std::vector<Section>& sections() const { return sections_; }
    const std::vector<GroupRow>& groups() const { return groups_; }
    const std::optional<HistoryEntry>& suggestion() const { return suggestion_; }
    const std::optional<std::string>& renamingID() const { return renamingID_; }
    const std::set<std::string>& collapsedSections() const { return collapsedSections_; }
    const std::set<Uuid>& activeGroupIDs() const { return activeGroupIDs_; }
    const std::vector<ClaudeSession>& claudeSessions() const { return claudeSessions_; }
    const ClaudeTokenLedger::Totals& claudeTokens() const { return claudeTokens_; }
    const std::optional<ClaudePlanUsage>& claudePlan() const { return claudePlan_; }
    const std::optional<ResourceUsage>& usage() const { return usage_; }
    const std::optional<UndoNotice>& undoNotice() const { return undoNotice_; }
    const std::optional<std::string>& expandedID() const { return expandedID_; }
    bool isPresented() const { return isPresented_; }

    // Derived on every read.
    std::vector<Row> rows() const;
    int runningCount() const;
    int activeSessionCount() const;

    Language language() const { return language_; }
    const std::string& logDirectory() const { return logDirectory_; }
    const std::string& homeDirectory() const { return homeDirectory_; }
    // "Now" and the pauses of everything that shows the model, so that views run on the model's time.
    const std::shared_ptr<ModelClock>& clock() const { return clock_; }
    // The launch log of an item: the id plus ".log" in the launch-log folder.
    std::string logURL(const std::string& id) const;

    // Set by the views and the shell.
    void setRenamingID(std::optional<std::string> id);
    void setExpandedID(std::optional<std::string> id);
    void setIsPresented(bool presented);
    void setCollapsedSections(std::set<std::string> ids);
    void setOnChange(OnChange onChange);
    void toggleCollapsed(const std::string& sectionID);

    // Starts the polling, the plan-usage task and the change task. Called once, after launching.
    void start();
    // Brings the model up to date: when it returns, a refresh that began after the call has ended.
    // At most one refresh runs and at most one waits; callers that come meanwhile share the waiting one.
    QCoro::Task<> refresh();

    // ---- User commands. None reports a failure to its caller: a refused or failed start or stop
    // becomes the row's error. Arguments are taken by value: a caller may pass a row's own id, which a
    // rebuild replaces, and may drop a task before it ends.

    // Pins, names and the pin suggestion.
    void pin(std::string id);
    void unpin(std::string id);
    // Ends the inline editing; renaming an item that is not stored pins it.
    void rename(std::string id, std::string name);
    // Drops the row of a stopped item that is neither pinned nor in a group.
    void forget(std::string id);
    bool isInGroup(const std::string& id) const;
    void dismissError(std::string id);
    void acceptSuggestion();
    void dismissSuggestion();

    // Starting and stopping one item.
    static constexpr double groupMemberWait = 30;
    static constexpr double groupMemberPoll = 0.4;
    static constexpr double undoNoticeLifetime = 8;

    // Starts or stops the row in a task of its own and returns at once; force matters for a stop.
    void toggle(std::string id, bool force);
    // Returns once the registry has answered; the row stays starting until a refresh sees it run.
    QCoro::Task<> start(std::string id);
    // Returns once the registry has answered and a refresh begun after that has ended.
    QCoro::Task<> stop(std::string id, bool force);
    // A forced stop that also gets through while a polite stop is pending.
    QCoro::Task<> forceStop(std::string id);

    // Many rows at once; no category means every section.
    QCoro::Task<> stopAll(std::optional<ProcessCategory> category, bool force);
    QCoro::Task<> startAll(std::optional<ProcessCategory> category);
    QCoro::Task<> undo();
    void dismissUndo();

    // Group editing.
    void add(std::string id, Uuid groupID);
    // The new group's id; none when the model neither knows nor sees running the item.
    std::optional<Uuid> createGroup(std::string id);
    // Members in the order picked; none for an empty list or an unknown first id.
    std::optional<Uuid> createGroupWithMembers(std::vector<std::string> ids);
    void groupTogether(std::string dragged, std::string target);
    void remove(std::string id, Uuid groupID);
    void move(std::string id, Uuid groupID, int offset);
    void renameGroup(Uuid groupID, std::string name);
    void deleteGroup(Uuid groupID);
    // Members one after another, each given up to 30 s to be seen running.
    QCoro::Task<> startGroup(Uuid groupID);
    // Running members together, except those another active group names.
    QCoro::Task<> stopGroup(Uuid groupID);

    // Claude links.
    struct Link {
        Row row;
        LinkKind kind = LinkKind::created;

        bool operator==(const Link&) const = default;
    };
    struct SessionLink {
        ClaudeSession session;
        LinkKind kind = LinkKind::created;

        bool operator==(const SessionLink&) const = default;
    };
    struct Highlight {
        std::set<std::string> rows;     // row ids
        std::set<std::string> sessions; // link keys

        bool operator==(const Highlight&) const = default;
    };
    // The session's id in links and focus: its session id, else its id.
    static std::string key(const ClaudeSession& session);
    // The rows that belong to the session: those it created first, then by title.
    std::vector<Link> links(const ClaudeSession& session) const;
    // The one session the row belongs to.
    std::optional<SessionLink> session(const Row& row) const;
    Highlight highlighted(const std::optional<LinkFocus>& focus) const;

    // Hand-added items. Returns the new item's id once it is stored and shown and, when asked, once
    // its start request has returned. `customName`: a name the user typed, kept as the pin's own name,
    // as a rename keeps it, so that detection does not replace it.
    QCoro::Task<std::string> addManual(std::string command, std::string directory, std::string name,
                                       ProcessCategory category, bool startNow,
                                       std::optional<std::string> customName = std::nullopt);
    // Folders worked in lately, for the add-item form: history, pins, Claude sessions; no repeats.
    std::vector<std::string> recentDirectories() const;

signals:
    void sectionsChanged();
    void groupsChanged();
    void suggestionChanged();
    void renamingIDChanged();
    void collapsedSectionsChanged();
    void activeGroupIDsChanged();
    void claudeSessionsChanged();
    void claudeTokensChanged();
    void claudePlanChanged();
    void usageChanged();
    void undoNoticeChanged();
    void expandedIDChanged();
    void isPresentedChanged();

private:
    friend struct AppModelProbe; // tests reach the private tables through it

    // Stores the value; tells observers only when it differs, and during a rebuild only once the
    // rebuild is whole, so that no observer reads one new property beside stale others.
    template <typename T>
    bool assign(T& field, T value, void (AppModel::*changed)()) {
        if (field == value) return false;
        field = std::move(value);
        if (heldSignals_)
            heldSignals_->push_back(changed);
        else
            emit(this->*changed)();
        return true;
    }

    // The model, or null once it is gone or being destroyed: a task checks it after every await.
    static AppModel* alive(const QPointer<AppModel>& model);

    // The view state kept in the preferences.
    static std::set<Uuid> savedActiveGroups(const Preferences& preferences);
    void setActiveGroupIDs(std::set<Uuid> ids);
    void saveCollapsedSections();
    void saveActiveGroups();
    void setUsage(std::optional<ResourceUsage> usage);
    QCoro::Task<> sampleUsage();

    // The refresh loop.
    void schedulePolling();
    QCoro::Task<> runRefresh();
    QCoro::Task<> performRefresh();
    // The main-thread part of a refresh, from the settle filter to the rebuild.
    QCoro::Task<> mergeSnapshot(RegistrySnapshot snapshot);
    static QCoro::Task<> pollingTask(QPointer<AppModel> model, std::shared_ptr<Cancellation> cancellation,
                                     std::shared_ptr<ModelClock> clock);
    static QCoro::Task<> planUsageTask(QPointer<AppModel> model, std::shared_ptr<Cancellation> cancellation,
                                       std::shared_ptr<ModelClock> clock);
    static QCoro::Task<> changeTask(QPointer<AppModel> model, std::shared_ptr<ModelRegistry> registry,
                                    std::shared_ptr<Cancellation> cancellation, std::shared_ptr<ModelClock> clock,
                                    std::stop_token stop);
    static QCoro::Task<> followUpRefresh(QPointer<AppModel> model, std::shared_ptr<Completion> inFlight,
                                         std::shared_ptr<Completion> queued);

    // Stored data followed by each refresh, and the pin suggestion.
    void remember(const std::vector<DetectedItem>& items);
    void refreshSuggestion();
    // The same at a moment a refresh has already read, so that one pass asks for the time zone once.
    void refreshSuggestion(Date now, const Calendar& calendar);
    std::set<std::string> pinnedIDs() const;
    std::set<std::string> listedIDs() const;

    // Helpers of the user commands.
    // Stores a startable item as a pin (listed or only for a group); the caller rebuilds.
    void keep(const std::string& id, bool listed);
    // The name without white space and line breaks at either end.
    static std::string trimmedName(std::string_view name);
    void dropUnusedStoredItems();
    std::optional<RowError> busyPortError(const DetectedItem& item) const;
    // The item as it runs now, settled or not; null when nothing of it runs.
    const DetectedItem* runningNow(const std::string& id) const;
    void expandGroupsSection();
    // Where the item runs: its launch folder, else its signature's folder with "~" expanded.
    std::optional<std::string> itemFolder(const DetectedItem& item) const;
    // A cancellation that the model's destruction ends, for the pauses of the commands' tasks.
    std::shared_ptr<Cancellation> commandCancellation();
    static QCoro::Task<> clearUndoNotice(QPointer<AppModel> model, Uuid noticeID, std::shared_ptr<ModelClock> clock,
                                         std::shared_ptr<Cancellation> cancellation);

    // Pending starts and stops against what runs now.
    void resolveTransitions();
    // The published lists from the tables; the only writer of sections and groups.
    void rebuild(bool notify);
    // The sections, group rows and active groups from the current state; true when the first two changed.
    bool rebuildState();

    // Fields, in the order of the model's definition.
    std::vector<Section> sections_;
    std::vector<GroupRow> groups_;
    std::optional<HistoryEntry> suggestion_;
    std::optional<std::string> renamingID_;
    std::set<std::string> collapsedSections_;
    std::set<Uuid> activeGroupIDs_;
    bool derivesActiveGroups_ = false;
    std::vector<void (AppModel::*)()>* heldSignals_ = nullptr;
    std::set<Uuid> startingGroups_;
    std::vector<ClaudeSession> claudeSessions_;
    ClaudeTokenLedger::Totals claudeTokens_;
    std::optional<ClaudePlanUsage> claudePlan_;
    std::shared_ptr<Cancellation> planTask_;
    std::optional<ResourceUsage> usage_;
    std::optional<UndoNotice> undoNotice_;
    std::optional<std::string> expandedID_;
    bool isPresented_ = false;
    OnChange onChange_;
    // Until the first refresh has been merged: that one is always published, so that what the widget
    // shows never stays from an earlier run.
    bool publishedOnce_ = false;
    const std::shared_ptr<ModelRegistry> registry_;
    const std::shared_ptr<Store> store_;
    const std::string logDirectory_;
    std::map<std::string, DetectedItem> running_;
    // What the last snapshot saw running, young items included: a stop acts on what runs now, also
    // on an item restarted outside the application less than the settle age ago.
    std::map<std::string, DetectedItem> seenRunning_;
    std::map<std::string, DetectedItem> known_;
    std::map<std::string, Phase> transitions_;
    std::map<std::string, RowError> errors_;
    std::map<uint16_t, PortOwner> portOwners_;
    std::shared_ptr<Cancellation> pollTask_;
    std::shared_ptr<Cancellation> changeTask_;
    std::shared_ptr<Completion> refreshInFlight_;
    std::shared_ptr<Completion> refreshQueued_;
    int64_t refreshGeneration_ = 0;
    std::vector<std::weak_ptr<Cancellation>> commandCancellations_;

    // What the model is built over.
    Preferences preferences_;
    const std::shared_ptr<ModelClock> clock_;
    const Language language_;
    const std::string homeDirectory_;
    const PlanUsageFetch fetchPlanUsage_;
    NameCollator collator_;
    bool destroying_ = false;
    std::stop_source changeStop_;
    // The workers that run the registry's calls and the plan-usage fetch; last, so that it waits for
    // them before the rest goes.
    QThreadPool workers_;
};

} // namespace ruvo
