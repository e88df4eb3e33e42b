/*
 * Registers one render state for each glyph category in each phase, plus two sheet states that
 * show every glyph in a grid. A stopping phase is first shown running. Its prepare step moves the
 * timeline to startTime + stopAfter and then sets the stopping phase, so the stop comes after some
 * running. Phases that move get two frame times, those that don't get the default. GlyphSheet
 * applies the same stop step to each stopping glyph in its grid.
 */
#include "RenderHarness.h"

#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/ViewTextLine.h"

#include <QGridLayout>

namespace ruvo {
namespace {

// Raw values, not the library's category constants: states are registered while the program's
// statics are still being made, and those constants may not exist yet.
const char* const categories[] = {"node", "docker", "kubernetes", "database", "server", "claude", "other"};

// Pairs a phase with the label used in state names and in the sheet's header.
struct Phase {
    const char* name;
    GlyphPhase phase;
};

const Phase phases[] = {
    {"running", GlyphPhase::running()},          {"starting", GlyphPhase::starting()},
    {"stopping", GlyphPhase::stopping(Date{1})}, {"idle", GlyphPhase::idle()},
    {"stopped", GlyphPhase::stopped()},
};

// Frame times for stopping glyphs are offsets from this value: 0.15 and 0.6 after it.
constexpr double stopAfter = 0.45; // a stopping glyph was running this long when the stop came

// A stopping glyph is shown running first, so that its loop has something to settle.
GlyphPhase initialPhase(const GlyphPhase& phase) {
    return phase.kind() == GlyphPhase::Kind::stopping ? GlyphPhase::running() : phase;
}

// Does nothing for other phases. The time is moved before the phase is set, so the change happens
// at startTime + 0.45.
void stopIfStopping(ProcessGlyph& glyph, const GlyphPhase& phase, renders::Context& context) {
    if (phase.kind() != GlyphPhase::Kind::stopping) return;
    context.timeline.setTime(renders::Context::startTime + stopAfter);
    glyph.setPhase(phase);
}

// starting always moves; running and stopping move for every category but node; idle and stopped
// never move. For example, node running gives false, and docker stopping gives true.
bool moves(const std::string& category, const GlyphPhase& phase) {
    bool loops = category != "node"; // the one still category
    switch (phase.kind()) {
    case GlyphPhase::Kind::running:
    case GlyphPhase::Kind::stopping: return loops;
    case GlyphPhase::Kind::starting: return true;
    default: return false;
    }
}

// Every category in every phase, each its own state; two frames of each moving phase.
const bool glyphStates = [] {
    for (const char* category : categories) {
        for (const auto& phase : phases) {
            renders::State state;
            state.name = std::string("glyph-") + category + "-" + phase.name;
            ProcessCategory which{category};
            GlyphPhase shown = phase.phase;
            state.make = [which, shown](renders::Context& context) -> std::unique_ptr<QWidget> {
                return std::make_unique<ProcessGlyph>(which, initialPhase(shown), 14, context.environment);
            };
            state.prepare = [shown](QWidget& view, renders::Context& context) {
                stopIfStopping(static_cast<ProcessGlyph&>(view), shown, context);
            };
            if (moves(category, shown)) {
                // Stopping frames fall at 0.6 and 1.05, both after the stop. Other moving phases
                // are captured at 0 and 0.6.
                state.frames = shown.kind() == GlyphPhase::Kind::stopping
                                   ? std::vector<double>{stopAfter + 0.15, stopAfter + 0.6}
                                   : std::vector<double>{0, 0.6};
            }
            state.margin = 6;
            renders::registerState(std::move(state));
        }
    }
    return true;
}();

// All glyphs at a glance: a category per row, a phase per column, at the rows' size and larger.
class GlyphSheet : public QWidget {
public:
    // Row 0 holds the phase headings from column 1 onward, and column 0 holds the category labels.
    // Each glyph is recorded with its target phase, so stop can switch the stopping ones later.
    GlyphSheet(renders::Context& context, double size) {
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(8);
        int column = 1;
        for (const auto& phase : phases) {
            auto* label = new ViewTextLine(Look::TextStyle::caption, ViewTextLine::Tone::secondary);
            label->setText(QString(phase.name));
            grid->addWidget(label, 0, column++, Qt::AlignCenter);
        }
        int row = 1;
        for (const char* category : categories) {
            auto* label = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::primary);
            label->setText(QString(category));
            grid->addWidget(label, row, 0);
            column = 1;
            for (const auto& phase : phases) {
                auto* glyph =
                    new ProcessGlyph(ProcessCategory{category}, initialPhase(phase.phase), size, context.environment);
                glyphs_.push_back({glyph, phase.phase});
                grid->addWidget(glyph, row, column++, Qt::AlignCenter);
            }
            ++row;
        }
    }
    // Does for the whole grid what stopIfStopping does for one glyph: it sets the time once, then
    // sets each stopping glyph's phase.
    void stop(renders::Context& context) {
        context.timeline.setTime(renders::Context::startTime + stopAfter);
        for (auto& [glyph, phase] : glyphs_)
            if (phase.kind() == GlyphPhase::Kind::stopping) glyph->setPhase(phase);
    }

private:
    std::vector<std::pair<ProcessGlyph*, GlyphPhase>> glyphs_;
};

RUVO_RENDER(glyphSheet) {
    renders::State state;
    state.name = "glyph-sheet";
    state.make = [](renders::Context& context) -> std::unique_ptr<QWidget> {
        return std::make_unique<GlyphSheet>(context, 14);
    };
    state.prepare = [](QWidget& view, renders::Context& context) { static_cast<GlyphSheet&>(view).stop(context); };
    // Both frames fall after the stop, matching those of a single stopping glyph.
    state.frames = {stopAfter + 0.15, stopAfter + 0.6};
    return state;
}

RUVO_RENDER(glyphSheetLarge) {
    renders::State state;
    state.name = "glyph-sheet-large";
    state.make = [](renders::Context& context) -> std::unique_ptr<QWidget> {
        return std::make_unique<GlyphSheet>(context, 32);
    };
    state.prepare = [](QWidget& view, renders::Context& context) { static_cast<GlyphSheet&>(view).stop(context); };
    // The large sheet is captured once, 0.15 after the stop.
    state.frames = {stopAfter + 0.15};
    return state;
}

} // namespace
} // namespace ruvo
