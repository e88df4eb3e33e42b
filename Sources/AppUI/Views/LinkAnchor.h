#pragma once

#include <QRectF>
#include <QString>

#include <map>
#include <string>

class QWidget;

namespace ruvo {

// Rows that Claude-link lines join publish the rectangle they occupy under a text id ("item:" and the
// row id, "session:" and the session key); the overlay over a container collects them in its own
// coordinates.
namespace LinkAnchor {

inline constexpr const char* property = "ruvo.linkAnchor";

// Publishes the widget's bounds under `id`; an empty id withdraws them.
void publish(QWidget* widget, const QString& id);
// The id a widget publishes under; empty when none.
QString id(const QWidget* widget);
// Every anchor of a visible widget below `container`, mapped into the container's coordinates. Widgets
// are visited depth first in child order; for an id published twice, the later widget's rectangle holds.
std::map<std::string, QRectF> collect(const QWidget* container);

} // namespace LinkAnchor

} // namespace ruvo
