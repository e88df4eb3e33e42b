#pragma once

#include <vector>

namespace ruvo {

// The logo mark's proportions and shapes for any drawing area: a four-pointed star with concave
// sides, a round hole in its centre and, while something runs, a dot inside the hole. Only the
// rectangle's width and centre count, so the mark is the same at every size. It draws nothing.
namespace RuvoMark {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    Point center() const { return {x + width / 2, y + height / 2}; }
    bool operator==(const Rect&) const = default;
};

// A path of moves, cubic curves and closes, for the drawing side to replay.
struct Path {
    enum class Kind { move, cubic, close };
    struct Element {
        Kind kind = Kind::move;
        Point to;       // end point of a move or curve
        Point control1; // curves only
        Point control2; // curves only
        bool operator==(const Element&) const = default;
    };
    std::vector<Element> elements;
};

// Waist points' distance from the centre, as a fraction of the tip radius.
inline constexpr double waist = 0.27;
// Stroke width as a fraction of half the width.
inline constexpr double tipRounding = 0.12;
// Half side of the dot's square as a fraction of half the width.
inline constexpr double sphereRadius = 0.25;
// The ring left between the dot and the star, as a fraction of half the width.
inline constexpr double hairline = 0.045;

// 0.06 w.
double strokeWidth(const Rect& rect);
// Closed: one move to the tip at 45°, four cubic curves through the tips at 135°, 225°, 315°
// and back, each with both control points on the waist point between its tips.
Path starPath(const Rect& rect);
// The centred square of side 0.295 w; the hole is the ellipse inscribed in it.
Rect holeRect(const Rect& rect);
// The centred square of side 0.25 w; the dot is the ellipse inscribed in it.
Rect sphereRect(const Rect& rect);

} // namespace RuvoMark

} // namespace ruvo
