/*
 * Drives the views' animations from one precise single-shot timer. The timer is re-armed after
 * each tick for the next instant of a grid at the fastest rate any client asked for, and each tick
 * is emitted as frame. While a tick is being delivered, repaintOnFrame and drawOnFrame collect
 * per-window regions and direct draws instead of posting updates. After the signal, these are
 * shown at once: drawn straight into the backing store where they overlap nothing, and repainted
 * otherwise. A manual timeline never arms the timer; setTime emits frame itself, and after's Delay
 * objects fire once its time reaches them.
 */
#include "AppUI/Support/AnimationTimeline.h"

#include <QBackingStore>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace ruvo {
namespace {

// The steady clock's zero is the origin of the tick grid.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// One pending action of `after`.
class Delay : public QObject {
public:
    Delay(QObject* context, std::function<void()> action) : QObject(context), action_(std::move(action)) {}

    // The action runs at most once: a later timeout or frame finds action_ empty.
    void fire() {
        if (!action_) return;
        // The action may end the context and with it this object: it runs from a local.
        auto action = std::exchange(action_, nullptr);
        // deleteLater rather than delete, because fire is still running inside the object; the
        // deletion also ends a manual timeline's frame connection.
        deleteLater();
        action();
    }

private:
    std::function<void()> action_;
};

} // namespace

// Seeded from random_device, so random offsets differ from run to run.
AnimationTimeline::AnimationTimeline(QObject* parent) : AnimationTimeline(false, 0, std::random_device{}(), parent) {}

AnimationTimeline::AnimationTimeline(bool manual, double start, unsigned seed, QObject* parent)
    : QObject(parent), manual_(manual), manualTime_(start), generator_(seed) {
    // Single-shot and precise, re-armed for each grid instant by scheduleTick, so ticks do not
    // drift off the grid.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &AnimationTimeline::tick);
}

AnimationTimeline* AnimationTimeline::manual(double start, unsigned seed, QObject* parent) {
    return new AnimationTimeline(true, start, seed, parent);
}

double AnimationTimeline::now() const { return manual_ ? manualTime_ : steadySeconds(); }

double AnimationTimeline::frameTime() const {
    if (manual_) return now();
    // One instant for the whole of a tick, its paints included, however long its clients take.
    if (tickTime_) return *tickTime_;
    // With no tick armed there is no grid, and the raw clock is returned.
    if (tickRate_ == 0) return now();
    // Rounds to the nearest grid instant. For example, at 60 a second, 10.009 s gives
    // round(600.54)/60 = 601/60 ≈ 10.0167 s.
    return std::round(now() * tickRate_) / tickRate_;
}

double AnimationTimeline::random() { return std::uniform_real_distribution<double>(0.0, 1.0)(generator_); }

void AnimationTimeline::requestFrames(const QObject* client, int framesPerSecond) {
    // A rate of 0 or less becomes 1, and anything above 60 becomes 60.
    framesPerSecond = std::clamp(framesPerSecond, 1, defaultFramesPerSecond);
    auto [at, added] = clients_.emplace(client, framesPerSecond);
    // Asking again at the same rate leaves the timer untouched.
    if (!added && at->second == framesPerSecond) return;
    at->second = framesPerSecond;
    updateTimer();
}

void AnimationTimeline::releaseFrames(const QObject* client) {
    if (clients_.erase(client) > 0) updateTimer();
}

int AnimationTimeline::framesPerSecond() const {
    int fastest = 0;
    // The tick rate is the largest rate any client asked for, and 0 on an empty map.
    for (const auto& [client, rate] : clients_) fastest = std::max(fastest, rate);
    return fastest;
}

void AnimationTimeline::updateTimer() {
    if (manual_) return;
    int rate = framesPerSecond();
    // An unchanged rate still schedules a tick when the timer is idle, as happens inside tick
    // after it fired.
    if (rate == tickRate_ && (rate == 0 || timer_.isActive())) return;
    tickRate_ = rate;
    if (rate == 0) {
        timer_.stop();
        return;
    }
    scheduleTick();
}

void AnimationTimeline::scheduleTick() {
    double now = steadySeconds();
    // The instant after the one a tick that just came stands for (ticks come up to a quarter interval late).
    double next = (std::floor(now * tickRate_ + 0.25) + 1) / tickRate_;
    // Rounds up to whole milliseconds with a minimum of 1, so the timer does not fire before the
    // grid instant.
    timer_.start(std::max(1, int(std::ceil((next - now) * 1000))));
}

void AnimationTimeline::tick() {
    // Fixed for the whole delivery, so frameTime gives every client and every paint the same
    // instant.
    tickTime_ = std::round(now() * tickRate_) / tickRate_;
    // While this is set, repaintOnFrame and drawOnFrame collect work instead of calling update.
    delivering_ = true;
    emit frame();
    delivering_ = false;
    // A posted update would wake the event loop once more for each frame.
    for (auto& frame : std::exchange(windows_, {}))
        if (frame.window) show(frame);
    tickTime_.reset();
    // The clients may have changed the rate meanwhile, and armed the timer again.
    if (tickRate_ > 0 && !timer_.isActive()) scheduleTick();
}

void AnimationTimeline::setTime(double seconds) {
    // Ignored on a running timeline, whose time is the clock.
    if (!manual_) return;
    manualTime_ = seconds;
    emit frame();
}

void AnimationTimeline::advance(double seconds) { setTime(manualTime_ + seconds); }

void AnimationTimeline::repaintOnFrame(QWidget* view, const QRect& rect) {
    if (!delivering_) {
        view->update(rect);
        return;
    }
    // During a tick, a hidden view or one with updates disabled gets nothing for this frame.
    if (!view->isVisible() || !view->updatesEnabled()) return;
    QWidget* window = view->window();
    QRect area = rect & view->rect();
    if (area.isEmpty()) return;
    // Converts to window coordinates: a view at (20, 30) turns area (0, 0, 10, 10) into (20, 30,
    // 10, 10).
    if (view != window) area.translate(view->mapTo(window, QPoint(0, 0)));
    frameOf(window).repaint += area;
}

void AnimationTimeline::drawOnFrame(QWidget* view, const QRect& rect, QPoint origin, Draw draw) {
    if (!delivering_) {
        view->update(rect);
        return;
    }
    if (!view->isVisible() || !view->updatesEnabled()) return;
    QRect area = rect & view->rect();
    if (area.isEmpty()) return;
    // Clipped to the view's own rect, then moved by the caller's origin rather than mapped.
    frameOf(view->window()).direct.push_back({view, area.translated(origin), std::move(draw)});
}

AnimationTimeline::WindowFrame& AnimationTimeline::frameOf(QWidget* window) {
    auto pending = std::find_if(windows_.begin(), windows_.end(),
                                [window](const WindowFrame& frame) { return frame.window == window; });
    if (pending != windows_.end()) return *pending;
    return windows_.emplace_back(WindowFrame{window, {}, {}});
}

void AnimationTimeline::show(WindowFrame& frame) {
    QWidget* window = frame.window;
    QBackingStore* store = window->backingStore();
    QWindow* handle = window->windowHandle();
    // Direct drawing needs an exposed window whose backing store paints into an image; otherwise
    // every draw falls back to a repaint.
    const bool drawable = store && handle && handle->isExposed() && store->paintDevice() &&
                          store->paintDevice()->devType() == QInternal::Image;
    // Areas drawn straight over each other, or under a repaint, would mix their pixels: those are repainted.
    QRegion drawn;
    std::vector<const Direct*> draws;
    for (const Direct& direct : frame.direct) {
        if (!direct.view || !direct.view->isVisible()) continue;
        bool alone = drawable && !frame.repaint.intersects(direct.area) &&
                     std::none_of(frame.direct.begin(), frame.direct.end(), [&direct](const Direct& other) {
                         return &other != &direct && other.area.intersects(direct.area);
                     });
        if (alone) {
            drawn += direct.area;
            draws.push_back(&direct);
        } else {
            frame.repaint += direct.area;
        }
    }
    if (!draws.empty()) {
        // One paint over the union of the kept draws, then a flush of just that region.
        store->beginPaint(drawn);
        {
            QPainter painter(store->paintDevice());
            for (const Direct* direct : draws) direct->draw(painter);
        }
        store->endPaint();
        store->flush(drawn, handle);
    }
    // A synchronous repaint that also covers the draws that fell back.
    if (!frame.repaint.isEmpty()) window->repaint(frame.repaint);
}

QObject* AnimationTimeline::after(double seconds, QObject* context, std::function<void()> action) {
    auto* delay = new Delay(context, std::move(action));
    if (!manual_) {
        // Rounded to whole milliseconds, and negative delays become 0. The delay is the timer's
        // context, so deleting it cancels the shot.
        QTimer::singleShot(std::max(0, int(std::lround(seconds * 1000))), delay, [delay] { delay->fire(); });
        return delay;
    }
    double due = manualTime_ + seconds;
    // Checked on every emitted frame. Deleting the delay ends the connection, so a cancelled
    // action never runs.
    connect(this, &AnimationTimeline::frame, delay, [this, delay, due] {
        if (manualTime_ >= due) delay->fire();
    });
    return delay;
}

} // namespace ruvo
