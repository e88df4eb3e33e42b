#pragma once

#include "AppUI/Views/AnimatedValue.h"
#include "Base/Localization.h"

#include <QAbstractButton>

namespace ruvo {

class ViewEnvironment;

// The clickable title of a section: the title, a chevron that points down while the section is open
// and right while it is collapsed, and a short summary while collapsed. An open section shows its
// chevron only while the pointer is over the section. Clicking it emits `clicked`; the owner toggles.
// It moves only as its environment allows.
class CollapsibleTitle : public QAbstractButton {
    Q_OBJECT
public:
    CollapsibleTitle(Language language, const ViewEnvironment& environment, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    void setTitle(const QString& title);
    const QString& summary() const { return summary_; }
    void setSummary(const QString& summary);
    bool isCollapsed() const { return collapsed_; }
    // Moves the chevron and the summary with the toggle's spring unless told otherwise.
    void setCollapsed(bool collapsed, bool animated = true);
    // The chevron of an open section fades with the hover's ease-out.
    void setHovering(bool hovering, bool animated = true);

    bool showsSummary() const { return collapsed_ || summaryOpacity_.value() > 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The caption's insets: 8 leading and trailing, 2 at the bottom.
    static QMargins captionMargins() { return QMargins(8, 0, 8, 2); }
    // Between the caption's title, chevron and summary.
    static constexpr int captionSpacing = 5;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTips();
    void applyAccessibleName();
    AnimatedValue::Motion motion(bool animated, AnimatedValue::Motion wanted) const;

    Language language_;
    const ViewEnvironment& environment_;
    QString title_;
    QString summary_;
    bool collapsed_ = false;
    bool hovering_ = false;
    AnimatedValue chevronAngle_;
    AnimatedValue chevronOpacity_;
    AnimatedValue summaryOpacity_;
};

} // namespace ruvo
