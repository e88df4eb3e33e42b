#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QRegion;

namespace ruvo {

// The desktop panel's geometry as pure functions, in Qt's coordinates (y grows downwards). The rules were made for a
// bottom-left origin; where that shows (a height that changes keeps the bottom edge, the top edge wins when the
// panel is taller than the visible area) the conversion keeps it. Nothing is rounded but the named fractions.
namespace DesktopPanelGeometry {

inline constexpr double minimumWidth = 260;
inline constexpr double minimumHeight = 240;
inline constexpr double wideThreshold = 520;
// Gap between the first placement's right edge and the visible area's.
inline constexpr double rightInset = 20;
// Resize zones.
inline constexpr double edgeZone = 6;
inline constexpr double cornerZone = 22;
inline constexpr double cornerSquare = 14;
inline constexpr double cornerNotch = 12;
// A press becomes a move beyond this distance.
inline constexpr double moveThreshold = 4;

// One attached screen: its whole frame and the area left by panels and docks.
struct Screen {
    QRectF frame;
    QRectF visible;
};

// Halves away from zero.
double rounded(double value);

// The maximum size of the panel on a visible area: round(0.52 w) wide, the whole height.
QSizeF maximumSize(const QRectF& visible);

// The first placement: round(0.26 w) by round(0.8 h), 20 from the right edge, centred vertically.
QRectF defaultFrame(const QRectF& visible);

// Within the minimum and maximum size and moved into the visible area.
QRectF fitted(const QRectF& frame, const QRectF& visible, const QSizeF& maxSize);

// The index of the first screen whose frame meets the rectangle, else the main screen, else the first; absent
// without screens. An empty rectangle meets no screen.
std::optional<size_t> screenFor(const std::optional<QRectF>& frame, const std::vector<Screen>& screens,
                                std::optional<size_t> main);

// "{{x, y}, {w, h}}" and back. Absent when the text is not that form, a number is not finite or a size is negative.
QString frameText(const QRectF& frame);
std::optional<QRectF> frameFromText(const QString& text);

// What placement starts from for a stored text: nothing without one (the first placement), the rectangle it holds,
// or, when it does not parse, an empty rectangle at the bottom-left corner of the main screen.
std::optional<QRectF> storedFrame(const std::optional<QString>& text, const std::vector<Screen>& screens,
                                  std::optional<size_t> main);

struct Placement {
    QRectF frame;
    QSizeF maximumSize;
    size_t screen = 0;
};

// Where the panel goes: the stored frame or the first placement, fitted on its screen. Absent without screens.
std::optional<Placement> place(const std::optional<QRectF>& stored, const std::vector<Screen>& screens,
                               std::optional<size_t> main);

// The switch between the narrow and the wide width.
struct Toggle {
    QRectF frame;
    bool goesWide = false;
    bool rightEdgeStays = false;
    // The width to remember as the narrow one, when going wide.
    std::optional<double> narrowWidthToStore;
};

// `storedNarrowWidth` counts only above 0.
Toggle toggle(const QRectF& frame, const QRectF& visible, const QSizeF& maxSize,
              std::optional<double> storedNarrowWidth);

// The resize zones under a point of a panel of that size.
struct Edges {
    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;

    bool any() const { return left || right || top || bottom; }
    bool operator==(const Edges&) const = default;
};

Edges edgesAt(const QPointF& point, const QSizeF& size);

// Every pixel whose centre lies in a resize zone.
QRegion edgeRegion(const QSize& size);

// The frame while dragging those edges by `delta` from `start`, the opposite edges staying.
QRectF resized(const QRectF& start, const Edges& edges, const QPointF& delta, const QSizeF& minSize,
               const QSizeF& maxSize);

// The frame applied to a window.
QRect applied(const QRectF& frame);

} // namespace DesktopPanelGeometry

} // namespace ruvo
