#include "AppModel/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

using Phase = AppModel::Phase;
using RowError = AppModel::RowError;
using ErrorAction = AppModel::ErrorAction;

class GroupsTest : public ModelTest {
protected:
    // A group's task reaches its next pause only after its work on the workers: time moves once a
    // pause waits (or after a short grace when none comes), so no poll is lost to that race.
    void advance(double seconds) {
        runUntil([&] { return clock->nextPause().has_value(); }, std::chrono::milliseconds(500));
        ModelTest::advance(seconds);
    }
    // Polls until `done` holds: other pauses (a start's time-out) can take the place of the
    // group's own in the check above, and then one poll is not enough.
    template <typename Condition>
    bool pollUntil(Condition&& done, int polls = 20) {
        for (int i = 0; i < polls; ++i) {
            if (runUntil(done, std::chrono::milliseconds(200))) return true;
            advance(AppModel::groupMemberPoll);
        }
        return runUntil(done);
    }
    const ItemGroup* storedGroup(const Uuid& id) {
        for (const auto& group : store->data().groups)
            if (group.id == id) return &group;
        return nullptr;
    }
    const PinnedItem* storedPin(const std::string& id) {
        for (const auto& pin : store->data().pinned)
            if (pin.id() == id) return &pin;
        return nullptr;
    }
    // A stored group and unlisted pins of its members, as a group start needs them.
    Uuid storeGroup(const std::vector<DetectedItem>& members, bool listed = false) {
        if (!store) store = openStore();
        ItemGroup group(Uuid::random(), "g", {});
        store->update([&](StoredData& data) {
            for (const auto& member : members) {
                group.memberIDs.push_back(member.id);
                if (storedPin(member.id)) continue;
                PinnedItem pin(member, std::nullopt);
                pin.isListed = listed;
                data.pinned.push_back(pin);
            }
            data.groups.push_back(group);
        });
        return group.id;
    }
    std::vector<std::string> members(const Uuid& id) {
        const ItemGroup* group = storedGroup(id);
        return group ? group->memberIDs : std::vector<std::string>{};
    }
};

TEST_F(GroupsTest, CreatingAGroupKeepsItsStartableItemUnlisted) {
    auto api = makeItem("api");
    auto web = makeItem("web");
    auto bare = unstartable("bare");
    store = openStore();
    store->update([&](StoredData& data) { data.pinned.push_back(PinnedItem(web, std::nullopt)); });
    makeModel(Language::english);
    registry->setItems({api, bare});
    refresh();

    auto groupID = model->createGroup(api.id);
    ASSERT_TRUE(groupID);
    ASSERT_TRUE(storedGroup(*groupID));
    EXPECT_EQ(storedGroup(*groupID)->name, "New group");
    EXPECT_EQ(members(*groupID), std::vector<std::string>{api.id});
    ASSERT_TRUE(storedPin(api.id));
    EXPECT_FALSE(storedPin(api.id)->isListed);
    EXPECT_EQ(storedPin(api.id)->pinnedAt, clock->now());
    EXPECT_EQ(model->renamingID(), "group:" + groupID->string());
    ASSERT_EQ(model->groups().size(), 1u);
    EXPECT_EQ(model->groups()[0].members.size(), 1u);

    // A listed pin stays listed; an item that cannot start is a member but is not stored.
    auto webGroup = model->createGroup(web.id);
    ASSERT_TRUE(webGroup);
    EXPECT_TRUE(storedPin(web.id)->isListed);
    auto bareGroup = model->createGroup(bare.id);
    ASSERT_TRUE(bareGroup);
    EXPECT_EQ(members(*bareGroup), std::vector<std::string>{bare.id});
    EXPECT_FALSE(storedPin(bare.id));

    // An id the model has never seen makes no group.
    model->setRenamingID("row");
    EXPECT_EQ(model->createGroup("nothing"), std::nullopt);
    EXPECT_EQ(store->data().groups.size(), 3u);
    EXPECT_EQ(model->renamingID(), "row");
    EXPECT_EQ(savedData(), store->data());
}

TEST_F(GroupsTest, GroupsOfSeveralItemsAndByDragAndDrop) {
    auto a = makeItem("a");
    auto b = makeItem("b");
    makeModel();
    registry->setItems({a, b});
    refresh();
    model->setCollapsedSections({AppModel::groupsSectionID, "server"});

    auto groupID = model->createGroupWithMembers({a.id, b.id, a.id});
    ASSERT_TRUE(groupID);
    EXPECT_EQ(members(*groupID), (std::vector<std::string>{a.id, b.id}));
    EXPECT_EQ(model->collapsedSections(), std::set<std::string>{"server"});
    EXPECT_EQ(model->renamingID(), "group:" + groupID->string());

    // Nothing at all for an empty list or an unknown first id; the later ids are not kept.
    auto c = makeItem("c");
    AppModelProbe::known(*model)[c.id] = stopped(c);
    EXPECT_EQ(model->createGroupWithMembers({}), std::nullopt);
    EXPECT_EQ(model->createGroupWithMembers({"unknown", c.id}), std::nullopt);
    EXPECT_FALSE(storedPin(c.id));
    EXPECT_EQ(store->data().groups.size(), 1u);

    model->groupTogether(a.id, a.id);
    EXPECT_EQ(store->data().groups.size(), 1u);
    model->setCollapsedSections({AppModel::groupsSectionID});
    model->groupTogether(a.id, b.id);
    ASSERT_EQ(store->data().groups.size(), 2u);
    EXPECT_EQ(store->data().groups[1].memberIDs, (std::vector<std::string>{b.id, a.id}));
    EXPECT_TRUE(model->collapsedSections().empty());

    // Adding a member twice holds it once; adding to no group changes none.
    model->add(a.id, *groupID);
    EXPECT_EQ(members(*groupID), (std::vector<std::string>{a.id, b.id}));
    model->add(c.id, Uuid::random());
    EXPECT_TRUE(storedPin(c.id)) << "the id is kept even when the group is missing";
    model->add(c.id, *groupID);
    EXPECT_EQ(members(*groupID), (std::vector<std::string>{a.id, b.id, c.id}));
}

TEST_F(GroupsTest, MovingMembers) {
    struct Case {
        const char* moved;
        int offset;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a", -1, {"a", "b", "c"}}, {"c", +1, {"a", "b", "c"}}, {"b", -1, {"b", "a", "c"}},
        {"a", +2, {"c", "b", "a"}}, {"x", +1, {"a", "b", "c"}},
    };
    makeModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.moved) + " by " + std::to_string(c.offset));
        ItemGroup group(Uuid::random(), "g", {"a", "b", "c"});
        store->update([&](StoredData& data) { data.groups = {group}; });
        model->move(c.moved, group.id, c.offset);
        EXPECT_EQ(members(group.id), c.expected);
    }
}

TEST_F(GroupsTest, RenamingAGroupTrimsTheName) {
    struct Case {
        const char* name;
        Language language;
        const char* expected;
    };
    const Case cases[] = {
        {"  Backend\n", Language::portuguese, "Backend"},
        {" \t \n", Language::portuguese, "Grupo"},
        {"", Language::english, "Group"},
        {"\u00A0Loja\u2028", Language::portuguese, "Loja"},
    };
    for (const auto& c : cases) {
        makeModel(c.language);
        ItemGroup group(Uuid::random(), "g", {});
        store->update([&](StoredData& data) { data.groups = {group}; });
        model->setRenamingID("group:" + group.id.string());
        model->renameGroup(group.id, c.name);
        EXPECT_EQ(storedGroup(group.id)->name, c.expected);
        EXPECT_EQ(model->renamingID(), std::nullopt);
    }
    EXPECT_EQ(savedData().groups[0].name, "Loja");
}

TEST_F(GroupsTest, RemovingAndDeletingDropOnlyPinsNoGroupNeeds) {
    auto a = makeItem("a");
    auto b = makeItem("b");
    auto listed = makeItem("listed");
    auto g = storeGroup({a, b});
    auto h = storeGroup({b});
    store->update([&](StoredData& data) {
        data.pinned.push_back(PinnedItem(listed, std::nullopt));
        data.groups[0].memberIDs.push_back(listed.id);
    });
    makeModel();
    registry->setItems({a, b, listed});
    refresh();
    AppModelProbe::activeGroupIDs(*model) = {g, h};

    // b is also in h, listed is listed: both stay; a leaves the store.
    model->remove(b.id, g);
    model->remove(listed.id, g);
    EXPECT_EQ(members(g), std::vector<std::string>{a.id});
    EXPECT_TRUE(storedPin(b.id));
    EXPECT_TRUE(storedPin(listed.id));
    model->remove(a.id, g);
    EXPECT_FALSE(storedPin(a.id));
    EXPECT_TRUE(members(g).empty());

    // Deleting h lets b go; nothing is stopped.
    model->deleteGroup(h);
    EXPECT_FALSE(storedGroup(h));
    EXPECT_FALSE(storedPin(b.id));
    EXPECT_FALSE(model->activeGroupIDs().contains(h));
    EXPECT_TRUE(registry->stopped().empty());
    EXPECT_EQ(model->runningCount(), 3);
    auto saved = savedData();
    EXPECT_EQ(saved.groups.size(), 1u);
    EXPECT_EQ(saved.pinned.size(), 1u);
}

TEST_F(GroupsTest, GroupStartsMemberAfterMember) {
    auto a = makeItem("a");
    auto b = makeItem("b");
    auto c = makeItem("c");
    auto groupID = storeGroup({a, b, c});
    makeModel();
    refresh();

    // No saved active groups yet: the first rebuild that sees a member run must not derive the group
    // off again.
    ASSERT_TRUE(AppModelProbe::derivesActiveGroups(*model));
    auto starting = model->startGroup(groupID);
    EXPECT_TRUE(model->activeGroupIDs().contains(groupID));
    EXPECT_TRUE(AppModelProbe::startingGroups(*model).contains(groupID));
    ASSERT_TRUE(runUntil([&] { return registry->started().size() == 1; }));
    // a is not seen running yet: b waits, however many polls go by.
    for (int i = 0; i < 5; ++i) advance(AppModel::groupMemberPoll);
    EXPECT_EQ(registry->started(), std::vector<std::string>{a.id});
    EXPECT_TRUE(model->activeGroupIDs().contains(groupID)) << "a starting group stays active";

    registry->setItems({a});
    ASSERT_TRUE(pollUntil([&] { return registry->started().size() == 2; }));
    EXPECT_EQ(registry->started().back(), b.id);
    registry->setItems({a, b});
    ASSERT_TRUE(pollUntil([&] { return registry->started().size() == 3; }));
    EXPECT_FALSE(starting.isReady());
    registry->setItems({a, b, c});
    ASSERT_TRUE(pollUntil([&] { return starting.isReady(); }));
    EXPECT_EQ(registry->started(), (std::vector<std::string>{a.id, b.id, c.id}));
    EXPECT_TRUE(AppModelProbe::startingGroups(*model).empty());
    EXPECT_TRUE(model->activeGroupIDs().contains(groupID));
    EXPECT_EQ(model->groups()[0].runningCount(), 3);
}

TEST_F(GroupsTest, GroupStartMovesOnWhenAMemberRunsFailsOrNeverComesUp) {
    auto a = makeItem("a");
    auto busy = makeItem("busy");
    busy.ports = {3000};
    auto slow = makeItem("slow");
    auto last = makeItem("last");
    auto groupID = storeGroup({a, busy, slow, last});
    makeModel();
    registry->setItems({a});
    refresh();
    // busy's own stored form has no ports; the last refresh saw it with its port, held by another.
    AppModelProbe::known(*model)[busy.id] = stopped(busy);
    AppModelProbe::portOwners(*model)[3000] = PortOwner{99, "nginx", std::nullopt};

    // a runs already and busy is refused at once: slow is the first start asked for.
    Date requested = clock->now();
    auto starting = model->startGroup(groupID);
    ASSERT_TRUE(runUntil([&] { return registry->started().size() == 1; }));
    EXPECT_EQ(registry->started(), std::vector<std::string>{slow.id});
    // Stopped members stored only for the group show in its row alone.
    EXPECT_EQ(AppModelProbe::errors(*model).at(busy.id),
              (RowError{"Porta 3000 ocupada por nginx (pid 99)", std::nullopt}));
    EXPECT_EQ(model->groups()[0].members[1].error, AppModelProbe::errors(*model).at(busy.id));

    // slow never comes up: last is asked for once slow's 30 s are over, not before.
    while (clock->now().since(requested) < 29) advance(AppModel::groupMemberPoll);
    EXPECT_EQ(registry->started().size(), 1u);
    for (int i = 0; i < 3; ++i) advance(AppModel::groupMemberPoll);
    ASSERT_TRUE(pollUntil([&] { return registry->started().size() == 2; }));
    EXPECT_EQ(registry->started().back(), last.id);
    EXPECT_EQ(AppModelProbe::errors(*model).at(slow.id).message, "Não iniciou");
    registry->setItems({a, last});
    ASSERT_TRUE(pollUntil([&] { return starting.isReady(); }));
}

TEST_F(GroupsTest, AMemberAlreadyStartingIsWaitedForButNotStartedAgain) {
    auto a = makeItem("a");
    auto b = makeItem("b");
    auto groupID = storeGroup({a, b});
    makeModel();
    refresh();
    ASSERT_TRUE(finish(model->start(a.id)));

    auto starting = model->startGroup(groupID);
    advance(AppModel::groupMemberPoll);
    EXPECT_EQ(registry->started(), std::vector<std::string>{a.id});
    registry->setItems({a});
    ASSERT_TRUE(pollUntil([&] { return registry->started().size() == 2; }));
    registry->setItems({a, b});
    ASSERT_TRUE(pollUntil([&] { return starting.isReady(); }));
}

TEST_F(GroupsTest, EmptyAndUnknownGroups) {
    auto empty = storeGroup({});
    makeModel();
    refresh();
    SignalCount activeChanged(*model, &AppModel::activeGroupIDsChanged);

    // Active from the first moment; the rebuild at the end finds no member running.
    ASSERT_TRUE(finish(model->startGroup(empty)));
    EXPECT_EQ(activeChanged.take(), 2);
    EXPECT_TRUE(model->activeGroupIDs().empty());

    ASSERT_TRUE(finish(model->startGroup(Uuid::random())));
    ASSERT_TRUE(finish(model->stopGroup(Uuid::random())));
    EXPECT_EQ(activeChanged.take(), 0);
    EXPECT_TRUE(registry->started().empty());
}

TEST_F(GroupsTest, GroupStopLeavesMembersOfOtherActiveGroupsRunning) {
    auto a = makeItem("a");
    auto b = makeItem("b");
    auto c = makeItem("c");
    auto d = makeItem("d");
    auto g = storeGroup({a, b, d});
    auto h = storeGroup({b, c});
    makeModel();
    registry->setControlEffects(true);
    registry->setItems({a, b, c});
    refresh();
    // d is still starting: it is not stopped.
    AppModelProbe::known(*model)[d.id] = stopped(d);
    AppModelProbe::transitions(*model)[d.id] = Phase::starting(clock->now());
    AppModelProbe::activeGroupIDs(*model) = {g, h};

    registry->holdControl(true);
    auto stopping = model->stopGroup(g);
    EXPECT_EQ(model->activeGroupIDs(), std::set<Uuid>{h});
    ASSERT_TRUE(runUntil([&] { return registry->stopped().size() == 1; }));
    registry->holdControl(false);
    ASSERT_TRUE(finish(std::move(stopping)));
    EXPECT_EQ(registry->stopped(), std::vector<std::string>{a.id});
    EXPECT_FALSE(AppModelProbe::running(*model).contains(a.id));
    EXPECT_TRUE(AppModelProbe::running(*model).contains(b.id));
    EXPECT_FALSE(model->undoNotice());

    // A group none of whose members runs: inactive at once, nothing asked of the registry.
    ASSERT_TRUE(finish(model->stopGroup(h)));
    auto stoppedIDs = registry->stopped();
    EXPECT_EQ(std::set<std::string>(stoppedIDs.begin(), stoppedIDs.end()), (std::set<std::string>{a.id, b.id, c.id}));
    auto idle = storeGroup({a});
    AppModelProbe::activeGroupIDs(*model).insert(idle);
    ASSERT_TRUE(finish(model->stopGroup(idle)));
    EXPECT_FALSE(model->activeGroupIDs().contains(idle));
    EXPECT_EQ(registry->stopped().size(), 3u);
}

} // namespace
} // namespace ruvo::testing
