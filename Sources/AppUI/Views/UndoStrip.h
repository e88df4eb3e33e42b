#pragma once

#include "AppUI/Views/AnimatedValue.h"
#include "AppUI/Views/UndoBar.h"

#include <QPointer>
#include <QWidget>

namespace ruvo {

class ViewContext;

// Where a container shows the undo bar while the model has an undo notice: as tall as the part of the bar that has
// come in, which it moves up from below its bottom edge while fading it in, on a spring (at once without motion).
class UndoStrip : public QWidget {
    Q_OBJECT
public:
    explicit UndoStrip(ViewContext& context, QWidget* parent = nullptr);

    UndoBar* bar() const { return bar_; }
    // How far the bar has come in: 0 gone, 1 in place.
    double reveal() const { return reveal_.value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void place();

    ViewContext& context_;
    QPointer<UndoBar> bar_;
    AnimatedValue reveal_;
};

} // namespace ruvo
