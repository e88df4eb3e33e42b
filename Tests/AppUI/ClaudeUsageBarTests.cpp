/*
 * Tests the Claude usage bar in two layers. First come static helpers: one decides whether the bar
 * shows, one turns a plan window into a meter (fill width, warning flag, percent text, tooltip)
 * and one phrases a reset instant. Then a ClaudeUsageBar widget is fed through setUsage and
 * checked for its meter labels, token texts, size, tooltips by position and painted colours. Every
 * case shares one fixed instant and the São Paulo calendar, so each expected clock time and
 * weekday is worked out from the same moment.
 */
#include "AppUI/Views/ClaudeUsageBar.h"

#include "AppUI/Support/Look.h"
#include "AppUI/Views/ClaudeLook.h"
#include "ClaudeTestSupport.h"
#include "QtApplication.h"
#include "Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>

namespace ruvo::testing {
namespace {

using Window = ClaudePlanUsage::Window;
using Totals = ClaudeTokenLedger::Totals;

// Times are formatted in this zone, not the host's, so the clock times expected below hold on any
// machine.
const Calendar saoPaulo = Calendar::withTimeZone("America/Sao_Paulo");
// Tuesday 2025-06-10 15:45:30 in São Paulo.
const Date now{1'749'581'130.0};
// Percent values with no number; the meter expects no fill and a dash for each of them.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

TEST(ClaudeUsageBar, IsShownWithAPlanOrTokensThisWeek) {
    struct Case {
        std::optional<ClaudePlanUsage> plan;
        Totals tokens;
        bool shown;
    };
    // Tokens are {today, seven days}, and only the seven-day count matters here. So {5, 0} stays
    // hidden, while any plan shows the bar, even one with no windows.
    const Case cases[] = {
        {std::nullopt, {0, 0}, false},     {std::nullopt, {0, 1}, true},
        {std::nullopt, {5, 0}, false}, // the seven-day count decides
        {ClaudePlanUsage{}, {0, 0}, true}, {ClaudePlanUsage{Window{10, std::nullopt}, std::nullopt}, {0, 0}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(ClaudeUsageBar::isShown(c.plan, c.tokens), c.shown);
}

TEST(ClaudeUsageBar, MeterFillColourAndPercentText) {
    struct Case {
        double percent;
        double fill;
        bool warning;
        std::string text;
    };
    // The fill is the percent of a 28-point track, never under 4 or over 28: 79.9 gives 28 × 0.799
    // = 22.372 and 49.5 gives 13.86. The warning starts at exactly 80 while the text rounds, so
    // 79.9 already reads 80% without warning.
    const Case cases[] = {
        {79.9, 22.372, false, "80%"},
        {80, 22.4, true, "80%"},
        {0, 4, false, "0%"}, // a 4-point stub
        {1, 4, false, "1%"},
        {49.5, 13.86, false, "50%"},
        {0.5, 4, false, "1%"}, // halves away from zero
        {100, 28, true, "100%"},
        {150, 28, true, "150%"}, // the text is not limited to 100
        {-5, 4, false, "0%"},
        {1e300, 28, true, "1000000000000000%"},
        {nan, 0, false, "\u2014"},
        {infinity, 0, false, "\u2014"},
        {-infinity, 0, false, "\u2014"},
    };
    for (const auto& c : cases) {
        auto meter = ClaudeUsageBar::meter("5 h", Window{c.percent, std::nullopt}, now, Language::portuguese,
                                           DisplayLocale::of(Language::portuguese), saoPaulo);
        EXPECT_NEAR(meter.fillWidth, c.fill, 1e-9) << c.percent;
        EXPECT_EQ(meter.isWarning, c.warning) << c.percent;
        EXPECT_EQ(meter.percentText, c.text) << c.percent;
        EXPECT_EQ(meter.toolTip, "") << "a window without a reset date has no tooltip";
    }
}

TEST(ClaudeUsageBar, ResetTimeTodayAndOnAnotherDayInBothLanguages) {
    struct Case {
        Date resetsAt;
        std::string portuguese;
        std::string english;
    };
    // Offsets from 15:45:30. +29,070 s is 8 h 04 min 30 s, landing on 23:50:00; −24,330 s goes 6 h
    // 45 min 30 s back, landing on 09:00:00. A reset on the same calendar day shows only the time;
    // any other day adds the weekday.
    const Case cases[] = {
        {now.adding(29'070), "Renova às 23:50", "Resets at 11:50\u202fPM"},              // 23:50 today
        {now.adding(29'070 + 86'400), "Renova qua., 23:50", "Resets Wed 11:50\u202fPM"}, // the same time tomorrow
        {now.adding(-24'330), "Renova às 09:00", "Resets at 9:00\u202fAM"},              // earlier today is still today
        {now.adding(-86'400), "Renova seg., 15:45", "Resets Mon 3:45\u202fPM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClaudeUsageBar::resetText(c.resetsAt, now, Language::portuguese,
                                            DisplayLocale::of(Language::portuguese), saoPaulo),
                  c.portuguese);
        EXPECT_EQ(ClaudeUsageBar::resetText(c.resetsAt, now, Language::english, DisplayLocale::of(Language::english),
                                            saoPaulo),
                  c.english);
    }
}

class ClaudeUsageBarView : public ::testing::Test {
protected:
    // A Qt application must exist before any widget is built; LC_ALL is pinned so that formatting
    // doesn't follow the host's locale.
    void SetUp() override {
        application();
        environment.set("LC_ALL", "C");
    }

    // Each bar reads the fixed instant through its clock function, so relative texts never drift
    // during a test.
    std::unique_ptr<ClaudeUsageBar> bar(Language language) {
        return std::make_unique<ClaudeUsageBar>(
            language, [] { return now; }, saoPaulo);
    }

    ScopedEnvironment environment;
};

TEST_F(ClaudeUsageBarView, ShowsTheKnownWindowsAndTheTokensOfToday) {
    struct Case {
        std::string name;
        Language language;
        std::optional<ClaudePlanUsage> plan;
        Totals tokens;
        std::vector<std::string> labels;
        std::string tokenText;
        std::string tokenToolTip;
    };
    // Meters appear only for the windows the plan carries. With a seven-day total of zero both
    // token texts are empty; 1,234 in Portuguese shortens to "1,2 mil".
    const std::vector<Case> cases = {
        {"tokens only",
         Language::portuguese,
         std::nullopt,
         {0, 1'234},
         {},
         "hoje 0",
         "Tokens: hoje 0 · 7 dias 1,2\u00a0mil"},
        {"five hours only",
         Language::english,
         ClaudePlanUsage{Window{37, std::nullopt}, std::nullopt},
         {1'500'000, 2'000'000},
         {"5 h"},
         "today 1.5M",
         "Tokens: today 1.5M · 7 days 2M"},
        {"both windows",
         Language::english,
         ClaudePlanUsage{Window{37, std::nullopt}, Window{12, std::nullopt}},
         {0, 0},
         {"5 h", "week"},
         "",
         ""},
        {"no windows",
         Language::portuguese,
         ClaudePlanUsage{},
         {999, 999},
         {},
         "hoje 999",
         "Tokens: hoje 999 · 7 dias 999"},
    };
    for (const auto& c : cases) {
        auto view = bar(c.language);
        view->setUsage(c.plan, c.tokens);
        std::vector<std::string> labels;
        for (const auto& meter : view->meters()) labels.push_back(meter.label);
        EXPECT_EQ(labels, c.labels) << c.name;
        EXPECT_EQ(view->tokenText(), c.tokenText) << c.name;
        EXPECT_EQ(view->tokenToolTip(), c.tokenToolTip) << c.name;
    }
}

// Equal size hints for digits of different shapes mean a changing figure never makes the bar jump.
TEST_F(ClaudeUsageBarView, DigitsAreMonospacedSoFiguresKeepTheirWidth) {
    auto narrow = bar(Language::portuguese);
    narrow->setUsage(ClaudePlanUsage{Window{11, std::nullopt}, Window{11, std::nullopt}}, {111, 111});
    auto wide = bar(Language::portuguese);
    wide->setUsage(ClaudePlanUsage{Window{44, std::nullopt}, Window{88, std::nullopt}}, {444, 888});
    EXPECT_EQ(narrow->sizeHint().width(), wide->sizeHint().width());
}

TEST_F(ClaudeUsageBarView, TooltipsAreTheResetTimesAndTheTokenCounts) {
    auto view = bar(Language::english);
    // Only the first window has a reset date, so only the leftmost probe finds a reset tooltip.
    view->setUsage(ClaudePlanUsage{Window{37, now.adding(29'070)}, Window{90, std::nullopt}}, {10, 20});
    // The 100 extra points leave a gap between the meters and the token text, which the probe 80
    // points from the right falls into.
    view->resize(view->sizeHint().width() + 100, view->sizeHint().height());
    double middle = view->height() / 2.0;
    EXPECT_EQ(view->toolTipAt({10, middle}).toStdString(), "Resets at 11:50\u202fPM");
    EXPECT_EQ(view->toolTipAt({view->width() - 10.0, middle}).toStdString(), "Tokens: today 10 · 7 days 20");
    // Between the meters and the tokens there is nothing to explain.
    EXPECT_EQ(view->toolTipAt({view->width() - 80.0, middle}), QString());
}

TEST_F(ClaudeUsageBarView, PaintsTheFillInTheTintOrangeFromEightyPercentAndNoneWithoutANumber) {
    struct Case {
        double percent;
        bool tint;
        bool orange;
    };
    // At 0% the 4-point stub still paints in the tint, and 100% turns the fill orange. NaN paints
    // no fill, so neither colour appears.
    for (const auto& c :
         {Case{0, true, false}, Case{37, true, false}, Case{100, false, true}, Case{nan, false, false}}) {
        auto view = bar(Language::portuguese);
        view->setUsage(ClaudePlanUsage{Window{c.percent, std::nullopt}, std::nullopt}, {0, 0});
        view->resize(view->sizeHint());
        // The image is twice the widget's size with a device pixel ratio of 2, so the bar paints
        // as on a double-density screen.
        QImage image(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        view->render(&image);
        EXPECT_EQ(showsColour(image, ClaudeLook::tint(view->palette(), Language::portuguese), 12), c.tint) << c.percent;
        EXPECT_EQ(showsColour(image, Look::orange(view->palette()), 12), c.orange) << c.percent;
    }
}

} // namespace
} // namespace ruvo::testing
