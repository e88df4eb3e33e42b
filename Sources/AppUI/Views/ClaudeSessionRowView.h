#pragma once

#include "AppUI/Views/ClaudeSessionContent.h"
#include "AppUI/Views/ViewContext.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace ruvo {

class Cancellation;
class ClaudeSessionDetails;
class LinkLegend;
class ProcessGlyph;
class RowBackground;
class ViewTextLine;
class UnfoldingPanel;

// One Claude Code session as a rounded row: the Claude glyph, the title and a status line (project, what the session
// does, how many processes it started). A click on the header unfolds the details; the pointer over the row makes the
// session the window's link focus, and a process row of this session holding the focus lights the row in the Claude
// tint. It publishes its rectangle under "session:" and its session key for the link lines.
class ClaudeSessionRowView : public QWidget {
    Q_OBJECT
public:
    ClaudeSessionRowView(ClaudeSession session, ViewContext& context, QWidget* parent = nullptr);
    ~ClaudeSessionRowView() override;

    const ClaudeSession& session() const { return session_; }
    // The session's value after the model's sessions changed (the list reconciles its rows and hands every row its
    // value then); applies it even when equal, as another session may now claim the rows that light this one.
    void setSession(ClaudeSession session);

    std::string sessionKey() const { return AppModel::key(session_); }
    bool isHovering() const { return isHovering_; }
    bool isExpanded() const;
    bool isLinkLit() const { return isLinkLit_; }
    bool showsLegend() const { return showsLegend_; }
    const ClaudeSessionContent::StatusLine& statusLine() const { return statusLine_; }
    Look::RowFill rowFill() const;
    QWidget* header() const { return header_; }
    ProcessGlyph* glyph() const { return glyph_; }
    ViewTextLine* titleLine() const { return title_; }
    // The details while the row is expanded (or folding away); none otherwise.
    ClaudeSessionDetails* details() const { return details_; }

    // Looks at the session, the model and the link focus again.
    void apply();
    // Seconds from `now` until the elapsed time since `since` shows another text: the next whole minute, hour
    // or day of it, as the text counts.
    static double nextElapsedChange(Date since, Date now);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void toggleExpansion();
    void setHovering(bool hovering);
    void applyLegend(bool shown);
    void applyExpansion(bool expanded);
    // While the row is shown, the time since the last activity follows the wall clock; otherwise nothing waits.
    void followActivity();
    static QCoro::Task<> applyLater(QPointer<ClaudeSessionRowView> row, std::shared_ptr<Cancellation> cancellation,
                                    std::shared_ptr<ModelClock> clock, double seconds);

    ClaudeSession session_;
    ViewContext& context_;
    bool isHovering_ = false;
    bool isLinkLit_ = false;
    bool showsLegend_ = false;
    ClaudeSessionContent::StatusLine statusLine_;

    RowBackground* background_;
    QWidget* header_;
    ProcessGlyph* glyph_;
    ViewTextLine* title_;
    QWidget* status_;
    UnfoldingPanel* legendPanel_;
    LinkLegend* legend_;
    UnfoldingPanel* detailsPanel_;
    ClaudeSessionDetails* details_ = nullptr;
    std::shared_ptr<Cancellation> activityWait_;
};

} // namespace ruvo
