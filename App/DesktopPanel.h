#pragma once

#include "DesktopKit/WindowDrag.h"

#include <QEvent>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace ruvo {

class ResizeEdgesView;

// The desktop panel's borderless window. A press anywhere but on its resize edges may become a move of the window
// once the pointer has gone more than 4 points: the content still receives the press, and a press that moves less
// reaches it as a click. The window keeps the frame last asked for unrounded; it is applied rounded.
class DesktopPanel : public QWidget {
    Q_OBJECT
public:
    explicit DesktopPanel(QWidget* parent = nullptr);
    ~DesktopPanel() override;

    // Whether a press may start a move; asked at each press. Always by default.
    void setAllowsMove(std::function<bool()> rule) { allowsMove_ = std::move(rule); }
    // Whether the window may take the keyboard focus; see `updateAcceptsKey`.
    void setAcceptsKey(std::function<bool()> rule) { acceptsKey_ = std::move(rule); }
    bool acceptsKey() const { return !acceptsKey_ || acceptsKey_(); }
    // Tells the window manager the answer of the key rule now, on the window's own handle.
    void updateAcceptsKey();

    // The glass that fills the window, the view that the glass lays out inside it and the resize edges laid over
    // both.
    void setLayers(QWidget* glass, QWidget* host, ResizeEdgesView* edges);
    QWidget* host() const { return host_; }

    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);

    bool isMoving() const { return drag_.isDragging(); }

signals:
    // A move of the window's own drag has ended.
    void moveEnded();
    // The window manager moved the window (not this window's drag or resize).
    void movedByWindowManager();
    void activeChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Press {
        QPointF global;
        QRectF frame;
        ulong timestamp = 0;
        QPointer<QWidget> receiver;
    };

    void layoutLayers();
    void letGo(QWidget* receiver, QEvent::Type type);

    std::function<bool()> allowsMove_;
    std::function<bool()> acceptsKey_;
    QPointer<QWidget> glass_;
    QPointer<QWidget> host_;
    QPointer<ResizeEdgesView> edges_;
    QRectF frame_;
    WindowDrag drag_;
    std::optional<Press> press_;
    std::optional<Press> move_;
    bool synthesizing_ = false;
    // Where this window put itself since its last drag began: the window manager reports them late.
    std::vector<QPoint> ownPositions_;
};

} // namespace ruvo
