#pragma once

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <utility>
#include <vector>

class QPainter;
class QWidget;

namespace ruvo {

// The time base of the animations the views model themselves (the glyphs): a monotonic clock in
// seconds, a source of random cycle offsets, and one frame tick shared by every animating view.
// The tick runs only while some view has asked for frames, so nothing polls while every
// animating view is hidden or at rest, and only as often as the fastest of them needs. Ticks fall on a
// grid counted from the clock's zero, so views that move at a rate dividing the tick's repaint on the same
// ticks, and views that move alike show alike frames. Tests and renders use a manual timeline and move
// its time themselves.
class AnimationTimeline : public QObject {
    Q_OBJECT
public:
    using Random = std::function<double()>; // uniform in [0, 1)

    static constexpr int defaultFramesPerSecond = 60;

    // The steady clock, random offsets and a tick of up to about 60 frames a second.
    explicit AnimationTimeline(QObject* parent = nullptr);
    // A timeline whose time stands still until `setTime`/`advance`, with seeded offsets;
    // it never ticks by itself.
    static AnimationTimeline* manual(double start = 0, unsigned seed = 1, QObject* parent = nullptr);

    double now() const;
    // The time a frame shows: the instant of the tick's grid nearest `now()`, and while a tick is delivered and its
    // frames painted, the one that tick stands for (a tick comes a little after it); on a manual timeline, and
    // while nothing asks for frames, `now()`.
    double frameTime() const;
    double random();

    // A view asks for frames while it animates, at the rate its motion needs, and stops asking when it
    // hides or comes to rest. Every client sees every tick; the tick follows the highest rate asked for.
    void requestFrames(const QObject* client, int framesPerSecond = defaultFramesPerSecond);
    void releaseFrames(const QObject* client);
    std::size_t frameClientCount() const { return clients_.size(); }
    // The rate of the tick now: the highest asked for, 0 when no one asks.
    int framesPerSecond() const;

    // Manual timelines only: set or move the time and deliver one frame.
    void setTime(double seconds);
    void advance(double seconds);

    // Repaints `rect` of `view` for the frame being delivered. On a running tick the rectangles of one window
    // are painted together as soon as every client has seen the frame, without a trip through the event loop;
    // otherwise it is an ordinary update.
    void repaintOnFrame(QWidget* view, const QRect& rect);
    // Draws `rect` of `view` for the frame being delivered straight into its window's stored pixels, without
    // painting the widgets around it, and shows it with the window's other changes of the tick. `draw` gets a
    // painter on those pixels, in the window's coordinates, and must set every pixel of the rectangle (at
    // `origin`, where the view lies in its window). When the window cannot take it (not shown, or the area
    // overlaps what is repainted or drawn anyway), `draw` is not called and the area is repainted instead.
    // Outside a running tick it is an ordinary update.
    using Draw = std::function<void(QPainter& painter)>;
    void drawOnFrame(QWidget* view, const QRect& rect, QPoint origin, Draw draw);

    // Runs `action` once when `seconds` have passed on this timeline: on a timer on the steady clock, or as soon as
    // a manual timeline's time reaches it. The returned object is a child of `context` and lives until the action
    // has run; deleting it, or `context`, cancels the action.
    QObject* after(double seconds, QObject* context, std::function<void()> action);

signals:
    void frame();

private:
    AnimationTimeline(bool manual, double start, unsigned seed, QObject* parent);
    void updateTimer();
    // Arms the timer for the next instant of the grid.
    void scheduleTick();
    void tick();

    bool manual_;
    double manualTime_;
    std::mt19937 generator_;
    std::map<const QObject*, int> clients_; // with the rate each asked for
    int tickRate_ = 0;                      // the rate the timer is armed for, 0 while stopped
    QTimer timer_;
    bool delivering_ = false;
    std::optional<double> tickTime_; // the instant the tick being delivered and shown stands for
    // What the frame being delivered repaints and draws, per window, in the window's coordinates.
    struct Direct {
        QPointer<QWidget> view;
        QRect area;
        Draw draw;
    };
    struct WindowFrame {
        QPointer<QWidget> window;
        QRegion repaint;
        std::vector<Direct> direct;
    };
    WindowFrame& frameOf(QWidget* window);
    static void show(WindowFrame& frame);
    std::vector<WindowFrame> windows_;
};

} // namespace ruvo
