#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Views/ViewContext.h"

#include <QPointer>
#include <QWidget>

#include <string>

namespace ruvo {

class AnimationTimeline;
class CollapsibleTitle;
class UnfoldingPanel;

// What the sections of the process list share: a collapsible title that toggles the section's id in
// the model's collapsed set, a body that fades out as the section collapses and in as it opens while
// its height follows the spring, and the hover state of the pointer over the whole section, which the
// title's chevron follows. A section is a container inside its owner's: its views are built with its own
// context, inside the owner's.
class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    ~CollapsibleSection() override;

    bool isCollapsed() const { return collapsed_; }
    bool isHovering() const { return hovering_; }
    // Sets the hover state as the pointer would (tests and renders).
    void setHovering(bool hovering);
    CollapsibleTitle* title() const;
    // Where the body unfolds under the header.
    UnfoldingPanel* bodyPanel() const { return bodyPanel_; }
    ViewContext& context() { return context_; }

protected:
    // `id` is the section's entry in the model's collapsed set; `outer` the owner's context.
    CollapsibleSection(ViewContext& outer, std::string id, QWidget* parent = nullptr);

    // The part shown only while the section is open; takes the collapsed state at once. Returns the
    // place that holds it, for the caller's layout.
    UnfoldingPanel* setBody(QWidget* body);
    // After the hover state changed, with whether the change plays a motion.
    virtual void hoverChanged(bool animated);
    // Whether the body has anything to show: an empty body takes no place, nor the spacing before it.
    virtual bool hasBody() const;
    // Shows or hides an open section's body at once after its content changed.
    void applyBody();

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    ViewContext context_;
    AppModel& model_;
    AnimationTimeline& timeline_;

private:
    void applyCollapsed(bool animated);
    // Whether the pointer, where it really is now, lies over the section.
    bool isUnderPointer() const;
    // After a menu closed: while a menu holds the pointer the window system reports no leaving, so where the pointer
    // went is asked.
    void recheckHover();

    std::string id_;
    // Guarded: the pointer may enter the section while its destructor has already deleted the title.
    QPointer<CollapsibleTitle> title_;
    UnfoldingPanel* bodyPanel_ = nullptr;
    bool hovering_ = false;
    bool collapsed_ = false;
    bool watchingMenus_ = false;
};

} // namespace ruvo
