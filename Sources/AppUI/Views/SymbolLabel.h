#pragma once

#include "AppUI/Support/ViewTextLine.h"
#include "Drawing/Symbols.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>

class QPainter;

namespace ruvo {

class ViewEnvironment;
class ContentTransition;

// One symbol of the icon set standing alone in a square of its box side: in one of the text tones,
// or in a colour of its own.
class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(const std::string& name, double pointSize, ViewTextLine::Tone tone,
                Symbols::Weight weight = Symbols::Weight::regular, QWidget* parent = nullptr);

    const std::string& name() const { return name_; }
    // A new name replaces the symbol; after `setReplaceTransition` the old one shrinks and fades out
    // while the new one grows from small and fades in, briefly, on the environment's clock.
    void setName(const std::string& name);
    void setReplaceTransition(const ViewEnvironment& environment);
    bool isReplacing() const;
    void setTone(ViewTextLine::Tone tone);
    // A colour of its own in place of the tone; none goes back to the tone.
    void setColour(std::optional<QColor> colour);
    // A side larger than the symbol's box, the symbol centred.
    void setFrameSide(int side);
    QColor colour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintSymbol(QPainter& painter, const std::string& name, const QColor& colour, double scale, double opacity);

    std::string name_;
    std::string leaving_;
    QColor leavingColour_;
    ContentTransition* replace_ = nullptr;
    double pointSize_;
    ViewTextLine::Tone tone_;
    Symbols::Weight weight_;
    std::optional<QColor> colour_;
    int frameSide_ = 0;
};

} // namespace ruvo
