/*
 * Renders named symbols into images and checks them by counting ink: every name in use draws
 * something of sensible coverage inside its box, a variable value lights the radio-waves symbol's
 * layers in turn, and the cylinder keeps its lid, gap and straight-sided body at two pixel ratios.
 */
#include "Drawing/Symbols.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace ruvo {
namespace {

TEST(Symbols, EveryNameTheViewsUseIsDrawn) {
    // This list is meant to be the full catalogue: the size check below fails if Symbols knows
    // more names than are listed here.
    const char* names[] = {
        "leaf.fill",
        "shippingbox.fill",
        "helm",
        "cylinder.fill",
        "dot.radiowaves.left.and.right",
        "sparkle",
        "circle.hexagongrid.fill",
        "stop.fill",
        "play.fill",
        "xmark",
        "xmark.octagon.fill",
        "stop.circle",
        "arrow.uturn.backward",
        "square.stack.3d.up.fill",
        "square",
        "checkmark.square.fill",
        "rectangle.split.2x1",
        "rectangle.portrait.split.2x1",
        "plus",
        "pin",
        "pin.fill",
        "link",
        "folder",
        "folder.fill",
        "exclamationmark.circle.fill",
        "exclamationmark.bubble",
        "exclamationmark.bubble.fill",
        "ellipsis",
        "doc.on.doc",
        "chevron.right",
        "terminal",
        "safari",
        "macwindow",
        "minus",
    };
    for (const char* name : names) {
        ASSERT_TRUE(Symbols::exists(name)) << name;
        QImage image = Symbols::image(name, 14, Qt::black, 2);
        ASSERT_FALSE(image.isNull()) << name;
        // Image width is the box side for 14 points times ratio 2, rounded up.
        EXPECT_EQ(image.width(), int(std::ceil(Symbols::boxSide(14) * 2)));
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128;
        // Ink is a pixel above half alpha; between 2% and 75% of the box rules out both a blank
        // and a filled square.
        double share = double(inked) / (image.width() * image.height());
        EXPECT_GT(share, 0.02) << name;
        EXPECT_LT(share, 0.75) << name;
        // Nothing is cut off at the box's edges.
        for (int i = 0; i < image.width(); ++i) {
            EXPECT_LT(qAlpha(image.pixel(i, 0)), 200) << name;
            EXPECT_LT(qAlpha(image.pixel(0, i)), 200) << name;
        }
    }
    EXPECT_EQ(Symbols::names().size(), std::size(names));
    EXPECT_FALSE(Symbols::exists("no.such.symbol"));
    // An unknown name yields a null image rather than a blank one.
    EXPECT_TRUE(Symbols::image("no.such.symbol", 14, Qt::black, 1).isNull());
}

TEST(Symbols, VariableLayersLightInTurn) {
    // Sums alpha over the whole image, so anti-aliased pixels count in part.
    auto ink = [](const Symbols::Variant& variant) {
        QImage image = Symbols::image("dot.radiowaves.left.and.right", 14, Qt::black, 2, variant);
        long total = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) total += qAlpha(image.pixel(x, y));
        return total;
    };
    // A larger variable value lights more layers, and no value at all draws the same as 1.0.
    long none = ink({Symbols::Weight::medium, 0.0, false});
    long half = ink({Symbols::Weight::medium, 0.5, false});
    long full = ink({Symbols::Weight::medium, 1.0, false});
    EXPECT_LT(none, half);
    EXPECT_LT(half, full);
    EXPECT_EQ(full, ink({Symbols::Weight::medium, std::nullopt, false}));
    // With the last flag set only the waves draw: half lights the inner wave alone, full lights
    // both, and both still fall short of the full symbol.
    long innerOnly = ink({Symbols::Weight::medium, 0.5, true});
    long bothWaves = ink({Symbols::Weight::medium, 1.0, true});
    EXPECT_GT(innerOnly, 0);
    EXPECT_LT(innerOnly, bothWaves);
    EXPECT_LT(bothWaves, full); // the dot belongs to the symbol layer only
}

TEST(Symbols, TheDatabaseSymbolIsACylinderAtRowSize) {
    // At the rows' 15 points: down the middle, the lid and the body with one gap between them; the body's
    // sides straight (every line of it as wide as the widest); and taller than wide.
    for (double ratio : {1.0, 2.0}) {
        QImage image = Symbols::image("cylinder.fill", 15, Qt::black, ratio);
        auto inked = [&](int x, int y) { return qAlpha(image.pixel(x, y)) > 128; };
        std::vector<std::pair<int, int>> runs; // first and last line of each stretch of ink down the middle
        int middle = image.width() / 2;
        for (int y = 0; y < image.height(); ++y) {
            if (!inked(middle, y)) continue;
            // Each pair is the first and last row of a run; an inked row directly after the
            // previous run's last row extends that run.
            if (runs.empty() || runs.back().second != y - 1)
                runs.emplace_back(y, y);
            else
                runs.back().second = y;
        }
        // Exactly two runs means one transparent gap separates lid from body, with no extra break
        // from anti-aliasing.
        ASSERT_EQ(runs.size(), 2u) << "lid and body at " << ratio;
        auto width = [&](int y) {
            int first = -1, last = -1;
            for (int x = 0; x < image.width(); ++x)
                if (inked(x, y)) {
                    if (first < 0) first = x;
                    last = x;
                }
            // Span from first to last inked pixel, so inked columns 3 to 10 give 8; a row with no
            // ink gives 0.
            return first < 0 ? 0 : last - first + 1;
        };
        int widest = 0;
        for (int y = 0; y < image.height(); ++y) widest = std::max(widest, width(y));
        int height = runs.back().second - runs.front().first + 1;
        EXPECT_GT(height, widest) << ratio;
        // The body between the lid's gap and the base's curve.
        int bodyTop = runs.back().first + int(ratio), bodyBottom = runs.back().second - int(4 * ratio);
        ASSERT_LT(bodyTop, bodyBottom) << ratio;
        // One pixel of slack allows for anti-aliased edges.
        for (int y = bodyTop; y <= bodyBottom; ++y) EXPECT_GE(width(y), widest - 1) << "line " << y << " at " << ratio;
    }
}

} // namespace
} // namespace ruvo
