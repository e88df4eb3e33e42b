#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <array>
#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace ruvo {

// The finished frames of the glyphs, each a picture of a whole glyph view, kept by what they show: the look (images,
// colours, pixel density and size) and the phase of the motion (opacities and lift, in steps too small to see apart).
// A glyph that comes back to a phase it showed, or shows the phase another glyph of its look showed, paints the kept
// picture in one copy. The least recently used frames go beyond a budget of bytes; everything goes when the last
// glyph view that uses the cache does.
class GlyphFrameCache {
public:
    using Phase = std::array<int, 9>;

    struct Key {
        std::string look;
        QSize size;       // the view's, in points
        double scale = 1; // device pixels a point where the frame is painted
        Phase phase{};

        bool operator==(const Key&) const = default;
    };

    struct Frame {
        QImage picture;
        QRect inked; // the bounds of the picture's painted pixels, in points, rounded out; empty when none is
    };

    static constexpr std::size_t defaultBudget = 6 * 1024 * 1024;

    explicit GlyphFrameCache(std::size_t budget = defaultBudget) : budget_(budget) {}

    // The cache the glyph views share: a view enters when it is made and leaves when it goes.
    static GlyphFrameCache& shared();
    void enter() { ++users_; }
    void leave();

    // The frame under `key`, painted by `paint` onto a clear picture of the key's size and density when it is not
    // kept.
    const QImage& frame(const Key& key, const std::function<void(QImage&)>& paint) { return find(key, paint).picture; }
    const Frame& find(const Key& key, const std::function<void(QImage&)>& paint);

    std::size_t count() const { return frames_.size(); }
    std::size_t bytes() const { return bytes_; }
    // How many frames were painted since the cache was made.
    std::size_t painted() const { return painted_; }
    void clear();

private:
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry {
        Key key;
        Frame frame;
    };

    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::size_t painted_ = 0;
    int users_ = 0;
    std::list<Entry> frames_; // the most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
};

} // namespace ruvo
