#pragma once

#include "DesktopKit/ChangeClock.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QPainter;
class QPointF;
class QVariantAnimation;
class QWidget;

namespace ruvo {

// The widget's default animation, 0.35 s ease in and out, driving one repainted change of a part: a
// progress from 0 to 1 that the part paints from. It plays only while the part is on screen; otherwise
// the change is immediate.
class WidgetMotion : public QObject, public ChangeClock {
    Q_OBJECT

public:
    static constexpr int duration = 350; // milliseconds
    // The property that names a part over the rebuilds of the widget's content, so that its change plays.
    static constexpr const char* keyProperty = "widgetMotionKey";

    explicit WidgetMotion(QWidget& part);

    // Plays from the start; false, and nothing plays, while the part is not visible.
    bool start() override;
    void finish() override;
    bool isRunning() const override;
    // Where the change is: 1 once it has ended or when it never began.
    double progress() const override { return progress_; }

    // A row that was not there before comes in from transparent; at once while it is not visible.
    static void fadeIn(QWidget& part);
    static bool isFadingIn(const QWidget& part);

    // The replace effect of a symbol: the old one shrinks and fades out while the new one grows in,
    // both about `centre`.
    static void paintReplace(QPainter& painter, double progress, QPointF centre,
                             const std::function<void(QPainter&)>& paintOld,
                             const std::function<void(QPainter&)>& paintNew);

private:
    QWidget& part_;
    QPointer<QVariantAnimation> animation_;
    double progress_ = 1;
};

} // namespace ruvo
