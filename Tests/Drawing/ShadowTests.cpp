#include "Drawing/Shadow.h"
#include "Drawing/TextFont.h"

#include "GuiApplication.h"

#include <QImage>

#include <gtest/gtest.h>

namespace ruvo {
namespace {

TEST(Shadow, BlursTheShapeIntoAGrownImageInOneColour) {
    QImage square(10, 10, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    for (int y = 3; y < 7; ++y)
        for (int x = 3; x < 7; ++x) square.setPixelColor(x, y, QColor(0, 0, 0));
    square.setDevicePixelRatio(2);

    QImage glow = Shadow::of(square, QColor(255, 0, 0, 40), 4, 5);
    EXPECT_EQ(glow.size(), QSize(20, 20));
    EXPECT_EQ(glow.devicePixelRatio(), 2);
    // The colour's own alpha is left to the caller; the shape's alpha carries the glow.
    QColor centre = glow.pixelColor(10, 10);
    EXPECT_EQ(centre.red(), 255);
    EXPECT_EQ(centre.green(), 0);
    EXPECT_GT(centre.alpha(), 40);
    // Softer towards the edge, spreading beyond the shape, nothing in the far corner.
    EXPECT_LT(glow.pixelColor(6, 10).alpha(), centre.alpha());
    EXPECT_GT(glow.pixelColor(6, 10).alpha(), 0);
    EXPECT_EQ(glow.pixelColor(0, 0).alpha(), 0);

    // An empty shape gives no glow.
    QImage empty(4, 4, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QImage none = Shadow::of(empty, Qt::red, 3, 2);
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x) EXPECT_EQ(none.pixelColor(x, y).alpha(), 0);
}

TEST(TextFont, KeepsFractionalPixelSizes) {
    testing::application();
    QFont base;
    const std::tuple<double, int> cases[] = {{9.5, 96}, {11.5, 96}, {13, 72}, {10.5, 144}};
    for (const auto& [pixels, dpi] : cases) {
        QFont font = TextFont::sized(base, pixels, QFont::DemiBold, dpi);
        EXPECT_DOUBLE_EQ(font.pointSizeF() * dpi / 72.0, pixels);
        EXPECT_EQ(font.weight(), QFont::DemiBold);
    }
    // A device without a resolution is read as 96 dots per inch.
    EXPECT_DOUBLE_EQ(TextFont::sized(base, 12, QFont::Normal, 0).pointSizeF(), 9);
}

TEST(TextFont, ScaledTakesTheNearestWholeSizeAndKeepsTheFractionInItsScale) {
    testing::application();
    QFont base;
    const std::tuple<double, int> cases[] = {{11.5, 12}, {9.5, 10}, {13, 13}, {10.4, 10}, {0.2, 1}};
    for (const auto& [pixels, whole] : cases) {
        TextFont::Scaled font = TextFont::scaled(base, pixels, QFont::Medium);
        EXPECT_EQ(font.font.pixelSize(), whole) << pixels;
        EXPECT_DOUBLE_EQ(font.font.pixelSize() * font.scale, pixels);
        EXPECT_EQ(font.font.weight(), QFont::Medium);
    }
}

} // namespace
} // namespace ruvo
