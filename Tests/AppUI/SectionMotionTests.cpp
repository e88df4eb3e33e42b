/*
 * Tests how collapsible sections animate their height as they close and open, over a model fed by
 * a scripted registry. The fixture builds the model with three items and two groups, then leaves
 * every section open. Each test puts a section in a throwaway window, drives it by clicks or by
 * toggling the model, and moves the manual timeline by hand. At chosen instants it compares the
 * section's size hint with the spring's value. Some cases must change at once instead: reduced
 * motion is on, or the window is never shown. A section whose title was deleted must still take
 * enter, leave and toggle events without failing.
 */
#include "AppModel/ModelTestSupport.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Views/CollapsibleTitle.h"
#include "AppUI/Views/GroupsSectionView.h"
#include "AppUI/Views/ProcessSectionView.h"
#include "AppUI/Views/UnfoldingPanel.h"
#include "AppUI/Views/ViewContext.h"
#include "QtApplication.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ruvo::testing {
namespace {

// Sections over a model fed by a scripted registry, on a timeline that moves only when told.
class SectionMotion : public ModelTest {
protected:
    // Order matters: the items are set before the model is made and refreshed, so that the groups
    // below can name them.
    void SetUp() override {
        application();
        registry->setItems({makeItem("api"), makeItem("web"), makeItem("docs")});
        makeModel();
        refresh();
        // Two groups give the groups section rows of its own, so its body has height to animate;
        // clearing the collapsed set makes both section kinds start open.
        auto first = model->createGroupWithMembers({makeItem("api").id});
        ASSERT_TRUE(first);
        model->createGroupWithMembers({makeItem("web").id});
        model->setCollapsedSections({});
        context = std::make_unique<ViewContext>(*model, *timeline);
    }

    // The timeline moves only when a test calls advance, so each frame below is sampled at an
    // exact instant.
    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual(0)};
    std::unique_ptr<ViewContext> context;
};

TEST_F(SectionMotion, CollapsingAndOpeningTheHeightFollowsTheSpringWhileTheRowsFade) {
    struct Case {
        const char* name;
        std::function<CollapsibleSection*()> make;
    };
    const Case cases[] = {
        {"category section",
         [&] {
             const auto& sections = model->sections();
             auto servers = std::find_if(sections.begin(), sections.end(),
                                         [](const AppModel::Section& section) { return section.id() == "server"; });
             // The category section is built over the model's section whose id is "server", which
             // the fixture's items fill.
             return new ProcessSectionView(*servers, *context);
         }},
        {"groups", [&] { return new GroupsSectionView(*context); }},
    };
    const double frames[] = {0.02, 0.05, 0.09, 0.14, 0.2, 0.3};
    const SpringCurve spring = Look::rowSpring();
    for (const auto& c : cases) {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        CollapsibleSection* section = c.make();
        column->addWidget(section);
        column->addStretch(1);
        window.resize(360, 400);
        window.show();
        QCoreApplication::processEvents();
        // The collapsed height is the header alone; open, a section is header plus spacing plus
        // body, so the body is the part that animates.
        const int header = 18, spacing = 1;
        const int open = section->sizeHint().height();
        const int body = open - header - spacing;
        // More than 40 pixels of body keeps the one-pixel tolerance below small next to the steps
        // between frames.
        ASSERT_GT(body, 40) << c.name;

        // Collapsing: the height closes along the spring, not at once and not only at the end.
        QTest::mouseClick(section->title(), Qt::LeftButton);
        ASSERT_TRUE(section->isCollapsed()) << c.name;
        // `at` holds the time already given to the timeline, so advance receives deltas: 0.02,
        // then 0.03, then 0.04 and so on, landing exactly on each listed frame.
        double at = 0;
        for (double frame : frames) {
            timeline->advance(frame - at);
            at = frame;
            // The shown share is one minus the clamped spring: a body of 100 with a spring value
            // of 0.4 shows 0.6, so the expected height is 18 + 1 + 60 = 79; at a value of 1
            // nothing is shown and the spacing goes too, leaving 18.
            double shown = 1 - std::clamp(spring.value(frame), 0.0, 1.0);
            int expected = shown > 0 ? header + spacing + int(std::lround(body * shown)) : header;
            EXPECT_NEAR(section->sizeHint().height(), expected, 1) << c.name << " closing at " << frame;
            EXPECT_TRUE(section->bodyPanel()->isMoving()) << c.name << " at " << frame;
        }
        // A full extra unit lets the spring settle, so the exact collapsed height holds and the
        // body panel is hidden.
        timeline->advance(1);
        EXPECT_EQ(section->sizeHint().height(), header) << c.name;
        EXPECT_FALSE(section->bodyPanel()->isVisible()) << c.name;

        // Opening: it grows along the same spring, the rows fading in.
        QTest::mouseClick(section->title(), Qt::LeftButton);
        ASSERT_FALSE(section->isCollapsed()) << c.name;
        at = 0;
        for (double frame : frames) {
            timeline->advance(frame - at);
            at = frame;
            // Opening uses the spring value directly, growing from the header toward the full
            // height.
            double shown = std::clamp(spring.value(frame), 0.0, 1.0);
            EXPECT_NEAR(section->sizeHint().height(), header + spacing + int(std::lround(body * shown)), 1)
                << c.name << " opening at " << frame;
            // While the rows fade in, the body's content carries a graphics effect; once the
            // motion ends it must be removed, which the check after the loop asserts.
            EXPECT_NE(section->bodyPanel()->content()->graphicsEffect(), nullptr) << c.name << " fades at " << frame;
        }
        timeline->advance(1);
        EXPECT_EQ(section->sizeHint().height(), open) << c.name;
        EXPECT_EQ(section->bodyPanel()->content()->graphicsEffect(), nullptr) << c.name;
        delete section;
    }
}

// Both branches must skip the animation: reduced motion with a shown window, and full motion in a
// window that is never shown.
TEST_F(SectionMotion, WithoutMotionOrWhileHiddenTheHeightChangesAtOnce) {
    for (bool reduce : {true, false}) {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* section = new GroupsSectionView(*context);
        column->addWidget(section);
        context->environment().setReduceMotion(reduce);
        // Without reduce, the window stays hidden; that hidden state is what makes the change
        // immediate.
        if (reduce) window.show(); // else never shown
        QCoreApplication::processEvents();
        int open = section->sizeHint().height();
        model->toggleCollapsed(AppModel::groupsSectionID);
        EXPECT_FALSE(section->bodyPanel()->isMoving()) << reduce;
        EXPECT_EQ(section->sizeHint().height(), 18) << reduce;
        model->toggleCollapsed(AppModel::groupsSectionID);
        EXPECT_FALSE(section->bodyPanel()->isMoving()) << reduce;
        EXPECT_EQ(section->sizeHint().height(), open) << reduce;
        // Reduce motion is reset so that the next iteration, and later tests over the same
        // context, start with motion on.
        context->environment().setReduceMotion(false);
    }
}

// A section under the pointer as its window goes: when Qt deletes a widget under the pointer it tells the
// next one below that the pointer entered, the section included once its destructor has deleted the title.
TEST_F(SectionMotion, APointerEnteringASectionWhoseTitleIsGoneIsIgnored) {
    // Run once for a category section and once for the groups section; the test has no expectation
    // beyond the title being gone and the events completing.
    for (bool groups : {false, true}) {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        CollapsibleSection* section = nullptr;
        if (groups) {
            section = new GroupsSectionView(*context);
        } else {
            const auto& sections = model->sections();
            auto servers = std::find_if(sections.begin(), sections.end(),
                                        [](const AppModel::Section& section) { return section.id() == "server"; });
            section = new ProcessSectionView(*servers, *context);
        }
        column->addWidget(section);
        window.show();
        QCoreApplication::processEvents();
        // Deleting the title by hand puts the section in the state its own destructor reaches,
        // while it can still receive events.
        delete section->title();
        EXPECT_EQ(section->title(), nullptr) << groups;
        QPointF inside(5, 5);
        QEnterEvent enter(inside, section->mapTo(&window, inside), section->mapToGlobal(inside));
        QApplication::sendEvent(section, &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(section, &leave);
        // Toggling the matching section id after the pointer events checks that the section still
        // follows the model without its title.
        model->toggleCollapsed(groups ? "groups" : "server");
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace ruvo::testing
