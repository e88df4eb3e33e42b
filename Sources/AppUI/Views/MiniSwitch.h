#pragma once

#include "AppUI/Support/TimelineAnimation.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>
#include <vector>

namespace ruvo {

class AnimationTimeline;

// A switch in the mini control size. It shows the value it is given and never changes it itself: a
// click only emits `clicked()`, and whoever owns the value sets it again. Assistive technologies see a
// check box named by the accessible name, with the value text and any extra named actions.
class MiniSwitch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr QSize trackSize{26, 15};

    explicit MiniSwitch(AnimationTimeline& timeline, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    // The track's colour while on; the accent colour when absent.
    void setTint(std::optional<QColor> tint);
    std::optional<QColor> tint() const { return tint_; }

    QString accessibleValue() const { return accessibleValue_; }
    void setAccessibleValue(const QString& value) { accessibleValue_ = value; }
    struct Action {
        QString name;
        std::function<void()> perform;
    };
    const std::vector<Action>& accessibleActions() const { return actions_; }
    void setAccessibleActions(std::vector<Action> actions) { actions_ = std::move(actions); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
    std::optional<QColor> tint_;
    QString accessibleValue_;
    std::vector<Action> actions_;
    TimelineAnimation knob_; // 0 off, 1 on
};

} // namespace ruvo
