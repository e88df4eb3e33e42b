#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Glyph/GlyphPhase.h"
#include "AppUI/Support/ViewEnvironment.h"

#include <QPixmap>
#include <QWidget>

namespace ruvo {

// The card that follows the pointer while an item row is dragged: the row's main line (glyph, title,
// detail and a switch showing whether it runs) on the window background, with an outline and a
// shadow. Built once when the drag starts; it reads nothing afterwards and its glyph stands still: the card is
// a container of its own, inside the row's environment, that pauses glyph motion.
class DragPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 300;

    DragPreview(const AppModel::Row& row, GlyphPhase glyphPhase, const QString& detail,
                const ViewEnvironment& environment, QWidget* parent = nullptr);

    // The card as an image at the given device pixel ratio.
    QPixmap image(double pixelRatio);

    const ViewEnvironment& environment() const { return environment_; }

private:
    ViewEnvironment environment_;
};

} // namespace ruvo
