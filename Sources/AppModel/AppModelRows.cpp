// How the application model turns its tables into what the views show: the settling of pending
// starts and stops, and the rebuild of the sections and group rows.
#include "AppModel/AppModel.h"

#include "AppModel/CategoryOrder.h"

#include <algorithm>
#include <unordered_map>

namespace ruvo {

void AppModel::resolveTransitions() {
    Date now = clock_->now();
    for (auto entry = transitions_.begin(); entry != transitions_.end();) {
        const auto& [id, phase] = *entry;
        bool runs = running_.contains(id);
        if (phase.kind() == Phase::Kind::stopping) {
            // A stop of an item that runs since less than the settle age waits for it to go too.
            entry = seenRunning_.contains(id) ? std::next(entry) : transitions_.erase(entry);
        } else if (phase.kind() == Phase::Kind::starting) {
            if (runs) {
                entry = transitions_.erase(entry);
            } else if (now.since(*phase.since()) > startTimeout) {
                std::string timedOut = id;
                entry = transitions_.erase(entry);
                errors_[timedOut] =
                    RowError{Localization::text("Não iniciou", language_), ErrorAction::openLog(logURL(timedOut))};
            } else {
                ++entry;
            }
        } else {
            ++entry;
        }
    }
    // Errors that offer the launch log go once the item runs with nothing pending.
    std::erase_if(errors_, [&](const auto& entry) {
        const auto& [id, error] = entry;
        return error.action && error.action->kind == ErrorAction::Kind::openLog && running_.contains(id) &&
               !transitions_.contains(id);
    });
}

void AppModel::rebuild(bool notify) {
    std::vector<void (AppModel::*)()> held;
    bool changed;
    {
        heldSignals_ = &held;
        struct Release {
            AppModel* model;
            ~Release() { model->heldSignals_ = nullptr; }
        } release{this};
        changed = rebuildState();
    }
    for (auto signal : held) emit(this->*signal)();
    if ((changed || notify) && onChange_) onChange_(rows());
}

bool AppModel::rebuildState() {
    const StoredData& data = store_->data();

    std::unordered_map<std::string, const PinnedItem*> pins;
    for (const auto& pin : data.pinned) pins.emplace(pin.id(), &pin);

    // Every known or running id makes a row; the section list leaves out stopped items that are
    // stored only for a group.
    std::unordered_map<std::string, Row> rowsByID;
    std::vector<const Row*> shown;
    auto addRow = [&](const std::string& id) {
        if (rowsByID.contains(id)) return;
        auto runningItem = running_.find(id);
        const DetectedItem& item = runningItem != running_.end() ? runningItem->second : known_.at(id);
        Row row;
        row.item = item;
        if (auto pending = transitions_.find(id); pending != transitions_.end())
            row.phase = pending->second;
        else
            row.phase = runningItem != running_.end() ? Phase::running() : Phase::stopped();
        if (auto error = errors_.find(id); error != errors_.end()) row.error = error->second;
        auto pin = pins.find(id);
        const PinnedItem* stored = pin != pins.end() ? pin->second : nullptr;
        row.title = stored && stored->customName ? *stored->customName : item.title;
        row.isPinned = stored && stored->isListed;
        const Row& placed = rowsByID.emplace(id, std::move(row)).first->second;
        if (!(placed.phase == Phase::stopped() && stored && !stored->isListed)) shown.push_back(&placed);
    };
    for (const auto& entry : running_) addRow(entry.first);
    for (const auto& entry : known_) addRow(entry.first);

    // Active groups are derived from what runs until a set has been saved once.
    if (derivesActiveGroups_ && !running_.empty()) {
        derivesActiveGroups_ = false;
        std::set<Uuid> derived;
        for (const auto& group : data.groups) {
            bool allRun =
                !group.memberIDs.empty() && std::all_of(group.memberIDs.begin(), group.memberIDs.end(),
                                                        [&](const std::string& id) { return running_.contains(id); });
            if (allRun) derived.insert(group.id);
        }
        setActiveGroupIDs(std::move(derived));
    }

    // A group stays active while it is being started or while a member runs or is pending.
    std::set<Uuid> stale;
    for (const auto& id : activeGroupIDs_) {
        if (startingGroups_.contains(id)) continue;
        auto group = std::find_if(data.groups.begin(), data.groups.end(),
                                  [&](const ItemGroup& candidate) { return candidate.id == id; });
        bool live = group != data.groups.end() &&
                    std::any_of(group->memberIDs.begin(), group->memberIDs.end(), [&](const std::string& member) {
                        return running_.contains(member) || transitions_.contains(member);
                    });
        if (!live) stale.insert(id);
    }
    if (!stale.empty()) {
        std::set<Uuid> remaining;
        std::set_difference(activeGroupIDs_.begin(), activeGroupIDs_.end(), stale.begin(), stale.end(),
                            std::inserter(remaining, remaining.end()));
        setActiveGroupIDs(std::move(remaining));
    }

    std::vector<GroupRow> groupRows;
    groupRows.reserve(data.groups.size());
    for (const auto& group : data.groups) {
        GroupRow groupRow{group, {}, activeGroupIDs_.contains(group.id)};
        for (const auto& member : group.memberIDs)
            if (auto row = rowsByID.find(member); row != rowsByID.end()) groupRow.members.push_back(row->second);
        groupRows.push_back(std::move(groupRow));
    }
    bool groupsAssigned = assign(groups_, std::move(groupRows), &AppModel::groupsChanged);

    // Sections by their categories' order, then by raw value; rows by their collated title, then id.
    struct Entry {
        std::string key;
        const Row* row;
    };
    std::map<ProcessCategory, std::vector<Entry>> byCategory;
    for (const Row* row : shown)
        byCategory[row->item.signature.category].push_back({collator_.sortKey(row->title), row});
    std::vector<const ProcessCategory*> categories;
    for (const auto& entry : byCategory) categories.push_back(&entry.first);
    std::stable_sort(categories.begin(), categories.end(), [&](const ProcessCategory* a, const ProcessCategory* b) {
        int64_t orderA = categoryOrder(*a);
        int64_t orderB = categoryOrder(*b);
        return orderA != orderB ? orderA < orderB : a->rawValue < b->rawValue;
    });
    std::vector<Section> sections;
    sections.reserve(categories.size());
    for (const ProcessCategory* category : categories) {
        auto& entries = byCategory[*category];
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.key != b.key ? a.key < b.key : a.row->id() < b.row->id();
        });
        Section section{*category, {}};
        section.rows.reserve(entries.size());
        for (const auto& entry : entries) section.rows.push_back(*entry.row);
        sections.push_back(std::move(section));
    }
    bool sectionsAssigned = assign(sections_, std::move(sections), &AppModel::sectionsChanged);
    return sectionsAssigned || groupsAssigned;
}

} // namespace ruvo
