/*
 * Builds the application model, tears it down, derives its counts, sets its view state and samples
 * the expanded row's usage. The constructor gives every empty option a default and restores the
 * collapsed sections and active groups from the preferences. Setters go through `assign`, so a
 * signal fires only on a real change, and both persisted sets are written back after every change.
 * The destructor sets `destroying_` and cancels the tasks, so a coroutine resuming later finds
 * `alive` returning null and stops.
 */
#include "AppModel/AppModel.h"

#include "AppModel/Completion.h"
#include "AppModel/ModelLog.h"
#include "Platform/Paths.h"
#include "ProcessCore/Control/LoginShellLauncher.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <filesystem>

namespace ruvo {

// Counts the members whose phase is running, ignoring starting and stopping.
int AppModel::GroupRow::runningCount() const {
    return static_cast<int>(
        std::count_if(members.begin(), members.end(), [](const Row& row) { return row.isRunning(); }));
}

bool AppModel::GroupRow::isTransitioning() const {
    return std::any_of(members.begin(), members.end(), [](const Row& row) { return row.phase.isTransitioning(); });
}

namespace {

// A list of texts, or nothing when the value is missing or of another kind.
std::optional<std::vector<std::string>> textList(const std::optional<nlohmann::json>& value) {
    // One element of another kind rejects the whole list: ["a", 1] gives nothing, not ["a"].
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& element : *value) {
        if (!element.is_string()) return std::nullopt;
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

} // namespace

// The default plan-usage client is built from the member `preferences_`. That member is declared
// before `fetchPlanUsage_` and is already initialised, while the parameter has been moved from.
AppModel::AppModel(std::shared_ptr<ModelRegistry> registry, std::shared_ptr<Store> store, Preferences preferences,
                   Options options, QObject* parent)
    : QObject(parent), registry_(std::move(registry)), store_(std::move(store)),
      logDirectory_(options.logDirectory ? *options.logDirectory : LoginShellLauncher::defaultLogDirectory()),
      preferences_(std::move(preferences)), clock_(options.clock ? options.clock : std::make_shared<BootClock>()),
      language_(options.language),
      homeDirectory_(options.homeDirectory ? *options.homeDirectory : Paths::homeDirectory()),
      fetchPlanUsage_(options.fetchPlanUsage
                          ? options.fetchPlanUsage
                          : AppModelOptions::PlanUsageFetch(
                                [client = std::make_shared<const ClaudePlanUsageClient>(preferences_)](
                                    const std::string& configDirectory) { return client->fetch(configDirectory); })),
      collator_(options.language) {
    // Mostly waiting threads: the change listener, stops in their grace period, the plan fetch.
    workers_.setMaxThreadCount(32);

    // A missing or malformed value leaves the sections empty, so every section starts expanded.
    if (auto saved = textList(preferences_.value(collapsedSectionsKey)))
        collapsedSections_ = std::set<std::string>(saved->begin(), saved->end());
    activeGroupIDs_ = savedActiveGroups(preferences_);
    auto activeGroups = preferences_.value(activeGroupsKey);
    // Only an absent or null value makes the active groups derived. A saved empty array is a
    // choice of none: [] gives false, null gives true.
    derivesActiveGroups_ = !activeGroups || activeGroups->is_null();

    // Seeds the known items with the pins, so that pinned rows have an item before the first
    // refresh.
    for (const auto& pin : store_->data().pinned) known_[pin.id()] = pin.detectedItem();
}

AppModel::~AppModel() {
    // The tasks hold the model weakly; ending their pauses now lets them see that it is gone.
    destroying_ = true;
    changeStop_.request_stop();
    for (const auto& task : {pollTask_, planTask_, changeTask_})
        if (task) task->cancel();
    // Takes the list out before cancelling, then skips cancellations that have already expired.
    for (const auto& weak : std::exchange(commandCancellations_, {}))
        if (auto cancellation = weak.lock()) cancellation->cancel();
}

AppModel* AppModel::alive(const QPointer<AppModel>& model) {
    AppModel* pointer = model.data();
    // `QPointer` turns null only after the object is gone. `destroying_` also covers the
    // destructor's own body, while the pointer is still set.
    return pointer && !pointer->destroying_ ? pointer : nullptr;
}

// Concatenates the section rows in section order; group member rows are not included.
std::vector<AppModel::Row> AppModel::rows() const {
    std::vector<Row> all;
    for (const auto& section : sections_) all.insert(all.end(), section.rows.begin(), section.rows.end());
    return all;
}

int AppModel::runningCount() const {
    int count = 0;
    for (const auto& section : sections_)
        count += static_cast<int>(
            std::count_if(section.rows.begin(), section.rows.end(), [](const Row& row) { return row.isRunning(); }));
    return count;
}

int AppModel::activeSessionCount() const {
    return static_cast<int>(std::count_if(claudeSessions_.begin(), claudeSessions_.end(),
                                          [](const ClaudeSession& session) { return session.isActive(); }));
}

// For the log folder "/tmp/logs" and id "web" this gives "/tmp/logs/web.log".
std::string AppModel::logURL(const std::string& id) const {
    return (std::filesystem::path(logDirectory_) / (id + ".log")).string();
}

void AppModel::setRenamingID(std::optional<std::string> id) {
    assign(renamingID_, std::move(id), &AppModel::renamingIDChanged);
}

void AppModel::setExpandedID(std::optional<std::string> id) {
    // Re-expanding the same row returns here and keeps its usage. A new row clears the old row's
    // figures before sampling.
    if (!assign(expandedID_, std::move(id), &AppModel::expandedIDChanged)) return;
    setUsage(std::nullopt);
    // Neither kept nor cancelled: each sample stores its result only for the row it was taken for.
    sampleUsage();
}

void AppModel::setIsPresented(bool presented) {
    // Polling is rescheduled only when the presentation really changes.
    if (assign(isPresented_, presented, &AppModel::isPresentedChanged)) schedulePolling();
}

void AppModel::setCollapsedSections(std::set<std::string> ids) {
    assign(collapsedSections_, std::move(ids), &AppModel::collapsedSectionsChanged);
    // Written even when `assign` found no change.
    saveCollapsedSections();
}

void AppModel::setOnChange(OnChange onChange) { onChange_ = std::move(onChange); }

void AppModel::toggleCollapsed(const std::string& sectionID) {
    // `erase` returns 0 when the id was absent, and the id is then inserted, so each call flips
    // the section's state.
    if (!collapsedSections_.erase(sectionID)) collapsedSections_.insert(sectionID);
    // A change in place always tells.
    emit collapsedSectionsChanged();
    saveCollapsedSections();
}

std::set<Uuid> AppModel::savedActiveGroups(const Preferences& preferences) {
    std::set<Uuid> ids;
    // Texts that do not parse as a `Uuid` are dropped silently.
    for (const auto& text : textList(preferences.value(activeGroupsKey)).value_or(std::vector<std::string>{}))
        if (auto id = Uuid::parse(text)) ids.insert(*id);
    return ids;
}

void AppModel::setActiveGroupIDs(std::set<Uuid> ids) {
    assign(activeGroupIDs_, std::move(ids), &AppModel::activeGroupIDsChanged);
    saveActiveGroups();
}

void AppModel::saveCollapsedSections() {
    // A set of texts iterates in ascending character order.
    if (!preferences_.set(collapsedSectionsKey, nlohmann::json(collapsedSections_)))
        qCWarning(modelLog) << "cannot write the collapsed sections to" << QString::fromStdString(preferences_.path());
}

void AppModel::saveActiveGroups() {
    std::vector<std::string> texts;
    for (const auto& id : activeGroupIDs_) texts.push_back(id.string());
    // Sorted as text, so the saved order does not depend on how `Uuid` orders itself.
    std::sort(texts.begin(), texts.end());
    if (!preferences_.set(activeGroupsKey, nlohmann::json(texts)))
        qCWarning(modelLog) << "cannot write the active groups to" << QString::fromStdString(preferences_.path());
}

void AppModel::setUsage(std::optional<ResourceUsage> usage) {
    assign(usage_, std::move(usage), &AppModel::usageChanged);
}

QCoro::Task<> AppModel::sampleUsage() {
    // Taken before the first await, because after the await the model may be gone.
    QPointer<AppModel> self(this);
    if (!expandedID_) {
        setUsage(std::nullopt);
        co_return;
    }
    auto found = running_.find(*expandedID_);
    if (found == running_.end()) {
        setUsage(std::nullopt);
        co_return;
    }
    // Copied because `expandedID_` may change while the sample runs.
    std::string id = *expandedID_;
    // The worker gets its own registry pointer and a copy of the item, and touches no member of
    // the model.
    auto job = QtConcurrent::run(&workers_, [registry = registry_, item = found->second] {
        try {
            return std::optional(registry->usage(item));
        } catch (const std::exception& error) {
            qCWarning(modelLog) << "usage sample of" << QString::fromStdString(item.id)
                                << "failed:" << QString::fromUtf8(error.what());
            return std::optional<ResourceUsage>();
        }
    });
    auto sample = co_await job;
    AppModel* model = alive(self);
    // A slow sample never shows in the panel of a row expanded after it was asked for.
    if (!model || !sample || model->expandedID_ != id) co_return;
    model->setUsage(sample);
}

} // namespace ruvo
