#include "AppUI/Support/OverlayScrollers.h"

#include "AppUI/Support/OverlayScroller.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

namespace ruvo {

OverlayScrollerView::OverlayScrollerView(QWidget* content, AnimationTimeline& timeline)
    : QWidget(content), timeline_(timeline) {
    setObjectName("overlayScrollerView");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, 0, 0);
    show();
}

OverlayScroller* OverlayScrollerView::scroller(const QAbstractScrollArea* area, Qt::Orientation orientation) {
    if (!area) return nullptr;
    for (auto* child : area->findChildren<OverlayScroller*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->orientation() == orientation) return child;
    return nullptr;
}

bool OverlayScrollerView::isOverlayStyle(const QAbstractScrollArea* area) {
    return scroller(area, Qt::Vertical) && scroller(area, Qt::Horizontal) &&
           area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
           area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
}

void OverlayScrollerView::applyOverlayStyle(QAbstractScrollArea* area) {
    // Scroll bars that are off keep working as the scroll position; the overlay scrollers mirror them.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (auto orientation : {Qt::Vertical, Qt::Horizontal}) {
        auto* existing = scroller(area, orientation);
        if (!existing) (new OverlayScroller(area, orientation, timeline_))->setAutoHides(true);
    }
}

void OverlayScrollerView::attach() {
    QAbstractScrollArea* area = nullptr;
    for (QWidget* ancestor = parentWidget(); ancestor && !area; ancestor = ancestor->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(ancestor);
    if (!area || area == scrollArea_) return;
    if (scrollArea_) scrollArea_->removeEventFilter(this);
    scrollArea_ = area;
    if (!isOverlayStyle(area)) applyOverlayStyle(area);
    area->installEventFilter(this);
}

void OverlayScrollerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    attach();
}

bool OverlayScrollerView::eventFilter(QObject* watched, QEvent* event) {
    // The event type first: while the area is being destroyed it is no scroll area any more, and
    // comparing with the guarded pointer would cast it to one.
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::Show ||
         event->type() == QEvent::LayoutRequest) &&
        watched == scrollArea_)
        scheduleCorrection();
    return QWidget::eventFilter(watched, event);
}

void OverlayScrollerView::scheduleCorrection() {
    // The change may still be under way; look again on the next turn of the event loop.
    if (correctionPending_) return;
    correctionPending_ = true;
    QTimer::singleShot(0, this, [this] {
        correctionPending_ = false;
        if (scrollArea_ && !isOverlayStyle(scrollArea_)) applyOverlayStyle(scrollArea_);
    });
}

OverlayScrollerView* overlayScrollers(QWidget* content, AnimationTimeline& timeline) {
    auto* view = new OverlayScrollerView(content, timeline);
    if (content->isVisible()) view->attach();
    return view;
}

} // namespace ruvo
