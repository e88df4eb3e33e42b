#pragma once

#include "AppUI/Support/KeyedWidgets.h"
#include "ProcessCore/Claude/ClaudeSession.h"

#include <QWidget>

#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace ruvo {

class ClaudeSessionRowView;
class SectionTitle;
class ViewContext;

// The Claude sessions of a container in two lists, each a caption and then one row per session: the active
// sessions ("Claude · ativas") and the ended ones ("Claude · recentes"), in the model's order. Both lists share one
// key space, so that a session that ends keeps its row. A list shows while it has a row. The container places the
// two boxes; the rows hold the context, which outlives them.
class ClaudeSessionLists {
public:
    explicit ClaudeSessionLists(ViewContext& context);

    QWidget* activeBox() const { return activeBox_; }
    QWidget* recentBox() const { return recentBox_; }
    SectionTitle* recentTitle() const { return recentTitle_; }
    bool hasActive() const { return hasActive_; }
    bool hasRecent() const { return hasRecent_; }

    // Follows the sessions: every active one, and the first `recentLimit` ended ones.
    void apply(const std::vector<ClaudeSession>& sessions,
               std::size_t recentLimit = std::numeric_limits<std::size_t>::max());
    // The rows in the order shown, active ones first.
    std::vector<ClaudeSessionRowView*> rows() const;
    // The row of a session id, the first when several sessions have it; or null.
    ClaudeSessionRowView* row(const std::string& id) const;

private:
    // A session's id and how many sessions given before it have that id: two running processes can carry one
    // session id, and each shows its own row.
    using Key = std::pair<std::string, int>;

    ViewContext& context_;
    QWidget* activeBox_;
    QWidget* recentBox_;
    SectionTitle* recentTitle_;
    KeyedWidgets<Key, ClaudeSessionRowView> activeRows_;
    KeyedWidgets<Key, ClaudeSessionRowView> recentRows_;
    bool hasActive_ = false;
    bool hasRecent_ = false;
};

} // namespace ruvo
