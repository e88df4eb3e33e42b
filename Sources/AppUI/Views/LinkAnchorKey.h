#pragma once

#include "AppUI/Views/LinkGeometry.h"

#include <optional>
#include <string>

class QWidget;

namespace ruvo {

// How rows publish the rectangle they occupy for the link lines: an item row under "item:" and its row id, a Claude
// session row under "session:" and its session key. The overlay collects the anchors of the container it covers.
namespace LinkAnchorKey {

// The ids rows publish under: "item:" and the row id, "session:" and the session key.
std::string itemID(const std::string& rowID);
std::string sessionID(const std::string& sessionKey);

void publish(QWidget* view, const std::string& id);
// The id a view publishes; none when it publishes nothing.
std::optional<std::string> id(const QWidget* view);
// Every anchor of the views below `container` that would be visible with it, in `space`'s coordinates (a widget inside
// `container` or the container itself). An id published twice keeps the view that comes later in view order.
LinkGeometry::Anchors collect(const QWidget* container, const QWidget* space);
// The anchored views below `container` that would be visible with it, in view order.
std::vector<QWidget*> views(const QWidget* container);

} // namespace LinkAnchorKey

} // namespace ruvo
