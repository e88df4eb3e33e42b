#pragma once

#include "App/DesktopPanelGeometry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace ruvo {

class DesktopPanel;

// Laid over the whole desktop panel: it takes the pointer only in the resize zones along the edges and in the
// corners (its mask), shows the matching resize cursor there and resizes the window from the edge pressed, the
// opposite edge staying, within the window's minimum and maximum size.
class ResizeEdgesView : public QWidget {
    Q_OBJECT
public:
    explicit ResizeEdgesView(DesktopPanel* panel);

    // Called once after each resize drag, also when the size did not change.
    void setOnResized(std::function<void()> onResized) { onResized_ = std::move(onResized); }

    static Qt::CursorShape cursorFor(const DesktopPanelGeometry::Edges& edges);
    bool isShowingResizeCursor() const { return showingResizeCursor_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Drag {
        DesktopPanelGeometry::Edges edges;
        QPointF global;
        QRectF frame;
    };

    void updateCursor(const QPointF& position);

    QPointer<DesktopPanel> panel_;
    std::function<void()> onResized_;
    std::optional<Drag> drag_;
    bool showingResizeCursor_ = false;
};

} // namespace ruvo
