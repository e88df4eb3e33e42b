// Painting a popover-sized column of 40 rows whose glyphs all animate: what one frame costs on the
// CPU, at a pixel ratio of 2. Target: under 2 ms a frame.
#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/RowBackground.h"
#include "AppUI/Support/ViewEnvironment.h"
#include "AppUI/Support/ViewTextLine.h"

#include "Support/OffscreenApplication.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace ruvo;

// Builds an offscreen column of 40 rows and times repainting it at a pixel ratio of 2, stepping a
// manual timeline by a sixtieth of a second each frame. Each row is a glyph beside two text lines
// over a painted background. Column owns the timeline, the environment that every row and glyph
// shares, and the target image. Its constructor lays out and paints once, and records the glyph
// rectangles in widget coordinates. frame() then advances time and renders a given region. The two
// benchmarks differ only in that region: the glyph rectangles, or the whole widget.
QApplication& application() { return bench::offscreenApplication("ruvo-glyph-bench"); }

// Its own paint only fills the background across its rect; the glyph and the two text lines are
// child widgets, drawn by render's DrawChildren.
class Row : public QWidget {
public:
    Row(const ViewEnvironment& environment, const ProcessCategory& category, GlyphPhase phase, int index)
        : background_(new RowBackground(this, environment.timeline())) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->setSpacing(8);
        glyph_ = new ProcessGlyph(category, phase, 14, environment);
        layout->addWidget(glyph_);
        auto* texts = new QVBoxLayout;
        auto* title = new ViewTextLine(Look::TextStyle::title, ViewTextLine::Tone::primary);
        title->setText(QString("service %1").arg(index));
        auto* detail = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::secondary);
        detail->setText(QString(":%1 · 2 h 5 min").arg(3000 + index));
        texts->addWidget(title);
        texts->addWidget(detail);
        layout->addLayout(texts, 1);
        // Rows 0, 5, 10 and so on get the hovered fill, so 8 of the 40 backgrounds differ from the
        // rest.
        if (index % 5 == 0) background_->setFill(Look::RowFill::hovered, false);
    }
    ProcessGlyph* glyph() const { return glyph_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        background_->paint(painter, rect());
    }

private:
    RowBackground* background_;
    ProcessGlyph* glyph_;
};

struct Column {
    // Declared before environment, which is built from *timeline; members initialize in
    // declaration order, so swapping them would dereference an empty pointer.
    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual(1000, 3)};
    ViewEnvironment environment{*timeline};
    QWidget widget;
    std::vector<Row*> rows;
    QRegion glyphs;
    QImage image;

    Column() {
        const ProcessCategory categories[] = {ProcessCategory::node,       ProcessCategory::docker,
                                              ProcessCategory::kubernetes, ProcessCategory::database,
                                              ProcessCategory::server,     claudeSessionCategory};
        auto* layout = new QVBoxLayout(&widget);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(2);
        for (int i = 0; i < 40; ++i) {
            // Rows 3, 10, 17, 24, 31 and 38 start in the starting phase, and the others are
            // running; categories cycle with i % 6.
            GlyphPhase phase = i % 7 == 3 ? GlyphPhase::starting() : GlyphPhase::running();
            rows.push_back(new Row(environment, categories[i % 6], phase, i));
            layout->addWidget(rows.back());
        }
        widget.setFixedWidth(340);
        widget.show();
        widget.adjustSize();
        // Runs after adjustSize so the positions are final; the union is in the widget's
        // coordinates, the same ones render() takes its source region in.
        for (auto* row : rows) glyphs += QRect(row->glyph()->mapTo(&widget, QPoint(0, 0)), row->glyph()->size());
        // Twice the widget's size in pixels with a ratio of 2, so render draws at logical size: a
        // width of 340 becomes 680 pixels.
        image = QImage(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        // The first paint makes the symbol images and glows; frames after it reuse them.
        widget.render(&image);
    }

    void frame(const QRegion& region) {
        timeline->advance(1.0 / 60);
        // Without DrawWindowBackground, only the paint events of the widget and its children
        // inside the region draw into the image.
        widget.render(&image, QPoint(), region, QWidget::DrawChildren);
    }
};

// A frame as the window repaints it: the glyph rectangles, over their rows' backgrounds.
void BM_AnimatingGlyphColumnFrame(benchmark::State& state) {
    application();
    Column column;
    for (auto _ : state) column.frame(column.glyphs);
    state.counters["glyphs"] = double(column.rows.size());
}
BENCHMARK(BM_AnimatingGlyphColumnFrame)->Unit(benchmark::kMillisecond);

// The whole column with its texts each frame: an upper bound.
void BM_WholeColumnFrame(benchmark::State& state) {
    application();
    Column column;
    QRegion all(column.widget.rect());
    for (auto _ : state) column.frame(all);
}
BENCHMARK(BM_WholeColumnFrame)->Unit(benchmark::kMillisecond);

} // namespace
