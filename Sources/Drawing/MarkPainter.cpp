/*
 * Turns the mark's geometry into Qt paths and a tray icon. starPath replays the star's elements
 * into a QPainterPath. shape unites it with its round-joined stroke, cuts the hole and adds the
 * dot when running, and draw fills that with the painter's brush. MarkEngine goes through draw for
 * every size and mode Qt asks for and reads the application palette at paint time, so its colour
 * follows the palette without the icon being rebuilt.
 */
#include "Drawing/MarkPainter.h"

#include "Drawing/RuvoMark.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPalette>

namespace ruvo::MarkPainter {
namespace {

// Both conversions copy the four numbers unchanged; RuvoMark uses only the width and centre, so a
// rectangle that is not square gets a mark sized by its width.
RuvoMark::Rect markRect(const QRectF& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

QRectF qtRect(const RuvoMark::Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

QPainterPath starPath(const QRectF& rect) {
    QPainterPath path;
    for (const auto& element : RuvoMark::starPath(markRect(rect)).elements) {
        switch (element.kind) {
        case RuvoMark::Path::Kind::move: path.moveTo(element.to.x, element.to.y); break;
        case RuvoMark::Path::Kind::cubic:
            path.cubicTo(element.control1.x, element.control1.y, element.control2.x, element.control2.y, element.to.x,
                         element.to.y);
            break;
        case RuvoMark::Path::Kind::close: path.closeSubpath(); break;
        }
    }
    return path;
}

// Paints the mark anew for every size and state the tray asks for, like a drawing handler.
class MarkEngine final : public QIconEngine {
public:
    explicit MarkEngine(bool running) : running_(running) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour(mode));
        // The mark is laid out for a square: the largest one centred in the rectangle.
        double side = std::min(rect.width(), rect.height());
        // A 24 × 18 rectangle gives an 18-sided square starting (24 − 18) / 2 = 3 pixels in from
        // the left edge.
        QRectF square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        draw(*painter, square, running_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // Cleared first, because the fill covers only the shape and the rest must stay transparent
        // for the icon's alpha to carry it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(), size), mode, state);
        painter.end();
        return QPixmap::fromImage(std::move(image));
    }

    // The copy keeps the running flag, so a copied icon draws the same state.
    QIconEngine* clone() const override { return new MarkEngine(running_); }
    QString key() const override { return QStringLiteral("ruvo-mark"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        // Here size is the namespace's 18, the size the mark is laid out for, listed among the
        // common tray sizes.
        return {QSize(16, 16), QSize(size, size), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    }

private:
    // Like a template image: the text colour, the highlighted text colour on a highlight.
    static QColor colour(QIcon::Mode mode) {
        QPalette palette = QGuiApplication::palette();
        // Selected uses highlighted text; Disabled reads the disabled group and every other mode
        // reads the active group.
        if (mode == QIcon::Selected) return palette.color(QPalette::Active, QPalette::HighlightedText);
        auto group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        return palette.color(group, QPalette::WindowText);
    }

    bool running_;
};

} // namespace

QIcon icon(bool running) {
    QIcon icon(new MarkEngine(running));
    // Qt's word for a template image: desktops that tint tray icons may recolour it.
    icon.setIsMask(true);
    return icon;
}

QPainterPath shape(const QRectF& rect, bool running) {
    RuvoMark::Rect mark = markRect(rect);
    QPainterPath star = starPath(rect);
    QPainterPathStroker stroker;
    stroker.setWidth(RuvoMark::strokeWidth(mark));
    stroker.setJoinStyle(Qt::RoundJoin);
    // Uniting with the stroke outline grows the star by half the stroke width and rounds its tips,
    // which starPath allows for by pulling the tips in half a stroke; the hole is then cut from
    // the grown shape.
    QPainterPath filled = star.united(stroker.createStroke(star));
    QPainterPath hole;
    hole.addEllipse(qtRect(RuvoMark::holeRect(mark)));
    QPainterPath result = filled.subtracted(hole);
    if (running) {
        QPainterPath dot;
        dot.addEllipse(qtRect(RuvoMark::sphereRect(mark)));
        // The dot is added after the hole is cut, so it sits inside the hole with a ring of the
        // hole's edge left empty around it.
        result = result.united(dot);
    }
    return result;
}

void draw(QPainter& painter, const QRectF& rect, bool running) {
    if (!painter.isActive()) return;
    painter.fillPath(shape(rect, running), painter.brush());
}

} // namespace ruvo::MarkPainter
