/*
 * Builds a blurred single-colour copy of an image's alpha. The alpha is copied into a float plane
 * padded by the margin on every side, blurred by three pairs of row and column box passes, and
 * written back as the given colour at the blurred alpha, keeping the source's device pixel ratio.
 */
#include "Drawing/Shadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ruvo::Shadow {
namespace {

// One pass of a box blur over an 8-bit alpha plane, along rows or columns.
void boxBlur(std::vector<float>& plane, int width, int height, int radius, bool alongRows) {
    if (radius <= 0) return;
    std::vector<float> line(std::max(width, height));
    int lines = alongRows ? height : width;
    int length = alongRows ? width : height;
    auto at = [&](int lineIndex, int i) -> float& {
        return alongRows ? plane[lineIndex * width + i] : plane[i * width + lineIndex];
    };
    float scale = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        float sum = 0;
        // The window holds 2 × radius + 1 samples; samples past either end count as zero, so the
        // blur fades toward transparent at the padded edges.
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? at(l, i) : 0.0f;
        for (int i = 0; i < length; ++i) {
            // Results go into a separate line buffer while the window slides, dropping i − radius
            // and adding i + radius + 1, because writing in place would feed already blurred
            // values into later sums.
            line[i] = sum * scale;
            int out = i - radius;
            int in = i + radius + 1;
            if (out >= 0) sum -= at(l, out);
            if (in < length) sum += at(l, in);
        }
        for (int i = 0; i < length; ++i) at(l, i) = line[i];
    }
}

} // namespace

QImage of(const QImage& source, const QColor& colour, double radiusPixels, int margin) {
    int width = source.width() + 2 * margin;
    int height = source.height() + 2 * margin;
    std::vector<float> alpha(std::size_t(width) * height, 0.0f);
    QImage argb = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) alpha[(y + margin) * width + x + margin] = float(qAlpha(row[x]));
    }
    // Three box passes approach a Gaussian whose standard deviation is half the shadow radius.
    double sigma = radiusPixels / 2;
    // Radius 8 gives sigma 4, √65 ≈ 8.06, (8.06 − 1) / 2 ≈ 3.53, rounded to a box radius of 4; the
    // floor of 1 makes even a tiny radius blur.
    int box = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, width, height, box, true);
        boxBlur(alpha, width, height, box, false);
    }
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    QColor base = colour;
    // Full alpha here lets only the blurred shape set the opacity; qPremultiply then scales the
    // channels to match the premultiplied format.
    base.setAlpha(255);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int a = std::clamp(int(alpha[y * width + x] + 0.5f), 0, 255);
            row[x] = qPremultiply(qRgba(base.red(), base.green(), base.blue(), a));
        }
    }
    result.setDevicePixelRatio(source.devicePixelRatio());
    return result;
}

} // namespace ruvo::Shadow
