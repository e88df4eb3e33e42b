#pragma once

#include "Base/Date.h"

namespace ruvo {

// The state in which a glyph is drawn, chosen by the view that shows it.
class GlyphPhase {
public:
    enum class Kind { stopping, stopped, running, idle, starting };

    static GlyphPhase stopping(Date since) { return GlyphPhase(Kind::stopping, since); }
    static GlyphPhase stopped() { return GlyphPhase(Kind::stopped); }
    static GlyphPhase running() { return GlyphPhase(Kind::running); }
    static GlyphPhase idle() { return GlyphPhase(Kind::idle); }
    static GlyphPhase starting() { return GlyphPhase(Kind::starting); }

    Kind kind() const { return kind_; }
    // The date a stop began; only stopping phases carry one, and it only takes part in equality.
    Date since() const { return since_; }
    // Every phase but stopped shows the symbol in its tint.
    bool isLit() const { return kind_ != Kind::stopped; }

    bool operator==(const GlyphPhase&) const = default;

private:
    explicit GlyphPhase(Kind kind, Date since = {}) : kind_(kind), since_(since) {}

    Kind kind_;
    Date since_;
};

} // namespace ruvo
