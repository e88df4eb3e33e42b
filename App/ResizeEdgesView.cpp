/*
 * A child overlay of a DesktopPanel that lets the pointer resize the panel from its edges and
 * corners. Its mask limits it to the edge region. Hovering sets the matching cursor, and a left
 * press on an edge records the edges, the global start point and the panel's frame. Each move then
 * sets the frame computed from that start and the total pointer offset, within the panel's minimum
 * and maximum size. Release ends the drag, sets the cursor again and calls onResized_.
 */
#include "App/ResizeEdgesView.h"

#include "App/DesktopPanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace ruvo {

using DesktopPanelGeometry::Edges;

ResizeEdgesView::ResizeEdgesView(DesktopPanel* panel) : QWidget(panel), panel_(panel) {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
}

Qt::CursorShape ResizeEdgesView::cursorFor(const Edges& edges) {
    // Left with top, or right with bottom, is the diagonal from top left to bottom right.
    if ((edges.left && edges.top) || (edges.right && edges.bottom)) return Qt::SizeFDiagCursor;
    if ((edges.left && edges.bottom) || (edges.right && edges.top)) return Qt::SizeBDiagCursor;
    if (edges.left || edges.right) return Qt::SizeHorCursor;
    // Only top or bottom remain here, because callers pass only edges for which any() holds.
    return Qt::SizeVerCursor;
}

void ResizeEdgesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Elsewhere the pointer reaches the content below.
    setMask(DesktopPanelGeometry::edgeRegion(size()));
    update();
}

void ResizeEdgesView::paintEvent(QPaintEvent*) {
    // Nearly invisible, but not fully transparent where a compositor makes clear pixels click-through.
    QPainter painter(this);
    // An alpha of 1 out of 255.
    const QColor fill(0, 0, 0, 1);
    const int square = int(DesktopPanelGeometry::cornerSquare);
    const int w = width(), h = height();
    for (QPoint corner : {QPoint(0, 0), QPoint(w - square, 0), QPoint(0, h - square), QPoint(w - square, h - square)})
        painter.fillRect(QRect(corner, QSize(square, square)), fill);
}

void ResizeEdgesView::updateCursor(const QPointF& position) {
    Edges edges = DesktopPanelGeometry::edgesAt(position, QSizeF(size()));
    if (!edges.any()) {
        if (showingResizeCursor_) {
            unsetCursor();
            showingResizeCursor_ = false;
        }
        return;
    }
    setCursor(cursorFor(edges));
    showingResizeCursor_ = true;
}

void ResizeEdgesView::mousePressEvent(QMouseEvent* event) {
    Edges edges = DesktopPanelGeometry::edgesAt(event->position(), QSizeF(size()));
    if (event->button() != Qt::LeftButton || !panel_ || !edges.any()) {
        event->ignore();
        return;
    }
    // Each move is computed from this fixed start, so the frame depends only on the total offset
    // since the press.
    drag_ = Drag{edges, event->globalPosition(), panel_->frame()};
    event->accept();
}

void ResizeEdgesView::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_ || !panel_) {
        updateCursor(event->position());
        return;
    }
    QRectF frame = DesktopPanelGeometry::resized(drag_->frame, drag_->edges, event->globalPosition() - drag_->global,
                                                 QSizeF(panel_->minimumSize()), QSizeF(panel_->maximumSize()));
    panel_->setFrame(frame);
    // The cursor is kept during the drag even when the pointer runs past the edge region.
    setCursor(cursorFor(drag_->edges));
    showingResizeCursor_ = true;
}

void ResizeEdgesView::mouseReleaseEvent(QMouseEvent* event) {
    if (!drag_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    drag_.reset();
    updateCursor(event->position());
    if (onResized_) onResized_();
}

void ResizeEdgesView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // During a drag the resize cursor stays until the release.
    if (drag_ || !showingResizeCursor_) return;
    unsetCursor();
    showingResizeCursor_ = false;
}

} // namespace ruvo
