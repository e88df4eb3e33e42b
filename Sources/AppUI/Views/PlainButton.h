#pragma once

#include "AppUI/Support/ViewTextLine.h"
#include "Drawing/Symbols.h"

#include <QAbstractButton>

#include <optional>
#include <string>

namespace ruvo {

// A button drawn as its label alone, the way link, plain and borderless buttons look: an optional
// symbol of the icon set and an optional title, in one of the shared text tones. The title is plain
// text. It dims while pressed; link buttons show the pointing hand.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    using Tone = ViewTextLine::Tone;

    PlainButton(const QString& title, const QFont& font, Tone tone, QWidget* parent = nullptr);

    // The symbol before the title, at the font's size unless a point size is given.
    void setSymbol(const std::string& name, double pointSize = 0, Symbols::Weight weight = Symbols::Weight::regular);
    const std::string& symbol() const { return symbol_; }
    void setTitle(const QString& title);
    QString title() const { return title_; }
    void setTone(Tone tone);
    QFont textFont() const { return font_; }
    // A link: accent colour and the pointing hand.
    void setLinkStyle(bool link);
    // A colour of its own in place of the tone (the system red of a forced stop); none goes back to the tone.
    void setColour(std::optional<QColor> colour);
    // The symbol turned about its centre, in degrees.
    void setRotation(double degrees);
    double rotation() const { return rotation_; }
    // The whole button's opacity while it fades; below one half it takes no clicks.
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

    QColor colour() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    double symbolSize() const;
    // The title; without one, the help text, as a symbol alone says nothing to assistive technologies. A name the
    // view gives the button itself stays.
    void applyAccessibleName();

    QString title_;
    QFont font_;
    Tone tone_;
    std::string symbol_;
    double symbolPointSize_ = 0;
    Symbols::Weight symbolWeight_ = Symbols::Weight::regular;
    std::optional<QColor> colour_;
    double rotation_ = 0;
    double opacity_ = 1;
    QString derivedName_;
};

} // namespace ruvo
