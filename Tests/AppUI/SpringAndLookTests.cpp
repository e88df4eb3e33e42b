/*
 * Tests the animation and look support behind the row views: the spring curve's shape, animations
 * that follow a spring or an easing curve on a timeline, delayed actions, palette-derived colours,
 * fonts and rounded paths, row background fades, elided text lines and view environment values
 * that nested environments inherit. Most tests build a manual timeline that moves only when
 * advance() is called, so each value can be checked against the curve computed directly at the
 * same moment. Tests that make widgets or timed objects call testing::application() first.
 */
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/RowBackground.h"
#include "AppUI/Support/SpringCurve.h"
#include "AppUI/Support/TimelineAnimation.h"
#include "AppUI/Support/ViewEnvironment.h"
#include "AppUI/Support/ViewTextLine.h"

#include "QtApplication.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ruvo {
namespace {

TEST(SpringCurve, StartsAtRestAndSettlesOnTarget) {
    struct Case {
        double response;
        double damping;
        bool overshoots;
    };
    // Damping fractions below 1 are expected to swing past the target; 1.0 and 1.6 are expected to
    // approach it from below without crossing.
    const Case cases[] = {{0.22, 0.85, true}, {0.5, 0.3, true}, {0.3, 1.0, false}, {0.3, 1.6, false}};
    for (const auto& c : cases) {
        SpringCurve spring(c.response, c.damping);
        EXPECT_EQ(spring.value(0), 0);
        // Dividing the value one microsecond in by that microsecond approximates the starting
        // slope, so a result near zero means the spring starts with no velocity.
        EXPECT_NEAR(spring.value(1e-6) / 1e-6, 0, 1e-2); // released at rest: it leaves 0 with no speed
        double settle = spring.settlingDuration();
        EXPECT_GT(settle, 0);
        // At the settling duration, and half as long again after it, the value must be within
        // about 0.001 of the target; the slightly wider tolerance lets a value right on that edge
        // pass despite rounding.
        EXPECT_NEAR(spring.value(settle), 1, 1.001e-3) << c.response << " " << c.damping;
        EXPECT_NEAR(spring.value(settle * 1.5), 1, 1.001e-3);
        double peak = 0;
        // Sampling every millisecond up to the settling time finds the peak, and only a peak above
        // 1 + 1e-4 counts as overshoot, so rounding just above 1 in the non-overshooting cases
        // does not.
        for (double t = 0; t < settle; t += 0.001) peak = std::max(peak, spring.value(t));
        EXPECT_EQ(peak > 1 + 1e-4, c.overshoots) << c.response << " " << c.damping;
    }
}

TEST(SpringCurve, TheRowSpringIsQuickAndBarelyOvershoots) {
    SpringCurve spring = Look::rowSpring();
    // Exact equality holds because the stored values are compared with the same literals they were
    // built from.
    EXPECT_EQ(spring.response(), 0.22);
    EXPECT_EQ(spring.dampingFraction(), 0.85);
    EXPECT_LT(spring.settlingDuration(), 0.4);
    double peak = 0;
    for (double t = 0; t < 0.4; t += 0.001) peak = std::max(peak, spring.value(t));
    EXPECT_LT(peak, 1.01);
    // 0.11 s is half the 0.22 s response, yet the value must already be past 0.5.
    EXPECT_GT(spring.value(0.11), 0.5); // half-way well within half the response
}

TEST(TimelineAnimation, FollowsTheSpringOnTheTimelineAndEndsOnTheTarget) {
    testing::application();
    std::unique_ptr<AnimationTimeline> timeline(AnimationTimeline::manual(10));
    TimelineAnimation animation(*timeline, SpringCurve(0.22, 0.85));
    animation.setStartValue(0.0);
    animation.setEndValue(100.0);
    // The duration is in milliseconds, the settling duration rounded up: a settle of 0.3456 s
    // gives 346.
    EXPECT_EQ(animation.duration(), int(std::ceil(SpringCurve(0.22, 0.85).settlingDuration() * 1000)));
    std::vector<double> values;
    int finished = 0;
    QObject::connect(&animation, &TimelineAnimation::valueChanged, [&](double value) { values.push_back(value); });
    QObject::connect(&animation, &TimelineAnimation::finished, [&] { ++finished; });
    animation.start();
    // A running animation registers as one frame client, and it is expected to unregister once it
    // finishes.
    EXPECT_EQ(timeline->frameClientCount(), 1u) << "asks for frames while it runs";
    // advance() takes seconds, and duration() / 4 is integer division before the conversion: 346
    // ms gives 86, which is 0.086 s.
    timeline->advance(animation.duration() / 4 / 1000.0);
    double quarter = animation.currentValue();
    // The value is the start plus 100 times the spring's value at the same elapsed time.
    EXPECT_NEAR(quarter, 100 * SpringCurve(0.22, 0.85).value(animation.duration() / 4 / 1000.0), 1e-6);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), quarter);
    // A whole duration beyond the quarter overshoots the end, so the value must land exactly on
    // 100 and finished must fire once.
    timeline->advance(animation.duration() / 1000.0);
    EXPECT_EQ(animation.currentValue(), 100.0);
    EXPECT_FALSE(animation.isRunning());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(timeline->frameClientCount(), 0u) << "and no longer at rest";

    // Retargeting starts from where the value is now.
    TimelineAnimation moving(*timeline, SpringCurve(0.22, 0.85));
    moving.setStartValue(0.0);
    moving.setEndValue(10.0);
    moving.start();
    timeline->advance(0.05);
    double now = moving.currentValue();
    // Retargeting keeps the motion continuous: the value reached so far becomes the new start and
    // the new target becomes the end.
    moving.retarget(-10.0);
    EXPECT_DOUBLE_EQ(moving.startValue(), now);
    EXPECT_EQ(moving.endValue(), -10.0);
    moving.stop();
    EXPECT_EQ(timeline->frameClientCount(), 0u);
}

TEST(TimelineAnimation, EasesOverItsDurationAndEndsAtOnceWhenItsWidgetHides) {
    testing::application();
    std::unique_ptr<AnimationTimeline> timeline(AnimationTimeline::manual(10));
    QWidget owner;
    owner.show();
    // An easing-curve animation of 200 ms that belongs to a shown widget.
    TimelineAnimation animation(*timeline, QEasingCurve::OutCubic, 200, &owner);
    animation.setStartValue(1.0);
    animation.setEndValue(3.0);
    int finished = 0;
    QObject::connect(&animation, &TimelineAnimation::finished, [&] { ++finished; });
    animation.start();
    EXPECT_EQ(animation.currentValue(), 1.0);
    timeline->advance(0.05);
    // 0.05 s of 200 ms is progress 0.25, so the value is 1 plus the 2-wide range times the eased
    // progress.
    EXPECT_NEAR(animation.currentValue(), 1.0 + 2 * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.25), 1e-9);
    // Hiding the owner must end the animation at once on its end value, fire finished and stop
    // asking for frames.
    owner.hide();
    EXPECT_FALSE(animation.isRunning());
    EXPECT_EQ(animation.currentValue(), 3.0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(timeline->frameClientCount(), 0u) << "nothing polls while hidden";
}

TEST(AnimationTimeline, AfterRunsOnceWhenItsTimeHasPassedUnlessCancelled) {
    testing::application();
    std::unique_ptr<AnimationTimeline> timeline(AnimationTimeline::manual(10));
    std::vector<std::string> ran;
    auto context = std::make_unique<QObject>();
    timeline->after(0.5, context.get(), [&] { ran.push_back("half"); });
    timeline->after(0, context.get(), [&] { ran.push_back("now"); });
    // after() returns a pointer to an object standing for the delay, and deleting that object
    // cancels the action.
    QPointer<QObject> cancelled = timeline->after(0.2, context.get(), [&] { ran.push_back("cancelled"); });
    auto shortLived = std::make_unique<QObject>();
    timeline->after(0.2, shortLived.get(), [&] { ran.push_back("context gone"); });
    EXPECT_TRUE(ran.empty()) << "nothing runs inside the call";

    // One delay is cancelled through its returned object and another loses its context, so neither
    // action may run.
    delete cancelled;
    shortLived.reset();
    // After 0.25 s only the zero delay has run; the 0.5 s one needs the second advance.
    timeline->advance(0.25);
    EXPECT_EQ(ran, std::vector<std::string>{"now"});
    timeline->advance(0.25);
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "half"}));
    // A long advance runs nothing again: each action fires at most once.
    timeline->advance(5);
    EXPECT_EQ(ran.size(), 2u) << "each runs once";
    // An action may end its own context.
    QObject* doomed = new QObject;
    // The action deletes the context it was scheduled with, which must not disturb the timeline.
    timeline->after(1, doomed, [&] { delete doomed; });
    timeline->advance(1);
    // Spent delays are expected to leave the context's children by deferred deletion, so pending
    // DeferredDelete events are delivered before the children are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(context->children().isEmpty()) << "spent delays go";

    // On the steady clock, a timer.
    AnimationTimeline steady;
    bool late = false;
    double start = steady.now();
    // Checking against 0.029 rather than 0.03 leaves a millisecond of slack for clock rounding.
    steady.after(0.03, context.get(), [&] { late = steady.now() - start >= 0.029; });
    EXPECT_TRUE(testing::runUntil([&] { return late; }));
}

TEST(Look, ColoursFollowThePalette) {
    QPalette light;
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Highlight, QColor(0, 122, 255));
    QPalette dark = light;
    dark.setColor(QPalette::WindowText, Qt::white);
    EXPECT_EQ(Look::primary(light), QColor(Qt::black));
    // Secondary and tertiary are the text colour with about 55% and 25% alpha.
    EXPECT_NEAR(Look::secondary(light).alphaF(), 0.55, 0.01);
    EXPECT_NEAR(Look::tertiary(dark).alphaF(), 0.25, 0.01);
    EXPECT_EQ(Look::tertiary(dark).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(Look::tint(CategoryTint::secondary(), dark), Look::secondary(dark));
    EXPECT_EQ(Look::tint(CategoryTint::srgb(1, 0.5, 0), light).rgb(), QColor::fromRgbF(1, 0.5f, 0).rgb());

    struct Case {
        Look::RowFill fill;
        QColor base;
        double opacity;
    };
    // The colour passed as the third argument to rowFillColour is the one the linked fill uses.
    const QColor claude = QColor::fromRgbF(0.93f, 0.58f, 0.47f);
    // Hovered and expanded tint the text colour, linked tints the given colour and dropTarget
    // tints the palette's highlight, each with its own opacity.
    const Case cases[] = {
        {Look::RowFill::hovered, Qt::black, 0.045},
        {Look::RowFill::expanded, Qt::black, 0.07},
        {Look::RowFill::linked, claude, 0.12},
        {Look::RowFill::dropTarget, QColor(0, 122, 255), 0.16},
    };
    for (const auto& c : cases) {
        QColor fill = Look::rowFillColour(c.fill, light, claude);
        EXPECT_EQ(fill.rgb(), c.base.rgb()) << int(c.fill);
        // The 0.004 tolerance covers 8-bit alpha: 0.045 × 255 = 11.475, stored as 11 or 12, which
        // reads back as about 0.043 or 0.047.
        EXPECT_NEAR(fill.alphaF(), c.opacity, 0.004) << int(c.fill);
    }
    EXPECT_EQ(Look::rowFillColour(Look::RowFill::none, light, claude).alpha(), 0);
}

TEST(Look, TextStylesUseTheWidgetsFamily) {
    QFont base("Inter");
    EXPECT_EQ(Look::font(base, Look::TextStyle::title).pixelSize(), 13);
    EXPECT_EQ(Look::font(base, Look::TextStyle::title).weight(), QFont::Medium);
    EXPECT_EQ(Look::font(base, Look::TextStyle::detail).pixelSize(), 11);
    EXPECT_EQ(Look::font(base, Look::TextStyle::sectionTitle).weight(), QFont::Medium);
    EXPECT_EQ(Look::font(base, Look::TextStyle::detail).family(), base.family());
}

TEST(Look, ContinuousCornersStayInsideTheRectangle) {
    QRectF rect(10, 10, 200, 40);
    QPainterPath path = Look::continuousRoundedRect(rect, 8);
    EXPECT_EQ(path.boundingRect(), rect);
    // (10.5, 10.5) lies half a pixel inside the top-left corner, outside any curve of radius 8,
    // while a point halfway along the top edge is inside.
    EXPECT_FALSE(path.contains(QPointF(10.5, 10.5))); // the corner is cut
    EXPECT_TRUE(path.contains(QPointF(110, 10.5)));   // the side is straight
    EXPECT_TRUE(path.contains(QPointF(20, 20)));
    // The radius 8 is more than half of the 6-pixel sides, so it must be reduced for the path to
    // stay within the rectangle.
    QPainterPath tiny = Look::continuousRoundedRect(QRectF(0, 0, 6, 6), 8); // radius larger than half
    EXPECT_EQ(tiny.boundingRect(), QRectF(0, 0, 6, 6));
}

TEST(RowBackground, FadesBetweenFillsWithTheHighlightEaseOut) {
    testing::application();
    QWidget row;
    row.resize(200, 30);
    QPalette palette = row.palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    row.setPalette(palette);
    std::unique_ptr<AnimationTimeline> timeline(AnimationTimeline::manual(10));
    RowBackground background(&row, *timeline);
    EXPECT_EQ(background.colour().alpha(), 0);
    // With false as the second argument, the fill takes effect at once.
    background.setFill(Look::RowFill::hovered, false);
    EXPECT_NEAR(background.colour().alphaF(), 0.045, 0.004);
    // The row is shown before the change that is expected to fade.
    row.show();
    background.setFill(Look::RowFill::expanded);
    EXPECT_TRUE(background.isChanging());
    EXPECT_NEAR(background.colour().alphaF(), 0.045, 0.004); // starts where it was
    // highlightDuration is in milliseconds; dividing by 2000.0 gives half of it in seconds.
    timeline->advance(Look::highlightDuration / 2000.0);
    EXPECT_TRUE(background.isChanging());
    EXPECT_GT(background.colour().alphaF(), 0.045 + 0.004);
    // A further full duration takes the fade past its end, so it stops on the expanded opacity in
    // the same black.
    timeline->advance(Look::highlightDuration / 1000.0);
    EXPECT_FALSE(background.isChanging());
    EXPECT_NEAR(background.colour().alphaF(), 0.07, 0.004);
    EXPECT_EQ(background.colour().rgb(), QColor(Qt::black).rgb());
}

TEST(ViewTextLine, ShowsPlainTextCutWithAnEllipsis) {
    testing::application();
    ViewTextLine line(Look::TextStyle::title, ViewTextLine::Tone::primary);
    line.setText(QString("<b>web</b> & api\nsecond line"));
    // The line break becomes a space, and markup is kept as literal characters rather than
    // rendered.
    EXPECT_EQ(line.text(), "<b>web</b> & api second line");
    line.resize(line.sizeHint());
    EXPECT_EQ(line.shownText(), line.text());
    line.resize(line.sizeHint().width() / 2, line.height());
    // U+2026 is the horizontal ellipsis that ends text cut to the narrower width.
    EXPECT_TRUE(line.shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(line.textFont().pixelSize(), 13);
}

TEST(ViewEnvironment, TheNearestContainerDecidesAndReadersHearChanges) {
    testing::application();
    std::unique_ptr<AnimationTimeline> timeline(AnimationTimeline::manual());
    // The popover's environment, a section's inside it and a row's inside that.
    ViewEnvironment popover(*timeline);
    // An environment made from a parent gets the parent's timeline and inherits the values it does
    // not set itself.
    ViewEnvironment section(&popover);
    ViewEnvironment row(&section);
    EXPECT_EQ(&row.timeline(), timeline.get());

    using Getter = bool (ViewEnvironment::*)() const;
    using Setter = void (ViewEnvironment::*)(bool);
    using Signal = void (ViewEnvironment::*)(bool);
    // Member pointers let each of the three boolean values run through the same script below.
    struct Value {
        const char* name;
        Getter get;
        Setter set;
        Signal changed;
    };
    const Value values[] = {
        {"isForcing", &ViewEnvironment::isForcing, &ViewEnvironment::setForcing, &ViewEnvironment::isForcingChanged},
        {"glyphMotionPaused", &ViewEnvironment::glyphMotionPaused, &ViewEnvironment::setGlyphMotionPaused,
         &ViewEnvironment::glyphMotionPausedChanged},
        {"reduceMotion", &ViewEnvironment::reduceMotion, &ViewEnvironment::setReduceMotion,
         &ViewEnvironment::reduceMotionChanged},
    };
    for (const Value& value : values) {
        SCOPED_TRACE(value.name);
        std::vector<bool> heard;
        QObject listener;
        QObject::connect(&row, value.changed, &listener, [&](bool now) { heard.push_back(now); });

        // Each value starts out false.
        EXPECT_FALSE((row.*value.get)());
        (popover.*value.set)(true);
        EXPECT_TRUE((row.*value.get)());
        // The row hears the change through its own signal even though it was set two levels up.
        EXPECT_EQ(heard, std::vector<bool>{true});
        (popover.*value.set)(true); // no change, no signal
        EXPECT_EQ(heard, std::vector<bool>{true});
        (section.*value.set)(false); // the nearer container decides
        // The section's own setting wins over the popover's for the row, while the popover keeps
        // its own value.
        EXPECT_FALSE((row.*value.get)());
        EXPECT_TRUE((popover.*value.get)());
        EXPECT_EQ(heard, (std::vector<bool>{true, false}));
        (popover.*value.set)(false); // overruled below: nothing changes for the row
        (popover.*value.set)(true);
        // While the section sets the value, the popover's changes do not reach the row, so it
        // hears nothing.
        EXPECT_EQ(heard, (std::vector<bool>{true, false}));
        (section.*value.set)(false); // set again to the same value
        EXPECT_EQ(heard, (std::vector<bool>{true, false}));
        (row.*value.set)(true);
        // The row's own setting wins over both containers above it.
        EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
        (row.*value.set)(false);
        (popover.*value.set)(false);
        // Resetting the row to false is the change heard; the popover's later false leaves the
        // row's value where it is.
        EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));
    }
    // Each value is its own: setting one left the others where they were in the other environments.
    ViewEnvironment other(*timeline);
    // A separate environment setting one value leaves its other values at their default.
    other.setForcing(true);
    EXPECT_FALSE(other.glyphMotionPaused());
    EXPECT_FALSE(other.reduceMotion());
}

} // namespace
} // namespace ruvo
