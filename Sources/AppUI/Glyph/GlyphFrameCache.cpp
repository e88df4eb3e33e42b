#include "AppUI/Glyph/GlyphFrameCache.h"

#include "Base/HashCombine.h"

#include <cmath>

namespace ruvo {

GlyphFrameCache& GlyphFrameCache::shared() {
    static GlyphFrameCache cache;
    return cache;
}

void GlyphFrameCache::leave() {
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

const QImage& GlyphFrameCache::frame(const Key& key, const std::function<void(QImage&)>& paint) {
    if (auto found = index_.find(key); found != index_.end()) {
        frames_.splice(frames_.begin(), frames_, found->second);
        return found->second->picture;
    }
    QSize pixels(int(std::ceil(key.size.width() * key.scale)), int(std::ceil(key.size.height() * key.scale)));
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(key.scale);
    picture.fill(Qt::transparent);
    paint(picture);
    ++painted_;
    bytes_ += std::size_t(picture.sizeInBytes());
    frames_.push_front(Entry{key, std::move(picture)});
    index_.emplace(key, frames_.begin());
    // The newest frame stays, whatever its size.
    while (bytes_ > budget_ && frames_.size() > 1) {
        bytes_ -= std::size_t(frames_.back().picture.sizeInBytes());
        index_.erase(frames_.back().key);
        frames_.pop_back();
    }
    return frames_.front().picture;
}

void GlyphFrameCache::clear() {
    index_.clear();
    frames_.clear();
    bytes_ = 0;
}

} // namespace ruvo
