#pragma once

#include <QScrollArea>

namespace ruvo {

class AnimationTimeline;

// A vertical scroll column exactly as tall as its content, at least 1 and at most 460 pixels, that
// scrolls (with overlay scrollers) only while the content is taller than that. The content keeps the
// column's width; its height is its own size hint (or its height for that width). Its scrollers move on
// the given timeline.
class SizedScrollColumn : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int maximumHeight = 460;

    SizedScrollColumn(QWidget* content, AnimationTimeline& timeline, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // The content's height as last measured; 0 until it is first laid out.
    double contentHeight() const { return contentHeight_; }
    bool isScrollEnabled() const { return contentHeight_ > maximumHeight; }
    // The column's height for a content height.
    static int clampedHeight(double contentHeight);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Measures the content and sizes it and the column.
    void measure();

    QWidget* content_;
    double contentHeight_ = 0;
    bool measuring_ = false;
};

} // namespace ruvo
