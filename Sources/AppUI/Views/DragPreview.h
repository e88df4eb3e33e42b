#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Glyph/GlyphPhase.h"

#include <QPixmap>
#include <QWidget>

namespace ruvo {

class AnimationTimeline;

// The card that follows the pointer while an item row is dragged: the row's main line (glyph, title,
// detail and a switch showing whether it runs) on the window background, with an outline and a
// shadow. Built once when the drag starts; it reads nothing afterwards and its glyph stands still.
class DragPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 300;

    DragPreview(const AppModel::Row& row, GlyphPhase glyphPhase, const QString& detail, AnimationTimeline& timeline,
                QWidget* parent = nullptr);

    // The card as an image at the given device pixel ratio.
    QPixmap image(double pixelRatio);
};

} // namespace ruvo
