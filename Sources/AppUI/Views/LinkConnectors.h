#pragma once

#include "AppModel/AppModel.h"
#include "AppModel/LinkFocusState.h"
#include "AppUI/Support/TimelineAnimation.h"
#include "AppUI/Views/LinkGeometry.h"

#include <QSet>
#include <QWidget>

#include <vector>

namespace ruvo {

class ViewContext;
// The lines between a focused Claude session and its process rows, laid over the container that holds both: it follows
// the container's size, takes no clicks, reads the anchors its rows publish and is hidden while no link focus is
// set. Lines appear, move and go with a 0.15 s ease-out on the views' timeline.
class LinkConnectors : public QWidget {
    Q_OBJECT
public:
    using Layout = LinkGeometry::Layout;
    using Link = LinkGeometry::Link;

    static constexpr int fadeDuration = 150; // milliseconds

    // The model and the link focus are the context's; the fade runs on its timeline.
    LinkConnectors(ViewContext& context, Layout layout, QWidget* container);

    // The links of the current focus and anchors.
    std::vector<Link> currentLinks() const;
    // The links of a focus: the rows and the session through the model's link queries, their rectangles from the
    // anchors; whatever is missing removes only what depends on it.
    static std::vector<Link> currentLinks(Layout layout, const std::optional<AppModel::LinkFocus>& focus,
                                          const LinkGeometry::Anchors& anchors, const AppModel& model);
    bool isAnimating() const { return fade_.isRunning(); }

    // The colour of lines, markers and legend samples.
    QColor tint() const;
    // How a link is stroked and where its end marker goes.
    static QPen pen(AppModel::LinkKind kind, const QColor& tint);
    static void paintEndpoint(QPainter& painter, QPointF at, AppModel::LinkKind kind, const QColor& tint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Drawn {
        Link link;
        double opacity = 1;
    };

    void focusChanged();
    void followFocus();
    // What is on screen now: during a change, old lines move to their new places or fade out while new ones fade in.
    std::vector<Drawn> drawnLinks(const std::vector<Link>& current) const;
    void watchAnchors();

    AppModel& model_;
    LinkFocusState& linkFocus_;
    Layout layout_;
    QWidget* container_;
    std::vector<Link> previous_;
    std::vector<Link> shown_;
    TimelineAnimation fade_;
    QSet<QObject*> watched_;
};

} // namespace ruvo
