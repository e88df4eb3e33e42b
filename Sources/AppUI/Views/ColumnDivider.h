#pragma once

#include <QWidget>

namespace ruvo {

// A vertical line 1 wide, as tall as its place: the primary colour at the given opacity, so that it follows the
// palette. It stands between the popover's columns and between a session's facts and its subagents.
class ColumnDivider : public QWidget {
    Q_OBJECT
public:
    explicit ColumnDivider(double opacity, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double opacity_;
};

} // namespace ruvo
