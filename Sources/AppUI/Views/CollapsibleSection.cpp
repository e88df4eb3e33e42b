#include "AppUI/Views/CollapsibleSection.h"

#include "AppUI/Views/CollapsibleTitle.h"
#include "AppUI/Views/Transition.h"
#include "AppUI/Views/UnfoldingPanel.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

namespace ruvo {

CollapsibleSection::CollapsibleSection(ViewContext& outer, std::string id, QWidget* parent)
    : QWidget(parent), context_(&outer), model_(outer.model()), timeline_(context_.timeline()), id_(std::move(id)),
      title_(new CollapsibleTitle(model_.language(), context_.environment())) {
    title_->setObjectName("sectionTitle");
    // The collapsed set lives in the model (and the preferences); the change comes back from there.
    connect(title_, &QAbstractButton::clicked, this, [this] { model_.toggleCollapsed(id_); });
    connect(&model_, &AppModel::collapsedSectionsChanged, this, [this] { applyCollapsed(true); });
}

CollapsibleSection::~CollapsibleSection() {
    if (watchingMenus_) qApp->removeEventFilter(this);
    // The views inside hold the context, a member: they go first.
    while (auto* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

CollapsibleTitle* CollapsibleSection::title() const { return title_.data(); }

UnfoldingPanel* CollapsibleSection::setBody(QWidget* body) {
    // The rows fade in place, without the slide of a part unfolding under a row.
    bodyPanel_ = new UnfoldingPanel(0, timeline_);
    bodyPanel_->setObjectName("sectionBody");
    bodyPanel_->setContent(body);
    applyCollapsed(false);
    bodyPanel_->setUnfolded(!collapsed_ && hasBody(), false);
    return bodyPanel_;
}

void CollapsibleSection::setHovering(bool hovering) {
    if (hovering == hovering_ || !title_) return;
    hovering_ = hovering;
    // Menus are watched only while the section is hovered: one of them may take the pointer away.
    if (hovering != watchingMenus_) {
        watchingMenus_ = hovering;
        if (hovering)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }
    bool animated = Transition::animates(this, context_.environment());
    title_->setHovering(hovering, animated);
    hoverChanged(animated);
}

void CollapsibleSection::hoverChanged(bool) {}

bool CollapsibleSection::hasBody() const { return true; }

void CollapsibleSection::applyBody() {
    if (bodyPanel_ && !collapsed_) bodyPanel_->setUnfolded(hasBody(), false);
}

void CollapsibleSection::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void CollapsibleSection::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

bool CollapsibleSection::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && qobject_cast<QMenu*>(watched))
        // Once the menu is off the screen, so that it is not what lies under the pointer.
        QMetaObject::invokeMethod(this, &CollapsibleSection::recheckHover, Qt::QueuedConnection);
    return false;
}

bool CollapsibleSection::isUnderPointer() const {
    if (!isVisible()) return false;
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    return under && (under == this || isAncestorOf(under));
}

void CollapsibleSection::recheckHover() {
    if (hovering_ && !isUnderPointer()) setHovering(false);
}

void CollapsibleSection::applyCollapsed(bool animated) {
    if (!title_) return;
    bool collapsed = model_.collapsedSections().contains(id_);
    if (collapsed == collapsed_ && title_->isCollapsed() == collapsed) return;
    collapsed_ = collapsed;
    animated = animated && Transition::animates(this, context_.environment());
    title_->setCollapsed(collapsed, animated);
    if (bodyPanel_) bodyPanel_->setUnfolded(!collapsed && hasBody(), animated);
}

} // namespace ruvo
