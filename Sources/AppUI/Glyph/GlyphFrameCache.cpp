/*
 * An LRU cache of painted glyph frames. A hashed index maps each key to its node in a list ordered
 * most recent first. A hit splices its node to the front. A miss paints a new picture, records its
 * inked bounds, pushes it to the front, then evicts from the back until the byte total fits the
 * budget. The shared instance counts its users and empties itself when the last one leaves.
 */
#include "AppUI/Glyph/GlyphFrameCache.h"

#include "Base/HashCombine.h"

#include <algorithm>
#include <cmath>

namespace ruvo {

GlyphFrameCache& GlyphFrameCache::shared() {
    static GlyphFrameCache cache;
    return cache;
}

void GlyphFrameCache::leave() {
    // A leave with no users is ignored, so the count cannot wrap below zero.
    if (users_ > 0 && --users_ == 0) clear();
}

std::size_t GlyphFrameCache::KeyHash::operator()(const Key& key) const {
    std::size_t seed = std::hash<std::string>{}(key.look);
    hashCombine(seed, std::hash<int>{}(key.size.width()));
    hashCombine(seed, std::hash<int>{}(key.size.height()));
    hashCombine(seed, std::hash<double>{}(key.scale));
    hashCombineRange(seed, key.phase);
    return seed;
}

namespace {

// Scans every pixel for nonzero alpha, then converts the device-pixel bounds to points, rounding
// outward; e.g. at scale 2, pixel columns 3 to 8 give x = floor(1.5) = 1 and a right edge of
// ceil(4.5) = 5, so a width of 4.
QRect inkedPoints(const QImage& picture, double scale) {
    int left = picture.width(), top = picture.height(), right = -1, bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // When no pixel is painted, right is still -1, and the empty rect marks that case.
    if (right < 0) return {};
    int x0 = int(std::floor(left / scale)), y0 = int(std::floor(top / scale));
    int x1 = int(std::ceil((right + 1) / scale)), y1 = int(std::ceil((bottom + 1) / scale));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

} // namespace

const GlyphFrameCache::Frame& GlyphFrameCache::find(const Key& key, const std::function<void(QImage&)>& paint) {
    if (auto found = index_.find(key); found != index_.end()) {
        // splice moves the node without invalidating the iterator stored in index_.
        frames_.splice(frames_.begin(), frames_, found->second);
        return found->second->frame;
    }
    // The pixel size is the point size times the scale, rounded up; e.g. 14 by 14 points at 1.5
    // gives 21 by 21 pixels.
    QSize pixels(int(std::ceil(key.size.width() * key.scale)), int(std::ceil(key.size.height() * key.scale)));
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(key.scale);
    picture.fill(Qt::transparent);
    paint(picture);
    ++painted_;
    bytes_ += std::size_t(picture.sizeInBytes());
    QRect inked = inkedPoints(picture, key.scale);
    frames_.push_front(Entry{key, Frame{std::move(picture), inked}});
    index_.emplace(key, frames_.begin());
    // The newest frame stays, whatever its size.
    while (bytes_ > budget_ && frames_.size() > 1) {
        // The least recently used frame is at the back; its bytes and its index entry go before
        // the node itself.
        bytes_ -= std::size_t(frames_.back().frame.picture.sizeInBytes());
        index_.erase(frames_.back().key);
        frames_.pop_back();
    }
    return frames_.front().frame;
}

void GlyphFrameCache::clear() {
    // painted_ is left alone, so it keeps counting frames painted since construction across
    // clears.
    index_.clear();
    frames_.clear();
    bytes_ = 0;
}

} // namespace ruvo
