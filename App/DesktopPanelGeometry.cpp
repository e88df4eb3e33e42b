/*
 * Pure geometry helpers for the panel. A frame is stored as "{{x, y}, {w, h}}" text, written with
 * `number` and read back with `Reader`. Placement picks a screen, then fits the stored frame or
 * the default frame into its visible area. `toggle` and `resized` reuse the same clamps. The
 * resize zones are a per-point test, which `edgeRegion` turns into a pixel region row by row.
 */
#include "App/DesktopPanelGeometry.h"

#include <QRegion>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace ruvo::DesktopPanelGeometry {
namespace {

std::string number(double value) {
    // Positional, the shortest that reads back the same.
    char buffer[1024];
    // Any finite double fits the buffer in fixed notation: the largest takes 309 integer digits.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc()) return "0";
    return std::string(buffer, end);
}

// A cursor over the text of a frame.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    void skipSpaces() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n')) ++at_;
    }
    bool expect(char c) {
        skipSpaces();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    // On failure the cursor stays where it was. A leading '-' is accepted.
    std::optional<double> number() {
        skipSpaces();
        // from_chars takes no leading '+'; "inf" and "nan" are refused below.
        double value = 0;
        auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), value);
        if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
        at_ = size_t(end - text_.data());
        return value;
    }
    // Trailing spaces, tabs and newlines still count as the end.
    bool atEnd() {
        skipSpaces();
        return at_ == text_.size();
    }

private:
    std::string_view text_;
    size_t at_ = 0;
};

} // namespace

double rounded(double value) { return std::round(value); }

// For example, a visible width of 1920 gives 0.52 × 1920 = 998.4, so the maximum width is 998.
QSizeF maximumSize(const QRectF& visible) { return {rounded(0.52 * visible.width()), visible.height()}; }

// For example, the visible area (0, 0, 1920, 1080) gives width 499 and height 864, so x = 1920 −
// 499 − 20 = 1401 and y = 540 − 432 = 108.
QRectF defaultFrame(const QRectF& visible) {
    double width = rounded(0.26 * visible.width());
    double height = rounded(0.8 * visible.height());
    return {visible.right() - width - rightInset, visible.center().y() - height / 2, width, height};
}

QRectF fitted(const QRectF& frame, const QRectF& visible, const QSizeF& maxSize) {
    // The size is clamped first; a minimum above the maximum loses to the maximum.
    double width = std::min(std::max(frame.width(), minimumWidth), maxSize.width());
    double height = std::min(std::max(frame.height(), minimumHeight), maxSize.height());
    // When the panel is wider than the visible area, the right edge is kept inside and the left
    // edge overflows.
    double x = std::min(std::max(frame.left(), visible.left()), visible.right() - width);
    // The bottom edge is the one kept, and the top edge wins over it.
    double bottom = std::max(std::min(frame.bottom(), visible.bottom()), visible.top() + height);
    return {x, bottom - height, width, height};
}

std::optional<size_t> screenFor(const std::optional<QRectF>& frame, const std::vector<Screen>& screens,
                                std::optional<size_t> main) {
    if (screens.empty()) return std::nullopt;
    if (frame && !frame->isEmpty()) {
        for (size_t i = 0; i < screens.size(); ++i)
            if (screens[i].frame.intersects(*frame)) return i;
    }
    // A `main` index that is out of range is ignored.
    if (main && *main < screens.size()) return main;
    return size_t(0);
}

QString frameText(const QRectF& frame) {
    std::string text = "{{" + number(frame.x()) + ", " + number(frame.y()) + "}, {" + number(frame.width()) + ", " +
                       number(frame.height()) + "}}";
    return QString::fromStdString(text);
}

// Whitespace may come between tokens. For "{{10, 20}, {300, 400}}", each pass reads a number and
// then a ',' or a '}', and the second pass also reads the ',' between the pairs. Negative
// positions and zero sizes are accepted.
std::optional<QRectF> frameFromText(const QString& text) {
    std::string bytes = text.toStdString();
    Reader reader(bytes);
    double values[4];
    if (!reader.expect('{') || !reader.expect('{')) return std::nullopt;
    for (int i = 0; i < 4; ++i) {
        if (i == 2 && (!reader.expect('{'))) return std::nullopt;
        auto value = reader.number();
        if (!value) return std::nullopt;
        values[i] = *value;
        char after = (i == 0 || i == 2) ? ',' : '}';
        if (!reader.expect(after)) return std::nullopt;
        if (i == 1 && !reader.expect(',')) return std::nullopt;
    }
    if (!reader.expect('}') || !reader.atEnd()) return std::nullopt;
    if (values[2] < 0 || values[3] < 0) return std::nullopt;
    return QRectF(values[0], values[1], values[2], values[3]);
}

// A frame that does not parse becomes an empty rectangle. `screenFor` skips empty rectangles, so
// the main screen is chosen, and `fitted` grows the rectangle to the minimum size, left at the
// visible left and bottom at the visible bottom.
std::optional<QRectF> storedFrame(const std::optional<QString>& text, const std::vector<Screen>& screens,
                                  std::optional<size_t> main) {
    if (!text) return std::nullopt;
    if (auto frame = frameFromText(*text)) return frame;
    if (screens.empty()) return QRectF();
    const QRectF& origin = screens[main && *main < screens.size() ? *main : 0].frame;
    return QRectF(origin.left(), origin.bottom(), 0, 0);
}

std::optional<Placement> place(const std::optional<QRectF>& stored, const std::vector<Screen>& screens,
                               std::optional<size_t> main) {
    auto screen = screenFor(stored, screens, main);
    if (!screen) return std::nullopt;
    const QRectF& visible = screens[*screen].visible;
    QSizeF maxSize = maximumSize(visible);
    QRectF frame = stored ? *stored : defaultFrame(visible);
    return Placement{fitted(frame, visible, maxSize), maxSize, *screen};
}

// A frame at least 520 wide counts as wide. For example, with a visible area from 0 to 1920 and a
// frame at x 1400, 300 wide, the centre 1550 lies right of 960. Going wide to 998 keeps the right
// edge 1700, so x = 702 before fitting.
Toggle toggle(const QRectF& frame, const QRectF& visible, const QSizeF& maxSize,
              std::optional<double> storedNarrowWidth) {
    Toggle result;
    double width = 0;
    if (frame.width() >= wideThreshold) {
        width = storedNarrowWidth && *storedNarrowWidth > 0 ? *storedNarrowWidth : rounded(0.26 * visible.width());
    } else {
        result.goesWide = true;
        result.narrowWidthToStore = frame.width();
        width = maxSize.width();
    }
    result.rightEdgeStays = frame.center().x() > visible.center().x();
    double x = result.rightEdgeStays ? frame.right() - width : frame.left();
    result.frame = fitted(QRectF(x, frame.top(), width, frame.height()), visible, maxSize);
    return result;
}

Edges edgesAt(const QPointF& point, const QSizeF& size) {
    const double x = point.x(), y = point.y(), w = size.width(), h = size.height();
    // `dx` and `dy` are the distances to the nearest vertical and horizontal edges.
    const double dx = std::min(x, w - x), dy = std::min(y, h - y);
    // A corner point lies within 22 of both edges, and either within the 14 square or outside the
    // circle of radius 12 around (22, 22). For example, (18, 18) gives hypot(−4, −4) ≈ 5.7, so it
    // is not a corner, while (20, 5) gives ≈ 17.1, so it is the top-left corner.
    bool corner =
        dx < cornerZone && dy < cornerZone &&
        ((dx < cornerSquare && dy < cornerSquare) || std::hypot(dx - cornerZone, dy - cornerZone) > cornerNotch);
    if (corner) {
        bool left = x < w - x;
        bool top = y < h - y;
        // Exactly one horizontal and one vertical edge; a point exactly in the middle counts as
        // right or bottom.
        return {left, !left, top, !top};
    }
    return {x<edgeZone, x> w - edgeZone, y<edgeZone, y> h - edgeZone};
}

QRegion edgeRegion(const QSize& size) {
    const int w = size.width(), h = size.height();
    std::vector<QRect> rects;
    auto scanRow = [&](int row) {
        int start = -1;
        // The loop runs to `w` inclusive, so a run that reaches the right border is closed.
        for (int column = 0; column <= w; ++column) {
            bool inside = column < w && edgesAt({column + 0.5, row + 0.5}, QSizeF(size)).any();
            if (inside && start < 0) start = column;
            if (!inside && start >= 0) {
                rects.emplace_back(start, row, column - start, 1);
                start = -1;
            }
        }
    };
    // The rows within the corner band at the top and at the bottom are scanned pixel by pixel, at
    // pixel centres.
    const int band = int(cornerZone);
    int row = 0;
    for (; row < std::min(band, h); ++row) scanRow(row);
    const int middleEnd = h - band;
    if (middleEnd > row) {
        // Between the corners only the side strips count, alike on every row.
        const int strip = int(edgeZone);
        rects.emplace_back(0, row, std::min(strip, w), middleEnd - row);
        // The right strip is skipped when it would overlap the left one.
        if (w > 2 * strip) rects.emplace_back(w - strip, row, strip, middleEnd - row);
        row = middleEnd;
    }
    for (; row < h; ++row) scanRow(row);
    QRegion region;
    if (!rects.empty()) region.setRects(rects.data(), int(rects.size()));
    return region;
}

QRectF resized(const QRectF& start, const Edges& edges, const QPointF& delta, const QSizeF& minSize,
               const QSizeF& maxSize) {
    double width = start.width(), height = start.height();
    // When both are set, left wins over right and top wins over bottom.
    if (edges.left)
        width -= delta.x();
    else if (edges.right)
        width += delta.x();
    if (edges.top)
        height -= delta.y();
    else if (edges.bottom)
        height += delta.y();
    width = std::min(std::max(width, minSize.width()), maxSize.width());
    height = std::min(std::max(height, minSize.height()), maxSize.height());
    double x = edges.left ? start.right() - width : start.left();
    // Without the bottom edge the bottom stays.
    double y = edges.bottom ? start.top() : start.bottom() - height;
    return {x, y, width, height};
}

QRect applied(const QRectF& frame) {
    // Each component is rounded on its own, so x 10.4 and width 20.4 give 10 and 20, although the
    // right edge at 30.8 would round to 31.
    return {qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height())};
}

} // namespace ruvo::DesktopPanelGeometry
