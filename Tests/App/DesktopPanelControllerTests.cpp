// The desktop panel's controller on the offscreen platform: placement from the stored frame, the layout change with
// its stored narrow width, the mode preference and the key rule, the bringing forward of a panel not shown.
#include "App/AppDelegate.h"
#include "App/DesktopPanel.h"
#include "App/DesktopPanelController.h"
#include "App/ResizeEdgesView.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Views/DesktopPanelGlass.h"
#include "AppUI/Views/DesktopPanelView.h"
#include "AppUI/Views/RenameOrigin.h"
#include "AppUI/Views/ViewContext.h"

#include "AppModel/ModelTestSupport.h"
#include "AppUI/QtApplication.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace ruvo {
namespace {

namespace G = DesktopPanelGeometry;

// Made before the model's fixture, which would otherwise make a core application.
struct WidgetApplicationFirst {
    WidgetApplicationFirst() { testing::application(); }
};

// WidgetApplicationFirst is listed before ModelTest because C++ builds bases in the order of this
// list, so the widget application exists by the time the model's fixture starts.
class DesktopPanelControllerTest : public WidgetApplicationFirst, public testing::ModelTest {
protected:
    // The model is made here, once per test, so every later call of controller() can use *model.
    DesktopPanelControllerTest() { makeModel(); }

    // Destroys any earlier controller before replacing the environment, so a controller never
    // outlives the ViewEnvironment it was built on. The environment runs on the fixture's timeline
    // unless another one is passed. The frameSaved connection has the controller as its sender, so
    // it goes away with it, while saves keeps counting across calls.
    DesktopPanelController& controller(bool reduceMotion = true, AnimationTimeline* on = nullptr) {
        made.reset();
        root = std::make_unique<ViewEnvironment>(on ? *on : timeline);
        // The desktop's reduced motion, as the shell's root environment carries it.
        root->setReduceMotion(reduceMotion);
        made = std::make_unique<DesktopPanelController>(*model, observed, *root, [] {});
        QObject::connect(made.get(), &DesktopPanelController::frameSaved, [this] { ++saves; });
        return *made;
    }
    // The primary screen's available area, the rectangle the geometry functions are given below,
    // so the expected frames are computed rather than written out for one screen size.
    QRectF visible() const { return QRectF(QGuiApplication::primaryScreen()->availableGeometry()); }
    // Empty both when nothing is stored under frameKey and when the stored text does not parse.
    std::optional<QRectF> storedFrame() {
        auto text = preferences.string(DesktopPanelController::frameKey);
        return text ? G::frameFromText(QString::fromStdString(*text)) : std::nullopt;
    }

    // Declared before observed, which is built on it; members are built in the order they are
    // declared.
    Preferences preferences{preferencesPath()};
    ObservedPreferences observed{preferences};
    AnimationTimeline timeline;
    std::unique_ptr<ViewEnvironment> root;
    // Declared last, so it is destroyed first, before root and timeline, when the fixture ends.
    std::unique_ptr<DesktopPanelController> made;
    int saves = 0;
};

TEST_F(DesktopPanelControllerTest, FirstShowPlacesAtTheRightAndANewShowAfterHideBuildsAnew) {
    auto& panels = controller();
    EXPECT_EQ(panels.panel(), nullptr);
    panels.show();
    ASSERT_NE(panels.panel(), nullptr);
    EXPECT_TRUE(panels.panel()->isVisible());
    // The expectation is built from defaultFrame, fitted and maximumSize, so it holds for whatever
    // size the offscreen screen has.
    EXPECT_EQ(panels.panel()->frame(), G::fitted(G::defaultFrame(visible()), visible(), G::maximumSize(visible())));
    EXPECT_EQ(QSizeF(panels.panel()->maximumSize()), G::maximumSize(visible()));
    EXPECT_EQ(panels.panel()->minimumSize(), QSize(260, 240));
    EXPECT_EQ(saves, 0) << "placing saves nothing";

    // A QPointer turns null once its object is deleted, so the check below shows that hide deletes
    // the panel rather than hiding it, and the next show must build a new one.
    QPointer<DesktopPanel> first = panels.panel();
    panels.hide();
    EXPECT_EQ(panels.panel(), nullptr);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(panels.context(), nullptr);
    panels.show();
    EXPECT_NE(panels.panel(), nullptr);
}

TEST_F(DesktopPanelControllerTest, StoredFramesArePlacedFittedAndOnesThatDoNotParseGoBottomLeft) {
    // QRectF::bottom() is y plus height, so the unparsable case sits at the minimum size of 260 x
    // 240 with its bottom on the visible area's bottom edge and its left on the left edge.
    const QRectF v = visible();
    struct Case {
        std::string text;
        QRectF frame;
    } cases[] = {
        {"{{10, 20}, {300, 400}}", G::fitted({10, 20, 300, 400}, v, G::maximumSize(v))},
        {"{{-500, 20}, {100, 100}}", G::fitted({-500, 20, 100, 100}, v, G::maximumSize(v))},
        {"{{90000, 90000}, {300, 400}}", G::fitted({90000, 90000, 300, 400}, v, G::maximumSize(v))},
        {"not a frame", QRectF(v.left(), v.bottom() - 240, 260, 240)},
    };
    auto& panels = controller();
    // One controller serves every case; the hide after each show deletes the panel, so each show
    // reads the preference again.
    for (const auto& c : cases) {
        preferences.set(DesktopPanelController::frameKey, c.text);
        panels.show();
        EXPECT_EQ(panels.panel()->frame(), c.frame) << c.text;
        panels.hide();
    }
}

TEST_F(DesktopPanelControllerTest, LayoutChangeStoresTheNarrowWidthAndSavesTheFrameOnce) {
    // The offscreen screen is too small for a wide panel of 520: each change goes wide, to the maximum width. Going
    // narrow again is shown on a real screen.
    auto& panels = controller();
    panels.show();
    const QRectF narrow = panels.panel()->frame();
    // The change goes wide only below wideThreshold; the geometry tests show that exactly 520 goes
    // narrow.
    ASSERT_LT(narrow.width(), G::wideThreshold);

    // reduceMotion is on by default in controller(), so the change is applied at once and saved
    // once.
    panels.toggleLayout();
    EXPECT_EQ(saves, 1);
    // value_or(-1) makes a missing stored width fail the comparison.
    EXPECT_EQ(preferences.number(DesktopPanelController::narrowWidthKey).value_or(-1), narrow.width());
    QRectF wide = panels.panel()->frame();
    EXPECT_EQ(wide.width(), G::maximumSize(visible()).width());
    // On the right half: the right edge stayed.
    EXPECT_EQ(wide.right(), narrow.right());
    EXPECT_EQ(wide.top(), narrow.top());
    // The text written to the preferences parses back to the panel's final wide frame.
    EXPECT_EQ(storedFrame(), wide);
    EXPECT_FALSE(panels.isAnimatingLayout());
}

TEST_F(DesktopPanelControllerTest, AnimatedLayoutChangePinsTheViewAndSavesWhenItEnds) {
    // With reduceMotion off, the change animates on the fixture's real timeline.
    auto& panels = controller(false);
    panels.show();
    const QRectF narrow = panels.panel()->frame();
    QWidget* host = panels.panel()->host();
    ASSERT_NE(host, nullptr);

    panels.toggleLayout();
    EXPECT_TRUE(panels.isAnimatingLayout());
    const double wideWidth = G::maximumSize(visible()).width();
    // The view takes its final width at once, against the right edge, held by the glass.
    auto* glass = panels.panel()->findChild<DesktopPanelGlass*>();
    ASSERT_NE(glass, nullptr);
    EXPECT_TRUE(glass->isHoldingContentWidth());
    // qRound because the host is a widget with integer geometry while the maximum width is a
    // double.
    EXPECT_EQ(host->width(), qRound(wideWidth));
    EXPECT_EQ(host->geometry().right(), glass->rect().right());
    EXPECT_EQ(saves, 0);
    // runUntil keeps the event loop turning until the animation ends; only then is the frame
    // saved.
    ASSERT_TRUE(testing::runUntil([&] { return !panels.isAnimatingLayout(); }));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(panels.panel()->frame().width(), wideWidth);
    EXPECT_EQ(panels.panel()->frame().right(), narrow.right());
    EXPECT_EQ(host->geometry(), panels.panel()->rect()) << "the view fills the window again";
    EXPECT_FALSE(glass->isHoldingContentWidth());
}

TEST_F(DesktopPanelControllerTest, TheLayoutChangeMovesTheFrameOnTheViewsTimeline) {
    // A manual timeline moves only when advance is called, so the test sets every step below.
    std::unique_ptr<AnimationTimeline> manual{AnimationTimeline::manual(0)};
    auto& panels = controller(false, manual.get());
    panels.show();
    const QRectF narrow = panels.panel()->frame();
    const double wideWidth = G::maximumSize(visible()).width();

    panels.toggleLayout();
    // Pending events run first, so any move not driven by the timeline would show up in the next
    // check.
    QCoreApplication::processEvents();
    EXPECT_EQ(panels.panel()->frame(), narrow) << "nothing moves before the timeline does";
    // This advance is half as long as the next one; the width must then lie strictly between
    // narrow and wide, so the frame moves gradually and only with this timeline.
    manual->advance(DesktopPanelController::layoutDuration / 2000.0);
    EXPECT_GT(panels.panel()->frame().width(), narrow.width());
    EXPECT_LT(panels.panel()->frame().width(), wideWidth);
    EXPECT_TRUE(panels.isAnimatingLayout());
    // Together the two advances pass the end: the animation stops, the frame is wide against the
    // old right edge, and exactly one save follows.
    manual->advance(DesktopPanelController::layoutDuration / 1000.0);
    EXPECT_FALSE(panels.isAnimatingLayout());
    EXPECT_EQ(panels.panel()->frame().width(), wideWidth);
    EXPECT_EQ(panels.panel()->frame().right(), narrow.right());
    EXPECT_EQ(saves, 1);
    // Before its timeline.
    made.reset();
}

TEST_F(DesktopPanelControllerTest, TheGlassShadesWithTheFocusInAppModeOnTheViewsTimeline) {
    std::unique_ptr<AnimationTimeline> manual{AnimationTimeline::manual(0)};
    // Set before the controller is made, so the first panel is already in app mode.
    preferences.set("desktopPanelMode", "app");
    auto& panels = controller(false, manual.get());
    panels.show();
    auto* glass = panels.panel()->findChild<DesktopPanelGlass*>();
    ASSERT_NE(glass, nullptr);
    EXPECT_NE(panels.panel()->findChild<DesktopPanelView*>(), nullptr) << "the panel's own view by default";
    EXPECT_EQ(glass->shade(), DesktopPanelGlass::shadeAlpha);

    panels.panel()->activateWindow();
    ASSERT_TRUE(testing::runUntil([&] { return panels.isShaded(); }));
    EXPECT_TRUE(glass->isShaded());
    EXPECT_EQ(glass->shade(), DesktopPanelGlass::shadeAlpha) << "nothing moves before the timeline does";
    // The same half-then-more steps as the layout test, here on shadeDuration: the shade rises
    // from shadeAlpha towards shadedAlpha and then reaches it.
    manual->advance(DesktopPanelGlass::shadeDuration / 2000.0);
    EXPECT_GT(glass->shade(), DesktopPanelGlass::shadeAlpha);
    EXPECT_LT(glass->shade(), DesktopPanelGlass::shadedAlpha);
    manual->advance(DesktopPanelGlass::shadeDuration / 1000.0);
    EXPECT_EQ(glass->shade(), DesktopPanelGlass::shadedAlpha);
    // Before its timeline.
    made.reset();
}

TEST_F(DesktopPanelControllerTest, ModeChangesApplyToAShownPanelAndTheKeyRuleFollowsRenaming) {
    auto& panels = controller();
    // No panel: nothing happens.
    preferences.set("desktopPanelMode", "desktop");
    // The predicate is already true; the call is there so the queued preference change is handled
    // before the check.
    ASSERT_TRUE(testing::runUntil([] { return true; }));
    EXPECT_EQ(panels.panel(), nullptr);

    panels.show();
    // Reads the native window's flags, so this checks what the window system is told, apart from
    // the panel's own acceptsKey.
    auto acceptsFocus = [&] { return !(panels.panel()->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus); };
    // Desktop mode, written before the panel existed, applies to the new panel: no key, no focus
    // and no shade.
    EXPECT_FALSE(panels.panel()->acceptsKey());
    EXPECT_FALSE(acceptsFocus());
    EXPECT_FALSE(panels.isShaded());

    model->setRenamingID("row");
    EXPECT_TRUE(acceptsFocus()) << "renaming a row needs the keyboard";
    model->setRenamingID(std::nullopt);
    EXPECT_FALSE(acceptsFocus());
    // A name edited in another window (the popover) leaves the keyboard there.
    ViewContext popover(*model, timeline);
    {
        // The claim lasts only for this block, yet the rename begun inside it still keeps the
        // panel from taking focus after the block ends.
        RenameOrigin::Claim claim(popover);
        model->setRenamingID("row");
    }
    EXPECT_FALSE(acceptsFocus());
    EXPECT_FALSE(panels.panel()->acceptsKey());
    // The rename is cleared before the mode change, so the focus checked below comes from the mode
    // alone.
    model->setRenamingID(std::nullopt);

    // As the settings window writes it: applied in a task of its own.
    preferences.set("desktopPanelMode", "app");
    // Unchanged straight after the write: the mode is applied later, in its own task.
    EXPECT_FALSE(acceptsFocus());
    ASSERT_TRUE(testing::runUntil([&] { return acceptsFocus(); }));
    EXPECT_TRUE(panels.panel()->acceptsKey());
    preferences.set("desktopPanelMode", "something else");
    ASSERT_TRUE(testing::runUntil([] { return true; }));
    EXPECT_TRUE(acceptsFocus()) << "any other text is app mode";
}

TEST_F(DesktopPanelControllerTest, BringingForwardWithoutAPanelTurnsThePreferenceOnAndShowsIt) {
    auto& panels = controller();
    // With no panel and the preference unset, bringForward both writes showDesktopPanel and builds
    // and shows the panel.
    panels.bringForward();
    ASSERT_NE(panels.panel(), nullptr);
    EXPECT_TRUE(panels.panel()->isVisible());
    EXPECT_TRUE(preferences.boolean("showDesktopPanel").value_or(false));
    // App mode: no raise to undo.
    EXPECT_FALSE(panels.isRaised());
    // With nothing raised, lower leaves the panel shown.
    panels.lower();
    EXPECT_TRUE(panels.panel()->isVisible());
}

TEST_F(DesktopPanelControllerTest, CallbacksOfAGoneControllerDoNothing) {
    auto& panels = controller(false);
    panels.show();
    // An animated change is still running when the controller is destroyed on the next line.
    panels.toggleLayout();
    made.reset();
    preferences.set("desktopPanelMode", "desktop");
    // The 300 ms gives anything the destroyed controller left queued a chance to run; the test
    // passes only if none of it saves or crashes.
    EXPECT_TRUE(testing::runUntil([] { return true; }, std::chrono::milliseconds(300)));
    EXPECT_EQ(saves, 0);
}

} // namespace
} // namespace ruvo

namespace ruvo {
namespace {

// The shell follows "showDesktopPanel" from its start, and a start without links brings the panel forward.
class DesktopPanelShellTest : public WidgetApplicationFirst, public testing::ModelTest {
protected:
    // Builds the delegate with a timeline reload that does nothing, a tray that is always there
    // and a blank QWidget as popover content, then runs the start.
    void launch() {
        AppDelegateOptions options;
        options.clock = clock;
        options.widgetStore = SharedStore(folder / "container");
        options.bridge.reloadTimelines = [] {};
        options.trayAvailable = [] { return true; };
        options.makeContent = [](AppModel&, PopoverActions) { return std::make_unique<QWidget>(); };
        delegate = std::make_unique<AppDelegate>(newModel(), preferences, std::move(options));
        delegate->applicationDidFinishLaunching();
    }
    // False both without a panel and with one that exists but is hidden.
    bool panelShown() {
        auto* panel = delegate->desktopPanel().panel();
        return panel && panel->isVisible();
    }

    Preferences preferences{preferencesPath()};
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(DesktopPanelShellTest, ThePreferenceIsAppliedAfterTheStartAndOnEveryChange) {
    preferences.set("showDesktopPanel", true);
    launch();
    // The preference is already on, yet nothing is shown straight after the start.
    EXPECT_FALSE(panelShown()) << "applied in a task after the start";
    ASSERT_TRUE(testing::runUntil([&] { return panelShown(); }));

    preferences.set("showDesktopPanel", false);
    // Turning the preference off destroys the panel; it does not just hide it.
    ASSERT_TRUE(testing::runUntil([&] { return delegate->desktopPanel().panel() == nullptr; }));
    preferences.set("showDesktopPanel", true);
    ASSERT_TRUE(testing::runUntil([&] { return panelShown(); }));
}

TEST_F(DesktopPanelShellTest, WithThePreferenceOffNoPanelIsShownUntilAStartWithoutLinks) {
    launch();
    ASSERT_TRUE(testing::runUntil([] { return true; }));
    EXPECT_EQ(delegate->desktopPanel().panel(), nullptr);

    // reopen shows the panel synchronously and turns the preference on.
    delegate->reopen();
    EXPECT_TRUE(panelShown());
    EXPECT_TRUE(preferences.boolean("showDesktopPanel").value_or(false));
    // This QPointer would turn null if the preference's change rebuilt the panel, so the
    // comparison below also catches a replacement.
    QPointer<DesktopPanel> shown = delegate->desktopPanel().panel();
    // The preference's own change keeps the panel that is shown.
    ASSERT_TRUE(testing::runUntil([] { return true; }));
    EXPECT_EQ(delegate->desktopPanel().panel(), shown.data());
}

} // namespace
} // namespace ruvo

namespace ruvo {
namespace {

TEST(ResizeEdgesViewTest, ResizeCursorsFollowTheZonesAndTheArrowComesBackOnlyAfterOne) {
    testing::application();
    using E = DesktopPanelGeometry::Edges;
    struct Case {
        E edges;
        Qt::CursorShape cursor;
    } cases[] = {
        {{true, false, true, false}, Qt::SizeFDiagCursor}, {{false, true, false, true}, Qt::SizeFDiagCursor},
        {{true, false, false, true}, Qt::SizeBDiagCursor}, {{false, true, true, false}, Qt::SizeBDiagCursor},
        {{true, false, false, false}, Qt::SizeHorCursor},  {{false, true, false, false}, Qt::SizeHorCursor},
        {{false, false, true, false}, Qt::SizeVerCursor},  {{false, false, false, true}, Qt::SizeVerCursor},
    };
    // Edges run left, right, top, bottom, as the geometry tests' cases show: top-left and
    // bottom-right take SizeFDiagCursor, and bottom-left and top-right take SizeBDiagCursor.
    for (const auto& c : cases) EXPECT_EQ(ResizeEdgesView::cursorFor(c.edges), c.cursor);

    DesktopPanel panel;
    auto* edges = new ResizeEdgesView(&panel);
    // The view covers the whole window, so its zones lie along the panel's edges.
    panel.resize(300, 400);
    edges->resize(300, 400);
    panel.show();
    auto move = [&](QPointF at) {
        // A hover move with no button, sent synchronously to the view, so no real pointer is
        // needed.
        QMouseEvent event(QEvent::MouseMove, at, edges->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edges, &event);
    };
    // The zones are the only part of the view that takes the pointer.
    EXPECT_TRUE(edges->mask().contains(QPoint(3, 200)));
    EXPECT_FALSE(edges->mask().contains(QPoint(150, 200)));

    move({3, 200});
    EXPECT_TRUE(edges->isShowingResizeCursor());
    EXPECT_EQ(edges->cursor().shape(), Qt::SizeHorCursor);
    // In a view 400 high, (10, 390) is the bottom-left corner.
    move({10, 390});
    EXPECT_EQ(edges->cursor().shape(), Qt::SizeBDiagCursor);
    // Leaving the zones brings back the arrow, because the resize cursor was one the view had set
    // itself.
    move({150, 200});
    EXPECT_FALSE(edges->isShowingResizeCursor());
    EXPECT_EQ(edges->cursor().shape(), Qt::ArrowCursor);

    // A cursor it did not set is left alone.
    edges->setCursor(Qt::PointingHandCursor);
    // isShowingResizeCursor is already false, so this move keeps the cursor that was set from
    // outside.
    move({150, 200});
    EXPECT_EQ(edges->cursor().shape(), Qt::PointingHandCursor);
}

} // namespace
} // namespace ruvo
