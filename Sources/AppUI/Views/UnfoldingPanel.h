#pragma once

#include "AppUI/Support/TimelineAnimation.h"

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace ruvo {

class AnimationTimeline;

// The place of a part that unfolds under a row (an error line, a detail panel, a member list, a section's rows): its
// height follows the row spring from nothing to the content's height and back, while the content
// fades and slides down from `offset` points above its place, on the views' timeline. Folded, it takes
// no room at all.
class UnfoldingPanel : public QWidget {
    Q_OBJECT
public:
    UnfoldingPanel(double offset, AnimationTimeline& timeline, QWidget* parent = nullptr);

    // Takes the content; the previous one is deleted once control returns to the event loop.
    void setContent(QWidget* content);
    // Takes the content with room around it.
    void setContent(QWidget* content, QMargins margins);
    QWidget* content() const { return content_; }
    // The spring the height follows: the rows' unless the owner's motion is another.
    void setSpring(SpringCurve spring);

    bool isUnfolded() const { return unfolded_; }
    // Unfolds or folds, with the spring unless `animated` is false (the owner's environment reducing
    // motion, for one) or the panel is not on screen.
    void setUnfolded(bool unfolded, bool animated = true);
    // 0 folded, 1 unfolded; in between while moving.
    double progress() const;
    bool isMoving() const { return spring_.isRunning(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // Folding has ended: the content is out of sight.
    void folded();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int contentHeight(int width) const;
    void apply();

    double offset_;
    bool unfolded_ = false;
    QPointer<QWidget> content_;
    QGraphicsOpacityEffect* fade_ = nullptr;
    TimelineAnimation spring_;
};

} // namespace ruvo
