#include "ViewTestSupport.h"

#include "AppUI/Glyph/GlyphFrameCache.h"
#include "AppUI/Glyph/GlyphLayerModel.h"
#include "AppUI/Glyph/GlyphLayerView.h"
#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/ViewEnvironment.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/ItemDetailView.h"
#include "AppUI/Views/Spinner.h"

#include "QtApplication.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo {
namespace {

// Counts the paints of one widget, with the region of each, and the update passes of a window.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    std::vector<QRegion> regions;
    int passes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        }
        if (event->type() == QEvent::UpdateRequest) ++passes;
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

TEST(AnimationTimeline, FramesShowTheInstantsOfTheTicksGrid) {
    testing::application();
    AnimationTimeline timeline;
    QObject glyph;
    // Not ticking: the clock.
    double before = timeline.now();
    double frame = timeline.frameTime();
    EXPECT_GE(frame, before);
    EXPECT_LE(frame, timeline.now());
    // Ticking: the nearest instant of the grid of 15 a second from the clock's zero.
    timeline.requestFrames(&glyph, 15);
    before = timeline.now();
    frame = timeline.frameTime();
    EXPECT_NEAR(frame * 15, std::round(frame * 15), 1e-6);
    EXPECT_GE(frame, before - 0.5 / 15 - 1e-9);
    EXPECT_LE(frame, timeline.now() + 0.5 / 15 + 1e-9);
    timeline.releaseFrames(&glyph);
    // A manual timeline shows its own time.
    std::unique_ptr<AnimationTimeline> manual(AnimationTimeline::manual(12.34));
    manual->requestFrames(&glyph, 15);
    EXPECT_EQ(manual->frameTime(), 12.34);
}

TEST(AnimationTimeline, ATicksRepaintsArePaintedInOnePassBeforeTheEventLoopRunsAgain) {
    testing::application();
    QWidget window;
    window.setGeometry(0, 0, 200, 100);
    auto* first = new QWidget(&window);
    first->setGeometry(10, 10, 30, 30);
    auto* second = new QWidget(&window);
    second->setGeometry(100, 40, 30, 30);
    auto* hidden = new QWidget(&window);
    hidden->setGeometry(150, 10, 30, 30);
    hidden->hide();
    window.show();
    repaint();
    PaintCount windowPaints(&window), firstPaints(first), secondPaints(second), hiddenPaints(hidden);

    AnimationTimeline timeline;
    QObject client;
    // What had been painted when the event loop came round after the tick.
    std::optional<std::array<int, 3>> seen;
    QObject::connect(&timeline, &AnimationTimeline::frame, &client, [&] {
        if (seen) return;
        timeline.repaintOnFrame(first, QRect(0, 0, 5, 5));
        timeline.repaintOnFrame(second, QRect(2, 2, 4, 4));
        timeline.repaintOnFrame(hidden, QRect(0, 0, 30, 30));
        // Queued ahead of any update the repaints could have posted, which comes at a lower priority.
        QMetaObject::invokeMethod(
            &client,
            [&] {
                seen = std::array<int, 3>{firstPaints.paints, secondPaints.paints, windowPaints.passes};
            },
            Qt::QueuedConnection);
        timeline.releaseFrames(&client);
    });
    timeline.requestFrames(&client, 30);
    for (int turn = 0; turn < 100000 && !seen; ++turn) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, (std::array<int, 3>{1, 1, 1})) << "the first's and the second's paints, and the passes";
    ASSERT_FALSE(firstPaints.regions.empty());
    ASSERT_FALSE(secondPaints.regions.empty());
    EXPECT_EQ(firstPaints.regions.front().boundingRect(), QRect(0, 0, 5, 5));
    EXPECT_EQ(secondPaints.regions.front().boundingRect(), QRect(2, 2, 4, 4)) << "only what was asked for";
    EXPECT_EQ(hiddenPaints.paints, 0);

    // Outside a tick it is an ordinary update, painted when the event loop comes round.
    timeline.repaintOnFrame(first, QRect(0, 0, 5, 5));
    EXPECT_EQ(firstPaints.paints, 1);
    repaint();
    EXPECT_EQ(firstPaints.paints, 2);
}

TEST(GlyphFrameCache, KeepsFramesByKeyWithinItsBudget) {
    testing::application();
    // Frames of 10 by 10 pixels, 400 bytes each: a budget of 1000 bytes keeps two.
    GlyphFrameCache cache(1000);
    int paints = 0;
    auto paint = [&paints](QImage& picture) {
        ++paints;
        picture.fill(Qt::red);
    };
    auto key = [](int level) { return GlyphFrameCache::Key{"look", QSize(10, 10), 1, {level}}; };
    cache.frame(key(1), paint);
    cache.frame(key(2), paint);
    EXPECT_EQ(cache.frame(key(1), paint).pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(paints, 2);
    cache.frame(key(3), paint); // the least recently used goes
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.bytes(), 800u);
    cache.frame(key(1), paint);
    EXPECT_EQ(paints, 3);
    cache.frame(key(2), paint);
    EXPECT_EQ(paints, 4);
    EXPECT_EQ(cache.painted(), 4u);

    // A frame has the key's size at its density, clear where nothing was painted.
    const QImage& picture = cache.frame(GlyphFrameCache::Key{"other", QSize(10, 6), 2, {}}, [](QImage&) {});
    EXPECT_EQ(picture.size(), QSize(20, 12));
    EXPECT_EQ(picture.devicePixelRatio(), 2);
    EXPECT_EQ(qAlpha(picture.pixel(3, 3)), 0);

    // The frames go with the last of the views that use them.
    cache.enter();
    cache.enter();
    cache.leave();
    EXPECT_GT(cache.count(), 0u);
    cache.leave();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
}

class GlyphRepaintTest : public ::testing::Test {
protected:
    void SetUp() override { testing::application(); }

    // A shown window with the glyph in it, once its first paints are done.
    ProcessGlyph* show(const ProcessCategory& category) {
        if (!window.layout()) new QVBoxLayout(&window);
        auto* glyph = new ProcessGlyph(category, GlyphPhase::running(), 15, environment);
        window.layout()->addWidget(glyph);
        window.show();
        repaint();
        return glyph;
    }
    // Paints of the glyph over `frames` frames `step` seconds apart.
    int paintsOver(ProcessGlyph* glyph, int frames, double step) {
        PaintCount count(glyph->layerView());
        for (int i = 0; i < frames; ++i) {
            timeline->advance(step);
            repaint();
        }
        return count.paints;
    }

    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual(0)};
    ViewEnvironment environment{*timeline};
    QWidget window;
};

TEST(GlyphFrameRate, FollowsWhatTheMotionNeeds) {
    // Loops at 15 frames a second when their steepest step there (ease-in-ease-out, about 1.72 times the linear
    // slope) stays under a third of a point or 1/16 of opacity, else at 30; waves and every other phase at 30.
    struct Case {
        ProcessCategory category;
        GlyphPhase phase;
        bool animates;
        int frames;
    };
    const Case cases[] = {
        {ProcessCategory::docker, GlyphPhase::running(), true, 15},     // bob 1.5 points, 2.2 s: 14.1 wanted
        {ProcessCategory::database, GlyphPhase::running(), true, 15},   // pulse to 0.55, 2.4 s: 10.3 wanted
        {ProcessCategory::kubernetes, GlyphPhase::running(), true, 15}, // pulse to 0.5, 2.8 s: 9.9 wanted
        {claudeSessionCategory, GlyphPhase::running(), true, 30},       // pulse to 0.45, 1.6 s: 19 wanted
        {ProcessCategory::server, GlyphPhase::running(), true, 30},     // waves
        {ProcessCategory::node, GlyphPhase::running(), true, 30},       // still: only short motions
        {ProcessCategory::docker, GlyphPhase::starting(), true, 30},    // the blink
        {ProcessCategory::docker, GlyphPhase::stopping(Date{1}), true, 30},
        {ProcessCategory::docker, GlyphPhase::running(), false, 30},
    };
    for (const auto& c : cases) {
        const CategoryStyle& style = CategoryStyle::of(c.category, Language::portuguese);
        GlyphConfiguration configuration{style.symbol, style.tint, style.animation, c.phase, 15, c.animates};
        EXPECT_EQ(GlyphLayerModel::framesPerSecond(configuration), c.frames) << c.category.rawValue;
    }
    // Degenerate loops stay within the bounds.
    GlyphConfiguration flat{"x", CategoryTint::secondary(), GlyphAnimation::pulse(1, 2), GlyphPhase::running(), 15,
                            true};
    EXPECT_EQ(GlyphLayerModel::framesPerSecond(flat), GlyphLayerModel::fewestFramesPerSecond);
    GlyphConfiguration frantic{"x", CategoryTint::secondary(), GlyphAnimation::bob(40, 0), GlyphPhase::running(), 15,
                               true};
    EXPECT_EQ(GlyphLayerModel::framesPerSecond(frantic), GlyphLayerModel::mostFramesPerSecond);
}

TEST_F(GlyphRepaintTest, AsksTheTimelineForTheRateItsMotionNeeds) {
    ProcessGlyph* glyph = show(ProcessCategory::database);
    EXPECT_EQ(timeline->frameClientCount(), 1u);
    EXPECT_EQ(glyph->layerView()->framesPerSecond(), 15);
    EXPECT_EQ(timeline->framesPerSecond(), 15);
    glyph->setPhase(GlyphPhase::starting());
    EXPECT_EQ(timeline->framesPerSecond(), GlyphLayerModel::mostFramesPerSecond);
}

TEST_F(GlyphRepaintTest, RepaintsOnlyWhileWhatItShowsChanges) {
    // Server glyphs light their waves in a 1.8-second cycle that all of them count from the clock's zero: both
    // waves are dark over the last fifth of it; the second lights up a little before the middle. They move at 30
    // frames a second.
    ProcessGlyph* glyph = show(ProcessCategory::server);
    timeline->setTime(10 * 1.8 + 0.82 * 1.8);
    repaint();
    EXPECT_EQ(paintsOver(glyph, 8, 0.03), 0) << "the dark end of the cycle";
    timeline->setTime(11 * 1.8 + 0.42 * 1.8);
    repaint();
    EXPECT_EQ(paintsOver(glyph, 6, 1.0 / 30), 6) << "the second wave lighting up";
}

TEST_F(GlyphRepaintTest, KeepsItsOwnRateUnderAFasterTick) {
    struct Case {
        ProcessCategory category;
        int tick;
        int rate;
    };
    const Case cases[] = {{ProcessCategory::database, 60, 15},
                          {ProcessCategory::database, 30, 15},
                          {claudeSessionCategory, 60, 30},
                          {ProcessCategory::docker, 60, 15}};
    for (const auto& c : cases) {
        ProcessGlyph* glyph = show(c.category);
        // One second of ticks; near the turns of a loop a frame may show no change, and is not painted.
        int paints = paintsOver(glyph, c.tick, 1.0 / c.tick);
        EXPECT_GE(paints, c.rate * 3 / 4) << c.category.rawValue << " " << c.tick;
        EXPECT_LE(paints, c.rate + 1) << c.category.rawValue << " " << c.tick;
        delete glyph;
    }
}

TEST_F(GlyphRepaintTest, GlyphsOfOneRateRepaintOnTheSameTicks) {
    // Pulses and a bob at their own random points of their cycles: all at 15 frames a second on one grid of the
    // clock, so that a tick of 60 a second finds something to paint at most 15 times a second.
    std::vector<std::unique_ptr<PaintCount>> counts;
    for (const auto& category :
         {ProcessCategory::database, ProcessCategory::kubernetes, ProcessCategory::docker, ProcessCategory::database})
        counts.push_back(std::make_unique<PaintCount>(show(category)->layerView()));
    auto paints = [&] {
        int sum = 0;
        for (const auto& count : counts) sum += count->paints;
        return sum;
    };
    timeline->setTime(100);
    repaint();
    int ticksThatPaint = 0;
    for (int i = 0; i < 60; ++i) {
        int before = paints();
        timeline->advance(1.0 / 60);
        repaint();
        ticksThatPaint += paints() > before;
    }
    EXPECT_GE(ticksThatPaint, 14);
    EXPECT_LE(ticksThatPaint, 16);
}

TEST_F(GlyphRepaintTest, GlyphsInOnePhaseShareTheirFrames) {
    // Waves glyphs run in step: two of them paint one frame between them, and a cycle later the frames are kept.
    const GlyphFrameCache& frames = GlyphFrameCache::shared();
    ProcessGlyph* first = show(ProcessCategory::server);
    ProcessGlyph* second = show(ProcessCategory::server);
    auto playFrames = [&](double start) {
        timeline->setTime(start);
        repaint();
        PaintCount firstPaints(first->layerView()), secondPaints(second->layerView());
        std::size_t before = frames.painted();
        for (int i = 0; i < 5; ++i) {
            timeline->advance(1.0 / 15);
            repaint();
        }
        EXPECT_EQ(firstPaints.paints, 5);
        EXPECT_EQ(secondPaints.paints, 5);
        return frames.painted() - before;
    };
    EXPECT_EQ(playFrames(10 * 1.8 + 0.4 * 1.8), 5u);
    EXPECT_EQ(playFrames(11 * 1.8 + 0.4 * 1.8), 0u);
}

TEST_F(GlyphRepaintTest, RepaintsOnlyWhereItsFramesHaveInk) {
    // A widget beneath a corner of the glyph's overflow, where no frame of a pulse has ink, is not painted again as
    // the glyph moves.
    ProcessGlyph* glyph = show(ProcessCategory::database);
    QWidget* layer = glyph->layerView();
    auto* beneath = new QWidget(layer->parentWidget());
    beneath->setGeometry(QRect(layer->geometry().topLeft(), QSize(3, 3)));
    beneath->show();
    beneath->lower();
    repaint();
    PaintCount beneathPaints(beneath);
    EXPECT_GE(paintsOver(glyph, 10, 1.0 / 15), 9);
    EXPECT_EQ(beneathPaints.paints, 0);
    // A paint of the whole glyph still reaches it.
    layer->update();
    repaint();
    EXPECT_EQ(beneathPaints.paints, 1);
}

TEST_F(GlyphRepaintTest, PaintsNothingWhileScrolledOutOfSight) {
    auto* layout = new QVBoxLayout(&window);
    auto* scroller = new QScrollArea;
    layout->addWidget(scroller);
    auto* content = new QWidget;
    content->setFixedSize(120, 600);
    auto* glyph = new ProcessGlyph(ProcessCategory::database, GlyphPhase::running(), 15, environment, content);
    glyph->move(10, 500);
    scroller->setWidget(content);
    scroller->setFixedSize(140, 100);
    window.show();
    repaint();
    EXPECT_EQ(paintsOver(glyph, 10, 0.05), 0);

    scroller->verticalScrollBar()->setValue(450);
    repaint();
    EXPECT_GE(paintsOver(glyph, 10, 0.07), 9);
}

TEST_F(GlyphRepaintTest, AGlyphAtRestNeitherPaintsNorAsksForFrames) {
    ProcessGlyph* glyph = show(ProcessCategory::database);
    glyph->setPhase(GlyphPhase::stopping(Date{1}));
    EXPECT_GT(paintsOver(glyph, 40, 0.05), 0) << "settling";
    EXPECT_EQ(timeline->frameClientCount(), 0u);
    EXPECT_EQ(paintsOver(glyph, 10, 0.05), 0);
}

// Stripes of changing colour, so that a frame drawn over the wrong pixels shows.
class Stripes : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int x = 0; x < width(); x += 3)
            painter.fillRect(x, 0, 2, height(), QColor(40 + x % 200, 120, 200 - x % 150));
    }
};

// A see-through widget: the pixels beneath it still show, so they are painted under it.
class Veil : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 0, 0, 128)); }
};

TEST(GlyphDirectFrames, FramesDrawnStraightIntoTheWindowShowWhatAFullPaintShows) {
    testing::application();
    struct Case {
        const char* name;
        QRect stripes;                     // the glyph's holder stands at (40, 40) in it
        std::optional<QRect> cover;        // a widget laid over the glyph
        bool opaque = false;               // which fills all of its rectangle
        int coverFrom = 0;                 // shown after this many frames
        std::optional<bool> drawsDirectly; // unset: where its frames' ink stays inside the parent
    };
    const Case cases[] = {
        {"in the open", QRect(0, 0, 200, 120), std::nullopt, false, 0, true},
        {"under a see-through widget laid over part of it", QRect(0, 0, 200, 120), QRect(44, 44, 8, 8), false, 0,
         false},
        {"once an opaque widget lies over all of it", QRect(0, 0, 200, 120), QRect(30, 30, 40, 40), true, 20,
         std::nullopt},
        {"cut by the edge of its parent", QRect(0, 0, 200, 55), std::nullopt, false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        AnimationTimeline timeline;
        ViewEnvironment environment{timeline};
        QWidget window;
        window.setGeometry(0, 0, 200, 120);
        auto* stripes = new Stripes(&window);
        stripes->setGeometry(c.stripes);
        // As in an item row: a holder that draws nothing, the glyph's layer standing beside it in the stripes.
        auto* holder = new QWidget(stripes);
        holder->setProperty(GlyphLayerView::drawsNothing, true);
        holder->setFixedSize(20, 20);
        holder->move(40, 40);
        auto* glyph = new ProcessGlyph(ProcessCategory::server, GlyphPhase::running(), 15, environment, holder);
        glyph->move((20 - glyph->width()) / 2, (20 - glyph->height()) / 2);
        QWidget* cover = nullptr;
        if (c.cover) {
            cover = c.opaque ? new QWidget(stripes) : new Veil(stripes);
            if (c.opaque) {
                QPalette red = cover->palette();
                red.setColor(QPalette::Window, Qt::red);
                cover->setPalette(red);
                cover->setAutoFillBackground(true);
            }
            cover->setGeometry(*c.cover);
            cover->setVisible(c.coverFrom == 0);
        }
        // The frame time as a tick begins, before the glyph, which asks for frames once shown, reads it.
        QObject probe;
        double tickBeganAt = -1;
        QObject::connect(&timeline, &AnimationTimeline::frame, &probe, [&] { tickBeganAt = timeline.frameTime(); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        repaint();
        if (c.stripes.height() < 120) {
            ASSERT_LT(c.stripes.bottom(), glyph->layerView()->geometry().bottom());
        }

        PaintCount layerPaints(glyph->layerView());
        int compared = 0, direct = 0, differing = 0;
        QImage lastStored;
        QObject::connect(&timeline, &AnimationTimeline::frame, &probe, [&] {
            const double shownAt = timeline.frameTime();
            const int paintsBefore = layerPaints.paints;
            // A slow machine can let the clock pass into the next frame while the tick runs: the glyph's frame
            // is then not known.
            if (shownAt != tickBeganAt) {
                lastStored = QImage(); // nor can the next frame be told drawn or painted
                return;
            }
            // Once the tick has drawn and shown its frames, and before the next one.
            QMetaObject::invokeMethod(
                &probe,
                [&, shownAt, paintsBefore] {
                    if (timeline.frameTime() != shownAt) { // the clock moved on: a paint now shows another frame
                        lastStored = QImage();
                        return;
                    }
                    QImage stored = window.screen()
                                        ->grabWindow(window.winId())
                                        .toImage()
                                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    if (layerPaints.paints == paintsBefore && !lastStored.isNull() && stored != lastStored) ++direct;
                    lastStored = stored;
                    QImage painted = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    if (timeline.frameTime() != shownAt) {
                        lastStored = QImage();
                        return;
                    }
                    if (stored != painted) ++differing;
                    if (++compared == c.coverFrom && cover) cover->show();
                },
                Qt::QueuedConnection);
        });
        // Over a whole cycle of the waves (1.8 s) and more.
        for (int turn = 0; turn < 1000000 && compared < 70; ++turn)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_GE(compared, 70) << c.name;
        EXPECT_EQ(differing, 0) << c.name << ": frames whose pixels differ from a full paint's";
        if (c.drawsDirectly == true) {
            EXPECT_GT(direct, 10) << c.name << ": frames drawn without a paint of the glyph";
        } else if (c.drawsDirectly == false) {
            EXPECT_EQ(direct, 0) << c.name;
        }
    }
}

TEST(Spinner, RepaintsWhenTheLeadMovesToTheNextSpoke) {
    testing::application();
    std::unique_ptr<AnimationTimeline> timeline(AnimationTimeline::manual(0));
    QWidget window;
    auto* spinner = new Spinner(*timeline, &window);
    window.show();
    repaint();
    PaintCount count(spinner);
    for (int i = 0; i < 60; ++i) {
        timeline->advance(1.0 / 60);
        repaint();
    }
    // Twelve spokes a second.
    EXPECT_GE(count.paints, 11);
    EXPECT_LE(count.paints, 13);
}

class DetailRepaintTest : public testing::ViewTest {
protected:
    // The panel's widgets, held weakly.
    static std::vector<QPointer<QWidget>> widgetsOf(const QWidget& panel) {
        std::vector<QPointer<QWidget>> widgets;
        for (QWidget* widget : panel.findChildren<QWidget*>()) widgets.emplace_back(widget);
        return widgets;
    }
    static bool allAlive(const std::vector<QPointer<QWidget>>& widgets) {
        return std::all_of(widgets.begin(), widgets.end(),
                           [](const QPointer<QWidget>& widget) { return !widget.isNull(); });
    }
    static std::vector<std::string> valuesOf(const QWidget& panel, std::size_t count) {
        std::vector<std::string> values;
        for (std::size_t line = 1; line < count; ++line) {
            auto* value = panel.findChild<ViewTextLine*>(QString::fromStdString("value" + std::to_string(line)));
            values.push_back(value ? value->text().toStdString() : "?");
        }
        return values;
    }
};

TEST_F(DetailRepaintTest, ANewSampleSetsTheChangedValuesInPlace) {
    constexpr unsigned long long mebibyte = 1024 * 1024;
    auto api = testing::makeItem("api", ProcessCategory::server, 4242, {5173});
    show({api});
    ItemDetailView panel(viewContext());
    panel.setRow(*rowOf(api.id), ResourceUsage{1.0, 100 * mebibyte});
    panel.show();
    QCoreApplication::processEvents();
    auto widgets = widgetsOf(panel);
    ASSERT_EQ(valuesOf(panel, 5), (std::vector<std::string>{"/tmp/api", "4242", "5173", "1,0% · 100 MB"}));

    // Samples, and a port that moves: the same widgets show the new values.
    struct Step {
        ResourceUsage usage;
        uint16_t port;
        const char* shown;
    };
    const Step steps[] = {{{2.5, 120 * mebibyte}, 5173, "2,5% · 120 MB"},
                          {{std::nullopt, 120 * mebibyte}, 5173, "— · 120 MB"},
                          {{0.1, 90 * mebibyte}, 5174, "0,1% · 90 MB"}};
    for (const auto& step : steps) {
        auto moved = api;
        moved.ports = {step.port};
        auto row = *rowOf(api.id);
        row.item = moved;
        panel.setRow(row, step.usage);
        EXPECT_TRUE(allAlive(widgets)) << step.shown;
        EXPECT_EQ(valuesOf(panel, 5),
                  (std::vector<std::string>{"/tmp/api", "4242", std::to_string(step.port), step.shown}));
    }

    // Another set of facts (no folder without a launch command): the fact that left goes once the change is over,
    // the others keep their widgets.
    QPointer<QWidget> pid = panel.findChild<ViewTextLine*>("value2");
    ASSERT_NE(pid, nullptr);
    auto bare = api;
    bare.launch.reset();
    auto row = *rowOf(api.id);
    row.item = bare;
    panel.setRow(row, ResourceUsage{0.1, 90 * mebibyte});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(allAlive(widgets));
    EXPECT_EQ(valuesOf(panel, 4), (std::vector<std::string>{"4242", "5173", "0,1% · 90 MB"}));
    EXPECT_EQ(panel.findChild<ViewTextLine*>("value1"), pid.data());
}

} // namespace
} // namespace ruvo
