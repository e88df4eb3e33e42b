#include "AppUI/Views/CollapsibleSection.h"

#include "AppUI/Views/CollapsibleTitle.h"
#include "AppUI/Views/Transition.h"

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
    // The views inside hold the context, a member: they go first.
    while (auto* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

void CollapsibleSection::setBody(QWidget* body) {
    body_ = body;
    applyCollapsed(false);
}

void CollapsibleSection::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    bool animated = Transition::animates(this, context_.environment());
    title_->setHovering(hovering, animated);
    hoverChanged(animated);
}

void CollapsibleSection::hoverChanged(bool) {}

bool CollapsibleSection::hasBody() const { return true; }

void CollapsibleSection::applyBody() {
    if (body_ && !collapsed_ && !Transition::isFading(body_)) body_->setVisible(hasBody());
}

void CollapsibleSection::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void CollapsibleSection::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void CollapsibleSection::applyCollapsed(bool animated) {
    bool collapsed = model_.collapsedSections().contains(id_);
    if (collapsed == collapsed_ && title_->isCollapsed() == collapsed) return;
    collapsed_ = collapsed;
    animated = animated && Transition::animates(this, context_.environment());
    title_->setCollapsed(collapsed, animated);
    if (!body_) return;
    if (collapsed) {
        if (animated)
            Transition::disappear(body_, context_.environment());
        else
            body_->hide();
    } else if (!hasBody()) {
        body_->hide();
    } else {
        if (animated)
            Transition::appear(body_, context_.environment());
        else
            body_->show();
    }
}

} // namespace ruvo
