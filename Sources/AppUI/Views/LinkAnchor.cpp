/*
 * Keeps each anchor id in a dynamic widget property and gathers the anchors by walking the widget
 * tree under a container, placing each anchored child's rectangle in the container's coordinates.
 */
#include "AppUI/Views/LinkAnchor.h"

#include <QVariant>
#include <QWidget>

namespace ruvo::LinkAnchor {
namespace {

void visit(const QWidget* container, const QWidget* widget, std::map<std::string, QRectF>& anchors) {
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        // An explicitly hidden widget is skipped along with its whole subtree, because the
        // recursion below is never reached for it.
        if (!childWidget || childWidget->isHidden()) continue;
        QString anchor = id(childWidget);
        if (!anchor.isEmpty()) {
            QPoint origin = childWidget->mapTo(container, QPoint(0, 0));
            anchors[anchor.toStdString()] = QRectF(QRect(origin, childWidget->size()));
        }
        visit(container, childWidget, anchors);
    }
}

} // namespace

void publish(QWidget* widget, const QString& id) {
    // An invalid QVariant removes the dynamic property, so id() then returns an empty string.
    widget->setProperty(property, id.isEmpty() ? QVariant() : QVariant(id));
}

QString id(const QWidget* widget) { return widget->property(property).toString(); }

std::map<std::string, QRectF> collect(const QWidget* container) {
    std::map<std::string, QRectF> anchors;
    if (container) visit(container, container, anchors);
    return anchors;
}

} // namespace ruvo::LinkAnchor
