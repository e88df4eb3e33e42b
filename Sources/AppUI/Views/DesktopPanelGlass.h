#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace ruvo {

class TimelineAnimation;
class ViewEnvironment;

// The desktop panel's background: a glass tinted from the palette's window colour under a black shade that darkens
// while the panel has the user's attention (alpha 0.52 shaded, 0.26 otherwise). Where a compositor gives the window
// translucency it is a translucent rounded rectangle; otherwise the same colours composed into an opaque fill of
// the whole window. The panel's content lies on it as a child that fills it.
class DesktopPanelGlass : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 22;
    static constexpr double shadeAlpha = 0.26;
    static constexpr double shadedAlpha = 0.52;
    static constexpr int shadeDuration = 350; // milliseconds

    explicit DesktopPanelGlass(QWidget* parent = nullptr);
    ~DesktopPanelGlass() override;

    // The shade moves over 0.35 s with ease-in-out on the environment's timeline, at once while the environment
    // reduces motion, and always at once without an environment. The environment outlives the glass.
    void setEnvironment(const ViewEnvironment* environment);
    void setShaded(bool shaded);
    bool isShaded() const { return shaded_; }
    // The shade's alpha on screen now.
    double shade() const { return shade_; }
    void setTranslucent(bool translucent);
    bool isTranslucent() const { return translucent_; }
    // While the window changes its width, the content may keep the width it will have at the end, standing against
    // the edge that stays (left or right) and following the glass's height; released, it fills the glass again.
    void holdContentWidth(int width, Qt::Edge edge);
    void releaseContentWidth();
    bool isHoldingContentWidth() const { return heldWidth_ > 0; }
    // The colour that fills the glass at a shade alpha: translucent, or the opaque fallback.
    QColor fillColour(double shade) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void fillWithChildren();

    const ViewEnvironment* environment_ = nullptr;
    std::unique_ptr<TimelineAnimation> animation_;
    bool shaded_ = false;
    bool translucent_ = true;
    double shade_ = shadeAlpha;
    int heldWidth_ = 0;
    Qt::Edge heldEdge_ = Qt::LeftEdge;
};

} // namespace ruvo
