#include "AppUI/Views/SizedScrollColumn.h"

#include "AppUI/Support/OverlayScrollers.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ruvo {

SizedScrollColumn::SizedScrollColumn(QWidget* content, AnimationTimeline& timeline, QWidget* parent)
    : QScrollArea(parent), content_(content) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The content is sized here, to the column's width and its own height.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setWidget(content_);
    content_->setAutoFillBackground(false);
    content_->installEventFilter(this);
    overlayScrollers(content_, timeline);
    setFixedHeight(clampedHeight(0));
    measure();
}

int SizedScrollColumn::clampedHeight(double contentHeight) {
    double height = contentHeight <= 1 ? 1 : contentHeight;
    return int(std::ceil(std::min<double>(height, maximumHeight)));
}

QSize SizedScrollColumn::sizeHint() const { return QSize(content_->sizeHint().width(), clampedHeight(contentHeight_)); }

QSize SizedScrollColumn::minimumSizeHint() const { return QSize(0, clampedHeight(contentHeight_)); }

bool SizedScrollColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        // Let the content lay itself out first, then measure what it asks for now.
        bool handled = QScrollArea::eventFilter(watched, event);
        measure();
        return handled;
    }
    return QScrollArea::eventFilter(watched, event);
}

bool SizedScrollColumn::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) measure();
    // Without a frame and scroll bars the column itself draws nothing, yet each repaint beneath a moving glyph
    // would set up a frame's style for it.
    if (event->type() == QEvent::Paint && frameShape() == QFrame::NoFrame) return true;
    return QScrollArea::event(event);
}

void SizedScrollColumn::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    measure();
}

void SizedScrollColumn::wheelEvent(QWheelEvent* event) {
    // Content that fits does not scroll: the wheel goes to whatever lies behind the column.
    if (!isScrollEnabled()) {
        event->ignore();
        return;
    }
    QScrollArea::wheelEvent(event);
}

void SizedScrollColumn::measure() {
    if (measuring_) return;
    measuring_ = true;
    int width = viewport()->width();
    double height = content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
    height = std::max(0.0, height);
    if (content_->size() != QSize(width, int(std::ceil(height)))) content_->resize(width, int(std::ceil(height)));
    bool changed = height != contentHeight_;
    contentHeight_ = height;
    int column = clampedHeight(height);
    if (this->height() != column || minimumHeight() != column) setFixedHeight(column);
    if (!isScrollEnabled()) verticalScrollBar()->setValue(0);
    measuring_ = false;
    if (changed) updateGeometry();
}

} // namespace ruvo
