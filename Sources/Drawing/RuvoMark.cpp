/*
 * Computes the mark's outline, hole and dot from a rectangle's width and centre alone, scaled by
 * the proportion constants the header declares.
 */
#include "Drawing/RuvoMark.h"

namespace ruvo {
namespace {

constexpr double diagonal = 0.7071067811865476; // cos 45° = sin 45°

RuvoMark::Rect centredSquare(const RuvoMark::Rect& rect, double halfSide) {
    RuvoMark::Point c = rect.center();
    return {c.x - halfSide, c.y - halfSide, 2 * halfSide, 2 * halfSide};
}

} // namespace

double RuvoMark::strokeWidth(const Rect& rect) { return rect.width * 0.5 * tipRounding; }

RuvoMark::Path RuvoMark::starPath(const Rect& rect) {
    Point c = rect.center();
    // The stroke is centred on the outline, so the tips stop half a stroke short of the edge.
    double tip = rect.width * 0.5 - strokeWidth(rect) / 2;
    double waistRadius = tip * waist;
    double k = diagonal * tip;
    // Each tip sits on a diagonal, so both offsets are tip × cos 45° (about 33.2 at width 100);
    // waists[side] is the axis point between tips[side] and tips[side + 1], the bend of the curve
    // that joins them.
    Point tips[4] = {{c.x + k, c.y + k}, {c.x - k, c.y + k}, {c.x - k, c.y - k}, {c.x + k, c.y - k}};
    Point waists[4] = {
        {c.x, c.y + waistRadius}, {c.x - waistRadius, c.y}, {c.x, c.y - waistRadius}, {c.x + waistRadius, c.y}};
    Path path;
    path.elements.reserve(6);
    path.elements.push_back({Path::Kind::move, tips[0], {}, {}});
    for (int side = 0; side < 4; ++side)
        path.elements.push_back({Path::Kind::cubic, tips[(side + 1) % 4], waists[side], waists[side]});
    path.elements.push_back({Path::Kind::close, {}, {}, {}});
    return path;
}

RuvoMark::Rect RuvoMark::holeRect(const Rect& rect) {
    return centredSquare(rect, rect.width * 0.5 * (sphereRadius + hairline));
}

RuvoMark::Rect RuvoMark::sphereRect(const Rect& rect) { return centredSquare(rect, rect.width * 0.5 * sphereRadius); }

} // namespace ruvo
