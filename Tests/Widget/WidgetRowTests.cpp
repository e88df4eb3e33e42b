/*
 * Tests the widget's rows and their parts. WidgetRowState::of merges a live transition, a pending
 * command and the published running state into what a row shows. ItemRow, GroupRow and SessionRow
 * are checked first through their static text helpers in both languages, and then as built widgets
 * for colour, glyph, button and compact layout. WidgetText is rendered at double density to check
 * that fractional font sizes keep their width and stroke weight. WidgetGlyph's styles are checked
 * for a category outside its table.
 */
#include "Widget/GroupRow.h"
#include "Widget/ItemRow.h"
#include "Widget/SessionRow.h"
#include "Widget/ToggleButton.h"
#include "Widget/WidgetGlyph.h"
#include "Widget/WidgetLook.h"
#include "Widget/WidgetRowState.h"
#include "Widget/WidgetText.h"

#include "Support/InterFont.h"
#include "Support/QtApplication.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

using Transition = WidgetItem::Transition;
using Action = WidgetCommand::Action;
using Pending = std::optional<Action>;
using Shown = std::optional<Transition>;

// Only tests built on this fixture get a QApplication; the WidgetRowState and WidgetGlyph tests
// create no widgets and run without one.
class WidgetRows : public ::testing::Test {
protected:
    void SetUp() override { testing::qtApplication<QApplication>("ruvo-widget-view-tests"); }
};

// In each expected pair, the first value follows the transition if there is one, else the pending
// action, else the published state. The second value is true exactly when a transition or a
// pending action exists.
TEST(WidgetRowState, TransitionWinsOverPendingOverPublishedState) {
    struct Case {
        Shown transition;
        Pending pending;
        bool published;
        WidgetRowState expected;
    };
    const Case cases[] = {
        {Transition::starting, std::nullopt, false, {true, true}},
        {Transition::starting, Action::stop, false, {true, true}},
        {Transition::starting, Action::start, true, {true, true}},
        {Transition::stopping, std::nullopt, true, {false, true}},
        {Transition::stopping, Action::start, true, {false, true}},
        {Transition::stopping, Action::stop, false, {false, true}},
        {std::nullopt, Action::start, false, {true, true}},
        {std::nullopt, Action::start, true, {true, true}},
        {std::nullopt, Action::stop, true, {false, true}},
        {std::nullopt, Action::stop, false, {false, true}},
        {std::nullopt, std::nullopt, true, {true, false}},
        {std::nullopt, std::nullopt, false, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "transition " << (c.transition ? int(*c.transition) : -1) << ", pending "
                                          << (c.pending ? int(*c.pending) : -1) << ", published " << c.published);
        EXPECT_EQ(WidgetRowState::of(c.transition, c.pending, c.published), c.expected);
    }
}

TEST_F(WidgetRows, ItemDetailInBothLanguages) {
    const Date now{1'700'000'000};
    struct Case {
        const char* name;
        WidgetItem item;
        Pending pending;
        const char* portuguese;
        const char* english;
    };
    // WidgetItem is positional {id, title, category, running, transition, port, startedAt}; `ago`
    // is seconds before now.
    auto item = [&](bool running, Shown transition, std::optional<uint16_t> port, std::optional<double> ago) {
        std::optional<Date> started;
        if (ago) started = now.adding(-*ago);
        return WidgetItem{"id", "web", "node", running, transition, port, started};
    };
    // Worked from the cases: 2·3600 + 5·60 seconds shows as "2 h 5 min", and 12·60 as "12 min".
    // Five seconds shows as "agora"/"now". A port is prefixed as ":3000 · ". With neither a port
    // nor a start the detail is empty. A transition's wording wins over a pending action.
    const Case cases[] = {
        {"starting", item(false, Transition::starting, 3000, 60), Action::stop, "Iniciando…", "Starting…"},
        {"stopping over pending start", item(true, Transition::stopping, 3000, 60), Action::start, "Parando…",
         "Stopping…"},
        {"pending stop", item(true, std::nullopt, 3000, 60), Action::stop, "Parando…", "Stopping…"},
        {"pending start", item(false, std::nullopt, std::nullopt, std::nullopt), Action::start, "Iniciando…",
         "Starting…"},
        {"running with port", item(true, std::nullopt, 3000, 2 * 3600 + 5 * 60), std::nullopt, ":3000 · 2 h 5 min",
         ":3000 · 2 h 5 min"},
        {"running without port", item(true, std::nullopt, std::nullopt, 12 * 60), std::nullopt, "12 min", "12 min"},
        {"running just now", item(true, std::nullopt, 80, 5), std::nullopt, ":80 · agora", ":80 · now"},
        {"running without start", item(true, std::nullopt, 3000, std::nullopt), std::nullopt, ":3000", ":3000"},
        {"running without start or port", item(true, std::nullopt, std::nullopt, std::nullopt), std::nullopt, "", ""},
        {"stopped", item(false, std::nullopt, 3000, 60), std::nullopt, "Parado", "Stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ItemRow::detail(c.item, c.pending, now, Language::portuguese).toStdString(), c.portuguese);
        EXPECT_EQ(ItemRow::detail(c.item, c.pending, now, Language::english).toStdString(), c.english);
    }
}

TEST_F(WidgetRows, GroupDetailAndLight) {
    struct Case {
        const char* name;
        WidgetGroup group;
        Pending pending;
        const char* portuguese;
        const char* english;
        bool lit;
    };
    // WidgetGroup is positional {id, title, members, running, active, transition}.
    auto group = [](int64_t members, int64_t running, bool active, Shown transition = std::nullopt) {
        return WidgetGroup{"group:1", "api", members, running, active, transition};
    };
    // A group is lit while it has running members, is starting or has a start pending. Being
    // active alone does not light it, and a pending stop with no running members leaves it dark.
    const Case cases[] = {
        {"none running", group(4, 0, false), std::nullopt, "Grupo · 4 itens", "Group · 4 items", false},
        {"all running", group(4, 4, true), std::nullopt, "Grupo · tudo rodando", "Group · all running", true},
        {"some running", group(4, 2, false), std::nullopt, "Grupo · 2 de 4", "Group · 2 of 4", true},
        {"no members", group(0, 0, false), std::nullopt, "Grupo · 0 itens", "Group · 0 items", false},
        {"active, none running", group(4, 0, true), std::nullopt, "Grupo · 4 itens", "Group · 4 items", false},
        {"stopping", group(4, 4, true, Transition::stopping), Action::start, "Parando…", "Stopping…", true},
        {"starting", group(4, 0, false, Transition::starting), Action::stop, "Iniciando…", "Starting…", true},
        {"stopping, none running", group(4, 0, true, Transition::stopping), Action::start, "Parando…", "Stopping…",
         false},
        {"pending start", group(4, 0, false), Action::start, "Iniciando…", "Starting…", true},
        {"pending stop", group(4, 0, true), Action::stop, "Parando…", "Stopping…", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GroupRow::detail(c.group, c.pending, Language::portuguese).toStdString(), c.portuguese);
        EXPECT_EQ(GroupRow::detail(c.group, c.pending, Language::english).toStdString(), c.english);
        EXPECT_EQ(GroupRow::isLit(c.group, c.pending), c.lit);
    }
}

TEST_F(WidgetRows, SessionStatusAndLink) {
    using State = WidgetSession::State;
    const std::tuple<State, const char*, const char*> words[] = {
        {State::working, "trabalhando", "working"},
        {State::needsApproval, "precisa de aprovação", "needs approval"},
        {State::waitingForInput, "aguardando você", "waiting for you"},
    };
    for (const auto& [state, portuguese, english] : words) {
        EXPECT_EQ(SessionRow::status(state, Language::portuguese).toStdString(), portuguese);
        EXPECT_EQ(SessionRow::status(state, Language::english).toStdString(), english);
    }
    // The space in the id is percent-encoded into the session link.
    EXPECT_EQ(SessionRow::link({"abc 1", "t", "p", State::working}).toEncoded().toStdString(),
              "ruvo://session/abc%201");
    // An id that is not text gives no session link: the application's instead.
    EXPECT_EQ(SessionRow::link({"\xff", "t", "p", State::working}).toEncoded().toStdString(), "ruvo://open");
}

TEST_F(WidgetRows, ItemRowShowsItsDerivedState) {
    const Date now{1'700'000'000};
    {
        // Stopping with a start pending: stopping shows, the button is off.
        ItemRow row({"a", "api", "node", true, Transition::stopping}, Action::start, false, Language::portuguese, now);
        EXPECT_EQ(row.detailText()->text(), "Parando…");
        EXPECT_EQ(row.title().textColour(), WidgetLook::secondary());
        EXPECT_STREQ(row.button().symbol(), "play.fill");
        EXPECT_FALSE(row.button().isEnabled());
    }
    {
        // Stopped with a start pending: lit, starting, off.
        ItemRow row({"a", "api", "docker", false}, Action::start, false, Language::portuguese, now);
        EXPECT_EQ(row.detailText()->text(), "Iniciando…");
        EXPECT_EQ(row.title().textColour(), WidgetLook::primary());
        EXPECT_EQ(row.glyph().style(), WidgetGlyph::styleFor("docker", true));
        EXPECT_STREQ(row.button().symbol(), "stop.fill");
        EXPECT_FALSE(row.button().isEnabled());
    }
    {
        // Stopped, nothing under way.
        ItemRow row({"a", "api", "kubernetes", false}, std::nullopt, false, Language::english, now);
        EXPECT_EQ(row.detailText()->text(), "Stopped");
        EXPECT_EQ(row.title().textColour(), WidgetLook::secondary());
        EXPECT_EQ(row.glyph().style().opacity, 0.45);
        EXPECT_EQ(row.glyph().style().name, "helm");
        EXPECT_FALSE(row.glyph().style().shadow);
        EXPECT_STREQ(row.button().symbol(), "play.fill");
        EXPECT_TRUE(row.button().isEnabled());
    }
    {
        // Compact: one line.
        ItemRow row({"a", "api", "node", true}, std::nullopt, true, Language::portuguese, now);
        // A compact row creates no detail label, so detailText returns null.
        EXPECT_EQ(row.detailText(), nullptr);
    }
}

// An active group with no running members is dark, yet its button offers an enabled stop.
TEST_F(WidgetRows, GroupRowActiveWithoutRunningMembersOffersAStop) {
    GroupRow row({"group:1", "api", 4, 0, true}, std::nullopt, false, Language::portuguese);
    EXPECT_FALSE(row.lit());
    EXPECT_EQ(row.symbol().style().colour, WidgetLook::secondary());
    EXPECT_STREQ(row.button().symbol(), "stop.fill");
    EXPECT_TRUE(row.button().isEnabled());
    EXPECT_EQ(row.detailText()->text(), "Grupo · 4 itens");
    GroupRow compact({"group:1", "api", 4, 0, true}, std::nullopt, true, Language::portuguese);
    EXPECT_EQ(compact.detailText(), nullptr);
}

TEST_F(WidgetRows, SessionRowLines) {
    using State = WidgetSession::State;
    // Full rows show the session title over "project · status"; compact rows show the project over
    // the status alone.
    SessionRow full({"k", "Refatorar", "ruvo", State::waitingForInput}, false, Language::portuguese);
    EXPECT_EQ(full.title().text(), "Refatorar");
    EXPECT_EQ(full.detailText().text(), "ruvo · aguardando você");
    EXPECT_EQ(full.detailText().textColour(), WidgetLook::secondary());
    EXPECT_EQ(full.symbol().style().name, "sparkle");
    EXPECT_EQ(full.symbol().style().opacity, 0.6);
    EXPECT_EQ(full.symbol().style().colour, WidgetLook::secondary());
    SessionRow compact({"k", "Refatorar", "ruvo", State::needsApproval}, true, Language::english);
    EXPECT_EQ(compact.title().text(), "ruvo");
    EXPECT_EQ(compact.detailText().text(), "needs approval");
    // Needing approval is the state coloured orange; waiting for input stays secondary.
    EXPECT_EQ(compact.detailText().textColour(), WidgetLook::orange());
    EXPECT_EQ(compact.symbol().style().name, "exclamationmark.bubble.fill");
    SessionRow working({"k", "Refatorar", "ruvo", State::working}, false, Language::english);
    EXPECT_EQ(working.symbol().style().colour, SessionRow::tint());
    ASSERT_TRUE(working.symbol().style().shadow);
    // Only the working session's symbol gets the row tint and a shadow at about half alpha.
    EXPECT_NEAR(working.symbol().style().shadow->alphaF(), 0.5, 0.01);
}

// The columns from the first to the last that hold ink, on a transparent image.
int inkWidth(const QImage& image) {
    // A column counts as ink when its alpha is above 64 of 255. The function returns 0 when no
    // column does.
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return last < first ? 0 : last - first + 1;
}

// All the ink, in fully covered pixels.
double inkAmount(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y)) / 255.0;
    return sum;
}

// A line of the widget's text as a display of twice the density shows it, as the renders are drawn.
QImage drawnTwice(const QString& line, double size, QFont::Weight weight, const QFont& font) {
    WidgetText text(line, size, weight, Qt::white);
    text.setFont(font);
    text.resize(text.sizeHint() + QSize(8, 0));
    QImage image(text.size() * 2, QImage::Format_ARGB32_Premultiplied);
    // The image is twice the widget's size, at device pixel ratio 2, matching a double-density
    // display.
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    text.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST_F(WidgetRows, TextsAreDrawnAtTheirSizeFractionIncluded) {
    // The test needs the Inter font, so it is skipped when the font cannot be loaded.
    if (!testing::loadInterFont()) GTEST_SKIP() << "the Inter font is missing (install fonts-inter)";
    struct Case {
        const char* text;
        double size;
        QFont::Weight weight;
    };
    const Case cases[] = {
        {"Refatorar o parser de portas", 11.5, QFont::Medium},
        {"ruvo-widget · trabalhando", 9.5, QFont::Normal},
        {"Refatorar o parser de portas", 12, QFont::Medium},
        {"Ruvo está fechado", 10, QFont::Normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " at " << c.size);
        const QString line = QString::fromUtf8(c.text);
        QFont inter("Inter");
        inter.setWeight(c.weight);
        // The pixel size set here is only a starting point; the raw font is resized to the case's
        // size before measuring.
        inter.setPixelSize(13);
        // Inter's own advances at the size asked for.
        QRawFont raw = QRawFont::fromFont(inter);
        ASSERT_TRUE(raw.isValid());
        raw.setPixelSize(c.size);
        double advance = 0;
        for (QPointF step : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(line))) advance += step.x();
        WidgetText text(line, c.size, c.weight, Qt::white);
        text.setFont(inter);
        // The text's size hint must be within 1 px of the font's summed advances at the exact
        // fractional size.
        EXPECT_NEAR(text.sizeHint().width(), advance, 1.0);

        // Its ink spans what Inter at twice the size, a whole number of pixels, covers.
        QImage drawn = drawnTwice(line, c.size, c.weight, inter);
        QImage reference(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        {
            QPainter painter(&reference);
            QFont twice = inter;
            // The reference is drawn at twice the size, truncated to whole pixels, e.g. 11.5 → 23,
            // and the ink widths must match within 2 px.
            twice.setPixelSize(int(c.size * 2));
            painter.setFont(twice);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(reference.rect()), Qt::AlignLeft | Qt::AlignVCenter, line);
        }
        ASSERT_GT(inkWidth(reference), 0);
        EXPECT_NEAR(inkWidth(drawn), inkWidth(reference), 2);

        // And its strokes weigh what those of the whole sizes around it do: between the two.
        if (c.size != std::floor(c.size)) {
            double below = inkAmount(drawnTwice(line, std::floor(c.size), c.weight, inter));
            double above = inkAmount(drawnTwice(line, std::ceil(c.size), c.weight, inter));
            double amount = inkAmount(drawn);
            EXPECT_GT(amount, below);
            EXPECT_LT(amount, above);
        }
    }
}

// For a category with no table entry, both styles use the secondary colour. Lit has opacity 1 and
// a shadow at 0.55 of the secondary colour's alpha; dim has opacity 0.45 and no shadow.
TEST(WidgetGlyph, OutsideTheTableLitAndDimDifferOnlyInOpacityAndGlow) {
    auto lit = WidgetGlyph::styleFor("custom", true);
    auto dim = WidgetGlyph::styleFor("custom", false);
    EXPECT_EQ(lit.colour, WidgetLook::secondary());
    EXPECT_EQ(lit.opacity, 1);
    ASSERT_TRUE(lit.shadow);
    EXPECT_NEAR(lit.shadow->alphaF(), WidgetLook::secondary().alphaF() * 0.55, 0.01);
    EXPECT_EQ(dim.colour, WidgetLook::secondary());
    EXPECT_EQ(dim.opacity, 0.45);
    EXPECT_FALSE(dim.shadow);
}

} // namespace
} // namespace ruvo
