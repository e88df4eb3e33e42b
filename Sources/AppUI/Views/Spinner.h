#pragma once

#include <QWidget>

namespace ruvo {

class AnimationTimeline;

// An indeterminate spinner in the small control size: twelve spokes whose brightness turns once a
// second. It asks the timeline for frames only while it is visible, and repaints when the lead moves on.
class Spinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 16;

    explicit Spinner(AnimationTimeline& timeline, QWidget* parent = nullptr);
    ~Spinner() override;

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int leadSpoke() const;

    AnimationTimeline& timeline_;
    int paintedLead_ = -1;
};

} // namespace ruvo
