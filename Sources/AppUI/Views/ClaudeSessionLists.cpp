/*
 * Splits a container's Claude sessions into an active list and a recent list, and keeps one row
 * widget per session across updates. The constructor builds both boxes, each a caption followed by
 * rows, and gives the recent rows the key space of the active rows. apply sorts the sessions,
 * reconciles both lists inside one update of that space, then shows the new rows and hides empty
 * boxes. rows and row read back what apply left in the layouts and in the shared space.
 */
#include "AppUI/Views/ClaudeSessionLists.h"

#include "AppUI/Views/ClaudeSessionRowView.h"
#include "AppUI/Views/SectionTitle.h"
#include "AppUI/Views/ViewContext.h"

#include <QVBoxLayout>

#include <map>
#include <string_view>

namespace ruvo {

ClaudeSessionLists::ClaudeSessionLists(ViewContext& context) : context_(context) {
    Language language = context.model().language();
    // Only the recent caption is handed back through `title`; the active caption is kept by its
    // box alone.
    auto makeBox = [&](const char* name, const char* titleKey, SectionTitle** title) {
        auto* box = new QWidget;
        box->setObjectName(name);
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(1);
        auto* caption = new SectionTitle(titleKey, language);
        rows->addWidget(caption);
        if (title) *title = caption;
        return box;
    };
    activeBox_ = makeBox("activeSessions", "Claude · ativas", nullptr);
    recentBox_ = makeBox("recentSessions", "Claude · recentes", &recentTitle_);
    // The rows stand after the caption.
    auto rowsOf = [](QWidget* box) { return static_cast<QVBoxLayout*>(box->layout()); };
    activeRows_ = KeyedWidgets<Key, ClaudeSessionRowView>(rowsOf(activeBox_), 1);
    // Passing the active space makes both lists key their rows in one space, which is what lets
    // row() search a single space for either list.
    recentRows_ = KeyedWidgets<Key, ClaudeSessionRowView>(rowsOf(recentBox_), 1, activeRows_.space());
    activeBox_->hide();
    recentBox_->hide();
}

void ClaudeSessionLists::apply(const std::vector<ClaudeSession>& sessions, std::size_t recentLimit) {
    using Keyed = std::pair<Key, const ClaudeSession*>;
    std::vector<Keyed> active, recent;
    // Counted over all the sessions given, so that a session keeps its key as it moves between the lists.
    std::map<std::string_view, int> seen;
    for (const auto& session : sessions) {
        // Keys count the repeats of an id in order: ids A, A, B give (A,0), (A,1), (B,0). Every
        // active session is kept. Ended ones stop being added once `recentLimit` is reached, but
        // they still advance the count.
        Keyed keyed{Key(session.id, seen[session.id]++), &session};
        if (session.isActive())
            active.push_back(std::move(keyed));
        else if (recent.size() < recentLimit)
            recent.push_back(std::move(keyed));
    }
    auto keyOf = [](const Keyed& keyed) { return keyed.first; };
    std::vector<ClaudeSessionRowView*> made;
    // New rows are collected here so they can be shown after reconciling; existing rows are
    // changed in place by `update`.
    auto make = [&](const Keyed& keyed) {
        return made.emplace_back(new ClaudeSessionRowView(*keyed.second, context_));
    };
    auto update = [](ClaudeSessionRowView& row, const Keyed& keyed) { row.setSession(*keyed.second); };
    {
        // One update of both lists, so that a session that ends keeps its row.
        auto both = activeRows_.space()->update();
        activeRows_.reconcile(active, keyOf, make, update);
        recentRows_.reconcile(recent, keyOf, make, update);
    }
    // Shown now: the layout alone would show them only on the next turn of the event loop.
    for (ClaudeSessionRowView* row : made) row->show();
    hasActive_ = !active.empty();
    hasRecent_ = !recent.empty();
    activeBox_->setVisible(hasActive_);
    recentBox_->setVisible(hasRecent_);
}

std::vector<ClaudeSessionRowView*> ClaudeSessionLists::rows() const {
    std::vector<ClaudeSessionRowView*> rows;
    // The caption at the head of each box is not a row view, so the cast skips it.
    for (QWidget* box : {activeBox_, recentBox_})
        for (int i = 0; i < box->layout()->count(); ++i)
            if (auto* row = qobject_cast<ClaudeSessionRowView*>(box->layout()->itemAt(i)->widget()))
                rows.push_back(row);
    return rows;
}

ClaudeSessionRowView* ClaudeSessionLists::row(const std::string& id) const {
    // Count 0 is the first session carrying the id, and the shared space finds it whichever list
    // holds it.
    return activeRows_.space()->find(Key(id, 0));
}

} // namespace ruvo
