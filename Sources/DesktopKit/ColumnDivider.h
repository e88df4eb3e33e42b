#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace ruvo {

// A vertical line 1 wide, as tall as its place: the primary colour at the given opacity, so that it follows the
// palette, or a colour of its own at that opacity. It stands between the popover's columns, between a session's
// facts and its subagents, and between the widget's columns.
class ColumnDivider : public QWidget {
    Q_OBJECT
public:
    explicit ColumnDivider(double opacity, QWidget* parent = nullptr);

    // Drawn in this colour, whatever the palette.
    void setColour(QColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double opacity_;
    std::optional<QColor> colour_;
};

} // namespace ruvo
