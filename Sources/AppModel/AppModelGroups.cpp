// Groups: editing their members and names, and starting and stopping them as one.
#include "AppModel/AppModel.h"

#include <algorithm>

namespace ruvo {
namespace {

// Returns a pointer into data.groups for the group with this id, or null when none matches; the
// pointer is only good until the groups vector is changed.
ItemGroup* findGroup(StoredData& data, const Uuid& id) {
    auto group = std::find_if(data.groups.begin(), data.groups.end(), [&](const ItemGroup& g) { return g.id == id; });
    return group != data.groups.end() ? &*group : nullptr;
}

// Read-only twin of the lookup above, used on store_->data() outside an update.
const ItemGroup* findGroup(const StoredData& data, const Uuid& id) {
    auto group = std::find_if(data.groups.begin(), data.groups.end(), [&](const ItemGroup& g) { return g.id == id; });
    return group != data.groups.end() ? &*group : nullptr;
}

} // namespace

// Works on a copy of the collapsed set and hands it back whole through setCollapsedSections, so a
// group just formed by a drag or a multi-selection is visible.
void AppModel::expandGroupsSection() {
    auto collapsed = collapsedSections_;
    collapsed.erase(groupsSectionID);
    setCollapsedSections(std::move(collapsed));
}

void AppModel::add(std::string id, Uuid groupID) {
    // A startable member is stored (unlisted unless pinned already), so the group can start it later.
    keep(id, false);
    store_->update([&](StoredData& data) {
        ItemGroup* group = findGroup(data, groupID);
        // A group that no longer exists, or an id it already holds, leaves the members as they
        // are, so adding twice never duplicates an id; the keep above has still run.
        if (!group || std::find(group->memberIDs.begin(), group->memberIDs.end(), id) != group->memberIDs.end()) return;
        group->memberIDs.push_back(id);
    });
    rebuild(false);
}

// Refuses an id that is neither known nor running; otherwise the item is stored through keep and a
// one-member group with the localized default name is appended.
std::optional<Uuid> AppModel::createGroup(std::string id) {
    if (!known_.contains(id) && !running_.contains(id)) return std::nullopt;
    keep(id, false);
    ItemGroup group(Uuid::random(), Localization::text("Novo grupo", language_), {id});
    Uuid groupID = group.id;
    store_->update([&](StoredData& data) { data.groups.push_back(std::move(group)); });
    // The new group's row opens its name for editing.
    setRenamingID("group:" + groupID.string());
    rebuild(false);
    return groupID;
}

// The first id founds the group and each later one goes through add. Example: ids {a, b, a} give
// members {a, b}, since the second a is already there. If the first id is unknown, no group is
// made even when later ids are known.
std::optional<Uuid> AppModel::createGroupWithMembers(std::vector<std::string> ids) {
    if (ids.empty()) return std::nullopt;
    auto groupID = createGroup(ids.front());
    if (!groupID) return std::nullopt;
    for (size_t i = 1; i < ids.size(); ++i) add(ids[i], *groupID);
    expandGroupsSection();
    return groupID;
}

// Dropping a row on itself does nothing; otherwise the target founds the group and the dragged row
// joins as its second member.
void AppModel::groupTogether(std::string dragged, std::string target) {
    if (dragged == target) return;
    auto groupID = createGroup(std::move(target));
    if (!groupID) return;
    add(std::move(dragged), *groupID);
    expandGroupsSection();
}

// After the member goes, a pin that is neither listed nor named by any other group is erased with
// it.
void AppModel::remove(std::string id, Uuid groupID) {
    store_->update([&](StoredData& data) {
        if (ItemGroup* group = findGroup(data, groupID)) std::erase(group->memberIDs, id);
    });
    dropUnusedStoredItems();
    rebuild(false);
}

// Swaps the member with the one offset places away. Example: members {a, b, c}, move(c, -1) gives
// from 2, to 1 and {a, c, b}; move(a, -1) gives to -1, out of range, so nothing changes.
void AppModel::move(std::string id, Uuid groupID, int offset) {
    store_->update([&](StoredData& data) {
        ItemGroup* group = findGroup(data, groupID);
        if (!group) return;
        auto& members = group->memberIDs;
        auto position = std::find(members.begin(), members.end(), id);
        if (position == members.end()) return;
        int64_t from = position - members.begin();
        int64_t to = from + offset;
        if (to < 0 || to >= static_cast<int64_t>(members.size())) return;
        std::swap(members[static_cast<size_t>(from)], members[static_cast<size_t>(to)]);
    });
    rebuild(false);
}

// An empty name after trimming falls back to the localized "Grupo"; the name editor closes even
// when the group has gone meanwhile.
void AppModel::renameGroup(Uuid groupID, std::string name) {
    std::string trimmed = trimmedName(name);
    setRenamingID(std::nullopt);
    store_->update([&](StoredData& data) {
        if (ItemGroup* group = findGroup(data, groupID))
            group->name = trimmed.empty() ? Localization::text("Grupo", language_) : trimmed;
    });
    rebuild(false);
}

// The group leaves the active set before it is erased, and pins that only this group kept are
// dropped afterwards.
void AppModel::deleteGroup(Uuid groupID) {
    auto active = activeGroupIDs_;
    active.erase(groupID);
    setActiveGroupIDs(std::move(active));
    store_->update([&](StoredData& data) {
        std::erase_if(data.groups, [&](const ItemGroup& group) { return group.id == groupID; });
    });
    dropUnusedStoredItems();
    rebuild(false);
}

// Members start one after another, each waiting until it runs or is given up, so the members come
// up in the group's order.
QCoro::Task<> AppModel::startGroup(Uuid groupID) {
    QPointer<AppModel> self(this);
    const ItemGroup* group = findGroup(store_->data(), groupID);
    if (!group) co_return;
    // Edits of the group while it starts do not change what this start works through.
    std::vector<std::string> members = group->memberIDs;

    startingGroups_.insert(groupID);
    // The user's own choice is the saved set from now on: a later derivation from what runs would
    // switch the group off while its members come up.
    derivesActiveGroups_ = false;
    auto active = activeGroupIDs_;
    active.insert(groupID);
    setActiveGroupIDs(std::move(active));
    rebuild(false);

    // Local shared pointers keep the clock and cancellation usable across awaits even if the model
    // is destroyed meanwhile.
    std::shared_ptr<ModelClock> clock = clock_;
    std::shared_ptr<Cancellation> cancellation = commandCancellation();
    for (const auto& member : members) {
        AppModel* model = alive(self);
        if (!model) co_return;
        // A member already settled as running is skipped without any wait.
        if (model->running_.contains(member)) continue;
        auto starting = model->start(member);
        co_await starting;
        model = alive(self);
        if (!model) co_return;

        // Until the member runs, its start failed or was given up, or its time is over.
        Date deadline = clock->now().adding(groupMemberWait);
        auto waiting = [&](const AppModel& current) {
            return !current.running_.contains(member) && current.transitions_.contains(member) &&
                   clock->now() < deadline;
        };
        // Each pass pauses for groupMemberPoll, then refreshes so running_ and transitions_ show
        // the registry's state. The loop ends once the member is in running_, its transition is
        // gone (a failed start erases it, and a start that returned early never set one), or the
        // deadline passes.
        while (waiting(*model)) {
            auto pause = clock->pause(groupMemberPoll, cancellation);
            co_await pause;
            model = alive(self);
            if (!model) co_return;
            auto refreshed = model->refresh();
            co_await refreshed;
            model = alive(self);
            if (!model) co_return;
        }
    }

    if (AppModel* model = alive(self)) {
        // Whether the group stays active is the rebuild's to decide.
        model->startingGroups_.erase(groupID);
        model->rebuild(false);
    }
}

// Members stop side by side, not in turn; the stops are all issued before any is awaited.
QCoro::Task<> AppModel::stopGroup(Uuid groupID) {
    const ItemGroup* group = findGroup(store_->data(), groupID);
    if (!group) co_return;
    std::vector<std::string> members = group->memberIDs;

    derivesActiveGroups_ = false;
    auto active = activeGroupIDs_;
    active.erase(groupID);
    setActiveGroupIDs(std::move(active));
    rebuild(false);

    // Members that another active group names keep running.
    std::set<std::string> protectedIDs;
    for (const auto& other : store_->data().groups)
        if (activeGroupIDs_.contains(other.id)) protectedIDs.insert(other.memberIDs.begin(), other.memberIDs.end());

    std::vector<QCoro::Task<>> stops;
    for (const auto& member : members)
        if (runningNow(member) && !protectedIDs.contains(member)) stops.push_back(stop(member, false));
    for (auto& stopping : stops) co_await stopping;
}

} // namespace ruvo
