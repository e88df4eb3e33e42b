/*
 * Draws a fixed set of named symbols as filled vector paths laid out in a 24-unit design box.
 * builders maps each name to a function that builds the symbol's parts for a stroke-width factor;
 * shape builds each name and weight once and keeps it; paint scales the design box to the point
 * size and fills the parts, dimming or skipping variable layers; image renders through paint and
 * caches by every input, and icon gathers 1× and 2× images. Weight changes only the strokes a
 * builder scales, never the layout.
 */
#include "Drawing/Symbols.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <tuple>

namespace ruvo::Symbols {
namespace {

// Every builder's coordinates lie in this square, centred on (12, 12).
constexpr double designBox = 24;
// A little larger than the point size, like a symbol font's glyphs; a 14-point symbol fills most
// of the 20-point glyph frame and leaves room for the glow.
constexpr double boxPerPoint = 1.3;
// Factor on the colour's alpha for a variable layer the value has not reached.
constexpr double unlitVariableOpacity = 0.25;

// One filled part of a symbol; a variable part belongs to one of the symbol's variable layers.
struct Part {
    QPainterPath path;
    // −1 marks a part that is always drawn; 0 and up index a layer counted in
    // Shape::variableLayers.
    int variableLayer = -1;
};

struct Shape {
    std::vector<Part> parts;
    // The layer count sets each layer's threshold; it stays 0 when no part is variable.
    int variableLayers = 0;
};

// Multiplies the stroke widths of builders that use their argument; at bold, xmark's 2.0 becomes
// 2.84 units. Sizes a builder fixes, such as the sparkle's or the play triangle's, stay the same
// at every weight.
double weightFactor(Weight weight) {
    switch (weight) {
    case Weight::regular: return 1.0;
    case Weight::medium: return 1.12;
    case Weight::semibold: return 1.25;
    case Weight::bold: return 1.42;
    }
    // Reached only for a value outside the enumerators.
    return 1.0;
}

QPainterPath stroke(const QPainterPath& path, double width, Qt::PenCapStyle cap = Qt::RoundCap) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath outline = stroker.createStroke(path);
    // Winding fill makes overlapping pieces of the outline, as at round joins and self-crossings,
    // fill instead of cancelling each other.
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

QPainterPath line(QPointF a, QPointF b) {
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}

// The first point starts the subpath and each later one adds a straight segment; an empty list
// gives an empty path.
QPainterPath polyline(std::initializer_list<QPointF> points, bool closed = false) {
    QPainterPath path;
    bool first = true;
    for (auto p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    if (closed) path.closeSubpath();
    return path;
}

QPainterPath circle(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath roundedRect(QRectF rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A polygon with its corners rounded by `rounding`: the filled polygon grown by a round-joined stroke.
QPainterPath softPolygon(std::initializer_list<QPointF> points, double rounding) {
    QPainterPath polygon = polyline(points, true);
    // The stroke's outer half grows the polygon by rounding / 2 with round corners, while its
    // inner half merges into the fill.
    return polygon.united(stroke(polygon, rounding));
}

// An arc of a circle about `centre` from `startDegrees` sweeping `sweepDegrees` (Qt's angles:
// counter-clockwise from three o'clock).
QPainterPath arc(QPointF centre, double radius, double startDegrees, double sweepDegrees) {
    QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    // arcMoveTo starts a new subpath at the arc's start point, so no straight segment is drawn
    // from the path's previous position.
    path.arcMoveTo(box, startDegrees);
    path.arcTo(box, startDegrees, sweepDegrees);
    return path;
}

QPainterPath exclamation(QPointF top, double barLength, double width, double dotRadius) {
    QPainterPath mark = stroke(line(top, top + QPointF(0, barLength)), width);
    // The dot's centre sits barLength + width / 2 + dotRadius + 1.3 below the top: past the bar's
    // round cap and the dot's own radius, leaving a 1.3-unit gap between them.
    mark.addPath(circle(top + QPointF(0, barLength + width / 2 + dotRadius + 1.3), dotRadius));
    return mark;
}

// A folder with its tab at the top left; the body's top lies 2 units below the tab's.
QPainterPath folder(double left, double top, double right, double bottom, double radius) {
    // The tab's slope runs from x 8.6 to 10.6, fixed whatever left and right are, and drops from
    // top to the shoulder 2 units lower.
    double shoulder = top + 2;
    QPainterPath path(QPointF(left, bottom - radius));
    path.lineTo(left, top + radius);
    path.quadTo(left, top, left + radius, top);
    path.lineTo(8.6, top);
    path.lineTo(10.6, shoulder);
    path.lineTo(right - radius, shoulder);
    path.quadTo(right, shoulder, right, shoulder + radius);
    path.lineTo(right, bottom - radius);
    path.quadTo(right, bottom, right - radius, bottom);
    path.lineTo(left + radius, bottom);
    path.quadTo(left, bottom, left, bottom - radius);
    path.closeSubpath();
    return path;
}

// The head of a push pin and the line of its needle.
const std::initializer_list<QPointF> pinHead = {{8, 3},     {16, 3},   {16, 5.2},   {14.6, 5.2}, {14.6, 10.4},
                                                {18, 14.4}, {6, 14.4}, {9.4, 10.4}, {9.4, 5.2},  {8, 5.2}};
// The needle starts at the head's bottom edge, y 14.4, and runs to 21.5.
QPainterPath pinStem() { return line(QPointF(12, 14.4), QPointF(12, 21.5)); }

// One always-drawn part and no variable layers.
Shape single(QPainterPath path) { return Shape{{Part{std::move(path)}}, 0}; }

using Builder = std::function<Shape(double line)>;

// Built on first use. The transparent std::less<> lets find and contains take a string_view
// without building a string.
const std::map<std::string, Builder, std::less<>>& builders() {
    static const std::map<std::string, Builder, std::less<>> table = {
        {"leaf.fill",
         [](double w) {
             QPainterPath leaf(QPointF(5, 19));
             leaf.cubicTo(QPointF(2.65, 12.15), QPointF(9.4, 5.4), QPointF(20.5, 3.5));
             leaf.cubicTo(QPointF(18.6, 14.6), QPointF(11.85, 21.35), QPointF(5, 19));
             leaf.closeSubpath();
             QPainterPath vein(QPointF(6.8, 17.2));
             vein.quadTo(QPointF(11.5, 11), QPointF(16.8, 7.2));
             // The vein is cut out of the leaf first and the stem added afterwards, so the stem,
             // which continues the vein's line down to (2.8, 21.2), stays solid.
             QPainterPath shape = leaf.subtracted(stroke(vein, 1.3 * w));
             return single(shape.united(stroke(line(QPointF(2.8, 21.2), QPointF(6.8, 17.2)), 1.9 * w)));
         }},
        {"shippingbox.fill",
         [](double w) {
             QPainterPath box =
                 softPolygon({{12, 2.6}, {20.6, 7.1}, {20.6, 16.9}, {12, 21.4}, {3.4, 16.9}, {3.4, 7.1}}, 1.6);
             QPainterPath seams = polyline({{3.4, 7.1}, {12, 11.6}, {20.6, 7.1}});
             seams.addPath(line(QPointF(12, 11.6), QPointF(12, 21.4)));
             QPainterPath tape = polyline({{7.4, 4.8}, {16, 9.3}, {16, 13.6}});
             // Flat caps end the cuts exactly at their endpoints, so the seams stop at the box's
             // corners and the tape at its end, with no rounded notch beyond.
             QPainterPath cuts = stroke(seams, 1.2 * w, Qt::FlatCap).united(stroke(tape, 1.2 * w, Qt::FlatCap));
             return single(box.subtracted(cuts));
         }},
        {"helm",
         [](double w) {
             QPointF c(12, 12);
             QPainterPath wheel = stroke(circle(c, 6.6), 1.7 * w);
             wheel = wheel.united(stroke(circle(c, 2.1), 1.5 * w));
             for (int i = 0; i < 8; ++i) {
                 double a = i * std::numbers::pi / 4;
                 QPointF d(std::cos(a), std::sin(a));
                 // Eight spokes at 45° steps run from radius 2.9 to 9.6; the knobs at 9.9 grow by
                 // √w, so at bold they scale by about 1.19 while the strokes scale by 1.42.
                 wheel = wheel.united(stroke(line(c + d * 2.9, c + d * 9.6), 1.5 * w));
                 wheel = wheel.united(circle(c + d * 9.9, 1.35 * std::sqrt(w)));
             }
             return single(wheel);
         }},
        {"cylinder.fill",
         [](double w) {
             // Taller than wide, with flat ellipses, so that it reads as a cylinder at row size; the
             // parts are united, as overlapping subpaths of one path would cancel where they overlap.
             constexpr double left = 4.5, right = 19.5, top = 5.6, bottom = 18.4, depth = 2.9;
             QPointF centre((left + right) / 2, top);
             double radius = (right - left) / 2;
             QPainterPath lid;
             lid.addEllipse(centre, radius, depth);
             QPainterPath base;
             base.addEllipse(QPointF(centre.x(), bottom), radius, depth);
             QPainterPath side;
             side.addRect(QRectF(left, top, right - left, bottom - top));
             QPainterPath body = lid.united(side).united(base);
             // The lid's front edge, a thin gap across the whole width.
             QPainterPath front(QPointF(left - 1, top));
             front.lineTo(QPointF(left, top));
             // Control points at 4/3 of the depth bring the cubic's midpoint exactly to top +
             // depth, the lid ellipse's front edge; the 1-unit lines beyond each side carry the
             // flat-capped cut past the body's outline.
             front.cubicTo(QPointF(left, top + depth * 4 / 3), QPointF(right, top + depth * 4 / 3),
                           QPointF(right, top));
             front.lineTo(QPointF(right + 1, top));
             return single(body.subtracted(stroke(front, 1.3 * w, Qt::FlatCap)));
         }},
        {"dot.radiowaves.left.and.right",
         [](double w) {
             QPointF c(12, 12);
             Shape shape;
             // With two layers the inner arcs (layer 0) light at value 0.5 and the outer arcs
             // (layer 1) at 1; the centre dot is not variable and always draws.
             shape.variableLayers = 2;
             shape.parts.push_back(Part{circle(c, 2.3)});
             // Each side is an 84° arc centred on three or nine o'clock: −42° to 42° and 138° to
             // 222°.
             QPainterPath inner = stroke(arc(c, 5.6, -42, 84), 1.9 * w);
             inner.addPath(stroke(arc(c, 5.6, 138, 84), 1.9 * w));
             QPainterPath outer = stroke(arc(c, 9.6, -42, 84), 1.9 * w);
             outer.addPath(stroke(arc(c, 9.6, 138, 84), 1.9 * w));
             shape.parts.push_back(Part{inner, 0});
             shape.parts.push_back(Part{outer, 1});
             return shape;
         }},
        {"sparkle",
         [](double) {
             QPainterPath star(QPointF(12, 1.5));
             star.quadTo(QPointF(13.3, 10.7), QPointF(21, 12));
             star.quadTo(QPointF(13.3, 13.3), QPointF(12, 22.5));
             star.quadTo(QPointF(10.7, 13.3), QPointF(3, 12));
             star.quadTo(QPointF(10.7, 10.7), QPointF(12, 1.5));
             star.closeSubpath();
             // The weight is ignored; the 0.9 stroke only rounds the four points.
             return single(star.united(stroke(star, 0.9)));
         }},
        {"circle.hexagongrid.fill",
         [](double) {
             QPointF c(12, 12);
             QPainterPath holes = circle(c, 1.55);
             for (int i = 0; i < 6; ++i) {
                 // Six holes at 30°, 90° and so on, 5.2 from the centre, plus one at the centre,
                 // punched out of a 10-radius disc.
                 double a = std::numbers::pi / 6 + i * std::numbers::pi / 3;
                 holes.addPath(circle(c + QPointF(std::cos(a), std::sin(a)) * 5.2, 1.55));
             }
             return single(circle(c, 10).subtracted(holes));
         }},
        {"stop.fill", [](double) { return single(roundedRect(QRectF(5, 5, 14, 14), 3)); }},
        {"play.fill",
         [](double) {
             return single(softPolygon({{7.5, 5}, {19.5, 12}, {7.5, 19}}, 2.6));
         }},
        {"xmark",
         [](double w) {
             QPainterPath cross = line(QPointF(6, 6), QPointF(18, 18));
             cross.addPath(line(QPointF(18, 6), QPointF(6, 18)));
             return single(stroke(cross, 2.0 * w));
         }},
        {"xmark.octagon.fill",
         [](double w) {
             QPainterPath octagon;
             for (int i = 0; i < 8; ++i) {
                 // Starting at π/8 puts an edge, not a vertex, at each side and at top and bottom;
                 // the vertices lie at radius 9.6 before the 1.4 stroke adds 0.7 and rounds them.
                 double a = std::numbers::pi / 8 + i * std::numbers::pi / 4;
                 QPointF p(12 + 9.6 * std::cos(a), 12 + 9.6 * std::sin(a));
                 if (i == 0)
                     octagon.moveTo(p);
                 else
                     octagon.lineTo(p);
             }
             octagon.closeSubpath();
             octagon = octagon.united(stroke(octagon, 1.4));
             QPainterPath cross = line(QPointF(8.2, 8.2), QPointF(15.8, 15.8));
             cross.addPath(line(QPointF(15.8, 8.2), QPointF(8.2, 15.8)));
             return single(octagon.subtracted(stroke(cross, 2.1 * w)));
         }},
        {"stop.circle",
         [](double w) {
             QPainterPath ring = stroke(circle(QPointF(12, 12), 9.4), 1.7 * w);
             return single(ring.united(roundedRect(QRectF(8.6, 8.6, 6.8, 6.8), 1.4)));
         }},
        {"arrow.uturn.backward",
         [](double w) {
             QPainterPath shaft(QPointF(4.5, 8));
             shaft.lineTo(14, 8);
             // The rectangle is a radius-5 circle about (14, 13); from its top at (14, 8) the
             // −180° sweep turns clockwise on screen through (19, 13) to (14, 18), and the line
             // then runs left to x 9.
             shaft.arcTo(QRectF(9, 8, 10, 10), 90, -180);
             shaft.lineTo(9, 18);
             QPainterPath head = polyline({{8.6, 3.9}, {4.5, 8}, {8.6, 12.1}});
             return single(stroke(shaft, 1.9 * w).united(stroke(head, 1.9 * w)));
         }},
        {"square.stack.3d.up.fill",
         [](double w) {
             QPainterPath top = softPolygon({{12, 2.8}, {20.6, 7.4}, {12, 12}, {3.4, 7.4}}, 1.4);
             QPainterPath layers = stroke(polyline({{3.6, 11.6}, {12, 16.1}, {20.4, 11.6}}), 1.9 * w);
             layers.addPath(stroke(polyline({{3.6, 15.9}, {12, 20.4}, {20.4, 15.9}}), 1.9 * w));
             return single(top.united(layers));
         }},
        {"square", [](double w) { return single(stroke(roundedRect(QRectF(4, 4, 16, 16), 3.5), 1.7 * w)); }},
        {"checkmark.square.fill",
         [](double w) {
             QPainterPath check = polyline({{7.6, 12.4}, {10.7, 15.5}, {16.6, 8.6}});
             return single(roundedRect(QRectF(3.5, 3.5, 17, 17), 3.8).subtracted(stroke(check, 2.2 * w)));
         }},
        {"rectangle.split.2x1",
         [](double w) {
             QPainterPath frame = roundedRect(QRectF(2.5, 5, 19, 14), 3);
             frame.addPath(line(QPointF(12, 5), QPointF(12, 19)));
             return single(stroke(frame, 1.7 * w, Qt::FlatCap));
         }},
        {"rectangle.portrait.split.2x1",
         [](double w) {
             QPainterPath frame = roundedRect(QRectF(5, 2.5, 14, 19), 3);
             frame.addPath(line(QPointF(5, 12), QPointF(19, 12)));
             return single(stroke(frame, 1.7 * w, Qt::FlatCap));
         }},
        {"plus",
         [](double w) {
             QPainterPath cross = line(QPointF(12, 4.5), QPointF(12, 19.5));
             cross.addPath(line(QPointF(4.5, 12), QPointF(19.5, 12)));
             return single(stroke(cross, 2.0 * w));
         }},
        {"minus", [](double w) { return single(stroke(line(QPointF(4.5, 12), QPointF(19.5, 12)), 2.0 * w)); }},
        {"pin",
         [](double w) {
             QPainterPath shape = stroke(polyline(pinHead, true), 1.5 * w);
             return single(shape.united(stroke(pinStem(), 1.5 * w)));
         }},
        {"pin.fill", [](double w) { return single(softPolygon(pinHead, 1.4).united(stroke(pinStem(), 1.5 * w))); }},
        {"link",
         [](double w) {
             auto link = [&](QPointF centre) {
                 QPainterPath stadium = roundedRect(QRectF(-6, -3.1, 12, 6.2), 3.1);
                 QTransform turn;
                 turn.translate(centre.x(), centre.y());
                 turn.rotate(-45);
                 // A 12 × 6.2 stadium centred on the origin is turned −45°, so its long axis
                 // points up and to the right on screen, then moved to its centre; the two centres
                 // lie about 9.3 apart along that diagonal, less than the 12-unit length, so the
                 // links overlap.
                 return stroke(turn.map(stadium), 1.9 * w);
             };
             return single(link(QPointF(8.7, 15.3)).united(link(QPointF(15.3, 8.7))));
         }},
        {"folder",
         [](double w) {
             // The outline draws the folder and a flat-capped line across it at y 9.2; the filled
             // variant below instead cuts a thin gap, its line running from 2 to 22, past both
             // sides of the body, so the cut goes all the way through.
             QPainterPath shape = stroke(folder(2.8, 4.6, 21.2, 19.4, 1.6), 1.6 * w);
             return single(shape.united(stroke(line(QPointF(2.8, 9.2), QPointF(21.2, 9.2)), 1.4 * w, Qt::FlatCap)));
         }},
        {"folder.fill",
         [](double w) {
             return single(folder(2.6, 4.4, 21.4, 19.6, 1.8)
                               .subtracted(stroke(line(QPointF(2, 8.9), QPointF(22, 8.9)), 1.1 * w, Qt::FlatCap)));
         }},
        {"exclamationmark.circle.fill",
         [](double w) {
             return single(circle(QPointF(12, 12), 10).subtracted(exclamation(QPointF(12, 6.6), 6.4, 2.3 * w, 1.35)));
         }},
        {"exclamationmark.bubble",
         [](double w) {
             QPainterPath bubble = roundedRect(QRectF(3, 3.5, 18, 13.5), 4);
             // The tail is united with the bubble before stroking, so the stroke follows one
             // outline with no seam where they meet.
             bubble = bubble.united(polyline({{6.5, 15}, {6.5, 21}, {12.5, 16}}, true));
             QPainterPath shape = stroke(bubble, 1.6 * w);
             return single(shape.united(exclamation(QPointF(12, 6.6), 3.6, 2.0 * w, 1.2)));
         }},
        {"exclamationmark.bubble.fill",
         [](double w) {
             QPainterPath bubble = roundedRect(QRectF(2.5, 3, 19, 14.5), 4.2);
             bubble = bubble.united(softPolygon({{6.5, 15}, {6.2, 21.2}, {12.6, 16}}, 1));
             return single(bubble.subtracted(exclamation(QPointF(12, 6.4), 3.8, 2.1 * w, 1.25)));
         }},
        {"ellipsis",
         [](double w) {
             // The dots grow by √w like the helm's knobs, so weight changes them less than it
             // changes the strokes.
             double r = 1.55 * std::sqrt(w);
             QPainterPath dots = circle(QPointF(5, 12), r);
             dots.addPath(circle(QPointF(12, 12), r));
             dots.addPath(circle(QPointF(19, 12), r));
             return single(dots);
         }},
        {"doc.on.doc",
         [](double w) {
             QRectF back(8.4, 2.6, 11.2, 14);
             QRectF front(4.4, 7.2, 11.2, 14);
             QPainterPath backOutline = stroke(roundedRect(back, 2.2), 1.6 * w);
             // The front's rectangle, enlarged by 1.6 on every side, is cut from the back outline;
             // the front's own stroke reaches only 0.8 past it at regular weight, leaving a gap of
             // about 0.8 between the two.
             QPainterPath frontFill = roundedRect(front.adjusted(-1.6, -1.6, 1.6, 1.6), 3.4);
             return single(backOutline.subtracted(frontFill).united(stroke(roundedRect(front, 2.2), 1.6 * w)));
         }},
        {"chevron.right",
         [](double w) {
             return single(stroke(polyline({{9, 4.8}, {16.2, 12}, {9, 19.2}}), 2.1 * w));
         }},
        {"terminal",
         [](double w) {
             QPainterPath frame = stroke(roundedRect(QRectF(2.6, 4, 18.8, 16), 3), 1.6 * w);
             QPainterPath prompt = polyline({{6.6, 8.8}, {9.8, 12}, {6.6, 15.2}});
             prompt.addPath(line(QPointF(11.6, 15.2), QPointF(16.4, 15.2)));
             return single(frame.united(stroke(prompt, 1.6 * w)));
         }},
        {"safari",
         [](double w) {
             QPointF c(12, 12);
             QPainterPath ring = stroke(circle(c, 9.4), 1.6 * w);
             QPainterPath needle = polyline({{16.6, 7.4}, {13.5, 13.5}, {7.4, 16.6}, {10.5, 10.5}}, true);
             // The needle is a filled quadrilateral through the centre, with a 1-unit hole punched
             // in its middle.
             return single(ring.united(needle).subtracted(circle(c, 1.0)));
         }},
        {"macwindow",
         [](double w) {
             QPainterPath frame = roundedRect(QRectF(2.6, 3.6, 18.8, 16.8), 3);
             frame.addPath(line(QPointF(2.6, 8.2), QPointF(21.4, 8.2)));
             return single(stroke(frame, 1.6 * w, Qt::FlatCap));
         }},
    };
    return table;
}

const Shape* shape(std::string_view name, Weight weight) {
    // Keyed by name and weight, with no entry ever removed; the returned pointer stays valid
    // because std::map nodes do not move when others are added.
    static std::map<std::pair<std::string, Weight>, Shape, std::less<>> cache;
    auto key = std::make_pair(std::string(name), weight);
    if (auto found = cache.find(key); found != cache.end()) return &found->second;
    auto builder = builders().find(name);
    // Unknown names are not cached and give null, which paint treats as nothing to draw.
    if (builder == builders().end()) return nullptr;
    return &cache.emplace(key, builder->second(weightFactor(weight))).first->second;
}

bool variableLayerLit(int layer, int layers, double value) {
    // Layer k of n lights once the value reaches (k + 1) / n.
    return value + 1e-9 >= double(layer + 1) / layers;
}

} // namespace

bool exists(std::string_view name) { return builders().contains(name); }

// Sorted by name, as the map is; the views point into the static table's keys, so they stay valid.
std::vector<std::string_view> names() {
    std::vector<std::string_view> result;
    for (const auto& [name, builder] : builders()) result.push_back(name);
    return result;
}

// A 14-point symbol is 14 × 1.3 = 18.2 units on a side.
double boxSide(double pointSize) { return pointSize * boxPerPoint; }

void paint(QPainter& painter, std::string_view name, QPointF centre, double pointSize, const QColor& colour,
           const Variant& variant) {
    const Shape* found = shape(name, variant.weight);
    if (!found) return;
    double scale = boxSide(pointSize) / designBox;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.translate(centre);
    painter.scale(scale, scale);
    // Composed, these send a design point p to centre + (p − 12) × scale; at 14 points the scale
    // is 18.2 / 24 ≈ 0.758.
    painter.translate(-designBox / 2, -designBox / 2);
    for (const auto& part : found->parts) {
        QColor fill = colour;
        // With a value, an unlit layer is dimmed to a quarter of the colour's alpha or, under
        // variableLayersOnly, left out. Under variableLayersOnly the fixed parts are left out too,
        // and with no value the variable parts as well.
        if (part.variableLayer >= 0 && variant.variableValue) {
            bool lit = variableLayerLit(part.variableLayer, found->variableLayers, *variant.variableValue);
            if (!lit && variant.variableLayersOnly) continue;
            if (!lit) fill.setAlphaF(fill.alphaF() * unlitVariableOpacity);
        } else if (variant.variableLayersOnly) {
            continue;
        }
        painter.setBrush(fill);
        painter.drawPath(part.path);
    }
    painter.restore();
}

QImage image(std::string_view name, double pointSize, const QColor& colour, double pixelRatio, const Variant& variant) {
    // Unknown names give a null image, which icon leaves out.
    if (!exists(name)) return {};
    struct Key {
        std::string name;
        double pointSize;
        QRgb colour;
        double pixelRatio;
        Variant variant;
        // Compares Variant field by field, so Variant needs no ordering of its own; the colour is
        // compared as its RGBA value.
        bool operator<(const Key& other) const {
            return std::tie(name, pointSize, colour, pixelRatio, variant.weight, variant.variableValue,
                            variant.variableLayersOnly) <
                   std::tie(other.name, other.pointSize, other.colour, other.pixelRatio, other.variant.weight,
                            other.variant.variableValue, other.variant.variableLayersOnly);
        }
    };
    static std::map<Key, QImage> cache;
    Key key{std::string(name), pointSize, colour.rgba(), pixelRatio, variant};
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    if (cache.size() > 512) cache.clear(); // a bound, should the caller's colours vary freely

    double side = boxSide(pointSize);
    // The side in pixels rounds up: 14 points at ratio 2 gives ceil(36.4) = 37, and the symbol is
    // centred on the whole image at 37 / 2 / 2 = 9.25 logical units.
    int pixels = std::max(1, int(std::ceil(side * pixelRatio)));
    QImage result(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    result.setDevicePixelRatio(pixelRatio);
    {
        // The painter is scoped so that it ends before the image is copied into the cache and
        // returned.
        QPainter painter(&result);
        paint(painter, name, QPointF(pixels / pixelRatio / 2, pixels / pixelRatio / 2), pointSize, colour, variant);
    }
    cache.emplace(key, result);
    return result;
}

QIcon icon(std::string_view name, double pointSize, const QColor& colour, Weight weight) {
    QIcon result;
    // The 1× and 2× renderings are added with their pixel ratios; an unknown name leaves the icon
    // empty.
    for (double ratio : {1.0, 2.0}) {
        QImage picture = image(name, pointSize, colour, ratio, Variant{weight, std::nullopt, false});
        if (!picture.isNull()) result.addPixmap(QPixmap::fromImage(picture));
    }
    return result;
}

} // namespace ruvo::Symbols
