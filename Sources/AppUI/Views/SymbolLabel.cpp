/*
 * Draws one named symbol centred in its widget, in its own colour or the colour of its tone, and,
 * once a replace transition is set, cross-fades a change of name. setName keeps the outgoing name
 * and the colour it had before taking the new one. paintEvent then draws both on the transition's
 * progress: the leaving symbol shrinks from full size toward 0.4 and fades out, while the new one
 * grows from 0.4 and fades in. With no transition, or when it does not start, the old name is
 * dropped and the new symbol draws at once.
 */
#include "AppUI/Views/SymbolLabel.h"

#include "AppUI/Support/ContentTransition.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// The replace transition: short, and the symbols never shrink to nothing.
constexpr double replaceSeconds = 0.3;
constexpr double smallestScale = 0.4;

} // namespace

SymbolLabel::SymbolLabel(const std::string& name, double pointSize, ViewTextLine::Tone tone, Symbols::Weight weight,
                         QWidget* parent)
    : QWidget(parent), name_(name), pointSize_(pointSize), tone_(tone), weight_(weight) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolLabel::setName(const std::string& name) {
    if (name == name_) return;
    // The colour that goes with the old symbol is the one it has now, before the caller's new one.
    leaving_ = name_;
    leavingColour_ = colour();
    name_ = name;
    // The leaving symbol is kept only while a transition actually starts. With no transition, or
    // when start() reports it did not start, it is cleared so nothing stale is drawn.
    if (!replace_ || !replace_->start()) leaving_.clear();
    update();
}

void SymbolLabel::setReplaceTransition(const ViewEnvironment& environment) {
    if (replace_) return;
    // Set at most once; later calls keep the first transition and its environment.
    replace_ = new ContentTransition(*this, environment, QEasingCurve(QEasingCurve::InOutCubic), replaceSeconds);
}

bool SymbolLabel::isReplacing() const { return replace_ && replace_->isRunning(); }

void SymbolLabel::setTone(ViewTextLine::Tone tone) {
    if (tone == tone_) return;
    tone_ = tone;
    update();
}

void SymbolLabel::setColour(std::optional<QColor> colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void SymbolLabel::setFrameSide(int side) {
    frameSide_ = side;
    updateGeometry();
}

QColor SymbolLabel::colour() const { return colour_ ? *colour_ : ViewTextLine::colour(tone_, palette()); }

QSize SymbolLabel::sizeHint() const {
    // The side is the larger of the frame side and the symbol's box rounded up, so a frame side of
    // 0 keeps the box's own size. A box of 13.2 with a frame side of 20 gives 20×20.
    int side = std::max(frameSide_, int(std::ceil(Symbols::boxSide(pointSize_))));
    return {side, side};
}

void SymbolLabel::paintSymbol(QPainter& painter, const std::string& name, const QColor& colour, double scale,
                              double opacity) {
    // A symbol that is fully faded or shrunk is skipped, as the new one is at progress 0.
    if (opacity <= 0 || scale <= 0) return;
    QPointF centre = QRectF(rect()).center();
    painter.save();
    painter.setOpacity(opacity);
    // Translating to the centre and then scaling keeps a shrinking symbol centred; the symbol is
    // then drawn at the origin of that moved frame.
    painter.translate(centre);
    painter.scale(scale, scale);
    Symbols::paint(painter, name, QPointF(0, 0), pointSize_, colour, Symbols::Variant{weight_, std::nullopt, false});
    painter.restore();
}

void SymbolLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isReplacing()) {
        paintSymbol(painter, name_, colour(), 1, 1);
        return;
    }
    double progress = replace_->progress();
    // At progress 0.5 the leaving symbol draws at scale 1 − 0.6 × 0.5 = 0.7 and opacity 0.5, and
    // the new one at 0.4 + 0.6 × 0.5 = 0.7 and opacity 0.5.
    paintSymbol(painter, leaving_, leavingColour_, 1 - (1 - smallestScale) * progress, 1 - progress);
    paintSymbol(painter, name_, colour(), smallestScale + (1 - smallestScale) * progress, progress);
}

} // namespace ruvo
