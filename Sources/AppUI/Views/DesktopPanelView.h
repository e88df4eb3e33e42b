#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Support/ModifierKeys.h"
#include "AppUI/Support/TimelineAnimation.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace ruvo {

class ClaudeSessionLists;
class ClaudeSessionRowView;
class ClaudeUsageBar;
class GroupsSectionView;
class LinkConnectors;
class PlainButton;
class PlainLabel;
class ProcessColumn;
class ProcessSectionView;
class SectionTitle;
class ViewTextLine;
class UndoBar;
class UndoStrip;
class ViewContext;

// The whole content of the desktop panel: a header with the running count and the layout button, the process
// sections and the Claude Code sessions, in one scrolling column (narrow) or side by side (wide), the link lines,
// and the undo bar. The layout follows the view's width, except for half a second after a press of the layout
// button, which flips it at once and asks the host to resize the window. While the pointer is over the panel the
// glyphs move and Alt forces stops. Everything it shows comes from the context's model; the context, with this
// panel's link focus, outlives the view.
class DesktopPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr double wideThreshold = 520;
    static constexpr double layoutAnimationDuration = 0.25; // seconds
    // How long after a press of the layout button width reports leave the layout alone.
    static constexpr double pendingDuration = 0.5; // seconds
    static constexpr int linkMarginClosed = 8;
    static constexpr int linkMarginOpen = 20;
    static constexpr int linkMarginDuration = 150; // milliseconds
    static constexpr int claudeColumnMinimum = 240;
    static constexpr int recentSessionLimit = 3;

    DesktopPanelView(ViewContext& context, std::function<void()> onToggleLayout, std::function<void()> onOpenSettings,
                     QWidget* parent = nullptr);
    ~DesktopPanelView() override;

    // "nada rodando", "1 rodando" or "%lld rodando".
    static QString summary(int running, Language language);
    // Whether a panel this wide fits the wide layout.
    static bool fits(double width) { return width >= wideThreshold; }
    // The Claude column's width in a panel this wide.
    static int claudeColumnWidth(int width);
    // Whether the focus has anything to connect in the model.
    static bool showsLinks(const std::optional<AppModel::LinkFocus>& focus, const AppModel& model);

    bool isHovering() const { return isHovering_; }
    bool isWide() const { return isWide_; }
    bool fitsWide() const { return fitsWide_; }
    const std::optional<bool>& pendingWide() const { return pendingWide_; }
    bool isLinkMarginOpen() const { return isLinkMarginOpen_; }
    bool showsLinks() const;
    // The margin's width on screen now, during its motion too.
    int linkMarginWidth() const;
    // Whether the layout that came in is still fading in.
    bool isLayoutFading() const { return layoutFade_.isRunning(); }

    // The layout button's action: flips the layout at once and calls the host, then, half a second later on the
    // views' timeline, settles to what the width allows.
    void toggleLayout();
    // Reports whether the view is at least `wideThreshold` wide; the view does it itself when it is first laid out
    // and whenever the answer changes.
    void reportWidth(bool fits);
    void setLinkMargin(bool open);

    ModifierKeys& keys() { return keys_; }
    ViewContext& context() const { return context_; }
    PlainLabel* title() const { return title_; }
    ViewTextLine* summaryLine() const { return summary_; }
    PlainButton* layoutButton() const { return layoutButton_; }
    QMenu* contextMenu() const { return menu_; }
    // The narrow layout's scroll view, and the wide layout's row with its columns.
    QScrollArea* narrowLayout() const { return narrow_; }
    QWidget* wideLayout() const { return wide_; }
    QScrollArea* processColumn() const { return processScroll_; }
    QScrollArea* claudeColumn() const { return claudeScroll_; }
    QWidget* divider() const { return divider_; }
    QWidget* linkMargin() const { return linkMargin_; }
    // The parts both layouts place.
    QWidget* processes() const;
    QWidget* activeSessions() const;
    QWidget* recentSessions() const;
    ClaudeUsageBar* usageBar() const { return usageBar_; }
    GroupsSectionView* groupsSection() const;
    QWidget* emptyState() const { return emptyState_; }
    std::vector<ProcessSectionView*> sectionViews() const;
    // The session rows in the order shown, active ones first.
    std::vector<ClaudeSessionRowView*> sessionRows() const;
    // The link lines of the layout shown.
    LinkConnectors* linkConnectors() const;
    UndoBar* undoBar() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWidget* buildHeader();
    void buildParts();
    void buildNarrow();
    void buildWide();
    void setWide(bool wide);
    void placeParts();
    void applyHeader();
    void applySummary();
    void applySessions();
    void applyVisibility();
    void setHovering(bool hovering);
    void setOverLinkMargin(bool over);
    void followLinks();

    ViewContext& context_;
    AppModel& model_;
    std::function<void()> onToggleLayout_;
    std::function<void()> onOpenSettings_;

    bool isHovering_ = false;
    ModifierKeys keys_;
    bool isWide_ = false;
    bool fitsWide_ = false;
    bool widthReported_ = false;
    std::optional<bool> pendingWide_;
    bool isLinkMarginOpen_ = false;
    bool isOverLinkMargin_ = false;
    // The last value of showsLinks that the narrow layout saw.
    bool linksShown_ = false;
    std::optional<int> shownRunning_;

    PlainLabel* title_;
    ViewTextLine* summary_;
    PlainButton* layoutButton_;
    QMenu* menu_;

    QScrollArea* narrow_;
    QVBoxLayout* narrowStack_;
    QWidget* linkMargin_;
    LinkConnectors* narrowLinks_;
    QWidget* wide_;
    QScrollArea* processScroll_;
    QVBoxLayout* processStack_;
    QWidget* divider_;
    QScrollArea* claudeScroll_;
    QVBoxLayout* claudeStack_;
    LinkConnectors* wideLinks_;

    ClaudeUsageBar* usageBar_;
    std::unique_ptr<ClaudeSessionLists> sessions_;
    ProcessColumn* processes_;
    QWidget* emptyState_;
    UndoStrip* undoStrip_;

    TimelineAnimation layoutFade_;
    TimelineAnimation marginMotion_;
};

} // namespace ruvo
