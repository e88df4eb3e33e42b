#pragma once

#include "AppUI/Support/Symbols.h"

#include <QAbstractButton>

#include <string>

namespace ruvo {

// A button without bezel or background: a symbol and a label side by side in one colour, the whole
// rectangle taking clicks, dimmed while pressed. The label is plain text; "&" is never a mnemonic.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Tone { primary, secondary, tertiary, accent, red };

    explicit PlainButton(QWidget* parent = nullptr);

    void setSymbol(std::string name, double pointSize, Symbols::Weight weight = Symbols::Weight::regular);
    const std::string& symbol() const { return symbol_; }
    void setLabel(const QString& label, double pixelSize, QFont::Weight weight = QFont::Normal);
    const QString& label() const { return label_; }
    void setTone(Tone tone);
    Tone tone() const { return tone_; }
    // A frame of fixed size, the content centred in it; an empty size sizes the button to its content.
    void setFrameSize(QSize size);
    // The symbol turned about its centre, in degrees.
    void setRotation(double degrees);
    double rotation() const { return rotation_; }
    // The whole button's opacity; a fading button takes no clicks below 0.5.
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

    QColor colour() const;
    QFont labelFont() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The system's red for this palette.
    static QColor red(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QSize contentSize() const;

    std::string symbol_;
    double symbolSize_ = 11;
    Symbols::Weight symbolWeight_ = Symbols::Weight::regular;
    QString label_;
    double labelSize_ = 11;
    QFont::Weight labelWeight_ = QFont::Normal;
    Tone tone_ = Tone::secondary;
    QSize frameSize_;
    double rotation_ = 0;
    double opacity_ = 1;
};

} // namespace ruvo
