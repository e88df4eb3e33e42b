/*
 * Tests WidgetLayout, which chooses the sessions, groups and items of a snapshot that fit a widget
 * family, and the order its items appear in. Helpers build numbered sessions, groups and items
 * with ids such as s0, group:0 and i0, so the expectations compare ids only. One table checks the
 * counts per family under every sort order. The fill cases check how a row budget is shared,
 * groups first up to a maximum and items in what remains. The ordering cases check the item sort
 * for each sort order, and the last test checks that sorting happens before rows are cut.
 */
#include "Widget/WidgetLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvo {
namespace {

using State = WidgetSession::State;

// Session ids are "s<n>"; sessions default to working.
WidgetSession session(int n, State state = State::working) {
    return {"s" + std::to_string(n), "sessão " + std::to_string(n), "proj", state};
}
// Positionally this is a group with 2 members, none running, not active.
WidgetGroup group(int n) { return {"group:" + std::to_string(n), "grupo " + std::to_string(n), 2, 0, false}; }
// Items are positional {id, title, category, running}, with no port or start date.
WidgetItem item(int n, bool running = true, std::string category = "node") {
    return {"i" + std::to_string(n), "item " + std::to_string(n), std::move(category), running};
}

// Starts from the empty snapshot, so every field not set here keeps its empty value.
WidgetSnapshot snapshot(std::vector<WidgetSession> sessions, int groups, int items) {
    WidgetSnapshot result = WidgetSnapshot::empty();
    result.sessions = std::move(sessions);
    for (int i = 0; i < groups; ++i) result.groups.push_back(group(i));
    for (int i = 0; i < items; ++i) result.items.push_back(item(i));
    return result;
}

std::vector<WidgetSession> sessions(int count, State state = State::working) {
    std::vector<WidgetSession> result;
    for (int i = 0; i < count; ++i) result.push_back(session(i, state));
    return result;
}

template <typename T>
std::vector<std::string> ids(const std::vector<T>& list) {
    std::vector<std::string> result;
    for (const auto& element : list) result.push_back(element.id);
    return result;
}

// Worked from the table: the small family holds three rows, which are split among a waiting
// session, groups and items. Medium shows 4 items on their own, and extra large shows 14. Large
// fills 7 rows with at most 2 groups, the same split the fill case with budget 7 checks.
TEST(WidgetLayout, ChoosesSessionsGroupsAndItemsPerFamily) {
    struct Case {
        const char* name;
        WidgetFamily family;
        WidgetSnapshot snapshot;
        size_t sessions, groups, items;
    };
    const std::vector<Case> cases = {
        {"small, nothing waits", WidgetFamily::small, snapshot(sessions(2), 1, 5), 0, 1, 2},
        {"small, one waits", WidgetFamily::small, snapshot({session(0), session(1, State::needsApproval)}, 1, 5), 1, 1,
         1},
        {"small, two wait", WidgetFamily::small, snapshot(sessions(2, State::needsApproval), 0, 5), 1, 0, 2},
        {"small, input awaited", WidgetFamily::small, snapshot(sessions(3, State::waitingForInput), 0, 5), 0, 0, 3},
        {"small, groups unlimited", WidgetFamily::small, snapshot({}, 5, 5), 0, 3, 0},
        {"medium, four groups", WidgetFamily::medium, snapshot({}, 4, 3), 0, 4, 0},
        {"medium, five sessions", WidgetFamily::medium, snapshot(sessions(5), 1, 6), 3, 1, 3},
        {"medium, items only", WidgetFamily::medium, snapshot({}, 0, 9), 0, 0, 4},
        {"large, sessions groups items", WidgetFamily::large, snapshot(sessions(2), 5, 10), 2, 2, 3},
        {"large, four groups", WidgetFamily::large, snapshot({}, 4, 10), 0, 2, 5},
        {"large, three sessions", WidgetFamily::large, snapshot(sessions(3), 0, 10), 2, 0, 5},
        {"large, few", WidgetFamily::large, snapshot({}, 1, 2), 0, 1, 2},
        {"extra large, items only", WidgetFamily::extraLarge, snapshot({}, 0, 20), 0, 0, 14},
        {"extra large, one group", WidgetFamily::extraLarge, snapshot({}, 1, 20), 0, 1, 7},
        {"extra large, one session", WidgetFamily::extraLarge, snapshot(sessions(1), 0, 20), 1, 0, 7},
        {"extra large, caps", WidgetFamily::extraLarge, snapshot(sessions(6), 5, 20), 4, 3, 7},
        {"extra large, empty", WidgetFamily::extraLarge, snapshot({}, 0, 0), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every sort order is tried, since the order must not change how many rows each section
        // gets.
        for (auto order : WidgetSortOrders::all) {
            WidgetLayout layout(c.snapshot, c.family, order);
            EXPECT_EQ(layout.sessions.size(), c.sessions);
            EXPECT_EQ(layout.groups.size(), c.groups);
            EXPECT_EQ(layout.items.size(), c.items);
            // Sessions and groups are prefixes in snapshot order (the small family's one waiting
            // session aside).
            if (c.family != WidgetFamily::small) {
                EXPECT_EQ(ids(layout.sessions),
                          ids(std::vector(c.snapshot.sessions.begin(),
                                          c.snapshot.sessions.begin() + long(layout.sessions.size()))));
            }
            // Groups must be a prefix in snapshot order for every family.
            EXPECT_EQ(ids(layout.groups), ids(std::vector(c.snapshot.groups.begin(),
                                                          c.snapshot.groups.begin() + long(layout.groups.size()))));
        }
    }
}

// s0 is only working, so the first session needing approval is s1; the later s2 is not shown.
TEST(WidgetLayout, SmallShowsTheFirstSessionWaitingForApproval) {
    auto snap = snapshot({session(0), session(1, State::needsApproval), session(2, State::needsApproval)}, 0, 0);
    WidgetLayout layout(snap, WidgetFamily::small, WidgetSortOrder::category);
    ASSERT_EQ(layout.sessions.size(), 1u);
    EXPECT_EQ(layout.sessions[0].id, "s1");
}

// Per case: a budget of zero or less takes nothing; a maximum of zero or below takes no groups, so
// items get the whole budget. With fewer items than room, all are taken.
TEST(WidgetLayout, FillsGroupsFirstThenItems) {
    struct Case {
        int budget, groups, items, maximumGroups;
        size_t takenGroups, takenItems;
    };
    const Case cases[] = {
        {3, 1, 5, WidgetLayout::unlimitedGroups, 1, 2},
        {4, 5, 5, WidgetLayout::unlimitedGroups, 4, 0},
        {7, 4, 10, 2, 2, 5},
        {5, 0, 2, 2, 0, 2},
        {0, 3, 3, WidgetLayout::unlimitedGroups, 0, 0},
        {-1, 3, 3, WidgetLayout::unlimitedGroups, 0, 0},
        {3, 3, 3, 0, 0, 3},
        {3, 3, 3, -2, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "budget " << c.budget << ", " << c.groups << " groups, max " << c.maximumGroups);
        auto [groups, items] = WidgetLayout::fill(c.budget, snapshot({}, c.groups, c.items), c.maximumGroups);
        EXPECT_EQ(groups.size(), c.takenGroups);
        EXPECT_EQ(items.size(), c.takenItems);
        if (!items.empty()) {
            // Items are taken from the front, so the first is always i0.
            EXPECT_EQ(items[0].id, "i0");
        }
    }
}

// Ordering rules per case: running items come before stopped ones. Under category, the rank puts
// node, docker, custom and claude in that order, and titles compare numbers by value ("api 2"
// before "api 10"). Full ties keep snapshot order. Under recent, later starts come first and a
// missing start goes last. Equal starts fall back to titles, and category plays no part.
TEST(WidgetLayout, OrdersItemsByStateThenCategoryOrStartThenTitle) {
    const Date now{1'700'000'000};
    // `ago` is in seconds before now; nullopt leaves the item without a start date.
    auto started = [&](int n, std::string title, std::optional<double> ago, bool running = true,
                       std::string category = "node") {
        WidgetItem result = item(n, running, std::move(category));
        result.title = std::move(title);
        if (ago) result.startedAt = now.adding(-*ago);
        return result;
    };
    struct Case {
        const char* name;
        WidgetSortOrder order;
        std::vector<WidgetItem> items;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"category: running before stopped",
         WidgetSortOrder::category,
         {started(0, "a", 60, false, "node"), started(1, "b", 60, true, "server")},
         {"i1", "i0"}},
        {"category: by rank",
         WidgetSortOrder::category,
         {started(0, "a", 60, true, "custom"), started(1, "b", 60, true, "docker"), started(2, "c", 60, true, "node"),
          started(3, "d", 60, true, "claude")},
         {"i2", "i1", "i0", "i3"}},
        {"category: numbers in titles",
         WidgetSortOrder::category,
         {started(0, "api 10", 60), started(1, "api 2", 60)},
         {"i1", "i0"}},
        {"category: equal keeps snapshot order",
         WidgetSortOrder::category,
         {started(0, "same", 60), started(1, "same", 10), started(2, "same", 30)},
         {"i0", "i1", "i2"}},
        {"recent: later start first",
         WidgetSortOrder::recent,
         {started(0, "a", 3600), started(1, "b", 60)},
         {"i1", "i0"}},
        {"recent: without start last",
         WidgetSortOrder::recent,
         {started(0, "a", std::nullopt), started(1, "b", 86400 * 30)},
         {"i1", "i0"}},
        {"recent: stopped never first",
         WidgetSortOrder::recent,
         {started(0, "a", 1, false), started(1, "b", std::nullopt, true)},
         {"i1", "i0"}},
        {"recent: same start by title",
         WidgetSortOrder::recent,
         {started(0, "web 10", 60, true, "docker"), started(1, "web 9", 60, true, "node")},
         {"i1", "i0"}},
        {"recent: category ignored",
         WidgetSortOrder::recent,
         {started(0, "a", 60, true, "node"), started(1, "b", 30, true, "custom")},
         {"i1", "i0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetSnapshot snap = WidgetSnapshot::empty();
        snap.items = c.items;
        // Extra large gives room for all of them, so nothing is cut.
        WidgetLayout layout(snap, WidgetFamily::extraLarge, c.order);
        EXPECT_EQ(ids(layout.items), c.expected);
        // The same inputs give the same layout.
        EXPECT_EQ(layout, WidgetLayout(snap, WidgetFamily::extraLarge, c.order));
    }
}

// i9 is the only running item and sixth in snapshot order, yet it heads medium's four rows:
// sorting happens before the cut.
TEST(WidgetLayout, LaysOutTheFirstItemsAfterSorting) {
    WidgetSnapshot snap = WidgetSnapshot::empty();
    for (int i = 0; i < 5; ++i) snap.items.push_back(item(i, false));
    snap.items.push_back(item(9, true, "server"));
    WidgetLayout layout(snap, WidgetFamily::medium, WidgetSortOrder::category);
    ASSERT_EQ(layout.items.size(), 4u);
    EXPECT_EQ(layout.items[0].id, "i9");
}

} // namespace
} // namespace ruvo
