#include "ViewTestSupport.h"

#include "AppUI/Glyph/GlyphLayerModel.h"
#include "AppUI/Glyph/GlyphLayerView.h"
#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/TextLine.h"
#include "AppUI/Support/ViewEnvironment.h"
#include "AppUI/Views/ItemDetailView.h"
#include "AppUI/Views/Spinner.h"

#include "QtApplication.h"

#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace ruvo {
namespace {

// Counts the paints of one widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Delivers the repaints that updates have asked for.
void repaint() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(AnimationTimeline, TicksAtTheHighestRateAskedForAndOnlyWhileAsked) {
    testing::application();
    AnimationTimeline timeline;
    QObject glyph, spring, slow;
    struct Step {
        QObject* client;
        int asked; // 0: releases
        int tick;
    };
    const Step steps[] = {{&glyph, 30, 30}, {&slow, 12, 30},  {&spring, 60, 60}, {&spring, 0, 30},
                          {&glyph, 0, 12},  {&slow, 200, 60}, {&slow, 0, 0}};
    for (const auto& step : steps) {
        if (step.asked > 0)
            timeline.requestFrames(step.client, step.asked);
        else
            timeline.releaseFrames(step.client);
        EXPECT_EQ(timeline.framesPerSecond(), step.tick) << step.asked;
    }
    timeline.requestFrames(&glyph);
    EXPECT_EQ(timeline.framesPerSecond(), AnimationTimeline::defaultFramesPerSecond);
    timeline.releaseFrames(&glyph);
    EXPECT_EQ(timeline.frameClientCount(), 0u);
}

} // namespace
} // namespace ruvo
