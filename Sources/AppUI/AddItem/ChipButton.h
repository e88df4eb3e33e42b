#pragma once

#include <QAbstractButton>

namespace ruvo {

// A script's chip under the command: its title in a capsule, filled more while selected or pressed.
class ChipButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double textSize = 11;
    static constexpr int horizontalInset = 8;
    static constexpr int verticalInset = 3;

    explicit ChipButton(const QString& title, QWidget* parent = nullptr);

    // The title as given: never a mnemonic, so a script named "a&b" binds no key.
    const QString& title() const { return title_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // The capsule's fill: primary at 0.16 selected, 0.12 pressed, 0.07 at rest.
    QColor fillColour() const;
    QColor titleColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    QString title_;
    bool selected_ = false;
};

} // namespace ruvo
