#pragma once

#include "AppUI/Views/ClaudeSessionContent.h"
#include "AppUI/Views/ViewContext.h"

#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace ruvo {

class ViewTextLine;

// The unfolded part of a Claude session row: its facts (folder, last activity, tokens, the processes it started or that
// run in its project), the one action that fits it, and its running subagents beside them. Clicking a linked process
// name opens that process's row.
class ClaudeSessionDetails : public QWidget {
    Q_OBJECT
public:
    ClaudeSessionDetails(ClaudeSession session, ViewContext& context, QWidget* parent = nullptr);

    const ClaudeSession& session() const { return session_; }
    void setSession(ClaudeSession session);
    // Looks at the session, the model's links and the clock again: new texts go into the widgets shown, which are
    // rebuilt only when the facts, linked names, action or subagents shown change.
    void apply();

    const ClaudeSessionContent::Facts& facts() const { return facts_; }
    const std::optional<ClaudeSessionContent::Action>& action() const { return action_; }

private:
    // Whether `facts` fit the widgets built for the facts shown: the same facts present and the same linked names.
    bool sameLayout(const ClaudeSessionContent::Facts& facts) const;
    void rebuild();
    QWidget* makeFacts(QWidget* parent);
    QWidget* makeLinkedNames(const std::vector<AppModel::Row>& rows, QWidget* parent);
    QWidget* makeSubagents(QWidget* parent);

    ClaudeSession session_;
    ViewContext& context_;
    ClaudeSessionContent::Facts facts_;
    std::optional<ClaudeSessionContent::Action> action_;
    std::vector<ClaudeSubagent> subagents_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    // The values of the facts shown, inside `content_`; null when absent.
    ViewTextLine* folderValue_ = nullptr;
    ViewTextLine* activityValue_ = nullptr;
    ViewTextLine* tokensValue_ = nullptr;
};

} // namespace ruvo
