#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Support/ModifierKeys.h"
#include "AppUI/Views/PopoverHeader.h"
#include "AppUI/Views/SuggestionBar.h"
#include "AppUI/Views/UndoBar.h"
#include "AppUI/Views/ViewContext.h"
#include "Platform/Preferences.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class QVBoxLayout;

namespace ruvo {

class AnimationTimeline;
class ClaudeSessionLists;
class ClaudeSessionRowView;
class ClaudeUsageBar;
class LinkConnectors;
class SectionTitle;
class GroupsSectionView;
class ProcessColumn;
class ProcessSectionView;
class SizedScrollColumn;
class UndoStrip;

// The whole content of the popover: the header with its menu; the process column (groups and category
// sections, or the empty state) and, while Claude Code sessions exist, the session column beside it;
// the undo bar after a bulk stop. Its views are built with its context (their link focus and environment),
// which outlives them. It owns the Alt monitor, which sets the environment's forcing; it runs the monitor only
// while the model says the popover is presented, and pauses glyph motion while it is not.
class PopoverView : public QWidget {
    Q_OBJECT
public:
    using Actions = PopoverHeader::Actions;

    static constexpr int processColumnWidth = 360;
    static constexpr int sessionColumnWidth = 300;

    PopoverView(ViewContext& context, Preferences preferences, Actions actions = {}, QWidget* parent = nullptr);
    ~PopoverView() override;

    AppModel& model() const { return model_; }
    ModifierKeys& keys() { return keys_; }
    ViewContext& context() { return context_; }
    LinkFocusState& linkFocus() { return context_.linkFocus(); }
    ViewEnvironment& environment() { return context_.environment(); }

    PopoverHeader* header() const { return header_; }
    SizedScrollColumn* processColumn() const { return processScroll_; }
    SizedScrollColumn* sessionColumn() const { return sessionScroll_; }
    QWidget* emptyState() const { return emptyState_; }
    GroupsSectionView* groupsSection() const;
    SuggestionBar* suggestionBar() const { return suggestion_; }
    // The sections in the order shown.
    std::vector<ProcessSectionView*> sectionViews() const;
    ProcessSectionView* sectionView(const std::string& id) const;
    UndoBar* undoBar() const;
    // How far the undo bar has come in: 0 gone, 1 in place.
    double undoReveal() const;
    // The session column's content: the usage bar, then the active and the recent sessions, each
    // list under its caption.
    QWidget* sessionList() const { return sessionList_; }
    ClaudeUsageBar* usageBar() const { return usageBar_; }
    // The row of a session id, or null.
    ClaudeSessionRowView* sessionRow(const std::string& id) const;
    // The session rows in the order shown.
    std::vector<ClaudeSessionRowView*> sessionRows() const;
    LinkConnectors* linkConnectors() const { return connectors_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildProcessColumn();
    void buildSessionColumn();
    void applyPresented();
    void applyColumns();
    void applySessions();
    void applyUsage();
    void applySuggestion();

    ViewContext& context_;
    AppModel& model_;
    ModifierKeys keys_;
    bool shownOnce_ = false;

    PopoverHeader* header_;
    QWidget* processColumn_;
    SizedScrollColumn* processScroll_;
    ProcessColumn* processList_;
    QWidget* suggestionSlot_;
    QPointer<SuggestionBar> suggestion_;
    QWidget* emptyState_;
    QWidget* divider_;
    SizedScrollColumn* sessionScroll_;
    QWidget* sessionList_;
    ClaudeUsageBar* usageBar_;
    // The active sessions and the recent ones: a caption, then the rows.
    std::unique_ptr<ClaudeSessionLists> sessions_;
    LinkConnectors* connectors_;
    UndoStrip* undoStrip_;
};

} // namespace ruvo
