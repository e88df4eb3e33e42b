#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Glyph/GlyphPhase.h"
#include "AppUI/Support/TimelineAnimation.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QDrag;
class QMimeData;

namespace ruvo {

class Cancellation;
class ErrorLine;
class InlineNameField;
class ItemDetailView;
class MiniSwitch;
class PlainButton;
class ProcessGlyph;
class RowBackground;
class SymbolLabel;
class ViewTextLine;
class UnfoldingPanel;
class ViewContext;

// The line of one item in a process section: its glyph, title and one-line detail with a start/stop
// switch; under it the item's error and, while expanded, its detail panel. The row owns no data: it
// shows the row value it is given and the model's expansion, rename and link state, and every action
// is a model operation. A click on the main line expands it, the switch and the glyph start and stop
// (forced while Option is held), a drag carries the item id to another row, and a stop that hangs
// offers a forced stop after 1.5 s. Pointing at the row focuses its Claude links; while a session is
// focused, rows of that session light up and the others step back. The row publishes its bounds
// under "item:" and its id. The link focus and whether Option forces come from its container's context.
class ItemRowView : public QWidget {
    Q_OBJECT
public:
    static constexpr double forceOfferDelay = 1.5; // seconds of an uninterrupted stop

    ItemRowView(AppModel::Row row, ViewContext& context, QWidget* parent = nullptr);
    ~ItemRowView() override;

    const AppModel::Row& row() const { return row_; }
    const std::string& id() const { return row_.item.id; }
    // Shows a new value of the row, touching only the parts it changes; false when it is the same.
    bool setRow(AppModel::Row row);
    // Brings the uptime in the detail line up to the wall clock; true when its text changed.
    bool applyTime();
    // Seconds from `now` until the uptime counted from `since` shows another text: the next whole minute of the
    // start, or the next whole hour once it counts days.
    static double nextUptimeChange(Date since, Date now);
    // How many times a new row value changed what the row shows.
    int updateCount() const { return updateCount_; }

    // Starts or stops the item, forcing a stop while Option is held.
    void toggle();
    // Expands the row, or collapses it when it is the expanded one.
    void toggleExpansion();

    // What the row shows now.
    GlyphPhase glyphPhase() const;
    QString detailText() const;
    QString controlHelp() const;
    bool isHovering() const { return hovering_; }
    bool isDropTarget() const { return dropTarget_; }
    bool offersForce() const { return offersForce_; }
    bool isLinkLit() const { return linkLit_; }
    bool stepsBack() const { return stepsBack_; }
    bool isExpanded() const;
    bool isRenaming() const;
    bool isForcing() const;

    // The drag's payload: the row id as plain text.
    std::unique_ptr<QMimeData> dragData() const;
    // The drag with its payload and preview image, not yet run.
    QDrag* makeDrag();

    // The parts, for the containers and tests that look inside.
    ProcessGlyph* glyph() const { return glyph_; }
    MiniSwitch* switchControl() const { return switch_; }
    UnfoldingPanel* errorPanel() const { return errorPanel_; }
    UnfoldingPanel* detailPanel() const { return detailPanel_; }
    ErrorLine* errorLine() const { return errorLine_; }
    ItemDetailView* detailView() const { return detailView_; }
    InlineNameField* nameField() const { return nameField_; }

    // As tall as its parts need at the row's width (its container's, before it has been placed): a
    // container that lays the row out by its size hint gives it no more and no less.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build();
    int shownWidth() const;
    void applyTitle();
    void applyMarks();
    void applyDetail();
    void applyControl();
    void applyError(bool animated);
    void applyExpansion(bool animated);
    void applyRenaming();
    void applyLinkLook(bool animated = true);
    void applyBackground(bool animated = true);
    void applyStepBack(bool animated);
    void applyStepBackEffect();
    bool reducesMotion() const;
    void setHovering(bool hovering);
    void setDropTarget(bool target);
    void setOffersForce(bool offers, bool animated);
    void restartForceOffer();
    // While the row is shown and running, its uptime follows the wall clock; otherwise nothing waits.
    void followUptime();
    void forceStop();
    static QCoro::Task<> offerForceLater(QPointer<ItemRowView> row, std::shared_ptr<Cancellation> cancellation,
                                         std::shared_ptr<ModelClock> clock);
    static QCoro::Task<> showUptimeLater(QPointer<ItemRowView> row, std::shared_ptr<Cancellation> cancellation,
                                         std::shared_ptr<ModelClock> clock, double seconds);

    AppModel::Row row_;
    ViewContext& context_;
    AppModel& model_;
    int updateCount_ = 0;

    bool hovering_ = false;
    bool dropTarget_ = false;
    bool offersForce_ = false;
    bool linkLit_ = false;
    bool stepsBack_ = false;

    std::shared_ptr<Cancellation> offerWait_;
    std::optional<bool> offerWasStopping_;
    std::shared_ptr<Cancellation> uptimeWait_;

    QPoint pressPosition_;
    bool pressed_ = false;

    RowBackground* background_;
    TimelineAnimation stepBack_; // 0 normal, 1 stepped back
    TimelineAnimation offerFade_;

    QWidget* mainLine_ = nullptr;
    QWidget* glyphButton_ = nullptr;
    ProcessGlyph* glyph_ = nullptr;
    QWidget* nameLine_ = nullptr;
    ViewTextLine* title_ = nullptr;
    InlineNameField* nameField_ = nullptr;
    SymbolLabel* pinMark_ = nullptr;
    SymbolLabel* claudeMark_ = nullptr;
    ViewTextLine* detail_ = nullptr;
    QWidget* forceOffer_ = nullptr;
    MiniSwitch* switch_ = nullptr;
    QWidget* spinnerFrame_ = nullptr;
    UnfoldingPanel* errorPanel_ = nullptr;
    ErrorLine* errorLine_ = nullptr;
    UnfoldingPanel* detailPanel_ = nullptr;
    ItemDetailView* detailView_ = nullptr;
};

} // namespace ruvo
