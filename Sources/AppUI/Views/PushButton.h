#pragma once

#include <QPushButton>

namespace ruvo {

// A small push button of the project's own, in place of the style's bevelled one: its title (plain
// text) on a rounded bezel in the palette's colours. The default button is filled with the accent
// colour, with white text, while it is enabled; disabled, any button keeps a plain bezel and draws its
// title in the look's disabled text colour. It takes no focus: the keys of the form it stands in act for it.
class PushButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int height = 20;
    static constexpr double textSize = 11;

    explicit PushButton(const QString& title, QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);

    // What is drawn now: the bezel's fill and the title's colour.
    QColor fillColour() const;
    QColor titleColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool showsAccent() const;
    QFont titleFont() const;

    QString title_;
};

} // namespace ruvo
