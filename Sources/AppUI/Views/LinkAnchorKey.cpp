/*
 * Keeps a row's anchor id in a dynamic widget property, builds the "item:" and "session:" ids, and
 * finds anchored views by a depth-first walk of the widgets under a container that would show with
 * it. collect() runs that walk through views() and maps each view's top-left corner into the
 * container, then into `space` when that is a different widget.
 */
#include "AppUI/Views/LinkAnchorKey.h"

#include <QVariant>
#include <QWidget>

namespace ruvo::LinkAnchorKey {
namespace {

constexpr const char* property = "ruvo.linkAnchor";

// Depth first, each widget before its children: the order in which the views are laid out.
void walk(const QWidget* parent, const QWidget* container, std::vector<QWidget*>& found) {
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Separate windows and widgets that would not show with the container are skipped together
        // with all of their children.
        if (!widget || widget->isWindow() || !widget->isVisibleTo(container)) continue;
        if (widget->property(property).isValid()) found.push_back(widget);
        walk(widget, container, found);
    }
}

} // namespace

std::string itemID(const std::string& rowID) { return "item:" + rowID; }

std::string sessionID(const std::string& sessionKey) { return "session:" + sessionKey; }

void publish(QWidget* view, const std::string& id) { view->setProperty(property, QString::fromStdString(id)); }

std::optional<std::string> id(const QWidget* view) {
    QVariant value = view->property(property);
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
}

std::vector<QWidget*> views(const QWidget* container) {
    std::vector<QWidget*> found;
    walk(container, container, found);
    return found;
}

LinkGeometry::Anchors collect(const QWidget* container, const QWidget* space) {
    LinkGeometry::Anchors anchors;
    for (QWidget* view : views(container)) {
        QPointF topLeft = view->mapTo(container, QPointF(0, 0));
        if (space != container) topLeft = space->mapFrom(container, topLeft);
        // Dereferencing id() holds here because views() keeps only widgets whose property is set;
        // plain assignment lets a later view replace an earlier one with the same id.
        anchors[*id(view)] = QRectF(topLeft, QSizeF(view->size()));
    }
    return anchors;
}

} // namespace ruvo::LinkAnchorKey
