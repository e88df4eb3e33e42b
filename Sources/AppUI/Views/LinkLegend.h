#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Support/SpringCurve.h"
#include "Base/Localization.h"

#include <QWidget>

#include <vector>

namespace ruvo {

// Explains the two line styles under a session row: a solid sample for "iniciou", a dotted one for "no projeto". Kept
// at its ideal size.
class LinkLegend : public QWidget {
    Q_OBJECT
public:
    static constexpr double textSize = 9.5;

    explicit LinkLegend(Language language, QWidget* parent = nullptr);

    // Needed when the links hold both kinds, or more than two links.
    static bool isNeeded(const std::vector<AppModel::Link>& links);
    // The motion of a change of focus that brings the legend or takes it away.
    static SpringCurve focusSpring() { return SpringCurve(0.2, 0.85); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    Language language_;
};

} // namespace ruvo
