/*
 * Turns a row into a drop destination through an event filter on it. Drags carrying text are
 * accepted and mark the row targeted. A drop goes through drop, which takes the first line as an
 * item id, asks accepts, and hands an accepted id to take. targetedChanged fires only when the
 * targeted state actually flips, and any refused drop reports no action.
 */
#include "AppUI/Support/RowDropTarget.h"

#include "AppModel/AppModel.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace ruvo {

RowDropTarget::RowDropTarget(QWidget* row, Accepts accepts, Take take)
    : QObject(row), accepts_(std::move(accepts)), take_(std::move(take)) {
    row->setAcceptDrops(true);
    row->installEventFilter(this);
}

std::optional<std::string> RowDropTarget::droppedID(const QString& text) {
    // Only the first line counts: text "a\nb" gives id "a", and text starting with a line break
    // gives none.
    QString first = text.section(QLatin1Char('\n'), 0, 0);
    if (first.isEmpty()) return std::nullopt;
    return first.toStdString();
}

bool RowDropTarget::isListed(const AppModel& model, const std::string& id) {
    for (const auto& section : model.sections())
        for (const auto& candidate : section.rows)
            if (candidate.item.id == id) return true;
    return false;
}

void RowDropTarget::setTargeted(bool targeted) {
    if (targeted == targeted_) return;
    targeted_ = targeted;
    emit targetedChanged(targeted);
}

bool RowDropTarget::drop(const QString& text) {
    auto id = droppedID(text);
    if (!id || !accepts_(*id)) return false;
    take_(*id);
    return true;
}

bool RowDropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData()->hasText()) {
            drag->ignore();
            return true;
        }
        drag->acceptProposedAction();
        // DragMove is accepted here too, but only DragEnter sets targeted; the setter ignores
        // repeats anyway.
        if (event->type() == QEvent::DragEnter) setTargeted(true);
        return true;
    }
    case QEvent::DragLeave: setTargeted(false); return true;
    case QEvent::Drop: {
        auto* dropped = static_cast<QDropEvent*>(event);
        // Targeting ends whether or not the drop is taken.
        setTargeted(false);
        if (!dropped->mimeData()->hasText() || !drop(dropped->mimeData()->text())) {
            dropped->setDropAction(Qt::IgnoreAction);
            dropped->ignore();
            return true;
        }
        dropped->acceptProposedAction();
        return true;
    }
    default: return QObject::eventFilter(watched, event);
    }
}

} // namespace ruvo
