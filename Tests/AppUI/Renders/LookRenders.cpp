/*
 * Paints the shared look in isolation, each piece on the harness's clock and environment rather
 * than on a model. SampleRow lays a glyph, a title line and a detail line over a RowBackground.
 * RowLooks stacks one such row per row fill under a section title. SymbolSheet draws every symbol
 * in a grid. scrollingColumn builds a scroll area of rows with overlay scrollers, and showScroller
 * scrolls it, optionally hovers it and plays the fade before a frame is painted.
 */
#include "RenderHarness.h"

#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/OverlayScroller.h"
#include "AppUI/Support/OverlayScrollers.h"
#include "AppUI/Support/RowBackground.h"
#include "AppUI/Support/ViewTextLine.h"
#include "Base/Format.h"
#include "Drawing/Symbols.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ruvo {
namespace {

// A row in the shared look: a glyph, a title and a status line over the row background.
class SampleRow : public QWidget {
public:
    // The link tint always comes from the Claude session category in Portuguese, whatever the
    // row's own category, so that the linked fill has a colour to show. The width is fixed at 320
    // so that every row in a column lines up and long titles have a hard edge to meet.
    SampleRow(renders::Context& context, const ProcessCategory& category, GlyphPhase phase, const QString& title,
              const QString& detail, Look::RowFill fill) {
        background_ = new RowBackground(this, context.timeline);
        background_->setLinkTint(
            Look::tint(CategoryStyle::of(claudeSessionCategory, Language::portuguese).tint, palette()));
        background_->setFill(fill, false);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->setSpacing(8);
        layout->addWidget(new ProcessGlyph(category, phase, 14, context.environment), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* titleLine = new ViewTextLine(Look::TextStyle::title, ViewTextLine::Tone::primary);
        titleLine->setText(title);
        auto* detailLine = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::secondary);
        detailLine->setText(detail);
        texts->addWidget(titleLine);
        texts->addWidget(detailLine);
        layout->addLayout(texts, 1);
        setFixedWidth(320);
    }

protected:
    // The background fills the whole rect first; the glyph and the text lines are child widgets,
    // so they paint over it afterwards.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        background_->paint(painter, rect());
    }

private:
    RowBackground* background_;
};

// Every row fill and text tone of the shared look, as later rows use them.
class RowLooks : public QWidget {
public:
    explicit RowLooks(renders::Context& context) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* section = new ViewTextLine(Look::TextStyle::sectionTitle, ViewTextLine::Tone::tertiary);
        section->setText(QStringLiteral("Servidores"));
        section->setContentsMargins(8, 0, 8, 2);
        column->addWidget(section);
        // A fixed `now` keeps the uptime text the same on every run. For example, 7'500 seconds
        // gives a start 7'500 seconds before it, and Format::uptime measures that span.
        const Date now{1'750'000'000};
        auto uptime = [&](double seconds) {
            return QString::fromStdString(*Format::uptime(now.adding(-seconds), now, Language::portuguese));
        };
        struct Row {
            ProcessCategory category;
            GlyphPhase phase;
            QString title;
            QString detail;
            Look::RowFill fill;
        };
        // Each entry covers one fill: none, hovered, expanded, linked and dropTarget. The third
        // title carries a '&' and a tag-like "<b>". The last pairs a stopped glyph with a title
        // longer than the 320-wide row.
        const Row rows[] = {
            {ProcessCategory::node, GlyphPhase::running(), "web", ":3000 · " + uptime(7'500), Look::RowFill::none},
            {ProcessCategory::docker, GlyphPhase::running(), "postgres", ":5432 · " + uptime(90'061),
             Look::RowFill::hovered},
            {ProcessCategory::server, GlyphPhase::running(), "api & worker <b>", ":8080 · " + uptime(59),
             Look::RowFill::expanded},
            {ProcessCategory::database, GlyphPhase::running(), "redis", ":6379 · " + uptime(3'600),
             Look::RowFill::linked},
            {ProcessCategory::kubernetes, GlyphPhase::stopped(),
             "a very long title that does not fit in the row at all", "parado", Look::RowFill::dropTarget},
        };
        for (const auto& row : rows)
            column->addWidget(new SampleRow(context, row.category, row.phase, row.title, row.detail, row.fill));
    }
};

RUVO_RENDER(lookRows) {
    return renders::State{"look-rows", [](renders::Context& context) -> std::unique_ptr<QWidget> {
                              return std::make_unique<RowLooks>(context);
                          }};
}

// The icon set: every symbol with its name.
class SymbolSheet : public QWidget {
public:
    // The row count rounds up, so a partly filled last row still gets space. For example, 13 names
    // make (13 + 5) / 6 = 3 rows, which gives a 576 × 192 sheet with 96 × 64 cells.
    SymbolSheet() {
        names_ = Symbols::names();
        int rows = int((names_.size() + columns - 1) / columns);
        setFixedSize(columns * cell.width(), rows * cell.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor ink = Look::primary(palette());
        painter.setFont(Look::font(font(), 8));
        // Name i sits in column i % 6 and row i / 6. Its symbol, 20 high, is centred 22 points
        // below the cell's top, with a half-point shift. The name wraps anywhere in the space from
        // 40 points down.
        for (std::size_t i = 0; i < names_.size(); ++i) {
            QRect box(int(i % columns) * cell.width(), int(i / columns) * cell.height(), cell.width(), cell.height());
            Symbols::paint(painter, names_[i], QPointF(box.center().x() + 0.5, box.top() + 22), 20, ink);
            painter.setPen(Look::secondary(palette()));
            // A string_view carries no terminator, so the length is passed explicitly.
            painter.drawText(box.adjusted(2, 40, -2, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere,
                             QString::fromUtf8(names_[i].data(), int(names_[i].size())));
        }
    }

private:
    static constexpr int columns = 6;
    static constexpr QSize cell{96, 64};
    std::vector<std::string_view> names_;
};

RUVO_RENDER(symbolSheet) {
    return renders::State{
        "symbols", [](renders::Context&) -> std::unique_ptr<QWidget> { return std::make_unique<SymbolSheet>(); }};
}

// A scrolling column of rows with overlay scrollers.
std::unique_ptr<QWidget> scrollingColumn(renders::Context& context) {
    // The 220-high area is far shorter than 14 rows, so there is always something to scroll.
    auto area = std::make_unique<QScrollArea>();
    area->setFrameShape(QFrame::NoFrame);
    area->setFixedSize(336, 220);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(2);
    const ProcessCategory kinds[] = {ProcessCategory::node, ProcessCategory::docker, ProcessCategory::database,
                                     ProcessCategory::server};
    // Categories cycle every four rows. Rows 0, 3, 6, 9 and 12 (i % 3 == 0) are stopped. Ports run
    // from :3000 to :3013.
    for (int i = 0; i < 14; ++i)
        column->addWidget(new SampleRow(context, kinds[i % 4], i % 3 ? GlyphPhase::running() : GlyphPhase::stopped(),
                                        QString("service %1").arg(i + 1), QString(":%1").arg(3000 + i),
                                        Look::RowFill::none));
    area->setWidget(content);
    area->setBackgroundRole(QPalette::Window);
    // With neither the content nor the viewport filling its background, the canvas's window colour
    // shows through under the rows, as the Window role set on the area would paint.
    content->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    // This runs after setWidget, so the scrollers are attached to the content as it sits inside
    // the area.
    overlayScrollers(content, context.timeline);
    return area;
}

// `view` must be the QScrollArea that scrollingColumn made, because the cast is unchecked. The
// scroll goes to half the maximum: a maximum of 600 lands at 300, with rows cut at both ends.
void showScroller(QWidget& view, renders::Context& context, bool hover) {
    auto& area = static_cast<QScrollArea&>(view);
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2);
    auto* scroller = OverlayScrollerView::scroller(&area, Qt::Vertical);
    if (hover) {
        // All three positions are (4, 4): the enter event reaches the scroller itself, as a
        // pointer just inside its corner would.
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(scroller, &enter);
    }
    // The fade in runs its course, well before the idle delay; the frame puts the clock back.
    double now = context.timeline.now();
    // fadeDuration is divided by 1000 because the clock advances in seconds. The extra 0.01 s
    // makes sure the fade has ended.
    context.timeline.advance(OverlayScroller::fadeDuration / 1000.0 + 0.01);
    context.timeline.setTime(now);
}

// No prepare step, so the scroller stays in whatever state the column reaches on its own before
// any scrolling.
RUVO_RENDER(overlayScrollersIdle) { return renders::State{"overlay-scrollers-idle", scrollingColumn}; }

RUVO_RENDER(overlayScrollersScrolling) {
    renders::State state{"overlay-scrollers-scrolling", scrollingColumn};
    state.prepare = [](QWidget& view, renders::Context& context) { showScroller(view, context, false); };
    return state;
}

RUVO_RENDER(overlayScrollersHovered) {
    renders::State state{"overlay-scrollers-hovered", scrollingColumn};
    state.prepare = [](QWidget& view, renders::Context& context) { showScroller(view, context, true); };
    return state;
}

} // namespace
} // namespace ruvo
