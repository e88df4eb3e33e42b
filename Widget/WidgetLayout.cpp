/*
 * Chooses which of a snapshot's sessions, groups and items each widget family shows. The
 * constructor sorts a copy of the items with order, then takes a prefix of the sessions for the
 * family. fill then shares the remaining row budget: groups come first and items take the rest.
 * order puts running items first, then sorts by category rank or by newest start, and finally by
 * title through a collator.
 */
#include "Widget/WidgetLayout.h"

#include "Base/NameCollator.h"
#include "Widget/WidgetGlyph.h"

#include <algorithm>
#include <memory>

namespace ruvo {
namespace {

template <typename T>
std::vector<T> prefix(const std::vector<T>& list, size_t count) {
    // Asking for more than the list holds simply takes the whole list.
    return {list.begin(), list.begin() + std::min(count, list.size())};
}

// A negative count becomes zero, so a budget used up by sessions or groups yields empty lists.
size_t count(int value) { return value > 0 ? size_t(value) : 0; }

} // namespace

WidgetLayout::WidgetLayout(const WidgetSnapshot& snapshot, WidgetFamily family, WidgetSortOrder sortOrder) {
    WidgetSnapshot sorted = snapshot;
    // Items that compare equal all the way down to the title keep their snapshot order.
    std::stable_sort(sorted.items.begin(), sorted.items.end(), order(sortOrder));
    auto take = [&](int budget, int maximumGroups) {
        auto [takenGroups, takenItems] = fill(budget, sorted, maximumGroups);
        groups = std::move(takenGroups);
        items = std::move(takenItems);
    };
    switch (family) {
    case WidgetFamily::small:
        for (const auto& session : sorted.sessions) {
            if (session.state == WidgetSession::State::needsApproval) {
                sessions.push_back(session);
                break;
            }
        }
        // Small shows at most one session, the first that needs approval, and that session uses
        // one of the three rows; with one waiting, two rows remain.
        take(3 - int(sessions.size()), unlimitedGroups);
        break;
    case WidgetFamily::medium:
        sessions = prefix(sorted.sessions, 3);
        take(4, unlimitedGroups);
        break;
    case WidgetFamily::extraLarge:
        sessions = prefix(sorted.sessions, 4);
        groups = prefix(sorted.groups, 3);
        // Extra large shares no budget: it shows 7 items when any session or group appears,
        // otherwise 14.
        items = prefix(sorted.items, sessions.empty() && groups.empty() ? 14 : 7);
        break;
    case WidgetFamily::large:
    default:
        sessions = prefix(sorted.sessions, 2);
        // Example: 2 sessions and 3 groups leave a budget of 5, which takes 2 groups and then 3
        // items.
        take(7 - int(sessions.size()), 2);
        break;
    }
}

std::pair<std::vector<WidgetGroup>, std::vector<WidgetItem>>
WidgetLayout::fill(int budget, const WidgetSnapshot& snapshot, int maximumGroups) {
    // With unlimited groups the budget alone limits them: 5 groups in medium's 4 rows give 4
    // groups and no items.
    auto groups = prefix(snapshot.groups, std::min(count(budget), count(maximumGroups)));
    auto items = prefix(snapshot.items, count(budget - int(groups.size())));
    return {std::move(groups), std::move(items)};
}

WidgetLayout::Before WidgetLayout::order(WidgetSortOrder sortOrder) {
    // The collator is shared by the copies of the predicate that a sort makes.
    auto collator = std::make_shared<NameCollator>(Localization::systemLanguage());
    return [sortOrder, collator](const WidgetItem& a, const WidgetItem& b) {
        if (a.isRunning != b.isRunning) return a.isRunning;
        if (sortOrder == WidgetSortOrder::category) {
            int rankA = WidgetGlyph::rank(a.category);
            int rankB = WidgetGlyph::rank(b.category);
            if (rankA != rankB) return rankA < rankB;
        } else {
            // Items without a start date count as started at distantPast, so with newest first
            // they come after every dated item.
            Date startA = a.startedAt.value_or(Date::distantPast());
            Date startB = b.startedAt.value_or(Date::distantPast());
            if (startA != startB) return startA > startB;
        }
        return collator->compare(a.title, b.title) < 0;
    };
}

} // namespace ruvo
