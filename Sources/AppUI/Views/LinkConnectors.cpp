/*
 * Paints the link lines of the current focus over a container. A focus change snapshots the last
 * drawn lines into previous_ and starts a 0-to-1 fade. While the fade runs, drawnLinks() blends
 * those old lines with the links that currentLinks() computes from the model, the focus and the
 * anchors gathered on each paint. Once the fade ends, the snapshot is dropped and followFocus()
 * hides the overlay if nothing is left to draw. Every anchored row and each of its ancestors gets
 * an event filter, so any move, resize, show or hide repaints the lines.
 */
#include "AppUI/Views/LinkConnectors.h"

#include "AppUI/Support/Look.h"
#include "AppUI/Views/ClaudeLook.h"
#include "AppUI/Views/LinkAnchorKey.h"
#include "AppUI/Views/ViewContext.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <map>

namespace ruvo {
namespace {

QPointF mix(QPointF from, QPointF to, double t) { return from + (to - from) * t; }

} // namespace

LinkConnectors::LinkConnectors(ViewContext& context, Layout layout, QWidget* container)
    : QWidget(container), model_(context.model()), linkFocus_(context.linkFocus()), layout_(layout),
      container_(container), fade_(context.timeline(), QEasingCurve::OutCubic, fadeDuration, this) {
    setObjectName("linkConnectors");
    // Clicks pass through to the rows beneath, and no background is filled, so only the lines
    // cover them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The overlay spans the whole container; the Resize case in eventFilter keeps it that way.
    setGeometry(container_->rect());
    container_->installEventFilter(this);
    // Raised above the container's existing children so the rows do not paint over the lines.
    raise();

    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    connect(&fade_, &TimelineAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // At the end of a fade the old lines are gone, and followFocus() may now hide the overlay.
    connect(&fade_, &TimelineAnimation::finished, this, [this] {
        previous_.clear();
        update();
        followFocus();
    });
    followFocus();

    connect(&linkFocus_, &LinkFocusState::focusChanged, this, &LinkConnectors::focusChanged);
    connect(&model_, &AppModel::sectionsChanged, this, qOverload<>(&QWidget::update));
    connect(&model_, &AppModel::claudeSessionsChanged, this, qOverload<>(&QWidget::update));
}

std::vector<LinkConnectors::Link> LinkConnectors::currentLinks() const {
    const auto& focus = linkFocus_.focus();
    if (!focus) return {};
    // Anchors are collected in this overlay's own coordinates, which are what the painter uses.
    return currentLinks(layout_, focus, LinkAnchorKey::collect(container_, this), model_);
}

std::vector<LinkConnectors::Link> LinkConnectors::currentLinks(Layout layout,
                                                               const std::optional<AppModel::LinkFocus>& focus,
                                                               const LinkGeometry::Anchors& anchors,
                                                               const AppModel& model) {
    if (!focus) return {};
    auto anchor = [&](const std::string& id) -> std::optional<QRectF> {
        auto found = anchors.find(id);
        return found == anchors.end() ? std::nullopt : std::optional(found->second);
    };
    std::optional<QRectF> sessionRect;
    std::vector<LinkGeometry::Entry> entries;
    if (focus->kind == AppModel::LinkFocus::Kind::item) {
        auto rows = model.rows();
        auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id() == focus->value; });
        // A focused row that is missing, has no linked session, or lacks either anchor yields no
        // lines at all.
        if (row == rows.end()) return {};
        auto linked = model.session(*row);
        if (!linked) return {};
        auto rowRect = anchor(LinkAnchorKey::itemID(focus->value));
        sessionRect = anchor(LinkAnchorKey::sessionID(AppModel::key(linked->session)));
        if (!rowRect || !sessionRect) return {};
        entries.push_back({*rowRect, linked->kind, focus->value});
    } else {
        const auto& sessions = model.claudeSessions();
        auto session = std::find_if(sessions.begin(), sessions.end(),
                                    [&](const auto& s) { return AppModel::key(s) == focus->value; });
        if (session == sessions.end()) return {};
        sessionRect = anchor(LinkAnchorKey::sessionID(focus->value));
        if (!sessionRect) return {};
        // For a session focus, a linked row without an anchor (for example one that is not shown)
        // drops only its own line.
        for (const auto& link : model.links(*session))
            if (auto rowRect = anchor(LinkAnchorKey::itemID(link.row.id())))
                entries.push_back({*rowRect, link.kind, link.row.id()});
    }
    // The columns layout takes the entries by value because it re-sorts them; the stacked layout
    // splits its own copies.
    return layout == Layout::columns ? LinkGeometry::columnsLinks(*sessionRect, std::move(entries))
                                     : LinkGeometry::stackedLinks(*sessionRect, entries);
}

QColor LinkConnectors::tint() const { return ClaudeLook::tint(palette(), model_.language()); }

QPen LinkConnectors::pen(AppModel::LinkKind kind, const QColor& tint) {
    bool created = kind == AppModel::LinkKind::created;
    // Created links are solid, slightly thinner and more opaque; every other kind is a fainter
    // dotted line.
    double width = created ? 1.6 : 1.8;
    QPen pen(Look::withOpacity(tint, created ? 0.85 : 0.6), width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!created) {
        // Dash lengths are in pen widths; with round caps the short dashes are dots.
        pen.setDashPattern({0.1 / width, 4.2 / width});
        pen.setDashOffset(0);
    }
    return pen;
}

void LinkConnectors::paintEndpoint(QPainter& painter, QPointF at, AppModel::LinkKind kind, const QColor& tint) {
    painter.save();
    if (kind == AppModel::LinkKind::created) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(at, 5.5 / 2, 5.5 / 2);
    } else {
        // A ring whose 1.3-point border lies inside its 6.5-point frame.
        painter.setPen(QPen(tint, 1.3));
        painter.setBrush(Qt::NoBrush);
        // The stroke is centred on the radius, so 2.6 plus half of 1.3 puts the ring's outer edge
        // at 3.25, half of 6.5.
        double radius = (6.5 - 1.3) / 2;
        painter.drawEllipse(at, radius, radius);
    }
    painter.restore();
}

void LinkConnectors::focusChanged() {
    // The lines last drawn are where the change starts from.
    previous_ = shown_;
    fade_.stop();
    // While the container is hidden there is nothing to animate, so the new focus appears at once
    // with no leftover lines.
    if (container_->isVisible())
        fade_.start();
    else
        previous_.clear();
    followFocus();
    update();
}

void LinkConnectors::followFocus() {
    // Hidden while it has nothing to draw, so that the moving glyphs beneath it do not paint it again and again.
    bool drawing = linkFocus_.focus() || isAnimating() || !previous_.empty();
    // Clearing shown_ keeps a later focus change from fading in from lines that are no longer on
    // screen.
    if (!drawing) shown_.clear();
    // setVisible is called only when the visibility really changes (drawing equal to isHidden
    // means they disagree).
    if (drawing == isHidden()) setVisible(drawing);
}

std::vector<LinkConnectors::Drawn> LinkConnectors::drawnLinks(const std::vector<Link>& current) const {
    std::vector<Drawn> result;
    // With nothing to fade from, a running fade simply brings every current line in at the fade's
    // value, and a finished one shows them fully.
    if (!isAnimating() || previous_.empty()) {
        double t = isAnimating() ? fade_.currentValue() : 1;
        for (const auto& link : current) result.push_back({link, t});
        return result;
    }
    double t = fade_.currentValue();
    std::map<std::string, const Link*> before;
    // Old and new lines are paired by link id; if an id occurs twice, only the later old link is
    // kept.
    for (const auto& link : previous_) before[link.id] = &link;
    for (const auto& link : current) {
        auto found = before.find(link.id);
        if (found == before.end()) {
            result.push_back({link, t});
            continue;
        }
        // A line present before and after moves and stays opaque; at t = 0.4, a lane going from 10
        // to 20 sits at 14.
        Link moving = link;
        moving.start = mix(found->second->start, link.start, t);
        moving.end = mix(found->second->end, link.end, t);
        moving.lane = found->second->lane + (link.lane - found->second->lane) * t;
        result.push_back({moving, 1});
        before.erase(found);
    }
    // Old lines that found no partner are left in the map and fade out as new ones fade in.
    for (const auto& link : previous_)
        if (before.contains(link.id)) result.push_back({link, 1 - t});
    return result;
}

void LinkConnectors::watchAnchors() {
    // Rows and the widgets that carry them (a scrolled column) move the lines when they move.
    for (QWidget* view : LinkAnchorKey::views(container_)) {
        // Climbing stops at the first widget already watched, because its ancestors up to the
        // container were watched in the same climb.
        for (QWidget* w = view; w && w != container_; w = w->parentWidget()) {
            if (watched_.contains(w)) break;
            watched_.insert(w);
            w->installEventFilter(this);
            // Removing destroyed widgets keeps watched_ from holding dangling pointers and lets a
            // new widget at a reused address be watched again.
            connect(w, &QObject::destroyed, this, [this](QObject* gone) { watched_.remove(gone); });
        }
    }
}

bool LinkConnectors::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        // Falling through also repaints after the container's resize, since the rows it lays out
        // may have moved.
        if (watched == container_) setGeometry(container_->rect());
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        if (linkFocus_.focus() || isAnimating()) update();
        break;
    case QEvent::ChildAdded:
        // Rows added later would otherwise cover the lines.
        if (watched == container_) QTimer::singleShot(0, this, [this] { raise(); });
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void LinkConnectors::paintEvent(QPaintEvent*) {
    auto current = currentLinks();
    // Recorded before the early return so that an empty focus is remembered as no lines on screen.
    shown_ = current;
    if (current.empty() && previous_.empty()) return;
    // Watching here catches rows that appeared since the last paint.
    watchAnchors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = tint();
    for (const auto& drawn : drawnLinks(current)) {
        // Lines fading in at t = 0 are skipped instead of being painted invisibly.
        if (drawn.opacity <= 0) continue;
        painter.setOpacity(drawn.opacity);
        painter.setPen(pen(drawn.link.kind, colour));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(LinkGeometry::path(drawn.link, layout_));
        paintEndpoint(painter, drawn.link.end, drawn.link.kind, colour);
    }
}

} // namespace ruvo
