#include "Drawing/MarkPainter.h"

#include "GuiApplication.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

namespace ruvo {
namespace {

// The mark painted opaque black into a transparent square.
QImage render(bool running, int side = 100) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    MarkPainter::draw(painter, QRectF(0, 0, side, side), running);
    return image;
}

int alpha(const QImage& image, double x, double y) { return qAlpha(image.pixel(int(x), int(y))); }

TEST(MarkPainter, IdleMarkIsAStarWithAnEmptyHole) {
    QImage idle = render(false);
    EXPECT_EQ(alpha(idle, 50, 50), 0) << "the hole";
    EXPECT_EQ(alpha(idle, 55, 50), 0) << "the hole, off centre";
    EXPECT_EQ(alpha(idle, 2, 50), 0) << "between two arms";
    EXPECT_EQ(alpha(idle, 2, 2), 0) << "beyond a tip";
    // Along the diagonals, between the hole and the tips.
    for (double at : {70.0, 76.0, 82.0}) {
        EXPECT_EQ(alpha(idle, at, at), 255) << at;
        EXPECT_EQ(alpha(idle, 100 - at, at), 255) << at;
    }
    EXPECT_EQ(alpha(idle, 50, 66), 255) << "the waist of an arm side, grown by the stroke";
}

TEST(MarkPainter, RunningMarkDiffersOnlyByTheDotInsideTheHole) {
    QImage idle = render(false);
    QImage running = render(true);
    EXPECT_EQ(alpha(running, 50, 50), 255) << "the dot";
    EXPECT_EQ(alpha(running, 55, 50), 255) << "the dot, off centre";
    // The hole's radius is 14.75, the dot's 12.5: a transparent ring between them.
    EXPECT_EQ(alpha(running, 50 + 13.6, 50), 0);
    EXPECT_EQ(alpha(running, 50, 50 - 13.6), 0);
    // Outside the hole's square the two images are the same.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (x < 35 || x > 65 || y < 35 || y > 65) {
                ASSERT_EQ(idle.pixel(x, y), running.pixel(x, y)) << x << "," << y;
            }
}

TEST(MarkPainter, DrawingWithoutAnActivePainterDrawsNothing) {
    QPainter idle;
    MarkPainter::draw(idle, QRectF(0, 0, 18, 18), true);
    EXPECT_FALSE(idle.isActive());
}

TEST(MarkPainter, IconIsDrawnAtEverySizeTheTrayAsksFor) {
    testing::application();
    QIcon icon = MarkPainter::icon(true);
    EXPECT_TRUE(icon.isMask());
    for (int side : {16, 18, 22, 36, 64}) {
        QImage image = icon.pixmap(QSize(side, side)).toImage();
        ASSERT_EQ(image.size(), QSize(side, side));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << side;
        // The dot fills the centre at every size.
        EXPECT_GT(qAlpha(image.pixel(side / 2, side / 2)), 0) << side;
    }
    QImage idle = MarkPainter::icon(false).pixmap(QSize(64, 64)).toImage();
    EXPECT_EQ(qAlpha(idle.pixel(32, 32)), 0);
}

// Like a template image: the palette's text colour, and its highlighted text colour on a highlight.
TEST(MarkPainter, IconTakesThePalettesTextColourForEachMode) {
    testing::application();
    QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(10, 20, 30));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(100, 110, 120));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, QColor(250, 240, 230));
    QGuiApplication::setPalette(palette);
    struct Case {
        QIcon::Mode mode;
        QColor colour;
    };
    for (const Case& test :
         {Case{QIcon::Normal, QColor(10, 20, 30)}, Case{QIcon::Active, QColor(10, 20, 30)},
          Case{QIcon::Disabled, QColor(100, 110, 120)}, Case{QIcon::Selected, QColor(250, 240, 230)}}) {
        QImage image = MarkPainter::icon(false).pixmap(QSize(100, 100), test.mode).toImage();
        // Inside an arm, between the hole and a tip.
        QColor arm = image.pixelColor(76, 76);
        EXPECT_EQ(arm.alpha(), 255) << test.mode;
        EXPECT_EQ(arm.rgb(), test.colour.rgb()) << test.mode;
    }
    QGuiApplication::setPalette(saved);
}

} // namespace
} // namespace ruvo
